// ASCIIHex and the small character and number helpers of the codecs.
#include "gsm_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

int isWhitespace(int c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

int getHex(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int str2i(const char* text, int base)
{
    unsigned radix = base == 2 ? 16 : base == 3 ? 8 : base == 4 ? 2 : 10;
    uint32_t v = 0; // wraps like the 32-bit original, without overflow faults
    for (const char* p = text; p && *p; ++p) {
        int d = getHex(static_cast<unsigned char>(*p));
        if (d < 0 || static_cast<unsigned>(d) >= radix)
            break;
        v = v * radix + static_cast<uint32_t>(d);
    }
    return static_cast<int>(v);
}

int Str2Int(FtMemBlockTD* block, int n, int* value)
{
    *value = 0;
    if (n <= 0)
        return FT_OK;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (block->position >= block->length || !block->data)
            break;
        v = (v << 8) | block->data[block->position++];
    }
    *value = static_cast<int>(v);
    return FT_OK;
}

void pfitoa(unsigned char byte, char buffer[4])
{
    static const char digits[] = "0123456789abcdef";
    if (byte == 0)
        return;
    buffer[3] = digits[byte & 15];
    if (byte >= 16)
        buffer[2] = digits[byte >> 4];
}

int pfInt2Str(unsigned char* buffer, int* n)
{
    static const char digits[] = "0123456789abcdef";
    int count = *n > 0 ? *n : 0;
    // Backwards, so that each byte is read before its digits cover it.
    buffer[2 * count] = 0;
    for (int i = count - 1; i >= 0; --i) {
        unsigned char b = buffer[i];
        buffer[2 * i] = static_cast<unsigned char>(digits[b >> 4]);
        buffer[2 * i + 1] = static_cast<unsigned char>(digits[b & 15]);
    }
    *n = 2 * count;
    return FT_OK;
}

int ASCIIHexDecodeHelper(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    if (!FtInputSpan(in, &data, &length))
        return FT_OK;
    FtBlockWriter w(out, limit);
    int pending = -1;
    for (int64_t i = 0; i < length && data[i] != '>'; ++i) {
        int c = data[i];
        if (isWhitespace(c))
            continue;
        int d = getHex(c);
        if (d < 0) {
            w.flush();
            return FT_ERR_ASCIIHEX;
        }
        if (pending < 0) {
            pending = d;
        } else {
            w.put(static_cast<unsigned char>(pending * 16 + d));
            pending = -1;
        }
    }
    if (pending >= 0)
        w.put(static_cast<unsigned char>(pending * 16));
    return w.flush();
}

int kaitouASCIIHex(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit)
{
    return ASCIIHexDecodeHelper(in, out, limit);
}

int CompASCIIHex(FtMemBlockTD* in, FtMemBlockTD* out)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    if (!FtInputSpan(in, &data, &length))
        return FT_OK;
    if (2 * length + 1 > kFtMaxBlockBytes)
        return FT_ERR_MEMORY;
    unsigned char* scratch = nullptr;
    if (AllocMem(&scratch, 2 * length + 1) != FT_OK)
        return FT_ERR_MEMORY;
    std::memcpy(scratch, data, static_cast<size_t>(length));
    int n = static_cast<int>(length);
    pfInt2Str(scratch, &n);
    int rc = MemWriteData(out, scratch, n);
    pfFreeMem(&scratch);
    return rc;
}
