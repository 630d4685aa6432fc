#include "ZtUUID.h"

#include <uuid/uuid.h>

namespace ZtCommonNS {

static_assert(sizeof(uuid_t) == 16, "a UUID is 16 bytes");

ZtUUID::ZtUUID()
{
    uuid_generate(m_bytes);
}

UnicodeString ZtUUID::toString(bool hyphens) const
{
    static const char digits[] = "0123456789ABCDEF";
    UnicodeString text;
    for (int i = 0; i < 16; ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10))
            text.append(static_cast<UChar>(u'-'));
        text.append(static_cast<UChar>(digits[m_bytes[i] >> 4]));
        text.append(static_cast<UChar>(digits[m_bytes[i] & 0xF]));
    }
    return text;
}

unsigned int ZtUUID::toUint32() const
{
    unsigned int result = 0;
    for (int word = 0; word < 4; ++word) {
        const unsigned char* b = m_bytes + word * 4;
        result ^= (static_cast<unsigned>(b[0]) << 24) | (static_cast<unsigned>(b[1]) << 16)
                  | (static_cast<unsigned>(b[2]) << 8) | static_cast<unsigned>(b[3]);
    }
    return result;
}

} // namespace ZtCommonNS
