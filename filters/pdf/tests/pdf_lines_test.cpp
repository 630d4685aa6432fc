// Line building, the bytes between blocks and lines, and the output with
// the size limit, through the collectors of the shared unit.
#include "filter_test_support.h"
#include "pdf_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vyrpdf;

namespace {

struct B {
    const char* text;
    float x, y, w, size;
    int vertical = 0;
    float a = 1, b = 0;
    int turns = 0;
    int wideEnd = 0;
    int endsWithSpace = 0;
    int textObject = 0;
    int ownPosition = 0;
};

tagBLOCKINFONODE block(const B& in)
{
    tagBLOCKINFONODE n;
    n.text = reinterpret_cast<const unsigned char*>(in.text);
    n.length = int(std::strlen(in.text));
    n.x = in.x;
    n.y = in.y;
    n.width = in.w;
    n.fontSize = in.size;
    n.vertical = in.vertical;
    n.a = in.a;
    n.b = in.b;
    n.quarterTurns = in.turns;
    n.textObject = in.textObject;
    n.ownPosition = in.ownPosition;
    n.rightToLeft = holdsRightToLeft(n.text, n.length, UnitForm::Utf8);
    // As the driver marks them: by the first and the last character (a
    // case may mark an end wide or a blank besides).
    markStart(n, firstCharacter(n.text, n.length, UnitForm::Utf8));
    int32_t end = n.length;
    while (end > 0 && (n.text[end - 1] & 0xC0) == 0x80)
        --end;
    if (end > 0)
        markEnd(n, firstCharacter(n.text + end - 1, n.length - end + 1, UnitForm::Utf8));
    n.wideEnd = n.wideEnd || in.wideEnd;
    n.endsWithSpace = n.endsWithSpace || in.endsWithSpace;
    return n;
}

void add(CPdfPageBase& c, const B& in)
{
    tagBLOCKINFONODE n = block(in);
    c.AddBlock(n);
}

// The lines as text: blocks joined, "|" between lines.
std::string lines(const CPdfPageBase& c)
{
    std::string s;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        if (i)
            s += "|";
        for (const tagBLOCKINFONODE& b : c.lines[i])
            s.append(reinterpret_cast<const char*>(c.lines.textOf(b)), size_t(b.length));
    }
    return s;
}

void utf8Collector(CPdfPageBase& c)
{
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    std::strcpy(c.charset, "UTF-8");
    ASSERT_EQ(c.GetCrlfData(ti), 1);
}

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
    EXPECT_EQ(lines(t), c.expected);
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
        // One character under another, a line or more below it: lines of
        // their own (a column of one-character lines); a loose line below
        // it, the next glyph of a stack of glyphs. Under a longer piece
        // (a heading, a paragraph opening with "L'") it starts a line.
        JoinCase{"lower_20_single", {"A", 100, 700, 5, 10}, {"B", 100, 680, 5, 10}, "A\r\n|B"},
        JoinCase{"stacked_single", {"A", 100, 700, 5, 10}, {"B", 100, 688, 5, 10}, "AB"},
        JoinCase{"heading_then_letter",
                 {"Rapport annuel", 62.69f, 700, 170.9f, 22, 0, 1, 0, 0, 0, 0, 1, 1},
                 {"L", 62.69f, 667.05f, 5.76f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                 "Rapport annuel\r\n|L"},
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
        // after a Hebrew one is a piece apart.
        JoinCase{"own_object_after_hebrew",
                 {"\u05DD\u05D5\u05DC\u05E9", 0, 700, 22, 10, 0, 1, 0, 0, 1, 0, 1, 1},
                 {"Hebrew", 26.7f, 700, 36, 10, 0, 1, 0, 0, 0, 0, 2, 1},
                 "\u05DD\u05D5\u05DC\u05E9 Hebrew"}),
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
        // Another baseline (a raised mark) and vertical writing: as drawn.
        OrderCase{"raised", {{"B", 110, 700, 10, 10}, {"1", 100, 704, 4, 6}}, "B1"},
        OrderCase{"vertical", {{"B", 300, 690, 10, 10, 1}, {"A", 300, 700, 10, 10, 1}}, "BA"},
        // A page turned by a quarter: x is not the reading direction.
        OrderCase{"turned_page",
                  {{"B", 110, 700, 10, 10, 0, 1, 0, 1}, {"A", 90, 700, 10, 10, 0, 1, 0, 1}},
                  "BA"},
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

// A page drawn as the producers draw it, through a baseline run into one
// collector: each block a text object of its own at its own position
// unless it names one (x from the left, y down the page).
struct DrawnPage {
    const char* name;
    std::vector<B> drawn;
    const char* expected;
};

class DrawnPageOrder : public ::testing::TestWithParam<DrawnPage>
{};

TEST_P(DrawnPageOrder, LinesInReadingOrder)
{
    const DrawnPage& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    t.pageWidth = 595;
    BaselineRun run;
    int object = 100;
    for (B in : c.drawn) {
        if (!in.textObject) {
            in.textObject = ++object;
            in.ownPosition = 1;
        }
        tagBLOCKINFONODE n = block(in);
        run.add(n, t);
    }
    run.flush(t);
    t.AddEnter();
    EXPECT_EQ(lines(t), c.expected);
}

// A right-to-left table drawn from its right edge and a left-to-right one
// drawn from its left on one page, Hebrew cells in both (as Writer draws
// them; their words as they stand on the page).
const std::vector<B> kRightToLeftTable = {
    {"םש", 523.3f, 100, 15.3f, 11},   {"ריע", 410, 100, 15.3f, 11},
    {"םוכס", 326.3f, 100, 23.4f, 11}, {"יול דוד", 508.3f, 115, 30.3f, 11},
    {"הפיח", 401.5f, 115, 23.8f, 11}, {"500", 332.1f, 115, 17.5f, 11},
    {"Paid", 517.1f, 130, 21.5f, 11}, {"Haifa", 396, 130, 29.3f, 11},
    {"1,250", 326, 130, 23.6f, 11}};
const std::vector<B> kLeftToRightTable = {
    {"םש", 57, 160, 15.3f, 11},       {"ריע", 170.3f, 160, 15.3f, 11},
    {"םוכס", 245.9f, 160, 23.4f, 11}, {"יול דוד", 57, 175, 30.3f, 11},
    {"הפיח", 170.3f, 175, 23.8f, 11}, {"1,250 ₪", 245.8f, 175, 36, 11}};

std::vector<B> joined(std::vector<B> a, const std::vector<B>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnPageOrder,
    ::testing::Values(
        // Each table in its own direction; a row of Latin words reads from
        // the right in the right-to-left table, and a cell of a number and
        // a sign in its table's direction.
        DrawnPage{"tables_of_both_directions", joined(kRightToLeftTable, kLeftToRightTable),
                  "שם עיר סכום\r\n|דוד לוי חיפה 500\r\n|Paid Haifa 1,250\r\n"
                  "|שם עיר סכום\r\n|דוד לוי חיפה 1,250 ₪\r\n"},
        // A list whose bullets are drawn after the whole page (weasyprint):
        // each in front of its item, from the left or, for right-to-left
        // items, from the right.
        DrawnPage{"bullets_drawn_last",
                  {{"Check the size", 92.69f, 100, 66, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Order new paper", 92.69f, 115, 70, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"לדוגה תא קודבל", 460, 130, 71.6f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Item", 64.94f, 160, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"\u2022 ", 85.7f, 100, 7, 11},
                   {"\u2022 ", 85.7f, 115, 7, 11},
                   {"\u2022 ", 531.6f, 130, 7, 11}},
                  "\u2022 Check the size\r\n|\u2022 Order new paper\r\n"
                  "|\u2022 לבדוק את הגודל\r\n|Item\r\n"},
        // Short pieces drawn late that stand in front of no line: a number
        // of a second column on a first column's baseline, a word in front
        // of a line, a bullet on no line's baseline.
        DrawnPage{"late_pieces_in_front_of_no_line",
                  {{"Left column line", 50, 100, 150, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Right column", 300, 130, 60, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"42", 320, 100, 11, 11},
                   {"Hello", 20, 130, 28, 11},
                   {"\u2022 ", 85.7f, 145, 7, 11}},
                  "Left column line\r\n|Right column\r\n|42\r\n|Hello\r\n|\u2022 \r\n"}),
    [](const ::testing::TestParamInfo<DrawnPage>& i) { return std::string(i.param.name); });

// A page of lines, each block a text object of its own at its own position
// (as LibreOffice draws table cells and runs of one direction), handed to
// the collector in page order; the page ends with its last line.
struct PageCase {
    const char* name;
    float pageWidth;
    std::vector<B> blocks;
    const char* expected;
};

class PageReadingOrder : public ::testing::TestWithParam<PageCase>
{};

TEST_P(PageReadingOrder, CellsAndParagraphs)
{
    const PageCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    t.pageWidth = c.pageWidth;
    int object = 0;
    for (B in : c.blocks) {
        // A block that names its text object keeps it (and its position
        // flag): glyphs of one object, placed by their advances.
        if (!in.textObject) {
            in.textObject = ++object;
            in.ownPosition = 1;
        }
        add(t, in);
    }
    t.AddEnter();
    EXPECT_EQ(lines(t), c.expected);
}

// Size 10; Hebrew words as they stand on the page (their letters from the
// left).
INSTANTIATE_TEST_SUITE_P(
    Cases, PageReadingOrder,
    ::testing::Values(
        // A left-to-right sheet narrower than the page keeps to the left
        // margin: its cells read from the left, each in its own order.
        PageCase{"left_to_right_sheet",
                 595,
                 {{"Name", 57.7f, 700, 28, 10},
                  {"City", 121.7f, 700, 18, 10},
                  {"Amount", 185.6f, 700, 38, 10},
                  {"Greeting", 377.6f, 700, 41, 10},
                  {"ןהכ", 104.9f, 687, 14, 10},
                  {"םילשורי", 150, 687, 33.5f, 10},
                  {"1000000", 207.7f, 687, 36, 10},
                  {"םולש", 417.2f, 687, 22.3f, 10}},
                 "Name City Amount Greeting\r\n|כהן ירושלים 1000000 שלום\r\n"},
        // A right-to-left sheet keeps to the right margin: its cells read
        // from the right.
        PageCase{"right_to_left_sheet",
                 595,
                 {{"בצמ", 327.7f, 700, 18, 10},
                  {"תומכ", 387.9f, 700, 21.7f, 10},
                  {"ריע", 459.5f, 700, 14, 10},
                  {"םש", 523.5f, 700, 14, 10},
                  {"Paid", 283.7f, 687, 20.4f, 10},
                  {"500", 392.5f, 687, 17.1f, 10},
                  {"הפיח", 451.7f, 687, 21.9f, 10},
                  {"יול דוד", 509.9f, 687, 27.7f, 10}},
                 "שם עיר כמות מצב\r\n|דוד לוי חיפה 500 Paid\r\n"},
        // A table as wide as the column: the cells' left ends line up from
        // row to row, as the cells' paragraphs start on the left.
        PageCase{"left_to_right_table",
                 517,
                 {{"Apple", 56.8f, 700, 29.6f, 10},
                  {"חופת", 177.3f, 700, 24.4f, 10},
                  {"3.50", 297.7f, 700, 21.8f, 10},
                  {"דואמ ירט", 418.3f, 700, 42.3f, 10},
                  {"Pear", 56.8f, 685, 23.5f, 10},
                  {"סגא", 177.4f, 685, 18, 10},
                  {"4.20", 297.7f, 685, 21.8f, 10},
                  {"לשב", 418.4f, 685, 20, 10}},
                 "Apple תפוח 3.50 טרי מאוד\r\n|Pear אגס 4.20 בשל\r\n"},
        // A line that starts with Latin on the left and Hebrew on the
        // right reads from the side it keeps to; a line as wide as the
        // column from the side of the lines of its paragraph.
        PageCase{"paragraphs",
                 595,
                 {{"Plain left to right line.", 56.8f, 700, 120, 10},
                  {".www.example.org רתאהו info@example.com :ראודה תבותכ", 300, 686, 238, 10},
                  {"The Document Foundation לש LibreOffice Writer הנכותה", 56.8f, 672, 481.2f, 10},
                  {"2024 תנשב", 480, 658, 58, 10}},
                 "Plain left to right line.\r\n"
                 "|כתובת הדואר: info@example.com והאתר www.example.org.\r\n"
                 "|התוכנה LibreOffice Writer של The Document Foundation\r\n"
                 "|בשנת 2024\r\n"},
        // An Arabic line as wide as the column whose pieces (each direction
        // run a text object of its own) stand apart, among lines of
        // English: its pieces read from the right, as the line does.
        PageCase{"pieces_of_an_arabic_line",
                 595,
                 {{"English line one is here.", 56.8f, 700, 120, 10},
                  {"English line two.", 56.8f, 686, 80, 10},
                  {".", 56.8f, 672, 3, 10},
                  {"www.example.org", 59.8f, 672, 120, 10},
                  {"عقوملاو", 190, 672, 60, 10},
                  {"info@example.com", 255, 672, 130, 10},
                  {":ينورتكلإلا ديربلا", 390, 672, 148.2f, 10}},
                 "English line one is here.\r\n|English line two.\r\n"
                 "|البريد الإلكتروني: info@example.com والموقع www.example.org.\r\n"},
        // A right-to-left sheet whose cells sit at the bottom of their row:
        // the Hebrew cell's font reaches deeper, so its baseline stands
        // 5.5 points above the numbers', and its line comes first. Still
        // one row, its cells in page order.
        PageCase{"row_on_two_baselines",
                 595,
                 {{"יאלמ", 283.9f, 700, 26.9f, 10},
                  {"ריחמ", 399.2f, 700, 25, 10},
                  {"טירפ", 505.8f, 700, 31.8f, 10},
                  {"חופת", 518.7f, 686.3f, 19, 10},
                  {"120", 199.5f, 680.8f, 21, 10},
                  {"3.50", 312.9f, 680.8f, 24.5f, 10}},
                 "פריט מחיר מלאי\r\n|תפוח 3.50 120\r\n"},
        // The glyphs of one text object, placed by their advances (as
        // cairo and ghostscript write a page): a column gap still parts
        // the cells, which read in the table's order, each from its own
        // side. A left-to-right sheet of Hebrew cells, and a right-to-left
        // table as wide as the column.
        PageCase{"cells_of_one_object_left_to_right",
                 595,
                 {{"טירפ", 118.2f, 700, 21.3f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"ריחמ", 185, 700, 21.8f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"יאלמ", 252.5f, 700, 21.8f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"חופת", 116.7f, 685, 22.4f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"3.50", 185.8f, 685, 20.7f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"120", 256.2f, 685, 17.8f, 10, 0, 1, 0, 0, 0, 0, 1}},
                 "פריט מחיר מלאי\r\n|תפוח 3.50 120\r\n"},
        PageCase{"cells_of_one_object_right_to_left",
                 595,
                 {{"יאלמ", 190.6f, 700, 26.8f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"ריחמ", 353.2f, 700, 24.9f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"טירפ", 506.9f, 700, 31.8f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"120", 198.4f, 685, 18.9f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"3.50", 356.1f, 685, 21.8f, 10, 0, 1, 0, 0, 0, 0, 1},
                  {"חופת", 519.8f, 685, 19, 10, 0, 1, 0, 0, 0, 0, 1}},
                 "פריט מחיר מלאי\r\n|תפוח 3.50 120\r\n"}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

// A glyph that stands for several characters (the lam-alef ligature, whose
// ToUnicode gives lam and alef in reading order) keeps them in their order
// while the line around it is turned round; without its span the two
// letters come out the other way round.
TEST(ReadingOrder, GlyphKeepsItsCharacters)
{
    // "سلام" on the page: meem, lam-alef, seen.
    const std::u16string drawn = u"\u0645\u0644\u0627\u0633";
    std::u16string line = drawn;
    ASSERT_TRUE(toReadingOrder(line, 1, {{1, 2}}));
    EXPECT_EQ(line, u"\u0633\u0644\u0627\u0645");
    line = drawn;
    ASSERT_TRUE(toReadingOrder(line, 1));
    EXPECT_EQ(line, u"\u0633\u0627\u0644\u0645");
    // In a left-to-right run the glyph's characters stay as they are, and
    // spans that do not fit the line are left alone.
    line = u"ab\uFB00c";
    ASSERT_TRUE(toReadingOrder(line, 0, {{0, 2}, {3, 5}, {-1, 2}}));
    EXPECT_EQ(line, u"ab\uFB00c");
}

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
    EXPECT_EQ(lines(t), want);
}

TEST(LineOutput, TwoLinesWithBlankAndLineEnds)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"A", 0, 700, 50, 10});
    add(t, {"B", 53, 700, 20, 10});
    add(t, {"Cc", 0, 680, 20, 10});
    t.AddEnter();
    std::ostringstream os;
    int64_t written = 0;
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    ASSERT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), 0);
    EXPECT_EQ(os.str(), std::string(reinterpret_cast<const char*>(t.lead), size_t(t.leadLength)) +
                            "A B\r\nCc\r\n");
    EXPECT_EQ(written, int64_t(os.str().size()));
    // Written once already: no second lead-in.
    std::ostringstream again;
    ASSERT_EQ(OutPutTextContent(t, &again, nullptr, ti, &written), 0);
    EXPECT_EQ(again.str(), "A B\r\nCc\r\n");
}

// Many lines in one collector (its bytes outgrow their first run) and the
// same store reused for a second page: the output is every line with its
// line end, nothing of the first page left.
TEST(LineOutput, ManyLinesAndAReusedStore)
{
    LineStore store;
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    std::string want;
    for (int page = 0; page < 2; ++page) {
        CPdfText t;
        t.lines.useStore(&store);
        utf8Collector(t);
        want.clear();
        std::string line;
        for (int i = 0; i < 30000; ++i) {
            line = std::to_string(page) + "-" + std::to_string(i) + "-line of some length";
            add(t, {line.c_str(), 0, float(30000 - i) * 20, 50, 10});
            want += line + "\r\n";
        }
        t.AddEnter();
        std::ostringstream os;
        int64_t written = 1; // no lead-in
        ASSERT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), 0);
        EXPECT_EQ(os.str(), want);
        EXPECT_EQ(t.lines.size(), 30000u);
    }
}

// Blocks of every short length (short ones are copied by their own paths)
// keep their bytes exactly.
TEST(LineOutput, BlockBytesOfEveryShortLength)
{
    CPdfText t;
    utf8Collector(t);
    std::string want;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    for (size_t n = 1; n <= 40; ++n) {
        const std::string text = letters.substr(n % 5, n);
        add(t, {text.c_str(), 0, float(1000 - n * 20), 50, 10});
        want += text + "\r\n";
    }
    t.AddEnter();
    std::ostringstream os;
    int64_t written = 1;
    ASSERT_EQ(OutPutTextContent(t, &os, nullptr, qftest::textInfo("UTF-8"), &written), 0);
    EXPECT_EQ(os.str(), want);
}

// The limit falls inside a later block: that block alone is cut, on a
// character boundary of its own bytes.
TEST(LineOutput, LimitInsideALaterBlock)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"ab", 0, 700, 50, 10});
    add(t, {"\xC3\xA9\xC3\xA9", 0, 680, 50, 10});
    t.AddEnter();
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 8;
    std::ostringstream os;
    int64_t written = 1;
    EXPECT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), QF_ERR_LIMIT);
    EXPECT_EQ(os.str(), "ab\r\n\xC3\xA9");
    EXPECT_EQ(written, 7);
}

struct LimitCase {
    const char* name;
    int64_t startWritten, size;
    const char* expected;
    int status;
};

class OutputLimit : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(OutputLimit, CutsOnCharacterBoundary)
{
    const LimitCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    add(t, {"\xC3\xA9\xC3\xA9x", 0, 700, 50, 10});
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = c.size;
    std::ostringstream os;
    int64_t written = c.startWritten;
    EXPECT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), c.status);
    EXPECT_EQ(os.str(), c.expected);
    EXPECT_EQ(written, c.startWritten + int64_t(os.str().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLimit,
    ::testing::Values(LimitCase{"inside_second_char", 1, 4, "\xC3\xA9", QF_ERR_LIMIT},
                      LimitCase{"equal_to_written", 5, 5, "", QF_ERR_LIMIT},
                      LimitCase{"room_enough", 1, 6, "\xC3\xA9\xC3\xA9x", 0},
                      // Beyond 32 bits: the count and the limit are 64-bit.
                      LimitCase{"large_counts", int64_t(1) << 32, (int64_t(1) << 32) + 2,
                                "\xC3\xA9", QF_ERR_LIMIT}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

TEST(LineOutput, FailedWriteIs24)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"A", 0, 700, 50, 10});
    qftest::FailingStream fs;
    int64_t written = 0;
    EXPECT_EQ(OutPutTextContent(t, &fs, nullptr, qftest::textInfo("UTF-8"), &written),
              QF_ERR_WRITE);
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
    EXPECT_EQ(lines(k), std::string("c\x1B(B \x1B$Bd"));
}

TEST(Helpers, CheakCodeNumAndBasicCodes)
{
    struct {
        const char* set;
        const char* text;
        bool many;
    } cases[] = {
        {"Shift_JIS", "\x8A\xBF", false},     {"WINDOWS31J", "ab", true},
        {"UTF-8", "\xE6\xBC\xA2", false},     {"UTF-8", "\xE6\xBC\xA2\xE6\xBC\xA2", true},
        {"UTF-8", "\xC3\xA9", false},         {"UTF-8", "a", false},
        {"UTF-16", "\x00\x41\x00\x42", true}, {"EUC-JP", "abc", false},
    };
    for (const auto& c : cases) {
        const int n = std::strcmp(c.set, "UTF-16") == 0 ? 4 : int(std::strlen(c.text));
        EXPECT_EQ(
            CPdfPageBase::cheakCodeNum(n, reinterpret_cast<const unsigned char*>(c.text), c.set),
            c.many)
            << c.set << " " << n;
    }
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(AddBasicCode(out, 2001), 0);
    EXPECT_EQ(out[0], 9);
    const struct {
        int state;
        const char* bytes;
    } codes[] = {
        {2002, "\x1B(J"}, {2003, "\x1B(I"}, {2004, "\x1B$@"}, {2005, "\x1B$B"}, {2006, "\x1B$B"}};
    for (const auto& c : codes) {
        ASSERT_EQ(AddBasicCode(out, c.state), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), c.bytes);
        EXPECT_EQ(out[3], 9) << "exactly three bytes";
    }
}

TEST(Helpers, ErrorInfoMapTable)
{
    const int table[][2] = {{0, 0},       {12, 12},     {22, 22},     {24, 24},     {25, 25},
                            {1000, 3002}, {1002, 3002}, {1004, 27},   {2001, 3002}, {3000, 3001},
                            {3104, 3001}, {3116, 3001}, {4003, 3002}, {5000, 12},   {5001, 3002},
                            {5002, 3001}, {5003, 11},   {5004, 3002}, {7000, 3002}, {6000, 3000},
                            {-1, 3000}};
    for (const auto& row : table)
        EXPECT_EQ(ErrorInfoMap(row[0]), row[1]) << row[0];
}

} // namespace
