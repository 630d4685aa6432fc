/*
 * Turns numbers into text independently of the host's locale, reads and writes bit fields in a
 * byte buffer, and releases shared tables. Integers and doubles are written to a small stack
 * buffer by std::to_chars or a hex loop and then widened to a UnicodeString. The bit functions
 * number bits from the top of each byte and keep separate read and write positions, each call
 * continuing where the last one on the same position stopped. Loading the library also sets the
 * process's numeric locale to "C".
 */
#include "ZtUtil.h"

#include <charconv>
#include <clocale>
#include <cstring>

#include "ZtInitOrder.h"
#include "ZtUtilInternal.h"
#include "ZtUtilNumbering.h"

namespace ZtCommonNS {

namespace {

// The length is passed explicitly because the buffers are not null-terminated.
UnicodeString fromAscii(const char* s, size_t n)
{
    return UnicodeString(s, static_cast<int32_t>(n), US_INV);
}

// The private lock of the numeric-locale switch.
ZtLock& localeLock()
{
    // A function-local static is built on first use, so the lock exists even when setLocaleC runs
    // from a static initializer, as it does through s_localeAtLoad.
    static ZtLock lock;
    return lock;
}

// The numeric locale is switched once while the library loads, before any
// thread of the host can be formatting numbers through it, and never at
// an arbitrary later moment: setlocale is not safe while other threads use
// the locale.
struct LocaleAtLoad {
    LocaleAtLoad() { ZtUtil::setLocaleC(); }
};
LocaleAtLoad s_localeAtLoad ZT_INIT_TABLES;

} // namespace

namespace ZtUtilInternal {

// Writes no terminator and returns the end of the text. The buffer needs room for a sign and the
// 20 characters offered to to_chars.
char* toString64Sub(char* out, long long value)
{
    unsigned long long magnitude;
    if (value < 0) {
        *out++ = '-';
        // Negating in unsigned arithmetic is defined for the smallest long long too, whose
        // magnitude does not fit the signed type.
        magnitude = 0ull - static_cast<unsigned long long>(value);
    } else {
        magnitude = static_cast<unsigned long long>(value);
    }
    return std::to_chars(out, out + 20, magnitude).ptr;
}

std::string toString64HexSub(unsigned long long value)
{
    static const char digits[] = "0123456789ABCDEF";
    char buf[16];
    int n = 0;
    // Digits come out lowest first and are reversed below: 0x1A3 is stored as 3, A, 1. Testing at
    // the end makes zero give "0", and 64 bits fill at most the 16 places.
    do {
        buf[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string s;
    s.reserve(static_cast<size_t>(n));
    while (n > 0)
        s.push_back(buf[--n]);
    return s;
}

} // namespace ZtUtilInternal

UnicodeString ZtUtil::toString(int value)
{
    char buf[16];
    char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return fromAscii(buf, static_cast<size_t>(end - buf));
}

UnicodeString ZtUtil::toString(long long value)
{
    char buf[24];
    char* end = ZtUtilInternal::toString64Sub(buf, value);
    return fromAscii(buf, static_cast<size_t>(end - buf));
}

UnicodeString ZtUtil::toString(double value)
{
    // std::to_chars in the general format with precision 6 writes exactly
    // what printf's "%g" writes in the "C" locale, whatever locale the host
    // has set.
    char buf[80];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    if (r.ec != std::errc())
        return UnicodeString();
    return fromAscii(buf, static_cast<size_t>(r.ptr - buf));
}

UnicodeString ZtUtil::toHexString(int value, int minDigits)
{
    // Going through unsigned int stops sign extension: -1 gives FFFFFFFF, not sixteen Fs.
    return toHexString(static_cast<long long>(static_cast<unsigned int>(value)), minDigits);
}

UnicodeString ZtUtil::toHexString(long long value, int minDigits)
{
    std::string digits = ZtUtilInternal::toString64HexSub(static_cast<unsigned long long>(value));
    UnicodeString result;
    // minDigits only pads: 10 with four digits gives 000A, while longer values are never cut.
    for (int n = static_cast<int>(digits.size()); n < minDigits; ++n)
        result.append(static_cast<UChar>(u'0'));
    result.append(fromAscii(digits.data(), digits.size()));
    return result;
}

void ZtUtil::setLocaleC()
{
    ZtMutex guard(&localeLock());
    // A null locale only queries the current setting, so nothing is changed when it is already
    // "C".
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

// ---- BitIterator ------------------------------------------------------------

uint32_t ZtUtil::BitIterator::fetch(int count)
{
    if (count <= 0)
        return 0;
    if (count > 32)
        count = 32;
    uint32_t result = 0;
    int pos = readPos;
    int left = count;
    while (left > 0) {
        // Each round takes what the current byte still offers. With readPos 6 and count 4, the two
        // lowest bits of the first byte come first, then the two highest of the next.
        int bitInByte = pos & 7;
        int take = 8 - bitInByte;
        if (take > left)
            take = left;
        unsigned byte = data[pos >> 3];
        unsigned bits = (byte >> (8 - bitInByte - take)) & ((1u << take) - 1u);
        result = (result << take) | bits;
        pos += take;
        left -= take;
    }
    readPos = pos;
    return result;
}

void ZtUtil::BitIterator::patch(unsigned value, int count)
{
    if (count <= 0)
        return;
    if (count > 32)
        count = 32;
    int pos = writePos;
    int left = count;
    while (left > 0) {
        int bitInByte = pos & 7;
        int put = 8 - bitInByte;
        if (put > left)
            put = left;
        // The low count bits of value are written highest first. For 1011 at writePos 6, 10 goes
        // to the end of one byte and 11 to the top of the next; the mask preserves the
        // neighbouring bits.
        unsigned bits = (value >> (left - put)) & ((1u << put) - 1u);
        int shift = 8 - bitInByte - put;
        unsigned mask = ((1u << put) - 1u) << shift;
        unsigned char& byte = data[pos >> 3];
        byte = static_cast<unsigned char>((byte & ~mask) | (bits << shift));
        pos += put;
        left -= put;
    }
    writePos = pos;
}

void ZtUtil::BitIterator::patchFill(bool bit, int count)
{
    if (count <= 0 || writePos >= length)
        return;
    // The fill is clipped to the end of the data; the sum is widened so that a huge count cannot
    // overflow int.
    if (static_cast<long long>(writePos) + count > length)
        count = length - writePos;
    int pos = writePos;
    int end = pos + count;
    while (pos < end) {
        int bitInByte = pos & 7;
        // Filling 20 bits from position 3 takes 5 bits, one whole byte, then 7 bits under mask
        // 0xFE.
        if (bitInByte == 0 && end - pos >= 8) {
            // Whole bytes at once.
            int bytes = (end - pos) >> 3;
            std::memset(data + (pos >> 3), bit ? 0xFF : 0x00, static_cast<size_t>(bytes));
            pos += bytes << 3;
            continue;
        }
        int put = 8 - bitInByte;
        if (put > end - pos)
            put = end - pos;
        int shift = 8 - bitInByte - put;
        unsigned mask = ((1u << put) - 1u) << shift;
        unsigned char& byte = data[pos >> 3];
        byte = static_cast<unsigned char>(bit ? (byte | mask) : (byte & ~mask));
        pos += put;
    }
    writePos = pos;
}

// Returns how many bits equal to bit follow readPos and moves readPos past them; a negative end
// means the end of the data. From position 4 in 0F FF E0, the run of ones is 4 + 8 + 3 = 15.
int ZtUtil::BitIterator::countRun(bool bit, int end)
{
    if (end < 0)
        end = length;
    int pos = readPos;
    int start = pos;
    const unsigned char whole = bit ? 0xFF : 0x00;
    while (pos < end) {
        if ((pos & 7) == 0 && data[pos >> 3] == whole) {
            // A byte of equal bits: skip it, stopping exactly at end.
            pos += 8;
            if (pos >= end) {
                pos = end;
                break;
            }
            continue;
        }
        bool b = (data[pos >> 3] & (0x80u >> (pos & 7))) != 0;
        if (b != bit)
            break;
        ++pos;
    }
    if (pos < start)
        pos = start;
    readPos = pos;
    return pos - start;
}

// ---- Clean-up ---------------------------------------------------------------

void ZtUtil::cleanup()
{
    ZtMutex guard;
    // The encoding map is emptied but kept, whereas freeAlphabets deletes its maps and nulls their
    // pointers.
    if (EncodingMap* map = ZtUtilInternal::encodingMap())
        map->clear();
    freeAlphabets();
    ZtUtilInternal::freePredefinedCounterStyles();
}

} // namespace ZtCommonNS
