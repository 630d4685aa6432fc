#include "ZtUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fixtures/ZtUtilCompressBlobs.h"

using namespace ZtCommonNS;
using namespace ZtUtilCompressBlobs;

namespace {

// The data behind the blobs, as make_zlib_blobs.py makes it.
std::string pattern(size_t n)
{
    static const char text[] = "The quick brown fox jumps over the lazy dog. ";
    const size_t len = sizeof text - 1;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(text[i % len] ^ ((i / 997) & 7));
    return out;
}

std::string hello()
{
    std::string out;
    for (int i = 0; i < 20; ++i)
        out += "hello, world\n";
    return out;
}

// Records the size of every write.
class RecordingBuf : public std::streambuf {
public:
    std::string data;
    std::vector<std::streamsize> writes;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        data.append(s, static_cast<size_t>(n));
        writes.push_back(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            data.push_back(static_cast<char>(c));
            writes.push_back(1);
        }
        return c;
    }
};

typedef bool (*Inflater)(std::ostream&, const unsigned char*, unsigned int);

struct Result {
    bool ok;
    std::string data;
    std::vector<std::streamsize> writes;
};

template <size_t N>
Result run(Inflater f, const unsigned char (&blob)[N])
{
    RecordingBuf buf;
    std::ostream out(&buf);
    bool ok = f(out, blob, static_cast<unsigned>(N));
    return {ok, buf.data, buf.writes};
}

Result run(Inflater f, const std::string& blob)
{
    RecordingBuf buf;
    std::ostream out(&buf);
    bool ok = f(out, reinterpret_cast<const unsigned char*>(blob.data()), static_cast<unsigned>(blob.size()));
    return {ok, buf.data, buf.writes};
}

TEST(ZtUtilCompress, InflatesWhatZlibMade)
{
    Result r = run(ZtUtil::inflate, kHello);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(hello(), r.data);

    r = run(ZtUtil::inflate, kHelloTrailing);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(hello(), r.data);

    r = run(ZtUtil::inflate, kEmptyLevel9);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.data.empty());
}

TEST(ZtUtilCompress, WholeBlocks)
{
    struct {
        Result r;
        size_t size;
    } cases[] = {{run(ZtUtil::inflate, kPattern4096), 4096},
                 {run(ZtUtil::inflate, kPattern8192), 8192},
                 {run(ZtUtil::inflate, kPattern12288), 12288}};
    for (const auto& c : cases) {
        EXPECT_TRUE(c.r.ok) << c.size;
        EXPECT_EQ(pattern(c.size), c.r.data) << c.size;
        // Written once per full block, nothing empty.
        EXPECT_EQ(std::vector<std::streamsize>(c.size / 4096, 4096), c.r.writes) << c.size;
    }
}

TEST(ZtUtilCompress, CutOffStreams)
{
    // Cut in the middle: true, with what was decoded.
    Result r = run(ZtUtil::inflate, kPatternCut);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(kPatternCutLength, r.data.size());
    EXPECT_EQ(pattern(10000).substr(0, kPatternCutLength), r.data);

    // The input ends exactly as a block is filled and nothing more follows.
    std::string stored(reinterpret_cast<const char*>(kStoredHead), sizeof kStoredHead);
    stored += pattern(8192).substr(0, 4096);
    r = run(ZtUtil::inflate, stored);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(pattern(4096), r.data);

    // The input ends while zlib still holds the rest of a match past the
    // full block: that rest is written too.
    r = run(ZtUtil::inflate, kRepeatCut);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(kRepeatCutLength, r.data.size());
    EXPECT_EQ(std::string(kRepeatCutLength, 'a'), r.data);
    r = run(ZtUtil::inflate2, kRepeatRawCut);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(kRepeatRawCutLength, r.data.size());
    EXPECT_EQ(std::string(kRepeatRawCutLength, 'a'), r.data);
}

TEST(ZtUtilCompress, DamagedStreams)
{
    EXPECT_FALSE(run(ZtUtil::inflate, kHelloCorrupt).ok);
    EXPECT_FALSE(run(ZtUtil::inflate, kHelloBadHeader).ok);
    EXPECT_FALSE(run(ZtUtil::inflate, kHelloWithDictionary).ok);
    // The check value is found wrong in the call that decoded the data: that
    // call's output is not written.
    Result r = run(ZtUtil::inflate, kHelloBadCheck);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.data.empty());
    // No stream at all.
    EXPECT_FALSE(run(ZtUtil::inflate, std::string()).ok);
    EXPECT_FALSE(ZtUtil::inflate2(std::cout, nullptr, 0));
    // Nothing but a valid header.
    r = run(ZtUtil::inflate, std::string("\x78\x9C", 2));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.data.empty());
}

TEST(ZtUtilCompress, RawAndWrapped)
{
    EXPECT_FALSE(run(ZtUtil::inflate, kHelloRaw).ok);
    Result r = run(ZtUtil::inflate2, kHelloRaw);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(hello(), r.data);
    EXPECT_FALSE(run(ZtUtil::inflate2, kHello).ok);
}

std::string deflated(const std::string& data, bool* ok = nullptr)
{
    std::ostringstream out;
    bool result = ZtUtil::deflate(out, reinterpret_cast<const unsigned char*>(data.data()),
                                  static_cast<unsigned>(data.size()));
    if (ok)
        *ok = result;
    return out.str();
}

TEST(ZtUtilCompress, DeflateRoundTrips)
{
    // Pseudo-random bytes do not compress: their stream is longer than a block.
    std::string noise(20000, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    const std::string inputs[] = {std::string(), hello(), pattern(4096), pattern(100000), noise};
    for (const std::string& input : inputs) {
        bool ok = false;
        std::string packed = deflated(input, &ok);
        EXPECT_TRUE(ok) << input.size();
        Result r = run(ZtUtil::inflate, packed);
        EXPECT_TRUE(r.ok) << input.size();
        EXPECT_EQ(input, r.data) << input.size();
        if (input.size() == noise.size()) {
            EXPECT_GT(packed.size(), 4096u);
        }
    }
    // An empty input is a complete stream at level 9.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kEmptyLevel9), sizeof kEmptyLevel9), deflated(std::string()));
}

} // namespace
