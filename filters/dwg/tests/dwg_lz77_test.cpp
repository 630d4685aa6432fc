// The R2007 LZ77 decoder on hand-made byte vectors: the shuffled literal
// order, the instruction kinds, the chain rule of 0xF0-0xFF, and the stops on
// a destination that is too small or a reference before its start.
#include "dwg_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace vyrdwg;

namespace {

using Bytes = std::vector<uint8_t>;

// The order in which the last r bytes of a literal run are written, as the
// format documents it: source positions, "a-b" an ascending range.
const char* const kTailOrder[32] = {
    "",
    "0",
    "1,0",
    "2,1,0",
    "0-3",
    "4,0-3",
    "5,1-4,0",
    "6,5,1-4,0",
    "0-7",
    "8,0-7",
    "9,1-8,0",
    "10,9,1-8,0",
    "8-11,0-7",
    "12,8-11,0-7",
    "13,9-12,1-8,0",
    "14,13,9-12,1-8,0",
    "8-15,0-7",
    "9-16,8,0-7",
    "17,9-16,1-8,0",
    "18,17,16,8-15,0-7",
    "16-19,8-15,0-7",
    "20,16-19,8-15,0-7",
    "21,20,16-19,8-15,0-7",
    "22,21,20,16-19,8-15,0-7",
    "16-23,8-15,0-7",
    "17-24,16,8-15,0-7",
    "25,17-24,16,8-15,0-7",
    "26,25,17-24,16,8-15,0-7",
    "24-27,16-23,8-15,0-7",
    "28,24-27,16-23,8-15,0-7",
    "29,28,24-27,16-23,8-15,0-7",
    "30,26-29,18-25,10-17,2-9,1,0",
};

Bytes expand(const char* spec)
{
    Bytes out;
    std::stringstream ss(spec);
    std::string item;
    while (std::getline(ss, item, ',')) {
        const size_t dash = item.find('-');
        if (dash == std::string::npos) {
            out.push_back(static_cast<uint8_t>(std::stoi(item)));
        } else {
            const int a = std::stoi(item.substr(0, dash)), b = std::stoi(item.substr(dash + 1));
            for (int v = a; v <= b; ++v)
                out.push_back(static_cast<uint8_t>(v));
        }
    }
    return out;
}

// The opcode bytes of a first literal run of n bytes.
Bytes literalHead(size_t n)
{
    if (n < 8)
        return {0x20, 0, 0, static_cast<uint8_t>(n)};
    if (n < 0x17)
        return {static_cast<uint8_t>(n - 8)};
    return {0x0F, static_cast<uint8_t>(n - 0x17)};
}

Bytes decode(const Bytes& src, size_t cap, size_t* written = nullptr)
{
    Bytes dst(cap, 0xEE);
    const size_t n = Lz77Decompress2007(src.data(), dst.data(), src.size(), cap);
    if (written)
        *written = n;
    return dst;
}

Bytes iota(size_t n, uint8_t first = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

} // namespace

TEST(DwgLz77, ABlockOf32IsWrittenInReversedGroupsOfEight)
{
    Bytes src = literalHead(32);
    const Bytes run = iota(32);
    src.insert(src.end(), run.begin(), run.end());
    size_t n = 0;
    const Bytes out = decode(src, 32, &n);
    ASSERT_EQ(n, 32u);
    Bytes want = expand("24-31,16-23,8-15,0-7");
    EXPECT_EQ(out, want);

    // 33 bytes: the block, then byte 32.
    src = literalHead(33);
    const Bytes run33 = iota(33);
    src.insert(src.end(), run33.begin(), run33.end());
    const Bytes out33 = decode(src, 33);
    want.push_back(32);
    EXPECT_EQ(out33, want);
}

TEST(DwgLz77, EveryRemainderFollowsItsOrder)
{
    for (size_t r = 1; r < 32; ++r) {
        SCOPED_TRACE(r);
        // CopyBytes alone, after one whole block, so that the remainder's
        // positions count from the block's end.
        const Bytes src = iota(32 + r);
        Bytes dst(32 + r, 0xEE);
        CopyBytes(dst.data(), src.data(), src.size());
        Bytes want = expand("24-31,16-23,8-15,0-7");
        for (uint8_t p : expand(kTailOrder[r]))
            want.push_back(static_cast<uint8_t>(32 + p));
        EXPECT_EQ(dst, want);

        // The same run through the decoder, as a first literal run.
        Bytes stream = literalHead(r);
        const Bytes run = iota(r, 100);
        stream.insert(stream.end(), run.begin(), run.end());
        const Bytes out = decode(stream, r);
        Bytes want2;
        for (uint8_t p : expand(kTailOrder[r]))
            want2.push_back(static_cast<uint8_t>(100 + p));
        EXPECT_EQ(out, want2);
    }
}

TEST(DwgLz77, LongLiteralLengths)
{
    // 0x0F 0xFF adds 16-bit values until one is not 0xFFFF: 0x17 + 0xFF + 2.
    const size_t n = 0x17 + 0xFF + 2;
    Bytes src = {0x0F, 0xFF, 0x02, 0x00};
    const Bytes run = iota(n);
    src.insert(src.end(), run.begin(), run.end());
    size_t got = 0;
    decode(src, n, &got);
    EXPECT_EQ(got, n);
    // The 0x2X opening with a zero length byte takes op's own length (0x20 + 8).
    Bytes src2 = {0x20, 0x11, 0x22, 0x00};
    const Bytes run2 = iota(0x28);
    src2.insert(src2.end(), run2.begin(), run2.end());
    decode(src2, 0x28, &got);
    EXPECT_EQ(got, 0x28u);
}

TEST(DwgLz77, BackReferences)
{
    const Bytes lit = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    struct Case {
        const char* name;
        Bytes tail;
        std::string want;
    } cases[] = {
        // 0x50: length 5, offset 1: the last byte five times.
        {"offset 1 length 5", {0x50, 0x00}, "ABCDEFGHHHHHH"},
        // 0xF3 right after a literal run: length 15, offset 4.
        {"0xF3 after a literal", {0xF3, 0x00}, "ABCDEFGHEFGHEFGHEFGHEFG"},
        // 0xF3 in a chain: the 0x00-0x0F row with 3: length 22, offset 1.
        {"0xF3 in a chain", {0x50, 0x00, 0xF3, 0x00, 0x00}, "ABCDEFGHHHHHH" + std::string(22, 'H')},
        // 0x12: length 5, offset ((b2 & 0xF8) << 5) + b1 + 1 = 8.
        {"0x10 row", {0x12, 0x07, 0x00}, "ABCDEFGHABCDE"},
        // 0x21: length (b3 & 0xF8) + 1 = 9, offset b1 + (b2 << 8) = 8.
        {"0x20 row, 3 bytes", {0x21, 0x08, 0x00, 0x08}, "ABCDEFGHABCDEFGHA"},
        // A literal count in the reference's last byte: two more literals.
        {"literal after reference", {0x50, 0x02, 'x', 'y'}, "ABCDEFGHHHHHHyx"},
        // A literal run opened by a chain byte under 0x10: 0x00, eight bytes.
        {"opcode in a chain",
         {0x50, 0x00, 0x00, '1', '2', '3', '4', '5', '6', '7', '8'},
         "ABCDEFGHHHHHH12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes src = lit;
        src.insert(src.end(), c.tail.begin(), c.tail.end());
        size_t n = 0;
        const Bytes out = decode(src, 64, &n);
        ASSERT_EQ(n, c.want.size());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), c.want);
    }
}

TEST(DwgLz77, StopsCleanly)
{
    const Bytes lit = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    struct Case {
        const char* name;
        Bytes tail;
        size_t cap;
        size_t want;
    } cases[] = {
        {"reference larger than the room left", {0x50, 0x00}, 10, 8},
        {"literal larger than the destination", {}, 7, 0},
        {"offset before the destination start", {0x30, 0x10}, 64, 8},
        {"instruction cut by the source end", {0x12, 0x07}, 64, 8},
        {"literal cut by the source end", {0x50, 0x03, 'x'}, 64, 13},
        {"exact fit", {0x50, 0x00}, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes src = lit;
        src.insert(src.end(), c.tail.begin(), c.tail.end());
        size_t n = 99;
        const Bytes out = decode(src, c.cap, &n);
        EXPECT_EQ(n, c.want);
        for (size_t i = n; i < c.cap; ++i)
            ASSERT_EQ(out[i], 0xEE) << "byte " << i << " written beyond the stop";
    }
    // Empty and one-byte sources write nothing.
    EXPECT_EQ(Lz77Decompress2007(nullptr, nullptr, 0, 0), 0u);
    uint8_t one = 0x00, dst[8];
    EXPECT_EQ(Lz77Decompress2007(&one, dst, 1, sizeof dst), 0u);
}
