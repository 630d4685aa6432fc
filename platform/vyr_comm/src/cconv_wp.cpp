#include "cconv_wp.h"

#include <strings.h>

namespace vyr_cconv {

/* What the two sets are known to hold, and why:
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
    return WpSet::None;
}

UChar wpDecode(WpSet set, uint8_t first, uint8_t second)
{
    if (first == 0x00)
        return second;
    if (set == WpSet::Text && first == 0x01 && second < 0x80)
        return second;
    return 0xFFFD;
}

} // namespace vyr_cconv
