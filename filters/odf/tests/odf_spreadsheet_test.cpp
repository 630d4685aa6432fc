// The spreadsheet filter: labels, rows, separators, quoting, repeats and
// sheet selection.
#include "vyr_comm.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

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
    EXPECT_EQ("R\n\"x\",\"x\",\"x\",\"y\"\n,\"z\",\"z\"\n,\"z\",\"z\"\n\n\n\"q\",,,\"w,\"",
              ods("repeated.ods"));
    EXPECT_EQ("R\nx,x,x,y\n,z,z\n,z,z\n\n\nq,,,w,", ods("repeated.ods", 0x1000000));
}

TEST(OdsLayout, GnumericSpellsEveryQuoteAsAnEntity)
{
    // gnumeric writes &quot; in the cell's text and again in the formula
    // attribute of the sheet title's named expression further on
    // (make_producers.py).
    EXPECT_EQ("quote.csv\n\"She said \\\"hello\\\"\"", ods("gnumeric_quote.ods"));
}

TEST(OdsRepeats, EmptyCellsAndRowsPastTheLastTextGiveNothing)
{
    // LibreOffice writes the empty rows and cells of a coloured column out
    // to the sheet's last row; the three empty rows between the two texts
    // keep their places.
    EXPECT_EQ("S\n\"a\"\n\n\n\n,\"b\"", ods("trailing.ods"));
    EXPECT_EQ("a\n\n\n\n,b", ods("trailing.ods", 0x100000 | 0x1000000));
}

TEST(OdsRepeats, EveryCellCountsOnceTowardsTheLastColumn)
{
    std::string equal, distinct;
    for (int i = 1; i <= 9000; ++i) {
        equal += "a,";
        distinct += "c" + std::to_string(i) + (i < 9000 ? "," : "");
    }
    // Column 16,384 is the last a sheet has: the third text lies beyond.
    std::string edge = std::string(16382, ',') + "a,b";
    EXPECT_EQ("W\n" + equal + "end\n" + distinct + "\n" + edge, ods("wide.ods", 0x1000000));
}

// What the stream entry writes, counted, with only its first and last
// bytes kept: the outputs of the budget run to 8 MB.
class Tally : public std::streambuf
{
public:
    static constexpr size_t kKeep = 256;
    std::string head, tail;
    uint64_t size = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        size += static_cast<uint64_t>(n);
        size_t k = static_cast<size_t>(n);
        if (head.size() < kKeep)
            head.append(s, std::min(k, kKeep - head.size()));
        tail.append(s, k);
        if (tail.size() > 4 * kKeep)
            tail.erase(0, tail.size() - kKeep);
        return n;
    }
    int_type overflow(int_type c) override
    {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
};

// What the error callback heard: "level tag code: message" a report.
std::vector<std::string> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(std::to_string(e->LevNum) + " " + e->DtctResult + " " +
                        std::to_string(e->ErrCode) + ": " + VYR_TextCutMessage(e));
    return 1;
}

int tally(const char* file, uint32_t option, Tally& out)
{
    std::ostream os(&out);
    TEXTINFO_V5 ti = textInfo("UTF-8", option | QF_OPT_LINEEND_3);
    g_reports.clear();
    return plugin("ods").getTextStream((kDir + "/" + file).c_str(), &os, &ti, nullptr,
                                       recordReport);
}

bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The copies that repeat counts make may add 8,388,608 characters to a
// document's text; one that asks for more ends there, cut (3005), with
// what was written kept. Rows of 16 cells x (31 characters unquoted) cost
// 30 characters of copies in the first row and 32 in each further one.
TEST(OdsRepeats, RepeatedTextEndsAtTheBudgetWithTheCutStatus)
{
    const uint32_t bare = 0x100000 | 0x1000000;
    const std::string bom = "\xEF\xBB\xBF";
    std::string line = "x";
    for (int i = 1; i < 16; ++i)
        line += ",x";

    Tally fits;
    EXPECT_EQ(0, tally("budget_fits.ods", bare, fits));
    EXPECT_EQ(bom.size() + 262144u * 32 - 1, fits.size);
    EXPECT_EQ(0u, fits.head.find(bom + line + "\n" + line + "\n"));
    EXPECT_TRUE(endsWith(fits.tail, "\n" + line + "\n" + line));
    EXPECT_EQ(std::vector<std::string>(), g_reports);

    Tally over;
    EXPECT_EQ(3005, tally("budget_over.ods", bare, over));
    EXPECT_EQ(fits.head, over.head);
    EXPECT_GE(over.size, fits.size);
    EXPECT_LT(over.size, fits.size + 32);
    // The caller hears where, once, through the error callback.
    const std::vector<std::string> sheetOne = {
        "0 ods 3008: Sheet 1 stopped at the document's repeat budget (8388608 characters of "
        "repeated cells and rows); the text so far is kept."};
    EXPECT_EQ(sheetOne, g_reports);

    // Hostile packages under 1 KB that ask for a row of 16,384 copies of a
    // cell repeated down the whole sheet: 12,800 letters a cell (427 MB of
    // row in memory), or one letter (34 GB of output).
    for (const char* file : {"bomb_text.ods", "bomb_rows.ods"}) {
        Tally bomb;
        EXPECT_EQ(3005, tally(file, 0, bomb)) << file;
        EXPECT_GT(bomb.size, 8000000u) << file;
        EXPECT_LT(bomb.size, 64u << 20) << file;
        EXPECT_EQ(sheetOne, g_reports) << file;
    }
}

TEST(OdsLayout, QuotesLineFeedsAndParagraphs)
{
    // The two paragraphs of a cell are two lines of one text.
    EXPECT_EQ("Q\n\"say \\\"hi\\\" there\",\"first second\",\"\"", ods("quotes.ods"));
    EXPECT_EQ("Q\nsay \"hi\" there,first second", ods("quotes.ods", 0x1000000));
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
