// The -lh5- decoder against streams packed by fixtures/lh5.py: literal-only
// and match-heavy round trips across window boundaries, the window's
// initial spaces, constant tables, a block count of 0, the end rule for an
// unknown size, and malformed block headers that must fail cleanly.
#include "xdw_internal.h"
#include "xdw_test_support.h"

#include <gtest/gtest.h>

using namespace xdwtest;
using vyrxdw::decode_lzhuf;

namespace {

int decode(const std::string& packed, std::string& out, uint64_t expanded)
{
    return decode_lzhuf(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), out,
                        expanded);
}

class LzhRoundTrip : public ::testing::TestWithParam<const char*>
{};

TEST_P(LzhRoundTrip, KnownSizeGivesTheBytes)
{
    const std::string base = fixture(std::string("lzh/") + GetParam());
    const std::string raw = readFile(base + ".raw");
    const std::string packed = readFile(base + ".lzh");
    ASSERT_FALSE(packed.empty());
    std::string out;
    ASSERT_EQ(0, decode(packed, out, raw.size()));
    // A match is copied whole even past the expanded size.
    ASSERT_GE(out.size(), raw.size());
    EXPECT_EQ(raw, out.substr(0, raw.size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LzhRoundTrip,
                         ::testing::Values("lit_1", "lit_8191", "lit_8192", "lit_8193", "lit_24581",
                                           "match_1", "match_8191", "match_8192", "match_8193",
                                           "match_24581", "firstmatch", "constant", "count0",
                                           "lha_8193", "lha_24581", "lha_mixed"));

TEST(Lzh, FirstMatchBeforeAnyLiteralYieldsSpaces)
{
    std::string out;
    ASSERT_EQ(0, decode(readFile(fixture("lzh/firstmatch.lzh")), out, 12));
    EXPECT_EQ("          ab", out);
}

TEST(Lzh, AppendsToWhatTheOutputHolds)
{
    std::string out = "head:";
    ASSERT_EQ(0, decode(readFile(fixture("lzh/match_8193.lzh")), out, 8193));
    EXPECT_EQ("head:", out.substr(0, 5));
    EXPECT_EQ(readFile(fixture("lzh/match_8193.raw")), out.substr(5, 8193));
}

TEST(Lzh, UnknownSizeStopsWhenThePackedDataIsUsedUp)
{
    std::string out;
    ASSERT_EQ(0, decode(readFile(fixture("lzh/stop.lzh")), out, 0));
    EXPECT_EQ(readFile(fixture("lzh/stop.raw")), out);
    // Without the padding a writer adds, the rule ends one symbol early:
    // the last byte is already in the bit buffer when its note is taken.
    out.clear();
    ASSERT_EQ(0, decode(readFile(fixture("lzh/lit_8191.lzh")), out, 0));
    EXPECT_EQ(8190u, out.size());
}

TEST(Lzh, ConstantTablesConsumeNoBitsPerSymbol)
{
    const std::string packed = readFile(fixture("lzh/constant.lzh"));
    std::string out;
    ASSERT_EQ(0, decode(packed, out, 300));
    EXPECT_EQ(std::string(300, 'z'), out);
}

TEST(Lzh, BlockCountZeroServes65536Symbols)
{
    std::string out;
    ASSERT_EQ(0, decode(readFile(fixture("lzh/count0.lzh")), out, 65536));
    EXPECT_EQ(readFile(fixture("lzh/count0.raw")), out);
}

TEST(Lzh, PackedSizeZeroOrNullFails)
{
    std::string out;
    EXPECT_EQ(1, decode_lzhuf(nullptr, 10, out, 10));
    const uint8_t b[2] = {0, 0};
    EXPECT_EQ(1, decode_lzhuf(b, 0, out, 10));
    EXPECT_TRUE(out.empty());
}

TEST(Lzh, StatedSizeTakesNoRoomAheadOfTheBytes)
{
    // A few packed bytes that claim the largest size allowed and fail at
    // their first block: the output takes room as it is produced, not for
    // the claim.
    std::string out;
    EXPECT_EQ(1, decode(readFile(fixture("lzh/t_count.bad")), out, vyrxdw::kMaxExpanded));
    EXPECT_LT(out.capacity(), size_t(1) << 20);
}

TEST(Lzh, ExpandedSizeAboveTheLimitFails)
{
    std::string out;
    EXPECT_EQ(1, decode(readFile(fixture("lzh/constant.lzh")), out, vyrxdw::kMaxExpanded + 1));
}

class LzhMalformed : public ::testing::TestWithParam<const char*>
{};

TEST_P(LzhMalformed, HeaderGivesOne)
{
    const std::string packed = readFile(fixture(std::string("lzh/") + GetParam() + ".bad"));
    ASSERT_FALSE(packed.empty());
    std::string out;
    EXPECT_EQ(1, decode(packed, out, 100));
    out.clear();
    EXPECT_EQ(1, decode(packed, out, 0));
}

INSTANTIATE_TEST_SUITE_P(Headers, LzhMalformed,
                         ::testing::Values("t_count", "t_length", "t_zerorun", "kraft", "c_zerorun",
                                           "c_count"));

TEST(Lzh, EveryCutOfAStreamEndsCleanly)
{
    // Short packed data reads zero bits past its end: no read beyond it.
    const std::string packed = readFile(fixture("lzh/match_8193.lzh"));
    for (size_t n = 1; n < packed.size(); n += 97) {
        std::string out;
        const int r = decode(packed.substr(0, n), out, 8193);
        EXPECT_TRUE(r == 0 || r == 1);
    }
}

} // namespace
