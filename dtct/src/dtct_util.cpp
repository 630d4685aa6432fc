// Byte, number and string helpers shared by the detectors. None allocates;
// the exported ones keep the plain names other code knows them by.
#include "dtct_internal.h"

#include <cstring>

extern "C" {

// Neither this nor the three readers below takes a length, so the caller must make sure the bytes
// exist. Any nonzero flag selects little-endian.
int myGetLong(const unsigned char* b, int littleEndian)
{
    return static_cast<int32_t>(littleEndian ? le32(b) : be32(b));
}

// The cast to int16_t carries the sign: bytes FF FF come back as -1.
int myGetShort(const unsigned char* b, int littleEndian)
{
    return static_cast<int16_t>(littleEndian ? le16(b) : be16(b));
}

int Htm_GetWord(const unsigned char* b, int littleEndian)
{
    return static_cast<int>(littleEndian ? le16(b) : be16(b));
}

int Htm_GetDWord(const unsigned char* b, int littleEndian)
{
    return static_cast<int32_t>(littleEndian ? le32(b) : be32(b));
}

// The detectors were written for a big-endian host and pass this answer as
// the "little-endian" flag of Htm_GetWord and Htm_GetDWord; keeping 1 on
// every host keeps their numbers read little-endian, as the formats store
// them.
int IsCPUBigEndian(void)
{
    return 1;
}

// Only ASCII a to z change, whatever the locale. Callers cast through unsigned char first, so
// bytes above 0x7F arrive as positive values and pass unaltered.
int adUpper(int ch)
{
    return (ch >= 'a' && ch <= 'z') ? ch - ('a' - 'A') : ch;
}

void adLtoUstring(char* dst, const char* src)
{
    if (!dst || !src)
        return;
    // The terminator is copied before the test ends the loop, so dst needs strlen(src) + 1 bytes.
    while ((*dst++ = static_cast<char>(adUpper(static_cast<unsigned char>(*src++)))) != '\0') {
    }
}

// Here size counts the terminator: with size 4 at most three characters are stored. A null src
// gives an empty string.
void adLtoUstring_1(char* dst, const unsigned char* src, int littleEndian, int size)
{
    if (!dst || size <= 0)
        return;
    int i = 0;
    if (src) {
        for (; i < size - 1; ++i) {
            // Just the low byte of each 16-bit unit is kept, so 0x0141 becomes 'A', and a unit
            // such as 0x0100 ends the string like a real terminator.
            int c = Htm_GetWord(src + 2 * i, littleEndian) & 0xFF;
            if (c == 0)
                break;
            dst[i] = static_cast<char>(adUpper(c));
        }
    }
    dst[i] = '\0';
}

// Returns 0 on a match. Only text is folded, so pattern must already be in upper case.
int adUpperCaseCmp(const char* pattern, const char* text, unsigned short length)
{
    for (unsigned i = 0; i < length; ++i) {
        int p = static_cast<unsigned char>(pattern[i]);
        int t = adUpper(static_cast<unsigned char>(text[i]));
        if (p != t)
            return p - t;
    }
    return 0;
}

// Answers 1 on a match, the reverse of adUpperCaseCmp; a length over 20 counts as no match.
int CmpCheckContent(const char* text, const char* pattern, int length)
{
    if (!text || !pattern || length < 0 || length > 20)
        return 0;
    for (int i = 0; i < length; ++i)
        if (adUpper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(pattern[i]))
            return 0;
    return 1;
}

int endsWithNoCase(const char* s, const char* suffix)
{
    if (!s || !suffix)
        return 0;
    size_t n = std::strlen(s), m = std::strlen(suffix);
    // Both lengths are unsigned, so without this test n - m would wrap and tail would point
    // outside s.
    if (n < m)
        return 0;
    const char* tail = s + (n - m);
    for (size_t i = 0; i < m; ++i)
        if (adUpper(static_cast<unsigned char>(tail[i])) !=
            adUpper(static_cast<unsigned char>(suffix[i])))
            return 0;
    return 1;
}

int t_search(const char* text, int textLength, const char* pattern, int patternLength)
{
    // A pattern longer than the text answers 0 like a match at the start:
    // callers test for -1 only.
    if (!text || !pattern || textLength <= 0 || patternLength <= 0 || patternLength > textLength)
        return 0;
    const char first = pattern[0];
    for (int i = 0; i + patternLength <= textLength; ++i)
        if (text[i] == first && std::memcmp(text + i, pattern, patternLength) == 0)
            return i;
    return -1;
}

// Binary search: list must be in ascending strcmp order, and case matters.
int adSearchList(const char* const* list, unsigned short count, const char* key)
{
    if (!list || !key)
        return -1;
    // Signed bounds let a count of 0 give hi = -1, which skips the loop.
    int lo = 0, hi = static_cast<int>(count) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = std::strcmp(list[mid], key);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// On a match the result points just past the pattern, ready for reading the rest of the line.
const char* adScanForLine(const char* text, const char* end, const char* pattern, int length,
                          int oneLine, int noCase)
{
    if (!text || !end || !pattern || length < 0)
        return nullptr;
    auto matchAt = [&](const char* p) -> const char* {
        bool same = noCase ? adUpperCaseCmp(pattern, p, static_cast<unsigned short>(length)) == 0
                           : std::memcmp(pattern, p, length) == 0;
        return same ? p + length : nullptr;
    };
    // At the text itself first, then at the start of each following line.
    for (const char* p = text;;) {
        // Skips a whole run of breaks, so CR LF pairs and blank lines never count as lines; with
        // oneLine, the first non-empty line is the one tested.
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
        if (end - p < length)
            return nullptr;
        if (const char* hit = matchAt(p))
            return hit;
        if (oneLine)
            return nullptr;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
    }
}

// Reads at most four digits and returns where it stopped: "15.0" gives 15 and points at the dot,
// "20161" gives 2016 and points at the last 1. Null means no leading digit, with *value set to 0.
const char* adAsciiToInt(const char* text, const char* end, int* value)
{
    if (value)
        *value = 0;
    if (!text || !end || text >= end || *text < '0' || *text > '9')
        return nullptr;
    int v = 0, n = 0;
    while (text < end && n < 4 && *text >= '0' && *text <= '9') {
        v = v * 10 + (*text - '0');
        ++text;
        ++n;
    }
    if (value)
        *value = v;
    return text;
}

char* adCnv_a2n(char* text)
{
    return text;
}

} // extern "C"

int GetNext(KvFileDetect* ctx)
{
    // At the end scanPos stays put, so repeated calls keep returning -1.
    if (ctx->scanPos < 0 || ctx->scanPos >= ctx->bufLen || ctx->scanPos >= kHeadSize)
        return -1;
    return ctx->head[ctx->scanPos++];
}
