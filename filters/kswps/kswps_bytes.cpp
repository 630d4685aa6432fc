// Byte sources, little-endian numbers, the UCS-2 prefix test and the
// character mapping of the WPS text output.
#include "kswps_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vyrkswps {

// The request is clamped to what is left and the unfilled tail of dst is zeroed, so callers may
// use the buffer without testing the count. Asking for 4 bytes with 2 left gives 2 bytes, two
// zeros and an ended source; reading exactly to the end leaves it open.
size_t Source::read(void* dst, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    size_t got = 0;
    if (!ended_ && n > 0) {
        const uint64_t want = std::min<uint64_t>(n, size_ - pos_);
        got = want > 0 ? rawRead(d, static_cast<size_t>(want)) : 0;
        pos_ += got;
    }
    if (got < n) {
        std::memset(d + got, 0, n - got);
        ended_ = true;
    }
    return got;
}

bool Source::skip(uint64_t n)
{
    if (n == 0)
        return !ended_;
    // Comparing n with size_ - pos_ instead of adding first keeps a very large n from wrapping
    // past the test.
    if (ended_ || n > size_ - pos_) {
        pos_ = size_;
        ended_ = true;
        return false;
    }
    if (!rawSeek(pos_ + n)) {
        ended_ = true;
        return false;
    }
    pos_ += n;
    return true;
}

bool Source::seek(uint64_t pos)
{
    if (pos > size_ || !rawSeek(pos)) {
        ended_ = true;
        return false;
    }
    pos_ = pos;
    // A successful seek reopens an ended source; ReadObjStream relies on this to go on with the
    // next object after one that ran off the end.
    ended_ = false;
    return true;
}

uint8_t Source::u8()
{
    uint8_t b = 0;
    read(&b, 1);
    return b;
}

uint16_t Source::u16()
{
    uint8_t b[2];
    read(b, 2);
    return GetWPSWord(b);
}

uint32_t Source::u32()
{
    uint8_t b[4];
    read(b, 4);
    return GetWPSDWord(b);
}

StreamSource::StreamSource(VYR_2STREAM_STRUCT* s) : s_(s)
{
    // A negative Size would turn into a huge unsigned bound, so it counts as an empty stream.
    size_ = s && s->Size > 0 ? static_cast<uint64_t>(s->Size) : 0;
    if (!s)
        ended_ = true;
}

size_t StreamSource::rawRead(void* dst, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // The stream may hand over less than asked, so the loop goes on until n bytes or a result
        // of zero or less; the cap keeps a count within the int that the call returns.
        const long k = static_cast<long>(std::min<size_t>(n - done, INT_MAX / 2));
        const int got = VYR_2OLEreadStream(s_, static_cast<uint8_t*>(dst) + done, k);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool StreamSource::rawSeek(uint64_t pos)
{
    return pos <= static_cast<uint64_t>(INT32_MAX) &&
           VYR_2OLEseekStream(s_, static_cast<long>(pos), 0) == static_cast<int>(pos);
}

MemSource::MemSource(const uint8_t* data, size_t n) : data_(data)
{
    size_ = data ? n : 0;
}

size_t MemSource::rawRead(void* dst, size_t n)
{
    std::memcpy(dst, data_ + pos_, n);
    return n;
}

bool MemSource::rawSeek(uint64_t pos)
{
    return pos <= size_;
}

int IsCPUBigEndian()
{
    const uint16_t v = 0x1234;
    uint8_t first;
    std::memcpy(&first, &v, 1);
    return first == 0x12 ? 1 : 0;
}

// The file's numbers are little-endian whatever the host; composing them
// from bytes needs no swap flag.
uint16_t GetWPSWord(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t GetWPSDWord(const uint8_t* b)
{
    // The casts come before the shifts because b[3] << 24 on a promoted int would overflow from
    // 0x80 up.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

const uint16_t* ucs2str(const uint16_t* s, const uint16_t* prefix)
{
    if (!s || !prefix)
        return nullptr;
    // When s is the shorter, its terminating zero differs from the prefix unit there and stops the
    // walk; an empty prefix matches.
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (s[i] != prefix[i])
            return nullptr;
    return s;
}

uint32_t CharMapping(uint32_t code)
{
    if (code >= 129 && code <= 132)
        return 'a';
    if (code >= 133 && code <= 136)
        return 'e';
    if (code >= 137 && code <= 140)
        return 'i';
    if (code >= 141 && code <= 144)
        return 'o';
    if (code >= 145 && code <= 152)
        return 'u';
    if (code >= 153 && code <= 156)
        return 'm';
    if (code >= 157 && code <= 160)
        return 'n';
    switch (code) {
    case 210:
    case 226:
        return 174;
    case 211:
    case 227:
        return 169;
    case 212:
    case 228:
        return 8482;
    default:
        return code;
    }
}

} // namespace vyrkswps
