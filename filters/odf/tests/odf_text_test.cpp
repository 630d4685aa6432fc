// The text and presentation filters: paragraphs and headings, notes,
// tables and lists; slides, slide selection and the slide count.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_ODF_FIXTURES;

TEST(OdtText, ParagraphsHeadingsNotesTablesAndLists)
{
    Result r = extract("odt", kDir + "/basic.odt", textInfo());
    ASSERT_EQ(0, r.status);
    // The footnote's text is part of the paragraph that anchors it and has
    // no line of its own; a tab element is a tab.
    EXPECT_EQ("Heading One\n"
              "First paragraph with a note1 Footnote body inside.\n"
              "\n"
              "Tab\tand \"quotes\" and \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\n"
              "Cell A1\nCell B1\nList item\nLast line\n",
              plain(r.bytes));
}

TEST(OdtText, NotesCommentsAndFramesStandApartFromTheWordsAroundThem)
{
    // Made by LibreOffice: a footnote of two paragraphs, a comment and two
    // text frames anchored inside paragraphs. A blank parts the inserted
    // texts (and their paragraphs, author and date) from the words on
    // either side, unless white space or the line's edge is there already;
    // links and fields inside a paragraph stay joined to their words. The
    // page header and footer of styles.xml are not part of the text.
    Result r = extract("odt", kDir + "/anchored.odt", textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("The quick brown fox jumps over the lazy dog.1 Footnote body second note paragraph "
              "Next sentence.\n"
              "Ann 2024-01-02T03:04:05 Quetzal Paragraph with a comment.\n"
              "Quetzal\n"
              "Vermilion After frame\n"
              "Before frame Saffron after it, a linked word and a date field 5/6/24.\n",
              plain(r.bytes));
}

TEST(OdtText, CommentsInListsFramesAndTablesStayInTheLinesAroundThem)
{
    // Made by LibreOffice: comments on a list item in a text frame, on a
    // paragraph of a table in a frame in a table cell, on a list item in a
    // footnote, and on a cell of a table in a frame in a table in a frame.
    // A paragraph's line takes in the lines nested in it up to three levels
    // down; each nested line is written on its own as well.
    Result r = extract("odt", kDir + "/nested.odt", textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("Outer Item one Ann 2024-01-02T03:04:05 Remark end tail\n"
              "Item one Ann 2024-01-02T03:04:05 Remark end\n"
              "Remark\n"
              "Cell Inner cell Bob 2024-01-02T03:04:05 Deep remark\n"
              "Inner cell Bob 2024-01-02T03:04:05 Deep remark\n"
              "Deep remark\n"
              "Note here1 Listed in note Cy 2024-01-02T03:04:05 Note remark after.\n"
              "Listed in note Cy 2024-01-02T03:04:05 Note remark\n"
              "Note remark\n"
              "Top Outer cell Nested cell Dee 2024-01-02T03:04:05 Nested remark bottom\n"
              "Outer cell Nested cell Dee 2024-01-02T03:04:05 Nested remark\n"
              "Nested cell Dee 2024-01-02T03:04:05 Nested remark\n"
              "Nested remark\n",
              plain(r.bytes));
}

TEST(OdtText, LineEndsOfTheOptionBits)
{
    const struct {
        uint32_t option;
        const char* end;
    } cases[] = {{0, "\r\n"}, {0x8, "\r\n"}, {0x10, "\r"}, {0x20, "\n"}};
    for (const auto& c : cases) {
        Result r = extract("odt", kDir + "/basic.odt", textInfo("UTF-8", c.option));
        ASSERT_EQ(0, r.status);
        std::string text = qftest::withoutUtf8Bom(r.bytes);
        EXPECT_EQ(std::string("Heading One") + c.end, text.substr(0, 11 + std::strlen(c.end)))
            << c.option;
    }
}

TEST(OdpText, SlidesAndTheirSelection)
{
    int page = 0;
    Result all = extractPage("odp", kDir + "/slides.odp", &page, textInfo());
    ASSERT_EQ(0, all.status);
    EXPECT_EQ(3, page);
    EXPECT_EQ("Slide one title\nSlide one body\nSlide two title\nSlide two body\nSlide three\n",
              plain(all.bytes));

    page = 2;
    Result second = extractPage("odp", kDir + "/slides.odp", &page, textInfo());
    ASSERT_EQ(0, second.status);
    EXPECT_EQ(2, page);
    EXPECT_EQ("Slide two title\nSlide two body\n", plain(second.bytes));

    page = 5;
    Result beyond = extractPage("odp", kDir + "/slides.odp", &page, textInfo());
    EXPECT_EQ(3003, beyond.status);
    EXPECT_FALSE(beyond.exists);
    EXPECT_EQ(5, page);
}

} // namespace
