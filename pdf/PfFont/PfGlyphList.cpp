// The characters a glyph name stands for. Producers name glyphs by the
// Adobe Glyph List (afii10017 for Cyrillic A, afii57409 for Arabic alef),
// by their characters (uni0416, u1D465), with a variant's suffix (a.sc,
// uni0E47.narrow) or as ligatures of such names (f_f_i); TeX's fonts add
// names of their own (the lcdf-typetools extensions of the list). The
// list is generated (tools/gen_glyph_list.py) into PfGlyphList.inc.
#include "PdfFont.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>

namespace DER_OVOZOZUZU {

namespace {

#include "PfGlyphList.inc"

// The list's characters of one name, or 0 units when it is not listed.
int listedUnits(const char* name, size_t n, uint16_t* out, int room)
{
    int lo = 0, hi = kGlyphListSize;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const char* s = kGlyphListNames + kGlyphListAt[mid];
        int c = std::strncmp(s, name, n);
        if (c == 0 && s[n] != 0)
            c = 1; // the listed name goes on past the one looked for
        if (c == 0) {
            const uint16_t v = kGlyphListChar[mid];
            if (v < 0xD800 || v > 0xDFFF) {
                if (room < 1)
                    return 0;
                out[0] = v;
                return 1;
            }
            const uint16_t* seq = kGlyphListSeq + (v - 0xD800);
            if (seq[0] > room)
                return 0;
            std::memcpy(out, seq + 1, seq[0] * sizeof(uint16_t));
            return seq[0];
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// A run of hexadecimal digits as one value; -1 when a byte is no digit.
int64_t hexRun(const char* s, size_t n)
{
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = hexDigitValue(s[i]);
        if (d < 0)
            return -1;
        v = v << 4 | d;
    }
    return v;
}

// A control (C0, DEL, C1) is no character a glyph draws.
bool control(int64_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A character named by its value: controls and surrogates are none.
bool namedCharacter(int64_t c)
{
    return !control(c) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

int putCharacter(uint32_t c, uint16_t* out, int room)
{
    if (c <= 0xFFFF) {
        if (room < 1)
            return -1;
        out[0] = static_cast<uint16_t>(c);
        return 1;
    }
    if (room < 2)
        return -1;
    out[0] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
    out[1] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

// The units of one component of a name (between underscores): a listed
// name, "uni" and groups of four digits, "u" and four to six digits, or a
// listed name with a small-capital or figure-style suffix read as its
// stem. 0 when it names nothing, -1 when out has no room.
int componentUnits(const char* s, size_t n, uint16_t* out, int room)
{
    if (n == 0)
        return 0;
    if (int k = listedUnits(s, n, out, room))
        return k;
    if (n >= 7 && std::strncmp(s, "uni", 3) == 0 && (n - 3) % 4 == 0) {
        int written = 0;
        for (size_t at = 3; at < n; at += 4) {
            const int64_t c = hexRun(s + at, 4);
            if (!namedCharacter(c))
                return 0;
            const int k = putCharacter(uint32_t(c), out + written, room - written);
            if (k < 0)
                return -1;
            written += k;
        }
        return written;
    }
    if (n >= 5 && n <= 7 && s[0] == 'u') {
        const int64_t c = hexRun(s + 1, n - 1);
        return namedCharacter(c) ? putCharacter(uint32_t(c), out, room) : 0;
    }
    // The list gives such names private-use characters only.
    static const char* const kStyles[] = {"small", "oldstyle", "superior", "inferior"};
    for (const char* style : kStyles) {
        const size_t k = std::strlen(style);
        if (n > k && std::memcmp(s + n - k, style, k) == 0) {
            char stem[64];
            const size_t m = n - k;
            if (m >= sizeof stem)
                return 0;
            std::memcpy(stem, s, m);
            stem[m] = 0;
            if (int got = listedUnits(stem, m, out, room))
                return got;
            // An accent's small capital is written with a capital
            // (Acutesmall): the accent itself.
            if (m > 1 && stem[0] >= 'A' && stem[0] <= 'Z') {
                stem[0] = static_cast<char>(stem[0] - 'A' + 'a');
                return listedUnits(stem, m, out, room);
            }
            return 0;
        }
    }
    return 0;
}

} // namespace

int GlyphNameUnits(const char* name, size_t n, uint16_t* out, int room)
{
    if (!name)
        return 0;
    n = std::min(n, kMaxGlyphNameBytes);
    // A variant's suffix says nothing of the character.
    for (size_t i = 0; i < n; ++i) {
        if (name[i] == '.' || name[i] == 0) {
            n = i;
            break;
        }
    }
    int written = 0;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && name[i] != '_')
            continue;
        const int k = componentUnits(name + start, i - start, out + written, room - written);
        if (k < 0)
            break; // no room for more: what was written stands
        written += k;
        start = i + 1;
    }
    return written;
}

} // namespace DER_OVOZOZUZU
