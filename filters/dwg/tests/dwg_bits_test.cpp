// The bit cursor and its value readers on hand-made bit strings.
#include "dwg_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vyrdwg;

namespace {

// Bytes from a string of '0' and '1' (spaces ignored), padded with zeros.
std::vector<uint8_t> bitsOf(const std::string& s)
{
    std::vector<uint8_t> out;
    int n = 0;
    for (char c : s) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

} // namespace

TEST(DwgBits, BitCodedValues)
{
    struct Case {
        const char* name;
        const char* bits;
        int kind; // 0 BS, 1 BL, 2 BD
        double want;
    } cases[] = {
        {"BS code 0: a 16-bit short", "00 00000001 00000010", 0, 0x0201},
        {"BS code 1: one byte", "01 11111111", 0, 255},
        {"BS code 2: zero", "10", 0, 0},
        {"BS code 3: 256", "11", 0, 256},
        {"BL code 0: 32 bits", "00 00000100 00000011 00000010 00000001", 1, 0x01020304},
        {"BL code 1: one byte", "01 10000000", 1, 128},
        {"BL code 2: zero", "10", 1, 0},
        {"BL code 3: zero", "11 11111111", 1, 0},
        {"BD code 1: one", "01", 2, 1.0},
        {"BD code 2: zero", "10", 2, 0.0},
        {"BD code 3: zero", "11", 2, 0.0},
        // 2.5 is 0x4004000000000000, bytes least significant first.
        {"BD code 0: a double",
         "00 00000000 00000000 00000000 00000000 00000000 00000000 "
         "00000100 01000000",
         2, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = bitsOf(c.bits);
        DwgBitReader r;
        r.reset(data.data(), data.size(), static_cast<int64_t>(data.size()));
        switch (c.kind) {
        case 0:
            EXPECT_EQ(ReadBS(r), static_cast<uint16_t>(c.want));
            break;
        case 1:
            EXPECT_EQ(ReadBL(r), static_cast<int32_t>(c.want));
            break;
        default:
            EXPECT_EQ(ReadBD(r), c.want);
            break;
        }
    }
}

TEST(DwgBits, UnalignedReadsAndSeek)
{
    // One bit, then a byte that straddles two bytes, then a 16-bit short.
    const auto data = bitsOf("1 10100101 00110100 00010010 0000000");
    DwgBitReader r;
    r.reset(data.data(), data.size(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(ReadBit(r), 1);
    EXPECT_EQ(GetCharVal(r), 0xA5);
    EXPECT_EQ(r.rs(), 0x1234);
    // A seek to bit 16 reads from the third byte on.
    r.seek(16);
    EXPECT_EQ(r.bits(8), (data[2]));
    EXPECT_EQ(r.Pos, 24u);
    EXPECT_EQ(r.consumed(), 3);
}

TEST(DwgBits, RawDoubleIsKeptAsLastBD)
{
    // One bit, then 2.5 as eight raw bytes off the byte grid, then -1.0.
    const auto data = bitsOf("1 00000000 00000000 00000000 00000000 00000000 00000000 "
                             "00000100 01000000 "
                             "00000000 00000000 00000000 00000000 00000000 00000000 "
                             "11110000 10111111");
    DwgBitReader r;
    r.reset(data.data(), data.size(), static_cast<int64_t>(data.size()));
    ReadBit(r);
    EXPECT_EQ(GetRDValue(r), 2.5);
    EXPECT_EQ(r.LastBD, 2.5);
    EXPECT_EQ(GetRDValue(r), -1.0);
    EXPECT_EQ(r.LastBD, -1.0);
    EXPECT_EQ(r.Pos, 129u);
}

TEST(DwgBits, SkipsMatchTheReads)
{
    // A BS of one byte, a BL of four, a BD of eight, then a marker byte.
    const auto data = bitsOf("01 00000111 00 00000001 00000000 00000000 00000000 "
                             "00 00000000 00000000 00000000 00000000 00000000 00000000 "
                             "00000100 01000000 11001100");
    DwgBitReader r;
    r.reset(data.data(), data.size(), static_cast<int64_t>(data.size()));
    SkipBS(r);
    SkipBL(r);
    SkipBD(r);
    EXPECT_EQ(r.rc(), 0xCC);
}

TEST(DwgBits, ReadsBeyondTheDataGiveZeros)
{
    const uint8_t data[2] = {0xFF, 0xFF};
    DwgBitReader r;
    r.reset(data, sizeof data, 2);
    EXPECT_EQ(r.bits(12), 0xFFFu);
    EXPECT_EQ(r.bits(8), 0xF0u); // four bits of data, four beyond
    EXPECT_EQ(r.rl(), 0u);
    EXPECT_TRUE(r.pastObject());
    EXPECT_LT(r.left(), 0);
    // No data at all.
    r.reset(nullptr, 100, 0);
    EXPECT_EQ(r.rd(), 0.0);
}
