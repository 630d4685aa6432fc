// Line building: how blocks join into lines (a blank, nothing or a line
// end between them), the blocks of a baseline put into page order, and the
// ISO-2022-JP designations around blanks and line ends.
#include "pdf_layout.h"
#include "pdf_layout_test.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vyrpdf;
using namespace pdftest;

namespace {

struct JoinCase {
    const char* name;
    B first, second;
    const char* expected;
};

class LineBuilding : public ::testing::TestWithParam<JoinCase>
{};

TEST_P(LineBuilding, JoinsBlanksOrBreaks)
{
    const JoinCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    add(t, c.first);
    add(t, c.second);
    EXPECT_EQ(ended(t), c.expected);
}

// Size 10 on one baseline: a gap up to 2.15 points joins (5 after a wide
// character), a larger one gets a blank, none after a trailing space. A line
// gets its line end when the next one starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBuilding,
    ::testing::Values(
        JoinCase{"gap1", {"A", 0, 700, 50, 10}, {"B", 51, 700, 20, 10}, "AB"},
        JoinCase{"gap3", {"A", 0, 700, 50, 10}, {"B", 53, 700, 20, 10}, "A B"},
        JoinCase{
            "gap3_wide_end", {"A", 0, 700, 50, 10, 0, 1, 0, 0, 1}, {"B", 53, 700, 20, 10}, "AB"},
        JoinCase{"trailing_space",
                 {"A ", 0, 700, 50, 10, 0, 1, 0, 0, 0, 1},
                 {"B", 300, 700, 20, 10},
                 "A B"},
        JoinCase{"lower_20_many", {"A", 100, 700, 50, 10}, {"BC", 100, 680, 20, 10}, "A\r\n|BC"},
        // One character under another a line's leading below it or more:
        // lines of their own (a column of one-character lines, 14 points
        // apart at size 12); closer, the next glyph of a stack of glyphs.
        // Under a longer piece (a heading, a paragraph opening with "L'")
        // it starts a line.
        JoinCase{"lower_20_single", {"A", 100, 700, 5, 10}, {"B", 100, 680, 5, 10}, "A\r\n|B"},
        JoinCase{"one_character_lines_at_leading",
                 {"A", 100, 700, 8, 12},
                 {"B", 100, 686, 8, 12},
                 "A\r\n|B"},
        JoinCase{"one_character_lines_at_loose_leading",
                 {"A", 100, 700, 5, 10},
                 {"B", 100, 688, 5, 10},
                 "A\r\n|B"},
        JoinCase{"stacked_single", {"A", 100, 700, 5, 10}, {"B", 100, 690, 5, 10}, "AB"},
        // y grows down the page: drawn more than its size above the last
        // glyph, none of its stack; as far under it, the next glyph.
        JoinCase{"stacked_upwards_further_than_the_size",
                 {"A", 100, 700, 5, 10},
                 {"B", 100, 689, 5, 10},
                 "A\r\n|B"},
        JoinCase{"stacked_downwards_further_than_the_size",
                 {"A", 100, 700, 5, 10},
                 {"B", 100, 710.5f, 5, 10},
                 "AB"},
        // A larger glyph above a smaller one drawn before it is no limit of
        // an operator: a label over the subscript of the last one (a
        // Karnaugh map's X₁ and X₀ set diagonally) is another line.
        JoinCase{"label_over_a_subscript",
                 {"1", 10.9f, 700, 3.7f, 6},
                 {"X", 13.6f, 691.5f, 7.6f, 9},
                 "1\r\n|X"},
        JoinCase{"heading_then_letter",
                 {"Rapport annuel", 62.69f, 700, 170.9f, 22, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"L", 62.69f, 667.05f, 5.76f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "Rapport annuel\r\n|L"},
        // A line under a title four times its size, more than its own size
        // lower (y grows down the page) and wholly left of the title's last
        // piece: a line of its own, though the title's size would take it
        // for a lowered piece of it.
        JoinCase{"line_under_large_title",
                 {"News", 185, 700, 129, 40},
                 {"Issue", 43, 720, 22, 10},
                 "News\r\n|Issue"},
        // Set flush with the title's start (a song's author under its
        // title): a line of its own all the same. A subscript set under
        // the superscript before it (x²ᵢ) starts where that does, lower by
        // less than its own size, and a fraction's denominator under its
        // numerator, lower by more, is of its size: both stay on the line,
        // the two numbers a word each.
        JoinCase{"line_under_large_title_flush_left",
                 {"Imagine", 43.4f, 700, 45.4f, 14.35f},
                 {"John", 43.4f, 708.24f, 16, 4.98f},
                 "Imagine\r\n|John"},
        JoinCase{"subscript_under_superscript",
                 {"2", 106, 696.4f, 4, 7},
                 {"i", 106, 702.5f, 3, 7},
                 "2i"},
        // A chart scaled down with its labels kept at their size stacks
        // them closer than lines are set (gnuplot's ticks 0.53 of their
        // size apart): a label drawn back over the last one, of its size
        // and half of it off its baseline, is the next line.
        JoinCase{"tick_label_drawn_back_over_the_last",
                 {"-0.8", 100, 700, 18, 10.9f},
                 {"-0.6", 100, 705.75f, 18, 10.9f},
                 "-0.8\r\n|-0.6"},
        // A figure's labels drawn in any order: one wholly before the last
        // and off its baseline goes on no word of it (a cube's faces).
        JoinCase{"label_wholly_before_off_its_baseline",
                 {"D", 124.8f, 700, 18, 24.8f},
                 {"F", 73.2f, 688.7f, 15, 24.8f},
                 "D F"},
        // A math accent drawn before its letter, over it, and a mark drawn
        // after a right-to-left word at its left end join it, no blank
        // between (the line is read from the right).
        JoinCase{"math_accent_over_the_letter_after",
                 {"\xCC\x82", 107, 696, 3, 10},
                 {"A", 100, 700, 6, 10},
                 "\xCC\x82"
                 "A"},
        JoinCase{"mark_after_a_right_to_left_word",
                 {"\xD9\x84\xD9\x8A\xD9\x85", 120, 700, 20, 12},
                 {"\xDB\xA2", 110, 705, 3, 12},
                 "\xDB\xA2\xD9\x85\xD9\x8A\xD9\x84"},
        // A right-to-left line starts at its right end: a small lowered
        // piece under a large word's left part is none of the line under it.
        JoinCase{"rtl_piece_under_large_word",
                 {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 200, 700, 100, 20},
                 {"\xD7\x90", 190, 712, 20, 5},
                 "\xD7\x90\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9"},
        // A glyph chart's code centred under its glyph, four times
        // smaller, starts a little after the glyph does: a line of its
        // own. A subscript starts at its base's end.
        JoinCase{"code_under_its_glyph",
                 {"1", 286.06f, 196.33f, 10.23f, 20.66f},
                 {"0031", 286.24f, 206.3f, 9.86f, 4.98f},
                 "1\r\n|0031"},
        JoinCase{"subscript_at_its_base_end",
                 {"1", 286.06f, 196.33f, 10.23f, 20.66f},
                 {"0031", 296.29f, 206.3f, 9.86f, 4.98f},
                 "10031"},
        JoinCase{"denominator_under_numerator",
                 {"1", 210.39f, 698.79f, 3.97f, 6.97f},
                 {"4", 210.39f, 706.15f, 3.97f, 6.97f},
                 "1 4"},
        // An index's letter heading over the first entry under it, a
        // line lower and smaller (texinfo's 14.35 over 8.97): the entry's
        // first glyph set apart by a kern is no glyph of a stack under the
        // letter, as the limit under a sum is under its symbol.
        JoinCase{"index_letter_over_its_first_entry",
                 {"B", 72, 700, 9.57f, 14.35f},
                 {"B", 72.46f, 714.4f, 5.98f, 8.97f},
                 "B\r\n|B"},
        JoinCase{"limit_under_sum",
                 {"\xE2\x88\x91", 190.19f, 696.71f, 12.47f, 9.96f},
                 {"k", 189.78f, 707.06f, 3.37f, 6.97f},
                 "\xE2\x88\x91k"},
        JoinCase{"sum_under_its_upper_limit",
                 {"n", 193, 686, 4, 6.97f},
                 {"\xE2\x88\x91", 190.19f, 696.71f, 12.47f, 9.96f},
                 "n\xE2\x88\x91"},
        JoinCase{"next_line_left",
                 {"Aaaa", 300, 700, 50, 10},
                 {"Bbbb", 72, 686, 20, 10},
                 "Aaaa\r\n|Bbbb"},
        JoinCase{
            "vertical_column", {"A", 300, 700, 10, 10, 1}, {"B", 285, 700, 10, 10, 1}, "A\r\n|B"},
        JoinCase{
            "vertical_same_column", {"A", 300, 700, 10, 10, 1}, {"B", 300, 700, 10, 10, 1}, "AB"},
        // Turned by 90 degrees on an upright page: judged as a column.
        JoinCase{"turned_column",
                 {"A", 100, 700, 30, 10, 0, 0, 1, 0},
                 {"BC", 100, 669, 30, 10, 0, 0, 1, 0},
                 "ABC"},
        // The same text on a page with /Rotate 90: judged as a row.
        JoinCase{"turned_row",
                 {"A", 100, 700, 30, 10, 0, 0, 1, 1},
                 {"BC", 100, 669, 30, 10, 0, 0, 1, 1},
                 "A\r\n|BC"},
        // A text object of its own at a position of its own (a table cell)
        // 2.05 points on: a blank; 0.5 points on, or continuing the text
        // object before it, or in the same one: the word gap as above.
        JoinCase{"own_object_2_05",
                 {"A", 0, 700, 50, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"B", 52.05f, 700, 20, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "A B"},
        JoinCase{"own_object_0_5",
                 {"A", 0, 700, 50, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"B", 50.5f, 700, 20, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "AB"},
        JoinCase{"continued_object_2_05",
                 {"A", 0, 700, 50, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"B", 52.05f, 700, 20, 10, 0, 1, 0, 0, 0, 0, 2, 0},
                 "AB"},
        JoinCase{"same_object_2_05",
                 {"A", 0, 700, 50, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"B", 52.05f, 700, 20, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 "AB"},
        // After a wide character the wide gap still decides: CJK text
        // placed piece by piece has no word gaps to find.
        JoinCase{"own_object_after_wide_end",
                 {"A", 0, 700, 50, 10, 0, 1, 0, 0, 1, 0, 1, 1},
                 {"B", 52.05f, 700, 20, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "AB"},
        // Single glyphs placed one by one with a little letter spacing stay
        // one word.
        JoinCase{"own_object_single_glyphs",
                 {"H", 0, 700, 8.7f, 12, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"E", 10.5f, 700, 8, 12, 0, 1, 0, 0, 0, 0, 2, 1},
                 "HE"},
        // Nor before a wide character (LibreOffice opens a text object at
        // the switch to an East Asian font: "2024年" at size 11), nor
        // before a closing mark (the period after an italic correction).
        JoinCase{"own_object_before_wide",
                 {"2024", 0, 700, 25, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\u5E74", 27.05f, 700, 11, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "2024\u5E74"},
        // LibreOffice's spacing between the scripts reaches 0.217 of the
        // size ("jp\u307E\u3067"); a blank typed there adds a word gap.
        JoinCase{"own_object_before_wide_at_script_spacing",
                 {"jp", 0, 700, 10.04f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\u307E\u3067", 12.43f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "jp\u307E\u3067"},
        JoinCase{"own_object_before_wide_after_blank",
                 {"jp", 0, 700, 10.04f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\u307E\u3067", 15.5f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "jp \u307E\u3067"},
        JoinCase{"own_object_before_period",
                 {"bash-completion/", 0, 700, 80, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {".", 81.2f, 700, 2.5f, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "bash-completion/."},
        // A piece that begins with its own blank gets no second one.
        JoinCase{"own_object_with_leading_blank",
                 {"words", 0, 700, 30, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {" and", 32, 700, 20, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "words and"},
        // The next cell of a table placed in the same text object 0.27 of
        // the size on (weasyprint): a word gap in every script but Chinese
        // and Japanese, Korean included, whatever the letters' codes.
        JoinCase{"cell_after_cyrillic",
                 {"Бумага", 64.94f, 700, 37.69f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"120 ₽", 105.63f, 700, 28.14f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "Бумага 120 ₽"},
        JoinCase{"cell_after_greek",
                 {"Είδος", 64.94f, 700, 30, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"Τιμή", 97.94f, 700, 25, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "Είδος Τιμή"},
        JoinCase{"cell_after_thai",
                 {"กระดาษ", 64.94f, 700, 36, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"120 บาท", 103.94f, 700, 30, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "กระดาษ 120 บาท"},
        JoinCase{"cell_after_devanagari",
                 {"कागज़", 64.94f, 700, 25.59f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"₹120", 93.53f, 700, 25.17f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "कागज़ ₹120"},
        JoinCase{"cell_after_hangul",
                 {"품목", 64.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"가격", 89.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "품목 가격"},
        // Turkish and Vietnamese words a TeX word gap (a third of the size)
        // apart, in one text object.
        JoinCase{"word_after_dotless_i",
                 {"Pijamalı", 0, 700, 40, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"hasta", 43.3f, 700, 25, 10, 0, 1, 0, 0, 0, 0, 1, 0},
                 "Pijamalı hasta"},
        JoinCase{"word_after_vietnamese",
                 {"thể", 0, 700, 15, 10, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"ăn", 18.3f, 700, 11, 10, 0, 1, 0, 0, 0, 0, 1, 0},
                 "thể ăn"},
        // Chinese cells: a number after Chinese comes with the spacing
        // between the scripts at most, a wider gap parts them, as it parts
        // Chinese placed after Chinese; characters on a grid keep together,
        // and so do those of one piece whatever its spacing.
        JoinCase{"number_cell_after_chinese",
                 {"纸张", 64.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"120元", 89.94f, 700, 27, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "纸张 120元"},
        JoinCase{"number_after_chinese_at_script_spacing",
                 {"增长", 0, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"12.5%", 24.39f, 700, 27, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "增长12.5%"},
        JoinCase{"chinese_cell_after_chinese",
                 {"商品", 64.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"价格", 89.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "商品 价格"},
        JoinCase{"chinese_on_a_grid",
                 {"商品", 64.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"价格", 87.5f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "商品价格"},
        JoinCase{"chinese_spaced_within_a_piece",
                 {"商品", 64.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"价格", 89.94f, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 0},
                 "商品价格"},
        // A blank before Hangul or kana is wider than LibreOffice's spacing
        // between the scripts (0.217 of the size at most): a CJK font's own
        // blank is 0.224 of it.
        JoinCase{"own_object_before_kana_after_blank",
                 {"USB", 0, 700, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\u30E1\u30E2\u30EA", 24.47f, 700, 33, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "USB \u30E1\u30E2\u30EA"},
        JoinCase{"own_object_before_hangul_after_blank",
                 {"Samsung", 0, 700, 44, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\uAC24\uB7ED\uC2DC", 47.08f, 700, 33, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "Samsung \uAC24\uB7ED\uC2DC"},
        JoinCase{"own_object_before_hangul_at_script_spacing",
                 {"2024", 0, 700, 25, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"\uB144", 27.39f, 700, 11, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                 "2024\uB144"},
        // Hebrew letters are no wide characters: the next cell 4.7 points
        // after a Hebrew one is a piece apart (the line in reading order).
        JoinCase{"own_object_after_hebrew",
                 {"\u05DD\u05D5\u05DC\u05E9", 0, 700, 22, 10, 0, 1, 0, 0, 1, 0, 1, 1},
                 {"Hebrew", 26.7f, 700, 36, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "Hebrew \u05E9\u05DC\u05D5\u05DD"}),
    [](const ::testing::TestParamInfo<JoinCase>& i) { return std::string(i.param.name); });

// Blocks in drawing order through a baseline run into one collector, one
// line ended as a page's last.
struct OrderCase {
    const char* name;
    std::vector<B> drawn;
    const char* expected;
};

class BaselineOrder : public ::testing::TestWithParam<OrderCase>
{};

TEST_P(BaselineOrder, BlocksJoinInPageOrder)
{
    const OrderCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    BaselineRun run;
    for (const B& in : c.drawn) {
        tagBLOCKINFONODE n = block(in);
        run.add(n, t);
    }
    run.flush(t);
    t.AddEnter();
    EXPECT_EQ(lines(t), std::string(c.expected) + "\r\n");
}

// A blank drawn before the Japanese run it follows (as LibreOffice draws a
// fallback font's run), at sizes 12 and 10.5: it joins after the run.
const B kWord = {"Word ", 56.8f, 700, 35.9f, 12, 0, 1, 0, 0, 0, 1};
const B kBlank = {" ", 124.3f, 700, 3.33f, 10.5f, 0, 1, 0, 0, 0, 1};
const B kJapanese = {
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 92.8f, 700, 31.5f, 10.5f, 0, 1, 0, 0, 1};
const B kSeven = {"7 end.", 127.7f, 700, 35, 12};
const B kItem = {"טירפ", 132.2f, 700, 18.1f, 9, 0, 1, 0, 0, 0, 0, 1, 1};
const B kPrice = {"ריחמ", 251.1f, 700, 18.6f, 9, 0, 1, 0, 0, 0, 0, 1, 1};
const B kStock = {"יאלמ", 370.9f, 700, 18.1f, 9, 0, 1, 0, 0, 0, 0, 1, 1};
const B kApple = {"חופת", 131.1f, 689, 19.2f, 9, 0, 1, 0, 0, 0, 0, 1, 1};
const B kApplePrice = {"3.50", 251.9f, 689, 17.7f, 9, 0, 1, 0, 0, 0, 0, 1, 1};
const B kAppleStock = {"120", 373.8f, 689, 15.2f, 9, 0, 1, 0, 0, 0, 0, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineOrder,
    ::testing::Values(
        OrderCase{"blank_drawn_before_its_run",
                  {kWord, kBlank, kJapanese, kSeven},
                  "Word \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 7 end."},
        OrderCase{"in_order",
                  {kWord, kJapanese, kBlank, kSeven},
                  "Word \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 7 end."},
        // Back past two blocks; the blocks it passes keep their order.
        OrderCase{"past_two",
                  {{"C", 40, 700, 10, 10}, {"D", 50, 700, 10, 10}, {"AB", 20, 700, 20, 10}},
                  "ABCD"},
        // An accent drawn over its letter overlaps it: drawing order.
        OrderCase{"overlap", {{"e", 100, 700, 5.6f, 10}, {"'", 99.5f, 700, 3.3f, 10}}, "e'"},
        // Same start (a word drawn twice, or blocks without widths).
        OrderCase{"same_start", {{"A", 100, 700, 0, 10}, {"B", 100, 700, 0, 10}}, "AB"},
        // An item's label set after its line's formula and kerned back to
        // the line's start (xsim's "a)"), past a superscript: it leads the
        // line, ahead of the runs the superscript parted. Without the
        // superscript it does so by the run alone.
        OrderCase{"label_kerned_back_past_a_superscript",
                  {{"(2x", 100, 700, 14, 10},
                   {"3)", 120, 700, 9, 10},
                   {"2", 130, 696.4f, 4, 7},
                   {"=", 140, 700, 6, 10},
                   {"a)", 82, 700, 9, 10}},
                  "a) (2x 3)2 ="},
        OrderCase{"label_kerned_back_past_a_subscript",
                  {{"x", 100, 700, 6, 10},
                   {"i", 106, 702.5f, 3, 7},
                   {"=", 112, 700, 6, 10},
                   {"b)", 82, 700, 9, 10}},
                  "b) xi ="},
        // A piece drawn leftwards of the last one's start, its size more
        // than a fifth off, on a baseline near the last one's: the next
        // column's line (three-column instructions drawn across their
        // columns), whether the size is in the font's size or in the text
        // matrix (a = the size) and whether its baseline is 0.9 or 2.5
        // points lower.
        OrderCase{"another_size_drawn_leftwards",
                  {{"first", 300, 700, 21.7f, 9.5f}, {"second", 100, 700.9f, 46, 14}},
                  "first\r\n|second"},
        OrderCase{
            "another_size_drawn_leftwards_size_in_matrix",
            {{"first", 300, 700, 21.7f, 9.5f, 0, 9.5f}, {"second", 100, 700.9f, 46, 14, 0, 14}},
            "first\r\n|second"},
        OrderCase{
            "another_size_drawn_leftwards_lower",
            {{"first", 300, 700, 21.7f, 9.5f, 0, 9.5f}, {"second", 100, 702.5f, 46, 14, 0, 14}},
            "first\r\n|second"},
        // A radical drawn after its index, starting left of it and
        // reaching over it: one formula.
        OrderCase{"radical_over_its_index",
                  {{"n", 101.5f, 696, 2.8f, 5}, {"\u221A", 100, 700, 8.3f, 10}},
                  "n\u221A"},
        // Sizes within a fifth on one baseline go in page order, the size
        // in the matrix or not: the matrix's scale is no direction.
        OrderCase{"size_in_matrix_on_one_baseline",
                  {{"first", 300, 700, 24, 12, 0, 12}, {"second", 100, 700, 46, 14, 0, 14}},
                  "second first"},
        // Another baseline (a raised mark) and vertical writing: as drawn.
        OrderCase{"raised", {{"B", 110, 700, 10, 10}, {"1", 100, 704, 4, 6}}, "B1"},
        OrderCase{"vertical", {{"B", 300, 690, 10, 10, 1}, {"A", 300, 700, 10, 10, 1}}, "BA"},
        // A page turned by a quarter: x is not the reading direction, and
        // blocks two sizes apart along it stand on lines of their own.
        OrderCase{"turned_page",
                  {{"B", 110, 700, 10, 10, 0, 1, 0, 1}, {"A", 90, 700, 10, 10, 0, 1, 0, 1}},
                  "B\r\n|A"},
        // Right-to-left lines read from the right: "שלום עולם" with its
        // glyphs in one block as they stand on the page, and drawn letter by
        // letter from the right.
        OrderCase{"hebrew_one_block",
                  {{"\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9", 100, 700, 54, 10}},
                  "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
        OrderCase{"hebrew_drawn_from_the_right",
                  {{"\u05E9", 130, 700, 6, 10},
                   {"\u05DC", 124, 700, 6, 10},
                   {"\u05D5", 118, 700, 6, 10},
                   {"\u05DD", 112, 700, 6, 10},
                   {"\u05E2", 94, 700, 6, 10},
                   {"\u05D5", 88, 700, 6, 10},
                   {"\u05DC", 82, 700, 6, 10},
                   {"\u05DD", 76, 700, 6, 10}},
                  "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
        // Mostly Hebrew words: from the right, the Latin word and the
        // number keeping their own order; mostly English: from the left.
        OrderCase{"hebrew_with_latin_word",
                  {{"\u05D4\u05E1\u05E8\u05D2", 200, 700, 24, 10},
                   {"2024", 170, 700, 24, 10},
                   {"\u05DC\u05E9", 150, 700, 12, 10},
                   {"LibreOffice", 80, 700, 60, 10}},
                  "\u05D2\u05E8\u05E1\u05D4 2024 \u05E9\u05DC LibreOffice"},
        OrderCase{"english_with_hebrew_word",
                  {{"The word \u05DD\u05D5\u05DC\u05E9 means peace", 100, 700, 150, 10}},
                  "The word \u05E9\u05DC\u05D5\u05DD means peace"},
        // A table of Hebrew cells flush right, its rows' cells placed in
        // one text object: drawn from the left (as mutool sets a
        // right-to-left HTML table), its first column is the left one;
        // drawn from the right, the right one.
        OrderCase{"table_drawn_from_the_left",
                  {kItem, kPrice, kStock, kApple, kApplePrice, kAppleStock},
                  "פריט מחיר מלאי\r\n|תפוח 3.50 120"},
        OrderCase{"table_drawn_from_the_right",
                  {kStock, kPrice, kItem, kAppleStock, kApplePrice, kApple},
                  "מלאי מחיר פריט\r\n|120 3.50 תפוח"},
        // Addresses are words of their own, whatever dots and signs part
        // their letters: a Hebrew line giving two reads from the right, an
        // English one ending in a Hebrew word from the left.
        OrderCase{"hebrew_with_addresses",
                  {{"www.example.org \u05D5\u05D0 info@example.co.il :\u05E8\u05E9\u05E7 "
                    "\u05E8\u05D5\u05E6",
                    100, 700, 220, 10}},
                  "\u05E6\u05D5\u05E8 \u05E7\u05E9\u05E8: info@example.co.il \u05D0\u05D5 "
                  "www.example.org"},
        OrderCase{"english_address_then_hebrew_word",
                  {{"Mail info@example.co.il to \u05DD\u05D5\u05DC\u05E9", 100, 700, 150, 10}},
                  "Mail info@example.co.il to \u05E9\u05DC\u05D5\u05DD"},
        // "\uFEDF\uFE8E \u0628\u0623\u0633" drawn in reading order as a
        // shaper draws it, the lam-alef as lam and then alef at the lam's
        // origin with no advance: the alef stands at the lam's left end.
        // A Thai vowel and its tone mark over one consonant, drawn with no
        // advance and nudged apart (weasyprint): drawing order.
        OrderCase{"marks_nudged_apart",
                  {{"\u0E21\u0E02", 110.03f, 700, 12.77f, 11},
                   {"\u0E36", 122.88f, 700, 0, 11},
                   {"\u0E49", 122.55f, 700, 0, 11},
                   {"\u0E19", 122.8f, 700, 6.74f, 11}},
                  "\u0E21\u0E02\u0E36\u0E49\u0E19"},
        OrderCase{"alef_of_no_advance_at_the_lams_origin",
                  {{"\uFEDF", 73, 700, 5, 10},
                   {"\uFE8E", 73, 700, 0, 10},
                   {" ", 70, 700, 3, 10},
                   {"\u0633\u0623\u0628", 50, 700, 20, 10}},
                  "\uFEDF\uFE8E \u0628\u0623\u0633"}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// A long baseline drawn backwards, block by block, each block a text of its
// own: every block is kept, joined in page order (left to right).
TEST(BaselineOrder, LongBackwardRunKeepsEveryBlock)
{
    CPdfText t;
    utf8Collector(t);
    BaselineRun run;
    const int n = 5000;
    std::vector<std::string> texts;
    std::string want;
    for (int i = 0; i < n; ++i) {
        texts.push_back(std::to_string(i) + ";");
        want += texts.back();
    }
    for (int i = n - 1; i >= 0; --i) {
        tagBLOCKINFONODE b = block({texts[size_t(i)].c_str(), float(i) * 10, 700, 10, 10});
        run.add(b, t);
    }
    run.flush(t);
    EXPECT_EQ(ended(t), want);
}

// One run kept from page to page, as the driver keeps it: each page reads
// as it does through a run of its own, whatever the page before left held
// (a page ended by a failure hands nothing on) or allocated (a long
// baseline, then pages of short lines in other slots).
TEST(BaselineOrder, ARunKeptFromPageToPageStartsEachPageAfresh)
{
    std::vector<std::vector<B>> pages;
    std::vector<B> longLine;
    for (int i = 0; i < 10000; ++i)
        longLine.push_back({i % 10 == 9 ? "j " : "a", 10 + 6.0f * float(i), 400, 5.56f, 10});
    pages.push_back(longLine);
    pages.push_back({{"Cell", 300, 700, 20, 10},
                     {"Title", 72, 700, 25, 10},
                     {"Body", 72, 686, 22, 10},
                     {"Right", 300, 686, 25, 10}});
    pages.push_back(longLine);
    pages.push_back({{"One", 72, 700, 20, 10}, {"Two", 72, 686, 20, 10}});
    auto read = [](BaselineRun& run, const std::vector<B>& page) {
        CPdfText t;
        utf8Collector(t);
        run.startPage();
        for (const B& in : page) {
            tagBLOCKINFONODE b = block(in);
            run.add(b, t);
        }
        run.flush(t);
        return ended(t);
    };
    BaselineRun kept;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        BaselineRun fresh;
        EXPECT_EQ(read(kept, pages[p]), read(fresh, pages[p]));
        // A page cut short: its held blocks are dropped with it.
        kept.startPage();
        for (const B& in : pages[p]) {
            tagBLOCKINFONODE b = block(in);
            CPdfText dropped;
            utf8Collector(dropped);
            kept.add(b, dropped);
        }
    }
}

// Whether a piece is one character (a glyph of a stack, the marks
// composed with it included) reads the same in every output set: UTF-16
// and UTF-32 of either order read straight from their units, the others
// through the converter.
TEST(LineBuilding, OneCharacterStacksInEveryOutputSet)
{
    const struct {
        const char* name;
        const char16_t* upper;
        const char16_t* lower;
        float drop;
        size_t lines;
        bool unicodeOnly;
    } cases[] = {
        {"stacked glyphs", u"A", u"B", 10, 1, false},
        {"stacked kanji", u"\u65E5", u"\u672C", 10, 1, false},
        {"a letter and its mark", u"A", u"e\u0301", 10, 1, true},
        {"beyond the first plane", u"\U0001D400", u"B", 10, 1, true},
        {"a word under a glyph", u"A", u"abcd", 10, 2, false},
        {"a line's leading down", u"A", u"B", 14, 2, false},
        {"a mark alone over a glyph", u"\u0301", u"B", 10, 1, true},
    };
    const struct {
        const char* set;
        bool bigEndian, unicode;
    } sets[] = {{"UTF-16", true, true}, {"UTF-16", false, true}, {"UCS-4", true, true},
                {"UCS-4", false, true}, {"UTF-8", false, true},  {"ISO-2022-JP", false, false}};
    for (const auto& o : sets) {
        TEXTINFO_V5 ti = qftest::textInfo(o.set);
        ti.bBigEndian = o.bigEndian ? 1 : 0;
        for (const auto& c : cases) {
            if (c.unicodeOnly && !o.unicode)
                continue;
            SCOPED_TRACE(std::string(o.set) + (o.bigEndian ? " BE " : " LE ") + c.name);
            CPdfText t;
            std::strcpy(t.charset, ti.GroupName);
            ASSERT_EQ(t.GetCrlfData(ti), 1);
            std::vector<unsigned char> upper, lower;
            ASSERT_TRUE(fromUtf16(c.upper, ti, upper));
            ASSERT_TRUE(fromUtf16(c.lower, ti, lower));
            for (int k = 0; k < 2; ++k) {
                tagBLOCKINFONODE b = block({"x", 100, 700 - float(k) * c.drop, 8, 12});
                b.text = k ? lower.data() : upper.data();
                b.length = int32_t(k ? lower.size() : upper.size());
                if (o.set == std::string("ISO-2022-JP")) {
                    b.isoFlag = 1;
                    b.isoState = 2001;
                }
                t.AddBlock(b);
            }
            t.AddEnter();
            EXPECT_EQ(t.lines.size(), c.lines);
        }
    }
}

// A glyph under the last digit of a word set along its baseline (a chart's
// axis name under its last tick label, "10") starts a line; under a glyph
// of its own, or a word's glyph a word gap after the last, it stacks.
TEST(LineBuilding, NoStackUnderTheEndOfAWord)
{
    const struct {
        const char* name;
        B before;
        const char* expected;
    } cases[] = {
        {"digit touching it", {"1", 237.8f, 700, 5.87f, 11.96f}, "10\r\n|x"},
        {"a word gap before it", {"1", 230, 700, 5.87f, 11.96f}, "1 0x"},
    };
    // A large delimiter after a subscript ("m,l" then ")") or after a word
    // ("(x)" then a bracket of its size) is drawn higher or lower, and
    // stays on its line.
    const struct {
        B delimiter;
        const char* expected;
    } delimiters[] = {{{")", 104.5f, 693, 5, 14}, ",l)"}, {{"]", 103.6f, 707, 4, 7}, ",l]"}};
    for (const auto& d : delimiters) {
        CPdfText t;
        utf8Collector(t);
        add(t, {",", 100, 700, 2, 7});
        add(t, {"l", 102, 700, 1.5f, 7});
        add(t, d.delimiter);
        EXPECT_EQ(ended(t), d.expected);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfText t;
        utf8Collector(t);
        add(t, c.before);
        add(t, {"0", 243.67f, 700, 5.87f, 11.96f});
        add(t, {"x", 240, 710.68f, 6.65f, 11.96f});
        EXPECT_EQ(ended(t), c.expected);
    }
}

tagBLOCKINFONODE isoBlock(const char* text, int state)
{
    tagBLOCKINFONODE n;
    n.text = reinterpret_cast<const unsigned char*>(text);
    n.length = int(std::strlen(text));
    n.isoFlag = 1;
    n.isoState = state;
    return n;
}

// One collector in ISO-2022-JP: the line ends as the converter gives them
// ("\x1B(B\r\n" after a designated line), designations as the rules say.
struct IsoCase {
    const char* name;
    int firstState, secondState;
    std::string expected;
};

class IsoDesignation : public ::testing::TestWithParam<IsoCase>
{};

TEST_P(IsoDesignation, AfterLineEnds)
{
    const IsoCase& c = GetParam();
    CPdfAcroform f; // a line per block
    std::memcpy(f.crlf, "\x1B(B\r\n", 5);
    f.crlfLength = 5;
    tagBLOCKINFONODE a = isoBlock("a", c.firstState), b = isoBlock("b", c.secondState);
    f.AddBlock(a);
    f.AddBlock(b);
    f.AddEnter();
    EXPECT_EQ(lines(f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsoDesignation,
    ::testing::Values(IsoCase{"same_2004", 2004, 2004,
                              std::string("a\x1B(B\r\n\x1B$@|b\x1B(B\r\n")},
                      IsoCase{"other_state", 2004, 2005, std::string("a\x1B(B\r\n|b\x1B(B\r\n")},
                      IsoCase{"ascii_short_end", 2001, 2001, std::string("a\r\n|b\r\n")}),
    [](const ::testing::TestParamInfo<IsoCase>& i) { return std::string(i.param.name); });

TEST(IsoDesignation, BlankAfterAsciiStateKeepsLastByte)
{
    CPdfText t;
    std::strcpy(t.charset, "ISO-2022-JP");
    std::memcpy(t.blank, "\x1B(B ", 4);
    t.blankLength = 4;
    t.previousState = 2001;
    tagBLOCKINFONODE a = isoBlock("a", 2001);
    a.x = 0;
    a.y = 700;
    a.width = 10;
    a.fontSize = 10;
    t.AddBlock(a);
    tagBLOCKINFONODE b = isoBlock("b", 2001);
    b.x = 20;
    b.y = 700;
    b.width = 10;
    b.fontSize = 10;
    t.AddBlock(b);
    t.AddEnter();
    EXPECT_EQ(lines(t), "a b");
    // In a kanji state the whole blank, then the state's designation again.
    CPdfText k;
    std::strcpy(k.charset, "ISO-2022-JP");
    std::memcpy(k.blank, "\x1B(B ", 4);
    k.blankLength = 4;
    k.previousState = 2005;
    tagBLOCKINFONODE c = isoBlock("c", 2005);
    c.y = 700;
    c.width = 10;
    c.fontSize = 10;
    k.AddBlock(c);
    tagBLOCKINFONODE d = isoBlock("d", 2005);
    d.x = 20;
    d.y = 700;
    d.width = 10;
    d.fontSize = 10;
    k.AddBlock(d);
    k.AddEnter();
    EXPECT_EQ(lines(k), std::string("c\x1B(B \x1B$Bd"));
}

} // namespace

namespace {

// The measures are the collector's: a rule moves with its measure alone.
struct MeasureCase {
    const char* name;
    void (*vary)(LayoutMeasures&);
    const char* expected;
};

class VariedMeasure : public ::testing::TestWithParam<MeasureCase>
{};

TEST_P(VariedMeasure, MovesItsRuleAlone)
{
    const MeasureCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    c.vary(t.measures);
    // Size 10: a gap of 3 points (0.3 of the size) parts words by default.
    add(t, {"A", 0, 700, 50, 10});
    add(t, {"B", 53, 700, 20, 10});
    add(t, {"C", 100, 680, 5, 10});
    EXPECT_EQ(ended(t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VariedMeasure,
    ::testing::Values(MeasureCase{"defaults", [](LayoutMeasures&) {}, "A B\r\n|C"},
                      MeasureCase{"wider_word_gap",
                                  [](LayoutMeasures& m) { m.narrowWordGap = 0.35f; }, "AB\r\n|C"},
                      // 20 points under a piece of size 10 stays off the line only past
                      // the measures of a line apart.
                      MeasureCase{"lines_further_apart",
                                  [](LayoutMeasures& m) {
                                      m.lineApart = 2.5f;
                                      m.offLine = 2.5f;
                                      m.drawnBackApart = 2.5f;
                                  },
                                  "A B C"}),
    [](const ::testing::TestParamInfo<MeasureCase>& i) { return std::string(i.param.name); });

} // namespace
