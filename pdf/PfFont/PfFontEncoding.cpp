// Simple-font encodings: the standard font records made at open, the
// "Encoding" and "Differences" readers, BaseFont name normalisation, the
// two table-only conversions (simple encodings and the Symbol table), the
// CMap name table with the font kinds, and the CID collection names.
#include "pffont_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

int AddBaseFont(WorkInfoTD* work)
{
    try {
        work->fontList.reserve(16);
        for (int i = 0; i < kStdFontCount; ++i) {
            std::unique_ptr<FontTD> f(new FontTD());
            f->baseFont = kStdMetrics[i].name;
            f->firstChar = 0;
            f->lastChar = 255;
            f->page = -1;
            f->widths = new int32_t[256];
            StdFontWidths(i, f->widths);
            f->widthsCount = 256;
            f->encoding.type = StdFontEncoding(i);
            f->method = 2;
            f->kind = 2;
            stringcpy(f->info.baseFontName, kStdMetrics[i].name, sizeof f->info.baseFontName - 1);
            work->fontList.push_back(f.get());
            f.release();
        }
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    }
    return PF_OK;
}

int ReadEncoding(WorkInfoTD* work)
{
    if (work->fontList.empty())
        return PF_OK;
    FontTD* font = work->fontList.back();
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "<<")) {
        font->encoding.name = t;
        return PF_OK;
    }
    return walkDict(work, 1, [&](const BinaryBuffer& key) -> int {
        if (tokenIs(key, "Type"))
            return GetKey(work->stream, font->encoding.type);
        if (tokenIs(key, "BaseEncoding"))
            return GetKey(work->stream, font->encoding.name);
        if (tokenIs(key, "Differences"))
            return GetObj(work, ReadDiffEncoding);
        return PF_OK;
    });
}

int ReadDiffEncoding(WorkInfoTD* work)
{
    if (work->fontList.empty())
        return PF_OK;
    FontTD* font = work->fontList.back();
    std::istream* s = work->stream;
    BinaryBuffer t;
    int64_t code = 0;
    int entries = 0;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        if (tokenIs(t, "]") || tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
        if (tokenIs(t, "[")) {
            if (int rc = GetKeyCSlash(s, t))
                return rc;
            code = toInt(t);
            continue;
        }
        if (IsNum(t)) {
            code = toInt(t);
            continue;
        }
        const char* name = t.c_str();
        if (*name == '/')
            ++name;
        // Names past the 256th and codes outside 0..255 have no slot: they
        // are passed over instead of being written out of bounds.
        if (entries < 256) {
            EncodingCodeTD& slot = font->info.differences[entries];
            slot.code = static_cast<int32_t>(code);
            stringcpy(slot.name, name, sizeof slot.name - 1);
            ++entries;
        }
        if (code >= 0 && code < 256)
            SetCodeName(font, static_cast<int>(code), name);
        if (code < (int64_t(1) << 40))
            ++code;
    }
    return PF_OK;
}

namespace {

// The units a font keeps for its codes' names: the offsets take 24 bits,
// and 256 codes of the longest names need a few thousand.
constexpr size_t kMaxCodeTextUnits = size_t(1) << 20;

} // namespace

NamedGlyph ResolveGlyphName(const char* name, size_t n, int code)
{
    NamedGlyph out;
    n = std::min(n, kMaxGlyphNameBytes);
    out.given = n > 0 && !(n == 7 && std::memcmp(name, ".notdef", 7) == 0);
    if (!out.given)
        return out;
    // No name of the table is as long as the longest name read.
    const std::string whole(name, n);
    const int row = LookupGlyphName(whole.c_str());
    if (row >= 0 && STR_TO_GL_TBL[row].code != 0) {
        out.byte = STR_TO_GL_TBL[row].code;
        return out;
    }
    // A name of the letter a and the code it is given to (a65 at 65) says
    // no more than its code: pdfTeX's bitmap fonts and LaTeX's symbol fonts
    // name their glyphs so. Elsewhere such a name is one of the Zapf
    // Dingbats glyph list's (a76, ▲).
    const std::string own = "a" + std::to_string(code);
    if (code >= 0 && whole == own)
        return out;
    out.count = static_cast<uint8_t>(GlyphNameUnits(name, n, out.units, kMaxNameUnits));
    out.blank = out.count == 0 && GlyphNameOfNoCharacter(name, n);
    if (out.blank)
        return out;
    // A name of one printable ASCII character placed at that character's
    // code names it: the name and the code agree (the semaphore fonts of
    // TeX name their digits 0 to 9 at 0x30 to 0x39, as their letters A to
    // Z at 0x41 to 0x5A). Elsewhere such a name numbers the glyph (1 at
    // code 2) and says nothing.
    if (out.count == 0 && n == 1 && code == static_cast<unsigned char>(name[0]) && code > 0x20 &&
        code < 0x7F)
        out.byte = static_cast<uint8_t>(code);
    return out;
}

void SetCodeName(FontTD* font, int code, const char* name)
{
    SetCodeText(font, code, ResolveGlyphName(name, std::strlen(name), code));
}

void SetCodeText(FontTD* font, int code, const NamedGlyph& named)
{
    if (code < 0 || code > 255)
        return;
    uint32_t had = 0;
    if (!font->codeTextAt.empty()) {
        had = font->codeTextAt[size_t(code)];
        font->codeTextAt[size_t(code)] = 0;
    }
    if (!font->blankCodes.empty() || named.blank) {
        font->blankCodes.resize(256, false);
        font->blankCodes[size_t(code)] = named.blank;
    }
    if (named.blank) {
        // Marked so that no encoding fills the code in afterwards.
        font->codeTable[code] = '?';
        return;
    }
    if (named.byte != 0) {
        font->codeTable[code] = named.byte;
        return;
    }
    const int n = named.count;
    if (n == 0) {
        // A Type 3 glyph named for its code alone says nothing of its
        // character: pdfTeX names the glyphs of its bitmap fonts a65 and
        // writes no ToUnicode map for them. A code of printable ASCII
        // keeps what the standard encoding gives it, as the TeX text
        // encodings (OT1, T1, T2A, T5) agree with ASCII on its letters
        // and digits; beyond ASCII they disagree with each other, and the
        // font does not say which it is. (Chromium names its Type 3
        // glyphs by glyph id, g50B4, but gives them a ToUnicode map.)
        const bool ascii = code > 0x20 && code < 0x7F;
        font->codeTable[code] = font->kind == 3 && ascii ? 0 : '?';
        return;
    }
    font->codeTable[code] = '?';
    // A code named again (a Differences array may name one code many
    // times) takes the room it had when its text fits there.
    const size_t from = int(had & 0xFF) >= n ? had >> 8 : font->codeText.size();
    if (from + size_t(n) > kMaxCodeTextUnits)
        return;
    if (font->codeTextAt.empty())
        font->codeTextAt.assign(256, 0);
    if (font->codeText.size() < from + size_t(n))
        font->codeText.resize(from + size_t(n));
    std::copy(named.units, named.units + n, font->codeText.begin() + std::ptrdiff_t(from));
    font->codeTextAt[size_t(code)] = static_cast<uint32_t>(from) << 8 | static_cast<uint32_t>(n);
}

int CodeTextOf(const FontTD* font, int code, const uint16_t** units)
{
    if (font->codeTextAt.empty() || code < 0 || code > 255)
        return 0;
    const uint32_t at = font->codeTextAt[size_t(code)];
    const size_t from = at >> 8, n = at & 0xFF;
    if (n == 0 || from + n > font->codeText.size())
        return 0;
    *units = font->codeText.data() + from;
    return static_cast<int>(n);
}

int EncodedCodeText(WorkInfoTD* work, FontTD* font, int code, uint16_t* out)
{
    if (code < 0 || code > 255)
        return 0;
    if (!font->blankCodes.empty() && font->blankCodes[size_t(code)]) {
        return kBlankGlyph;
    }
    const uint16_t* text = nullptr;
    int n = CodeTextOf(font, code, &text);
    uint8_t byte = font->codeTable[code];
    if (n == 0 && !font->programCodes.empty() && font->programCodes[size_t(code)]) {
        // A code the dictionary left to the program's own encoding.
        // As a font without a map reads it: a name of no character is
        // '?', a code the program does not name is none.
        const FontProgramTD* program = ProgramEncoding(work, font);
        if (program && !program->standardEncoding) {
            const NamedGlyph& named = program->encoding[size_t(code)];
            if (named.byte == 0 && named.count == 0 && code >= 0x20 && code < 0x7F) {
                // TeX's math and national fonts keep ASCII punctuation and
                // letters where ASCII has them under names of their own
                // (plusmath, armparenleft, summationdisplay), and their
                // maps leave those codes out: such a code reads as itself,
                // as it did before the program was read for it.
                out[0] = static_cast<uint16_t>(code);
                return 1;
            }
            if (named.blank) {
                return kBlankGlyph;
            }
            byte = named.byte != 0 || !named.given ? named.byte : named.count ? 0 : '?';
            n = named.count;
            text = named.units;
        }
    }
    if (n > 0) {
        std::copy(text, text + n, out);
        return n;
    }
    const uint32_t* glyphs = font->glyphTable ? font->glyphTable : GLYPH_TABLE;
    const uint32_t u = glyphs[byte];
    if (u == 0)
        return 0;
    if (u > 0xFFFF) {
        // Two characters in one entry (a ligature's letters).
        out[0] = static_cast<uint16_t>(u >> 16);
        out[1] = static_cast<uint16_t>(u & 0xFFFF);
        return 2;
    }
    out[0] = static_cast<uint16_t>(u);
    return 1;
}

void KnowSpeciBaseFont(BinaryBuffer& name)
{
    // 256 bytes of decoded name at most; the style suffix is kept whole.
    constexpr size_t kMaxName = 256;
    const char* in = name.c_str();
    const size_t n = name.length();
    BinaryBuffer out;
    size_t produced = 0;
    size_t i = 0;
    while (i < n) {
        const char c = in[i];
        if (c == ',' || c == '_') {
            out.Append(in + i, n - i);
            break;
        }
        if (c == '#') {
            if (i + 1 < n && hexDigitValue(in[i + 1]) >= 0) {
                const int lo = i + 2 < n ? hexDigitValue(in[i + 2]) : -1;
                // A lone hex digit after "#" decodes as that digit alone.
                const char b = lo < 0 ? static_cast<char>(hexDigitValue(in[i + 1]))
                                      : static_cast<char>(hexDigitValue(in[i + 1]) * 16 + lo);
                if (produced < kMaxName) {
                    out.Add(b);
                    ++produced;
                }
                i += lo < 0 ? 2 : 3;
                continue;
            }
            ++i;
            continue;
        }
        if (produced < kMaxName) {
            out.Add(c);
            ++produced;
        }
        ++i;
    }
    name = out;
}

namespace {

// The codes of an item moved aside, the item's block emptied for output.
int takeCodes(TxtTD* item, std::vector<unsigned char>& codes)
{
    const int n = item->codes.data ? std::max(item->codes.length, 0) : 0;
    codes.assign(item->codes.data, item->codes.data + n);
    if (MemInit(&item->codes, int64_t(n) * 4 + 2))
        return PF_ERR_MEMORY;
    return PF_OK;
}

int writeUnit(TxtTD* item, uint32_t u)
{
    const unsigned char pair[2] = {static_cast<unsigned char>((u >> 8) & 0xFF),
                                   static_cast<unsigned char>(u & 0xFF)};
    return MemWriteData(&item->codes, pair, 2) ? PF_ERR_MEMORY : PF_OK;
}

FontTD* fontOf(WorkInfoTD* work, const TxtTD* item)
{
    const int i = item->prop.fontIndex;
    if (i < 0 || i >= static_cast<int>(work->fontList.size()))
        return nullptr;
    return work->fontList[size_t(i)];
}

} // namespace

int ConvStringA(TxtTD* item, WorkInfoTD* work)
{
    FontTD* font = fontOf(work, item);
    if (!font)
        return 0;
    // Nothing below converts another item meanwhile.
    std::vector<unsigned char>& codes = work->pageInfo.convertedCodes;
    if (int rc = takeCodes(item, codes))
        return rc;
    // The units each glyph gave, kept once a glyph gives other than one (a
    // ligature's letters, a character beyond the BMP): right-to-left text
    // is reordered glyph by glyph.
    std::vector<uint8_t> glyphUnits;
    uint16_t text[kMaxNameUnits];
    for (size_t i = 0; i < codes.size(); ++i) {
        const unsigned char b = codes[i];
        const int64_t before = item->codes.position;
        const int n = EncodedCodeText(work, font, b, text);
        work->blankGlyphs += n == kBlankGlyph;
        // A code of no character leaves a zero unit, which the converter
        // drops with the other control codes.
        if (n <= 0 && writeUnit(item, 0))
            return PF_ERR_MEMORY;
        for (int k = 0; k < n; ++k) {
            if (int rc = writeUnit(item, text[k]))
                return rc;
        }
        const int64_t gave = (item->codes.position - before) / 2;
        if (gave != 1 && glyphUnits.empty())
            glyphUnits.assign(i, 1);
        if (!glyphUnits.empty())
            glyphUnits.push_back(static_cast<uint8_t>(std::min<int64_t>(gave, 255)));
    }
    PageInfoTD& page = work->pageInfo;
    if (!glyphUnits.empty()) {
        page.glyphRuns[item] = {uint32_t(page.glyphUnits.size()), uint32_t(glyphUnits.size())};
        page.glyphUnits.insert(page.glyphUnits.end(), glyphUnits.begin(), glyphUnits.end());
    } else if (!page.glyphRuns.empty()) {
        page.glyphRuns.erase(item);
    }
    return codes.empty() ? 0 : 1;
}

int ConvStringC(TxtTD* item, WorkInfoTD* work)
{
    std::vector<unsigned char> codes;
    if (int rc = takeCodes(item, codes))
        return rc;
    // Option 0x800000 drops the text of symbol fonts.
    if (work->textInfo.Option & 0x800000)
        return 0;
    int wrote = 0;
    for (unsigned char b : codes) {
        uint32_t u = SYMBOL_TABLE[b];
        if (u == 0 && b >= 0x20 && b <= 0x7E)
            u = b;
        if (u == 0)
            continue;
        if (int rc = writeUnit(item, u))
            return rc;
        wrote = 1;
    }
    return wrote;
}

// ---- CMap names and font kinds ------------------------------------------------------------

namespace {

const CMapRow* findCMap(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (const CMapRow& r : CMAP_LIST) {
        if (std::strcmp(r.name, name) == 0)
            return &r;
    }
    return nullptr;
}

} // namespace

int GetCMAPTable(WorkInfoTD*, const char* name, FontTD* font)
{
    const CMapRow* r = findCMap(name);
    if (!r)
        return 0;
    if (font)
        font->wMode = r->kind & 1;
    return 1;
}

int GetCMAPCodeTable(WorkInfoTD*, char* converterName, const char* name, FontTD* font)
{
    if (!name || !*name)
        return 0;
    const CMapRow* r = findCMap(name);
    if (!r) {
        if (std::strcmp(name, "encodeobj") == 0 && converterName)
            std::strcpy(converterName, name);
        return 0;
    }
    if (font)
        font->wMode = r->kind & 1;
    if (converterName && *r->converter)
        std::strcpy(converterName, r->converter);
    return 1;
}

void KnowFontSubType(FontTD* font, const char* subtype)
{
    if (!font || !subtype)
        return;
    static const struct {
        const char* prefix;
        uint32_t kind;
    } kinds[] = {{"Type0", 1}, {"Type1", 2},    {"MMType1", 2},     {"CIDFontType0", 2},
                 {"Type3", 3}, {"TrueType", 4}, {"CIDFontType2", 4}};
    for (const auto& k : kinds) {
        if (std::strncmp(subtype, k.prefix, std::strlen(k.prefix)) == 0) {
            font->kind = k.kind;
            break;
        }
    }
    stringcpy(font->info.subtypeName, subtype, sizeof font->info.subtypeName - 1);
    if (font->kind == 4) {
        if (font->method == 0 || (font->method == 3 && !font->toUnicode.empty()))
            font->method = 4;
    }
}

// ---- CID collections -------------------------------------------------------------------------

int ReadCIDSystemInfo(WorkInfoTD* work)
{
    if (work->fontList.empty())
        return PF_OK;
    FontTD* font = work->fontList.back();
    if (!font->cid)
        font->cid = new DescendantFontTD();
    CIDSystemInfoTD& info = font->cid->systemInfo;
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "<<", 1))
        return rc;
    const int rc = walkDict(work, 1, [&](const BinaryBuffer& key) -> int {
        if (tokenIs(key, "Registry") || tokenIs(key, "Ordering")) {
            std::vector<char> text(1024, 0);
            int length = static_cast<int>(text.size()) - 1;
            const objrTDEx owner{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
            if (int r = GetContentInfo(work, &owner, nullptr, text.data(), length, 0))
                return r;
            text[size_t(std::max(0, std::min(length, 1023)))] = 0;
            (tokenIs(key, "Registry") ? info.registry : info.ordering) = text.data();
        } else if (tokenIs(key, "Supplement")) {
            BinaryBuffer v;
            if (int r = GetKey(work->stream, v))
                return r;
            info.supplement = toInt(v);
        }
        return PF_OK;
    });
    if (rc)
        return rc;
    const char* o = info.ordering.c_str();
    int cls = 6;
    if (!*o)
        cls = 6;
    else if (std::strncmp(o, "Japan1", 6) == 0)
        cls = 1;
    else if (std::strncmp(o, "Japan2", 6) == 0)
        cls = 2;
    else if (std::strncmp(o, "GB", 2) == 0)
        cls = 3;
    else if (std::strncmp(o, "CNS", 3) == 0)
        cls = 5;
    else if (std::strncmp(o, "Korea", 5) == 0)
        cls = 4;
    font->cidClass = cls;
    return PF_OK;
}

void SetCIDClass(unsigned char* dst, int cidClass, const char* language)
{
    const char* name;
    switch (cidClass) {
    case 1:
        name = "ADOBE-JAPAN-1";
        break;
    case 2:
        name = "ADOBE-JAPAN-2";
        break;
    case 3:
        name = "ADOBE-GB-1";
        break;
    case 4:
        name = "ADOBE-KS-1";
        break;
    case 5:
        name = "ADOBE-CNS-1";
        break;
    default: {
        const char* l = language ? language : "";
        if (std::strcmp(l, "Chinese") == 0)
            name = "ADOBE-GB-1";
        else if (std::strcmp(l, "ChineseT") == 0)
            name = "ADOBE-CNS-1";
        else if (std::strcmp(l, "Korean") == 0)
            name = "ADOBE-KS-1";
        else
            name = "ADOBE-JAPAN-1";
    }
    }
    std::strcpy(reinterpret_cast<char*>(dst), name);
}

void SetDefGroup(WorkInfoTD* work, FontTD* font, unsigned char* dst, const char* language)
{
    const char* l = language ? language : "";
    const char* name = "90MS-RKSJ-H";
    if (std::strcmp(l, "Chinese") == 0)
        name = "GBK-EUC-H";
    else if (std::strcmp(l, "ChineseT") == 0)
        name = "ETen-B5-H";
    else if (std::strcmp(l, "Korean") == 0)
        name = "KSC-EUC-H";
    else if (std::strcmp(l, "English") == 0)
        name = "WinAnsiEncoding";
    GetCMAPTable(work, name, font);
    std::strcpy(reinterpret_cast<char*>(dst), name);
}

void TransCrlfOption(PDF_TEXTINFO*, CCONV_DSTOPTION* option)
{
    option->LineConv = 1;
    option->LineEnd = 1;
}

} // namespace DER_OVOZOZUZU
