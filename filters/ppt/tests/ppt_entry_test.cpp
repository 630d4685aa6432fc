// The entries' statuses and what they leave behind: files that are no
// presentation, rights-managed and encrypted markers, presentations without
// text, outputs that cannot be written, refused objects, the FormatCode
// that walks a PowerPoint 95 file as 97; the log and the properties.
#include "ppt_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace ppttest;

namespace {

struct StatusCase {
    const char* file;
    uint32_t option;
    uint16_t formatCode;
    int status;
    bool pages = true; // the page entry answers the same
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.file;
}

const StatusCase kStatuses[] = {
    {"not_cfb.ppt", 0, 7001, QF_ERR_FORMAT},
    {"no_ppt.ppt", 0, 7001, QF_ERR_FORMAT},
    {"drm.ppt", 0, 7001, QF_ACCESS_DENIED},
    // only the text entry looks for the stream; an encrypted presentation
    // also has the encrypted token in "Current User" (the password tests)
    {"encrypted_summary.ppt", 0, 7001, QF_ERR_PASSWORD, false},
    {"empty.ppt", 0, 7001, QF_ERR_NO_TEXT},
    {"ppt95_empty.ppt", 0, 7001, QF_ERR_NO_TEXT},
    {"embedded.ppt", QF_OPT_REFUSE_EMBED, 7001, QF_ERR_EMBED_REFUSED},
    // FormatCode 7008 walks a PowerPoint 95 file as 97: no edit chain there
    {"ppt95.ppt", 0, 7008, QF_ERR_FORMAT},
};

class PptStatus : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(PptStatus, FailureLeavesNoOutput)
{
    const StatusCase& c = GetParam();
    Extracted r = extract(fixture(c.file), textInfo("UTF-8", c.option), docInfo(-1, c.formatCode));
    EXPECT_EQ(c.status, r.status);
    EXPECT_FALSE(r.exists);
    if (!c.pages)
        return;
    int page = 1;
    Extracted p =
        extractPage(fixture(c.file), &page, textInfo("UTF-8", c.option), docInfo(-1, c.formatCode));
    EXPECT_EQ(c.status, p.status);
    EXPECT_FALSE(p.exists);
}

INSTANTIATE_TEST_SUITE_P(Files, PptStatus, ::testing::ValuesIn(kStatuses),
                         [](const ::testing::TestParamInfo<StatusCase>& i) {
                             return caseName(i.param.file, i.param.option) +
                                    (i.param.formatCode == 7008 ? "_7008" : "");
                         });

TEST(PptEntries, RightsManagedWithAPasswordToo)
{
    Extracted r = extract(fixture("drm.ppt"), textInfo(), docInfo(), "any");
    EXPECT_EQ(QF_ACCESS_DENIED, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(PptEntries, OutputThatCannotBeCreated)
{
    TempDir dir;
    const std::string out = dir.file("missing/out.txt");
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("deck.ppt").c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("ppt95.ppt").c_str(), out.c_str(), &ti, &di, nullptr));
    int page = 1;
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetPageTextWithErrCallback(fixture("deck.ppt").c_str(), out.c_str(), &ti, &page, &di,
                                         nullptr));
}

TEST(PptEntries, StreamWithoutTextIsUntouched)
{
    Extracted r = extractStream(fixture("empty.ppt"), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ("", r.bytes);
    Extracted notCfb = extractStream(fixture("not_cfb.ppt"), textInfo());
    EXPECT_EQ(QF_ERR_FORMAT, notCfb.status);
    Extracted encrypted = extractStream(fixture("encrypted_summary.ppt"), textInfo());
    EXPECT_EQ(QF_ERR_PASSWORD, encrypted.status);
}

TEST(PptEntries, LogOfTheSteps)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("deck.ppt").c_str(), out.c_str(), &ti, &di, nullptr));
    const std::string log = readFile(out + ".ppt.log");
    EXPECT_EQ(0u, log.find("vyr_txppt gettext().\r\ncheck file finish 97.\r\n"));
    for (const char* line :
         {"initDocument return 0.\r\n", "getPPToutline return 0.\r\n", "getPPTtext return 0.\r\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    // no log without the option
    ti = textInfo();
    const std::string quiet = dir.file("quiet.txt");
    GetTextWithErrCallback(fixture("deck.ppt").c_str(), quiet.c_str(), &ti, &di, nullptr);
    EXPECT_FALSE(fileExists(quiet + ".ppt.log"));
}

TEST(PptProperties, SummaryWithAndWithoutPassword)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    VYR_PROPERTY prop;
    std::memset(&prop, 0, sizeof prop);
    ASSERT_EQ(QF_OK, GetProperty(fixture("deck.ppt").c_str(), &ti, &prop, &di));
    EXPECT_STREQ("Deck title", prop.title);
    EXPECT_STREQ("Ann Author", prop.author);

    // GetProperty1 fills four slots and leaves the others as they were
    VYR_PROPERTY mine;
    std::memset(&mine, 0, sizeof mine);
    std::strcpy(mine.comment, "kept");
    ASSERT_EQ(QF_OK, GetProperty1(fixture("deck.ppt").c_str(), &ti, &mine, &di, "unused"));
    EXPECT_STREQ("Deck title", mine.title);
    EXPECT_STREQ("Deck subject", mine.subject);
    EXPECT_STREQ("Ann Author", mine.author);
    EXPECT_STREQ("slides", mine.keyword);
    EXPECT_STREQ("kept", mine.comment);
    EXPECT_EQ(QF_ERR_FORMAT,
              GetProperty1(fixture("not_cfb.ppt").c_str(), &ti, &mine, &di, "unused"));
}

} // namespace
