// The pptx filter through its exported entries: the output order of
// masters, slides, notes and comments, the markers of its options, page
// selection and count, objects and protection.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_PPTX_FIXTURES;

std::string pptx(const char* file, uint32_t option = 0)
{
    Result r = extract("pptx2013", kDir + "/" + file, textInfo("UTF-8", option));
    EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

TEST(PptxText, LibreOfficePresentation)
{
    const std::string text = pptx("slides.pptx");
    EXPECT_NE(std::string::npos, text.find("First slide title\nBody text one\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Second slide text\n")) << text;
    // Notes follow all slides.
    EXPECT_GT(text.find("Speaker note one"), text.find("Second slide text")) << text;
}

TEST(PptxText, NamespacePrefixesAreTheWritersChoice)
{
    // pandoc's presentation as pandoc writes it and written again by
    // ElementTree, every namespace under a prefix of its own, the package's
    // parts too (make_producers.py).
    const std::string expected =
        "First slide\nSome slide text\nSecond slide\none point\nanother point\n";
    EXPECT_EQ(expected, pptx("pandoc.pptx"));
    EXPECT_EQ(expected, pptx("pandoc_prefixed.pptx"));
}

TEST(PptxText, OutputOrder)
{
    EXPECT_EQ("MasterFooter\nNotesMasterHeader\n"
              "MasterBody\n"
              "Header1\nTitle1\nBody1\nDate1\nFooter1\n"
              "Body2\n"
              "Note1\n"
              "C1C2",
              pptx("order.pptx"));
}

TEST(PptxText, MarkersOfTheOptions)
{
    EXPECT_EQ("<SlideMasterFooter:MasterFooter>\n<NotesMasterHeader:NotesMasterHeader>\n"
              "MasterBody\n"
              "<SlideHeader:Header1>\nTitle1\nBody1\nDate1\n<SlideFooter:Footer1>\n<page>\n"
              "Body2\n<page>\n"
              "Note1\n"
              "C1C2",
              pptx("order.pptx", 0x40000));
    EXPECT_EQ("MasterFooter\nNotesMasterHeader\n"
              "MasterBody\n"
              "Header1\n<slide>\nTitle1\nBody1\nDate1\n</slide>\nFooter1\n"
              "<slide>\nBody2\n</slide>\n"
              "<note>\nNote1\n</note>\n"
              "C1C2",
              pptx("order.pptx", 0x2));
    // No master or notes headers and footers; the slide's own stay.
    EXPECT_EQ("MasterBody\nHeader1\nTitle1\nBody1\nDate1\nFooter1\nBody2\nNote1\nC1C2",
              pptx("order.pptx", 0x80000));
    // 0x2 gives way to 0x40000.
    EXPECT_EQ(pptx("order.pptx", 0x40000), pptx("order.pptx", 0x40000 | 0x2));
}

TEST(PptxText, PageSelectionAndCount)
{
    int page = 2;
    Result two = extractPage("pptx2013", kDir + "/order.pptx", &page, textInfo());
    EXPECT_EQ(0, two.status);
    EXPECT_EQ("Body2\n", plain(two.bytes));
    EXPECT_EQ(2, page);

    page = 1;
    Result one = extractPage("pptx2013", kDir + "/order.pptx", &page, textInfo());
    EXPECT_EQ("Header1\nTitle1\nBody1\nDate1\nFooter1\nNote1\nC1C2", plain(one.bytes));

    // The count holds the slide entries only, not the whitespace and the
    // comment between them.
    page = 0;
    Result all = extractPage("pptx2013", kDir + "/order.pptx", &page, textInfo());
    EXPECT_EQ(0, all.status);
    EXPECT_EQ(2, page);

    page = 3;
    Result beyond = extractPage("pptx2013", kDir + "/order.pptx", &page, textInfo());
    EXPECT_EQ(3003, beyond.status);
    EXPECT_FALSE(beyond.exists);
}

TEST(PptxText, BothNamesAreTheSameFilter)
{
    Result r = extract("pptx", kDir + "/order.pptx", textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(pptx("order.pptx"), plain(r.bytes));
}

TEST(PptxText, EmbeddedObjects)
{
    EXPECT_EQ("Body\n", pptx("ole.pptx"));
    Result refused =
        extract("pptx2013", kDir + "/ole.pptx", textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(3004, refused.status);
    EXPECT_FALSE(refused.exists);
}

TEST(PptxText, SlideEntryWithoutPartCannotBeOpened)
{
    Result r = extract("pptx2013", kDir + "/missing_slide.pptx", textInfo());
    EXPECT_EQ(22, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(PptxText, ProtectedPresentation)
{
    // Encrypted (agile, password "pw") by another implementation from a
    // LibreOffice package.
    const std::string file = kDir + "/../../../../ooxcommon/tests/fixtures/crypt/agile.pptx";
    for (const char* password : {(const char*)nullptr, "wrong"}) {
        Result r = extract("pptx2013", file, textInfo(), password);
        EXPECT_EQ(3001, r.status);
        EXPECT_FALSE(r.exists);
    }
    Result r = extract("pptx2013", file, textInfo(), "pw");
    EXPECT_EQ(0, r.status);
    EXPECT_FALSE(plain(r.bytes).empty());
}

} // namespace
