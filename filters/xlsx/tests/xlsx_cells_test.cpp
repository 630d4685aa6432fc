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

} // namespace
