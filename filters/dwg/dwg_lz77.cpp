// The LZ77 variant of AC1021 drawings: literal runs stored in a shuffled
// byte order, and back-references packed into one to five instruction
// bytes. Decoding stops at the first step that would read past the source,
// write past the destination or reach before the destination's start; what
// was written until then stays.
#include "dwg_internal.h"

#include <cstring>

namespace vyrdwg {

namespace {

// The order in which the last r = length mod 32 bytes of a literal run are
// written, as source ranges (first, last) counted from the remainder's
// start; a range is written in ascending order.
struct Range {
    uint8_t first, last;
};
struct TailOrder {
    uint8_t count;
    Range ranges[6];
};

const TailOrder kTail[32] = {
    {0, {}},
    {1, {{0, 0}}},
    {2, {{1, 1}, {0, 0}}},
    {3, {{2, 2}, {1, 1}, {0, 0}}},
    {1, {{0, 3}}},
    {2, {{4, 4}, {0, 3}}},
    {3, {{5, 5}, {1, 4}, {0, 0}}},
    {4, {{6, 6}, {5, 5}, {1, 4}, {0, 0}}},
    {1, {{0, 7}}},
    {2, {{8, 8}, {0, 7}}},
    {3, {{9, 9}, {1, 8}, {0, 0}}},
    {4, {{10, 10}, {9, 9}, {1, 8}, {0, 0}}},
    {2, {{8, 11}, {0, 7}}},
    {3, {{12, 12}, {8, 11}, {0, 7}}},
    {4, {{13, 13}, {9, 12}, {1, 8}, {0, 0}}},
    {5, {{14, 14}, {13, 13}, {9, 12}, {1, 8}, {0, 0}}},
    {2, {{8, 15}, {0, 7}}},
    {3, {{9, 16}, {8, 8}, {0, 7}}},
    {4, {{17, 17}, {9, 16}, {1, 8}, {0, 0}}},
    {5, {{18, 18}, {17, 17}, {16, 16}, {8, 15}, {0, 7}}},
    {3, {{16, 19}, {8, 15}, {0, 7}}},
    {4, {{20, 20}, {16, 19}, {8, 15}, {0, 7}}},
    {5, {{21, 21}, {20, 20}, {16, 19}, {8, 15}, {0, 7}}},
    {6, {{22, 22}, {21, 21}, {20, 20}, {16, 19}, {8, 15}, {0, 7}}},
    {3, {{16, 23}, {8, 15}, {0, 7}}},
    {4, {{17, 24}, {16, 16}, {8, 15}, {0, 7}}},
    {5, {{25, 25}, {17, 24}, {16, 16}, {8, 15}, {0, 7}}},
    {6, {{26, 26}, {25, 25}, {17, 24}, {16, 16}, {8, 15}, {0, 7}}},
    {4, {{24, 27}, {16, 23}, {8, 15}, {0, 7}}},
    {5, {{28, 28}, {24, 27}, {16, 23}, {8, 15}, {0, 7}}},
    {6, {{29, 29}, {28, 28}, {24, 27}, {16, 23}, {8, 15}, {0, 7}}},
    {6, {{30, 30}, {26, 29}, {18, 25}, {10, 17}, {2, 9}, {0, 1}}},
};

// The last range of r = 31 is "1, 0": written descending, unlike every
// other range.
void copyTail(uint8_t* dst, const uint8_t* src, size_t r)
{
    const TailOrder& t = kTail[r];
    for (uint8_t i = 0; i < t.count; ++i) {
        const Range& g = t.ranges[i];
        if (r == 31 && i == 5) {
            *dst++ = src[1];
            *dst++ = src[0];
            continue;
        }
        const size_t n = static_cast<size_t>(g.last - g.first + 1);
        std::memcpy(dst, src + g.first, n);
        dst += n;
    }
}

struct Source {
    const uint8_t* p;
    size_t len;
    size_t pos;
    bool has(size_t n) const { return len - pos >= n; }
};

// The literal length of an opcode byte; false when the source ends inside it.
bool literalLength(uint8_t b, Source& s, size_t* out)
{
    if (b != 0x0F) {
        *out = b + 8u;
        return true;
    }
    if (!s.has(1))
        return false;
    const uint8_t n = s.p[s.pos++];
    size_t length = 0x17u + n;
    if (n == 0xFF) {
        for (;;) {
            if (!s.has(2))
                return false;
            const uint16_t v = static_cast<uint16_t>(s.p[s.pos] | (s.p[s.pos + 1] << 8));
            s.pos += 2;
            length += v;
            if (v != 0xFFFF)
                break;
        }
    }
    *out = length;
    return true;
}

struct Reference {
    size_t length;
    size_t offset;
    uint8_t countByte;
};

// An instruction byte i and the bytes after it; false when the source ends.
bool decodeInstruction(uint8_t i, Source& s, Reference* r)
{
    if (i < 0x10) {
        if (!s.has(2))
            return false;
        const uint8_t b1 = s.p[s.pos], b2 = s.p[s.pos + 1];
        s.pos += 2;
        r->length = (i & 0x0Fu) + 0x13u + ((b2 >> 3) & 0x10u);
        r->offset = ((b2 & 0x78u) << 5) + b1 + 1u;
        r->countByte = b2;
    } else if (i < 0x20) {
        if (!s.has(2))
            return false;
        const uint8_t b1 = s.p[s.pos], b2 = s.p[s.pos + 1];
        s.pos += 2;
        r->length = (i & 0x0Fu) + 3u;
        r->offset = ((b2 & 0xF8u) << 5) + b1 + 1u;
        r->countByte = b2;
    } else if (i < 0x30) {
        if ((i & 0x08) == 0) {
            if (!s.has(3))
                return false;
            const uint8_t b1 = s.p[s.pos], b2 = s.p[s.pos + 1], b3 = s.p[s.pos + 2];
            s.pos += 3;
            r->length = (b3 & 0xF8u) + (i & 7u);
            r->offset = b1 + (static_cast<size_t>(b2) << 8);
            r->countByte = b3;
        } else {
            if (!s.has(4))
                return false;
            const uint8_t b1 = s.p[s.pos], b2 = s.p[s.pos + 1], b3 = s.p[s.pos + 2],
                          b4 = s.p[s.pos + 3];
            s.pos += 4;
            r->length = (i & 7u) + (static_cast<size_t>(b3) << 3) +
                        (static_cast<size_t>(b4 & 0xF8u) << 8) + 0x100u;
            r->offset = b1 + (static_cast<size_t>(b2) << 8) + 1u;
            r->countByte = b4;
        }
    } else {
        if (!s.has(1))
            return false;
        const uint8_t b1 = s.p[s.pos++];
        r->length = i >> 4;
        r->offset = ((b1 & 0xF8u) << 1) + (i & 0x0Fu) + 1u;
        r->countByte = b1;
    }
    return true;
}

} // namespace

void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n)
{
    while (n >= 32) {
        std::memcpy(dst, src + 24, 8);
        std::memcpy(dst + 8, src + 16, 8);
        std::memcpy(dst + 16, src + 8, 8);
        std::memcpy(dst + 24, src, 8);
        dst += 32;
        src += 32;
        n -= 32;
    }
    if (n)
        copyTail(dst, src, n);
}

size_t Lz77Decompress2007(const uint8_t* src, uint8_t* dst, size_t srcLen, size_t dstCap)
{
    if (!src || !dst || srcLen == 0)
        return 0;
    Source s{src, srcLen, 0};
    size_t out = 0;
    size_t literal = 0;
    const uint8_t op = src[0];
    if ((op & 0xF0) == 0x20) {
        if (!s.has(4))
            return 0;
        literal = src[3] & 7u;
        s.pos = 4;
        if (literal == 0 && !literalLength(op, s, &literal))
            return 0;
    } else {
        s.pos = 1;
        if (!literalLength(op, s, &literal))
            return 0;
    }
    if (s.pos >= s.len)
        return 0;

    Reference ref{};
    for (;;) {
        // A literal run.
        if (literal > dstCap - out || !s.has(literal))
            return out;
        CopyBytes(dst + out, src + s.pos, literal);
        out += literal;
        s.pos += literal;
        if (s.pos >= s.len)
            return out;
        if (!decodeInstruction(src[s.pos++], s, &ref))
            return out;
        // Back-references, chained while no literal run follows.
        for (;;) {
            if (ref.length > dstCap - out || ref.offset > out)
                return out;
            uint8_t* to = dst + out;
            const uint8_t* from = to - ref.offset;
            if (ref.offset >= ref.length) {
                std::memcpy(to, from, ref.length);
            } else {
                for (size_t k = 0; k < ref.length; ++k)
                    to[k] = from[k];
            }
            out += ref.length;
            literal = ref.countByte & 7u;
            if (literal != 0)
                break;
            if (s.pos >= s.len)
                return out;
            const uint8_t h = src[s.pos++];
            if (h < 0x10) {
                if (!literalLength(h, s, &literal))
                    return out;
                break;
            }
            if (!decodeInstruction(h >= 0xF0 ? static_cast<uint8_t>(h & 0x0F) : h, s, &ref))
                return out;
        }
    }
}

} // namespace vyrdwg
