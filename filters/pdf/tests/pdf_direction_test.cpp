// Reading order: pages of tables and paragraphs in either direction, as
// producers draw them, and the bidirectional reordering of a line.
#include "pdf_layout_test.h"
#include "pdf_test_docs.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vyrpdf;
using namespace pdftest;

namespace {

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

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
        // A justified Arabic paragraph under a left-to-right table (as
        // Writer draws them, its runs from the right): its first line parts
        // at its widened blanks into three pieces, each under a column of
        // the table, but it is drawn from the other side than the rows, so
        // no row of the table, and reads from the right.
        DrawnPage{"arabic_paragraph_under_a_table",
                  {{"Name", 56.8f, 67.9f, 28.6f, 12},
                   {"City", 217.4f, 67.9f, 20.6f, 12},
                   {"Amount", 378.1f, 67.9f, 39.3f, 12},
                   {"Ahmed", 56.8f, 81.7f, 35.3f, 12},
                   {"Haifa", 217.4f, 81.7f, 26.6f, 12},
                   {"500", 378.1f, 81.7f, 18, 12},
                   {"Sara", 56.8f, 95.5f, 21.3f, 12},
                   {"Acre", 217.4f, 95.5f, 23.3f, 12},
                   {"750", 378.1f, 95.5f, 18, 12},
                   {" :ينورتكلإلا ديربلا مادختسا ىجري انعم لصاوتلل", 264.5f, 109.3f, 274, 12},
                   {"info@example.com", 160.2f, 109.3f, 94.6f, 12},
                   {"ةرايز وأ ", 98.4f, 109.3f, 61.9f, 12},
                   {"عقوملا", 56.8f, 109.3f, 38, 12},
                   {"www.example.org", 450.9f, 125.4f, 87.6f, 12},
                   {".ليللاو راهنلا تاقوأ نم تقو يأ يف ", 273.8f, 125.4f, 177.1f, 12}},
                  "Name City Amount\r\n|Ahmed Haifa 500\r\n|Sara Acre 750\r\n"
                  "|للتواصل معنا يرجى استخدام البريد الإلكتروني: info@example.com أو زيارة "
                  "الموقع\r\n|www.example.org في أي وقت من أوقات النهار والليل.\r\n"},
        // A line of Latin text whose note in the left margin TeX draws
        // after it (l3doc): drawn from its right end, but it holds no
        // right-to-left letter and reads from the left.
        DrawnPage{"margin_note_drawn_after_its_line",
                  {{"This scratch variable is used to help set <tl var> from \\find:NnN.", 150,
                    557.1f, 335.8f, 9.96f},
                   {"\\g__tmp_tl", 53.3f, 554.9f, 89.4f, 8.97f}},
                  "\\g__tmp_tl This scratch variable is used to help set <tl var> from "
                  "\\find:NnN.\r\n"},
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
        // Bullets drawn after their items, some lines later: each still
        // finds its item, on the first and the last line drawn so far and
        // on lines finished after an earlier bullet was placed; those above
        // or below every line stand on their own.
        DrawnPage{
            "bullets_drawn_lines_later",
            {{"One", 92.69f, 100, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"Two", 92.69f, 115, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"Three", 92.69f, 130, 30, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"Four", 92.69f, 145, 25, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"Five", 92.69f, 160, 22, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"Six", 92.69f, 175, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
             {"\u2022 ", 85.7f, 99.5f, 7, 11},
             {"Seven", 92.69f, 190, 30, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"Eight", 92.69f, 205, 30, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"Nine", 92.69f, 220, 25, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"Ten", 92.69f, 235, 20, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"Eleven", 92.69f, 250, 35, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"Twelve", 92.69f, 265, 35, 11, 0, 1, 0, 0, 0, 0, 2, 1},
             {"\u2022 ", 85.7f, 205, 7, 11},
             {"\u2022 ", 85.7f, 175.4f, 7, 11},
             {"\u2022 ", 85.7f, 300, 7, 11},
             {"\u2022 ", 85.7f, 60, 7, 11}},
            "\u2022 One\r\n|Two\r\n|Three\r\n|Four\r\n|Five\r\n|\u2022 Six\r\n|Seven\r\n"
            "|\u2022 Eight\r\n|Nine\r\n|Ten\r\n|Eleven\r\n|Twelve\r\n|\u2022 \r\n|\u2022 \r\n"},
        // A bullet drawn after lines above its item, just below the lowest
        // baseline drawn so far.
        DrawnPage{"bullet_on_the_lowest_line",
                  {{"One", 92.69f, 100, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Two", 92.69f, 115, 20, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Three", 92.69f, 130, 30, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Four", 92.69f, 145, 25, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"A", 92.69f, 20, 8, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                   {"B", 92.69f, 35, 8, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                   {"C", 92.69f, 50, 8, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                   {"D", 92.69f, 65, 8, 11, 0, 1, 0, 0, 0, 0, 2, 1},
                   {"\u2022 ", 85.7f, 145.6f, 7, 11}},
                  "One\r\n|Two\r\n|Three\r\n|\u2022 Four\r\n|A\r\n|B\r\n|C\r\n|D\r\n"},
        // Short pieces drawn late that stand in front of no line: a number
        // of a second column on a first column's baseline, a word in front
        // of a line, a bullet on no line's baseline.
        DrawnPage{"late_pieces_in_front_of_no_line",
                  {{"Left column line", 50, 100, 150, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"Right column", 300, 130, 60, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {"42", 320, 100, 11, 11},
                   {"Hello", 20, 130, 28, 11},
                   {"\u2022 ", 85.7f, 145, 7, 11}},
                  "Left column line\r\n|Right column\r\n|42\r\n|Hello\r\n|\u2022 \r\n"},
        // Footnote numbers raised over right-to-left lines, each a text
        // object of its own (TCPDF, 8 over 12 points; LibreOffice, 6.4 over
        // 11, the glyphs of its runs drawn from the left, a Hebrew
        // sentence's period first): drawn after their
        // sentence at its left end, or between two runs of a line drawn from
        // the right, they end the sentence as a number on its baseline does
        // (the last line); drawn first, at the right end of a note, the
        // number starts it.
        DrawnPage{"footnote_numbers_over_right_to_left_lines",
                  {{".בזכואמ םיב טש ןרקס גד", 439.294f, 40.002f, 127.632f, 12},
                   {"1", 434.206f, 34.402f, 5.088f, 8},
                   {".רבח ול אצמנ", 495.778f, 70.002f, 71.148f, 12},
                   {"2", 490.69f, 64.402f, 5.088f, 8},
                   {".םיב טש ןרקס גד ", 399.922f, 70.002f, 90.768f, 12},
                   {"1", 561.838f, 94.402f, 5.088f, 8},
                   {".ןרקסה גדה לע הרעה ", 444.982f, 100.002f, 116.856f, 12},
                   {"1.טש ןרקס גד", 493.75f, 130.002f, 73.176f, 12},
                   {".عطاق", 433.4f, 166.9f, 26.66f, 11, 0, 1, 0, 0, 0, 0, 1, 1},
                   {" رس هل ميكح صن", 460.06f, 166.9f, 78.48f, 11, 0, 1, 0, 0, 0, 0, 1, 0},
                   {"1", 429.4f, 162.6f, 4.07f, 6.4f},
                   {"رخآ صن", 502.7f, 179.7f, 35.93f, 11},
                   {"2", 498.7f, 175.4f, 4.07f, 6.4f},
                   {".هدعب تاملكو ", 434.1f, 179.7f, 64.53f, 11},
                   {".", 421.7f, 192.5f, 3.49f, 11, 0, 1, 0, 0, 0, 0, 6, 1},
                   {"בזכואמ םיב טש ןרקס גד", 425.1f, 192.5f, 113.45f, 11, 0, 1, 0, 0, 0, 0, 6, 0},
                   {"3", 417.6f, 188.2f, 4.07f, 6.4f}},
                  "דג סקרן שט בים מאוכזב.1\r\n|נמצא לו חבר.2 דג סקרן שט בים.\r\n"
                  "|1 הערה על הדג הסקרן.\r\n|דג סקרן שט.1\r\n"
                  "|نص حكيم له سر قاطع.1\r\n|نص آخر2 وكلمات بعده.\r\n"
                  "|דג סקרן שט בים מאוכזב.3\r\n"},
        // A listing's lines after their numbers (maze's, 8.97 and 9.96
        // points), one of them holding a larger asterisk set lower: beside it
        // the code's glyphs stand raised like marks, but the lines keep
        // their pieces and their order.
        DrawnPage{
            "listing_with_a_lowered_larger_glyph",
            {{"17", 42.745f, 248.43f, 8.966f, 8.97f, 0, 1, 0, 0, 0, 0, 13, 1},
             {"\\intarray_gzero:N\\g_walls_h_intarray", 68.898f, 248.43f, 214.53f, 9.96f, 0, 1, 0,
              0, 0, 0, 13, 1},
             {"18", 42.745f, 260.385f, 8.966f, 8.97f, 0, 1, 0, 0, 0, 0, 14, 1},
             {"\\int_step_inline:nn{#", 68.898f, 260.385f, 124.58f, 9.96f, 0, 1, 0, 0, 0, 0, 14, 1},
             {"1", 193.998f, 260.385f, 5.479f, 9.96f, 0, 1, 0, 0, 0, 0, 14, 0},
             {"*", 199.704f, 264.83f, 7.123f, 12.95f, 0, 1, 0, 0, 0, 0, 14, 1},
             {"#", 207.087f, 260.385f, 5.479f, 9.96f, 0, 1, 0, 0, 0, 0, 14, 1},
             {"1}{", 212.825f, 260.385f, 16.956f, 9.96f, 0, 1, 0, 0, 0, 0, 14, 0},
             {"19", 42.745f, 272.341f, 8.966f, 8.97f, 0, 1, 0, 0, 0, 0, 15, 1},
             {"\\intarray_gset:Nnn\\g_maze_map_intarray{##1}{##1}", 80.854f, 272.341f, 268.4f,
              9.96f, 0, 1, 0, 0, 0, 0, 15, 1}},
            "17 \\intarray_gzero:N\\g_walls_h_intarray\r\n|18 \\int_step_inline:nn{#1*#1}{\r\n"
            "|19 \\intarray_gset:Nnn\\g_maze_map_intarray{##1}{##1}\r\n"}),
    [](const ::testing::TestParamInfo<DrawnPage>& i) { return std::string(i.param.name); });

// XeTeX draws the tatweel glyphs that stretch a joint of a Persian word
// after a string that ends with the font's blank, placed back where that
// blank starts: the blank takes no room and parts no words (texnegar's and
// xepersian's kashida pages, 44.8 points; the blank is 0.205 of the size
// there, 0.244 in the second line's font). The word gap between two words
// drawn in one string stays. Guards: a Latin blank that the next piece
// overlaps, an Arabic blank whose room the page leaves free, one taken back
// by less than a tenth of the size, and a word gap drawn as the blank that
// the next word's position shrinks (xepersian's tables of commands) all
// stay blanks.
INSTANTIATE_TEST_SUITE_P(
    BlanksDrawnOver, DrawnPageOrder,
    ::testing::Values(
        DrawnPage{"tatweel_glyphs_in_persian_words",
                  {{"ﯽ ", 133.768f, 355.068f, 36.6725f, 44.832f, 0, 1, 0, 0, 0, 0, 45, 1},
                   {"ـ", 161.264f, 355.068f, 20.5122f, 44.832f, 0, 1, 0, 0, 0, 0, 46, 1},
                   {"ﻫﺍﺭ", 181.811f, 355.068f, 53.3051f, 44.832f, 0, 1, 0, 0, 0, 0, 47, 0},
                   {"ﯽ ", 247.221f, 355.068f, 36.6725f, 44.832f, 0, 1, 0, 0, 0, 0, 47, 0},
                   {"ـ", 274.752f, 355.068f, 20.5122f, 44.832f, 0, 1, 0, 0, 0, 0, 48, 1},
                   {"ﭘﺎ ", 295.3f, 355.068f, 34.1171f, 44.832f, 0, 1, 0, 0, 0, 0, 49, 0},
                   {"ـ", 320.233f, 355.068f, 14.2452f, 44.832f, 0, 1, 0, 0, 0, 0, 50, 1},
                   {"ﭼ", 334.505f, 355.068f, 29.0511f, 44.832f, 0, 1, 0, 0, 0, 0, 51, 0},
                   {"ﯽ ", 61.768f, 410, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 60, 1},
                   {"ـ", 86.614f, 410, 6.45f, 44.832f, 0, 1, 0, 0, 0, 0, 61, 1},
                   {"ﭘﺎ ", 93.053f, 410, 33.18f, 44.832f, 0, 1, 0, 0, 0, 0, 62, 1},
                   {"ـ", 115.272f, 410, 0.163f, 44.832f, 0, 1, 0, 0, 0, 0, 63, 1},
                   {"ﭼ", 115.435f, 410, 28.02f, 44.832f, 0, 1, 0, 0, 0, 0, 64, 1}},
                  "ﭼـﺎﭘـﯽ ﺭﺍﻫـﯽ\r\n|ﭼـﺎﭘـﯽ\r\n"},
        DrawnPage{"blanks_that_keep_their_room",
                  {{"Hello ", 100, 100, 30, 10, 0, 1, 0, 0, 0, 0, 70, 1},
                   {"world", 127, 100, 25, 10, 0, 1, 0, 0, 0, 0, 71, 1},
                   {"ﯼ ", 61.768f, 160, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 72, 1},
                   {"ﭺ", 97.558f, 160, 28.02f, 44.832f, 0, 1, 0, 0, 0, 0, 73, 1},
                   {"ﯼ ", 61.768f, 220, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 74, 1},
                   {"ﭺ", 95.558f, 220, 28.02f, 44.832f, 0, 1, 0, 0, 0, 0, 75, 1},
                   {"ﻝﻭﺪﺟ ", 395.138f, 300, 30.0073f, 9.9626f, 0, 1, 0, 0, 0, 0, 76, 1},
                   {"ﻊﻤﺷ", 423.262f, 300, 21.6288f, 9.9626f, 0, 1, 0, 0, 0, 0, 76, 0}},
                  "Hello world\r\n|ﭺ ﯼ\r\n|ﭺ ﯼ\r\n|ﺷﻤﻊ ﺟﺪﻭﻝ\r\n"}),
    [](const ::testing::TestParamInfo<DrawnPage>& i) { return std::string(i.param.name); });

// XeTeX stretches a kashida by leaders as boxes of the font's blank and a
// rule between the letters it parts: the blanks keep their room, but a
// letter shaped to join the letter after it (an initial or a medial form)
// before one shaped to join the letter before it (a medial or a final
// form) are letters of one word (texnegar's and xepersian's leaders pages,
// the words of the second line reading "راهی جایی" in their drawn forms).
// Guards: two words, the first ending in a final form and the second
// starting with an initial one, stay two; isolated forms keep the blank
// (the page above); kashidas standing apart (arabluatex's table of vowel
// marks, each on a kashida of its own) stay apart; and a chart of a font's
// forms, single glyphs a cell apart, keeps them apart where they would not
// make a word (a medial form first) and where they would (an initial form
// before a final one: almfixed's charts of the presentation forms).
INSTANTIATE_TEST_SUITE_P(
    KashidaBoxes, DrawnPageOrder,
    ::testing::Values(
        DrawnPage{"letters_shaped_to_join",
                  {{"ﯽ ", 61.768f, 160, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 80, 1},
                   {"ﻫﺍﺭ", 103.5f, 160, 53.3f, 44.832f, 0, 1, 0, 0, 0, 0, 81, 1},
                   {"ﯽ ", 61.768f, 220, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 82, 1},
                   {"ﯾﺎ ", 103.5f, 220, 34.1f, 44.832f, 0, 1, 0, 0, 0, 0, 83, 1},
                   {"ﺟ", 144, 220, 20.1f, 44.832f, 0, 1, 0, 0, 0, 0, 84, 1},
                   {"ﯽ ", 175, 220, 35.79f, 44.832f, 0, 1, 0, 0, 0, 0, 85, 1},
                   {"ﻫﺍﺭ", 216.8f, 220, 53.3f, 44.832f, 0, 1, 0, 0, 0, 0, 86, 1}},
                  "ﺭﺍﻫﯽ\r\n|ﺭﺍﻫﯽ ﺟﺎﯾﯽ\r\n"},
        DrawnPage{"words_that_face_away",
                  {{"ﻪﮐ ", 61.768f, 160, 40, 44.832f, 0, 1, 0, 0, 0, 0, 90, 1},
                   {"ﯽﻫﺍﺭ", 110, 160, 80, 44.832f, 0, 1, 0, 0, 0, 0, 91, 1},
                   {"ﺏ ـ ـ ـ", 100, 220, 30, 10, 0, 1, 0, 0, 0, 0, 92, 1}},
                  "ﺭﺍﻫﯽ ﮐﻪ\r\n|ـ ـ ـ ﺏ\r\n"},
        DrawnPage{"chart_of_forms",
                  {{"ﺐ", 100, 160, 8, 12, 0, 1, 0, 0, 0, 0, 93, 1},
                   {"ﺒ", 113, 160, 8, 12, 0, 1, 0, 0, 0, 0, 94, 1},
                   {"ﺐ", 100, 200, 8, 12, 0, 1, 0, 0, 0, 0, 95, 1},
                   {"ﺑ", 113, 200, 8, 12, 0, 1, 0, 0, 0, 0, 96, 1}},
                  "ﺒ ﺐ\r\n|ﺑ ﺐ\r\n"}),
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
        // As Writer sets an Arabic sentence holding addresses, each
        // direction run a text object of its own (y down the page): in a
        // size that fills the column, after a left-to-right line quoting an
        // Arabic word. Neither margin tells the line's direction, and the
        // line above belongs to another paragraph: the full stop at the
        // left end does (read from the left, it was
        // .www.example.org والموقع info@example.com :البريد الإلكتروني).
        PageCase{"arabic_line_filling_the_column",
                 595.3f,
                 {{"The Arabic word ", 56.8f, 71.8f, 86.4f, 11},
                  {"ديربلا", 143.4f, 71.8f, 22.8f, 11},
                  {" means mail.", 166.1f, 71.8f, 65.4f, 11},
                  {".", 63.9f, 103.3f, 4.6f, 17},
                  {"www.example.org", 68.4f, 103.3f, 144.1f, 17},
                  {" عقوملاو ", 212.8f, 103.3f, 59.3f, 17},
                  {"info@example.com", 272, 103.3f, 153.2f, 17},
                  {" :ينورتكلإلا ديربلا", 425.4f, 103.3f, 113.3f, 17}},
                 "The Arabic word البريد means mail.\r\n"
                 "|البريد الإلكتروني: info@example.com والموقع www.example.org.\r\n"},
        // The same sentence wrapping over two lines of a narrow paragraph:
        // the second line holds no Arabic letter, but it closes the
        // paragraph of the line above, which reads from the right, with a
        // full stop at its left end.
        PageCase{"arabic_sentence_over_two_lines",
                 595.3f,
                 {{"عقوملاو ", 103.9f, 154.2f, 35.4f, 11},
                  {"info@example.com", 139.3f, 154.2f, 99.1f, 11},
                  {" :ينورتكلإلا ديربلا", 238.6f, 154.2f, 73.2f, 11},
                  {".", 215.7f, 177.5f, 2.9f, 11},
                  {"www.example.org", 218.5f, 177.5f, 93.2f, 11}},
                 "البريد الإلكتروني: info@example.com والموقع\r\n|www.example.org.\r\n"},
        PageCase{"hebrew_sentence_over_two_lines",
                 595.3f,
                 {{"רתאהו ", 111, 235.6f, 33.3f, 11},
                  {"info@example.com", 144.3f, 235.6f, 99.1f, 11},
                  {" :ראודה תבותכ", 243.6f, 235.6f, 68.2f, 11},
                  {".", 215.7f, 250.6f, 2.9f, 11},
                  {"www.example.org", 218.5f, 250.6f, 93.2f, 11}},
                 "כתובת הדואר: info@example.com והאתר\r\n|www.example.org.\r\n"},
        // A list's marker a blank to the right of its Hebrew item (Writer's
        // list of a suffix alone, the label followed by a blank): it closes
        // nothing, and the item reads from the right after it. A full stop
        // touching its word still closes its line (above and below).
        PageCase{"list_marker_right_of_a_hebrew_item",
                 595.3f,
                 {{"םיזוחה תא קודבל", 441.1f, 700, 79.6f, 11},
                  {" .", 520.7f, 700, 6.2f, 11},
                  {"שדח ריינ ןימזהל", 447.1f, 685, 73.6f, 11},
                  {" .", 520.7f, 685, 6.2f, 11}},
                 ". לבדוק את החוזים\r\n|. להזמין נייר חדש\r\n"},
        // A line of code set from the left under a Hebrew line: it opens
        // with a full stop but does not end where the Hebrew line ends, so
        // it is no line of its paragraph and keeps its order.
        PageCase{"code_line_under_a_hebrew_line",
                 595.3f,
                 {{"רתאהו ", 445.2f, 235.6f, 33.3f, 11},
                  {"info@example.com", 478.5f, 235.6f, 99.1f, 11},
                  {".gitignore", 56.8f, 250.6f, 48, 11}},
                 "info@example.com והאתר\r\n|.gitignore\r\n"},
        // The Arabic words in a left-to-right paragraph: its full stop at
        // the right end, and the line reads from the left.
        PageCase{"arabic_words_in_a_left_to_right_line",
                 595.3f,
                 {{"ينورتكلإلا ديربلا", 56.9f, 200.7f, 67.4f, 11},
                  {": info@example.com ", 124.3f, 200.7f, 107.8f, 11},
                  {"عقوملاو", 232.4f, 200.7f, 32.6f, 11},
                  {" ", 264.9f, 200.7f, 2.9f, 11},
                  {"www.example.org.", 267.8f, 200.7f, 96.2f, 11}},
                 "البريد الإلكتروني: info@example.com والموقع www.example.org.\r\n"},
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

// A run of text as Writer draws it: a text object of its own, its glyphs
// in the order they stand on the page, at x and at y from the top of an
// A4 page, as wide as Writer set it.
struct Run {
    const char* text;
    float x, y, width, size;
};

// A page of the runs in one font whose ToUnicode map gives each glyph its
// character and whose widths set each run as wide as it is given: each run
// a text object of its own, or all of them in one, each run placed by a
// move from the last (as Ghostscript rewrites a page).
std::string pageOfRuns(const std::vector<Run>& runs, bool oneObject = false)
{
    std::string content, widths;
    std::vector<std::string> entries;
    char buf[96];
    float x = 0, y = 0;
    if (oneObject)
        content += "BT\n";
    for (const Run& r : runs) {
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(r.text);
        if (oneObject)
            std::snprintf(buf, sizeof buf, "/F1 %.1f Tf %.2f %.2f Td <", r.size, r.x - x,
                          841.9f - r.y - y);
        else
            std::snprintf(buf, sizeof buf, "BT /F1 %.1f Tf 1 0 0 1 %.1f %.1f Tm <", r.size, r.x,
                          841.9f - r.y);
        x = r.x;
        y = 841.9f - r.y;
        content += buf;
        for (int32_t i = 0; i < u.length(); ++i) {
            const int code = int(entries.size()) + 1;
            std::snprintf(buf, sizeof buf, "%02X", code);
            content += buf;
            std::snprintf(buf, sizeof buf, "<%02X> <%04X>\n", code, u[i]);
            entries.push_back(buf);
            widths += std::to_string(int(r.width / float(u.length()) / r.size * 1000)) + " ";
        }
        content += oneObject ? "> Tj\n" : "> Tj ET\n";
    }
    if (oneObject)
        content += "ET\n";
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n";
    for (size_t at = 0; at < entries.size(); at += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - at);
        map += std::to_string(n) + " beginbfchar\n";
        for (size_t k = at; k < at + n; ++k)
            map += entries[k];
        map += "endbfchar\n";
    }
    map += "endcmap CMapName currentdict /CMap defineresource pop end end";
    return a4PageOf(content,
                    {"<< /Type /Font /Subtype /TrueType /BaseFont /Runs /FirstChar 1 /LastChar " +
                     std::to_string(entries.size()) + " /Widths [" + widths +
                     "] /ToUnicode 6 0 R >>"},
                    {streamOf(map)});
}

// Through the filter: the Arabic sentence in a size that fills the column,
// after a line quoting an Arabic word, each run a text object drawn as
// Writer draws the line (from its right end), with Writer's geometry.
TEST(ProducedDirection, ArabicLineFillingTheColumn)
{
    const std::string pdf = pageOfRuns({{"The Arabic word ", 56.8f, 71.8f, 86.4f, 11},
                                        {"ديربلا", 143.4f, 71.8f, 22.8f, 11},
                                        {" means mail.", 166.1f, 71.8f, 65.4f, 11},
                                        {" :ينورتكلإلا ديربلا", 425.4f, 103.3f, 113.3f, 17},
                                        {"info@example.com", 272, 103.3f, 153.2f, 17},
                                        {" عقوملاو ", 212.8f, 103.3f, 59.3f, 17},
                                        {"www.example.org", 68.4f, 103.3f, 144.1f, 17},
                                        {".", 63.9f, 103.3f, 4.6f, 17}});
    qftest::TempDir dir;
    const qftest::Extracted e =
        qftest::extract(dir.write("arabic.pdf", pdf), qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(qftest::withoutUtf8Bom(e.bytes),
              "The Arabic word البريد means mail.\r\n"
              "البريد الإلكتروني: info@example.com والموقع www.example.org.\r\n");
}

// Table rows through the filter, each cell a text object of its own drawn
// in the row's order, each cell a padding apart from the next (2.25 points
// on each side of a border, a third of the size and more between the
// cells' texts). A right-to-left HTML table as Chromium prints it: the
// cells drawn from the right, a cell of one digit among them; with its
// header and a second row, and alone on its page. A left-to-right table
// whose second and fourth cells are Hebrew, as Writer sets an HTML table
// and Ghostscript rewrites it: every piece in one text object, placed by a
// move, the Hebrew cells' font lifting their baseline a tenth of the size,
// the cells' texts half the size apart; with a second row, and alone.
// Guards: a diagram's one-letter labels on a left-to-right page, drawn from
// the right, the middle one's baseline a tenth of the size lower (a node
// centred on its letter's height), each in a text object of its own as
// TikZ draws them or all in one: no right-to-left text, none of the
// right-to-left row's rules, and the labels keep their reading.
struct RowsCase {
    const char* name;
    std::vector<Run> runs;
    const char* expected;
    bool oneObject = false;
};

class RowsThroughTheFilter : public ::testing::TestWithParam<RowsCase>
{};

TEST_P(RowsThroughTheFilter, CellsInTheRowsDirection)
{
    qftest::TempDir dir;
    const qftest::Extracted e =
        qftest::extract(dir.write("rows.pdf", pageOfRuns(GetParam().runs, GetParam().oneObject)),
                        qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(qftest::withoutUtf8Bom(e.bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowsThroughTheFilter,
    ::testing::Values(RowsCase{"right_to_left_table",
                               {{"טירפ", 547.7f, 48.7f, 26.8f, 12},
                                {"ריחמ", 512.17f, 48.7f, 27.69f, 12},
                                {"תומכ", 476.54f, 48.7f, 27.8f, 12},
                                {"ריינ", 557.55f, 67.5f, 16.95f, 12},
                                {"12.50", 508.84f, 67.5f, 34.35f, 12},
                                {"3", 496.7f, 67.5f, 7.63f, 12},
                                {"טע", 559.2f, 86.2f, 15.29f, 12},
                                {"4.20", 516.48f, 86.2f, 26.72f, 12},
                                {"10", 489.07f, 86.2f, 15.27f, 12}},
                               "פריט מחיר כמות\r\nנייר 12.50 3\r\nעט 4.20 10\r\n"},
                      RowsCase{"right_to_left_row_alone",
                               {{"ריינ", 557.55f, 48.7f, 16.95f, 12},
                                {"12.50", 518.7f, 48.7f, 34.35f, 12},
                                {"3", 506.55f, 48.7f, 7.63f, 12}},
                               "נייר 12.50 3\r\n"},
                      RowsCase{"left_to_right_table_in_one_object",
                               {{"Apple", 58.19f, 65.61f, 34.99f, 12},
                                {"חופת", 99, 64.41f, 26.36f, 12},
                                {"3.50", 130.3f, 65.61f, 26.72f, 12},
                                {"דואמ ירט", 161.9f, 64.41f, 46.34f, 12},
                                {"Pear", 58.2f, 85.41f, 28.02f, 12},
                                {"סגא", 98.9f, 84.21f, 20.7f, 12},
                                {"4.20", 130.3f, 85.41f, 26.72f, 12},
                                {"לשב", 162, 84.21f, 22.24f, 12}},
                               "Apple תפוח 3.50 טרי מאוד\r\nPear אגס 4.20 בשל\r\n",
                               true},
                      RowsCase{"left_to_right_row_alone_in_one_object",
                               {{"Apple", 58.19f, 65.61f, 34.99f, 12},
                                {"חופת", 99, 64.41f, 26.36f, 12},
                                {"3.50", 130.3f, 65.61f, 26.72f, 12},
                                {"דואמ ירט", 161.9f, 64.41f, 46.34f, 12}},
                               "Apple תפוח 3.50 טרי מאוד\r\n",
                               true},
                      RowsCase{"labels_drawn_leftwards",
                               {{"a", 172.85f, 100, 4.98f, 10},
                                {"b", 152.45f, 101.23f, 5.54f, 10},
                                {"c", 133.16f, 100, 4.42f, 10}},
                               "a b c\r\n"},
                      RowsCase{"labels_drawn_leftwards_in_one_object",
                               {{"a", 172.85f, 100, 4.98f, 10},
                                {"b", 152.45f, 101.23f, 5.54f, 10},
                                {"c", 133.16f, 100, 4.42f, 10}},
                               "a b c\r\n",
                               true}),
    [](const ::testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

// The sentence as Writer sets it in paragraphs of either direction
// (make_bidi.py's writer_arabic), read against its source lines.
TEST(ProducedDirection, WriterArabicSentence)
{
    const std::string dir = QF_PDF_FIXTURES;
    const qftest::Extracted e =
        qftest::extract(dir + "/writer_arabic.pdf", qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    std::string got = qftest::withoutUtf8Bom(e.bytes);
    for (size_t at; (at = got.find("\r\n")) != std::string::npos;)
        got.replace(at, 2, "\n");
    EXPECT_EQ(got, qftest::readFile(dir + "/writer_arabic.txt"));
}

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

} // namespace
