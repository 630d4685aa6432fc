// Tables and columns: which lines of a page read as the rows of a table
// and which as columns, as producers draw them.
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

// The lines of an extraction, each without the blanks at its end.
std::string linesOf(const qftest::Extracted& e)
{
    const std::string out = qftest::withoutUtf8Bom(e.bytes);
    std::string kept;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        kept += line + "\n";
        at = end + 1;
    }
    return kept;
}

// A piece of text as Writer draws it: a text object of its own, placed
// at x and at y from the top of an A4 page, in Helvetica 11 (or the size
// given).
struct Piece {
    const char* text;
    float x, y;
    float size = 11;
};

std::string pageOf(const std::vector<Piece>& pieces)
{
    std::string content;
    for (const Piece& p : pieces) {
        char line[160];
        std::snprintf(line, sizeof line, "BT /F1 %.2f Tf 1 0 0 1 %.2f %.2f Tm (%s) Tj ET\n", p.size,
                      p.x, 841.9f - p.y, p.text);
        content += line;
    }
    return pdftest::a4PageOf(
        content,
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

struct DrawnCase {
    const char* name;
    std::vector<Piece> drawn;
    const char* expected;
};

void PrintTo(const DrawnCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColumnsAndRows : public ::testing::TestWithParam<DrawnCase>
{};

TEST_P(ColumnsAndRows, ReadAsThePageShowsThem)
{
    const DrawnCase& c = GetParam();
    qftest::TempDir dir;
    const qftest::Extracted e =
        qftest::extract(dir.write("page.pdf", pageOf(c.drawn)), qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(linesOf(e), c.expected);
}

// Where Writer sets them (make_bidi.py's writer_columns): a section's
// columns at 56.8 and 304.9, the second one's baselines 0.6 points above
// the first one's; a table's columns at 56.8, 170.2 and 283.5. Each column
// is drawn top to bottom, a table row cell by cell, each cell's lines top
// to bottom.
INSTANTIATE_TEST_SUITE_P(
    Writer, ColumnsAndRows,
    ::testing::Values(
        // Address blocks side by side, each line a paragraph: with up to
        // four lines a column both columns stayed open, and each line of
        // the second went back up to the first one's line.
        DrawnCase{"two_columns_of_two_lines",
                  {{"Jane Sender", 56.8f, 83.5f},
                   {"12 Oak Street", 56.8f, 98.5f},
                   {"John Recipient", 304.9f, 82.9f},
                   {"99 Elm Avenue", 304.9f, 97.3f},
                   {"Dear reader,", 56.8f, 113.5f}},
                  "Jane Sender\n12 Oak Street\nJohn Recipient\n99 Elm Avenue\nDear reader,\n"},
        DrawnCase{"two_columns_of_three_lines",
                  {{"Jane Sender", 56.8f, 128.5f},
                   {"12 Oak Street", 56.8f, 143.5f},
                   {"Springfield", 56.8f, 158.5f},
                   {"John Recipient", 304.9f, 127.9f},
                   {"99 Elm Avenue", 304.9f, 142.3f},
                   {"Shelbyville", 304.9f, 157.3f}},
                  "Jane Sender\n12 Oak Street\nSpringfield\nJohn Recipient\n99 Elm Avenue\n"
                  "Shelbyville\n"},
        DrawnCase{"two_columns_of_four_lines",
                  {{"Ann Writer", 56.8f, 188.5f},
                   {"7 Mill Lane", 56.8f, 203.5f},
                   {"Riverton", 56.8f, 218.5f},
                   {"WY 82501", 56.8f, 233.5f},
                   {"Bob Reader", 304.9f, 187.9f},
                   {"3 Hill Road", 304.9f, 202.3f},
                   {"Lander", 304.9f, 217.3f},
                   {"WY 82520", 304.9f, 232.3f}},
                  "Ann Writer\n7 Mill Lane\nRiverton\nWY 82501\nBob Reader\n3 Hill Road\n"
                  "Lander\nWY 82520\n"},
        // A table row whose first cell wraps: the next cells go back up to
        // the row's line, as the lines under it go on from it.
        DrawnCase{"first_cell_wraps",
                  {{"Dish", 56.8f, 263.5f},
                   {"Note", 170.2f, 263.5f},
                   {"Price", 283.5f, 263.5f},
                   {"Apple pie with fresh", 56.8f, 278.5f},
                   {"cream and some nuts", 56.8f, 293.5f},
                   {"on the top", 56.8f, 308.5f},
                   {"good", 170.2f, 278.5f},
                   {"3.50", 283.5f, 278.5f}},
                  "Dish Note Price\nApple pie with fresh good 3.50\ncream and some nuts\n"
                  "on the top\n"},
        // Cells centred: the first cell's lines do not keep to its left
        // edge, so what its first line leaves before the next cell is no
        // room of its own.
        DrawnCase{"centred_first_cell_wraps",
                  {{"Dish", 102.2f, 236.4f},
                   {"Note", 215.2f, 236.4f},
                   {"Price", 327.9f, 236.4f},
                   {"Apple pie with fresh", 64.4f, 250.2f},
                   {"cream and some nuts", 63, 264},
                   {"on the top", 89.5f, 277.8f},
                   {"good", 214.9f, 250.2f},
                   {"3.50", 329.8f, 250.2f}},
                  "Dish Note Price\nApple pie with fresh good 3.50\ncream and some nuts\n"
                  "on the top\n"},
        // The cell after the one that wraps is empty: the column of the
        // row above between them bounds the first cell's room (the next
        // line's first word a piece of its own, as the gap parts it).
        DrawnCase{"first_cell_wraps_before_an_empty_cell",
                  {{"Dish", 56.8f, 308.1f},
                   {"Aside", 141.8f, 308.1f},
                   {"Note", 226.8f, 308.1f},
                   {"Price", 311.8f, 308.1f},
                   {"Apple pie with", 56.8f, 323.1f},
                   {"fresh", 56.8f, 338.1f},
                   {"cream and", 84.4f, 338.1f},
                   {"some nuts", 56.8f, 353.1f},
                   {"good", 226.8f, 323.1f},
                   {"3.50", 311.8f, 323.1f}},
                  "Dish Aside Note Price\nApple pie with good 3.50\nfresh cream and\nsome nuts\n"},
        // A row of a table with an empty column under its header (TeX's
        // longtable, emoji-doc): the first cell breaks at a hyphen, the
        // last one wraps too; the row under the header is a row.
        DrawnCase{"row_under_a_header",
                  {{"Name", 56.8f, 400},
                   {"Aliases", 230, 400},
                   {"Description", 400, 400},
                   {"waving-hand-medium-light-", 56.8f, 415},
                   {"skin-tone", 56.8f, 428},
                   {"Waving hand: medium-light", 400, 415},
                   {"skin tone", 400, 428}},
                  "Name Aliases Description\nwaving-hand-medium-light- Waving hand: medium-light\n"
                  "skin-tone skin tone\n"},
        // A row whose middle cell wraps: a row of two cells already.
        DrawnCase{"middle_cell_wraps",
                  {{"Pear", 56.8f, 323.5f},
                   {"A crisp red apple", 170.2f, 323.5f},
                   {"from the orchard on", 170.2f, 338.5f},
                   {"the hill", 170.2f, 353.5f},
                   {"4.20", 283.5f, 323.5f}},
                  "Pear A crisp red apple 4.20\nfrom the orchard on\nthe hill\n"},
        // A section's address blocks set flush towards the next column
        // (right-aligned here; the alignment Writer gives a right-to-left
        // section, make_bidi.py's writer_rtl_columns, mirrors it): what
        // the first column's lines leave free is on the far side. The
        // second column's own lines, kept to its far side, show that they
        // are whole lines: the end word of the next one would have fitted
        // on the first. The words in Helvetica.
        DrawnCase{"columns_set_flush_towards_the_next",
                  {{"Dana", 241, 83.5f},
                   {"Levi", 270.35f, 83.5f},
                   {"Oak", 222.6f, 98.4f},
                   {"Street", 245.83f, 98.4f},
                   {"12", 278.24f, 98.4f},
                   {"Yossi", 481.8f, 82.5f, 12},
                   {"Katz", 514.48f, 82.5f, 12},
                   {"Elm", 463.9f, 99.1f},
                   {"Avenue", 485.9f, 99.1f},
                   {"99", 526.26f, 99.1f},
                   {"Next", 56.8f, 114.1f}},
                  "Dana Levi\nOak Street 12\nYossi Katz\nElm Avenue 99\nNext\n"},
        // Cells so set in a table's first row (a right-to-left table of
        // writer_rtl_columns mirrored): the first cell wraps and the next
        // ones do not, or the first two wrap (the second's next word would
        // not have fitted on its first line). The row keeps its lines.
        DrawnCase{"cell_set_flush_towards_the_next_wraps",
                  {{"Apple", 74, 274.4f},
                   {"pie", 105.19f, 274.4f},
                   {"with", 122.92f, 274.4f},
                   {"fresh", 145.53f, 274.4f},
                   {"cream", 94.2f, 289.3f},
                   {"and", 127.82f, 289.3f},
                   {"nuts", 149.22f, 289.3f},
                   {"good", 258.9f, 274.4f},
                   {"3.50", 375.5f, 274.4f}},
                  "Apple pie with fresh good 3.50\ncream and nuts\n"},
        DrawnCase{"cells_set_flush_towards_the_next_wrap",
                  {{"Apple", 74, 319.3f},
                   {"pie", 105.19f, 319.3f},
                   {"with", 122.92f, 319.3f},
                   {"fresh", 145.53f, 319.3f},
                   {"cream", 94.2f, 334.2f},
                   {"and", 127.82f, 334.2f},
                   {"nuts", 149.22f, 334.2f},
                   {"Red", 184.4f, 319.3f},
                   {"apples", 207.63f, 319.3f},
                   {"from", 243.1f, 319.3f},
                   {"the", 268.15f, 319.3f},
                   {"orchard", 246.1f, 334.2f}},
                  "Apple pie with fresh Red apples from the\ncream and nuts orchard\n"}),
    [](const ::testing::TestParamInfo<DrawnCase>& i) { return std::string(i.param.name); });

// Where TeX sets them: a diagram's labels (TikZ, sa-tikz-doc: port labels
// of 5.23 points, 1 over 2, on each side of a module, drawn right side
// first, each a text object of its own), a letter's address beside a mark
// of 72 points (KOMA-Script's letter class, on the second line's
// baseline), fractions inside a line, and glyphs stacked as the labels
// are with a label beside.
INSTANTIATE_TEST_SUITE_P(
    TeX, ColumnsAndRows,
    ::testing::Values(
        // A glyph alone over a glyph alone, 1.035 of their size apart, is
        // a stack, no column: the labels beside go on its rows.
        DrawnCase{"labels_stacked_in_a_diagram",
                  {{"1", 252, 210.57f, 5.23f},
                   {"2", 252, 215.98f, 5.23f},
                   {"1", 227.5f, 210.57f, 5.23f},
                   {"2", 227.5f, 215.98f, 5.23f},
                   {"1", 252, 231.83f, 5.23f},
                   {"2", 252, 237.24f, 5.23f},
                   {"1", 227.5f, 231.83f, 5.23f},
                   {"2", 227.5f, 237.24f, 5.23f}},
                  "1 1\n2 2\n1 1\n2 2\n"},
        // The address's lines are a column by their own sizes, whatever
        // the mark's.
        DrawnCase{"address_beside_a_large_mark",
                  {{"Joanna", 56.69f, 183.82f, 11.96f},
                   {"Public", 97.15f, 183.82f, 11.96f},
                   {"1", 56.69f, 198.27f, 11.96f},
                   {"Hillside", 66.44f, 198.27f, 11.96f},
                   {"SAMPLESTEAD", 56.69f, 212.71f, 11.96f},
                   {"WX12", 56.69f, 227.16f, 11.96f},
                   {"3YZ", 93.08f, 227.16f, 11.96f},
                   {"M", 466.58f, 199.56f, 72}},
                  "Joanna Public\n1 Hillside\nSAMPLESTEAD\nWX12 3YZ M\n"},
        // Fractions inside a formula (numerica: each denominator opens a
        // text object, a superscript stands on the numerators' baseline;
        // the gaps as measured, the pieces in Helvetica).
        DrawnCase{"fraction_in_a_line",
                  {{"cos", 213.74f, 187.36f, 9.96f},
                   {"m", 232.1f, 183.44f, 6.97f},
                   {"n", 233.18f, 190.8f, 6.97f},
                   {"p", 239.33f, 187.36f, 9.96f},
                   {"-", 247.23f, 187.36f, 9.96f},
                   {"\\(1", 252.77f, 187.36f, 9.96f},
                   {"-", 263.84f, 187.36f, 9.96f},
                   {"4", 269.38f, 187.36f, 9.96f},
                   {"sin", 276.59f, 187.36f, 9.96f},
                   {"2", 289.41f, 183.25f, 6.97f},
                   {"m", 297.56f, 183.44f, 6.97f},
                   {"3", 296.64f, 190.8f, 6.97f},
                   {"n", 300.52f, 190.8f, 6.97f},
                   {"p", 305.6f, 187.36f, 9.96f},
                   {"\\)", 311.5f, 187.36f, 9.96f}},
                  "cos mn p - (1 - 4 sin2 m3n p)\n"},
        // A word set glyph under glyph stays whole, and one-glyph lines at
        // their leading stay lines, with a label beside their first.
        DrawnCase{"stack_of_glyphs",
                  {{"S", 100, 300, 10},
                   {"T", 100, 310.35f, 10},
                   {"O", 100, 320.7f, 10},
                   {"P", 100, 331.05f, 10},
                   {"label", 150, 300, 10}},
                  "STOP\nlabel\n"},
        DrawnCase{"glyph_lines_at_their_leading",
                  {{"S", 100, 300, 10}, {"T", 100, 312, 10}, {"label", 150, 300, 10}},
                  "S\nT\nlabel\n"}),
    [](const ::testing::TestParamInfo<DrawnCase>& i) { return std::string(i.param.name); });

// The same sections and tables as Writer makes them (make_bidi.py), a
// right-to-left section of two address blocks, a right-to-left table
// whose first cell wraps, and tables whose cells are centred or whose
// wrapping cell comes before an empty one (writer_columns); right-to-left
// sections of Hebrew and of Arabic address blocks and tables of such cells
// in the alignment Writer gives them there (writer_rtl_columns); each read
// against its source.
TEST(ColumnsAndRows, WriterSectionsAndTables)
{
    const std::string dir = QF_PDF_FIXTURES;
    for (const char* name : {"writer_columns", "writer_rtl_columns"}) {
        SCOPED_TRACE(name);
        const qftest::Extracted e =
            qftest::extract(dir + "/" + name + ".pdf", qftest::textInfo("UTF-8"), kDi);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(linesOf(e), qftest::readFile(dir + "/" + name + ".txt"));
    }
}

} // namespace
