// The docx filter's output: body, notes, headers and footers, comments,
// text boxes and diagrams in their fixed order, with the options that
// change it.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_DOCX_FIXTURES;

std::string docx(const char* file, uint32_t option = 0)
{
    Result r = extract("docx2016", kDir + "/" + file, textInfo("UTF-8", option));
    EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

TEST(DocxText, LibreOfficeDocument)
{
    EXPECT_EQ("Document Title\n"
              "Body with footnote and endnote.\n"
              "Commented word\n"
              "Tab\tseparated\n"
              "C1\nC2\n\n"
              "\tThe footnote text\n"
              "Header line\n"
              "Footer line\n"
              "The comment text\n"
              "\tThe endnote text\n",
              docx("word.docx"));
}

TEST(DocxText, OutputOrder)
{
    // Body, footnotes (the separators never referenced), headers, footers,
    // referenced comments, referenced endnotes, text boxes, diagrams.
    EXPECT_EQ("Body\n\n\nFootnote\nHeader\nFooter\nComment\nEndnote\nTextBox\nDiagram\n",
              docx("order.docx"));
}

TEST(DocxText, HeaderTagsAndNoHeaders)
{
    EXPECT_EQ("Body\n\n\nFootnote\n<Header:Header\n>\n<Footer:Footer\n>\nComment\nEndnote\n"
              "TextBox\nDiagram\n",
              docx("order.docx", 0x40000));
    EXPECT_EQ("Body\n\n\nFootnote\nComment\nEndnote\nTextBox\nDiagram\n",
              docx("order.docx", 0x80000));
    EXPECT_EQ("Body\n\n\nFootnote\nComment\nEndnote\nTextBox\nDiagram\n",
              docx("order.docx", 0x80000 | 0x40000));
}

TEST(DocxText, LineFeedMarksOfOption4000000)
{
    Result r = extract("docx2016", kDir + "/order.docx", textInfo("UTF-16", 0x4000000));
    ASSERT_EQ(0, r.status);
    // Little-endian UTF-16: "Body", then each paragraph end as a NUL and
    // the line end.
    const std::string body("B\0o\0d\0y\0\0\0\r\0\n\0", 14);
    EXPECT_EQ(body, r.bytes.substr(2, body.size()));
}

TEST(DocxText, StreamEntryAndPageEntries)
{
    Result stream = extractStream("docx2016", kDir + "/order.docx", textInfo());
    EXPECT_EQ(0, stream.status);
    EXPECT_EQ(docx("order.docx"), plain(stream.bytes));
}

} // namespace
