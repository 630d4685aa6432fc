// The encoding a compact (CFF) font program carries, for a simple font
// whose dictionary gives none (or only Differences over it): ghostscript
// before 9.0 and the Distiller embed Type 1 fonts as CFF programs
// (FontFile3, Type1C) and leave the encoding to the program, so TeX's
// fonts keep their ligatures below 32, their national letters and their
// quotes where the standard encoding has other characters or none.
//
// A CFF program names its glyphs by string ids: the 391 standard strings
// below, then its own String INDEX. Its charset gives each glyph's string
// id, its encoding each code's glyph (or, by a predefined encoding, the
// standard encoding's name). An OpenType program (FontFile3, OpenType)
// carries the same in its "CFF " table.
#include "pffont_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// The standard strings, by string id (the CFF format's own list).
// clang-format off
const char* const kStandardStrings[] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E",
    "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "exclamdown",
    "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash",
    "dagger", "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase",
    "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", "questiondown",
    "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash",
    "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior",
    "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide",
    "brokenbar", "degree", "thorn", "threequarters", "twosuperior", "registered", "minus", "eth",
    "multiply", "threesuperior", "copyright", "Aacute", "Acircumflex", "Adieresis", "Agrave",
    "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve",
    "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis",
    "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla",
    "eacute", "ecircumflex", "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave",
    "ntilde", "oacute", "ocircumflex", "odieresis", "ograve", "otilde", "scaron", "uacute",
    "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron", "exclamsmall",
    "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "zerooldstyle",
    "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash",
    "periodsuperior", "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior",
    "esuperior", "isuperior", "lsuperior", "msuperior", "nsuperior", "osuperior", "rsuperior",
    "ssuperior", "tsuperior", "ff", "ffi", "ffl", "parenleftinferior", "parenrightinferior",
    "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall", "Bsmall", "Csmall", "Dsmall",
    "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall",
    "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall",
    "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall",
    "exclamdownsmall", "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall",
    "Brevesmall", "Caronsmall", "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior",
    "Ogoneksmall", "Ringsmall", "Cedillasmall", "questiondownsmall", "oneeighth", "threeeighths",
    "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior",
    "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior",
    "oneinferior", "twoinferior", "threeinferior", "fourinferior", "fiveinferior", "sixinferior",
    "seveninferior", "eightinferior", "nineinferior", "centinferior", "dollarinferior",
    "periodinferior", "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall",
    "Atildesmall", "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall",
    "Eacutesmall", "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall",
    "Icircumflexsmall", "Idieresissmall", "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall",
    "Ocircumflexsmall", "Otildesmall", "Odieresissmall", "OEsmall", "Oslashsmall", "Ugravesmall",
    "Uacutesmall", "Ucircumflexsmall", "Udieresissmall", "Yacutesmall", "Thornsmall",
    "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold", "Book", "Light",
    "Medium", "Regular", "Roman", "Semibold",
};
// clang-format on
constexpr uint32_t kStandardStringCount = sizeof kStandardStrings / sizeof kStandardStrings[0];
static_assert(kStandardStringCount == 391, "the CFF format has 391 standard strings");

// A TrueType or OpenType program's glyphs stop at 65,535; so do a CFF
// program's.
constexpr uint32_t kMaxCffGlyphs = 65536;

// A span of the program, every read checked against its end.
struct Bytes {
    const unsigned char* d;
    size_t n;

    bool has(size_t at, size_t count) const { return at <= n && count <= n - at; }
    uint32_t u8(size_t at) const { return d[at]; }
    uint32_t u16(size_t at) const { return uint32_t(d[at]) << 8 | d[at + 1]; }
    uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
    // An offset of size 1..4 bytes.
    uint32_t off(size_t at, uint32_t size) const
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < size; ++i)
            v = v << 8 | d[at + i];
        return v;
    }
};

// An INDEX: count objects whose bytes lie between offsets (1-based from
// the byte before the data). False when it does not fit in the program.
struct Index {
    size_t start = 0; // of the INDEX
    uint32_t count = 0;
    uint32_t offSize = 0;
    size_t data = 0; // the byte before the first object's
    size_t end = 0;  // behind the INDEX

    bool read(const Bytes& b, size_t at)
    {
        start = at;
        if (!b.has(at, 2))
            return false;
        count = b.u16(at);
        if (count == 0) {
            end = at + 2;
            return true;
        }
        if (!b.has(at, 3))
            return false;
        offSize = b.u8(at + 2);
        if (offSize < 1 || offSize > 4)
            return false;
        const size_t offsets = at + 3;
        const size_t table = (size_t(count) + 1) * offSize;
        if (!b.has(offsets, table))
            return false;
        data = offsets + table - 1;
        const uint32_t last = b.off(offsets + size_t(count) * offSize, offSize);
        if (last < 1 || !b.has(data, last))
            return false;
        end = data + last;
        return true;
    }

    // Object i's bytes, false when its offsets are out of order or range.
    bool object(const Bytes& b, uint32_t i, size_t& from, size_t& length) const
    {
        if (i >= count)
            return false;
        const size_t offsets = start + 3;
        const uint32_t a = b.off(offsets + size_t(i) * offSize, offSize);
        const uint32_t z = b.off(offsets + (size_t(i) + 1) * offSize, offSize);
        if (a < 1 || z < a || data + z > end)
            return false;
        from = data + a;
        length = z - a;
        return true;
    }
};

// The Top DICT's entries the encoding needs.
struct TopDict {
    int64_t charset = 0;
    int64_t encoding = 0;
    int64_t charStrings = -1;
    bool cid = false;
};

// Reads a DICT's operands and the operators the encoding needs. Reals are
// passed over: none of those operators takes one.
bool readTopDict(const Bytes& b, size_t from, size_t length, TopDict& top)
{
    constexpr int kMaxOperands = 48;
    int64_t operands[kMaxOperands];
    int count = 0;
    const size_t end = from + length;
    for (size_t at = from; at < end;) {
        const uint32_t b0 = b.u8(at);
        int64_t value = 0;
        if (b0 <= 21) {
            uint32_t op = b0;
            ++at;
            if (b0 == 12) {
                if (at >= end)
                    return false;
                op = 1200 + b.u8(at++);
            }
            const int64_t last = count > 0 ? operands[count - 1] : 0;
            if (op == 15)
                top.charset = last;
            else if (op == 16)
                top.encoding = last;
            else if (op == 17)
                top.charStrings = last;
            else if (op == 1230)
                top.cid = true;
            count = 0;
            continue;
        }
        if (b0 == 28) {
            if (at + 3 > end)
                return false;
            value = int16_t(b.u16(at + 1));
            at += 3;
        } else if (b0 == 29) {
            if (at + 5 > end)
                return false;
            value = int32_t(b.u32(at + 1));
            at += 5;
        } else if (b0 == 30) {
            // A real: nibbles up to the one that ends it (0xf).
            ++at;
            bool closed = false;
            while (at < end && !closed) {
                const uint32_t v = b.u8(at++);
                closed = (v & 0x0F) == 0x0F || (v >> 4) == 0x0F;
            }
            if (!closed)
                return false;
        } else if (b0 >= 32 && b0 <= 246) {
            value = int64_t(b0) - 139;
            ++at;
        } else if (b0 >= 247 && b0 <= 250) {
            if (at + 2 > end)
                return false;
            value = (int64_t(b0) - 247) * 256 + b.u8(at + 1) + 108;
            at += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            if (at + 2 > end)
                return false;
            value = -(int64_t(b0) - 251) * 256 - b.u8(at + 1) - 108;
            at += 2;
        } else {
            return false; // reserved
        }
        if (count < kMaxOperands)
            operands[count++] = value;
    }
    return true;
}

// The string id of each glyph (glyph 0 is .notdef), by the charset at
// offset; the predefined ISOAdobe charset gives glyph i string id i. False
// for the expert charsets and for a charset that does not fit.
bool readCharset(const Bytes& b, int64_t offset, uint32_t glyphs, std::vector<uint16_t>& sids)
{
    sids.assign(glyphs, 0);
    if (offset == 0) {
        for (uint32_t g = 0; g < glyphs && g < 229; ++g)
            sids[g] = static_cast<uint16_t>(g);
        return true;
    }
    if (offset < 3 || !b.has(size_t(offset), 1))
        return false;
    size_t at = size_t(offset);
    const uint32_t format = b.u8(at++);
    uint32_t g = 1;
    if (format == 0) {
        for (; g < glyphs; ++g, at += 2) {
            if (!b.has(at, 2))
                return false;
            sids[g] = static_cast<uint16_t>(b.u16(at));
        }
        return true;
    }
    if (format != 1 && format != 2)
        return false;
    const size_t leftSize = format == 1 ? 1 : 2;
    while (g < glyphs) {
        if (!b.has(at, 2 + leftSize))
            return false;
        const uint32_t first = b.u16(at);
        const uint32_t left = leftSize == 1 ? b.u8(at + 2) : b.u16(at + 2);
        at += 2 + leftSize;
        for (uint32_t k = 0; k <= left && g < glyphs; ++k, ++g)
            sids[g] = static_cast<uint16_t>((first + k) & 0xFFFF);
    }
    return true;
}

// The name of string id sid: a standard string or one of the String
// INDEX.
bool stringOf(const Bytes& b, const Index& strings, uint32_t sid, const char*& name, size_t& n)
{
    if (sid < kStandardStringCount) {
        name = kStandardStrings[sid];
        n = std::strlen(name);
        return true;
    }
    size_t from = 0;
    if (!strings.object(b, sid - kStandardStringCount, from, n))
        return false;
    name = reinterpret_cast<const char*>(b.d + from);
    return true;
}

// The CFF data inside an OpenType program (its "CFF " table), or the
// program itself.
Bytes cffData(const unsigned char* d, size_t n)
{
    if (n >= 12 && std::memcmp(d, "OTTO", 4) == 0) {
        const Bytes b{d, n};
        const uint32_t tables = b.u16(4);
        for (uint32_t i = 0; i < tables; ++i) {
            const size_t entry = 12 + size_t(i) * 16;
            if (!b.has(entry, 16))
                break;
            if (std::memcmp(d + entry, "CFF ", 4) == 0) {
                const uint32_t at = b.u32(entry + 8), length = b.u32(entry + 12);
                if (b.has(at, length))
                    return Bytes{d + at, length};
                break;
            }
        }
        return Bytes{d, 0};
    }
    return Bytes{d, n};
}

} // namespace

void ReadCffEncoding(FontProgramTD& out, const unsigned char* program, size_t size)
{
    const Bytes b = cffData(program, size);
    // Header: major version 1 (version 2 has no encodings), its size, the
    // size of absolute offsets.
    if (!b.has(0, 4) || b.u8(0) != 1 || b.u8(2) < 4)
        return;
    Index names, tops, strings;
    if (!names.read(b, b.u8(2)) || !tops.read(b, names.end) || !strings.read(b, tops.end))
        return;
    size_t from = 0, length = 0;
    TopDict top;
    if (!tops.object(b, 0, from, length) || !readTopDict(b, from, length, top) || top.cid)
        return;
    if (top.encoding == 0) {
        out.hasEncoding = true;
        out.standardEncoding = true;
        return;
    }
    // The expert encoding (1) is one of small capitals and figures, which
    // no dictionary of the documents met leaves to the program.
    Index charStrings;
    if (top.encoding < 2 || top.charStrings < 1 || !b.has(size_t(top.encoding), 1) ||
        !charStrings.read(b, size_t(top.charStrings)))
        return;
    const uint32_t glyphs = std::min<uint32_t>(charStrings.count, kMaxCffGlyphs);
    std::vector<uint16_t> sids;
    if (glyphs == 0 || !readCharset(b, top.charset, glyphs, sids))
        return;
    // The codes each glyph has, 0 none: glyph 0 (.notdef) has no code.
    std::vector<int> codeSid(256, -1);
    size_t at = size_t(top.encoding);
    const uint32_t format = b.u8(at++);
    if ((format & 0x7F) == 0) {
        if (!b.has(at, 1))
            return;
        const uint32_t codes = b.u8(at++);
        if (!b.has(at, codes))
            return;
        for (uint32_t i = 0; i < codes && i + 1 < glyphs; ++i)
            codeSid[b.u8(at + i)] = sids[i + 1];
        at += codes;
    } else if ((format & 0x7F) == 1) {
        if (!b.has(at, 1))
            return;
        const uint32_t ranges = b.u8(at++);
        if (!b.has(at, size_t(ranges) * 2))
            return;
        uint32_t g = 1;
        for (uint32_t r = 0; r < ranges; ++r, at += 2) {
            const uint32_t first = b.u8(at), left = b.u8(at + 1);
            for (uint32_t k = 0; k <= left && first + k < 256 && g < glyphs; ++k, ++g)
                codeSid[first + k] = sids[g];
        }
    } else {
        return;
    }
    // Supplements: further codes of glyphs named by string id.
    if (format & 0x80) {
        if (!b.has(at, 1))
            return;
        const uint32_t sups = b.u8(at++);
        if (!b.has(at, size_t(sups) * 3))
            return;
        for (uint32_t i = 0; i < sups; ++i, at += 3)
            codeSid[b.u8(at)] = static_cast<int>(b.u16(at + 1));
    }
    out.encoding.assign(256, NamedGlyph());
    for (int c = 0; c < 256; ++c) {
        const char* name = nullptr;
        size_t n = 0;
        if (codeSid[size_t(c)] > 0 && stringOf(b, strings, uint32_t(codeSid[size_t(c)]), name, n))
            out.encoding[size_t(c)] = ResolveGlyphName(name, n, c);
    }
    out.hasEncoding = true;
}

} // namespace DER_OVOZOZUZU
