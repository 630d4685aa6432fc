// The spreadsheet filter: labels, rows, separators, quoting, repeats and
// sheet selection.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_ODF_FIXTURES;

std::string ods(const char* file, uint32_t option = 0, int16_t csv = 0, int* status = nullptr)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", option);
    ti.Csv_c = csv;
    Result r = extract("ods", kDir + "/" + file, ti);
    if (status)
        *status = r.status;
    else
        EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

TEST(OdsLayout, TwoSheetsUnderEachOptionOfTheTable)
{
    // A workbook made by LibreOffice: Q1 holds (a, b) and (empty, c), Q2
    // holds (d). No line break follows the last line.
    const struct {
        uint32_t option;
        int16_t csv;
        const char* expected;
    } cases[] = {
        {0, 0, "Q1\n\"a\",\"b\"\n,\"c\"\nQ2\n\"d\""},
        {0x100000, 0, "\"a\",\"b\"\n,\"c\"\n\"d\""},
        {0x1000000, 0, "Q1\na,b\n,c\nQ2\nd"},
        {QF_OPT_CSV_CHAR, '\t', "Q1\n\"a\"\t\"b\"\n\t\"c\"\nQ2\n\"d\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ods("sheets.ods", c.option, c.csv)) << std::hex << c.option;
}

TEST(OdsLayout, RepeatedCellsAndRowsWithTextAreWrittenInEveryPosition)
{
    // LibreOffice stores identical neighbours once with a repeat count.
    EXPECT_EQ("Same\n\"x\",\"x\",\"x\",\"7\"\n\"x\",\"x\",\"x\",\"7\"\n\"end\"",
              ods("repeats.ods"));
    // Hand-built: a cell x repeated 3 times, a row repeated twice, empty
    // runs of a million columns and rows that cost nothing, and a last cell
    // whose own text ends in the separator.
    EXPECT_EQ("R\n\"x\",\"x\",\"x\",\"y\"\n,\"z\",\"z\"\n,\"z\",\"z\"\n\n\n\"q\",,,\"w,\"\n",
              ods("repeated.ods"));
    EXPECT_EQ("R\nx,x,x,y\n,z,z\n,z,z\n\n\nq,,,w,\n", ods("repeated.ods", 0x1000000));
}

TEST(OdsLayout, QuotesLineFeedsAndParagraphs)
{
    EXPECT_EQ("Q\n\"say \\\"hi\\\" there\",\"first\"\"second\",\"\"", ods("quotes.ods"));
    EXPECT_EQ("Q\nsay \"hi\" there,firstsecond", ods("quotes.ods", 0x1000000));
}

TEST(OdsLayout, SheetSelection)
{
    int page = 2;
    Result r = extractPage("ods", kDir + "/sheets.ods", &page, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Q2\n\"d\"", plain(r.bytes));
    EXPECT_EQ(2, page);
    page = 3;
    r = extractPage("ods", kDir + "/sheets.ods", &page, textInfo());
    EXPECT_EQ(3003, r.status);
    EXPECT_FALSE(r.exists);
    // The stream page entry converts every sheet and leaves the page alone.
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    page = 0;
    EXPECT_EQ(0, plugin("ods").getPageTextStream((kDir + "/sheets.ods").c_str(), &os, &ti, &page,
                                                 nullptr, nullptr));
    EXPECT_EQ(0, page);
    EXPECT_EQ("Q1\n\"a\",\"b\"\n,\"c\"\nQ2\n\"d\"", plain(os.str()));
}

} // namespace
