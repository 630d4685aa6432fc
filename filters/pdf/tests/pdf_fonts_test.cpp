// Fonts as the TeX, print and browser workflows write them, through the
// filter's exported entries: glyph names of the Adobe Glyph List and their
// character forms, the encoding a Type 1 program carries, Type 3 fonts,
// and characters beyond the Basic Multilingual Plane in every Unicode
// output.
#include "filter_test_support.h"
#include "pdf_font_programs.h"
#include "pdf_test_docs.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kDir = QF_PDF_FIXTURES;
const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

std::string text(const qftest::Extracted& e)
{
    return qftest::withoutUtf8Bom(e.bytes);
}

std::string streamObject(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
           "\nendstream";
}

using pdftest::pdfOf;

// The documents here number their objects from 1: 1 the catalog, 2 the
// page tree, 3 the page, whose resources name F1 as object 4 (and F2 as
// object 6 when there is one), and 5 the content.

// The page of a document whose font F1 is object 4 and content object 5;
// more objects follow from 6 on.
std::vector<std::string> pageOf(const std::string& font, const std::string& content,
                                const std::vector<std::string>& more = {})
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        font,
        streamObject(content),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

qftest::Extracted extractBytes(const std::string& pdf, const char* set = "UTF-8",
                               const char* language = "English")
{
    qftest::TempDir dir;
    const std::string path = dir.write("font.pdf", pdf);
    TEXTINFO_V5 ti = qftest::textInfo(set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", language);
    return qftest::extract(path, ti, kDi);
}

std::string toUnicodeMap(const std::string& space, const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange " +
           space + " endcodespacerange\n" + body +
           "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// ---- glyph names -------------------------------------------------------------------------

TEST(DriverFontNames, GlyphNamesGiveTheirCharacters)
{
    // A font that names no encoding but Differences, as pdfTeX wrote fonts
    // before TeX Live 2021 (no ToUnicode map): every code goes by the name
    // of its glyph. The characters are stated from their Unicode names.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"afii10017", "\u0410"},               // CYRILLIC CAPITAL LETTER A
        {"afii10193", "\u045F"},               // CYRILLIC SMALL LETTER DZHE
        {"afii57415", "\u0627"},               // ARABIC LETTER ALEF
        {"afii57664", "\u05D0"},               // HEBREW LETTER ALEF
        {"Ustraightstrokecyrillic", "\u04B0"}, // CYRILLIC CAPITAL LETTER STRAIGHT U WITH STROKE
        {"gamma", "\u03B3"},                   // GREEK SMALL LETTER GAMMA
        {"Euro", "\u20AC"},                    // EURO SIGN
        {"dotlessj", "\u0237"},                // LATIN SMALL LETTER DOTLESS J (TeX's names)
        {"a.sc", "a"},                         // a variant's suffix
        {"Zhecyrillic.alt", "\u0416"},         // CYRILLIC CAPITAL LETTER ZHE
        {"f_f_i", "ffi"},                      // a ligature of listed names
        {"T_h", "Th"},
        {"ff", "ff"}, // a ligature glyph: its letters
        {"uni0416", "\u0416"},
        {"uni00660069", "fi"}, // several characters in one uni name
        {"uni0416_uni0430", "\u0416\u0430"},
        {"u1D465", "\U0001D465"}, // MATHEMATICAL ITALIC SMALL X
        {"u2000B", "\U0002000B"}, // a CJK Extension B ideograph
        {"zerooldstyle", "0"},    // a figure style's stem
        {"lVar", "l"},            // Inconsolata's variants
        {"A", "A"},
        // Unicode names in camel case, as the Thai TrueType fonts of TeX
        // name their glyphs, variants by words added at the end.
        {"ThaiCharacterKoKai", "\u0E01"},        // THAI CHARACTER KO KAI
        {"ThaiCharacterMaiHan_akat", "\u0E31"},  // THAI CHARACTER MAI HAN-AKAT
        {"ThaiCharacterSaraULow", "\u0E38"},     // THAI CHARACTER SARA U
        {"ThaiCharacterMaiEkLowLeft", "\u0E48"}, // THAI CHARACTER MAI EK
        {"ThaiDigitZero", "\u0E50"},             // THAI DIGIT ZERO
        {"LatinSmallLetterSharpS", "\u00DF"},
        // Names those fonts got wrong: PO PLA and PHO PHUNG swapped, the
        // baht (THAI CURRENCY SYMBOL BAHT) shortened.
        {"ThaiCharacterPhoPla", "\u0E1B"},
        {"ThaiCharacterPoPhung", "\u0E1C"},
        {"ThaiCharacterBaht", "\u0E3F"},
        // Names that say nothing of a character.
        {"a65", "?"},
        {".notdef", "?"},
        {"uniD835", "?"}, // a surrogate is no character
        {"uni041", "?"},
        {"u110000", "?"},
        {"g50B4", "?"},
        {"ThaiWordBreak", "?"},
        {"FL0127", "?"},
        {"Sun", "?"},        // one word is no spelled name (SUN is a character)
        {"SunDisplay", "?"}, // nor one left when a variant's words are dropped
        {"ThaiCharacter", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = pdfOf(pageOf(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Names /FirstChar 65 /LastChar 65 /Widths "
            "[500] /Encoding << /Type /Encoding /Differences [65 /" +
                std::string(c.name) + "] >> >>",
            "BT /F1 12 Tf 72 700 Td (A) Tj ET"));
        const qftest::Extracted e = extractBytes(pdf);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontNames, NamesThatSayNoMoreThanTheirCodeReadByIt)
{
    auto font = [](const std::string& encoding, const std::string& extra = "") {
        return "<< /Type /Font /Subtype /Type1 /BaseFont /Codes /FirstChar 32 /LastChar 255 "
               "/Encoding << /Type /Encoding " +
               encoding + " >>" + extra + " >>";
    };
    // A map of the letters alone, as ConTeXt writes one for the semaphore
    // fonts: their digits are left to the glyph names.
    const std::string lettersOnly =
        toUnicodeMap("<00> <FF>", "1 beginbfrange <41> <5A> <0041> endbfrange");
    const struct {
        const char* name;
        std::string font;
        std::vector<std::string> more;
        const char* codes;
        const char* text;
    } cases[] = {
        // TeX's semaphore fonts name their digits by themselves, where ASCII
        // puts them.
        {"digits named by themselves at their codes",
         font("/Differences [48 /0 /1 /2 65 /A]"),
         {},
         "A012",
         "A012"},
        {"the same, left out of a map",
         font("/Differences [48 /0 /1 /2 65 /A]", " /ToUnicode 6 0 R"),
         {streamObject(lettersOnly)},
         "A012",
         "A012"},
        // FreeHand's fonts converted from TrueType: MT and the code, under
        // the encoding the font names.
        {"MT and the code under WinAnsiEncoding",
         font("/BaseEncoding /WinAnsiEncoding /Differences [97 /MT97 /MT98 /MT99 233 /MT233]"),
         {},
         "abc\351",
         "abc\u00E9"},
        {"MT and the code under MacRomanEncoding",
         font("/BaseEncoding /MacRomanEncoding /Differences [97 /MT97 138 /MT138]"),
         {},
         "a\212",
         "a\u00E4"},
        // Names that number glyphs, not characters: a digit away from its
        // code, LaTeX's symbol fonts (a50 at 50), MT names of other codes,
        // a font whose other names say nothing, no encoding named, the
        // pieces of a Korean font (c57 at 0x57).
        {"a digit away from its code", font("/Differences [50 /1 /2 /3]"), {}, "234", "???"},
        {"a and the code",
         font("/BaseEncoding /WinAnsiEncoding /Differences [50 /a50 /a51]"),
         {},
         "23",
         "??"},
        {"MT and another code",
         font("/BaseEncoding /WinAnsiEncoding /Differences [97 /MT98]"),
         {},
         "a",
         "?"},
        {"MT and the code beside a name of nothing",
         font("/BaseEncoding /WinAnsiEncoding /Differences [97 /MT97 /Sun]"),
         {},
         "ab",
         "??"},
        {"MT and the code under no named encoding", font("/Differences [97 /MT97]"), {}, "a", "?"},
        {"c and the code in hexadecimal",
         font("/BaseEncoding /WinAnsiEncoding /Differences [87 /c57]"),
         {},
         "W",
         "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(pdfOf(
            pageOf(c.font, std::string("BT /F1 12 Tf 72 700 Td (") + c.codes + ") Tj ET", c.more)));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontNames, ZapfDingbatsNamesReadByTheirList)
{
    // Dingbats under a custom encoding, as form producers subset them: the
    // names of the Zapf Dingbats glyph list give their characters, in any
    // font. The characters are those of the dingbats' printed charts.
    auto font = [](const std::string& differences) {
        return std::string("<< /Type /Font /Subtype /Type1") +
               " /BaseFont /ABCDEF+ZapfDingbats /FirstChar 32 /LastChar 255 /Encoding << "
               "/Type /Encoding /Differences [" +
               differences + "] >> >>";
    };
    const struct {
        const char* name;
        std::string font;
        const char* codes;
        const char* text;
    } cases[] = {
        // BLACK UP-POINTING TRIANGLE, BLACK CIRCLE, HEAVY CHECK MARK,
        // RIGHTWARDS ARROW, BLACK DIAMOND.
        {"a Type 1 font", font("33 /a76 /a71 /a20 /a161 /a78"), "!\"#$%",
         "\u25B2\u25CF\u2714\u2192\u25C6"},
        // A name of a and its own code says no more than the code.
        {"a and its own code", font("76 /a76 /a77"), "LM", "??"},
        {"beyond the list", font("33 /a207 /a0 /a01"), "!\"#", "???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(
            pdfOf(pageOf(c.font, std::string("BT /F1 12 Tf 72 700 Td (") + c.codes + ") Tj ET")));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontNames, DotsOfPSTricksReadByTheirNames)
{
    // PSTricks' plots draw their dots with a font of its own whose glyph
    // names say their shapes (no glyph list has them): read so in a font
    // of that name, or in a Type 3 font (Ghostscript writes PSTricks' own
    // Type 3 font without a name). Elsewhere such a name says nothing.
    auto font = [](const char* name) {
        return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name +
               " /FirstChar 32 /LastChar 255 /Encoding << /Type /Encoding /Differences [98 "
               "/Bullet /Circle /SolidSquare /Add /Mul /Octogon] >> >>";
    };
    const struct {
        const char* name;
        std::string font;
        const char* text;
    } cases[] = {
        // BULLET, WHITE CIRCLE, BLACK SQUARE, PLUS SIGN, MULTIPLICATION SIGN;
        // an octagon has no character.
        {"a Type 1 font", font("ABCDEF+PSTricksDotFont"), "\u2022\u25CB\u25A0+\u00D7?"},
        {"another font", font("ABCDEF+DotFont"), "??????"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e =
            extractBytes(pdfOf(pageOf(c.font, "BT /F1 12 Tf 72 700 Td (bcdefg) Tj ET")));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontNames, AMapEntryOfABadDigitLeavesTheRestOfTheFont)
{
    // undergradmath's map, shared by its text fonts, spells "dbl" into one
    // destination: the font's other codes still read by the map, that
    // code by its glyph name.
    const std::string map = toUnicodeMap(
        "<00> <FF>", "1 beginbfrange <41> <5A> <0041> endbfrange 2 beginbfchar <5C> "
                     "<005C0074006500780074006200610063006B0073006C0061007300680020> <10> "
                     "<005C00710076006F00740065dbl00620061007300650020> endbfchar");
    const qftest::Extracted e = extractBytes(pdfOf(pageOf(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
        "/Differences [16 /quotedblleft] >> /ToUnicode 6 0 R >>",
        "BT /F1 12 Tf 72 700 Td (\\134RULE \\020ONE) Tj ET", {streamObject(map)})));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "\\textbackslash RULE \u201CONE\r\n");
}

// ---- the encoding of a Type 1 program ----------------------------------------------------

// The clear text of a Type 1 program with the given encoding entries (the
// encrypted part is left out: only the clear text says the encoding).
std::string type1Program(const std::string& encoding)
{
    return "%!PS-AdobeFont-1.0: Test 001\n12 dict begin\n/FontName /Test def\n/FontType 1 def\n"
           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n" +
           encoding +
           "\ncurrentdict end\ncurrentfile eexec\n\x9a\x37\x01\xff garbage that is no text";
}

std::string fontWithProgram(const std::string& encodingEntry)
{
    return "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Test /FirstChar 0 /LastChar 255 "
           "/Widths 7 0 R /FontDescriptor 6 0 R" +
           encodingEntry + " >>";
}

std::vector<std::string> programObjects(const std::string& program)
{
    std::string widths = "[";
    for (int i = 0; i < 256; ++i)
        widths += " 500";
    return {
        "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 4 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 8 0 R >>",
        widths + " ]",
        streamObject(program,
                     " /Length1 " + std::to_string(program.size()) + " /Length2 0 /Length3 0"),
    };
}

TEST(DriverFontPrograms, AType1ProgramEncodesTheCodesItsFontLeavesOpen)
{
    // As pdfTeX embeds TeX's Greek, Polish, Vietnamese and Computer Modern
    // fonts: no Encoding entry (or Differences only), the glyphs placed by
    // the program's own encoding. The document's language must not matter
    // (a Japanese default read the codes as Shift-JIS).
    const std::string own = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                            "dup 12 /fi put\ndup 65 /afii10017 put\ndup 66 /alpha put\n"
                            "dup 67/B put dup 300 /C put\ndup 193 /eacute put\n"
                            "dup 8#104 /delta put dup 16#45 /epsilon put dup 2#1000110 /phi put\n"
                            "dup 8#9 /psi put dup 37#1 /chi put\nreadonly def";
    const std::string standard = "/Encoding StandardEncoding def";
    const struct {
        const char* name;
        std::string encoding;     // in the program
        std::string fontEncoding; // in the font dictionary
        const char* language;
        const char* codes;
        const char* text;
    } cases[] = {
        {"own encoding", own, "", "English", "\\014ABC\\301", "fi\u0410\u03B1B\u00E9"},
        {"own encoding, Japanese default", own, "", "Japanese", "\\014ABC\\301",
         "fi\u0410\u03B1B\u00E9"},
        {"Differences over it", own, " /Encoding << /Type /Encoding /Differences [66 /beta] >>",
         "English", "\\014ABC", "fi\u0410\u03B2B"},
        {"a code it leaves out gives nothing", own, "", "English", "AG", "\u0410"},
        // PostScript radix numbers (base#digits); 8#9 and 37#1 are none.
        {"codes in radix numbers", own, "", "English", "DEF\011\001", "\u03B4\u03B5\u03C6"},
        {"standard encoding, Japanese default", standard, "", "Japanese", "A\\361", "A\u00E6"},
        {"a named encoding wins", own, " /Encoding /WinAnsiEncoding", "English", "AB\\301",
         "AB\u00C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> objects =
            pageOf(fontWithProgram(c.fontEncoding),
                   "BT /F1 12 Tf 72 700 Td (" + std::string(c.codes) + ") Tj ET",
                   programObjects(type1Program(c.encoding)));
        const qftest::Extracted e = extractBytes(pdfOf(objects), "UTF-8", c.language);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontPrograms, DamagedProgramsLeaveTheStandardEncoding)
{
    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"no encoding", type1Program("")},
        {"cut inside the encoding", "%!PS\n/Encoding 256 array\ndup 65 /afii10"},
        {"empty", ""},
        {"not PostScript", std::string(64, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> objects = pageOf(
            fontWithProgram(""), "BT /F1 12 Tf 72 700 Td (AB) Tj ET", programObjects(c.program));
        const qftest::Extracted e = extractBytes(pdfOf(objects));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), "AB\r\n");
    }
}

// The objects of a font over a compact program (FontFile3, Type1C or
// OpenType), from object 6 on as programObjects' are.
std::vector<std::string> compactObjects(const std::string& program,
                                        const std::string& subtype = "Type1C")
{
    std::vector<std::string> objects = programObjects(program);
    objects[0].replace(objects[0].find("/FontFile "), 10, "/FontFile3 ");
    objects[2] = streamObject(program, " /Subtype /" + subtype);
    return objects;
}

TEST(DriverFontPrograms, ACompactProgramEncodesTheCodesItsFontLeavesOpen)
{
    // As ghostscript before 9.0 and the Distiller embed TeX's fonts: a CFF
    // program (FontFile3) whose encoding the dictionary does not repeat.
    // String ids below 391 are the format's standard strings: 34 A, 66 a,
    // 109 fi, 207 eacute; the program's own strings follow.
    using pdftest::CffFont;
    CffFont own;
    own.strings = {"afii10017", "alpha", "uni0416", "char68", "char7b", "arms"};
    own.glyphs = {{12, 109}, {65, 391}, {66, 392}, {67, 34}, {68, 393}, {0x68, 394},
                  {0x7B, 395}, {0xA7, 396}, {0xC0, 396}};
    own.supplements = {{0xC1, 207}};
    CffFont ranges = own;
    ranges.encodingFormat = 1;
    ranges.glyphs = {{65, 391}, {66, 392}, {67, 66}, {90, 109}};
    CffFont standard = own;
    standard.encodingFormat = -1;
    CffFont cid = own;
    cid.cidKeyed = true;
    const std::string otto =
        "OTTO" + pdftest::trueTypeOf({{"CFF ", pdftest::cffProgram(own)}}).substr(4);
    const struct {
        const char* name;
        std::string program;
        std::string subtype;
        std::string fontEncoding; // in the font dictionary
        const char* language;
        const char* codes;
        const char* text;
    } cases[] = {
        {"codes listed", pdftest::cffProgram(own), "Type1C", "", "English", "\\014ABCD\\301",
         "fi\u0410\u03B1A\u0416\u00E9"},
        {"codes listed, Japanese default", pdftest::cffProgram(own), "Type1C", "", "Japanese",
         "\\014ABCD\\301", "fi\u0410\u03B1A\u0416\u00E9"},
        {"ranges of codes", pdftest::cffProgram(ranges), "Type1C", "", "English", "ABCZ",
         "\u0410\u03B1afi"},
        {"Differences over it", pdftest::cffProgram(own), "Type1C",
         " /Encoding << /Type /Encoding /Differences [66 /beta] >>", "English", "AB",
         "\u0410\u03B2"},
        {"a code it leaves out gives nothing", pdftest::cffProgram(own), "Type1C", "", "English",
         "AG", "\u0410"},
        // The METAFONT logo font names its glyphs char68; a picture font
        // names its own: such names say nothing, the codes read as the
        // standard encoding reads them.
        {"names of no character", pdftest::cffProgram(own), "Type1C", "", "English",
         "Ah{\\247\\300", "\u0410h{\u00A7\u00C0"},
        {"the predefined standard encoding", pdftest::cffProgram(standard), "Type1C", "",
         "Japanese", "A\\361", "A\u00E6"},
        {"an OpenType program's CFF table", otto, "OpenType", "", "English", "AB", "\u0410\u03B1"},
        {"a CID-keyed program has no encoding", pdftest::cffProgram(cid), "Type1C", "", "English",
         "AB", "AB"},
        {"a named encoding wins", pdftest::cffProgram(own), "Type1C", " /Encoding /WinAnsiEncoding",
         "English", "AB\\301", "AB\u00C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> objects =
            pageOf(fontWithProgram(c.fontEncoding),
                   "BT /F1 12 Tf 72 700 Td (" + std::string(c.codes) + ") Tj ET",
                   compactObjects(c.program, c.subtype));
        const qftest::Extracted e = extractBytes(pdfOf(objects), "UTF-8", c.language);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontPrograms, DamagedCompactProgramsLeaveTheStandardEncoding)
{
    pdftest::CffFont f;
    f.strings = {"afii10017"};
    f.glyphs = {{65, 391}, {66, 391}};
    const std::string whole = pdftest::cffProgram(f);
    // Behind the charset (a format byte and a string id a glyph), the
    // encoding: its format, its count of codes and a code a glyph.
    std::string badIndex = whole, version2 = whole;
    const std::string cutEncoding = whole.substr(0, whole.size() - 1);
    const std::string cutCharset = whole.substr(0, whole.size() - 5);
    badIndex[whole.find("Test") - 9] = '\x09'; // the name INDEX's offset size
    version2[0] = '\x02';
    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"cut inside the encoding", cutEncoding},
        {"cut inside the charset", cutCharset},
        {"an INDEX of no offset size", badIndex},
        {"version 2 has no encoding", version2},
        {"cut inside the header", whole.substr(0, 3)},
        {"an OpenType program without a CFF table",
         "OTTO" + pdftest::trueTypeOf({{"head", whole}}).substr(4)},
        {"not CFF", std::string(64, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> objects = pageOf(
            fontWithProgram(""), "BT /F1 12 Tf 72 700 Td (AB) Tj ET", compactObjects(c.program));
        const qftest::Extracted e = extractBytes(pdfOf(objects));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), "AB\r\n");
    }
}

TEST(DriverFontPrograms, TheSymbolFontUnembeddedReadsItsOwnEncoding)
{
    // Plots and posters name the Symbol font for their Greek and embed no
    // program of it (sciposter's figures, ghostscript's and xfig's output):
    // its codes are its own encoding's. The characters are stated from
    // their Unicode names.
    const struct {
        const char* name;
        const char* font; // the font dictionary's keys
        const char* codes;
        const char* text;
    } cases[] = {
        {"no encoding", "/Subtype /Type1 /BaseFont /Symbol", "abgl",
         "\u03B1\u03B2\u03B3\u03BB"}, // GREEK SMALL LETTER ALPHA, BETA, GAMMA, LAMDA
        {"beyond ASCII", "/Subtype /Type1 /BaseFont /Symbol", "\\245\\256",
         "\u221E\u2192"}, // INFINITY, RIGHTWARDS ARROW
        {"Differences over it",
         "/Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [40 /equivalence] >>", "\\(p",
         "\u2261\u03C0"}, // IDENTICAL TO, GREEK SMALL LETTER PI
        {"a style of it", "/Subtype /TrueType /BaseFont /Symbol,Bold", "x", "\u03BE"}, // XI
        {"as Windows names it", "/Subtype /TrueType /BaseFont /SymbolMT", "D",
         "\u2206"}, // INCREMENT, as the glyph list gives Delta
        // Guards: a named encoding, and other fonts.
        {"a named encoding wins", "/Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding",
         "ab", "ab"},
        {"another font", "/Subtype /Type1 /BaseFont /Helvetica", "ab", "ab"},
        {"a name that only starts like it", "/Subtype /Type1 /BaseFont /SymbolNeu", "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf =
            pdfOf(pageOf("<< /Type /Font " + std::string(c.font) + " >>",
                         "BT /F1 12 Tf 72 700 Td (" + std::string(c.codes) + ") Tj ET"));
        const qftest::Extracted e = extractBytes(pdf);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontPrograms, Type1FontsOfTheStandardEncodingReadItsNames)
{
    // A Type 1 font that names no encoding is in the standard encoding
    // (the standard fonts unembedded, programs that say so): its quotes,
    // accents and letters beyond ASCII are not Windows'. TeX's figures
    // through dvips put the caron (0xCF) over a letter in Helvetica. The
    // characters are stated from their Unicode names.
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica";
    const struct {
        const char* name;
        std::string font;
        std::vector<std::string> more;
        const char* codes;
        const char* text;
    } cases[] = {
        {"the standard font unembedded",
         helvetica + " >>",
         {},
         "\\140\\256\\317\\341\\365\\373",
         // LEFT SINGLE QUOTATION MARK, f i, CARON, LATIN CAPITAL LETTER AE,
         // SMALL LETTER DOTLESS I, SMALL LETTER SHARP S
         "\u2018fi\u02C7\u00C6\u0131\u00DF"},
        {"a program of the standard encoding", fontWithProgram(""),
         programObjects(type1Program("/Encoding StandardEncoding def")), "\\351\\350",
         "\u00D8\u0141"}, // LATIN CAPITAL LETTER O WITH STROKE, L WITH STROKE
        // Guards: a named encoding, and TrueType fonts.
        {"WinAnsiEncoding named",
         helvetica + " /Encoding /WinAnsiEncoding >>",
         {},
         "\\351\\317",
         "\u00E9\u00CF"},
        {"a TrueType font without an encoding",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",
         {},
         "\\351",
         "\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = pdfOf(
            pageOf(c.font, "BT /F1 12 Tf 72 700 Td (" + std::string(c.codes) + ") Tj ET", c.more));
        const qftest::Extracted e = extractBytes(pdf);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

// ---- maps that leave codes out ------------------------------------------------------------

TEST(DriverFontMaps, CodesAPartialMapLacksGoAsTheFontWithoutIt)
{
    // groff -Tpdf maps only its ligatures and the soft hyphen, with 2-byte
    // source codes for a 1-byte font, and names the rest in Differences;
    // ghostscript's maps leave out a few codes the Differences name. A code
    // the map lacks reads as the font without a map reads it (encoding,
    // Differences, glyph names, the program's encoding); no glyph puts a
    // control into the text.
    const std::string groffMap =
        toUnicodeMap("<0000> <FFFF>", "1 beginbfrange <008c> <008d> [<00660069> <0066006C>] "
                                      "endbfrange");
    const std::string own = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                            "dup 65 /A put\ndup 66 /beta put\ndup 43 /plusmath put\n"
                            "dup 40 /armparenleft put\ndup 200 /internalchar2 put\nreadonly def";
    const struct {
        const char* name;
        std::string font;
        std::string map;
        std::vector<std::string> more;
        const char* codes;
        const char* text;
    } cases[] = {
        {"groff: Differences beside a map of ligatures",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding "
         "/Differences [131 /bullet 140 /fi /fl 144 /dotlessi 156 /lslash] >> >>",
         groffMap,
         {},
         "\\203 \\214\\215 \\220\\234",
         "\u2022 fifl \u0131\u0142"},
        {"ghostscript: glyph names the map leaves out",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Greek /Encoding << /Type /Encoding "
         "/BaseEncoding /WinAnsiEncoding /Differences [97 /alpha /uni03BC /uni1F75 /u1D44F] >> "
         ">>",
         toUnicodeMap("<00> <FF>", "1 beginbfchar <61> <03B1> endbfchar"),
         {},
         "abcd",
         "\u03B1\u03BC\u1F75\U0001D44F"},
        {"the program's own encoding, read once a code the map lacks comes", fontWithProgram(""),
         toUnicodeMap("<00> <FF>", "1 beginbfchar <41> <0041> endbfchar"),
         programObjects(type1Program(own)), "AB", "A\u03B2"},
        // TeX's math and national fonts name ASCII punctuation their own
        // way (plusmath, armparenleft): an ASCII code whose name gives no
        // character reads as itself, any other code as '?'.
        {"names of no character in the program's encoding", fontWithProgram(""),
         toUnicodeMap("<00> <FF>", "1 beginbfchar <41> <0041> endbfchar"),
         programObjects(type1Program(own)), "B+\\(D\\310\\311", "\u03B2+(D??"},
        {"controls from the map go by the glyph's name",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
         "/Differences [65 /fi 67 /uni0085] >> >>",
         toUnicodeMap("<00> <FF>", "3 beginbfchar <41> <0081> <42> <0001> <43> <0085> "
                                   "endbfchar"),
         {},
         "ABC",
         "fiB?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is the object after the others, named before the font's
        // last ">>".
        std::vector<std::string> more = c.more;
        std::string font = c.font;
        font.insert(font.rfind(">>"), "/ToUnicode " + std::to_string(6 + more.size()) + " 0 R ");
        more.push_back(streamObject(c.map));
        const qftest::Extracted e = extractBytes(pdfOf(
            pageOf(font, "BT /F1 12 Tf 72 700 Td (" + std::string(c.codes) + ") Tj ET", more)));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontMaps, AnEmptyDestinationOfAType1FontReadsByItsGlyphName)
{
    // pdfTeX maps the ligatures its glyph-name table lacks to an empty
    // string (f_i of Libertine's T1 fonts): "fichiers" printed "chiers".
    // A shaper's glyph whose cluster another glyph stands for has an empty
    // destination too: TrueType and Type 3 fonts keep it empty.
    const std::string map =
        toUnicodeMap("<00> <FF>", "2 beginbfchar <1B> <> <63> <0063> endbfchar");
    const std::string differences =
        " /Encoding << /Type /Encoding /Differences [27 /f_i 99 /c] >> /ToUnicode 6 0 R";
    const struct {
        const char* name;
        std::string font;
        const char* text;
    } cases[] = {
        {"Type 1", "<< /Type /Font /Subtype /Type1 /BaseFont /Libertine" + differences + " >>",
         "fic"},
        {"TrueType", "<< /Type /Font /Subtype /TrueType /BaseFont /Shaped" + differences + " >>",
         "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(
            pdfOf(pageOf(c.font, "BT /F1 12 Tf 72 700 Td (\\033c) Tj ET", {streamObject(map)})));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontMaps, GroffsPrintsKeepTheGlyphsTheyName)
{
    // groff's two roads to PDF (fixtures/maps/make_maps.sh): gropdf maps
    // only its ligatures, 2-byte source codes over 1-byte codes, and names
    // the bullet, the dotless i and the Polish l in Differences; through
    // PostScript and ps2pdf the same glyphs are named over WinAnsiEncoding
    // without a map. (ghostscript writes some word gaps as character
    // spacing inside one string: only the words are compared here.)
    for (const char* name : {"groff_gropdf.pdf", "groff_ps2pdf.pdf"}) {
        SCOPED_TRACE(name);
        const qftest::Extracted e =
            qftest::extract(kDir + "/maps/" + name, qftest::textInfo("UTF-8"), kDi);
        EXPECT_EQ(e.status, 0);
        const std::string got = text(e);
        for (const char* words : {"The first office workflow: fluffy waffles, efficient staff.",
                                  "\u2022", "Y\u0131ll\u0131k rapor: \u0131l\u0131k s\u00FCt",
                                  "\u0141uk, \u0142\u00F3dka, 12,50 z\u0142.", "Stra\u00DFe",
                                  "\u201Cquoted\u201D text."})
            EXPECT_NE(got.find(words), std::string::npos) << words << "\n" << got;
    }
}

TEST(DriverFontWidths, StandardFontsMeasureTheGlyphsTheirEncodingsName)
{
    // A standard font without a Widths array is measured by the standard
    // metrics of the glyph its encoding names at each code, as groff's
    // pages through ghostscript draw Times with fi at 140 (where Windows'
    // set has Œ, a third of an em wider) and the unembedded fonts of the
    // standard encoding draw quoteright at 39 and fi at 174. The next word
    // is placed where the string really ends plus a gap: a quarter of an
    // em is a word gap, a twentieth none. Times' widths (Adobe's metrics):
    // fi 556, l 278, e 444, s 389, i 278, t 278, quoteright 333, oe 722,
    // u 500, v 500, r 333.
    struct Case {
        const char* what;
        const char* encoding;
        const char* word;
        int width;
        const char* shown;
    } cases[] = {
        {"Differences naming fi at 140", " /Encoding << /Type /Encoding /Differences [140 /fi] >>",
         "\\214les", 556 + 278 + 444 + 389, "files"},
        {"the standard encoding's fi at 174", "", "\\256les", 556 + 278 + 444 + 389, "files"},
        // (read as ASCII's apostrophe, as most producers mean it)
        {"the standard encoding's quoteright at 39", "", "it\\047s", 278 + 278 + 333 + 389,
         "it's"},
        // Windows' own codes keep Windows' glyphs.
        {"WinAnsi oe at 156", " /Encoding /WinAnsiEncoding", "\\234uvre",
         722 + 500 + 500 + 333 + 444, "\u0153uvre"},
    };
    for (const Case& c : cases) {
        for (const double gapEm : {0.25, 0.05}) {
            SCOPED_TRACE(std::string(c.what) + (gapEm > 0.1 ? ", a word gap" : ", no word gap"));
            char move[64];
            std::snprintf(move, sizeof move, "%.3f", (c.width / 1000.0 + gapEm) * 11);
            const std::string pdf = pdfOf(pageOf(
                std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman") + c.encoding +
                    " >>",
                std::string("BT /F1 11 Tf 20 700 Td (") + c.word + ") Tj " + move +
                    " 0 Td (next) Tj ET"));
            const qftest::Extracted e = extractBytes(pdf);
            ASSERT_EQ(e.status, 0);
            EXPECT_NE(text(e).find(std::string(c.shown) + (gapEm > 0.1 ? " next" : "next")),
                      std::string::npos)
                << text(e);
        }
    }
}

TEST(DriverFontWidths, AGlyphOfNegativeWidthDrawsBack)
{
    // A cursive font joins its letters with glyphs drawn back over the
    // letter before them: their Widths entries are negative (some written
    // with a second minus sign inside the number). The strings after such
    // a glyph start where it leaves the pen, a little back, not a page
    // width further on.
    const struct {
        const char* what;
        const char* width;
    } cases[] = {
        {"a negative width", "-40.9"},
        {"a second minus sign inside the number", "-40.-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = pdfOf(pageOf(
            std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Cursive /Encoding "
                        "/WinAnsiEncoding /FirstChar 97 /LastChar 99 /Widths [556 ") +
                c.width + " 500] >>",
            "BT /F1 10 Tf 100 700 Td [(ab) (c)] TJ [( next)] TJ ET"));
        const qftest::Extracted e = extractBytes(pdf);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(text(e), "abc next\r\n");
    }
}

TEST(DriverFontNames, TheRingAccentDrawnBeforeItsLetterComposesWithIt)
{
    // TeX draws a letter its font has no glyph for (u with a ring in a
    // Czech header set in Palladio) accent first and moves back to draw the
    // letter under it. The ring's name reads as the degree sign where no
    // map tells more; drawn over the letter after it, it is the letter's
    // accent. A degree sign the next letter merely follows stays one.
    const struct {
        const char* what;
        const char* shown;
        const char* text;
    } cases[] = {
        {"the letter moved back under the ring", "[(u)-17(\\236)-16(ivatel)-129(\\011)445(u)]",
         "u\u017Eivatel\u016F"},
        {"a degree sign before a letter", "[(20)-17(\\260)-50(C)]", "20\u00B0C"},
    };
    // Codes 9 to 176 (the ring and the degree sign a third of an em wide,
    // the rest half an em).
    std::string widths = "[";
    for (int code = 9; code <= 176; ++code)
        widths += code == 9 || code == 176 ? "333 " : "500 ";
    widths += "]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = pdfOf(pageOf(
            "<< /Type /Font /Subtype /Type1 /BaseFont /QQSEXL+URWPalladioL-Bold /FirstChar 9 "
            "/LastChar 176 /Widths " +
                widths +
                " /Encoding << /Differences [9 /ring 158 /zcaron 176 /degree] >> >>",
            std::string("BT /F1 6 Tf 100 700 Td ") + c.shown + " TJ ET"));
        const qftest::Extracted e = extractBytes(pdf);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverFontMaps, GlyphNamesOfControlsAreNoCharacters)
{
    // A Differences name of a control (uni009E, controlBEL) says nothing
    // of what the glyph draws: '?', as any name of no character.
    const std::string pdf = pdfOf(pageOf(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Names /FirstChar 65 /LastChar 67 /Widths [500 "
        "500 500] /Encoding << /Type /Encoding /Differences [65 /uni009E /controlBEL /u007F] >> "
        ">>",
        "BT /F1 12 Tf 72 700 Td (ABC) Tj ET"));
    const qftest::Extracted e = extractBytes(pdf);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "???\r\n");
}

TEST(DriverFontMaps, CidTrueTypeFontsWithoutAMapReadTheirProgramsCmap)
{
    // As cups-filters' texttopdf prints text: an Identity-H CID TrueType
    // font without a ToUnicode map, the whole font embedded. Its own cmap
    // maps the glyphs back to characters, through the CIDToGIDMap where
    // there is one; a glyph the cmap does not map gives nothing.
    const std::string program = pdftest::programMapping(
        {{'H', 5}, {'i', 6}, {0x0416, 7}, {0x00A0, 8}, {' ', 8}, {'\t', 8}});
    auto doc = [&](const std::string& program, const std::string& cidToGid,
                   const std::string& codes) {
        std::vector<std::string> more = {
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mono /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600" +
                std::string(cidToGid.empty() ? "" : " /CIDToGIDMap 9 0 R") + " >>",
            "<< /Type /FontDescriptor /FontName /Mono /Flags 32 /FontBBox [0 0 1000 1000] "
            "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R "
            ">>",
            streamObject(program, " /Length1 " + std::to_string(program.size())),
        };
        if (!cidToGid.empty())
            more.push_back(streamObject(cidToGid));
        return pdfOf(pageOf("<< /Type /Font /Subtype /Type0 /BaseFont /Mono /Encoding "
                            "/Identity-H /DescendantFonts [6 0 R] >>",
                            "BT /F1 12 Tf 72 700 Td <" + codes + "> Tj ET", more));
    };
    // CIDs 1 to 4 drawn as glyphs 5 to 8.
    const std::string gids("\0\0\0\5\0\6\0\7\0\x08", 10);
    const struct {
        const char* name;
        std::string pdf;
        int status;
        const char* text;
    } cases[] = {
        {"glyph ids as CIDs", doc(program, "", "000500060007000800050009"), 0, "Hi\u0416 H\r\n"},
        {"through the CIDToGIDMap", doc(program, gids, "0001000200030004000100050009"), 0,
         "Hi\u0416 H\r\n"},
        {"a program without a cmap says nothing",
         doc(pdftest::programNaming({"H"}), "", "00050006"), 3003, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(c.pdf);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(text(e), c.text);
    }
}

TEST(DriverFontMaps, EmbeddedTrueTypeSubsetsReadTheEncodingTheyName)
{
    // As PScript5 and Distiller write the ligatures of a TrueType font: a
    // subset of two glyphs, /Encoding /MacRomanEncoding, FirstChar 222,
    // non-symbolic flags, the program's cmap of the (1,0) and (3,0)
    // subtables only. MacRoman has fi at 0xDE and fl at 0xDF, whichever
    // key of the dictionary comes first and whether or not the program is
    // embedded.
    std::string mac, symbol, cmap;
    pdftest::putU16(mac, 0);
    pdftest::putU16(mac, 262);
    pdftest::putU16(mac, 0);
    for (int c = 0; c < 256; ++c)
        mac.push_back(static_cast<char>(c == 0xDE ? 1 : c == 0xDF ? 2 : 0));
    // Format 4: 0xF0DE..0xF0DF to glyphs 1 and 2, and the closing segment.
    for (uint32_t v : {4u, 32u, 0u, 4u, 4u, 1u, 0u, 0xF0DFu, 0xFFFFu, 0u, 0xF0DEu, 0xFFFFu,
                       uint32_t(1 - 0xF0DE) & 0xFFFF, 1u, 0u, 0u})
        pdftest::putU16(symbol, v);
    pdftest::putU16(cmap, 0);
    pdftest::putU16(cmap, 2);
    for (uint32_t platform : {1u, 3u}) {
        pdftest::putU16(cmap, platform);
        pdftest::putU16(cmap, 0);
        pdftest::putU32(cmap, platform == 1 ? 20 : 20 + uint32_t(mac.size()));
    }
    const std::string program = pdftest::trueTypeOf({{"cmap", cmap + mac + symbol}});
    const std::string descriptor =
        "<< /Type /FontDescriptor /FontName /ABCDEF+Calibri /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 625 /StemV 80 /FontFile2 7 0 R >>";
    const std::string file = streamObject(program, " /Length1 " + std::to_string(program.size()));
    const std::string head = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Calibri ";
    const std::string encoding = "/Encoding /MacRomanEncoding /FirstChar 222 /LastChar 223 ";
    const std::string widths = "/Widths [529 529] ";
    const std::string content = "BT /F1 12 Tf 72 700 Td (\\336rst speci\\336c \\337ow) Tj ET";
    const struct {
        const char* name;
        std::string pdf;
    } cases[] = {
        {"the encoding before the descriptor",
         pdfOf(pageOf(head + encoding + "/FontDescriptor 6 0 R " + widths + ">>", content,
                      {descriptor, file}))},
        {"the encoding after the descriptor",
         pdfOf(pageOf(head + "/FontDescriptor 6 0 R " + encoding + widths + ">>", content,
                      {descriptor, file}))},
        {"not embedded", pdfOf(pageOf(head + encoding + widths + ">>", content))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(c.pdf);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), "first specific flow\r\n");
    }
}

// ---- strings -----------------------------------------------------------------------------

TEST(DriverStrings, ABackslashIsAnEscapeOrNothing)
{
    // In a literal string a backslash before a byte that is no escape is
    // dropped (gropdf writes \[u0141 ]); a hex string's bytes are the
    // codes as they are, a backslash byte once (it was doubled for fonts
    // of a simple encoding).
    const std::string pdf = pdfOf(pageOf(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "BT /F1 12 Tf 72 700 Td (a\\\\b \\q \\[u0141 ]) Tj ET BT /F1 12 Tf 72 650 Td <615C62> Tj "
        "ET BT /F1 12 Tf 72 600 Td [(c\\q) <5C64>] TJ ET"));
    const qftest::Extracted e = extractBytes(pdf);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "a\\b q [u0141 ]\r\na\\b\r\ncq\\d\r\n");
}

// ---- Type 3 fonts ---------------------------------------------------------------------------

// A Type 3 font of glyphs 65 and 66 (and 200) whose glyph space is a
// hundredth of text space; widths 50 and 60 are half and six tenths of
// the font size.
std::string type3Font(const std::string& differences, const std::string& extra = "")
{
    return "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 "
           "100] /FirstChar 65 /LastChar 66 /Widths [50 60] /Encoding << /Type /Encoding "
           "/Differences " +
           differences + " >> /CharProcs 6 0 R /Resources << >>" + extra + " >>";
}

std::vector<std::string> type3Glyphs(const std::vector<std::string>& more = {})
{
    std::vector<std::string> objects = {
        "<< /A 7 0 R /B 8 0 R /a65 7 0 R /a66 8 0 R >>",
        streamObject("50 0 d0 0 0 50 70 re f"),
        streamObject("60 0 d0 0 0 60 70 re f"),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

TEST(DriverType3, GlyphsGoThroughTheirEncodingAndWidths)
{
    // A glyph drawn right where the last one ended (72 + 6 + 7.2) joins its
    // word: the widths count in the font's own glyph space.
    const std::string joined = "BT /F1 12 Tf 72 700 Td (AB) Tj ET BT /F1 12 Tf 85.2 700 Td (A) "
                               "Tj ET";
    const std::string map = toUnicodeMap("<00> <FF>", "2 beginbfchar <41> <0416> <42> "
                                                      "<D835DC65> endbfchar");
    const struct {
        const char* name;
        std::string font;
        std::vector<std::string> more;
        std::string content;
        const char* text;
    } cases[] = {
        {"glyph names", type3Font("[65 /A /B]"), {}, joined, "ABA"},
        {"ToUnicode map",
         type3Font("[65 /g1 /g2]", " /ToUnicode 9 0 R"),
         {streamObject(map)},
         joined,
         "\u0416\U0001D465\u0416"},
        // pdfTeX names the glyphs of its bitmap fonts by their codes: ASCII
        // reads as itself; in a font of Latin text (no letters between 0x80
        // and 0xBF, fewer codes from 0xC0 on than ASCII letters) the codes
        // from 0xC0 on are T1's: Latin-1's letters (È) but for four (ß).
        {"glyphs named by their codes",
         type3Font("[65 /a65 /a66 /a67 /a68 200 /a200 215 /a215 255 /a255]"),
         {},
         "BT /F1 12 Tf 72 700 Td (AB\\310\\327\\377) Tj ET",
         "AB\u00C8\u0152\u00DF"},
        // Such a font is no OT1 font: its codes below 0x20 and its signs
        // between 0x80 and 0xBF (Spanish marks, not letters) are T1's.
        {"glyphs named by their codes, T1's quotation marks, ligatures and signs",
         type3Font("[65 /a65 /a66 /a67 /a68 16 /a16 /a17 19 /a19 /a20 /a21 28 /a28 189 /a189 "
                   "200 /a200]"),
         {},
         "BT /F1 12 Tf 72 700 Td (\275\023A\034B\024 \020\310\021) Tj ET",
         "\u00A1\u00ABAfiB\u00BB \u201C\u00C8\u201D"},
        // pdfTeX ends each run of names with the next code's .notdef: no
        // glyph of that code.
        {"glyphs named by their codes, runs closed by .notdef",
         type3Font("[65 /a65 /a66 /a67 /a68 69 /.notdef 161 /.notdef 200 /a200 201 /.notdef]"),
         {},
         "BT /F1 12 Tf 72 700 Td (AB\\310) Tj ET",
         "AB\u00C8"},
        {"glyphs named by their codes, Polish and Turkish letters between 0x80 and 0xBF",
         type3Font("[65 /a65 /a66 /a67 /a68 161 /a161 200 /a200]"),
         {},
         "BT /F1 12 Tf 72 700 Td (AB\\241\\310) Tj ET",
         "AB??"},
        {"glyphs named by their codes, Cyrillic letters from 0xC0 on",
         type3Font("[65 /a65 200 /a200 /a201]"),
         {},
         "BT /F1 12 Tf 72 700 Td (A\\310\\311) Tj ET",
         "A??"},
        // PSTricks' dots as Ghostscript writes its Type 3 font: the names
        // say the shapes (BULLET, WHITE CIRCLE).
        {"dots of PSTricks", type3Font("[65 /Bullet /Circle]"), {},
         "BT /F1 12 Tf 72 700 Td (AB) Tj ET", "\u2022\u25CB"},
        // As Chromium writes them: glyph space upside down, and so is the
        // text matrix.
        {"flipped glyph space",
         "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 -0.001 0 0] /FontBBox [0 120 "
         "1000 -880] /FirstChar 65 /LastChar 66 /Widths [1000 1000] /Encoding << /Type /Encoding "
         "/Differences [65 /g1 /g2] >> /CharProcs 6 0 R /Resources << >> /ToUnicode 9 0 R >>",
         {streamObject(map)},
         "BT /F1 16 Tf 1 0 0 -1 72 100 Tm <41> Tj 16 0 Td <42> Tj 16 0 Td <41> Tj ET",
         "\u0416\U0001D465\u0416"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e =
            extractBytes(pdfOf(pageOf(c.font, c.content, type3Glyphs(c.more))));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

// The page of a bitmap font as pdfTeX writes one: each glyph named for its
// code (a233), widths in hundredths of the size, no map. Glyphs are codes
// and widths, by code. (ghostscript's of dvips's fonts count in pixels
// under a unit matrix.)
std::vector<std::string> bitmapFontPage(const std::vector<std::pair<int, int>>& glyphs,
                                        const std::string& content,
                                        const std::string& matrix = "0.01 0 0 0.01 0 0")
{
    std::string widths, differences, procs;
    const int first = glyphs.front().first, last = glyphs.back().first;
    size_t at = 0;
    for (int c = first; c <= last; ++c) {
        const bool drawn = at < glyphs.size() && glyphs[at].first == c;
        widths += std::to_string(drawn ? glyphs[at].second : 0) + " ";
        if (drawn) {
            const std::string name = "/a" + std::to_string(c);
            differences += std::to_string(c) + " " + name + " ";
            procs += name + " 7 0 R ";
            ++at;
        }
    }
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontMatrix [" + matrix +
        "] /FontBBox [0 0 100 100] /FirstChar " +
        std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + widths +
        "] /Encoding << /Type /Encoding /Differences [" + differences +
        "] >> /CharProcs 6 0 R /Resources << >> >>";
    return pageOf(font, content, {"<< " + procs + ">>", streamObject("50 0 d0 0 0 50 70 re f")});
}

TEST(DriverType3, BitmapFontsOfT1LettersAreToldByTheWidthsOfTheirAccentedLetters)
{
    // Computer Modern's widths of the base letters, in hundredths.
    const std::vector<std::pair<int, int>> latin = {
        {'A', 75}, {'F', 65}, {'L', 63}, {'a', 50}, {'c', 44}, {'e', 44}, {'f', 31},
        {'g', 50}, {'h', 56}, {'i', 28}, {'k', 53}, {'n', 56}, {'o', 50}, {'p', 56},
        {'r', 39}, {'s', 39}, {'t', 39}, {'u', 56}, {'v', 53}};
    auto latinAnd = [&](std::vector<std::pair<int, int>> more) {
        more.insert(more.begin(), latin.begin(), latin.end());
        std::sort(more.begin(), more.end());
        return more;
    };
    auto lines = [](const std::vector<std::string>& words, const char* size = "12") {
        std::string content = std::string("BT /F1 ") + size + " Tf 72 700 Td";
        for (const std::string& w : words)
            content += " (" + w + ") Tj 0 -20 Td";
        return content + " ET";
    };
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> glyphs;
        std::string content;
        const char* text;
        std::string matrix = "0.01 0 0 0.01 0 0";
    } cases[] = {
        // Portuguese and German text in T1, and a table of accents that
        // puts a few Polish and Hungarian letters between 0x80 and 0xBF:
        // each accented letter is as wide as its base letter (ł is drawn
        // wider than l, and ß has no base).
        {"T1 letters between 0x80 and 0xBF as wide as their bases",
         latinAnd({{0x8A, 63},
                   {0xAA, 34},
                   {0xAE, 50},
                   {0xE1, 50},
                   {0xE3, 50},
                   {0xE7, 44},
                   {0xF6, 50},
                   {0xFC, 56},
                   {0xFF, 50}}),
         lines({"espa\\347o", "p\\341gina", "n\\343o", "f\\374r", "k\\366nnen", "Fu\\377noten",
                "\\212\\252\\256"}),
         "espa\u00E7o\r\np\u00E1gina\r\nn\u00E3o\r\nf\u00FCr\r\nk\u00F6nnen\r\n"
         "Fu\u00DFnoten\r\n\u0141\u0142\u0151"},
        // Vietnamese in T5: its vowels stand where T1 has other letters
        // (ờ at T1's í is as wide as o, not as i), and T1 would misread
        // them all.
        {"T5 vowels where T1 has letters of other widths",
         latinAnd({{0xB8, 44}, {0xBB, 44}, {0xED, 50}, {0xF7, 56}}),
         lines({"vi\\273t", "ti\\270ng", "ng\\367\\355i"}), "vi?t\r\nti?ng\r\nng??i"},
        // A script font of its own: joining strokes at 0x80, its long s
        // and c before h below 0x20 (T1's ligatures there), umlauts from
        // 0xC0 on.
        {"a script font's joining strokes where T1 has accented letters",
         latinAnd({{0x1C, 30}, {0x1E, 40}, {0x80, 12}, {0x81, 12}, {0xE4, 50}}),
         lines({"F\\200\\344\\200hn\\036h", "Au\\034\\201ga\\200ng"}), "F???hn?h\r\nAu??ga?ng"},
        // Czech in a font of ISO 8859-2's letters, in a glyph space of
        // pixels (letters hundreds of units wide): ň at T1's ò is as wide
        // as n, ť at T1's ż wider than z.
        {"Czech letters in pixels",
         {{'k', 530}, {'l', 280}, {'n', 560}, {'o', 500}, {'u', 560}, {'y', 530}, {'z', 440},
          {0xBB, 420}, {0xBE, 440}, {0xE8, 440}, {0xF2, 560}, {0xF9, 560}, {0xFD, 530}},
         lines({"\\276lu\\273ou\\350k\\375", "k\\371\\362"}, "0.012"),
         "?lu?ou?k?\r\nk??",
         "1 0 0 1 0 0"},
        // A typewriter font's letters are all as wide (ghostscript's of
        // dvips's fonts draw a hyphen at T1's ŋ).
        {"typewriter letters",
         {{'C', 52}, {'J', 52}, {'a', 52}, {'e', 52}, {'i', 52}, {'m', 52}, {'n', 52}, {'o', 52},
          {'p', 52}, {'r', 52}, {'t', 52}, {0xAD, 52}, {0xE9, 52}},
         lines({"Jean\\255Come", "op\\351ration"}), "Jean?Come\r\nop?ration"},
        // Russian in T2A, among Latin text: fewer codes from 0xC0 on than
        // ASCII letters, none between 0x80 and 0xBF, but в, е and т stand
        // where T1 has â, å and ò, and are not as wide as a and o. Below
        // 0x20 T2A has T1's opening quotation mark, not its guillemet.
        {"T2A letters where T1 has letters of other widths",
         latinAnd({{0x10, 50}, {0x13, 50}, {0xE2, 47}, {0xE5, 44}, {0xF2, 44}}),
         lines({"\\342\\345\\362", "\\345n", "\\020\\023"}), "???\r\n?n\r\n\u201C?"},
        // OT1 has no codes past 0x7F, and its ligatures below 0x20 are not
        // T1's.
        {"OT1 text", latinAnd({{0x0B, 59}, {0x0C, 56}}), lines({"\\013\\014"}), "??"},
        // The text companion font: signs between 0x80 and 0xBF, no letters.
        {"symbols", {{0x88, 44}, {0xA9, 75}, {0xB0, 67}}, lines({"\\210\\251\\260"}), "???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e =
            extractBytes(pdfOf(bitmapFontPage(c.glyphs, c.content, c.matrix)));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

// A typewriter bitmap font as pdfTeX writes one: glyphs named for their
// codes, all as wide, each glyph's procedure opening with its box (d1,
// its bitmap's edges): code, left and right edge, in hundredths.
std::vector<std::string> typewriterFontPage(const std::vector<std::array<int, 3>>& glyphs,
                                            const std::string& content)
{
    std::string widths, differences, procs;
    std::vector<std::string> objects = {""};
    const int first = glyphs.front()[0], last = glyphs.back()[0];
    size_t at = 0;
    for (int c = first; c <= last; ++c) {
        const bool drawn = at < glyphs.size() && glyphs[at][0] == c;
        widths += drawn ? "52 " : "0 ";
        if (!drawn)
            continue;
        const std::string name = "/a" + std::to_string(c);
        differences += std::to_string(c) + " " + name + " ";
        procs += name + " " + std::to_string(6 + objects.size()) + " 0 R ";
        objects.push_back(streamObject("52 0 " + std::to_string(glyphs[at][1]) + " 0 " +
                                       std::to_string(glyphs[at][2]) + " 60 d1 0 0 10 10 re f"));
        ++at;
    }
    objects[0] = "<< " + procs + ">>";
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100] "
        "/FirstChar " +
        std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + widths +
        "] /Encoding << /Type /Encoding /Differences [" + differences +
        "] >> /CharProcs 6 0 R /Resources << >> >>";
    return pageOf(font, content, objects);
}

TEST(DriverType3, TypewriterBitmapFontsOfT1LettersAreToldByTheBoxesOfTheirAccentedLetters)
{
    // Computer Modern Typewriter's letters, each at its own place in the
    // cell: an accented letter's box spans its base letter's.
    const std::vector<std::array<int, 3>> letters = {
        {'a', 4, 44}, {'f', 6, 40}, {'r', 3, 41}, {'u', 1, 43}, {'y', 2, 42}};
    auto lettersAnd = [&](std::vector<std::array<int, 3>> more) {
        more.insert(more.begin(), letters.begin(), letters.end());
        std::sort(more.begin(), more.end());
        return more;
    };
    const char* const content = "BT /F1 12 Tf 72 700 Td (f\\374r) Tj 0 -20 Td (\\270\\344\\377) "
                                "Tj ET";
    const struct {
        const char* name;
        std::vector<std::array<int, 3>> glyphs;
        const char* text;
    } cases[] = {
        // German in T1, and a ÿ between 0x80 and 0xBF.
        {"T1 letters over their bases",
         lettersAnd({{0xB8, 2, 42}, {0xE4, 4, 44}, {0xFC, 1, 43}, {0xFF, 3, 40}}),
         "f\u00FCr\r\n\u00FF\u00E4\u00DF"},
        // An acute that stands out past its letter's right edge.
        {"T1 letters whose accents pass their bases' edges",
         lettersAnd({{0xB8, 2, 42}, {0xE4, 3, 45}, {0xFC, 1, 44}, {0xFF, 3, 40}}),
         "f\u00FCr\r\n\u00FF\u00E4\u00DF"},
        // Another encoding's letter at T1's ÿ, over a.
        {"a letter over another base",
         lettersAnd({{0xB8, 4, 44}, {0xE4, 4, 44}, {0xFC, 1, 43}, {0xFF, 3, 40}}),
         "f?r\r\n???"},
        // Russian in T2A: д, ь and я at T1's ä, ü and ß, д and ь not over
        // T1's bases, and no code between 0x80 and 0xBF (the font has no
        // glyph at 0xB8).
        {"T2A letters over other bases", lettersAnd({{0xE4, 1, 45}, {0xFC, 4, 42}, {0xFF, 2, 43}}),
         "f?r\r\n\u00B8??"},
        // A hyphen at T1's ŋ (no letter over a base) beside letters that are.
        {"a sign between 0x80 and 0xBF",
         lettersAnd({{0xAD, 10, 35}, {0xB8, 2, 42}, {0xE4, 4, 44}, {0xFC, 1, 43}, {0xFF, 3, 40}}),
         "f?r\r\n???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(pdfOf(typewriterFontPage(c.glyphs, content)));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverType3, GapsAreMeasuredByTheEmOfTheGlyphs)
{
    // ghostscript writes dvips's bitmap fonts with their glyph space in the
    // bitmaps' pixels under a unit matrix, set at the size of one pixel
    // (0.12 at 600 dpi): a letter is some 45 sizes wide, and the pixel or
    // two it moves a glyph to keep to the grid is no word gap (a 10-point
    // word gap is some 27 pixels). A font whose glyphs are two sizes wide
    // (signs, boxes) keeps the size it is set at.
    auto font = [](const char* matrix, const char* widths) {
        return std::string("<< /Type /Font /Subtype /Type3 /FontMatrix ") + matrix +
               " /FontBBox [0 0 1000 1000] /FirstChar 65 /LastChar 69 /Widths " + widths +
               " /Encoding << /Type /Encoding /Differences [65 /A /B /C /D /E] >> "
               "/CharProcs 6 0 R /Resources << >> >>";
    };
    const std::vector<std::string> glyphs = {
        "<< /A 7 0 R /B 7 0 R /C 7 0 R /D 7 0 R /E 7 0 R >>",
        streamObject("40 0 d0 0 0 40 60 re f"),
    };
    const struct {
        const char* name;
        std::string font;
        const char* content;
        const char* text;
    } cases[] = {
        {"pixels of a 600 dpi bitmap",
         font("[1 0 0 -1 0 0]", "[40 48 46 50 38]"),
         "BT /F1 0.12 Tf 1 0 0 -1 72 700 Tm [(ABC)-1998.7(DE)-27000(AB)-4.98(C)] TJ ET",
         "ABCDE ABC"},
        // At 2,400 dpi a letter is some 180 pixels, widths past 65,535
        // thousandths of text space; each glyph placed after the one before
        // by its width.
        {"pixels of a 2400 dpi bitmap placed one by one",
         font("[1 0 0 -1 0 0]", "[160 192 184 200 152]"),
         "BT /F1 0.03 Tf 1 0 0 -1 72 700 Tm (A) Tj 4.8 0 Td (B) Tj 5.76 0 Td (C) Tj 5.52 0 Td "
         "(D) Tj 6 0 Td (E) Tj 7.8 0 Td (A) Tj 4.8 0 Td (B) Tj 5.76 0 Td (C) Tj ET",
         "ABCDE ABC"},
        {"wide signs in thousandths",
         font("[0.001 0 0 0.001 0 0]", "[2000 2000 2000 2000 2000]"),
         "BT /F1 10 Tf 72 700 Td [(AB)-300(C)] TJ ET",
         "AB C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(pdfOf(pageOf(c.font, c.content, glyphs)));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(DriverType3, AFontOfAFewPixelGlyphsTakesTheEmOfTheDocumentsPixelFont)
{
    // Three wide glyphs (a font of large delimiters) tell little of the em:
    // the font takes that of the document's pixel font of most glyphs, ten
    // letters 44 pixels wide (an em of 88). A gap of 0.15 of that em after
    // the letters is a word gap, not a kern under an em of 146 pixels.
    auto font = [](const char* last, const char* widths, const char* names) {
        return std::string("<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] "
                           "/FontBBox [0 0 1000 1000] /FirstChar 65 /LastChar ") +
               last + " /Widths " + widths + " /Encoding << /Type /Encoding /Differences [65 " +
               names + "] >> /CharProcs 6 0 R /Resources << >> >>";
    };
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        "/F2 8 0 R >> >> /Contents 5 0 R >>",
        font("74", "[44 44 44 44 44 44 44 44 44 44]", "/A /B /C /D /E /F /G /H /I /J"),
        streamObject("BT /F1 0.12 Tf 1 0 0 -1 72 700 Tm (ABC) Tj /F2 0.12 Tf [-13200 (A)] TJ ET"),
        "<< /A 7 0 R /B 7 0 R /C 7 0 R /D 7 0 R /E 7 0 R /F 7 0 R /G 7 0 R /H 7 0 R /I 7 0 R "
        "/J 7 0 R >>",
        streamObject("40 0 d0 0 0 40 60 re f"),
        font("67", "[73 73 73]", "/A /B /C"),
    };
    const qftest::Extracted e = extractBytes(pdfOf(objects));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "ABC A\r\n");
}

TEST(DriverType3, ChromiumPrintsEastAsianTextWithType3Fonts)
{
    // Chromium's print of an HTML page in Japanese, Chinese and Korean
    // (fixtures/type3/make_type3.sh): a Type 3 font for every few glyphs.
    const qftest::Extracted e =
        qftest::extract(kDir + "/type3/chromium_cjk.pdf", qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "四半期売上報告書\r\n季度销售报告\r\n분기별 판매 보고서\r\n");
}

// ---- characters beyond the Basic Multilingual Plane ----------------------------------------

// The text as the filter writes it in the named output set: 16- and
// 32-bit units little-endian unless the set's name says otherwise.
std::string encoded(const std::string& utf8, const std::string& set)
{
    const std::string icuSet = set == "UTF-16" ? "UTF-16LE" : set == "UTF-32" ? "UTF-32LE" : set;
    UErrorCode err = U_ZERO_ERROR;
    std::string out(utf8.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(icuSet.c_str(), "UTF-8", &out[0], int32_t(out.size()),
                                   utf8.data(), int32_t(utf8.size()), &err);
    EXPECT_TRUE(U_SUCCESS(err)) << set;
    out.resize(U_SUCCESS(err) ? size_t(n) : 0);
    return out;
}

TEST(DriverBeyondTheBmp, CharactersStayWholeInEveryUnicodeOutput)
{
    // 𝑥 and 𝑎 (mathematical italic letters, as unicode-math sets a formula)
    // and 𠀋 (CJK Extension B), through a CID font's ToUnicode map (a pair
    // in bfchar, a range from a pair, an array of pairs), a simple font's
    // map, and glyph names.
    const std::string cidMap =
        toUnicodeMap("<0000> <FFFF>", "1 beginbfchar <0001> <D835DC65> endbfchar\n"
                                      "1 beginbfrange <0002> <0003> <D835DC4E> endbfrange\n"
                                      "1 beginbfrange <0004> <0004> [<D840DC0B>] endbfrange");
    const std::string cid =
        pdfOf(pageOf("<< /Type /Font /Subtype /Type0 /BaseFont /Math /Encoding /Identity-H "
                     "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
                     "BT /F1 12 Tf 1 0 0 1 72 700 Tm <0001> Tj 1 0 0 1 100 700 Tm <0002> Tj ET "
                     "BT /F1 12 Tf 72 680 Td <0004> Tj ET",
                     {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Math /CIDSystemInfo << "
                      "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 >>",
                      streamObject(cidMap)}));
    const std::string simpleMap =
        toUnicodeMap("<00> <FF>", "2 beginbfchar <41> <D835DC65> <42> <D840DC0B> endbfchar");
    const std::string simple =
        pdfOf(pageOf("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
                     "BT /F1 12 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 100 700 Tm (A) Tj ET "
                     "BT /F1 12 Tf 72 680 Td (B) Tj ET",
                     {streamObject(simpleMap)}));
    const std::string names = pdfOf(
        pageOf("<< /Type /Font /Subtype /Type1 /BaseFont /Names /FirstChar 65 /LastChar 66 "
               "/Widths [600 600] /Encoding << /Type /Encoding /Differences [65 /u1D465 /u2000B] "
               ">> >>",
               "BT /F1 12 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 100 700 Tm (A) Tj ET "
               "BT /F1 12 Tf 72 680 Td (B) Tj ET"));
    const struct {
        const char* name;
        std::string pdf;
        std::string first, second;
    } docs[] = {
        {"CID font map", cid, "\U0001D465 \U0001D44E", "\U0002000B"},
        {"simple font map", simple, "\U0001D465 \U0001D465", "\U0002000B"},
        {"glyph names", names, "\U0001D465 \U0001D465", "\U0002000B"},
    };
    for (const auto& d : docs) {
        for (const char* set : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "UTF-32", "GB18030"}) {
            SCOPED_TRACE(std::string(d.name) + " in " + set);
            const qftest::Extracted e = extractBytes(d.pdf, set);
            EXPECT_EQ(e.status, 0);
            for (const std::string& line : {d.first, d.second}) {
                const std::string want = encoded(line, set);
                ASSERT_FALSE(want.empty());
                EXPECT_NE(e.bytes.find(want), std::string::npos) << line;
            }
        }
        // A set that cannot hold them writes one substitute a character,
        // never one for each half of its surrogate pair.
        SCOPED_TRACE(std::string(d.name) + " in ISO-8859-1");
        const qftest::Extracted e = extractBytes(d.pdf, "ISO-8859-1");
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.bytes, "? ?\r\n?\r\n");
    }
}

} // namespace
