/*
 * Text helpers beside the converter: unit widths, the control-code strip,
 * cutting converted text at a character boundary, the named set resources
 * and the table path.
 */
#include "cconv_names.h"
#include "vyr_comm.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace vyr_cconv;

namespace {

// A function-local static is built on first use and its construction is thread-safe, so a call
// made while other translation units are still initialising finds a ready mutex.
std::mutex& pathLock()
{
    static std::mutex lock;
    return lock;
}

// Take pathLock() before touching the string behind this reference; the reference itself gives no
// protection.
std::string& charsetPath()
{
    static std::string path;
    return path;
}

// Builds the value from the most significant byte down, whichever end it lies at. The bytes 30 42
// read big-endian and 42 30 read little-endian both give 0x3042. The caller must have checked that
// width bytes are there.
uint32_t readUnit(const uint8_t* p, int width, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(p[bigEndian ? i : width - 1 - i]) << (8 * (width - 1 - i));
    return v;
}

/* Bytes of the character starting at b[i] in a multi-byte set; n bounds the
 * look at following bytes. */
int charLength(Layout layout, const uint8_t* b, int i, int n)
{
    uint8_t lead = b[i];
    switch (layout) {
    case Layout::Utf8:
        // Continuation bytes and the bytes that cannot lead a sequence (0x80..0xC1, 0xF5 and up)
        // count as one byte, so damaged text still moves the caller forward.
        if (lead >= 0xC2 && lead <= 0xDF)
            return 2;
        if (lead >= 0xE0 && lead <= 0xEF)
            return 3;
        if (lead >= 0xF0 && lead <= 0xF4)
            return 4;
        return 1;
    case Layout::ShiftJis:
        // The gap 0xA0..0xDF holds the half-width katakana, which are single bytes.
        return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    case Layout::EucJp:
        if (lead == 0x8F)
            return 3;
        return lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE) ? 2 : 1;
    case Layout::DoubleByte:
        return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    case Layout::TwoByte:
        return 2;
    case Layout::Gb18030:
        if (lead < 0x81 || lead > 0xFE)
            return 1;
        // The second byte decides: a digit 0x30..0x39 means the four-byte form. A lead that is the
        // last byte of the input counts as 2, so CutStr leaves it out.
        return i + 1 < n && b[i + 1] >= 0x30 && b[i + 1] <= 0x39 ? 4 : 2;
    default:
        return 1;
    }
}

// Walks whole units and returns the largest byte count within limit that splits no surrogate pair;
// an odd last byte is left out.
int cutUtf16(const uint8_t* b, int n, int limit, bool bigEndian)
{
    int i = 0;
    while (i + 2 <= limit) {
        uint32_t unit = readUnit(b + i, 2, bigEndian);
        int len = 2;
        // The look at the next unit is bounded by n, not limit, so a pair straddling the cut is
        // seen. For D83D DE00 with n 4 and limit 2, len becomes 4 and the result is 0. A high
        // surrogate without its partner counts as an ordinary unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= n) {
            uint32_t next = readUnit(b + i + 2, 2, bigEndian);
            if (next >= 0xDC00 && next <= 0xDFFF)
                len = 4;
        }
        if (i + len > limit)
            break;
        i += len;
    }
    return i;
}

/* Sets without a byte rule of ours: the bytes ICU can decode completely. */
int cutWithIcu(const std::string& name, const uint8_t* b, int limit)
{
    UConverter* cnv = openIcu(name);
    if (!cnv)
        return limit;
    // Two UTF-16 units per input byte plus some slack; should the output still not fit, ICU
    // reports an error and the whole limit is returned.
    std::vector<UChar> units(static_cast<size_t>(limit) * 2 + 16);
    UChar* t = units.data();
    const char* s = reinterpret_cast<const char*>(b);
    UErrorCode err = U_ZERO_ERROR;
    // With the skip callback invalid bytes do not stop the conversion, so it reaches the end of
    // the input, where the pending count is meaningful.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    // The flush argument must stay false: it makes ICU hold a partial character at the end as
    // pending instead of treating it as an error.
    ucnv_toUnicode(cnv, &t, units.data() + units.size(), &s, s + limit, nullptr, false, &err);
    int result = limit;
    if (U_SUCCESS(err)) {
        UErrorCode e2 = U_ZERO_ERROR;
        int32_t pending = ucnv_toUCountPending(cnv, &e2);
        // Pending bytes belong to a character that the limit cut through. With a limit of 10 and 1
        // byte pending, 9 bytes are kept.
        if (U_SUCCESS(e2) && pending > 0)
            result = limit - std::min(pending, limit);
    }
    ucnv_close(cnv);
    return result;
}

} // namespace

extern "C" {

void VYR_setCharsetPath(const char* path)
{
    // ICU carries its own tables; the path is only kept for callers that
    // set it before opening converters.
    std::lock_guard<std::mutex> guard(pathLock());
    // At most 4096 bytes are taken from the caller's string; a null path clears the stored one.
    charsetPath() = path ? std::string(path, strnlen(path, 4096)) : std::string();
}

// Gives the size of a code unit, not of a character: multi-byte sets such as UTF-8 or Shift_JIS
// answer 1, as does a name that cannot be read.
int VYR_GetGroupCharWidth(const char* set)
{
    std::string name;
    if (!readSetName(set, name))
        return 1;
    switch (layoutOf(name)) {
    case Layout::Utf16:
    case Layout::Utf16BE:
    case Layout::Utf16LE:
    case Layout::TwoByte:
        return 2;
    case Layout::Utf32:
    case Layout::Utf32BE:
    case Layout::Utf32LE:
        return 4;
    default:
        return 1;
    }
}

// Copies runs of kept units rather than single units and returns the bytes written. For A 01 B at
// width 1, the first run moves A, run skips to 2, the final move adds B, and the result is 2.
// Since kept never passes run, dst may be the same buffer as src.
int VYR_CopyStripControlCode(void* dst, const void* src, int n, int width, int bigEndian)
{
    if (!dst || !src || n <= 0)
        return 0;
    if (width != 2 && width != 4)
        width = 1;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    int kept = 0;
    int run = 0;                               // where the run of units being kept starts
    // A low byte of 0x20 or more proves that the whole unit is no control code. The reverse does
    // not hold: U+0100 has a low byte of 0, so such units go on to the full read.
    const int low = bigEndian ? width - 1 : 0; // the unit's least significant byte
    for (int i = 0; i + width <= n; i += width) {
        if (s[i + low] >= 0x20)
            continue; // no control: the common case, one look
        uint32_t v = readUnit(s + i, width, bigEndian != 0);
        // TAB, LF and CR are text; ESC switches ISO-2022-JP between its sets
        if (v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0D && v != 0x1B) {
            std::memmove(d + kept, s + run, static_cast<size_t>(i - run));
            kept += i - run;
            run = i + width;
        }
    }
    // the last run, with a part unit at the end
    std::memmove(d + kept, s + run, static_cast<size_t>(n - run));
    return kept + (n - run);
}

// Returns how many bytes of the text fit into room without splitting a character; it copies
// nothing. Without a readable set name there is no boundary rule, so the plain limit comes back.
int CutStr(const void* bytes, int n, int room, const TEXTINFO_V5* ti)
{
    if (!bytes || n <= 0 || room <= 0)
        return 0;
    int limit = std::min(n, room);
    std::string name;
    if (!ti || !readSetName(ti->GroupName, name))
        return limit;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    Layout layout = layoutOf(name);
    switch (layout) {
    case Layout::Single:
        return limit;
    case Layout::Utf16:
        return cutUtf16(b, n, limit, ti->bBigEndian != 0);
    case Layout::Utf16BE:
        return cutUtf16(b, n, limit, true);
    case Layout::Utf16LE:
        return cutUtf16(b, n, limit, false);
    case Layout::Utf32:
    case Layout::Utf32BE:
    case Layout::Utf32LE:
        // Rounds down to whole four-byte units: 10 becomes 8.
        return limit & ~3;
    case Layout::Other:
        return cutWithIcu(name, b, limit);
    default: {
        int i = 0;
        while (i < limit) {
            // n goes along so that charLength can look past the cut. In UTF-8, two characters of
            // three bytes each with room 5 stop at 3, because 3 + 3 exceeds 5.
            int len = charLength(layout, b, i, n);
            if (i + len > limit)
                break;
            i += len;
        }
        return i;
    }
    }
}

// Returns the length without the terminator, or 0 when there is nothing to give. An unknown id
// leaves buf untouched.
int VYR_GetResouceString(int id, char* buf, int size, int reserved1, int reserved2, int langCode)
{
    const char* text = nullptr;
    if (id == 2) {
        text = "UTF-16";
    } else if (id == 3) {
        switch (langCode) {
        case 1000:
            text = "ISO-8859-1";
            break;
        case 3000:
            text = "ChineseGBK";
            break;
        case 4000:
            text = "ChineseBIG5";
            break;
        case 5000:
            text = "KoreanKSC";
            break;
        default:
            // Covers Japanese (2000) as well as every language code not listed above.
            text = "WINDOWS31J";
            break;
        }
    }
    if (!text || !buf || size <= 0)
        return 0;
    size_t len = std::strlen(text);
    // The text is written whole or not at all, as a shortened set name would name another set or
    // none. "UTF-16" needs a size of at least 7.
    if (len + 1 > static_cast<size_t>(size)) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, text, len + 1);
    return static_cast<int>(len);
}

} // extern "C"
