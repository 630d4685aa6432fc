// The two LZW decoders share one table walker; they differ in bit order,
// root size, and when the code width grows.
#include "vyr_ztgralzwmp.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Keeps the entry points exported even when the library is built with hidden symbols.
#define LZW_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;
// The output length travels in an int.
constexpr uint64_t kMaxOutput = 0x7FFFFFFE;

// Growing output storage with length <= capacity <= bound. decode owns data until it hands it to
// the caller; since it comes from realloc, freeMem can release it with free.
struct Output {
    unsigned char* data = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;
    uint64_t bound = kMaxOutput; // the most bytes the storage may hold

    // Makes room for extra more bytes without changing length. On false the old buffer is still
    // valid and still has to be freed.
    bool reserve(uint64_t extra)
    {
        uint64_t need = length + extra;
        if (need <= capacity)
            return true;
        if (need > bound)
            return false;
        // Doubling keeps the number of reallocations low, and the result is then cut to the bound:
        // with bound 5001 and capacity 4096, a need of 4097 gives 8192, cut to 5001.
        uint64_t cap = capacity < 4096 ? 4096 : capacity * 2;
        if (cap < need)
            cap = need;
        if (cap > bound)
            cap = bound;
        void* p = std::realloc(data, static_cast<size_t>(cap));
        if (!p)
            return false;
        data = static_cast<unsigned char*>(p);
        capacity = cap;
        return true;
    }
};

// Each string is a chain: its last byte in suffix, the rest under the code in prefix. length tells
// where to start writing backwards, and first saves a walk to the root when a new entry needs that
// byte.
struct Table {
    uint16_t prefix[kTableSize];
    uint16_t length[kTableSize];
    unsigned char suffix[kTableSize];
    unsigned char first[kTableSize];
};

class BitReader
{
public:
    // The bit count is 64-bit because an int byte count times 8 can exceed 32 bits.
    BitReader(const unsigned char* data, uint64_t count, bool msbFirst)
        : data_(data), bits_(count * 8), msbFirst_(msbFirst)
    {}
    uint64_t position() const { return pos_; }
    // Must be true before read(n), which does no bounds check of its own.
    bool has(int n) const { return pos_ + static_cast<uint64_t>(n) <= bits_; }
    int read(int n)
    {
        int v = 0;
        // Read most significant bit first, the bytes 80 00 hex start with the 9-bit code 256. In
        // the other order, byte 4C hex read 3 bits at a time gives 4, then 1.
        if (msbFirst_) {
            for (int i = 0; i < n; ++i, ++pos_)
                v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        } else {
            for (int i = 0; i < n; ++i, ++pos_)
                v |= ((data_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
        }
        return v;
    }

private:
    const unsigned char* data_;
    uint64_t bits_;
    uint64_t pos_ = 0;
    bool msbFirst_;
};

struct Params {
    bool msbFirst;
    int rootBits;
    int earlyChange;
    uint64_t pixelLimit; // 0: none
    uint64_t maxLength;  // the most decoded bytes; more fails
};

// Each code after the first since a Clear adds one table entry, built from the previous string and
// the first byte of the current one. The loop ends when consumed is set or storage fails.
int decode(const unsigned char* data, int count, const Params& prm, unsigned char** out,
           int* outLength)
{
    if (!out || !outLength)
        return -1;
    *out = nullptr;
    *outLength = 0;
    // Empty data is valid: it returns 0 with a non-null buffer and length 0.
    if (count < 0 || (count > 0 && !data))
        return -1;

    Table* t = static_cast<Table*>(std::malloc(sizeof(Table)));
    if (!t)
        return -1;
    const int clearCode = 1 << prm.rootBits;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    // Only the roots are filled in. Entries from firstFree up hold nothing usable until next has
    // passed them, which the range checks on code rely on.
    for (int c = 0; c < clearCode; ++c) {
        t->prefix[c] = 0;
        t->length[c] = 1;
        t->suffix[c] = static_cast<unsigned char>(c);
        t->first[c] = static_cast<unsigned char>(c);
    }

    Output o;
    // The spare byte after the decoded bytes counts against the bound too.
    o.bound = prm.maxLength + 1;
    BitReader in(data, static_cast<uint64_t>(count), prm.msbFirst);
    int width = prm.rootBits + 1;
    int next = firstFree;
    // -1 means no string since the last Clear, so the next code adds no entry.
    int prev = -1;
    uint64_t goodBits = 0; // end of the last code that decoded
    int64_t consumed = -1;
    bool failed = false;

    while (consumed < 0) {
        // Leftover bits too few for a whole code count as consumed.
        if (!in.has(width)) {
            consumed = count;
            break;
        }
        int code = in.read(width);
        if (code == clearCode) {
            // The table needs no wiping, since resetting next puts the old entries out of reach.
            width = prm.rootBits + 1;
            next = firstFree;
            prev = -1;
            goodBits = in.position();
            continue;
        }
        if (code == endCode) {
            // Rounds up to whole bytes: three 9-bit codes end at bit 27, and (27 + 7) / 8 gives 4.
            consumed = static_cast<int64_t>((in.position() + 7) / 8);
            break;
        }
        if (prev < 0) {
            // Right after a Clear only a root can be decoded, as no longer string exists yet.
            if (code >= clearCode) {
                consumed = static_cast<int64_t>((goodBits + 7) / 8);
                break;
            }
        } else {
            if (code > next || (code == next && next >= kTableSize) ||
                (code >= clearCode && code < firstFree)) {
                consumed = static_cast<int64_t>((goodBits + 7) / 8);
                break;
            }
            // A full table stays as it is, and its codes go on decoding until a Clear. The entry
            // must be stored before length[code] is read below, because code may be this very
            // entry. With root size 8, codes 65 and 258 show it: 258 equals next, so it becomes
            // byte 65 twice, and the output is byte 65 three times.
            if (next < kTableSize) {
                t->prefix[next] = static_cast<uint16_t>(prev);
                t->length[next] = static_cast<uint16_t>(t->length[prev] + 1);
                t->first[next] = t->first[prev];
                t->suffix[next] = code == next ? t->first[prev] : t->first[code];
                ++next;
            }
        }
        uint64_t n = t->length[code];
        if (!o.reserve(n)) {
            failed = true;
            break;
        }
        // The chain yields the last byte first, so the string is written from its end. Counting n
        // bytes stops the walk at the root.
        unsigned char* p = o.data + o.length + n - 1;
        for (int c = code, i = 0; i < static_cast<int>(n); ++i, --p) {
            *p = t->suffix[c];
            c = t->prefix[c];
        }
        o.length += n;
        prev = code;
        goodBits = in.position();
        // With root size 8 and earlyChange 1, codes grow to 10 bits when next reaches 511; with 0,
        // when it reaches 512. This must follow the table update, or the next code is read at the
        // wrong width.
        while (width < kMaxCodeBits && next + prm.earlyChange >= (1 << width))
            ++width;
        // The last string may run past the picture, so the length is cut: 8 bytes plus a string of
        // 4 become 9 for a 3 x 3 image.
        if (prm.pixelLimit && o.length >= prm.pixelLimit) {
            o.length = prm.pixelLimit;
            consumed = static_cast<int64_t>((goodBits + 7) / 8);
        }
    }
    std::free(t);

    // The extra byte also guarantees a non-null buffer when nothing was decoded.
    if (failed || !o.reserve(1)) {
        std::free(o.data);
        return -1;
    }
    *out = o.data;
    *outLength = static_cast<int>(o.length);
    return static_cast<int>(consumed);
}

// Stops one below kMaxOutput, because decode adds the spare byte to the bound. A negative
// maxLength counts as 0, which only empty output can meet.
uint64_t boundOf(int maxLength)
{
    return maxLength < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(maxLength), kMaxOutput - 1);
}

} // namespace

extern "C" LZW_EXPORT int DecodePdfData2Max(const unsigned char* data, int count,
                                            unsigned char** out, int* outLength, int earlyChange,
                                            int maxLength)
{
    Params p{true, 8, earlyChange == 0 ? 0 : 1, 0, boundOf(maxLength)};
    return decode(data, count, p, out, outLength);
}

extern "C" LZW_EXPORT int DecodePdfData2(const unsigned char* data, int count, unsigned char** out,
                                         int* outLength, int earlyChange)
{
    // INT_MAX is cut down by boundOf, so it asks for the largest size allowed.
    return DecodePdfData2Max(data, count, out, outLength, earlyChange, INT_MAX);
}

extern "C" LZW_EXPORT int DecodeGifDataBufMax(const unsigned char* data, int count, int width,
                                              int height, int minCodeSize, unsigned char** out,
                                              int* outLength, int maxLength)
{
    int root = minCodeSize >= 2 && minCodeSize <= 8 ? minCodeSize : 8;
    uint64_t limit = 0;
    if (width > 0 && height > 0)
        limit = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    Params p{false, root, 0, limit, boundOf(maxLength)};
    return decode(data, count, p, out, outLength);
}

extern "C" LZW_EXPORT int DecodeGifDataBuf(const unsigned char* data, int count, int width,
                                           int height, int minCodeSize, unsigned char** out,
                                           int* outLength)
{
    return DecodeGifDataBufMax(data, count, width, height, minCodeSize, out, outLength, INT_MAX);
}

extern "C" LZW_EXPORT void freeMem(unsigned char** p)
{
    if (!p)
        return;
    // free accepts null, and clearing the caller's pointer makes a second call harmless.
    std::free(*p);
    *p = nullptr;
}
