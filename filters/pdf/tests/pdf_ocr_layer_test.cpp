// OCR layers: the invisible text that tesseract's PDF renderer (and
// ocrmypdf's, which builds on it) draws over a scanned page. Each word is
// a TJ of its own in a glyphless Type 0 font whose codes are the UTF-16 of
// its characters; a right-to-left word is drawn in its reading order
// through a mirrored text matrix (`-1 0 0 1 x y Tm`), so it advances
// leftwards, and the words after it are placed by `Td` in the mirrored
// frame. The shapes are those of tesseract 5's output for Hebrew, Arabic
// and English scans; fixtures/make_ocr.sh makes layers by tesseract itself.
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

// F1: tesseract's glyphless font (its codes read as UTF-16). F2: a simple
// font whose codes 41..44 read shin lamed vav final-mem. F3: Helvetica.
std::string ocrPage(const std::string& content)
{
    return pdftest::a4PageOf(
        content,
        {"<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
         "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /GlyphLessFont /FirstChar 65 /LastChar 68 "
         "/Widths [500 500 500 500] /ToUnicode 10 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
        {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo "
         "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
         pdftest::streamOf("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "/CMapName /Adobe-Identify-UCS def /CMapType 2 def\n"
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                           "1 beginbfrange <0000> <FFFF> <0000> endbfrange\n"
                           "endcmap CMapName currentdict /CMap defineresource pop end end"),
         pdftest::streamOf("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                           "1 begincodespacerange <00> <FF> endcodespacerange\n"
                           "4 beginbfchar <41> <05E9> <42> <05DC> <43> <05D5> <44> <05DD> "
                           "endbfchar\n"
                           "endcmap CMapName currentdict /CMap defineresource pop end end")});
}

struct LayerCase {
    const char* name;
    std::string content;
    const char* expected;
};

class OcrLayer : public ::testing::TestWithParam<LayerCase>
{};

TEST_P(OcrLayer, ReadsInReadingOrder)
{
    qftest::TempDir dir;
    const qftest::Extracted e = qftest::extract(dir.write("ocr.pdf", ocrPage(GetParam().content)),
                                                qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(qftest::withoutUtf8Bom(e.bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OcrLayer,
    ::testing::Values(
        // "הודעה לעובדים" and "ביום ראשון" a line below, as tesseract
        // writes a Hebrew page: the second line's first word is placed
        // back at the right edge by a Td in the mirrored frame.
        LayerCase{"hebrew_lines",
                  "BT 3 Tr -1 0 0 1 500 700 Tm /F1 13 Tf 88.616 Tz "
                  "[ <05D405D505D305E205D40020> ] TJ 39.36 0 Td 86.77 Tz "
                  "[ <05DC05E205D505D105D305D905DD0020> ] TJ\n"
                  " -39.36 -31.68 Td 72.37 Tz [ <05D105D905D505DD0020> ] TJ 28.8 0 Td 82.462 Tz "
                  "[ <05E805D005E905D505DF0020> ] TJ\nET",
                  "הודעה לעובדים \r\nביום ראשון \r\n"},
        // "إعلان للموظفين".
        LayerCase{"arabic_line",
                  "BT 3 Tr -1 0 0 1 500 700 Tm /F1 14 Tf 90 Tz "
                  "[ <062506390644062706460020> ] TJ 42 0 Td 88 Tz "
                  "[ <064406440645064806380641064A06460020> ] TJ\nET",
                  "إعلان للموظفين \r\n"},
        // A number is drawn mirrored in its reading order like the words
        // around it; a Latin word is drawn upright, in its place in the
        // sentence: "הפגישה ביום 15 דרך Zoom".
        LayerCase{"hebrew_line_with_a_number_and_a_latin_word",
                  "BT 3 Tr -1 0 0 1 500 700 Tm /F1 15 Tf 79.5 Tz "
                  "[ <05D405E405D205D905E905D40020> ] TJ 47.04 0 Td 62.72 Tz "
                  "[ <05D105D905D505DD0020> ] TJ 28.8 0 Td 59.73 Tz [ <003100350020> ] TJ "
                  "18.72 0 Td 67.2 Tz [ <05D305E805DA0020> ] TJ 1 0 0 1 330 700 Tm 84.27 Tz "
                  "[ <005A006F006F006D0020> ] TJ\nET",
                  "הפגישה ביום 15 דרך Zoom \r\n"},
        // The shape in a simple font: "שלום" drawn leftwards from 300.
        LayerCase{"simple_font", "BT 3 Tr /F2 12 Tf -1 0 0 1 300 700 Tm [<41424344>] TJ ET",
                  "שלום\r\n"},
        // Guards. An English page of the same layer reads as it does.
        LayerCase{"english_lines",
                  "BT 3 Tr 1 0 0 1 72 700 Tm /F1 13 Tf 90 Tz "
                  "[ <004E006F00740069006300650020> ] TJ 40 0 Td [ <0074006F0020> ] TJ 16 0 Td "
                  "[ <0065006D0070006C006F00790065006500730020> ] TJ\n"
                  " -56 -31.68 Td [ <0054006800650020> ] TJ 24 0 Td "
                  "[ <006D0065006500740069006E00670020> ] TJ\nET",
                  "Notice to employees \r\nThe meeting \r\n"},
        // Visible text through a mirror is a reflected picture of its
        // glyphs, drawn as its producer draws it unmirrored: a title and
        // its reflection below it, the Hebrew in page order (as XeTeX
        // draws it), read alike.
        LayerCase{"visible_reflection",
                  "BT /F2 12 Tf 1 0 0 1 300 700 Tm [<44434241>] TJ ET "
                  "q 1 0 0 -1 0 1380 cm BT /F2 12 Tf 1 0 0 1 300 700 Tm [<44434241>] TJ ET Q "
                  "q -1 0 0 1 600 0 cm BT /F2 12 Tf 1 0 0 1 300 640 Tm [<44434241>] TJ ET Q",
                  "שלום\r\nשלום\r\nשלום\r\n"}),
    [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

// Layers made by tesseract from rendered pages (fixtures/make_ocr.sh): the
// texts the pages were set from.
TEST(OcrLayer, TesseractLayersReadAsSet)
{
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"ocr_heb.pdf", "הודעה לעובדים \r\nהכנס יתחיל בשעה 9 בבוקר.\r\n"},
        {"ocr_ara.pdf", "إعلان للموظفين \r\nيبدأ المؤتمر الساعة 9 صباحا.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const qftest::Extracted e = qftest::extract(std::string(QF_PDF_FIXTURES) + "/" + c.file,
                                                    qftest::textInfo("UTF-8"), kDi);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(qftest::withoutUtf8Bom(e.bytes), c.expected);
    }
}

} // namespace
