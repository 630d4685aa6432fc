// Parts that a workbook names more than once (a sheet listed again and
// again, a drawing named by several elements, comments shared by sheets, a
// sheet entry naming the workbook itself): each part is read and written
// once, at its first reference, while every sheet entry keeps its number.
#include "xlsx_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xmltest;
using namespace xlsxtest;

namespace {

const std::string kDrawing =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor><xdr:sp>"
    "<xdr:txBody><a:p><a:r><a:t>Pic</a:t></a:r></a:p></xdr:txBody></xdr:sp></xdr:twoCellAnchor>"
    "</xdr:wsDr>";

const std::string kComments = std::string("<comments xmlns=\"") + kMain +
                              "\"><authors><author>me</author></authors><commentList>"
                              "<comment ref=\"A1\" authorId=\"0\"><text><r><t>Note</t></r></text>"
                              "</comment></commentList></comments>";

// Sheet parts one (with a drawing named twice) and two, sharing one
// comments part and the drawing; the workbook lists entries.
std::string book(const qftest::TempDir& dir, const std::vector<SheetEntry>& entries,
                 const char* name = "book.xlsx")
{
    const std::string drawing = "<drawing r:id=\"rIdD\"/>";
    return workbook(entries, {{"rId1", "worksheet", "sheet1.xml"},
                              {"rId2", "worksheet", "sheet2.xml"},
                              {"rIdW", "worksheet", "workbook.xml"}})
        .part("xl/sheet1.xml", worksheet(row("1", cell("A1", "one")), drawing + drawing))
        .rels("xl/sheet1.xml",
              {{"rIdD", "drawing", "drawing1.xml"}, {"rIdC", "comments", "comments1.xml"}})
        .part("xl/sheet2.xml", worksheet(row("1", cell("A1", "two")), drawing))
        .rels("xl/sheet2.xml",
              {{"rIdD", "drawing", "drawing1.xml"}, {"rIdC", "comments", "comments1.xml"}})
        .part("xl/drawing1.xml", kDrawing)
        .part("xl/comments1.xml", kComments)
        .write(dir, name);
}

const std::vector<SheetEntry> kEntries = {
    {"A", "rId1"}, {"B", "rId1"}, {"C", "rId2"}, {"D", "rId1"}, {"W", "rIdW"}};

std::string text(const std::string& file, uint32_t option = 0)
{
    return convert("xlsx", file, option);
}

TEST(XlsxRepeat, EachPartIsWrittenOnce)
{
    qftest::TempDir dir;
    const std::string file = book(dir, kEntries);
    const std::string once = book(dir, {{"A", "rId1"}, {"C", "rId2"}}, "once.xlsx");
    EXPECT_EQ("\"A\"\n\"one\"\n\"Pic\"\n\"Note\"\n\n\"C\"\n\"two\"\n\n", text(file));
    EXPECT_EQ(text(once), text(file));
    // The labels keep the entries' numbers.
    EXPECT_EQ("<Sheet1:A>\n\"one\"\n\"Pic\"\n\"Note\"\n\n<Sheet3:C>\n\"two\"\n\n",
              text(file, 0x40000));
}

TEST(XlsxRepeat, EveryEntryKeepsItsNumber)
{
    qftest::TempDir dir;
    // A call for one sheet reads that entry's part, whatever entry named
    // it before; every other entry gives its line end. The entry naming
    // the workbook part gives nothing of its own.
    expectPages("xlsx", book(dir, kEntries),
                {"\"A\"\n\"one\"\n\"Pic\"\n\"Note\"\n\n\n\n\n\n",
                 "\n\"B\"\n\"one\"\n\"Pic\"\n\"Note\"\n\n\n\n\n",
                 "\n\n\"C\"\n\"two\"\n\"Pic\"\n\"Note\"\n\n\n\n",
                 "\n\n\n\"D\"\n\"one\"\n\"Pic\"\n\"Note\"\n\n\n", "\n\n\n\n"});
}

TEST(XlsxRepeat, OutputDoesNotGrowWithTheReferences)
{
    qftest::TempDir dir;
    std::vector<SheetEntry> entries(3000, {"A", "rId1"});
    EXPECT_EQ("\"A\"\n\"one\"\n\"Pic\"\n\"Note\"\n\n", text(book(dir, entries)));
}

} // namespace
