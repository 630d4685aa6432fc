// LZW stages: python-encoded data with both EarlyChange values, the trailing
// line-end rule, undecodable data, and the encoder.
#include "gsm_internal.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

FilterPropTD lzwStage(int early)
{
    FilterPropTD s = stageOf(FILTER_LZW);
    s.EarlyChange = early;
    return s;
}

TEST(LzwStage, DecodesPythonEncodedData)
{
    const Bytes plain = fixture("plain.txt");
    Decoded ec1 = inflate(fixture("lzw_ec1.bin"), lzwStage(1));
    EXPECT_EQ(ec1.status, 0);
    EXPECT_EQ(ec1.out, plain);
    Decoded ec0 = inflate(fixture("lzw_ec0.bin"), lzwStage(0));
    EXPECT_EQ(ec0.status, 0);
    EXPECT_EQ(ec0.out, plain);
    // The value reaches the decoder: the other value does not decode it.
    Decoded wrong = inflate(fixture("lzw_ec1.bin"), lzwStage(0));
    EXPECT_TRUE(wrong.status != 0 || wrong.out != plain);
}

TEST(LzwStage, TrailingBytes)
{
    const Bytes coded = fixture("lzw_ec1.bin");
    Bytes crlf = coded;
    crlf.insert(crlf.end(), {'\r', '\n', '\n'});
    Decoded ok = inflate(crlf, lzwStage(1));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, fixture("plain.txt"));

    Bytes space = coded;
    space.insert(space.end(), {'\r', ' '});
    Decoded bad = inflate(space, lzwStage(1));
    EXPECT_EQ(bad.status, static_cast<int>(coded.size())); // the consumed count
    EXPECT_TRUE(bad.out.empty());
}

TEST(LzwStage, UndecodableDataNeverSucceeds)
{
    // A bad first code: the decoder consumed nothing, still a failure.
    Decoded first = inflate(hexBytes("FF FF FF FF"), lzwStage(1));
    EXPECT_EQ(first.status, 1);
    EXPECT_TRUE(first.out.empty());

    Random rnd{99};
    for (int round = 0; round < 300; ++round) {
        Bytes g(64 + rnd.next() % 400);
        for (auto& b : g)
            b = static_cast<unsigned char>(rnd.next());
        // Garbage that happens to end in line ends still fails on the
        // garbage before them.
        g.back() = '\n';
        Decoded d = inflate(g, lzwStage(round & 1));
        EXPECT_NE(d.status, 0) << round;
        EXPECT_TRUE(d.out.empty()) << round;
    }
}

TEST(LzwStage, GifModeWantsEveryByte)
{
    // PDF data read as GIF-style data does not end where it should.
    FilterPropTD s = lzwStage(1);
    s.gifMode = 1;
    s.gifParam = 8;
    Decoded d = inflate(fixture("lzw_ec1.bin"), s);
    EXPECT_NE(d.status, 0);
    EXPECT_TRUE(d.out.empty());
}

TEST(LzwEncoder, StreamShapeAndEarlyChange)
{
    // Short input: Clear, the bytes, end of data, all at 9 bits.
    Block out;
    Block in(bytesOf("AB"));
    EXPECT_EQ(encodeLZW(in.get(), out.get()), 0);
    // 256 65 66 257 at 9 bits = 36 bits in 5 bytes.
    EXPECT_EQ(out.bytes(), hexBytes("80 10 48 50 10"));

    for (size_t n : {size_t(0), size_t(1)}) {
        Bytes small(n, 'q');
        Decoded enc = deflate(small, stageOf(FILTER_LZW));
        EXPECT_EQ(enc.status, 0);
        EXPECT_EQ(inflate(enc.out, lzwStage(0)).out, small);
    }

    // Long enough to assign code 512 and to fill the table: decodes with
    // /EarlyChange 0, not with 1.
    Random rnd{3};
    Bytes data;
    while (data.size() < 200000) {
        unsigned r = rnd.next();
        size_t len = 1 + r % 12;
        for (size_t i = 0; i < len; ++i)
            data.push_back(static_cast<unsigned char>('a' + (r >> (i % 20)) % 7));
    }
    Decoded enc = deflate(data, stageOf(FILTER_LZW));
    ASSERT_EQ(enc.status, 0);
    EXPECT_EQ(enc.out[0], 0x80); // Clear first
    Decoded ec0 = inflate(enc.out, lzwStage(0));
    EXPECT_EQ(ec0.status, 0);
    EXPECT_EQ(ec0.out, data);
    Decoded ec1 = inflate(enc.out, lzwStage(1));
    EXPECT_TRUE(ec1.status != 0 || ec1.out != data);
}

} // namespace
