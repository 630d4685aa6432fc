// The spacing model through the filter's exported entries: pages whose
// content streams set word and letter gaps as real producers do (the gap
// sizes measured on their files), each read as the page shows it; and the
// model's measures on their own.
#include "filter_test_support.h"
#include "pdf_spacing.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using pdftest::pdfOf;

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

std::string streamObject(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

using pdftest::toUnicode;

// Codes 1 on of font F4 (all 600 wide but the blanks, 300, and the wide
// characters, 1000) and of F5 (Qt's subset: a glyph that stands for a tab).
const std::vector<const char*> kF4 = {
    "041F", "0440", "0438", "0432", "0435", "0442", "0020", "043C", // Привет мир
    "B300", "D55C", "BBFC", "AD6D", "C11C", "C6B8",                 // 대한민국 서울
    "4F1A", "793E", "6982", "8981",                                 // 会社概要
    "65E5", "672C",                                                 // 日本
    "0E20", "0E32", "0E29", "0E44", "0E17", "0E22",                 // ภ า ษ ไ ท ย
    "0E2A", "0E31"};                                                // ส ั
const char* kF4Widths = "[600 600 600 600 600 600 300 600 1000 1000 1000 1000 1000 1000 1000 "
                        "1000 1000 1000 1000 1000 600 500 600 400 600 600 600 0]";
const std::vector<const char*> kF5 = {"0054", "0068", "0065", "0009", "0063", "0061", "0074"};
// Codes 1 on of F6: glyphs of the fonts TeX draws its accents apart from
// their letters in, at their widths there (Computer Modern; a Cyrillic
// face whose stress mark has no advance; a Times subset whose double acute
// has none; a Czech face's caron wider than its c).
const std::vector<const char*> kF6 = {"0131", "00A8", "006E", "0061", "0066",
                                      "004C", "0065", "00B4", "02DD", "0063",
                                      "02C7", "006B", "004D", "0072", "0069"};
const char* kF6Widths = "[278 500 556 500 306 625 444 2 0 446 500 528 917 392 278]";
// Codes 1 on of F7: Arabic letters (500 wide) and the marks over and
// under them (no advance), and an Arabic-Indic one (500 wide).
const std::vector<const char*> kF7 = {"0636", "064E", "0631", "0628", "0632",
                                      "064A", "0652", "062F", "064C", "0661"}; // ض َ ر ب ز ي ْ د ٌ ١

std::string repeated(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// A page of the given content, turned by rotate degrees: F1 Helvetica, F2
// Helvetica-Bold, F3 Times-Roman (WinAnsi), F4 to F7 as above, F8 a subset
// of a TeX bold face (its own encoding, ASCII's letters and digits, no
// blank: TeX draws none), F9 Times-Roman with its fi ligature at code 1,
// F10 two math italic letters (𝑑 𝑟).
std::string page(const std::string& content, int rotate = 0)
{
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
            " /Resources << /Font << /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 7 0 R /F5 8 0 R /F6 12 0 "
            "R /F7 14 0 R /F8 16 0 R /F9 17 0 R /F10 18 0 R >> >> /Contents 9 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+NotoSansCJK /FirstChar 1 /LastChar "
        "28 /Widths " +
            std::string(kF4Widths) + " /ToUnicode 10 0 R >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+DejaVuSerif /FirstChar 1 /LastChar 7 "
        "/Widths [500 500 500 300 500 500 500] /ToUnicode 11 0 R >>",
        streamObject(content),
        toUnicode(kF4),
        toUnicode(kF5),
        "<< /Type /Font /Subtype /Type1 /BaseFont /CAAAAA+CMR10 /FirstChar 1 /LastChar 15 "
        "/Widths " +
            std::string(kF6Widths) + " /ToUnicode 13 0 R >>",
        toUnicode(kF6),
        "<< /Type /Font /Subtype /TrueType /BaseFont /DAAAAA+NotoNaskhArabic /FirstChar 1 "
        "/LastChar 10 /Widths [500 0 500 500 500 500 0 500 0 500] /ToUnicode 15 0 R >>",
        toUnicode(kF7),
        "<< /Type /Font /Subtype /Type1 /BaseFont /EAAAAA+CMBX12 /FirstChar 48 /LastChar 122 "
        "/Widths [" +
            repeated("563 ", 75) + "] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [1 /fi] "
        ">> >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /FAAAAA+STIXTwoMath /FirstChar 1 /LastChar 2 "
        "/Widths [520 450] /ToUnicode 19 0 R >>",
        toUnicode({"D835DC51", "D835DC5F"}),
    });
}

std::string read(const std::string& content, const char* set = "UTF-8", int rotate = 0)
{
    qftest::TempDir dir;
    const std::string path = dir.write("spacing.pdf", page(content, rotate));
    const qftest::Extracted e = qftest::extract(path, qftest::textInfo(set), kDi);
    EXPECT_EQ(e.status, 0);
    return std::string(set) == "UTF-8" ? qftest::withoutUtf8Bom(e.bytes) : e.bytes;
}

// TJ strings with the letters given, each after adjust thousandths.
std::string spaced(const std::vector<const char*>& codes, int adjust)
{
    std::string s = "[";
    for (size_t i = 0; i < codes.size(); ++i)
        s += (i ? " " + std::to_string(adjust) + " <" : "<") + std::string(codes[i]) + ">";
    return s + "] TJ";
}

// A TJ array of the given characters of a one-byte font, each a string of
// its own after adjust thousandths.
std::string eachApart(const std::string& chars, int adjust)
{
    std::string s = "[";
    for (size_t i = 0; i < chars.size(); ++i)
        s += (i ? std::to_string(adjust) + "(" : "(") + chars.substr(i, 1) + ")";
    return s + "] TJ";
}

// Two lines set glyph by glyph whose letters touch but for their kerns, as
// ghostscript writes the pages of dvips: the page tells for the lines
// after them.
const std::string kKernedLines =
    "BT /F3 11 Tf 72 720 Td [(C)2(o)-1(p)3(y)-250(t)1(h)2(e)-250(n)2(u)1(m)-1(b)2(e)1(r)-2(s)] TJ "
    "0 -14 Td [(o)1(f)-250(e)2(a)-1(c)3(h)-250(l)1(i)2(n)-1(e)] TJ ";

struct PageCase {
    const char* name;
    std::string content;
    std::string text; // the lines, each ended by CR LF
    int rotate = 0;   // the page's /Rotate
};

class Spacing : public ::testing::TestWithParam<PageCase>
{};

TEST_P(Spacing, ReadsAsThePageShows)
{
    EXPECT_EQ(read(GetParam().content, "UTF-8", GetParam().rotate), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spacing,
    ::testing::Values(
        // Word gaps narrower than a fifth of the size: Times justified by
        // Distiller (0.174), a Persian font's glue in XeTeX (0.158), a
        // LuaTeX title in a 20.7 point bold font (0.162).
        PageCase{"distiller_justified",
                 "BT /F3 10 Tf 72 700 Td [(The)-174(ideas)-174(will)-174(be)-174(illustrated)-174"
                 "(by)-174(David)-174(A.)-174(Freedman)] TJ ET",
                 "The ideas will be illustrated by David A. Freedman\r\n"},
        PageCase{"glue_of_0_158",
                 "BT /F1 10 Tf 72 700 Td [(zaban)-158(farsi)-158(yeki)-158(az)] TJ ET",
                 "zaban farsi yeki az\r\n"},
        PageCase{"bold_title",
                 "BT /F2 20.66 Tf 72 700 Td [(The)-162(hyph-utf8)-162(package)-162(and)] TJ ET",
                 "The hyph-utf8 package and\r\n"},
        // Every glyph a string of its own with its own kern, as ghostscript
        // writes the pages of dvips: the letters touch (kerns of a few
        // thousandths), and the justified word gaps of 0.18 to 0.22 part
        // words as they do where a string holds a word.
        PageCase{"words_kerned_glyph_by_glyph",
                 "BT /F3 9.16562 Tf 72 700 Td [(T)5.6576(h)4.75063(i)2.96731(s)-205.536(p)5.75083"
                 "(a)-0.696546(c)-1.51029(k)0.303657(a)-0.696546(g)-3.69582(e)-179.881(i)2.96731"
                 "(s)-192.436(a)-0.695214(n)-179.629(e)3.39616(x)1.58221(t)3.5986(e)3.39616(n)"
                 "3.6572(s)3.9502(i)2.96731(o)0.934943(n)-218.907(o)0.934943(f)-178.494(t)3.5986"
                 "(h)4.7493(e)3.39616] TJ ET",
                 "This package is an extension of the\r\n"},
        // A kern or a correction stays inside a word set glyph by glyph.
        PageCase{"correction_glyph_by_glyph",
                 "BT /F3 10 Tf 72 700 Td [(o)1.2(f)-108(f)2.1(i)-0.8(c)1.5(e)-205(h)0.5(o)-3(u)1.1"
                 "(r)0.4(s)] TJ ET",
                 "office hours\r\n"},
        // A word of a glyph or two in another font inside such a line (dvips'
        // \verb in a pixel font a size larger): its word gaps, the text's,
        // are narrower than a blank of its own size, yet the line's kerned
        // glyphs show they part words.
        PageCase{"word_in_another_font_glyph_by_glyph",
                 "BT /F3 11 Tf 72 700 Td [(C)2(o)-1(p)3(y)-214(n)1(u)2(m)-1(b)2(e)1(r)] TJ "
                 "/F1 12.48 Tf [-186(n)] TJ /F3 11 Tf [-229(i)3(n)] TJ /F1 12.48 Tf [-195(N)] TJ "
                 "/F3 11 Tf [(.)] TJ ET",
                 "Copy number n in N.\r\n"},
        // A formula set glyph by glyph on a page whose lines show their
        // kerns (ghostscript's pages of dvips): the thin space after an
        // operator's name parts it from its argument, though the formula's
        // own few gaps tell nothing. On a page of letters spaced apart
        // nothing tells, and the gap stays a letter's.
        PageCase{"formula_on_a_kerned_page",
                 "BT /F3 11 Tf 72 720 Td [(C)2(o)-1(p)3(y)-250(t)1(h)2(e)-250(n)2(u)1(m)-1(b)2(e)1(r)"
                 "-2(s)] TJ 0 -14 Td [(o)1(f)-250(e)2(a)-1(c)3(h)-250(l)1(i)2(n)-1(e)] TJ 0 -14 Td "
                 "[(c)(o)(s)] TJ /F1 11 Tf 16.5 0 Td [(a)] TJ ET",
                 "Copy the numbers\r\nof each line\r\ncos a\r\n"},
        PageCase{"formula_on_a_spaced_page",
                 "BT /F3 11 Tf 72 720 Td [(S)-150(P)-150(A)-150(C)-150(E)-150(D)-600(T)-150(I)-150(T)"
                 "-150(L)-150(E)] TJ 0 -14 Td [(W)-150(I)-150(D)-150(E)-600(L)-150(E)-150(T)-150(T)-150"
                 "(E)-150(R)-150(S)] TJ 0 -14 Td [(c)(o)(s)] TJ /F1 11 Tf 16.5 0 Td [(a)] TJ ET",
                 "SPACED TITLE\r\nWIDE LETTERS\r\ncosa\r\n"},
        // Gaps as wide within one font on such a page stay inside their
        // words: a math italic word's corrections after its W and its f
        // (0.15 and 0.17 of the size in an OpenType math font), a listing's
        // letters spaced to its columns, and braces of another font beside
        // a word (a listing's \end{axis}), no letters on both sides.
        PageCase{"math_italic_word_on_a_kerned_page",
                 kKernedLines + "0 -14 Td [(W)-151(a)-60(t)-60(e)-55(r)-70(f)-168(o)-55(r)-60(d)] "
                                "TJ ET",
                 "Copy the numbers\r\nof each line\r\nWaterford\r\n"},
        PageCase{"spaced_listing_on_a_kerned_page",
                 kKernedLines + "0 -14 Td [(/)-165(u)-130(s)-140(r)-125(/)-160(l)-130(o)-126(c)"
                                "-140(a)-130(l)] TJ ET",
                 "Copy the numbers\r\nof each line\r\n/usr/local\r\n"},
        PageCase{"braces_of_another_font_on_a_kerned_page",
                 kKernedLines + "0 -14 Td [(\\\\)-60(e)-60(n)-60(d)] TJ /F1 11 Tf [-139({)] TJ /F3 "
                                "11 Tf [-139(a)-60(x)-60(i)-60(s)] TJ /F1 11 Tf [-138(})] TJ ET",
                 "Copy the numbers\r\nof each line\r\n\\end{axis}\r\n"},
        // Nor a letter and a glyph half its size or less beside it in
        // another font: a game tile's value.
        PageCase{"tile_value_on_a_kerned_page",
                 kKernedLines + "0 -14 Td /F3 7.2 Tf [(T)] TJ /F1 3.5 Tf [-190(1)] TJ ET",
                 "Copy the numbers\r\nof each line\r\nT1\r\n"},
        // Letters spaced apart one by one and their last in another font:
        // nothing kerned tells a narrow gap from their spacing.
        PageCase{"spaced_letters_end_in_another_font",
                 "BT /F3 10 Tf 72 700 Td [(S)-150(P)-150(A)-150(C)-150(E)] TJ /F1 10 Tf "
                 "[-150(D)] TJ ET",
                 "SPACED\r\n"},
        // A page turned upside down by the transformation (a leaflet's
        // panels, rotpages' pages): its words run right to left on the
        // page, each gap a word gap as upright.
        PageCase{"words_upside_down",
                 "q -1 0 0 -1 612 792 cm BT /F3 11.955 Tf 100 100 Td [(When)-250(the)-250(fight)"
                 "-250(w)10(as)-250(o)15(v)15(er,)] TJ 0 -14.446 Td [(Mastro)-250(Antonio)] TJ ET Q",
                 "When the fight was over,\r\nMastro Antonio\r\n"},
        // A landscape slide: a page turned a quarter (seminar's slides, set
        // glyph by glyph), whose lines run down the unturned page.
        PageCase{"words_of_a_turned_page",
                 "BT /F1 24.3907 Tf 1 0 0 1 100.66 590.86 Tm [(T)0.932392(h)0.0510488(e)0.0505483"
                 "(r)-1.55349(e)-280.39(i)0.604078(s)-277.351(i)0.604078(n)0.0510488(f)27.0809(o)"
                 "0.0500479(r)-26.149(m)1.53647(a)0.0510488(t)-2.43533(i)0.604578(o)0.0510488(n)]"
                 " TJ ET",
                 "There is information\r\n", 270},
        // Lines of a turned page part as an upright page's do: a listing's
        // lines start at the same place, on a page turned either way and
        // set sideways on an upright one (a rotated table).
        PageCase{"listing_on_a_page_turned_90",
                 "BT /F1 10 Tf 72 700 Td (int main\\(void\\)) Tj 0 -12 Td ({) Tj 0 -12 Td "
                 "(    return 0;) Tj 0 -12 Td (}) Tj ET",
                 "int main(void)\r\n{\r\n    return 0;\r\n}\r\n", 90},
        PageCase{"listing_on_a_page_turned_270",
                 "BT /F1 10 Tf 72 700 Td (int main\\(void\\)) Tj 0 -12 Td ({) Tj 0 -12 Td "
                 "(    return 0;) Tj 0 -12 Td (}) Tj ET",
                 "int main(void)\r\n{\r\n    return 0;\r\n}\r\n", 270},
        PageCase{"listing_set_sideways",
                 "BT /F1 10 Tf 0 1 -1 0 300 100 Tm (int main\\(void\\)) Tj 0 -12 Td ({) Tj 0 -12 "
                 "Td (    return 0;) Tj 0 -12 Td (}) Tj ET",
                 "int main(void)\r\n{\r\n    return 0;\r\n}\r\n"},
        // A calendar set sideways: the year's large figures, then the month
        // in smaller letters on a baseline of its own, well before the
        // year along the line. No continuation of the year's line.
        PageCase{"sideways_label_before_a_large_one",
                 "BT /F1 100 Tf 0 1 -1 0 300 500 Tm (2016) Tj ET BT /F1 20 Tf 0 1 -1 0 340 100 Tm "
                 "(January) Tj ET",
                 "2016\r\nJanuary\r\n"},
        // Kerning and an italic correction (0.108 after an italic f) keep
        // their words.
        PageCase{"kerning_and_correction",
                 "BT /F3 10 Tf 72 700 Td [(W)80(ord)-20(s)-250(\\(i)-108(f\\))] TJ ET",
                 "Words (if)\r\n"},
        // Letter spacing of 0.3 of the size: LibreOffice's adjustments
        // between every glyph (its blanks drawn), Chinese placed glyph by
        // glyph (a move each, as Chromium's Type 3 output places them) at
        // 0.25 and 0.3; a word gap there is wider still.
        PageCase{"cyrillic_letter_spaced",
                 "BT /F4 12 Tf 72 700 Td " +
                     spaced({"01", "02", "03", "04", "05", "06", "07", "08", "03", "02"}, -300) +
                     " ET",
                 "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n"},
        PageCase{"hangul_letter_spaced",
                 "BT /F4 12 Tf 72 700 Td " +
                     spaced({"09", "0A", "0B", "0C", "07", "0D", "0E"}, -300) + " ET",
                 "\uB300\uD55C\uBBFC\uAD6D \uC11C\uC6B8\r\n"},
        PageCase{"chinese_glyph_by_glyph_0_3",
                 "BT /F4 10 Tf 72 700 Td <0F> Tj 13 0 Td <10> Tj 13 0 Td <11> Tj 13 0 Td <12> Tj "
                 "ET",
                 "\u4F1A\u793E\u6982\u8981\r\n"},
        PageCase{"chinese_glyph_by_glyph_0_25",
                 "BT /F4 10 Tf 72 700 Td <0F> Tj 12.5 0 Td <10> Tj 12.5 0 Td <11> Tj 12.5 0 Td "
                 "<12> Tj ET",
                 "\u4F1A\u793E\u6982\u8981\r\n"},
        PageCase{"chinese_word_gap_in_spacing",
                 "BT /F4 10 Tf 72 700 Td <0F> Tj 13 0 Td <10> Tj 13 0 Td <11> Tj 13 0 Td <12> Tj "
                 "22 0 Td <13> Tj 13 0 Td <14> Tj ET",
                 "\u4F1A\u793E\u6982\u8981 \u65E5\u672C\r\n"},
        // Thai spaced out by LibreOffice's character spacing, no blank
        // drawn (Thai parts phrases with blanks, not words): the spacing
        // parts no letter; and where the gaps disagree, a vowel that cannot
        // stand alone or a mark never starts a word.
        PageCase{"thai_letter_spaced",
                 "BT /F4 12 Tf 72 700 Td " +
                     spaced({"15", "16", "17", "16", "18", "19", "1A"}, -300) + " ET",
                 "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\r\n"},
        PageCase{"thai_vowel_and_mark_far_from_their_consonant",
                 "BT /F4 12 Tf 72 700 Td [<15> -900 <16> -300 <1B> -600 <1C1B>] TJ ET",
                 "\u0E20\u0E32 \u0E2A\u0E31\u0E2A\r\n"},
        PageCase{"latin_letter_spaced_without_blanks",
                 "BT /F1 10 Tf 72 700 Td [(H)-300(e)-300(l)-300(l)-300(o)-850(w)-300(o)-300(r)-300"
                 "(l)-300(d)] TJ ET",
                 "Hello world\r\n"},
        // A chart of single characters a word gap apart (TeX's tables of
        // a script's letters) shows no letter spacing.
        PageCase{"chart_of_single_characters",
                 "BT /F1 12 Tf 72 700 Td [(a)-440(b)-440(c)-440(d)-440(e)-440(f)] TJ ET",
                 "a b c d e f\r\n"},
        PageCase{
            "chart_with_a_wider_gap",
            "BT /F1 12 Tf 72 700 Td [(a)-612(b)-613(g)-626(d)-674(e)-639(z)-638(h)-750(j)-724(i)"
            "-613(k)-612(l)-626(m)] TJ ET",
            "a b g d e z h j i k l m\r\n"},
        // The labels of a chart's axis (asymptote through ghostscript): the
        // digits in one font, each label's point in another touching them,
        // the last digit of a label 0.62 of the size from the next label's
        // first. The like gaps between digits are no letter spacing: the
        // points show the glyphs touch.
        PageCase{"axis_labels_with_points_in_another_font",
                 "BT /F3 12 Tf 72 700 Td [(0)-1006(0)] TJ" + []() {
                     std::string s;
                     for (int i = 1; i <= 9; ++i)
                         s += " /F1 12 Tf [(.)] TJ /F3 12 Tf [(" + std::to_string(i) + ")" +
                              (i < 9 ? "-625(0)" : "-1006(1)") + "] TJ";
                     return s;
                 }() + " ET",
                 "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1\r\n"},
        // A listing whose letters stand 0.15 of the size apart, its
        // backslashes and braces in a font of their own touching them
        // (dvips' verbatim through ghostscript): those signs are no
        // number's, and the letters keep their words.
        PageCase{"spaced_listing_with_touching_signs",
                 "BT /F1 10 Tf 72 700 Td [(1)-150(7)-900] TJ /F3 10 Tf [(\\\\)] TJ /F1 10 Tf "
                 "[(d)-150(e)-150(f)] TJ /F3 10 Tf [(\\\\)] TJ /F1 10 Tf [(m)-150(a)-150(t)-150(h)"
                 "-150(o)-150(p)] TJ /F3 10 Tf [({\\\\)] TJ /F1 10 Tf [(t)-150(e)-150(x)-150(t)] "
                 "TJ /F3 10 Tf [(})] TJ ET",
                 "17 \\def\\mathop{\\text}\r\n"},
        // Letters spaced apart, their marks too: the spacing holds.
        PageCase{"letter_spaced_with_marks",
                 "BT /F1 10 Tf 72 700 Td [(H)-300(e)-300(l)-300(l)-300(o)-300(,)-850(w)-300(o)"
                 "-300(r)-300(l)-300(d)-300(!)] TJ ET",
                 "Hello, world!\r\n"},
        // Arabic drawn glyph by glyph from the left, each mark before its
        // letter: a word's last mark stands after the gap, and starts the
        // word it ends.
        PageCase{"arabic_word_ending_in_a_mark",
                 "BT /F7 12 Tf 72 700 Td [<09>-20<08>-20<07>-20<06>-20<02>-20<05>-250<02>-20<04>"
                 "-20<02>-20<03>-20<02>-20<01>] TJ ET",
                 "\u0636\u064E\u0631\u064E\u0628\u064E \u0632\u064E\u064A\u0652\u062F\u064C\r\n"},
        // A footnote's number after a word read from the right stands left
        // of it, half a point clear of it (XeTeX's Arabic and Persian, 0.035
        // to 0.05 of the size): a word of its own, in reading order after
        // its word. One touching the word stays on it.
        PageCase{"footnote_mark_left_of_a_word_read_from_the_right",
                 "BT /F7 8 Tf 72 704 Td <0A> Tj /F7 12 Tf 4.5 -4 Td <080605> Tj 21 0 Td <040301> Tj "
                 "ET BT /F3 8 Tf 72 684 Td (1) Tj /F7 12 Tf 4.49 -4 Td <080605> Tj ET BT /F7 8 Tf 72 "
                 "664 Td <0A> Tj /F7 12 Tf 4 -4 Td <080605> Tj ET",
                 "\u0636\u0631\u0628 \u0632\u064A\u062F \u0661\r\n\u0632\u064A\u062F 1\r\n"
                 "\u0632\u064A\u062F\u0661\r\n"},
        // A driver that draws a ligature, moves back into it and draws a
        // string that starts with a blank: the blank lies inside the
        // ligature's box and parts nothing (moved back by a TJ adjustment or
        // placed by Td). A blank that reaches out of the glyph is one.
        PageCase{"blank_drawn_inside_a_ligature",
                 "BT /F9 10 Tf 72 700 Td [(\\001) 278 ( ling)] TJ ET BT /F9 10 Tf 72 680 Td (speci\\001) "
                 "Tj 23.33 0 Td ( c) Tj ET",
                 "filing\r\nspecific\r\n"},
        PageCase{"blank_reaching_out_of_a_ligature",
                 "BT /F9 10 Tf 72 700 Td [(\\001) 100 ( ling)] TJ ET",
                 "fi ling\r\n"},
        // LaTeX's logo: its A smaller and raised, kerned under the L, the T
        // moved back under the A; one word all the same.
        PageCase{"raised_letter_of_a_logo",
                 "BT /F3 10 Tf 72 700 Td (L) Tj ET BT /F3 7 Tf 74.51 702.15 Td (A) Tj ET BT /F3 10 "
                 "Tf 78.06 700 Td (T) Tj 4.91 -2.15 Td (E) Tj 5.01 2.15 Td (X) Tj ( is typeset) "
                 "Tj ET",
                 "LATEX is typeset\r\n"},
        // The A kerned under the L, the T touching it or a little clear of
        // it; the A clear of the L, the T moved back under it.
        PageCase{"raised_letter_kerned_under_the_letter_before",
                 "BT /F3 10 Tf 72 700 Td (L) Tj ET BT /F3 7 Tf 75.11 702.15 Td (A) Tj ET BT /F3 10 "
                 "Tf 80.16 700 Td (T) Tj 4.91 -2.15 Td (E) Tj 5.01 2.15 Td (X) Tj ET",
                 "LATEX\r\n"},
        PageCase{"raised_letter_kerned_under_the_letter_before_clear_of_the_next",
                 "BT /F3 10 Tf 72 700 Td (L) Tj ET BT /F3 7 Tf 75.11 702.15 Td (A) Tj ET BT /F3 10 "
                 "Tf 80.46 700 Td (T) Tj 4.91 -2.15 Td (E) Tj 5.01 2.15 Td (X) Tj ET",
                 "LATEX\r\n"},
        PageCase{"word_kerned_back_under_a_raised_letter",
                 "BT /F3 10 Tf 72 700 Td (L) Tj ET BT /F3 7 Tf 77.61 702.15 Td (A) Tj ET BT /F3 10 "
                 "Tf 81.16 700 Td (T) Tj 4.91 -2.15 Td (E) Tj 5.01 2.15 Td (X) Tj ET",
                 "LATEX\r\n"},
        // A raised smaller run before a word is a word of its own: TeX sets
        // a footnote's number (6 over 8 points), an affiliation's mark (7
        // over 10) and a sentence's number inside a line (8 over 12) half a
        // point before their word, its script space.
        PageCase{"footnote_mark_before_its_text",
                 "BT /F3 6 Tf 72 702.6 Td (1) Tj /F3 8 Tf 3.5 -2.6 Td (what a note) Tj ET",
                 "1 what a note\r\n"},
        PageCase{"affiliation_mark_before_its_text",
                 "BT /F3 7 Tf 72 703.6 Td (1) Tj /F3 10 Tf 4 -3.6 Td (University of Bath) Tj ET",
                 "1 University of Bath\r\n"},
        PageCase{"sentence_number_inside_a_line",
                 "BT /F3 12 Tf 72 700 Td (It ends.) Tj /F3 8 Tf 38.33 4.35 Td (2) Tj /F3 12 Tf 4.5 "
                 "-4.35 Td (Then) Tj ET",
                 "It ends. 2 Then\r\n"},
        // After its word a mark stays on it, before a closing mark too
        // (note¹., x², 1st); a subscript stays in its word however its
        // producer spaces it (ChemDraw's Et₃Si touching, TeX's half a
        // point apart).
        PageCase{"marks_after_their_words",
                 "BT /F3 10 Tf 72 700 Td (note) Tj /F3 7 Tf 17.22 3.6 Td (1) Tj /F3 10 Tf 4 -3.6 Td "
                 "(. x) Tj /F3 7 Tf 10 4.5 Td (2) Tj /F3 10 Tf 6 -4.5 Td (1) Tj /F3 7 Tf 5 3.6 Td "
                 "(st) Tj ET",
                 "note1. x2 1st\r\n"},
        // A raised number a clear gap after a word of letters is a
        // footnote's mark, a word of its own (a 5 point mark 0.76 point
        // after an 8 point word); a raised mark touching its word stays on
        // it, and a math italic's correction before an exponent is no gap
        // (ax² 0.083 of the size, M′ 0.107).
        PageCase{"footnote_mark_a_gap_after_its_word",
                 "BT /F3 8 Tf 72 700 Td (syllables) Tj /F3 5 Tf 28.76 3 Td (1) Tj /F3 8 Tf 3.26 -3 "
                 "Td (and North Dakota) Tj /F3 5 Tf 58.08 3 Td (1) Tj ET",
                 "syllables 1 and North Dakota 1\r\n"},
        PageCase{"exponent_after_a_math_italic_correction",
                 "BT /F3 10.91 Tf 72 700 Td [(L)-5(e)-5(t)] TJ ( ax) Tj /F3 7.97 Tf 28.59 4 Td (2) "
                 "Tj /F3 10.91 Tf 4.5 -4 Td [( b)-5(e)-5(i)-5(n)-5(g)] TJ ET",
                 "Let ax2 being\r\n"},
        // Math italic letters are no word of text: an exponent after a
        // product of two variables stays on it.
        PageCase{"exponent_after_math_italic_letters",
                 "BT /F10 10 Tf 72 700 Td <0102> Tj /F3 7 Tf 10.7 4 Td (2) Tj ET",
                 "\U0001D451\U0001D45F2\r\n"},
        PageCase{"prime_after_a_math_italic_capital",
                 "BT /F3 10.91 Tf 72 700 Td [(L)-5(e)-5(t)] TJ ( M) Tj /F3 7.97 Tf 28.25 4 Td (') Tj "
                 "/F3 10.91 Tf 1.93 -4 Td [( b)-5(e)-5(i)-5(n)-5(g)] TJ ET",
                 "Let M' being\r\n"},
        // A degree sign set apart from its number nearly touches the unit
        // after it (TeX's script space): one word, °C.
        PageCase{"degree_sign_before_its_unit",
                 "BT /F3 10 Tf 72 700 Td (is -30) Tj /F3 7 Tf 24.16 3.6 Td (\\260) Tj /F3 10 Tf 3.3 "
                 "-3.6 Td (C now) Tj ET",
                 "is -30 \u00B0C now\r\n"},
        // Between two words, touching the one before it, a mark stays on
        // that word, and the script space after it parts it from the next
        // (a degree sign set as a raised o, an exponent before the next
        // factor, an electron shell's count before the next shell).
        PageCase{"marks_inside_words",
                 "BT /F3 10 Tf 72 700 Td (25) Tj /F3 7 Tf 10 3.6 Td (o) Tj /F3 10 Tf 4 -3.6 Td (C "
                 "and x) Tj /F3 7 Tf 31.66 4.5 Td (2) Tj /F3 10 Tf 4 -4.5 Td (y) Tj ET",
                 "25o C and x2 y\r\n"},
        PageCase{"electron_configuration",
                 "BT /F3 10 Tf 72 700 Td (1s) Tj /F3 7 Tf 8.89 3.62 Td (2) Tj /F3 10 Tf 4.0 -3.62 Td "
                 "(2s) Tj /F3 7 Tf 8.89 3.62 Td (2) Tj /F3 10 Tf 4.0 -3.62 Td (2p) Tj /F3 7 Tf 10 3.62 "
                 "Td (6) Tj ET",
                 "1s2 2s2 2p6\r\n"},
        // A subscript touching the words on both sides (a word processor's
        // Et₃Si) is a piece of both; TeX's script space after one parts it
        // from the next factor as after a raised mark (Et₃ Si, k₀ r₀). Digits
        // lowered between letters with like gaps on both sides (a
        // hyphenation pattern) are no subscripts: the word stays whole.
        PageCase{"subscripts_inside_words",
                 "BT /F1 8 Tf 72 700 Td (Et) Tj /F1 6 Tf 7.56 -1.5 Td (3) Tj /F1 8 Tf 3.336 1.5 Td "
                 "(Si) Tj ET BT /F3 10 Tf 72 680 Td (Et) Tj /F3 7 Tf 8.89 -1.5 Td (3) Tj /F3 10 Tf 4 "
                 "1.5 Td (Si) Tj ET",
                 "Et3Si\r\nEt3 Si\r\n"},
        PageCase{"subscripts_before_the_next_factor",
                 "BT /F3 10 Tf 72 700 Td (k) Tj /F3 7 Tf 5 -1.5 Td (0) Tj /F3 10 Tf 4 1.5 Td (r) Tj "
                 "/F3 7 Tf 3.33 -1.5 Td (0) Tj /F3 10 Tf 4 1.5 Td (t) Tj ET BT /F3 10 Tf 72 680 Td "
                 "(h) Tj /F3 7 Tf 5.5 -1 Td (0) Tj /F3 10 Tf 4 1 Td (e) Tj /F3 7 Tf 4.94 -1 Td (5) Tj /F3 "
                 "10 Tf 4 1 Td (n) Tj ET",
                 "k0 r0 t\r\nh0e5n\r\n"},
        // A mark and its text in fonts expanded apart (pdfTeX's font
        // expansion draws each with its own width) stand on one baseline
        // all the same.
        PageCase{"expanded_text_around_a_mark",
                 "BT 0.98 0 0 1 72 700 Tm /F3 10 Tf (x) Tj ET BT 1 0 0 1 76.9 704.5 Tm /F3 7 Tf (2) "
                 "Tj ET BT 1.02 0 0 1 80.9 700 Tm /F3 10 Tf (y) Tj ET",
                 "x2 y\r\n"},
        // A raised and a lowered mark stacked before their symbol (a left
        // index, the mass and atomic numbers before an element): the lower
        // one set back under the upper is no letter kerned under a word,
        // and the script space after them parts them from the symbol as
        // after a single mark.
        PageCase{"stacked_marks_before_their_symbol",
                 "BT /F3 7.57 Tf 74.51 704.23 Td (a) Tj -2.51 -7.48 Td (b) Tj /F3 9.96 Tf 4.45 3.25 "
                 "Td (f) Tj ET",
                 "ab f\r\n"},
        // Stacked marks of more than a glyph (the mass and atomic numbers
        // before an element, both indices after a symbol) are two marks on
        // the line, a blank apart, and part from the word after them at the
        // script space: no line ends under the upper one.
        PageCase{"stacked_numbers_before_an_element",
                 "BT /F3 10 Tf 72 700 Td (and) Tj /F3 7 Tf 16.5 3.62 Td (263) Tj 0 -6.09 Td (104) "
                 "Tj /F3 10 Tf 11 2.47 Td (Ku) Tj ET",
                 "and 263 104 Ku\r\n"},
        PageCase{"stacked_marks_before_the_next_factor",
                 "BT /F3 10 Tf 72 700 Td (x) Tj /F3 7 Tf 5 4.5 Td (2) Tj 0 -6 Td (10) Tj /F3 10 Tf "
                 "7.5 1.5 Td (y) Tj ET",
                 "x2 10 y\r\n"},
        // Guard: two lines of a smaller cell beside a row's first cell are
        // set a line's leading apart: lines of their own.
        PageCase{"two_lines_of_a_smaller_cell",
                 "BT /F3 10 Tf 72 700 Td (Name) Tj /F3 7 Tf 40 4.2 Td (first line) Tj 0 -8.4 Td "
                 "(second line) Tj ET",
                 "Name first line\r\nsecond line\r\n"},
        // Guard: single glyphs stacked after a symbol stay on it (x²ᵢ).
        PageCase{"stacked_glyphs_after_a_symbol",
                 "BT /F3 10 Tf 72 700 Td (x) Tj /F3 7 Tf 5 4.5 Td (2) Tj 0 -6 Td (i) Tj /F3 10 Tf "
                 "4 1.5 Td (y) Tj ET",
                 "x2i y\r\n"},
        // A chart's nodes, each a letter and its subscript placed by
        // itself, drawn out of page order along one baseline: a node drawn
        // far back before the last one's subscript is no piece beside it.
        PageCase{"nodes_drawn_back_past_a_subscript",
                 "BT /F3 10 Tf 52.8 700 Td (C) Tj /F3 7 Tf 6.67 -1.5 Td (1) Tj ET BT /F3 10 Tf 168 "
                 "700 Td (C) Tj /F3 7 Tf 6.67 -1.5 Td (3) Tj ET BT /F3 10 Tf 110.4 700 Td (C) Tj /F3 "
                 "7 Tf 6.67 -1.5 Td (2) Tj ET BT /F3 10 Tf 225.6 700 Td (C) Tj /F3 7 Tf 6.67 -1.5 Td "
                 "(4) Tj ET",
                 "C1 C3 C2 C4\r\n"},
        // A fraction's denominator starts its line (the numerator over it
        // is a line of its own): the pi set the null delimiter's space
        // after it (0.15 of its size) is a word of its own, however its
        // glyphs are placed. A nuclide's atomic number touches its symbol
        // and stays on it.
        PageCase{"denominator_before_the_next_factor",
                 "BT /F3 5.98 Tf 536.65 706.39 Td (7) Tj ET BT /F3 5.98 Tf 534.82 700 Td (12) Tj /F3 "
                 "7.97 Tf 7.18 3.13 Td (p) Tj ET BT /F3 10 Tf 72 600 Td (of) Tj /F3 7 Tf 12 -2.5 Td "
                 "(1) Tj /F3 10 Tf 3.5 2.5 Td (H) Tj ET",
                 "7\r\n12 p\r\nof 1H\r\n"},
        // The words of the lines beside a large initial twice their size,
        // placed one by one, stay on their lines.
        PageCase{"lines_beside_a_large_initial",
                 "BT /F3 36 Tf 72 680 Td (Q) Tj ET BT /F3 18 Tf 100 698 Td (Uo) Tj 25 0 Td (usque) Tj "
                 "45 0 Td (tandem) Tj 60 0 Td (abu-) Tj -130 -18 Td (tere,) Tj 40 0 Td (Catilina) "
                 "Tj -68 -18 Td (nostra?) Tj 62 0 Td (quam) Tj 45 0 Td (diu) Tj ET",
                 "QUo usque tandem abu-\r\ntere, Catilina\r\nnostra? quam diu\r\n"},
        // A font table's cells: each glyph at 20 points with its code at 5
        // centred under it (STIX Two's glyph charts), the code a word of
        // its own.
        PageCase{"codes_centred_under_their_glyphs",
                 "BT /F1 20 Tf 100 700 Td (A) Tj ET BT /F1 5 Tf 101.1 693 Td (0041) Tj ET BT /F1 "
                 "20 Tf 100 670 Td (#) Tj ET BT /F1 4.5 Tf 100.6 663 Td (0023) Tj ET",
                 "A\r\n0041\r\n#\r\n0023\r\n"},
        // Turned text beside upright text on its baseline: a date set up the
        // side of a table's rows (diabetes-logbook), drawn before the row's
        // time and after the last row's number. Glyphs along a curve, each
        // turned a little from the last, stay one word.
        PageCase{"turned_date_beside_upright_cells",
                 "BT /F1 8 Tf 0 1 -1 0 57 632 Tm (21-12-1999) Tj ET BT /F1 8 Tf 67 632 Td (12:00) "
                 "Tj ET BT /F1 8 Tf 200 560 Td (28) Tj ET BT /F1 8 Tf 0 1 -1 0 57 556 Tm "
                 "(25-12-1999) Tj ET",
                 "21-12-1999 12:00\r\n28 25-12-1999\r\n"},
        // Vertical Japanese sets digits turned and their commas upright
        // (luatexja's box directions): a closing mark stays on what it
        // closes.
        PageCase{"upright_comma_after_a_turned_digit",
                 "BT /F1 10 Tf 0 -1 1 0 394.58 250.83 Tm (3) Tj ET BT /F1 10 Tf 400.66 246.2 Td (,) "
                 "Tj ET BT /F1 10 Tf 0 1 -1 0 411.4 246.2 Tm (1) Tj ET BT /F1 10 Tf 411.42 246.2 Td "
                 "(,) Tj ET",
                 "3, 1,\r\n"},
        PageCase{"glyphs_along_a_curve",
                 "BT /F1 10 Tf 1 0 0 1 100 700 Tm (c) Tj 0.985 0.174 -0.174 0.985 105 700.4 Tm (u) "
                 "Tj 0.940 0.342 -0.342 0.940 110.4 702 Tm (r) Tj 0.866 0.5 -0.5 0.866 113.5 703.7 Tm "
                 "(v) Tj 0.766 0.643 -0.643 0.766 117.7 706.5 Tm (e) Tj ET",
                 "curve\r\n"},
        // A digit right under a digit of its size: a fraction's numerator
        // and denominator (1 over 2 before pi, hippo), a time signature's 4
        // over 4 (guitartabs). A subscript under the superscript of its
        // letter is a script of that letter and stays on it.
        PageCase{"digit_over_digit",
                 "BT /F3 5.98 Tf 293.18 700 Td (1) Tj ET BT /F3 5.98 Tf 293.18 693.61 Td (2) Tj ET BT "
                 "/F3 24.79 Tf 15.46 650 Td (4) Tj ET BT /F3 24.79 Tf 15.46 628.74 Td (4) Tj ET BT /F3 "
                 "10 Tf 72 600 Td (x) Tj /F3 7 Tf 5 3.6 Td (2) Tj 0 -6.1 Td (1) Tj /F3 10 Tf 5 2.5 Td "
                 "(+ y) Tj ET",
                 "1 2\r\n4 4\r\nx21 + y\r\n"},
        // Charts whose cells stand more than an em apart, a few of them
        // wider still (a group's rule, a narrow glyph centred in its
        // column, an empty cell): no letter spacing (amsfonts' font charts,
        // babel-greek's table of letters, apnum's digits, unicodefonttable
        // after its 8 point label).
        PageCase{"font_chart_columns_in_groups",
                 "BT /F1 10 Tf 72 700 Td [(0)-1483(1)-1483(2)-1483(3)-1724(4)-1483(5)-1483(6)-1483"
                 "(7)-1723(8)-1483(9)-1483(A)-1484(B)-1723(C)-1483(D)-1483(E)-1483(F)] TJ ET",
                 "0 1 2 3 4 5 6 7 8 9 A B C D E F\r\n"},
        PageCase{"chart_in_columns_an_em_apart",
                 "BT /F1 10 Tf 72 700 Td [(a)-1228(b)-1200(g)-1255(d)-1200(e)-1325(z)-1228(h)-1200"
                 "(j)-1478(i)-1477(k)-1256(l)-1644(m)-1200(n)] TJ ET",
                 "a b g d e z h j i k l m n\r\n"},
        PageCase{"chart_with_empty_cells",
                 "BT /F1 10 Tf 72 700 Td [(5)-1050(6)-1050(7)-4725(7)-1050(6)-1050(5)] TJ ET",
                 "5 6 7 7 6 5\r\n"},
        PageCase{"chart_after_its_label",
                 "BT /F1 8 Tf 72 700 Td [(U+0030)-166(-)-167(003F)] TJ /F1 10 Tf [-1050(0)-1300(1)"
                 "-1300(2)-1300(3)-1300(4)-1300(5)-1300(6)-1300(7)-1300(8)-1300(9)-1411(:)-1522(;)"
                 "-1522(\\241)-1272(=)-1175(\\277)-1328(?)] TJ ET",
                 "U+0030 - 003F 0 1 2 3 4 5 6 7 8 9 : ; \u00A1 = \u00BF ?\r\n"},
        // A table of a font's glyphs a third of the size apart, its blank
        // drawn among them (tipa's manual): the blank shows no words there.
        PageCase{"glyph_table_with_a_blank",
                 "BT /F1 10 Tf 72 700 Td " +
                     eachApart("abcdefghijklmnopqrstuvwxyzABCDEF 0123456789!?#%", -314) + " ET",
                 "a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F 0 1 2 3 4 5 6 "
                 "7 8 9 ! ? # %\r\n"},
        // Letters spaced apart up to an em keep their words: soul's
        // letter-spaced heading a quad after its number, a line of text
        // spaced out by half an em with its words a quad and a half apart,
        // LibreOffice's character spacing of half an em (its blanks drawn).
        PageCase{"letter_spaced_after_its_number",
                 "BT /F8 14.35 Tf 72 700 Td [(1)-1125(T)-281(h)-282(e)-281(o)-281(r)-281(y)] TJ ET",
                 "1 Theory\r\n"},
        PageCase{"letter_spaced_words_a_quad_apart",
                 "BT /F1 8 Tf 72 700 Td [(I)-504(c)-503(i)-504(,)-1511(l)-503(es)-1511(m)-503(o)"
                 "-504(t)-504(i)-503(f)-504(s)] TJ ET",
                 "Ici, les motifs\r\n"},
        PageCase{"cyrillic_letter_spaced_half_an_em",
                 "BT /F4 12 Tf 72 700 Td " +
                     spaced({"01", "02", "03", "04", "05", "06", "07", "08", "03", "02"}, -500) +
                     " ET",
                 "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n"},
        // Letter-spaced words whose only wider gap is no word gap: soul's
        // spaced-out words a line's white space apart (a break in the
        // middle of the line), a heading spaced out by a quarter of an em
        // twice that from its number (exteps).
        PageCase{"letter_spaced_words_white_space_apart",
                 "BT /F1 9.9626 Tf 72 700 Td [(p)-257(r)-257(e)-257(t)-257(t)-228(y)-8324(a)-228(w)"
                 "-258(f)-257(u)-257(l)] TJ ET",
                 "pretty awful\r\n"},
        PageCase{"letter_spaced_heading_twice_the_spacing_from_its_number",
                 "BT /F2 14.35 Tf 72 700 Td [(1)-2(.)-503(I)-248(n)-245(t)-253(r)-230(o)-251(d)"
                 "-234(u)-251(c)-247(t)-253(i)-252(o)-251(n)] TJ ET",
                 "1. Introduction\r\n"},
        // Words of one letter whose producer moves over its blanks instead
        // of drawing them: each move the font's own blank (Helvetica's
        // 0.278, Times' 0.25, a subset's mapped blank), one wider (a tab).
        // Letters of a TeX face, which has no blank, spaced as far apart
        // are letter spacing still, as are letters spaced by a blank's
        // width where the run draws its blanks.
        PageCase{"one_letter_words_a_blank_apart",
                 "BT /F1 12 Tf 72 700 Td [(A) -278 (B) -278 (C) -278 (D) -278 (E) -2000 (F)] TJ "
                 "ET",
                 "A B C D E F\r\n"},
        PageCase{"one_letter_words_a_times_blank_apart",
                 "BT /F3 10 Tf 72 700 Td [(x)-250(y)-250(z)-1000(a)-250(b)] TJ ET",
                 "x y z a b\r\n"},
        PageCase{"one_letter_words_a_mapped_blank_apart",
                 "BT /F4 12 Tf 72 700 Td [<01>-300<02>-300<03>-300<04>-1500<05>] TJ ET",
                 "\u041F \u0440 \u0438 \u0432 \u0435\r\n"},
        PageCase{"letters_of_a_face_without_a_blank",
                 "BT /F8 12 Tf 72 700 Td [(A)-278(B)-278(C)-278(D)-278(E)-2000(F)] TJ ET",
                 "ABCDE F\r\n"},
        PageCase{"letter_spaced_by_a_blank_with_its_blanks_drawn",
                 "BT /F1 12 Tf 72 700 Td [(W)-278(o)-278(r)-278(d)-278( )-278(t)-278(w)-278(o)] "
                 "TJ ET",
                 "Word two\r\n"},
        // A table of contents: the dots of a leader stand half the size
        // apart alike, spacing none of the line's words share (pdfTeX).
        PageCase{"dot_leader",
                 "BT /F1 10 Tf 72 700 Td [(1.2)-1021(Picture)-334(basics)-477" +
                     repeated("(.)-500", 39) + "(.)-900(20)] TJ ET",
                 "1.2 Picture basics " + repeated(". ", 40) + "20\r\n"},
        // A code listing set glyph by glyph on a grid: its letters an
        // eighth of the size apart, a word gap wider (LaTeX's listings).
        PageCase{"listing_on_a_grid",
                 "BT /F1 10 Tf 72 700 Td [(19)-867(])-153({)-281(c)-129(r)-129(y)-129(p)-129(t)"
                 "-129(o)-129(c)-129(o)-129(d)-129(e)-177(})] TJ ET",
                 "19 ]{ cryptocode}\r\n"},
        PageCase{"listing_after_a_far_line_number",
                 "BT /F1 7 Tf 72 700 Td [(30)-2793(W)-89(r)-88(i)-89(t)-88(e)-806(a)-79(n)-80(d)"
                 "-810(e)-93(x)-93(e)-93(c)-93(u)-93(t)-93(e)] TJ ET",
                 "30 Write and execute\r\n"},
        // Ghostscript's justified groff: a word gap made by character
        // spacing between the two glyphs around it, and after a bullet.
        PageCase{"character_spacing_gap",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm 0.239 Tw (The board appro)Tj -0.15 Tc 66.418 0 "
                 "Td (ve)Tj 2.739 Tc 9.28984 0 Td (dt)Tj 0 Tc 10.5191 0 Td (he ne)Tj 2.739 Tc "
                 "21.3691 0 Td (wb)Tj 0 Tc 14.759 0 Td (udget)Tj ET",
                 "The board approved the new budget\r\n"},
        PageCase{"character_spacing_after_bullet",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm 11.5 Tc (\\225R)Tj -0.25 Tc 21.6699 0 Td (ev)Tj "
                 "0 Tc 9.18984 0 Td (ie)Tj 2.5 Tc 6.96992 0 Td (wt)Tj 0 Tc 12.5 0 Td (he "
                 "contracts)Tj ET",
                 "\xE2\x80\xA2 Review the contracts\r\n"},
        // Distiller's letter-spaced contents (dvips' pages): half an em of
        // character spacing after every glyph, each glyph a string of its
        // own, the adjustments after it taking the spacing back within a
        // word and half of it between words.
        PageCase{"character_spacing_taken_back_glyph_by_glyph",
                 "BT /F3 10 Tf 72 700 Td 4.98 Tc [(S)498.5(o)497.5(m)500.5(e)243.5(F)515(o)"
                 "497.5(n)497.5(t)248(D)499.5(e)496.5(s)496.5(i)495.5(g)497.5(n)] TJ ET",
                 "Some Font Design\r\n"},
        // Character spacing after glyphs shown one by one is the letter
        // spacing of their words: Latin keeps its words, Chinese and
        // Japanese and Thai (no blanks between words) none.
        PageCase{"character_spacing_glyph_by_glyph",
                 "BT /F1 10 Tf 72 700 Td 2 Tc (H)Tj(e)Tj(l)Tj(l)Tj(o)Tj( )Tj(w)Tj(o)Tj(r)Tj(l)Tj"
                 "(d)Tj ET",
                 "Hello world\r\n"},
        PageCase{"character_spacing_glyph_by_glyph_japanese",
                 "BT /F4 10 Tf 72 700 Td 2 Tc <0F>Tj<10>Tj<11>Tj<12>Tj<13>Tj<14>Tj ET",
                 "\u4F1A\u793E\u6982\u8981\u65E5\u672C\r\n"},
        PageCase{"character_spacing_glyph_by_glyph_thai",
                 "BT /F4 10 Tf 72 700 Td 2 Tc <15>Tj<16>Tj<17>Tj<16>Tj<18>Tj<19>Tj<1A>Tj ET",
                 "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\r\n"},
        // A glyph drawn mirrored (XeTeX's logo reflects its E) runs
        // leftwards from its origin: it closes up to the X before it.
        PageCase{"mirrored_glyph_in_a_word",
                 "BT /F1 10 Tf 72 700 Td (This is X)Tj ET q -1 0 0 1 234 0 cm BT /F1 10 Tf "
                 "117 698.3 Td (E)Tj ET Q BT /F1 10 Tf 116 700 Td (TEX is here)Tj ET",
                 "This is XETEX is here\r\n"},
        // A page printed mirrored keeps its words in the order drawn.
        PageCase{"mirrored_page",
                 "q -1 0 0 1 612 0 cm BT /F1 10 Tf 72 700 Td (Mirrored words)Tj 80 0 Td (read)Tj "
                 "30 0 Td (on)Tj ET Q",
                 "Mirrored words read on\r\n"},
        // Horizontal scaling narrows the word, and the next one placed
        // after it stands a word gap on.
        PageCase{"horizontal_scaling",
                 "BT /F1 10 Tf 72 700 Td 50 Tz (Hello)Tj 14 0 Td 100 Tz (world)Tj ET",
                 "Hello world\r\n"},
        // Qt's words, placed one by one under a flipped text matrix, with a
        // glyph that stands for a tab between them: blanks.
        PageCase{"words_with_a_tab_glyph",
                 "q 0.75 0 0 -0.75 0 792 cm BT /F5 16 Tf 1 0 0 -1 0 0 Tm 10 -40 Td <010203> Tj "
                 "24 0 Td <04> Tj 4.8 0 Td <050607> Tj ET Q",
                 "The cat\r\n"},
        // One-character lines at the usual leading are lines.
        PageCase{"one_character_lines",
                 "BT /F1 12 Tf 72 700 Td (A) Tj 0 -14 Td (B) Tj 0 -14 Td (C) Tj 0 -14 Td (D) Tj "
                 "ET",
                 "A\r\nB\r\nC\r\nD\r\n"},
        // Accents groff draws over the letter before them.
        PageCase{"acute_over_c",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm (Sprawdzic)Tj 38.33 0.1 Td (\\264)Tj ET",
                 "Sprawdzi\u0107\r\n"},
        PageCase{"cedilla_over_s",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm (s)Tj 0.28 0 Td (\\270ofore)Tj ET",
                 "\u015Fofore\r\n"},
        PageCase{"tilde_over_n",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm (Espan)Tj 20.27 0 Td (\\230)Tj 4.17 0 Td (a)Tj "
                 "ET",
                 "Espa\u00F1a\r\n"},
        PageCase{"tilde_without_precomposed_letter",
                 "BT /F3 10 Tf 1 0 0 1 72 700 Tm (x)Tj 0.84 0 Td (\\230)Tj ET", "x\u0303\r\n"},
        // An accent wider than its letter starts left of it (a Czech
        // font's caron over c, drawn after the c).
        PageCase{"caron_wider_than_its_letter",
                 "BT /F6 9.963 Tf 72 700 Td [<0A>454<0B>46<070C>] TJ ET", "\u010Dek\r\n"},
        // Accents TeX draws before their letter: centred over where the
        // letter will stand, the letter moved back under it (pdfTeX's
        // arrays for Computer Modern; Times placed by moves, a capital's
        // accent a baseline higher). The gap before a lone accent is the
        // one before its letter.
        // Fonts whose accents are named tilde and circumflex at the codes
        // of ASCII's (OT1) read them as ASCII's; drawn before the letter
        // moved back under them they are accents all the same (abntex2).
        PageCase{"ascii_tilde_and_circumflex_before_their_letter",
                 "BT /F3 11.9552 Tf 72 700 Td [(Public)10(ac)411(\\270)]TJ 41.65 0.18 Td [(~)]TJ "
                 "-0.598 -0.18 Td [(oes)-198(A)15(c)10(ad)]TJ 43.53 0.18 Td [(^)]TJ -0.299 -0.18 Td "
                 "[(emic)10(as)-198(Ltda.)]TJ ET",
                 "Publica\u00E7\u00F5es Acad\u00EAmicas Ltda.\r\n"},
        // A tilde and a caret of a listing stand where their glyphs
        // advance to: no accents.
        PageCase{"ascii_tilde_and_caret_in_code",
                 "BT /F3 10 Tf 72 700 Td [(cd ~/src; x^y)]TJ ET", "cd ~/src; x^y\r\n"},
        PageCase{"dieresis_before_its_letter",
                 "BT /F3 9.963 Tf 72 700 Td [(Der)-250(Marienk)]TJ 51.73 0.05 Td [(\\250)]TJ "
                 "-0.553 -0.05 Td [(afer)-250(flog)]TJ 36.797 0.05 Td [(\\250)]TJ -0.832 -0.05 Td "
                 "[(uber)]TJ /F6 9.963 Tf -88.527 -20 Td [<0D040E0F07030C02>500<0405070E>] TJ ET",
                 "Der Marienk\u00E4fer flog \u00FCber\r\nMarienk\u00E4fer\r\n"},
        // The accent wider than a dotless i reaches back over the letter
        // before: it is the i's.
        PageCase{"dieresis_over_a_narrower_letter",
                 "BT /F6 9.963 Tf 72 700 Td [<0607>-333<0304>111<02>389<0105>] TJ ET",
                 "Le na\u00EFf\r\n"},
        PageCase{
            "dieresis_raised_over_a_capital",
            "BT /F3 9.963 Tf 74.737 702.171 Td [(\\250)]TJ -1.937 -2.171 Td [(Ar)18(ger)40(,)]TJ "
            "29.574 2.311 Td [(\\250)]TJ -1.938 -2.311 Td [(Ol)-250(und)]TJ 31.826 2.171 Td "
            "[(\\250)]TJ -1.938 -2.171 Td [(Ubermut:)]TJ ET",
            "\u00C4rger, \u00D6l und \u00DCbermut:\r\n"},
        // Ukrainian stress marks of no advance, a word gap on from the
        // letter before their vowel (a TeX font of 1999), and a Times
        // double acute of none.
        PageCase{"stress_mark_a_word_gap_on",
                 "BT /F4 11.96 Tf 72 700 Td [<010203040506>-608<08>]TJ /F6 11.96 Tf 60.884 0.16 "
                 "Td [<08>]TJ /F4 11.96 Tf -3.38 -0.16 Td [<0302>]TJ ET",
                 "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0301\u0440\r\n"},
        PageCase{"double_acute_of_no_advance",
                 "BT /F3 8.966 Tf 72 700 Td [(az)-323(\\351l)]TJ /F6 8.966 Tf 18.085 0.089 Td "
                 "[<09>]TJ /F3 8.966 Tf -0.753 -0.089 Td [(o)-323(magyar)]TJ ET",
                 "az \u00E9l\u0151 magyar\r\n"},
        // An accent alone before a word gap keeps the gap and the word.
        PageCase{
            "acute_before_a_word_gap",
            "BT /F3 10 Tf 72 700 Td [(an)-250(\\264)-250(accent)]TJ /F6 10 Tf [-250<09>-250]TJ "
            "/F3 10 Tf [(mark)] TJ ET",
            "an \u00B4 accent \u02DD mark\r\n"}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

// Raised and lowered marks read the same on a turned line as on an upright
// one: each case set upright, sideways on an upright page (a rotated table
// of electron configurations), and on pages turned either way (a landscape
// slide's affiliation marks).
class TurnedScripts : public ::testing::TestWithParam<PageCase>
{};

TEST_P(TurnedScripts, ReadAsUpright)
{
    std::string sideways = GetParam().content;
    for (size_t at = 0; (at = sideways.find("BT ", at)) != std::string::npos; at += 3)
        sideways.insert(at + 3, "0 1 -1 0 1006 300 Tm ");
    EXPECT_EQ(read(GetParam().content), GetParam().text);
    EXPECT_EQ(read(sideways), GetParam().text);
    EXPECT_EQ(read(GetParam().content, "UTF-8", 90), GetParam().text);
    EXPECT_EQ(read(GetParam().content, "UTF-8", 270), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnedScripts,
    ::testing::Values(
        PageCase{"electron_configuration",
                 "BT /F3 10 Tf 72 700 Td (1s) Tj /F3 7 Tf 8.89 3.62 Td (2) Tj /F3 10 Tf 4.0 -3.62 Td "
                 "(2s) Tj /F3 7 Tf 8.89 3.62 Td (2) Tj /F3 10 Tf 4.0 -3.62 Td (2p) Tj ET",
                 "1s2 2s2 2p\r\n"},
        PageCase{"affiliation_marks_before_their_text",
                 "BT /F3 7 Tf 72 703.6 Td (1) Tj /F3 10 Tf 4 -3.6 Td (BTO) Tj /F3 7 Tf 40 3.6 Td (2) "
                 "Tj /F3 10 Tf 4 -3.6 Td (ZEDAT) Tj ET",
                 "1 BTO 2 ZEDAT\r\n"},
        // Guards: a word processor's subscript touching both sides stays in
        // its word, and digits lowered between a pattern's letters too.
        PageCase{"subscripts_inside_words",
                 "BT /F1 8 Tf 72 700 Td (Et) Tj /F1 6 Tf 7.56 -1.5 Td (3) Tj /F1 8 Tf 3.336 1.5 Td "
                 "(Si) Tj ET BT /F3 10 Tf 72 680 Td (h) Tj /F3 7 Tf 5.5 -1 Td (0) Tj /F3 10 Tf 4 1 "
                 "Td (e) Tj /F3 7 Tf 4.94 -1 Td (5) Tj /F3 10 Tf 4 1 Td (n) Tj ET",
                 "Et3Si\r\nh0e5n\r\n"},
        PageCase{"marks_after_their_words",
                 "BT /F3 10 Tf 72 700 Td (note) Tj /F3 7 Tf 17.22 3.6 Td (1) Tj /F3 10 Tf 4 -3.6 Td "
                 "(. x) Tj /F3 7 Tf 10 4.5 Td (2) Tj ET",
                 "note1. x2\r\n"}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

// The blanks a line's verdicts put in come out in every output set: UTF-16
// both ways, and ISO-2022-JP with its designations around them.
TEST(SpacingOutput, BlanksInEveryOutputSet)
{
    const std::string latin = "BT /F3 10 Tf 72 700 Td [(The)-174(ideas)-174(will)] TJ ET";
    const std::string utf16 = read(latin, "UTF-16");
    const std::string be("\0T\0h\0e\0 \0i\0d\0e\0a\0s\0 \0w", 22);
    const std::string le("T\0h\0e\0 \0i\0d\0e\0a\0s\0 \0w\0", 22);
    EXPECT_TRUE(utf16.find(be) != std::string::npos || utf16.find(le) != std::string::npos);
    // Japanese words a wide gap apart, then a Latin word a narrow one on.
    const std::string japanese = "BT /F4 10 Tf 72 700 Td [<1314> -800 <1314>] TJ /F3 10 Tf [-800 "
                                 "(Tokyo)-174(Bay)] TJ ET";
    const std::string iso = read(japanese, "ISO-2022-JP");
    EXPECT_EQ(iso, "\x1B$BF|K\\\x1B(B \x1B$BF|K\\\x1B(B Tokyo Bay\r\n");
}

// The model's measures on their own.
TEST(SpacingModel, LetterSpacingOfARun)
{
    using vyrpdf::LetterSpacing;
    struct {
        const char* name;
        std::vector<int> glyphs;
        std::vector<float> gaps;
        std::vector<size_t> blanks; // the blocks that end in a blank drawn
        bool wide;
        float letters;
        bool glyphByGlyph;
        float advance; // each glyph's width, a fraction of the size
    } cases[] = {
        // Letters spaced apart: their blanks drawn, or words a wider gap
        // apart; a chart of single characters a word gap apart is none.
        {"letters a third apart, blanks drawn",
         {1, 1, 1, 1, 1},
         {0.3f, 0.31f, 0.29f, 0.3f},
         {4},
         false,
         0.3f,
         true,
         0.5f},
        {"letters a third apart, wider word gaps",
         {1, 1, 1, 1, 1},
         {0.3f, 0.31f, 0.85f, 0.3f},
         {},
         false,
         0.3f,
         true,
         0.5f},
        {"chart of characters",
         {1, 1, 1, 1, 1},
         {0.44f, 0.44f, 0.44f, 0.44f},
         {},
         false,
         0,
         true,
         0.5f},
        {"words a word gap apart", {5, 3, 4, 6}, {0.17f, 0.17f, 0.17f}, {}, false, 0, false, 0.5f},
        {"signs of math spacing",
         {1, 1, 1, 1, 1},
         {0.22f, 0.22f, 0.28f, 0.28f},
         {},
         false,
         0,
         true,
         0.5f},
        {"two wide glyph gaps", {1, 1, 1}, {0.3f, 0.3f}, {}, true, 0.3f, true, 1},
        {"two narrow glyph gaps", {1, 1, 1}, {0.3f, 0.3f}, {0}, false, 0, true, 0.5f},
        {"kerned letters", {1, 4, 2}, {-0.05f, 0.02f}, {}, false, 0, false, 0.5f},
        // Glyphs more than an em apart are the cells of a chart, whatever
        // wider gaps its groups, narrow glyphs or empty cells leave
        // (babel-greek's letters, amsfonts' columns, apnum's digits).
        {"glyphs more than an em apart",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {1.228f, 1.2f, 1.255f, 1.2f, 1.325f, 1.228f, 1.2f, 1.478f, 1.477f, 1.256f, 1.644f, 1.2f},
         {},
         false,
         0,
         true,
         0.5f},
        {"chart of characters in groups",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {1.483f, 1.483f, 1.483f, 1.724f, 1.483f, 1.483f, 1.483f, 1.723f, 1.483f, 1.483f, 1.484f},
         {},
         false,
         0,
         true,
         0.55f},
        {"letters a third apart, a blank after a word of 20",
         std::vector<int>(26, 1),
         std::vector<float>(25, 0.3f),
         {20},
         false,
         0.3f,
         true,
         0.5f},
        {"a table of glyphs that holds a blank",
         std::vector<int>(47, 1),
         std::vector<float>(46, 0.314f),
         {32},
         false,
         0,
         true,
         0.5f},
        {"chart of characters with empty cells",
         {1, 1, 1, 1, 1, 1},
         {1.05f, 1.05f, 4.725f, 1.05f, 1.05f},
         {},
         false,
         0,
         true,
         0.5f},
        // Glyphs that stand 8 times their size apart and are 44 times as
        // wide (a Type 3 font whose matrix the size leaves out) touch as
        // near as letters do.
        {"glyphs wider than their size",
         {1, 1, 1, 1, 1, 1},
         {8, 8, 8, 8, 12},
         {},
         false,
         8,
         true,
         44},
        // Letters spaced apart by up to an em keep their words, however far
        // apart those stand (soul's letter spacing, text spaced out by half
        // an em with its words a quad and a half apart).
        {"letters a quarter apart, words spaced out",
         {1, 1, 1, 1, 1, 1, 1, 1},
         {0.25f, 0.249f, 0.651f, 0.222f, 0.25f, 0.25f, 0.25f},
         {},
         false,
         0.25f,
         true,
         0.5f},
        {"letters half an em apart, words a quad further",
         {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1},
         {0.504f, 0.503f, 0.504f, 1.511f, 1.511f, 0.503f, 0.504f, 0.504f, 0.503f, 0.504f},
         {},
         false,
         0.504f,
         false,
         0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LetterSpacing s;
        for (size_t b = 0; b < c.glyphs.size(); ++b) {
            s.addBlock(c.glyphs[b], c.advance * float(c.glyphs[b]));
            for (size_t blank : c.blanks) {
                if (blank == b)
                    s.addBlank();
            }
        }
        for (float g : c.gaps)
            s.addGap(g);
        const vyrpdf::RunSpacing r = s.measure(c.wide);
        EXPECT_NEAR(r.letters, c.letters, 0.001f);
        EXPECT_EQ(r.glyphByGlyph, c.glyphByGlyph);
    }
}

TEST(SpacingModel, CellsNeedMoreThanJustifiedWordGaps)
{
    vyrpdf::GapRule rule;
    vyrpdf::tagBLOCKINFONODE n;
    n.fontSize = 10;
    n.ownPosition = 1;
    // A justified line's words each at a position of their own, 0.6 of the
    // size apart: no cells; a gap three times its narrowest word gap is.
    EXPECT_FALSE(vyrpdf::startsCell(rule, n, 6, 6));
    EXPECT_TRUE(vyrpdf::startsCell(rule, n, 12, 3));
    // Row of single words: a column gap past the narrowest natural gap.
    EXPECT_TRUE(vyrpdf::startsCell(rule, n, 15, 15));
    // Further than any word gap goes: a cell whatever placed it.
    n.ownPosition = 0;
    EXPECT_TRUE(vyrpdf::startsCell(rule, n, 25, 25));
    EXPECT_FALSE(vyrpdf::startsCell(rule, n, 15, 15));
}

// The labels of a figure and the blocks of a title page stand apart however
// they were drawn: pieces far apart on the page are never glued into one
// word, while a mark beside its text, a glyph under a glyph and a mirrored
// letter of a logo keep their words (each case as a real document draws it:
// univie-ling's hand-out, logpap's axes, bookcover's scheme, a nested
// fraction, blockdraw's bond labels).
class PiecesApart : public ::testing::TestWithParam<PageCase>
{};

TEST_P(PiecesApart, ReadAsThePageShowsThem)
{
    EXPECT_EQ(read(GetParam().content), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PiecesApart,
    ::testing::Values(
        // pdfTeX's one text object: a block of e-mail addresses in 8
        // points at the right, then the course's title in 11 points at the
        // left, 3.65 points higher: a size fit for a raised mark, but
        // nowhere beside it; drawn back left in another size, a line of
        // its own.
        PageCase{"title_drawn_after_a_smaller_block_far_right",
                 "BT /F1 8 Tf 400 620 Td (her@univie.ac.at) Tj /F1 11 Tf -325 3.65 Td "
                 "(Title of the Course) Tj ET",
                 "her@univie.ac.at\r\nTitle of the Course\r\n"},
        // An axis name drawn after the legend's last word, 1.5 points lower.
        PageCase{"axis_name_drawn_after_a_smaller_caption",
                 "BT /F1 7 Tf 250 562 Td (1 dec) Tj /F1 10 Tf -155.4 -1.5 Td (Y) Tj ET",
                 "1 dec\r\nY\r\n"},
        // The axis's name first, then its tick labels drawn leftwards from
        // its right end, 2.3 points higher, each in a text object of its
        // own (logpap's linear axis) or one array moved back by kerns (its
        // logarithmic axis): the labels are one row in page order, the
        // first of them too (it stands beside the name as a smaller piece
        // does), and the name in another size off their baseline a line of
        // its own.
        PageCase{"tick_labels_drawn_leftwards_after_their_axis_name",
                 "BT /F1 10 Tf 289.2 500 Td (X) Tj ET BT /F1 7 Tf 276.7 502.3 Td (60) Tj ET BT /F1 "
                 "7 Tf 248.4 502.3 Td (50) Tj ET BT /F1 7 Tf 220 502.3 Td (40) Tj ET",
                 "X\r\n40 50 60\r\n"},
        PageCase{"tick_labels_kerned_leftwards_after_their_axis_name",
                 "BT /F1 10 Tf 289.2 500 Td (X) Tj ET BT /F1 7 Tf 276.7 502.3 Td "
                 "[(10)2035(8)2092(6)] TJ ET",
                 "X\r\n6 8 10\r\n"},
        // Three-column instructions drawn across their columns (Distiller,
        // the size in the text matrix of a font of size 1): a 9.5 point
        // line, then a 14 point one 0.9 points lower and further left,
        // lines of their own as with the size in the font's size.
        PageCase{"three_columns_size_in_the_matrix",
                 "BT /F1 1 Tf 9.5 0 0 9.5 300 700 Tm (first) Tj 14 0 0 14 100 699.1 Tm (second) "
                 "Tj ET",
                 "first\r\nsecond\r\n"},
        PageCase{"three_columns_size_in_the_font_size",
                 "BT /F1 9.5 Tf 300 700 Td (first) Tj /F1 14 Tf -200 -0.9 Td (second) Tj ET",
                 "first\r\nsecond\r\n"},
        // An index's letter heading over its first entry (texinfo through
        // Ghostscript), the entry's glyphs set apart by kerns: two lines,
        // as with the entry in one string.
        PageCase{"index_letter_over_a_kerned_entry",
                 "BT /F1 14.35 Tf 72 700 Td [(B)-0.8] TJ /F1 8.97 Tf 0.46 -14.4 Td "
                 "[(B)-0.9(a)-0.9(r)-343(l)-0.9(i)-0.9(n)-0.9(e)-0.9(s)] TJ ET",
                 "B\r\nBar lines\r\n"},
        PageCase{"index_letter_over_an_entry",
                 "BT /F1 14.35 Tf 72 700 Td (B) Tj /F1 8.97 Tf 0.46 -14.4 Td (Bar lines) Tj ET",
                 "B\r\nBar lines\r\n"},
        // An isotope's mass number drawn after its element, raised beside it
        // (less than an em before it): it stays on it as drawn.
        PageCase{"mass_number_drawn_after_its_element",
                 "BT /F1 10 Tf 106 700 Td (U) Tj /F1 7 Tf -12.5 4 Td (235) Tj ET", "U235\r\n"},
        // A label set sideways in its box, then the next box's label
        // upright beside its end: baselines at right angles share no word.
        PageCase{"upright_label_after_a_sideways_one",
                 "BT /F1 8 Tf 0 -1 1 0 44 750 Tm (BACK) Tj 25 0 Td (WRAP) Tj ET BT /F1 8 Tf 60 "
                 "722.6 Td (BACK COVER) Tj ET",
                 "BACK WRAP BACK COVER\r\n"},
        // A logo's mirrored letter keeps its word: mirrored, its baseline
        // runs back along the line, at no right angle to it.
        PageCase{"mirrored_letter_of_a_logo",
                 "BT /F1 10 Tf 100 700 Td (X) Tj ET BT /F1 10 Tf -1 0 0 1 112.9 700 Tm (E) Tj ET "
                 "BT /F1 10 Tf 113 700 Td (TEX) Tj ET",
                 "XETEX\r\n"},
        // A fraction inside a fraction's numerator: the inner denominator
        // in 5 points, the outer one in 7 points under it. A larger digit
        // under a smaller glyph is no operator under its upper limit.
        PageCase{"outer_denominator_under_an_inner_one",
                 "BT /F1 5 Tf 60 777 Td (2) Tj ET BT /F1 7 Tf 59.7 770.5 Td (4) Tj ET",
                 "2\r\n4\r\n"},
        // Two labels either side of an arrow, the lower drawn first, the
        // upper 1.09 of the size above it: no stack drawn from the bottom
        // up sets its glyphs so far apart. Drawn from the top, one glyph
        // under another stacks; so does a word set upwards glyph over glyph
        // 0.6 of the size apart (readarray's planes).
        PageCase{"labels_either_side_of_an_arrow_drawn_upwards",
                 "BT /F3 10 Tf 37.8 700 Td (f) Tj ET BT /F3 10 Tf 37.1 710.9 Td (e) Tj ET",
                 "f\r\ne\r\n"},
        PageCase{"glyph_under_a_glyph_drawn_downwards",
                 "BT /F3 10 Tf 37.1 710.9 Td (e) Tj ET BT /F3 10 Tf 37.8 700 Td (f) Tj ET",
                 "ef\r\n"},
        PageCase{"word_set_upwards_glyph_over_glyph",
                 "BT /F3 5 Tf 156.6 700 Td (p) Tj 0.35 3 Td (e) Tj 0.15 3 Td (s) Tj ET",
                 "pes\r\n"}));

} // namespace
