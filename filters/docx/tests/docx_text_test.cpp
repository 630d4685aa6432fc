// The docx filter's output: body, notes, headers and footers, comments,
// text boxes and diagrams in their fixed order, with the options that
// change it.
#include "blank_output.h"
#include "xml_package.h"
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

TEST(DocxText, NamespacePrefixesAreTheWritersChoice)
{
    // pandoc's document written again by ElementTree, every namespace under
    // a prefix of its own, the package's parts too (make_producers.py).
    EXPECT_EQ("Heading\nFirst paragraph with emphasis.\nSecond paragraph.\n",
              docx("pandoc_prefixed.docx"));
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

TEST(DocxText, LongPreservedWhiteSpaceIsNeverHeldWhole)
{
    // A preserved text of white space in blocks of random length (200 MB
    // of it peaked at 471 MB) was taken whole in UTF-16 before it was
    // written. It goes out piece by piece from the parser's packed form:
    // the run costs no more than its length in bytes while it is written
    // (a quarter of it is what the parser holds).
    const size_t n = 16u << 20;
    const std::string run = blockWhiteSpace(n);
    qftest::TempDir dir;
    const std::string file =
        OoxPackage("word/document.xml", "application/vnd.openxmlformats-officedocument."
                                        "wordprocessingml.document.main+xml")
            .part("word/document.xml",
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                  "2006/main\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">x" +
                      run + "y</w:t></w:r></w:p></w:body></w:document>")
            .write(dir, "blank.docx");
    const std::string expected = "\xEF\xBB\xBFx" + run + "y\n";
    const BlankRun r = runBlank("docx2016", file, expected);
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(r.whole) << r.differs;
    EXPECT_LT(r.peak, int64_t(run.size())) << run.size() << " characters";
}

} // namespace
