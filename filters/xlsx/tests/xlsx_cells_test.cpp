// Cells given out of order: a cell at or before the last one written on
// its line (a column repeated or gone back to, a row given again after a
// later one) follows it with one separator, so a line grows with its
// cells, never with the columns jumped back and forth.
#include "xlsx_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using namespace xlsxtest;

namespace {

std::string sheetText(const std::string& rows, uint32_t option = 0)
{
    qftest::TempDir dir;
    const std::string file = workbook({{"S", "rId1"}}, {{"rId1", "worksheet", "sheet1.xml"}})
                                 .part("xl/sheet1.xml", worksheet(rows))
                                 .write(dir, "cells.xlsx");
    return convert("xlsx", file, option | 0x100000);
}

TEST(XlsxCells, ColumnsGoneBackToFollowTheLastCell)
{
    const std::string wide(16383, ',');
    struct {
        const char* what;
        std::string cells;
        std::string text;
        std::string compact;
    } const cases[] = {
        {"back to A",
         cell("A1", "a") + cell("XFD1", "b") + cell("A1", "c") + cell("XFD1", "d") +
             cell("B1", "e"),
         "\"a\"" + wide + "\"b\",\"c\",\"d\",\"e\"\n", "\"a\",\"b\",\"c\",\"d\",\"e\"\n"},
        {"same column", cell("C1", "a") + cell("C1", "b"), ",,\"a\",\"b\"\n", "\"a\",\"b\"\n"},
        {"back one", cell("C1", "a") + cell("B1", "b") + cell("E1", "c"), ",,\"a\",\"b\",\"c\"\n",
         "\"a\",\"b\",\"c\"\n"},
        {"no reference", cell("B1", "a") + cell("", "b") + cell("", "c"), ",\"a\",\"b\",\"c\"\n",
         "\"a\",\"b\",\"c\"\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text + "\n", sheetText(row("1", c.cells))) << c.what;
        EXPECT_EQ(c.compact + "\n", sheetText(row("1", c.cells), 0x200000)) << c.what;
    }
}

TEST(XlsxCells, RowsGoneBackToContinueTheLine)
{
    // Row 1 after row 2 writes no line end: its cell joins row 2's line.
    const std::string rows =
        row("2", cell("B2", "x")) + row("1", cell("A1", "y")) + row("3", cell("A3", "z"));
    EXPECT_EQ("\n,\"x\",\"y\"\n\"z\"\n\n", sheetText(rows));
    EXPECT_EQ("\n\"x\",\"y\"\n\"z\"\n\n", sheetText(rows, 0x200000));
}

TEST(XlsxCells, OutputGrowsWithTheCellsNotTheJumps)
{
    const int pairs = 300;
    const std::string text =
        sheetText(row("1", repeated(cell("A1", "x") + cell("XFD1", "x"), pairs)));
    // One run of separators up to XFD, then one per cell.
    EXPECT_EQ("\"x\"" + std::string(16383, ',') + "\"x\"" + repeated(",\"x\"", 2 * pairs - 2) +
                  "\n\n",
              text);
}

// A number cell whose style the table does not hold is written in General
// and the sheet goes on: a styles part cut before its cell formats, one
// without them, none at all (minimal writers leave it out), or a style index
// past the table. Numbers whose style the table holds keep their formats.
TEST(XlsxCells, NumbersWhoseStyleTheTableLacksAreWrittenInGeneral)
{
    const std::string numFmts = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                                "formatCode=\"0.000\"/></numFmts>";
    const std::string head = std::string("<styleSheet xmlns=\"") + kMain + "\">" + numFmts;
    // Fourteen values, the first cell with a style of its own.
    std::string cells = "<c r=\"A1\" s=\"1\"><v>2.5</v></c>";
    std::string general = "2.5";
    for (int i = 2; i <= 14; ++i) {
        cells += "<c r=\"" + std::string(1, static_cast<char>('A' + i - 1)) + "1\" s=\"" +
                 std::to_string(i % 3) + "\"><v>" + std::to_string(i) + ".25</v></c>";
        general += "," + std::to_string(i) + ".25";
    }
    struct {
        const char* what;
        const char* styles; // nullptr: no styles part
        std::string xml;
        std::string text;
    } const cases[] = {
        {"no styles part", nullptr, "", general},
        {"no cell formats", "styles.xml", head + "<fonts count=\"0\"/></styleSheet>", general},
        {"cut before the cell formats", "styles.xml",
         head + "<fonts count=\"1\"><font><b/></fonts><cellXfs count=\"3\"><xf numFmtId=\"0\"/>"
                "<xf numFmtId=\"164\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>",
         general},
        {"a style past the table", "styles.xml",
         head + "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>"
                "</styleSheet>",
         // styles 0 and 1 are held (General and 0.000), 2 is not
         "2.500,2.25,3.25,4.250,5.25,6.25,7.250,8.25,9.25,10.250,11.25,12.25,13.250,14.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qftest::TempDir dir;
        std::vector<Rel> rels{{"rId1", "worksheet", "sheet1.xml"}};
        if (c.styles)
            rels.push_back({"rIdT", "styles", c.styles});
        OoxPackage p = workbook({{"S", "rId1"}}, rels);
        p.part("xl/sheet1.xml", worksheet(row("1", cells)));
        if (c.styles)
            p.part(std::string("xl/") + c.styles, c.xml);
        const std::string file = p.write(dir, "styles.xlsx");
        Result r = extract("xlsx", file, qftest::textInfo("UTF-8"));
        // The damage of a styles part is the XML road's to tell; the values
        // are this reader's.
        if (std::string(c.what) != "cut before the cell formats")
            EXPECT_EQ(0, r.status);
        EXPECT_EQ("\"S\"\n" + c.text + "\n\n", plain(r.bytes));
    }
    // A committed package whose only cell names style 5 of five.
    Result r =
        extract("xlsx", std::string(QF_XLSX_FIXTURES) + "/bad_style.xlsx", qftest::textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\"F\"\n1\n\n", plain(r.bytes));
}

} // namespace
