// PDFs that real producers made of ten languages (fixtures/producers: a
// text document and a sheet each, from LibreOffice, gnumeric's cairo
// output, ghostscript and mutool), web pages of sixteen printed by
// Chromium and weasyprint, and of eleven languages as the TeX workflows
// write them (fixtures/producers/tex: pdfTeX with Type 1 fonts, with and
// without ToUnicode maps, and with bitmap fonts; dvips with ghostscript;
// LuaTeX; XeTeX), each read in order against the lines its
// generator wrote; and lines whose word and letter gaps producers set
// narrow or wide (fixtures/spacing). A rule tuned for one producer's output
// shows here what it does to the others'. LibreOffice's pages as qpdf
// rewrites them as version 2.0, and as servers hand them out after a
// byte-order mark or a comment line (make_prefixed.sh), read as the pages
// themselves. The fonts of fixtures/maps carry
// their text maps as JavaScript libraries, groff and the print filters
// write them.
#include "filter_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDir = std::string(QF_PDF_FIXTURES) + "/producers/";

// Producers write compatibility forms where the source has the plain
// letters (mutool: Arabic presentation forms, Thai SARA AM as NIKHAHIT and
// SARA AA), so both sides are compared in NFKC; white space is folded,
// since where a producer breaks or spaces a line is its own choice.
std::vector<std::string> foldedLines(const std::string& text)
{
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string folded;
        bool blank = false;
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r') {
                blank = !folded.empty();
                continue;
            }
            if (blank)
                folded += ' ';
            blank = false;
            folded += c;
        }
        if (folded.empty())
            continue;
        std::string normal;
        nfkc->normalize(icu::UnicodeString::fromUTF8(folded), err).toUTF8String(normal);
        lines.push_back(U_SUCCESS(err) ? normal : folded);
    }
    return lines;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

class Producers : public ::testing::TestWithParam<const char*>
{};

TEST_P(Producers, GiveTheirSourceLinesInOrder)
{
    const std::string name = GetParam();
    const std::string expected = fileText(kDir + name + ".txt");
    ASSERT_FALSE(expected.empty()) << name;
    const qftest::Extracted e =
        qftest::extract(kDir + name + ".pdf", qftest::textInfo("UTF-8"), qftest::docInfo(-1, 2000));
    ASSERT_EQ(e.status, 0) << name;
    const std::string got = qftest::withoutUtf8Bom(e.bytes);
    EXPECT_EQ(joined(foldedLines(got)), joined(foldedLines(expected))) << name;
    // A UTF-8 output has room for every character: a glyph whose character
    // is unknown gives nothing, never a substitute mark.
    EXPECT_EQ(got.find("\xE3\x80\x93"), std::string::npos) << name; // U+3013
    EXPECT_EQ(got.find("\xEF\xBF\xBD"), std::string::npos) << name; // U+FFFD
}

std::string byName(const ::testing::TestParamInfo<const char*>& i)
{
    std::string name = i.param;
    if (name.compare(0, 3, "../") == 0)
        name.erase(0, 3);
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Writer, Producers,
                         ::testing::Values("writer_en", "writer_de", "writer_ru", "writer_el",
                                           "writer_he", "writer_ar", "writer_th", "writer_ja",
                                           "writer_zh", "writer_ko"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Calc, Producers,
                         ::testing::Values("calc_en", "calc_de", "calc_ru", "calc_el", "calc_he",
                                           "calc_ar", "calc_th", "calc_ja", "calc_zh", "calc_ko"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Cairo, Producers,
                         ::testing::Values("cairo_en", "cairo_de", "cairo_ru", "cairo_el",
                                           "cairo_he", "cairo_ar", "cairo_th", "cairo_ja",
                                           "cairo_zh", "cairo_ko"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Ghostscript, Producers,
                         ::testing::Values("gs_en", "gs_de", "gs_ru", "gs_el", "gs_he", "gs_ar",
                                           "gs_th", "gs_ja", "gs_zh", "gs_ko"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Mutool, Producers,
                         ::testing::Values("mutool_en", "mutool_de", "mutool_ru", "mutool_el",
                                           "mutool_he", "mutool_ar", "mutool_th", "mutool_ja",
                                           "mutool_zh", "mutool_ko"),
                         byName);

INSTANTIATE_TEST_SUITE_P(TeX, Producers,
                         ::testing::Values(
                             // pdfTeX with Type 1 fonts and their ToUnicode maps (TeX Live 2022).
                             "tex/pdftex_en", "tex/pdftex_ru", "tex/pdftex_el", "tex/pdftex_pl",
                             "tex/pdftex_tr", "tex/pdftex_vi",
                             // pdfTeX before TeX Live 2021: no ToUnicode map, glyph names and the
                             // fonts' own encodings.
                             "tex/pdftexold_en", "tex/pdftexold_ru", "tex/pdftexold_el",
                             "tex/pdftexold_pl", "tex/pdftexold_tr", "tex/pdftexold_vi",
                             // pdfTeX with bitmap (Type 3) fonts.
                             "tex/pdftexpk_en", "tex/pdftexpk_ru", "tex/pdftexpk_pl",
                             "tex/pdftexpk_tr", "tex/pdftexpk_vi",
                             // latex, dvips and ghostscript.
                             "tex/dvips_en", "tex/dvips_ru", "tex/dvips_el", "tex/dvips_pl",
                             "tex/dvips_tr", "tex/dvips_vi",
                             // LuaTeX and XeTeX with OpenType fonts.
                             "tex/luatex_en", "tex/luatex_ru", "tex/luatex_el", "tex/luatex_pl",
                             "tex/luatex_tr", "tex/luatex_vi", "tex/luatex_fa", "tex/luatex_hi",
                             "tex/luatex_zh", "tex/luatex_ja", "tex/luatex_ko", "tex/xetex_en",
                             "tex/xetex_ru", "tex/xetex_el", "tex/xetex_pl", "tex/xetex_tr",
                             "tex/xetex_vi", "tex/xetex_fa", "tex/xetex_hi", "tex/xetex_zh",
                             "tex/xetex_ja", "tex/xetex_ko"),
                         byName);
// Version 2.0 from qpdf, and bytes before the header (make_prefixed.sh).
INSTANTIATE_TEST_SUITE_P(Prefixed, Producers,
                         ::testing::Values("qpdf20_en", "bom_de", "comment_ru"), byName);
// Fonts whose text maps the JavaScript libraries, groff, ghostscript and
// the print path write (fixtures/maps/make_maps.sh): ToUnicode ranges of
// arrays of ligatures and conjuncts (pdfkit, pdfmake), a map of the
// ligatures alone over a 1-byte font named in Differences (groff), and an
// Identity-H TrueType font without a map (cups-filters' texttopdf).
INSTANTIATE_TEST_SUITE_P(Maps, Producers,
                         ::testing::Values("../maps/pdfkit", "../maps/pdfmake",
                                           "../maps/groff_gropdf", "../maps/texttopdf"),
                         byName);
// A page whose fonts leave their encodings to their programs
// (fixtures/encodings/make_pages.sh): ghostscript's CFF fonts of TeX.
INSTANTIATE_TEST_SUITE_P(Encodings, Producers, ::testing::Values("../encodings/hepparticles_p1"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Chromium, Producers,
                         ::testing::Values("chromium_en", "chromium_de", "chromium_fr",
                                           "chromium_pl", "chromium_ru", "chromium_el",
                                           "chromium_tr", "chromium_vi", "chromium_he",
                                           "chromium_ar", "chromium_fa", "chromium_hi",
                                           "chromium_th", "chromium_zh", "chromium_ja",
                                           "chromium_ko"),
                         byName);
INSTANTIATE_TEST_SUITE_P(Weasyprint, Producers,
                         ::testing::Values("weasyprint_en", "weasyprint_de", "weasyprint_fr",
                                           "weasyprint_pl", "weasyprint_ru", "weasyprint_el",
                                           "weasyprint_tr", "weasyprint_vi", "weasyprint_he",
                                           "weasyprint_ar", "weasyprint_fa", "weasyprint_hi",
                                           "weasyprint_th", "weasyprint_zh", "weasyprint_ja",
                                           "weasyprint_ko"),
                         byName);

// CJK fonts without a ToUnicode map, not embedded (fixtures/producers/cjk,
// make_cjk.sh): TCPDF's cid0jp, cid0cs and cid0kr, named by the Unicode
// CMaps and set in a text object before the one that shows the text, and
// PDF::API2's Korean cjkfont, Identity-H over Adobe-Korea1 with the
// proportional space between words.
INSTANTIATE_TEST_SUITE_P(CjkFonts, Producers,
                         ::testing::Values("cjk/tcpdf_ja", "cjk/tcpdf_zh", "cjk/tcpdf_ko",
                                           "cjk/pdfapi2_ko"),
                         byName);

// Word and letter gaps of one line as producers set them (fixtures/spacing,
// make_spacing.sh): justified lines whose word gaps shrink to 0.16 of the
// size, letter spacing of 0.1 to 0.5 em in seven scripts, gaps made by
// character spacing, glyphs placed one by one, accents drawn over letters
// (after them, as groff does, and before them, as TeX does), zero-width
// non-joiners that XeTeX draws as a blank it takes back, charts of single
// characters and a font's glyphs beside letter-spaced titles; and a
// diagram's labels stacked two by two beside its modules, on their rows;
// Thai words spaced out without a blank between them.
INSTANTIATE_TEST_SUITE_P(Spacing, Producers,
                         ::testing::Values("../spacing/pdftex_times", "../spacing/pdftex_accents",
                                           "../spacing/xetex_persian", "../spacing/xetex_zwnj",
                                           "../spacing/luatex_titles", "../spacing/lo_letterspaced",
                                           "../spacing/groff_ps", "../spacing/wkhtml_words",
                                           "../spacing/xetex_charts",
                                           "../spacing/pdftex_tikz_labels",
                                           "../spacing/lo_thai_spaced"),
                         byName);

} // namespace
