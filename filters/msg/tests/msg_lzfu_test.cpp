// The compressed RTF decoder on its own, over streams built as bytes.
#include "msg_internal.h"

#include <gtest/gtest.h>

using namespace vyrmsg;

namespace {

// A stream: 16-byte header (CompSize, RawSize, type, CRC) and the data.
std::string stream(const std::string& data, uint32_t rawSize, int64_t compSize = -1)
{
    std::string s(16, '\0');
    uint32_t comp =
        compSize < 0 ? static_cast<uint32_t>(data.size() + 12) : static_cast<uint32_t>(compSize);
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>(comp >> (8 * i));
        s[4 + i] = static_cast<char>(rawSize >> (8 * i));
    }
    s.replace(8, 4, "LZFu");
    return s + data;
}

std::string decode(const std::string& s, uint32_t* raw = nullptr)
{
    uint32_t r = 0;
    bool ok = false;
    std::string out =
        lzfu_decompress(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &r, &ok);
    EXPECT_TRUE(ok);
    if (raw)
        *raw = r;
    return out;
}

// The decoding stops five bytes before the end of the data the header
// announces: padding that stands for the end of a real stream.
const std::string kTail(5, '\0');

// Literals in groups of eight, each group behind a control byte of 0.
std::string literals(const std::string& text)
{
    std::string d;
    for (size_t i = 0; i < text.size(); i += 8) {
        d += '\0';
        d += text.substr(i, 8);
    }
    return d;
}

TEST(CompressedRtf, ShortStreamGivesOnlyTheClosingBraces)
{
    for (uint32_t comp : {0u, 12u, 17u}) {
        uint32_t raw = 0;
        EXPECT_EQ("}}", decode(stream(literals("{\\rtf1 abc}"), 40, comp), &raw)) << comp;
        EXPECT_EQ(40u, raw);
    }
    EXPECT_EQ("}}", decode(std::string("\x05\0\0", 3)));
}

TEST(CompressedRtf, LiteralsOnly)
{
    std::string text = "{\\rtf1\\ansi Hello, literal world}";
    EXPECT_EQ(text + "}}", decode(stream(literals(text) + kTail, 100)));
}

TEST(CompressedRtf, ReferencesIntoTheDictionary)
{
    // Offset 0 with length field 15: the first 17 bytes of the prologue.
    std::string d = std::string("\x01", 1) + std::string("\x00\x0F", 2) + kTail;
    EXPECT_EQ(std::string("{\\rtf1\\ansi\\mac\\d") + "}}", decode(stream(d, 100)));
    // An overlapping reference: "a" at 207, then offset 207, length 4 repeats it.
    d = std::string("\x02", 1) + "a" + std::string("\x0C\xF2", 2) + kTail;
    EXPECT_EQ("aaaaa}}", decode(stream(d, 100)));
}

TEST(CompressedRtf, OutputNeverPassesRawSize)
{
    // RawSize 4 and data for far more: the output stops at 4 bytes.
    std::string text(400, 'z');
    uint32_t raw = 0;
    EXPECT_EQ("zzzz}}", decode(stream(literals(text) + kTail, 4), &raw));
    EXPECT_EQ(4u, raw);
    // A CompSize beyond the bytes there: the bytes read are the bound.
    EXPECT_EQ("abc}}", decode(stream(literals("abc") + std::string(1, '\0'), 50, 0x7FFFFFF0)));
    // A huge RawSize with little data allocates for the data only.
    EXPECT_EQ("abc}}", decode(stream(literals("abc") + kTail, 0xFFFFFFF0u)));
}

} // namespace
