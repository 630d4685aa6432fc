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

} // namespace

/* What the two WordPerfect sets are known to hold, and why:
 *   - character set 0 of both is the single-byte set: the summary packets
 *     store a character of set 0 as that byte, read as ISO-8859-1, and the
 *     slide-show filter sends set-0 extended characters to "JWPCODE";
 *   - in "JWPCODE" the code 0x01 followed by an ASCII byte is that ASCII
 *     character: it is how two-byte documents hold plain ASCII text, and
 *     how the WordPerfect filter inserts spaces, hyphens, tabs and line ends
 *     into them.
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
    return 0xFFFD;
}

} // namespace vyr_cconv
