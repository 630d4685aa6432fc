#include "cconv_single.h"

#include <strings.h>

namespace vyr_cconv {

struct SingleSet {
    const char* name;
    const char* aliases[8]; /* null-terminated */
    UChar high[96];         /* bytes 0xA0..0xFF; below them a byte is its own code point */
};

namespace {

/* ISO/IEC 8859-16:2001. ICU's data names the set but Debian's build leaves
 * its table out, so the converter would refuse a set it lists as its own. */
const SingleSet kLatin10 = {
    "ISO-8859-16",
    {"ISO-8859-16", "ISO8859-16", "ISO_8859-16", "ISO_8859-16:2001", "latin10", "l10", "iso-ir-226",
     nullptr},
    {
        0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, /* A0 */
        0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B, /* A8 */
        0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, /* B0 */
        0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, /* B8 */
        0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, /* C0 */
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, /* C8 */
        0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, /* D0 */
        0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, /* D8 */
        0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7, /* E0 */
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, /* E8 */
        0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x015B, /* F0 */
        0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF, /* F8 */
    },
};

} // namespace

const SingleSet* singleSetOfName(const std::string& name)
{
    for (const char* const* a = kLatin10.aliases; *a; ++a)
        if (strcasecmp(*a, name.c_str()) == 0)
            return &kLatin10;
    return nullptr;
}

const char* singleSetName(const SingleSet& set)
{
    return set.name;
}

UChar singleDecode(const SingleSet& set, unsigned char byte)
{
    return byte < 0xA0 ? byte : set.high[byte - 0xA0];
}

} // namespace vyr_cconv
