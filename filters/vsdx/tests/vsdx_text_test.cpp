// The vsdx filter through its exported entries: page order with
// background pages, header and footer lines, shape texts with their
// masters, hidden text, comments in id order, page selection and objects.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_VSDX_FIXTURES;

const std::string kFront = "Front\nHL\n\nHR\n\n"
                           // own text, comment cell, master text of a
                           // shape without Text, hyperlink rows, group
                           "Plain text\nA comment\nMasterTextLinkhttp://example.com\nExample\n"
                           "GroupTextInner"
                           // comments of the page by id, then author
                           "Earlier comment\n2024-01-02\n\nAA\nAnn Author"
                           "Later comment\n\nAA\nAnn Author"
                           "FC\n\n";
const std::string kOther = "Other\nHL\n\nHR\n\nThirdFC\n\n";
const std::string kBack = "Back\nHL\n\nHR\n\nBackgroundFC\n\n";

std::string vsdx(const char* file, uint32_t option = 0)
{
    Result r = extract("vsd2013", kDir + "/" + file, textInfo("UTF-8", option));
    EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

TEST(VsdxText, PagesInOrderWithBackgroundPagesLast)
{
    EXPECT_EQ(kFront + kOther + kBack, vsdx("order.vsdx"));
}

TEST(VsdxText, PageSelectionCountsInOutputOrder)
{
    struct {
        int page;
        std::string text;
    } cases[] = {{1, kFront}, {2, kOther}, {3, kBack}};
    for (const auto& c : cases) {
        int page = c.page;
        Result r = extractPage("vsd2013", kDir + "/order.vsdx", &page, textInfo());
        EXPECT_EQ(0, r.status) << c.page;
        EXPECT_EQ(c.text, plain(r.bytes)) << c.page;
    }
    int page = 0;
    Result all = extractPage("vsd2013", kDir + "/order.vsdx", &page, textInfo());
    EXPECT_EQ(0, all.status);
    EXPECT_EQ(3, page);

    page = 4;
    Result beyond = extractPage("vsd2013", kDir + "/order.vsdx", &page, textInfo());
    EXPECT_EQ(3003, beyond.status);
    EXPECT_FALSE(beyond.exists);
}

TEST(VsdxText, OnlyBackgroundPagesKeepTheirOrder)
{
    EXPECT_EQ("B1\n\nOne\nB2\n\nTwo\n", vsdx("all_background.vsdx"));
}

TEST(VsdxText, DeepGroupsEndAtTheDepthLimit)
{
    Result r = extract("vsd2013", kDir + "/deep.vsdx", textInfo());
    EXPECT_EQ(0, r.status);
    const std::string text = plain(r.bytes);
    EXPECT_NE(std::string::npos, text.find("Top")) << text;
    EXPECT_EQ(std::string::npos, text.find("Bottom")) << text;
}

TEST(VsdxText, EmbeddedObjects)
{
    EXPECT_EQ("P\n\nText\n", vsdx("object.vsdx"));
    Result refused =
        extract("vsd2013", kDir + "/object.vsdx", textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(3004, refused.status);
    EXPECT_FALSE(refused.exists);
}

} // namespace
