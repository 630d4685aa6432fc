#ifndef ZTUUID_H
#define ZTUUID_H

#include "ZtCommon.h"

namespace ZtCommonNS {

// A random 128-bit identifier: the 16 bytes libuuid's uuid_generate fills,
// nothing else. Users read them as four 32-bit words, most significant
// byte first.
class ZtUUID {
public:
    // A new random UUID.
    ZtUUID();

    // Upper-case hexadecimal of the bytes in order; with hyphens the
    // 8-4-4-4-12 form.
    UnicodeString toString(bool hyphens) const;
    // The exclusive or of the four 32-bit words.
    unsigned int toUint32() const;

    const unsigned char* getBytes() const { return m_bytes; }

private:
    unsigned char m_bytes[16];
};

} // namespace ZtCommonNS

#endif
