// LZW: decoding through libvyr_ztgralzwmp, judged by the bytes it consumed;
// encoding with a hash-table coder whose output decodes with /EarlyChange 0.
#include "gsm_internal.h"
#include "vyr_ztgralzwmp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A failure result is the consumed count; a decoder that stopped before its
// first byte still fails (never 0).
int consumedFailure(int n)
{
    return n > 0 ? n : 1;
}

} // namespace

// Returns FT_OK on success, FT_ERR_MEMORY, or the consumed byte count when the code stream does
// not end where the input does. The decoded buffer belongs to this function until MemAdopt, so
// each early return after the library call has to free it.
int decodeLZW(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage, int64_t limit)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    if (!FtInputSpan(in, &data, &length))
        return FT_OK;
    // What the library decodes becomes out's storage: it never holds more
    // than out may.
    const int maxLength =
        static_cast<int>(std::clamp<int64_t>(limit - out->position, 0, kFtMaxBlockBytes));
    unsigned char* decoded = nullptr;
    int decodedLength = 0;
    int n;
    if (stage->gifMode == 0) {
        // A negative result means memory ran out; otherwise n is the number of input bytes
        // consumed, which the loop below uses as the index of the first leftover byte.
        n = DecodePdfData2Max(data, static_cast<int>(length), &decoded, &decodedLength,
                              stage->EarlyChange, maxLength);
        if (n < 0) {
            freeMem(&decoded);
            return FT_ERR_MEMORY;
        }
        // Line ends after the code stream are tolerated, nothing else.
        for (int64_t i = n; i < length; ++i) {
            if (data[i] != '\r' && data[i] != '\n') {
                freeMem(&decoded);
                return consumedFailure(n);
            }
        }
    } else {
        n = DecodeGifDataBufMax(data, static_cast<int>(length), stage->Columns, stage->Rows,
                                stage->gifParam, &decoded, &decodedLength, maxLength);
        if (n < 0) {
            freeMem(&decoded);
            return FT_ERR_MEMORY;
        }
        // GIF data must be used up exactly; the line ends tolerated in the branch above are a
        // failure here.
        if (n != length) {
            freeMem(&decoded);
            return consumedFailure(n);
        }
    }
    // The library's buffer (malloc'd, one spare byte) is taken as it is.
    int rc = MemAdopt(out, &decoded, decodedLength, int64_t(decodedLength) + 1);
    freeMem(&decoded);
    return rc;
}

int kaitouLZW(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage, int64_t limit)
{
    return decodeLZW(in, out, stage, limit);
}

// ---- encoder ---------------------------------------------------------------------

namespace {

constexpr int kHashSize = 4099; // a prime above the 3839 strings of one table
// Marks a free slot. Stored codes stop at 4096, so no real code can equal it.
constexpr uint16_t kEmpty = 0xFFFF;
constexpr int kClear = 256;
constexpr int kEnd = 257;

// An open-addressed hash table: code[i] is the code of the string (prefix[i], last[i]). The other
// two arrays are uninitialised where code[i] is kEmpty, so code has to be tested first.
struct lzw_state {
    uint16_t* code;
    uint16_t* prefix;
    unsigned char* last;
    int nextCode;
    int width;
};

// Collects codes with the most significant bit first. The held pending bits sit at the top of acc,
// and fewer than 8 remain between calls, so a 12-bit code always fits into 32 bits.
struct bit_buffer {
    unsigned char* bytes;
    int fill;
    uint32_t acc;
    int held;
    FtMemBlockTD* out;
    int rc;
};

void re_init_lzw(lzw_state* s)
{
    for (int i = 0; i < kHashSize; ++i)
        s->code[i] = kEmpty;
    s->nextCode = 258;
    s->width = 9;
}

// On failure some arrays may already be allocated; the caller still has to call lzw_destory.
bool lzw_create(lzw_state* s)
{
    s->code = static_cast<uint16_t*>(std::malloc(kHashSize * sizeof(uint16_t)));
    s->prefix = static_cast<uint16_t*>(std::malloc(kHashSize * sizeof(uint16_t)));
    s->last = static_cast<unsigned char*>(std::malloc(kHashSize));
    if (!s->code || !s->prefix || !s->last)
        return false;
    re_init_lzw(s);
    return true;
}

void lzw_destory(lzw_state* s)
{
    std::free(s->code);
    std::free(s->prefix);
    std::free(s->last);
}

bool buffer_create(bit_buffer* b, FtMemBlockTD* out)
{
    b->bytes = static_cast<unsigned char*>(std::malloc(1024));
    b->fill = 0;
    b->acc = 0;
    b->held = 0;
    b->out = out;
    b->rc = FT_OK;
    return b->bytes != nullptr;
}

void buffer_destory(bit_buffer* b)
{
    std::free(b->bytes);
}

int get_hash_index(int prefix, int byte)
{
    // Example: prefix 258 and byte 65 give 66113, which is 577 modulo 65536, so probing starts at
    // slot 577.
    return ((prefix * 256 + byte) % 65536) % kHashSize;
}

int re_hash_index(int i)
{
    return ((i + 13) % 65536) % kHashSize;
}

// The slot holding (prefix, byte), or the empty slot where it would go.
int in_table(const lzw_state* s, int prefix, int byte)
{
    int i = get_hash_index(prefix, byte);
    // The search ends because the table is never full, and because a step of 13 in a table of
    // prime size reaches every slot.
    while (s->code[i] != kEmpty && (s->prefix[i] != prefix || s->last[i] != byte))
        i = re_hash_index(i);
    return i;
}

int get_code(const lzw_state* s, int prefix, int byte)
{
    int i = in_table(s, prefix, byte);
    return s->code[i] == kEmpty ? -1 : s->code[i];
}

// The pair must not be in the table yet, or its code would be replaced. Advancing nextCode is left
// to do_encode.
void insert_table(lzw_state* s, int prefix, int byte)
{
    int i = in_table(s, prefix, byte);
    s->code[i] = static_cast<uint16_t>(s->nextCode);
    s->prefix[i] = static_cast<uint16_t>(prefix);
    s->last[i] = static_cast<unsigned char>(byte);
}

void flush_bytes(bit_buffer* b)
{
    if (b->fill > 0 && b->rc == FT_OK)
        b->rc = MemWriteData(b->out, b->bytes, b->fill);
    // Emptied even after a failed write, so that fill stays within the 1024 bytes; the first error
    // stays in rc and stops further writes.
    b->fill = 0;
}

void output_code(bit_buffer* b, int code, int width)
{
    // Example: code 256 at width 9 with nothing held is shifted by 23, which emits byte 0x80 and
    // leaves one zero bit held.
    b->acc |= static_cast<uint32_t>(code) << (32 - b->held - width);
    b->held += width;
    while (b->held >= 8) {
        if (b->fill == 1024)
            flush_bytes(b);
        b->bytes[b->fill++] = static_cast<unsigned char>(b->acc >> 24);
        b->acc <<= 8;
        b->held -= 8;
    }
}

void empty_buffer(bit_buffer* b)
{
    // The last partial byte is filled up with zero bits from the right.
    if (b->held > 0) {
        if (b->fill == 1024)
            flush_bytes(b);
        b->bytes[b->fill++] = static_cast<unsigned char>(b->acc >> 24);
        b->acc = 0;
        b->held = 0;
    }
    flush_bytes(b);
}

// Greedy matching: prefix is the code of the longest known string so far. Input AAA gives 256, 65
// (assigning 258 to AA), then 258; encodeLZW adds the end code.
void do_encode(lzw_state* s, bit_buffer* b, const unsigned char* data, int64_t length)
{
    output_code(b, kClear, s->width);
    if (length == 0)
        return;
    int prefix = data[0];
    for (int64_t i = 1; i < length; ++i) {
        int byte = data[i];
        int c = get_code(s, prefix, byte);
        if (c >= 0) {
            prefix = c;
            continue;
        }
        insert_table(s, prefix, byte);
        output_code(b, prefix, s->width);
        ++s->nextCode;
        // Code 2^width has been assigned: wider codes from now on, or, at
        // 12 bits, a new table.
        if (s->nextCode > (1 << s->width)) {
            // Code 512 is assigned while 9-bit codes are written, and the next code has 10 bits.
            // Code 4096 would need 13 bits, but the table is dropped before it can be written.
            if (s->width == 12) {
                output_code(b, kClear, 12);
                re_init_lzw(s);
            } else {
                ++s->width;
            }
        }
        prefix = byte;
    }
    output_code(b, prefix, s->width);
}

} // namespace

int encodeLZW(FtMemBlockTD* in, FtMemBlockTD* out)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    // Both structures start zeroed because the cleanup below runs even if a create call failed or
    // was never reached; free accepts the null pointers.
    lzw_state s{};
    bit_buffer b{};
    int rc = FT_ERR_MEMORY;
    if (lzw_create(&s) && buffer_create(&b, out)) {
        do_encode(&s, &b, data, length);
        output_code(&b, kEnd, s.width);
        empty_buffer(&b);
        rc = b.rc;
    }
    lzw_destory(&s);
    buffer_destory(&b);
    return rc;
}

int CompLZW(FtMemBlockTD* in, FtMemBlockTD* out)
{
    return encodeLZW(in, out);
}
