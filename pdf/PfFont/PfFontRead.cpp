// Font records and their loading: the "Font" resource dictionary reader
// (one record per font object, shared by every page that names it), the
// two-pass font dictionary reader, the descriptor, widths, descendant
// (CID) font and W arrays, and the release of a record.
#include "PdfFont.h"
#include "PdfPage.h"
#include "pdfres.h"
#include "pffont_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace DER_OVOZOZUZU {

namespace {

// Widths arrays are refused above this many entries (a code is 16 bits at
// most), so a damaged FirstChar/LastChar pair cannot ask for gigabytes.
constexpr int64_t kMaxWidthSpan = 65536;

FontTD* lastFont(WorkInfoTD* work)
{
    return work->fontList.empty() ? nullptr : work->fontList.back();
}

int readIntValue(WorkInfoTD* work, int32_t& out)
{
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    out = toInt(t);
    return PF_OK;
}

// Skips one value: a dictionary up to its matching ">>", else the token and
// the two that follow it (a reference's generation and "R").
int skipFontValue(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "<<"))
        return skipDictionary(work);
    for (int i = 0; i < 2; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
    }
    return PF_OK;
}

int versionFlag(const WorkInfoTD* work)
{
    const char* v = work->pageInfo.info.version;
    if (std::strcmp(v, "1.4") == 0)
        return 2;
    if (std::strcmp(v, "1.5") == 0)
        return 4;
    if (std::strcmp(v, "1.6") == 0)
        return 8;
    if (std::strcmp(v, "1.7") == 0)
        return 16;
    return 1;
}

bool equals(const BinaryBuffer& b, const char* s)
{
    return std::strcmp(b.c_str(), s) == 0;
}

// The codes a font's dictionary leaves open (neither its encoding nor its
// Differences give them), noted for its program's encoding.
bool codeOpen(const FontTD* font, int c)
{
    const uint16_t* text = nullptr;
    return font->codeTable[c] == 0 && CodeTextOf(font, c, &text) == 0;
}

void noteProgramCodes(FontTD* font)
{
    font->programCodes.assign(256, false);
    bool any = false;
    for (int c = 0; c < 256; ++c) {
        if (codeOpen(font, c)) {
            font->programCodes[size_t(c)] = true;
            any = true;
        }
    }
    if (!any)
        font->programCodes.clear();
}

// T1's letters beyond ASCII that are a base letter under (or over) an
// accent, by their base: such a glyph is as wide as its base letter (0 for
// the codes of no such letter, and for the few drawn wider than their
// base: the caron beside d and l, the stroke through l, ï).
constexpr char kT1Bases[] = "AACCDEEGLLLNN\0ORRSSSTTUUYZZZ\0Id\0"     // 0x80..0x9F
                            "aacc\0eegl\0\0nn\0orrssstt"              // 0xA0..0xB5
                            "uuyzzz\0\0\0\0"                          // 0xB6..0xBF
                            "AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUY\0\0"    // 0xC0..0xDF
                            "aaaaaa\0ceeeeiii\0\0nooooo\0ouuuuy\0\0"; // 0xE0..0xFF
static_assert(sizeof kT1Bases == 0x81, "one base a code from 0x80 on");

// What a bitmap font's letters beyond ASCII say of T1: a letter unlike
// its base where T1 places it (unlike), none with its base in the font
// (untold), or each such letter like its base (alike).
enum class T1Letters { unlike, untold, alike };

// Whether a typewriter font's accented letters, whose widths are all
// alike, are drawn over their base letters where T1 places them: a
// glyph's box (its d1 operator) spans its base letter's horizontally,
// the accent above or below it (an acute may stand out past a narrow
// letter's edge: é's box may pass e's). Every letter and its base the
// font has count, and a glyph that leaves part of its base's span open
// tells the font is no T1 font (Cyrillic б, в at T1's á, â are narrower
// than a). (pdfTeX's bitmap fonts have such boxes: their bitmaps' edges.)
T1Letters lettersOverTheirBases(WorkInfoTD* work, const FontTD* font, const bool named[256])
{
    if (font->charProcsRef.objNum < 1)
        return T1Letters::untold;
    std::vector<std::string> names;
    std::vector<int> codes;
    auto add = [&](int c) {
        if (std::find(codes.begin(), codes.end(), c) != codes.end())
            return;
        const EncodingCodeTD* slots = font->info.differences.slots();
        for (size_t i = 0; i < FontDifferences::kSlots && slots[i].name[0]; ++i) {
            if (slots[i].code == c) {
                names.emplace_back(slots[i].name);
                codes.push_back(c);
                return;
            }
        }
    };
    for (int c = 0x80; c < 0x100; ++c) {
        const int base = static_cast<unsigned char>(kT1Bases[c - 0x80]);
        if (base != 0 && named[c] && named[base]) {
            add(c);
            add(base);
        }
    }
    std::vector<bool> found;
    std::vector<std::pair<float, float>> extents;
    Type3GlyphExtents(work, font, names, found, extents);
    auto extentOf = [&](int c, std::pair<float, float>* e) {
        const size_t i = size_t(std::find(codes.begin(), codes.end(), c) - codes.begin());
        if (i >= codes.size() || !found[i])
            return false;
        *e = extents[i];
        return true;
    };
    int agree = 0;
    for (int c = 0x80; c < 0x100; ++c) {
        const int base = static_cast<unsigned char>(kT1Bases[c - 0x80]);
        // Each glyph between 0x80 and T1's signs must be a letter over its
        // base: the hyphen that ghostscript's of dvips's typewriter fonts
        // draw at T1's ŋ is none.
        const bool middle = c < 0xBD && c != 0x9F;
        std::pair<float, float> e, b;
        if (!named[c])
            continue;
        if (base == 0 || !named[base] || !extentOf(c, &e) || !extentOf(base, &b)) {
            if (middle)
                return T1Letters::unlike;
            continue;
        }
        if (e.first > b.first || e.second < b.second)
            return T1Letters::unlike;
        ++agree;
    }
    return agree > 0 ? T1Letters::alike : T1Letters::untold;
}

// Whether a bitmap font's accented letters are as wide as their base
// letters where T1 places them: the font draws T1's letters there, and not
// another encoding's (T5 has Vietnamese vowels where T1 has Polish and
// Czech letters, a script font of its own may keep joining strokes there).
// Every letter and its base the font has counts; one of another width
// tells the font is no T1 font. (ghostscript's of dvips's typewriter
// fonts draw a hyphen at 0xAD, T1's ŋ.)
T1Letters lettersAsWideAsTheirBases(WorkInfoTD* work, const FontTD* font, const bool named[256])
{
    // The widths as written: those scaled to thousandths of text space
    // stop at 65535, where a glyph space in pixels puts most letters.
    const std::vector<float>& widths = font->type3Widths;
    auto width = [&](int c, float* w) {
        const int64_t i = int64_t(c) - font->widthsFirst;
        if (i < 0 || i >= int64_t(widths.size()) || !(widths[size_t(i)] != 0))
            return false;
        *w = widths[size_t(i)];
        return true;
    };
    // A typewriter font's letters are all as wide as each other: its
    // widths tell nothing.
    float first = 0;
    bool varied = false;
    for (int c = 'A'; c <= 'z' && !varied; ++c) {
        float w = 0;
        if ((c <= 'Z' || c >= 'a') && named[c] && width(c, &w)) {
            varied = first != 0 && w != first;
            first = first != 0 ? first : w;
        }
    }
    if (!varied)
        return lettersOverTheirBases(work, font, named);
    int agree = 0;
    for (int c = 0x80; c < 0x100; ++c) {
        const int base = static_cast<unsigned char>(kT1Bases[c - 0x80]);
        float w = 0, b = 0;
        if (base == 0 || !named[c] || !named[base] || !width(c, &w) || !width(base, &b))
            continue;
        if (w != b)
            return T1Letters::unlike;
        ++agree;
    }
    return agree > 0 ? T1Letters::alike : T1Letters::untold;
}

// A bitmap (Type 3) font whose glyphs are named for their codes alone
// (pdfTeX names them a233 and writes no map) leaves its codes beyond ASCII
// '?': the TeX encodings disagree there. The T1 encoding of Latin text
// agrees with Latin-1 on the letters from 0xC0 on (but for 0xD7, 0xDF,
// 0xF7 and 0xFF); Polish, Turkish and Vietnamese (T1, T5) draw letters
// between 0x80 and 0xBF too, Cyrillic (T2A) more letters from 0xC0 on than
// ASCII's. A font of fewer codes from 0xC0 on than ASCII letters, whose
// accented letters are as wide as their base letters where T1 has them
// (Cyrillic letters there are not: в at â, е at å), and of none of those
// codes between 0x80 and 0xBF or of at least one such letter with its
// base in the font, reads those as T1's letters, and the rest of T1 that
// other readers of such fonts print as raw codes or as Latin-1's: its
// signs between 0x80 and 0xBF, its four letters from 0xC0 on that Latin-1
// does not have there (Œ, SS, œ, ß), and its codes below 0x20.
// (Portuguese and German text set in T1 takes a Czech or Hungarian name,
// a table of accents, between 0x80 and 0xBF.)
void readLatinLettersOfBitmapFont(WorkInfoTD* work, FontTD* font)
{
    const EncodingCodeTD* slots = font->info.differences.slots();
    if (font->kind != 3 || !slots)
        return;
    int letters = 0, middle = 0, high = 0;
    bool named[256] = {};
    for (size_t i = 0; i < FontDifferences::kSlots && slots[i].name[0]; ++i) {
        const int32_t c = slots[i].code;
        // pdfTeX closes each run of names with the next code's .notdef.
        if (std::strcmp(slots[i].name, ".notdef") == 0)
            continue;
        if (c >= 0 && c < 256)
            named[c] = true;
        letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // T1's signs there (section, the Spanish marks, sterling) are no
        // letters of another language.
        middle += c >= 0x80 && c < 0xC0 && c != 0x9F && c < 0xBD;
        high += c >= 0xC0 && c < 0x100;
    }
    if (high == 0 || high >= letters)
        return;
    const T1Letters fit = lettersAsWideAsTheirBases(work, font, named);
    if (middle > 0 && fit != T1Letters::alike)
        return;
    // A font whose letters from 0xC0 on are not T1's (Cyrillic, T2A) keeps
    // them '?' and reads only the codes below 0x20 that T2A shares with T1:
    // the Latin names of a Russian text are accented there.
    const bool latin = fit != T1Letters::unlike;
    const uint16_t* text = nullptr;
    auto open = [&](int c) {
        return named[c] && font->codeTable[c] == '?' && CodeTextOf(font, c, &text) == 0;
    };
    for (int c = 0xC0; c < 0x100 && latin; ++c) {
        if (c != 0xD7 && c != 0xDF && c != 0xF7 && c != 0xFF && open(c))
            font->codeTable[c] = static_cast<unsigned char>(c);
    }
    // Such a font is no OT1 font (which has no codes past 0x7F): its codes
    // below 0x20 are T1's accents, quotation marks, dashes and ligatures.
    // T2A has others at 0x0D to 0x0F and 0x12 to 0x14 (Cyrillic accents,
    // angle brackets).
    constexpr uint32_t kNotT2A = 0x7u << 0x0D | 0x7u << 0x12;
    static const char* const kT1Low[0x20] = {
        "grave",         "acute",          "circumflex",     "tilde",
        "dieresis",      "hungarumlaut",   "ring",           "caron",
        "breve",         "macron",         "dotaccent",      "cedilla",
        "ogonek",        "quotesinglbase", "guilsinglleft",  "guilsinglright",
        "quotedblleft",  "quotedblright",  "quotedblbase",   "guillemotleft",
        "guillemotright", "endash",        "emdash",         nullptr,
        nullptr,         "dotlessi",       "dotlessj",       "ff",
        "fi",            "fl",             "ffi",            "ffl"};
    // Its letters between 0x80 and 0xBF, capitals first.
    static const char* const kT1Middle[0x3D] = {
        "Abreve",        "Aogonek",       "Cacute",        "Ccaron",
        "Dcaron",        "Ecaron",        "Eogonek",       "Gbreve",
        "Lacute",        "Lcaron",        "Lslash",        "Nacute",
        "Ncaron",        "Eng",           "Ohungarumlaut", "Racute",
        "Rcaron",        "Sacute",        "Scaron",        "Scedilla",
        "Tcaron",        "Tcedilla",      "Uhungarumlaut", "Uring",
        "Ydieresis",     "Zacute",        "Zcaron",        "Zdotaccent",
        "IJ",            "Idotaccent",    "dcroat",        nullptr,
        "abreve",        "aogonek",       "cacute",        "ccaron",
        "dcaron",        "ecaron",        "eogonek",       "gbreve",
        "lacute",        "lcaron",        "lslash",        "nacute",
        "ncaron",        "eng",           "ohungarumlaut", "racute",
        "rcaron",        "sacute",        "scaron",        "scedilla",
        "tcaron",        "tcedilla",      "uhungarumlaut", "uring",
        "ydieresis",     "zacute",        "zcaron",        "zdotaccent",
        "ij"};
    static const struct {
        int c;
        const char* name;
    } kT1Signs[] = {{0x9F, "section"}, {0xBD, "exclamdown"}, {0xBE, "questiondown"},
                    {0xBF, "sterling"},   {0xD7, "OE"},         {0xDF, "S_S"},
                    {0xF7, "oe"},         {0xFF, "germandbls"}};
    for (int c = 0; c < 0x20; ++c) {
        if (kT1Low[c] && open(c) && (latin || !(kNotT2A >> c & 1)))
            SetCodeName(font, c, kT1Low[c]);
    }
    if (!latin)
        return;
    for (int c = 0x80; c < 0xBD; ++c) {
        if (kT1Middle[c - 0x80] && open(c))
            SetCodeName(font, c, kT1Middle[c - 0x80]);
    }
    for (const auto& sign : kT1Signs) {
        if (open(sign.c))
            SetCodeName(font, sign.c, sign.name);
    }
}

// FreeHand converts the TrueType fonts it draws text with into Type 1
// fonts of its own (Gen_Times-New-Roman) and names every glyph MT and the
// decimal code it sits at in the encoding the font names (MT97 at 97 under
// WinAnsiEncoding): such a name says no more than its code, which reads as
// that encoding reads it. Names of codes in other forms are left as they
// are: LaTeX's symbol fonts (LASY, LCIRCLE, LINE) name their glyphs a50 at
// 50, and Korean fonts cut into 256-glyph pieces name theirs c57 at 0x57,
// where no encoding's letter is drawn.
void readGlyphsNamedByTheirCodes(FontTD* font)
{
    const EncodingCodeTD* slots = font->info.differences.slots();
    if ((font->kind != 2 && font->kind != 4) || !slots)
        return;
    const unsigned char* table = equals(font->encoding.name, "WinAnsiEncoding")    ? WINANSI_ENCODING
                                 : equals(font->encoding.name, "MacRomanEncoding") ? MACROMAN_ENCODING
                                 : equals(font->encoding.name, "StandardEncoding") ? STANDARD_ENCODING
                                                                                   : nullptr;
    if (!table)
        return;
    bool byCode[256] = {};
    bool any = false;
    for (size_t i = 0; i < FontDifferences::kSlots && slots[i].name[0]; ++i) {
        const char* name = slots[i].name;
        if (std::strcmp(name, ".notdef") == 0)
            continue;
        const int32_t c = slots[i].code;
        if (c < 0 || c > 255 || std::strncmp(name, "MT", 2) != 0)
            return;
        int64_t number = 0;
        size_t k = 2;
        for (; name[k] >= '0' && name[k] <= '9' && k < 6; ++k)
            number = number * 10 + (name[k] - '0');
        if (k == 2 || name[k] != 0 || number != c)
            return;
        byCode[c] = any = true;
    }
    if (!any)
        return;
    const uint16_t* text = nullptr;
    for (int c = 0; c < 256; ++c) {
        if (byCode[c] && font->codeTable[c] == '?' && CodeTextOf(font, c, &text) == 0)
            font->codeTable[c] = table[c] ? table[c] : '?';
    }
}

// PSTricks draws the dots of its plots (dotstyle) with a font of its own,
// PSTricksDotFont, whose glyph names say their shapes (Bullet, Circle,
// SolidTriangle, BoldAdd): no glyph list has them, so they read '?'. Such
// a font by that name, or a Type 3 font (Ghostscript writes PSTricks' own
// Type 3 font without a name), reads them as the shapes' characters (in a
// Type 3 font they read as their codes' ASCII, b for the Bullet). The
// octagons have none of their own in Unicode and stay as they were.
void readDotsOfPSTricks(FontTD* font)
{
    static const struct {
        const char* name;
        uint16_t c;
    } kDots[] = {
        {"Add", 0x002B},           {"Asterisk", 0x002A},      {"BOplus", 0x2295},
        {"BOtimes", 0x2297},       {"Bar", 0x007C},           {"BoldAdd", 0x002B},
        {"BoldAsterisk", 0x002A},  {"BoldBar", 0x007C},       {"BoldCircle", 0x25CB},
        {"BoldDiamond", 0x25C7},   {"BoldHexagon", 0x2B21},   {"BoldMul", 0x00D7},
        {"BoldPentagon", 0x2B20},  {"BoldSquare", 0x25A1},    {"BoldTriangle", 0x25B3},
        {"Bullet", 0x2022},        {"Circle", 0x25CB},        {"Diamond", 0x25C7},
        {"Hexagon", 0x2B21},       {"Mul", 0x00D7},           {"Oplus", 0x2295},
        {"Otimes", 0x2297},        {"Pentagon", 0x2B20},      {"SolidAsterisk", 0x002A},
        {"SolidDiamond", 0x25C6},  {"SolidHexagon", 0x2B22},  {"SolidOplus", 0x2295},
        {"SolidOtimes", 0x2297},   {"SolidPentagon", 0x2B1F}, {"SolidSquare", 0x25A0},
        {"SolidTriangle", 0x25B2}, {"Square", 0x25A1},        {"Triangle", 0x25B3},
    };
    static const char kFont[] = "PSTricksDotFont";
    const EncodingCodeTD* slots = font->info.differences.slots();
    const char* name = font->baseFont.c_str();
    const size_t n = font->baseFont.length(), k = sizeof kFont - 1;
    const bool named =
        n >= k && std::strcmp(name + n - k, kFont) == 0 && (n == k || name[n - k - 1] == '+');
    if (!slots || !(named || font->kind == 3))
        return;
    const uint16_t* text = nullptr;
    for (size_t i = 0; i < FontDifferences::kSlots && slots[i].name[0]; ++i) {
        const int32_t c = slots[i].code;
        // A Type 3 font's name of no character reads its code by ASCII there
        // (0): the name says more.
        const bool open =
            c >= 0 && c < 256 &&
            (font->codeTable[c] == '?' || (font->kind == 3 && font->codeTable[c] == 0));
        if (!open || CodeTextOf(font, c, &text) != 0)
            continue;
        for (const auto& dot : kDots) {
            if (std::strcmp(slots[i].name, dot.name) == 0) {
                NamedGlyph glyph;
                glyph.given = true;
                glyph.count = 1;
                glyph.units[0] = dot.c;
                SetCodeText(font, c, glyph);
                break;
            }
        }
    }
}

// The Symbol font by its name (Symbol, or a style of it: Symbol,Bold), as
// documents name it that do not embed it; Windows names it SymbolMT.
bool symbolFont(const BinaryBuffer& baseFont)
{
    const char* n = baseFont.c_str();
    const size_t k = std::strncmp(n, "SymbolMT", 8) == 0 ? 8
                     : std::strncmp(n, "Symbol", 6) == 0 ? 6
                                                         : 0;
    return k > 0 && (n[k] == 0 || n[k] == ',');
}

// Gives the codes the dictionary leaves open what the program's own
// encoding names them.
void applyProgramEncoding(FontTD* font, const FontProgramTD& program, bool compact)
{
    for (int c = 0; c < 256; ++c) {
        const NamedGlyph& named = program.encoding[size_t(c)];
        if (!named.given || !codeOpen(font, c))
            continue;
        if (named.byte != 0 || named.count != 0 || !compact) {
            SetCodeText(font, c, named);
        } else {
            // A compact program's name of no character (char68 in the
            // METAFONT logo font, a coat of arms in a picture font) says
            // nothing the code does not: the code reads as the engine's
            // code set reads it, as it did before compact programs' own
            // encodings were read and as other readers print it. (A Type 1
            // program's such names have long read '?', and still do.)
            font->codeTable[c] = STANDARD_ENCODING[c] ? STANDARD_ENCODING[c] : '?';
        }
    }
}

} // namespace

void FontInfoRecord::publish(FontInfoTD& out) const
{
    out = FontInfoTD();
    out.flags = flags;
    std::memcpy(out.baseFontName, baseFontName, sizeof out.baseFontName);
    std::memcpy(out.subtypeName, subtypeName, sizeof out.subtypeName);
    out.ascent = ascent;
    out.dw2Position = dw2Position;
    out.dw2Advance = dw2Advance;
    out.fontFileKind = fontFileKind;
    out.fontProgram = fontProgram;
    out.descriptorMark = descriptorMark;
    out.textKind = textKind;
    std::memcpy(out.encodingName, encodingName, sizeof out.encodingName);
    if (const EncodingCodeTD* names = differences.slots())
        std::copy(names, names + FontDifferences::kSlots, out.differences);
    std::memcpy(out.fontBBox, fontBBox, sizeof out.fontBBox);
    std::memcpy(out.fontMatrix, fontMatrix, sizeof out.fontMatrix);
    out.cidToGidMap = cidToGidMap;
}

void FreeFontTD(FontTD* font)
{
    if (!font)
        return;
    delete[] font->widths;
    font->widths = nullptr;
    if (font->descriptor)
        MemClear(&font->descriptor->program);
    delete font->descriptor;
    if (font->cid)
        delete font->cid->reserved2;
    delete font->cid;
    delete font->cmap;
    MemClear(&font->info.cidToGidMap);
    delete font;
}

int CheckFont(const std::vector<FontTD*>& fonts, const char* name, int* index)
{
    if (!name || !*name)
        return 0;
    for (size_t i = 0; i < fonts.size() && i < size_t(kStdFontCount); ++i) {
        if (fonts[i] && std::strcmp(fonts[i]->baseFont.c_str(), name) == 0) {
            *index = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}

void GetFontEncoding(unsigned char* table, const unsigned char* source)
{
    for (int i = 0; i < 256; ++i) {
        if (table[i] == 0)
            table[i] = source[i];
    }
}

int ReadFontRef(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    int depth = tokenIs(t, "<<") ? 1 : 0;
    bool pending = depth == 0; // the first token is already a name
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        s = work->stream;
        if (!pending) {
            if (int rc = GetKey(s, t))
                return rc;
        }
        pending = false;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (depth <= 1)
                break;
            --depth;
            continue;
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
            break;
        if (t.length() == 0 || isDelimiter(t[0]))
            continue;
        work->pageInfo.curFontResName = t;
        const std::streamoff at = pftell(s);
        objrTDEx ref;
        *s >> ref;
        s->clear();
        pfseek(s, at, 0);
        const int known = ref.objNum >= 1 ? CompareFontName(work, ref) : 0;
        if (known > 0) {
            // A font object already read (on this page under another name,
            // or on an earlier page) is registered, not read again.
            RegisterFontName(work, t, work->curPageNo, known);
            work->fontList[size_t(known)]->page = work->curPageNo;
            work->pageInfo.curFontResName.Empty();
            if (int rc = skipFontValue(work))
                return rc;
            continue;
        }
        const size_t before = work->fontList.size();
        const int rc = GetObj(work, ReadFont);
        if (rc != PF_OK) {
            // The half-read font is dropped; the next one is still read.
            if (work->fontList.size() > before) {
                // Only the dropped record's own registration can name it.
                FontTD* dropped = work->fontList.back();
                const int32_t droppedIndex = static_cast<int32_t>(work->fontList.size() - 1);
                IdxName own;
                own.name = dropped->resName;
                own.page = dropped->page;
                ++work->fontLookupSteps;
                const auto it = work->fontNameMap.find(own);
                if (it != work->fontNameMap.end() && it->second == droppedIndex)
                    work->fontNameMap.erase(it);
                FreeFontTD(dropped);
                work->fontList.pop_back();
            }
            work->pageInfo.curFontResName.Empty();
            continue;
        }
        if (work->fontList.size() > before) {
            work->fontList.back()->objNum = ref.objNum > 0 ? ref.objNum : 0;
            work->fontList.back()->genNum = ref.objNum > 0 ? ref.genNum : 0;
        }
    }
    return PF_OK;
}

namespace {

// The first pass over a font dictionary: its kind, and a standard font's
// widths when its BaseFont is one of the 14.
int readKindAndStandardWidths(WorkInfoTD* work, FontTD* font)
{
    BinaryBuffer baseName;
    const int first = walkDict(work, 0, [&](const BinaryBuffer& key) -> int {
        if (tokenIs(key, "Subtype")) {
            BinaryBuffer v;
            if (int rc = GetKey(work->stream, v))
                return rc;
            KnowFontSubType(font, v.c_str());
        } else if (tokenIs(key, "BaseFont")) {
            return GetKey(work->stream, baseName);
        }
        return PF_OK;
    });
    if (first != PF_OK)
        return first;
    int stdIndex = -1;
    if (CheckFont(work->fontList, baseName.c_str(), &stdIndex) &&
        work->fontList[size_t(stdIndex)]->widths) {
        font->widths = new int32_t[256];
        std::memcpy(font->widths, work->fontList[size_t(stdIndex)]->widths, 256 * sizeof(int32_t));
        font->widthsFirst = 0;
        font->widthsCount = 256;
        font->stdWidths = 1;
    }
    return PF_OK;
}

// The "Encoding" value: a named simple encoding fills the code table (and
// marks it), a CMap name makes the font read by its converter.
int readEncodingKey(WorkInfoTD* work, FontTD* font, bool& marked)
{
    if (int rc = GetObj(work, ReadEncoding))
        return rc;
    if (font->descriptor && font->descriptor->embedded && font->method == 2)
        font->method = 0;
    const BinaryBuffer& name = font->encoding.name;
    const unsigned char* table = nullptr;
    if (equals(name, "MacRomanEncoding"))
        table = MACROMAN_ENCODING;
    else if (equals(name, "MacExpertEncoding"))
        table = MACEXPERT_ENCODING;
    else if (equals(name, "PDFDocEncoding"))
        table = PDFDOC_ENCODING;
    else if (equals(name, "WinAnsiEncoding") && name.length() && font->encoding.type.length() &&
             !equals(font->encoding.type, "Encoding"))
        table = WINANSI_ENCODING;
    if (table) {
        font->method = 3;
        font->wMode = 0;
        GetFontEncoding(font->codeTable, table);
        marked = true;
    } else if (GetCMAPTable(work, name.c_str(), font) && font->toUnicode.empty()) {
        font->method = 4;
    }
    if (equals(name, "WinAnsiEncoding"))
        GetFontEncoding(font->codeTable, WINANSI_ENCODING);
    if (name.length() == 0)
        font->encoding.name = "encodeobj";
    return PF_OK;
}

// The "DescendantFonts" value: an array of one CID font (or the font
// itself), read into the font's CID record.
int readDescendants(WorkInfoTD* work, const CurObjTD& fontObj)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    const std::streamoff at = pftell(s);
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "[")) {
        s->clear();
        if (pfseek(s, at, 0))
            return PF_ERR_READ;
    }
    int rc = GetObj(work, ReadCIDFontType2);
    work->pageInfo.curObj = fontObj;
    s = work->stream;
    if (rc == PF_OK) {
        const std::streamoff behind = pftell(s);
        if ((rc = GetKey(s, t)) == PF_OK && !tokenIs(t, "]")) {
            s->clear();
            if (pfseek(s, behind, 0))
                return PF_ERR_READ;
        }
    }
    return rc;
}

// The second pass: every key of the font dictionary.
int readFontKeys(WorkInfoTD* work, FontTD* font, const CurObjTD& fontObj, bool& marked)
{
    return walkDict(work, 0, [&](const BinaryBuffer& key) -> int {
        std::istream* s = work->stream;
        BinaryBuffer t;
        int rc = PF_OK;
        if (tokenIs(key, "Type")) {
            rc = GetKey(s, t);
        } else if (tokenIs(key, "Subtype")) {
            if ((rc = GetKey(s, t)) == PF_OK) {
                const int32_t method = font->method;
                KnowFontSubType(font, t.c_str());
                font->method = method;
            }
        } else if (tokenIs(key, "Name")) {
            rc = GetKey(s, font->resName);
        } else if (tokenIs(key, "BaseFont")) {
            if ((rc = GetKey(s, font->baseFont)) == PF_OK)
                KnowSpeciBaseFont(font->baseFont);
        } else if (tokenIs(key, "CIDSystemInfo")) {
            if (!font->cid)
                font->cid = new DescendantFontTD();
            rc = GetObj(work, ReadCIDSystemInfo);
        } else if (tokenIs(key, "Encoding")) {
            rc = readEncodingKey(work, font, marked);
        } else if (tokenIs(key, "ToUnicode")) {
            font->method = 1;
            const std::streamoff at = pftell(s);
            rc = GetToUnicodeCmap(work, font);
            pfseek(work->stream, at, 0);
        } else if (tokenIs(key, "FirstChar")) {
            rc = readIntValue(work, font->firstChar);
        } else if (tokenIs(key, "LastChar")) {
            rc = readIntValue(work, font->lastChar);
        } else if (tokenIs(key, "Widths")) {
            rc = GetObj(work, ReadWidths);
        } else if (tokenIs(key, "FontMatrix")) {
            rc = GetObj(work, ReadFontMatrix);
        } else if (tokenIs(key, "FontDescriptor")) {
            rc = GetObj(work, ReadFontDescriptor);
            work->pageInfo.curObj = fontObj;
            // An encoding the dictionary named before its descriptor holds
            // as one named after it does: PScript5 and Distiller write the
            // MacRoman ligatures of TrueType subsets so, which a
            // converter's reading of the bytes turned into katakana.
            if (font->descriptor && font->descriptor->embedded && font->method == 3 && !marked)
                font->method = 0;
        } else if (tokenIs(key, "DescendantFonts")) {
            rc = readDescendants(work, fontObj);
        } else if (tokenIs(key, "CharProcs") && font->kind == 3) {
            const std::streamoff at = pftell(s);
            objrTDEx ref;
            *s >> ref;
            s->clear();
            pfseek(s, at, 0);
            font->charProcsRef = ref.objNum > 0 ? ref : objrTDEx();
        }
        return rc;
    });
}

// A Type 3 font's size tells the em of its glyphs only where its matrix
// maps the glyph space onto the em: a font whose glyphs are drawn in the
// pixels of their bitmaps under a unit matrix (ghostscript's of dvips's
// bitmap fonts, set at a size of one pixel, 0.12 at 600 dpi) has letters
// dozens of sizes wide, and a glyph placed a pixel off reads as a word
// gap. The middle width of its glyphs (widths in thousandths of the
// size) tells the em there: a letter is about half of it. Fonts whose
// letters are no wider than 2.5 sizes keep their size (a font of wide
// signs or of a few glyphs of a chart is sized as it says). The middle of
// a few glyphs tells little (a font of large delimiters, of two symbols):
// such a font takes the em of the document's pixel font of most glyphs
// (see pfOutTxtToPageTD).
float type3EmScale(const std::vector<float>& widths, double scale, uint32_t& glyphs)
{
    glyphs = 0;
    std::vector<double> drawn;
    for (const float w : widths) {
        const double t = std::fabs(double(w)) * scale;
        if (std::isfinite(t) && t > 0)
            drawn.push_back(t);
    }
    if (drawn.size() < 3)
        return 1;
    glyphs = uint32_t(std::min<size_t>(drawn.size(), UINT32_MAX));
    std::nth_element(drawn.begin(), drawn.begin() + long(drawn.size() / 2), drawn.end());
    const double middle = drawn[drawn.size() / 2];
    constexpr double kWidest = 2500, kLetter = 500, kMost = 1e6;
    return middle > kWidest ? float(std::min(middle, kMost) / kLetter) : 1;
}

// A Type 3 font's widths are in its glyph space, which its matrix maps to
// text space: kept in thousandths of text space, as the other fonts'
// widths are (pdfTeX's bitmap fonts count in pixels of their bitmaps'
// resolution, Chromium's in thousandths).
void scaleType3Widths(WorkInfoTD* work, FontTD* font)
{
    if (font->kind == 3 && font->widths && font->type3Widths.size() == size_t(font->widthsCount)) {
        const double scale = std::fabs(double(font->glyphMatrix[0])) * 1000.0;
        // The shift keeps the widest glyph in 16 bits, but for one wider
        // than four times the middle glyph (a width a damaged font claims),
        // which is capped as before rather than coarsening every other.
        std::vector<double> drawn;
        for (const float t : font->type3Widths) {
            const double w = std::fabs(double(t)) * scale;
            if (std::isfinite(w) && w > 0)
                drawn.push_back(w);
        }
        double widest = 0;
        if (!drawn.empty()) {
            const auto middle = drawn.begin() + long(drawn.size() / 2);
            std::nth_element(drawn.begin(), middle, drawn.end());
            widest = std::min(*std::max_element(drawn.begin(), drawn.end()), 4 * *middle);
        }
        font->widthShift = 0;
        while (widest > 65535.0 && font->widthShift < 15) {
            widest /= 2;
            ++font->widthShift;
        }
        const double unit = double(1u << font->widthShift);
        for (size_t i = 0; i < font->type3Widths.size(); ++i) {
            const double w = std::fabs(double(font->type3Widths[i])) * scale / unit;
            font->widths[i] = std::isfinite(w)
                                  ? static_cast<int32_t>(std::min(65535.0, std::floor(w + 0.5)))
                                  : 0;
        }
        font->emScale = type3EmScale(font->type3Widths, scale, font->emGlyphs);
    }
    if (font->emScale != 1 && font->emGlyphs > work->pixelEmGlyphs) {
        work->pixelEmScale = font->emScale;
        work->pixelEmGlyphs = font->emGlyphs;
    }
}

// A Type0 font needs its predefined CMap; one the CMap library does not
// know (an embedded CMap stream included) cannot be read: its result.
int findPredefinedCMap(WorkInfoTD* work, FontTD* font)
{
    if (font->kind == 1 && font->encoding.name.length()) {
        if (!font->cmap)
            font->cmap = new ResCMapTD();
        if (int rc = pr_FindCmap(font->encoding.name.c_str(), versionFlag(work), font->cmap, true))
            return rc;
        font->wMode = font->cmap->wmode;
        if (font->cid && font->cid->systemInfo.registry.length() == 0)
            font->cid->systemInfo.registry = "Adobe";
    }
    if (font->cid && font->cid->systemInfo.ordering.length()) {
        if (equals(font->cid->systemInfo.ordering, "Japan1"))
            font->collection |= 0x1;
        else if (equals(font->cid->systemInfo.ordering, "GB1"))
            font->collection |= 0x2;
    }
    if (font->cid)
        IndexWidths(font->cid);
    return PF_OK;
}

// A Type 1 font whose dictionary names no encoding (none at all, or
// Differences only) is encoded by its program: TeX's Greek, Polish and
// Vietnamese fonts, and the Computer Modern text fonts with their
// ligatures below 32, place glyphs where the standard encoding has other
// characters or none. Without a ToUnicode map the codes then go by the
// program's glyph names, whatever the document's language; with one, the
// codes the map lacks do, and the program is read only once such a code
// is met. Then the codes still open take the standard encoding.
void encodeOpenCodes(WorkInfoTD* work, FontTD* font, bool marked)
{
    const bool noBase =
        font->encoding.name.length() == 0 || equals(font->encoding.name, "encodeobj");
    readLatinLettersOfBitmapFont(work, font);
    readGlyphsNamedByTheirCodes(font);
    readDotsOfPSTricks(font);
    if (noBase && !font->cid && font->programKind == 0 && symbolFont(font->baseFont)) {
        // The Symbol font unembedded: its codes are those of its own
        // encoding (Greek letters where ASCII has Latin ones), as every
        // reader that holds it draws them.
        for (int c = 0; c < 256; ++c) {
            if (*SYMBOL_ENCODING[c] && codeOpen(font, c))
                SetCodeName(font, c, SYMBOL_ENCODING[c]);
        }
        marked = true;
    }
    if (font->kind == 2 && noBase && !font->cid) {
        if (!font->toUnicode.empty()) {
            noteProgramCodes(font);
        } else if (const FontProgramTD* program = ProgramEncoding(work, font)) {
            if (!program->standardEncoding) {
                applyProgramEncoding(font, *program, font->programKind == 3);
                marked = true;
            }
            font->method = 3;
        }
    }
    if (!marked && font->kind == 2) {
        // A Type 1 font of the standard encoding (the standard fonts
        // unembedded, and programs that say so) reads its quotes, accents,
        // ligatures and letters beyond ASCII by that encoding's names: the
        // engine code set's table reads them as Windows' (the caron that
        // TeX puts over a letter printed as Ï).
        for (int c = 0x60; c < 256; ++c) {
            if (*STANDARD_ENCODING_NAMES[c] && (c == 0x60 || c >= 0x80) && codeOpen(font, c))
                SetCodeName(font, c, STANDARD_ENCODING_NAMES[c]);
        }
    }
    if (!marked)
        GetFontEncoding(font->codeTable, STANDARD_ENCODING);
    if (equals(font->encoding.type, "Encoding") && font->toUnicode.empty())
        font->method = 3;
    else if (equals(font->encoding.name, "WinAnsiEncoding") && font->method == 0)
        font->method = 3;
}

// A standard font drawn without a Widths array measures its glyphs by the
// standard font's metrics, which are kept by the engine's code set. A code
// the font's encoding gives another glyph than that set has there (groff's
// /Differences put fi at 140, where the set has Œ; StandardEncoding's
// quotes, ligatures and accents) takes the width of the glyph the page
// draws: else the text after it is placed a glyph's difference off, and a
// word gap there closes.
void widthsByEncoding(WorkInfoTD* work, FontTD* font)
{
    if (font->stdWidths != 1 || !font->widths || font->widthsFirst != 0 ||
        font->widthsCount != 256 || font->kind != 2 || equals(font->baseFont, "Symbol") ||
        equals(font->baseFont, "ZapfDingbats"))
        return;
    int stdIndex = -1;
    if (!CheckFont(work->fontList, font->baseFont.c_str(), &stdIndex))
        return;
    const FontTD* standard = work->fontList[size_t(stdIndex)];
    if (!standard->widths || standard->widthsFirst != 0 || standard->widthsCount != 256)
        return;
    for (int c = 0; c < 256; ++c) {
        const unsigned char b = font->codeTable[c];
        // '?' stands for a glyph of no known character, not for the mark.
        if (b == 0 || (b == '?' && c != '?'))
            continue;
        if (const int w = StdEngineGlyphWidth(stdIndex, standard->widths, b))
            font->widths[c] = w;
    }
}

// Whether the font's codes have a known road to text (info.textKind 1) or
// none (2).
void decideTextKind(WorkInfoTD* work, FontTD* font)
{
    font->info.textKind = 1;
    const char* encName = font->encoding.name.c_str();
    const bool simple = font->kind == 2 || font->kind == 3 || font->kind == 4 ||
                        (font->cid && equals(font->cid->subtype, "CIDFontType2"));
    int known = 0;
    if (simple) {
        if (font->baseFont.length() && font->toUnicode.empty()) {
            for (int i = 0; i < kStdFontCount && i < int(work->fontList.size()); ++i) {
                const char* std14 = work->fontList[size_t(i)]->baseFont.c_str();
                if (*std14 && std::strstr(font->baseFont.c_str(), std14)) {
                    known = 1;
                    break;
                }
            }
        }
        if (std::strcmp(encName, "WinAnsiEncoding") == 0 ||
            std::strcmp(encName, "MacRomanEncoding") == 0 ||
            std::strcmp(encName, "PDFDocEncoding") == 0)
            known = 1;
        if (font->toUnicode.empty() && !GetCMAPTable(work, encName, nullptr) &&
            ((font->info.differences.slots() && font->info.differences.slots()[0].name[0] != 0) ||
             !known))
            font->info.textKind = 2;
    }
    int identityUnknown = 0;
    if (font->cid) {
        const CIDSystemInfoTD& si = font->cid->systemInfo;
        if (equals(si.ordering, "Identity"))
            identityUnknown = 1;
        else if (!equals(si.registry, "Adobe"))
            identityUnknown = 0;
        else
            identityUnknown = (font->cidClass == 1 || font->cidClass == 3 || font->cidClass == 4 ||
                               font->cidClass == 5)
                                  ? 0
                                  : 1;
    }
    if (font->toUnicode.empty() && std::strcmp(encName, "Identity-H") == 0 && !known &&
        identityUnknown)
        font->info.textKind = 2;
}

// Registers the font under its resource name on the current page and
// fills the public part of the record.
void registerFont(WorkInfoTD* work, FontTD* font, int32_t fontIndex)
{
    font->page = work->curPageNo;
    RegisterFontName(work, font->resName, font->page, fontIndex);

    stringcpy(font->info.baseFontName, font->baseFont.c_str(), sizeof font->info.baseFontName - 1);
    stringcpy(font->info.encodingName, font->encoding.name.c_str(),
              sizeof font->info.encodingName - 1);
    if (font->descriptor) {
        font->info.fontProgram = font->descriptor->program;
        font->info.descriptorMark = font->descriptor->mark;
        font->info.fontFileKind = font->descriptor->fileKind;
    }
    if (work->curPageNo > 65535)
        font->collection = 255;
}

} // namespace

int ReadFont(WorkInfoTD* work)
{
    std::unique_ptr<FontTD> fresh(new FontTD());
    fresh->objNum = work->pageInfo.curObj.objNum;
    fresh->genNum = work->pageInfo.curObj.genNum;
    work->fontList.push_back(fresh.get());
    FontTD* font = fresh.release();
    const int32_t fontIndex = static_cast<int32_t>(work->fontList.size() - 1);
    // The stream length word of the stream being read around this font
    // comes back on every path (the font's own streams overwrite it).
    struct LengthGuard {
        WorkInfoTD* w;
        int32_t saved;
        ~LengthGuard() { w->streamLength = saved; }
    } lengthGuard{work, work->streamLength};
    const CurObjTD fontObj = work->pageInfo.curObj;
    const std::streamoff start = pftell(work->stream);

    if (int rc = readKindAndStandardWidths(work, font))
        return rc;
    font->firstChar = 0;
    font->lastChar = 255;
    font->method = 3;

    pfseek(work->stream, start, 0);
    bool marked = false;
    if (int rc = readFontKeys(work, font, fontObj, marked))
        return rc;
    scaleType3Widths(work, font);
    if (work->pageInfo.curFontResName.length()) {
        font->resName = work->pageInfo.curFontResName;
        work->pageInfo.curFontResName.Empty();
    }
    if (int rc = findPredefinedCMap(work, font))
        return rc;
    encodeOpenCodes(work, font, marked);
    font->type3Widths = std::vector<float>();
    widthsByEncoding(work, font);
    decideTextKind(work, font);
    if (font->method == 0 && font->kind == 4)
        font->method = 4;
    registerFont(work, font, fontIndex);
    return PF_OK;
}

int ReadFontDescriptor(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    if (!font)
        return PF_OK;
    if (font->descriptor)
        MemClear(&font->descriptor->program);
    delete font->descriptor;
    font->descriptor = new FontDescriptorTD();
    FontDescriptorTD* d = font->descriptor;
    font->info.flags = 0;
    if (int rc = FindKey(work->stream, "<<", 1))
        return rc;
    return walkDict(work, 1, [&](const BinaryBuffer& t) -> int {
        std::istream* s = work->stream;
        BinaryBuffer v;
        if (tokenIs(t, "Ascent")) {
            if (int rc = GetKey(s, v))
                return rc;
            font->info.ascent = toFloat(v);
        } else if (tokenIs(t, "Flags")) {
            if (int rc = readIntValue(work, d->flags))
                return rc;
            font->info.flags = d->flags;
        } else if (tokenIs(t, "FontFile") || tokenIs(t, "FontFile2") || tokenIs(t, "FontFile3")) {
            if (tokenIs(t, "FontFile")) {
                d->embedded = 1;
                d->fileKind = 1;
            } else if (tokenIs(t, "FontFile2")) {
                d->embedded = 1;
                d->fileKind = 2;
            } else {
                d->fileKind = 3;
            }
            // The program is read only if the font's codes need it (its
            // glyph names, its own encoding).
            const std::streamoff at = pftell(s);
            objrTDEx ref;
            *s >> ref;
            s->clear();
            pfseek(s, at, 0);
            font->programRef = ref.objNum > 0 ? ref : objrTDEx();
            font->programKind = ref.objNum > 0 ? d->fileKind : 0;
            font->program.reset();
            GetObj(work, Font_PfProcFontFile);
        } else if (tokenIs(t, "AvgWidth")) {
            return readIntValue(work, d->avgWidth);
        } else if (tokenIs(t, "MaxWidth")) {
            return readIntValue(work, d->maxWidth);
        } else if (tokenIs(t, "MissingWidth")) {
            return readIntValue(work, d->missingWidth);
        }
        return PF_OK;
    });
}

int Font_PfProcFontFile(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "<<", 1))
        return rc;
    CFilterListTD filters;
    BinaryBuffer t, body;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        s = work->stream;
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "stream") || tokenIs(t, "endobj"))
            return PF_OK;
        if (opensString(t)) {
            if (int rc = readStringBody(s, t, body))
                return rc;
        } else if (tokenIs(t, "Filter")) {
            pfReadFilter(work, &filters);
        } else if (tokenIs(t, "DecodeParms")) {
            if (int rc = GetObjWithFilter(work, &filters, pfReadDecodeParm))
                return rc;
        } else if (tokenIs(t, "Subtype")) {
            if (int rc = GetKey(s, t))
                return rc;
        }
    }
    return PF_OK;
}

int ReadWidths(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    if (!font)
        return PF_OK;
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "[", 1))
        return rc;
    delete[] font->widths;
    font->widths = nullptr;
    font->widthsCount = 0;
    font->widthShift = 0;
    font->stdWidths = -1;
    const int64_t span = int64_t(font->lastChar) - font->firstChar + 1;
    // A negative FirstChar or a span beyond the 16-bit code space is
    // refused: the lookups index the array by code - FirstChar.
    if (span < 1 || font->firstChar < 0 || span > kMaxWidthSpan)
        return PF_OK;
    font->widths = new (std::nothrow) int32_t[size_t(span)]();
    if (!font->widths)
        return PF_ERR_MEMORY;
    // The array is sized by FirstChar and LastChar as they stand now;
    // lookups keep to this size even if later keys change them.
    font->widthsFirst = font->firstChar;
    font->widthsCount = static_cast<int32_t>(span);
    BinaryBuffer t;
    const bool type3 = font->kind == 3;
    font->type3Widths.clear();
    if (type3)
        font->type3Widths.assign(size_t(span), 0.0f);
    for (int64_t i = 0; i < span; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]"))
            return PF_OK;
        // A glyph drawn back over the one before it (a cursive font's
        // joins) has a negative width: kept with its sign, for the glyphs
        // after it stand where it leaves them.
        const float w = toFloat(t);
        font->widths[i] = std::isfinite(w) ? int32_t(std::max(-65535.0f, std::min(65535.0f, w))) : 0;
        if (type3)
            font->type3Widths[size_t(i)] = toFloat(t);
    }
    return GetKey(s, t);
}

// A font's FontMatrix (a Type 3 font's glyph space), kept in the record;
// its public part keeps the default matrix, as the font table has always
// handed it out.
int ReadFontMatrix(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "[", 1))
        return rc;
    BinaryBuffer t;
    float m[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    for (int i = 0; i < 7; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]"))
            break;
        if (i < 6) {
            m[i] = toFloat(t);
            n = i + 1;
        }
    }
    // Only a whole matrix of finite numbers replaces the default.
    if (font && n == 6 && std::all_of(m, m + 6, [](float v) { return std::isfinite(v); }))
        std::memcpy(font->glyphMatrix, m, sizeof m);
    return PF_OK;
}

int ReadFontBBox(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "[", 1))
        return rc;
    BinaryBuffer t;
    for (int i = 0; i < 4; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
        if (font)
            font->info.fontBBox[i] = toFloat(t);
    }
    return GetKey(s, t);
}

int ReadCIDFontType2(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    if (!font)
        return PF_OK;
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "[")) {
        // Arrays nested in arrays are followed a few levels only.
        static thread_local int nesting = 0;
        if (nesting >= 4)
            return PF_OK;
        ++nesting;
        const int rc = GetObj(work, ReadCIDFontType2);
        --nesting;
        if (rc)
            return rc;
        return GetKey(work->stream, t);
    }
    s->clear();
    if (pfseek(s, at, 0))
        return PF_ERR_READ;
    if (font->cid)
        delete font->cid->reserved2;
    delete font->cid;
    font->cid = new DescendantFontTD();
    DescendantFontTD* cid = font->cid;
    if (int rc = FindKey(s, "<<", 1))
        return rc;
    const CurObjTD own = work->pageInfo.curObj;
    return walkDict(work, 1, [&](const BinaryBuffer& key) -> int {
        std::istream* in = work->stream;
        BinaryBuffer v;
        if (tokenIs(key, "Type"))
            return GetKey(in, cid->type);
        if (tokenIs(key, "Subtype"))
            return GetKey(in, cid->subtype);
        if (tokenIs(key, "BaseFont")) {
            if (int rc = GetKey(in, cid->baseFont))
                return rc;
            KnowSpeciBaseFont(cid->baseFont);
            if (cid->baseFont.length() > 63)
                cid->baseFont.erase(63, BinaryBuffer::npos);
            return PF_OK;
        }
        if (tokenIs(key, "CIDSystemInfo")) {
            const int rc = GetObj(work, ReadCIDSystemInfo);
            work->pageInfo.curObj = own;
            return rc;
        }
        if (tokenIs(key, "FontDescriptor")) {
            const int rc = GetObj(work, ReadFontDescriptor);
            work->pageInfo.curObj = own;
            return rc;
        }
        if (tokenIs(key, "DW"))
            return readIntValue(work, cid->dw);
        if (tokenIs(key, "DW2")) {
            float v2[2] = {0, 0};
            if (int rc = FindKey(in, "[", 1))
                return rc;
            for (int i = 0; i < 2; ++i) {
                if (int rc = GetKey(in, v))
                    return rc;
                if (tokenIs(v, "]"))
                    break;
                v2[i] = toFloat(v);
                if (i == 1) {
                    if (int rc = GetKey(in, v))
                        return rc;
                }
            }
            font->info.dw2Position = static_cast<int32_t>(v2[0]);
            font->info.dw2Advance = static_cast<int32_t>(v2[1]);
            return PF_OK;
        }
        // Either array may be written in place or as a reference (dvipdfmx
        // refers to its vertical metrics): a reference read as the array
        // would send the search for its bracket into the objects behind.
        const bool w = tokenIs(key, "W");
        if (w || tokenIs(key, "W2")) {
            std::vector<SubWTD>& list = w ? cid->w : cid->w2;
            const int count = w ? 1 : 3;
            const std::streamoff p = pftell(in);
            objrTDEx r;
            *in >> r;
            in->clear();
            if (r.objNum > 0) {
                const std::streamoff behind = pftell(in);
                if (int rc = MovetoObj(work, r))
                    return rc;
                const int rc = ReadW(work->stream, list, count);
                RestoreFileStatus(work, std::streampos(behind));
                return rc;
            }
            pfseek(in, p, 0);
            return ReadW(in, list, count);
        }
        if (tokenIs(key, "CIDToGIDMap")) {
            // Noted, and decoded only once a glyph must be found by it.
            const std::streamoff p = pftell(in);
            objrTDEx r;
            *in >> r;
            in->clear();
            pfseek(in, p, 0);
            font->cidToGidRef = r.objNum > 0 ? r : objrTDEx();
            font->cidToGidRead = false;
        }
        return PF_OK;
    });
}

int ReadW(std::istream* s, std::vector<SubWTD>& list, int count)
{
    if (int rc = FindKey(s, "[", 1))
        return rc;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]") || tokenIs(t, "endobj"))
            return PF_OK;
        SubWTD entry;
        entry.first = toInt(t);
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "[")) {
            for (; budget > 0; --budget) {
                if (int rc = GetKey(s, t))
                    return rc;
                if (tokenIs(t, "]") || tokenIs(t, "endobj"))
                    break;
                entry.widths.push_back(toInt(t));
            }
        } else {
            entry.last = toInt(t);
            for (int i = 0; i < count; ++i) {
                if (int rc = GetKey(s, t))
                    return rc;
                entry.widths.push_back(toInt(t));
            }
        }
        list.push_back(std::move(entry));
    }
    return PF_OK;
}

void IndexWidths(DescendantFontTD* cid)
{
    cid->wIndex.clear();
    std::vector<std::array<int64_t, 3>> index;
    index.reserve(cid->w.size());
    for (size_t i = 0; i < cid->w.size(); ++i) {
        const SubWTD& e = cid->w[i];
        int64_t last;
        if (e.last != 0)
            last = e.widths.empty() ? int64_t(e.first) - 1 : e.last;
        else
            last = int64_t(e.first) + int64_t(e.widths.size()) - 1;
        if (last >= e.first)
            index.push_back({e.first, last, int64_t(i)});
    }
    std::sort(index.begin(), index.end());
    for (size_t i = 1; i < index.size(); ++i) {
        if (index[i][0] <= index[i - 1][1])
            return; // overlapping entries: lookups walk the list in order
    }
    cid->wIndex = std::move(index);
}

namespace {

// Reads the CIDToGIDMap value at the stream's position into the font's
// info.cidToGidMap.
int readCidToGidMap(WorkInfoTD* work, FontTD* font)
{
    CFilterListTD filters;
    filters.decodedLimit = kFontMapStreamBytes;
    filters.forDocument = true; // the font keeps its map
    bool sawFilterKey = false;
    bool identity = false;
    const int walked = walkDict(work, 0, [&](const BinaryBuffer& key) -> int {
        if (tokenIs(key, "Identity")) {
            identity = true;
            return kStopWalk;
        }
        if (tokenIs(key, "Length") || tokenIs(key, "Filter") || tokenIs(key, "DecodeParms")) {
            sawFilterKey = true;
            return ReadFilterParameter(work, filters, key);
        }
        return PF_OK;
    });
    if (walked != PF_OK)
        return walked;
    if (identity)
        return PF_OK;
    if (!sawFilterKey)
        return PF_OK;
    CMemBlockTD data = {0, 0, 0, nullptr};
    objrTDEx ref{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
    if (ProcStreamForCS(work, data, &filters, 1, ref.objNum > 0 ? &ref : nullptr) != PF_OK) {
        MemClear(&data);
        return PF_OK;
    }
    MemClear(&font->info.cidToGidMap);
    font->info.cidToGidMap = data;
    return PF_OK;
}

} // namespace

int ReadCIDToGIDMap(WorkInfoTD* work)
{
    FontTD* font = lastFont(work);
    return font ? readCidToGidMap(work, font) : PF_OK;
}

const CMemBlockTD& CidToGidMapOf(WorkInfoTD* work, FontTD* font)
{
    if (font->cidToGidRead || font->cidToGidRef.objNum < 1)
        return font->info.cidToGidMap;
    font->cidToGidRead = true;
    std::istream* s = work->stream;
    const std::streamoff behind = pftell(s);
    const CurObjTD savedObj = work->pageInfo.curObj;
    const int32_t savedLength = work->streamLength;
    if (MovetoObj(work, font->cidToGidRef) == PF_OK) {
        work->pageInfo.curObj.objNum = font->cidToGidRef.objNum;
        work->pageInfo.curObj.genNum = font->cidToGidRef.genNum;
        readCidToGidMap(work, font);
        RestoreFileStatus(work, std::streampos(behind));
    } else {
        work->stream->clear();
        pfseek(work->stream, behind, 0);
    }
    work->streamLength = savedLength;
    work->pageInfo.curObj = savedObj;
    return font->info.cidToGidMap;
}

} // namespace DER_OVOZOZUZU
