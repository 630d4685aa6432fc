// Text drawn again over itself, through the filter's exported entries:
// shadows, contours, a typewriter face's doubled glyphs and bold by
// overstrike read once; glyphs repeated at their advance, stacked a line
// apart or a table's repeated cells are no copies. The offsets are those
// measured on real documents (shadowtext, bclogo, bidicontour, typewriter).
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

// Helvetica (WinAnsi) as F1; the content in points at size 10 unless it
// says otherwise.
std::string read(const std::string& content)
{
    qftest::TempDir dir;
    const std::string path =
        dir.write("overprint.pdf",
                  pdftest::a4PageOf(content, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                              "/Encoding /WinAnsiEncoding >>"}));
    const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    return qftest::withoutUtf8Bom(e.bytes);
}

// The text shown at x, y in a text object of its own.
std::string at(double x, double y, const std::string& text, int size = 10)
{
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
           " Td (" + text + ") Tj ET\n";
}

struct Case {
    const char* name;
    std::string content;
    const char* text;
};

TEST(Overprint, CopiesReadOnce)
{
    // A contour: the line drawn at eight points around itself, 0.05 of its
    // size away, then over them.
    std::string contour;
    const double ring[8][2] = {{0.5, 0},  {0.35, 0.35},   {0, 0.5},  {-0.35, 0.35},
                               {-0.5, 0}, {-0.35, -0.35}, {0, -0.5}, {0.35, -0.35}};
    for (const auto& d : ring)
        contour += at(100 + d[0], 700 + d[1], "Contour copies");
    contour += at(100, 700, "Contour copies");
    const Case cases[] = {
        {"a shadow a tenth of the size aside",
         at(101, 699, "Shadow text") + at(100, 700, "Shadow text"), "Shadow text\r\n"},
        // shadowtext's offset of 4 pt up and 1 pt left at 10 pt.
        {"a shadow 0.4 of the size above",
         at(101, 696, "Shadow text") + at(100, 700, "Shadow text"), "Shadow text\r\n"},
        // A typewriter face draws every glyph twice (LuaTeX's typewriter
        // package); T, h and e are 6.11, 5.56 and 5.56 wide.
        {"each glyph twice",
         at(100, 700, "T") + at(100.4, 700.2, "T") + at(106.11, 700, "h") + at(106.4, 699.8, "h") +
             at(111.67, 700, "e") + at(111.9, 700.1, "e"),
         "The\r\n"},
        // ... each copy tilted at random by up to 8 degrees.
        {"each glyph twice, tilted",
         at(100, 700, "T") +
             "BT /F1 10 Tf 0.9903 0.1392 -0.1392 0.9903 100.2 700.1 Tm (T) Tj ET\n" +
             at(106.11, 700, "h") +
             "BT /F1 10 Tf 0.9945 -0.1045 0.1045 0.9945 106.3 699.9 Tm (h) Tj ET\n",
         "Th\r\n"},
        {"a heading drawn four times",
         at(100, 700, "Intro") + at(100.3, 700, "Intro") + at(100, 700.3, "Intro") +
             at(100.3, 700.3, "Intro"),
         "Intro\r\n"},
        {"a contour", contour, "Contour copies\r\n"},
        {"bold by overstrike", at(100, 700, "Bold") + at(100.5, 700, "Bold") + at(123, 700, "face"),
         "Bold face\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.content), c.text);
    }
}

TEST(Overprint, RepeatsThatAreNoCopies)
{
    // Both are kept, however the line joins them; a copy drawn back before
    // the glyph after it stands apart from that one.
    // l is 2.22 wide at 10 pt, 0 is 5.56.
    const Case cases[] = {
        {"one glyph again at its advance",
         at(100, 700, "l") + at(102.22, 700, "l") + at(104.44, 700, "l"), "lll\r\n"},
        {"a row of the same cells, and the row again",
         at(100, 700, "0") + at(150, 700, "0") + at(100, 688, "0") + at(150, 688, "0"),
         "0 0\r\n0 0\r\n"},
        // Tall delimiters, chess boards and diagrams stack one glyph a fifth
        // to a half of its size apart.
        {"one glyph stacked a fifth of its size apart",
         at(100, 700, "x") + at(140, 700, "y") + at(100, 702, "x"), "x y x\r\n"},
        {"the same glyph turned a quarter",
         at(100, 700, "x") + "BT /F1 10 Tf 0 1 -1 0 100 700 Tm (x) Tj ET\n", "x x\r\n"},
        {"the same word in another size", at(100, 700, "Word", 10) + at(100, 700, "Word", 14),
         "WordWord\r\n"},
        {"the same word past half its width", at(100, 700, "abab") + at(108, 700, "abab"),
         "abababab\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.content), c.text);
    }
}

} // namespace
