#include "ZtUUID.h"

#include <dlfcn.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstring>

namespace ZtCommonNS {

static_assert(sizeof(uuid_t) == 16, "a UUID is 16 bytes");

namespace {

using GenerateFn = void (*)(uuid_t out);

// libuuid is opened on the first identifier: only temporary names need
// one, and a process that makes none (every text extraction into a file or
// stream) does not load it.
GenerateFn uuidGenerate()
{
    static const GenerateFn generate = [] {
        void* library = dlopen("libuuid.so.1", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<GenerateFn>(dlsym(library, "uuid_generate")) : nullptr;
    }();
    return generate;
}

} // namespace

ZtUUID::ZtUUID()
{
    if (GenerateFn generate = uuidGenerate()) {
        generate(m_bytes);
        return;
    }
    // Without libuuid: what it makes from the system's random source, a
    // random (version 4) identifier.
    std::memset(m_bytes, 0, sizeof m_bytes);
    size_t got = 0;
    while (got < sizeof m_bytes) {
        ssize_t n = getrandom(m_bytes + got, sizeof m_bytes - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            break;
    }
    m_bytes[6] = static_cast<unsigned char>((m_bytes[6] & 0x0F) | 0x40);
    m_bytes[8] = static_cast<unsigned char>((m_bytes[8] & 0x3F) | 0x80);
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
        result ^= (static_cast<unsigned>(b[0]) << 24) | (static_cast<unsigned>(b[1]) << 16) |
                  (static_cast<unsigned>(b[2]) << 8) | static_cast<unsigned>(b[3]);
    }
    return result;
}

} // namespace ZtCommonNS
