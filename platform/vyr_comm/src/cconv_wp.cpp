#include "cconv_wp.h"

#include "cconv_names.h"

#include <strings.h>

#include <array>
#include <mutex>

namespace vyr_cconv {

namespace {

constexpr int kJisRows = 94;

/* JIS X 0208 row and cell (0x21..0x7E each) to Unicode, through the
 * Shift_JIS form of the pair and the converter of "WINDOWS31J", built once
 * for the process. */
const std::array<UChar, kJisRows * kJisRows>& jisTable()
{
    static std::array<UChar, kJisRows * kJisRows> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.fill(0xFFFD);
        UConverter* cnv = openIcu("WINDOWS31J");
        if (!cnv)
            return;
        for (int h = 0x21; h <= 0x7E; ++h) {
            for (int l = 0x21; l <= 0x7E; ++l) {
                int lead = (h - 0x21) / 2 + 0x81;
                if (lead >= 0xA0)
                    lead += 0x40;
                int trail = (h & 1) ? l + 0x1F : l + 0x7D;
                if (trail >= 0x7F)
                    ++trail;
                const char sjis[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                UChar u[4];
                UErrorCode err = U_ZERO_ERROR;
                ucnv_reset(cnv);
                const int32_t n = ucnv_toUChars(cnv, u, 4, sjis, 2, &err);
                if (U_SUCCESS(err) && n == 1 && u[0] != 0x1A)
                    table[(h - 0x21) * kJisRows + (l - 0x21)] = u[0];
            }
        }
        ucnv_close(cnv);
    });
    return table;
}

UChar jisDecode(uint8_t h, uint8_t l)
{
    if (h < 0x21 || h > 0x7E || l < 0x21 || l > 0x7E)
        return 0xFFFD;
    return jisTable()[(h - 0x21) * kJisRows + (l - 0x21)];
}

/* The vendor characters the OASYS filter itself produces for ruled lines
 * (0x2C61..0x2C6B: corners, lines, tees and the cross); every other vendor
 * code shows the JIS X 0208 character of the same position where there is
 * one (the arrows the filter substitutes among them). */
const UChar kOasysRules[11] = {0x250C, 0x2510, 0x2514, 0x2518, 0x2500, 0x2502,
                               0x251C, 0x2524, 0x252C, 0x2534, 0x253C};

UChar oasysDecode(uint8_t first, uint8_t second)
{
    if (first == 0x00)
        return second >= 0x01 && second < 0x80 ? second : 0xFFFD;
    if (first >= 0xA1 && first <= 0xFE) {
        const uint8_t h = first - 0x80;
        if (h == 0x2C && second >= 0x61 && second <= 0x6B)
            return kOasysRules[second - 0x61];
        return jisDecode(h, second);
    }
    return jisDecode(first, second);
}

/* WordPerfect character set 4, the typographic symbols, from character 0
 * on as WordPerfect's charts give them: bullets, the marks of Latin-1 that
 * set 0 lacks, quotation marks and dashes, daggers, trade marks, the
 * ligatures, currency signs, low quotation marks, fractions. */
const UChar kWpTypographic[] = {
    0x25CF, 0x25CB, 0x25A0, 0x2022, 0x002A, 0x00B6, 0x00A7, 0x00A1, 0x00BF, 0x00AB, 0x00BB,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00AA, 0x00BA, 0x00BD, 0x00BC, 0x00A2, 0x00B2, 0x207F,
    0x00AE, 0x00A9, 0x00A4, 0x00BE, 0x00B3, 0x201B, 0x2019, 0x2018, 0x201F, 0x201D, 0x201C,
    0x2013, 0x2014, 0x2039, 0x203A, 0x25CB, 0x25A1, 0x2020, 0x2021, 0x2122, 0x2120, 0x211E,
    0x25CF, 0x25E6, 0x25A0, 0x25AA, 0x25A1, 0x25AB, 0x2012, 0xFB00, 0xFB03, 0xFB04, 0xFB01,
    0xFB02, 0x2026, 0x0024, 0x20A3, 0x20A2, 0x20A0, 0x20A4, 0x201A, 0x201E, 0x2153, 0x2154,
    0x215B, 0x215C, 0x215D, 0x215E, 0x24C2, 0x24C5, 0x20AC, 0x2105, 0x2106, 0x2030, 0x2116,
};

/* WordPerfect character set 5, the iconic symbols: the card suits, the
 * gender signs, sun, faces and notes that open it. */
const UChar kWpIconic[] = {
    0x2665, 0x2666, 0x2663, 0x2660, 0x2642, 0x2640, 0x263C, 0x263A, 0x263B, 0x266A, 0x266C,
};

template <size_t N> UChar fromTable(const UChar (&table)[N], uint8_t index)
{
    return index < N ? table[index] : 0xFFFD;
}

} // namespace

/* What the two WordPerfect sets are known to hold, and why:
 *   - character set 0 of both is the single-byte set: the summary packets
 *     store a character of set 0 as that byte, read as ISO-8859-1, and the
 *     slide-show filter sends set-0 extended characters to "JWPCODE";
 *   - in "JWPCODE" the code 0x01 followed by an ASCII byte is that ASCII
 *     character: it is how two-byte documents hold plain ASCII text, and
 *     how the WordPerfect filter inserts spaces, hyphens, tabs and line ends
 *     into them;
 *   - the extended characters of sets 4 (typographic symbols) and 5
 *     (iconic symbols): the quotation marks, dashes and bullets that
 *     WordPerfect puts for what its users type.
 * Every other code decodes to U+FFFD, which the output side then
 * substitutes or drops like any character it cannot write. */
WpSet wpSetOfName(const std::string& name)
{
    if (strcasecmp(name.c_str(), "JWPCODE") == 0)
        return WpSet::Text;
    if (strcasecmp(name.c_str(), "JWP_SPEC_CODE") == 0)
        return WpSet::Extended;
    if (strcasecmp(name.c_str(), "OASYS_ONLINE") == 0)
        return WpSet::Oasys;
    return WpSet::None;
}

UChar wpDecode(WpSet set, uint8_t first, uint8_t second)
{
    if (set == WpSet::Oasys)
        return oasysDecode(first, second);
    if (first == 0x00)
        return second;
    if (set == WpSet::Text && first == 0x01 && second < 0x80)
        return second;
    if (set == WpSet::Extended && first == 4)
        return fromTable(kWpTypographic, second);
    if (set == WpSet::Extended && first == 5)
        return fromTable(kWpIconic, second);
    return 0xFFFD;
}

} // namespace vyr_cconv
