// The characters a glyph name stands for. Producers name glyphs by the
// Adobe Glyph List (afii10017 for Cyrillic A, afii57409 for Arabic alef),
// by their characters (uni0416, u1D465), with a variant's suffix (a.sc,
// uni0E47.narrow) or as ligatures of such names (f_f_i); TeX's fonts add
// names of their own (the lcdf-typetools extensions of the list). The
// list is generated (tools/gen_glyph_list.py) into PfGlyphList.inc.
#include "PdfFont.h"
#include "pf_internal.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

#include "PfGlyphList.inc"
#include "PfZapfDingbats.inc"

// The character of a name of the Zapf Dingbats glyph list (a76: U+25B2),
// which dingbat fonts keep under any encoding; 0 for any other name.
uint16_t zapfDingbat(const char* s, size_t n)
{
    if (n < 2 || n > 4 || s[0] != 'a' || s[1] == '0')
        return 0;
    int v = 0;
    for (size_t i = 1; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return 0;
        v = v * 10 + (s[i] - '0');
    }
    return v <= kZapfDingbatsLast ? kZapfDingbats[v] : 0;
}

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
    if (const uint16_t dingbat = zapfDingbat(s, n))
        return std::max(putCharacter(dingbat, out, room), 0);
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
    // The list gives such names private-use characters only. Inconsolata
    // (TeX's zi4 typewriter fonts) names its variant glyphs so too (lVar,
    // its curved l).
    static const char* const kStyles[] = {"small", "oldstyle", "superior", "inferior", "Var"};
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

// A 64-bit FNV-1a hash of a character's name.
uint64_t nameHash(const char* s, size_t n)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001B3ull;
    return h;
}

// ICU's names of the characters of the first two planes, by hash, sorted:
// made once per process (a few milliseconds) on the first name that needs
// them, as a lookup of ICU's own walks its whole table. The names ICU
// makes up from the code point (CJK UNIFIED IDEOGRAPH-4E00, HANGUL
// SYLLABLE GA) are left out: no glyph is named so.
using NameTable = std::vector<std::pair<uint64_t, uint32_t>>;

UBool noteName(void* context, UChar32 c, UCharNameChoice, const char* name, int32_t length)
{
    static const char* const kMadeUp[] = {"CJK ", "HANGUL SYLLABLE ", "TANGUT IDEOGRAPH-"};
    for (const char* prefix : kMadeUp) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    static_cast<NameTable*>(context)->emplace_back(nameHash(name, size_t(length)), uint32_t(c));
    return true;
}

const NameTable& characterNames()
{
    static const NameTable table = [] {
        NameTable t;
        try {
            t.reserve(40000);
            UErrorCode status = U_ZERO_ERROR;
            u_enumCharNames(0, 0x20000, noteName, &t, U_UNICODE_CHAR_NAME, &status);
            std::sort(t.begin(), t.end());
        } catch (const std::bad_alloc&) {
            t.clear();
        }
        return t;
    }();
    return table;
}

// The character of a name of ICU's table; 0 when it has none.
uint32_t namedBy(const char* name, size_t n)
{
    const NameTable& table = characterNames();
    const uint64_t h = nameHash(name, n);
    const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(h, uint32_t(0)));
    if (it == table.end() || it->first != h)
        return 0;
    // The hash found it; the name itself must be the character's (a
    // code point's name is cheap to ask for, unlike the other way round).
    char own[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_charName(UChar32(it->second), U_UNICODE_CHAR_NAME, own, int32_t(sizeof own), &status);
    if (U_FAILURE(status) || length < 0 || size_t(length) != n || std::memcmp(own, name, n) != 0)
        return 0;
    return it->second;
}

// A name that spells a character's Unicode name in camel case, the
// words' spaces left out and their hyphens written as underscores
// (ThaiCharacterKoKai, ThaiCharacterMaiHan_akat, ThaiDigitZero), as the
// Thai TrueType fonts of the TeX distributions name their glyphs; a
// glyph variant adds words of its own at the end (ThaiCharacterSaraULow,
// ThaiCharacterMaiEkLowLeft), which are dropped while two words remain.
int spelledUnits(const char* s, size_t n, uint16_t* out, int room)
{
    constexpr size_t kLongest = 96; // longer than any character's name
    if (n < 4 || n > kLongest || !(s[0] >= 'A' && s[0] <= 'Z'))
        return 0;
    char spelled[2 * kLongest];
    size_t wordEnds[kLongest];
    size_t length = 0, words = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z',
                   digit = c >= '0' && c <= '9';
        if (c == '_') {
            if (i + 1 == n || s[i - 1] == '_')
                return 0;
            spelled[length++] = '-';
            continue;
        }
        if (!upper && !lower && !digit)
            return 0;
        if (upper && i > 0 && s[i - 1] != '_') {
            wordEnds[words++] = length;
            spelled[length++] = ' ';
        }
        spelled[length++] = lower ? static_cast<char>(c - 'a' + 'A') : c;
    }
    wordEnds[words++] = length;
    // The Thai fonts of that family swap the names of PO PLA and PHO PHUNG
    // (their codes are TIS-620's 0xBB and 0xBC) and shorten the baht's.
    static const struct {
        const char* spelled;
        uint32_t c;
    } kMisnamed[] = {{"THAI CHARACTER PHO PLA", 0x0E1B},
                     {"THAI CHARACTER PO PHUNG", 0x0E1C},
                     {"THAI CHARACTER BAHT", 0x0E3F}};
    for (size_t keep = words; keep >= 2 && keep + 2 >= words; --keep) {
        for (const auto& m : kMisnamed) {
            if (std::strlen(m.spelled) == wordEnds[keep - 1] &&
                std::memcmp(spelled, m.spelled, wordEnds[keep - 1]) == 0)
                return std::max(putCharacter(m.c, out, room), 0);
        }
        const uint32_t c = namedBy(spelled, wordEnds[keep - 1]);
        if (c != 0 && namedCharacter(c))
            return std::max(putCharacter(c, out, room), 0);
    }
    return 0;
}

} // namespace

bool GlyphNameOfNoCharacter(const char* name, size_t n)
{
    // The glyph groups of LilyPond's music fonts (Emmentaler), a group and
    // the glyph's name after a dot, and the braces of its brace font
    // (brace285): notes, clefs and rests have no character, and the
    // digits of time signatures and figured bass are drawn as music.
    static const char* const kGroups[] = {
        "accidentals", "accordion", "arrowheads", "brackettips", "clefs",  "custodes",
        "dots",        "fattened",  "figbass",    "fixedwidth",  "flags",  "noteheads",
        "pedal",       "rests",     "scripts",    "ties",        "timesig"};
    if (!name)
        return false;
    n = std::min(n, kMaxGlyphNameBytes);
    const char* dot = static_cast<const char*>(std::memchr(name, '.', n));
    if (dot && dot > name && dot + 1 < name + n) {
        const size_t k = size_t(dot - name);
        for (const char* group : kGroups) {
            if (std::strlen(group) == k && std::memcmp(name, group, k) == 0)
                return true;
        }
        return false;
    }
    if (n <= 5 || std::memcmp(name, "brace", 5) != 0)
        return false;
    for (size_t i = 5; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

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
    if (written == 0)
        written = spelledUnits(name, n, out, room);
    return written;
}

} // namespace DER_OVOZOZUZU
