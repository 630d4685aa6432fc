// Stage dispatch through Ft_InflateStream and Ft_DeflateStream: one table of
// decoding cases over every FILTER_TYPE, the predictor stage behind any
// filter, and encode/decode round trips.
#include "gsm_internal.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

struct Case {
    const char* name;
    FILTER_TYPE type;
    Bytes input;
    int status;
    Bytes expected;
};

Bytes plainText()
{
    return fixture("plain.txt");
}

Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

TEST(CodecDispatch, DecodesEveryFilterType)
{
    const Bytes plain = plainText();
    const Bytes flate = fixture("flate.bin");
    const Bytes a85 = fixture("a85.txt");
    const Case cases[] = {
        {"flate full", FILTER_FLATE, flate, 0, plain},
        {"flate bad header", FILTER_FLATE, bytesOf("not zlib data at all"), 8, {}},
        {"flate damaged block", FILTER_FLATE, hexBytes("78 9c ff ff ff ff ff ff"), 8, {}},
        {"flate empty", FILTER_FLATE, {}, 0, {}},
        {"hex word", FILTER_ASCIIHEX, bytesOf("48656C6C6F>"), 0, bytesOf("Hello")},
        {"hex spaced", FILTER_ASCIIHEX, bytesOf("48 65\n6c\t6C 6f >"), 0, bytesOf("Hello")},
        {"hex bad digit", FILTER_ASCIIHEX, bytesOf("41G"), 10, bytesOf("A")},
        {"hex odd digit", FILTER_ASCIIHEX, bytesOf("414>"), 0, hexBytes("41 40")},
        {"hex no end mark", FILTER_ASCIIHEX, bytesOf("4142"), 0, bytesOf("AB")},
        {"hex after end mark", FILTER_ASCIIHEX, bytesOf("41>zz"), 0, bytesOf("A")},
        {"a85 text", FILTER_ASCII85, a85, 0, plain},
        {"a85 without end mark", FILTER_ASCII85, cut(a85, a85.size() - 2), 9, plain},
        {"a85 z", FILTER_ASCII85, bytesOf("z~>"), 0, Bytes(4, 0)},
        {"a85 z inside group", FILTER_ASCII85, bytesOf("!!z~>"), 9, {}},
        {"a85 one digit", FILTER_ASCII85, bytesOf("!~>"), 0, {}},
        {"a85 stray bytes", FILTER_ASCII85, bytesOf("87cv\nURD]j7BEbo7~>"), 0,
         bytesOf("Hello world")},
        {"runlength", FILTER_RUNLENGTH, hexBytes("02 41 42 43 FE 44 80"), 0, bytesOf("ABCDDD")},
        {"runlength no end", FILTER_RUNLENGTH, hexBytes("00 41 FF 42"), 0, bytesOf("ABB")},
        {"runlength cut literal", FILTER_RUNLENGTH, hexBytes("05 41 42"), 0, bytesOf("AB")},
        {"runlength cut repeat", FILTER_RUNLENGTH, hexBytes("00 41 FE"), 0, bytesOf("A")},
        {"jbig2", FILTER_JBIG2, bytesOf("data"), 5, {}},
        {"jpx", FILTER_JPX, bytesOf("data"), 5, {}},
        {"unknown", FILTER_UNKNOWN, bytesOf("data"), 5, {}},
        {"no filter", static_cast<FILTER_TYPE>(0), bytesOf("data"), 0, {}},
        {"beyond the table", static_cast<FILTER_TYPE>(11), bytesOf("data"), 0, {}},
        {"negative", static_cast<FILTER_TYPE>(-3), bytesOf("data"), 0, {}},
    };
    for (const Case& c : cases) {
        Decoded d = inflate(c.input, stageOf(c.type));
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.out, c.expected) << c.name;
    }
}

TEST(CodecDispatch, TruncatedFlateKeepsWhatWasInflated)
{
    const Bytes plain = plainText();
    const Bytes flate = fixture("flate.bin");
    Decoded d = inflate(cut(flate, flate.size() / 2), stageOf(FILTER_FLATE));
    EXPECT_EQ(d.status, 0);
    ASSERT_FALSE(d.out.empty());
    EXPECT_LT(d.out.size(), plain.size());
    EXPECT_EQ(d.out, cut(plain, d.out.size()));
    // Bytes after the end of the zlib stream are ignored.
    Bytes tail = flate;
    tail.insert(tail.end(), {'j', 'u', 'n', 'k'});
    EXPECT_EQ(inflate(tail, stageOf(FILTER_FLATE)).out, plain);
}

TEST(CodecDispatch, FlateFailureDiscardsItsOutputAndRewindsTheInput)
{
    // A stored block with "Hello", then a block of the reserved type:
    // nothing of the start survives.
    Block in(hexBytes("78 01 00 05 00 FA FF 48 65 6C 6C 6F 07"));
    in->position = 7; // the dispatcher starts at the data's first byte
    Block out(bytesOf("old contents"));
    FilterPropTD stage = stageOf(FILTER_FLATE);
    EXPECT_EQ(Ft_InflateStream(in.get(), out.get(), &stage), 8);
    EXPECT_EQ(out->length, 0);
}

TEST(CodecDispatch, FlateIntoEmptyBlockLeavesZeroedTail)
{
    // An output block without storage ends like a zeroed block that zlib
    // wrote into: nothing past the bytes written but zeros, whether the
    // stream inflates, is damaged part-way (its head written, then dropped
    // from the length) or is empty.
    const Bytes plain = plainText();
    const struct {
        const char* name;
        Bytes input;
        int status;
        size_t length;
        int32_t zeroFrom;
    } cases[] = {
        {"inflates", fixture("flate.bin"), 0, plain.size(), int32_t(plain.size())},
        {"damaged after a stored block", hexBytes("78 01 00 05 00 FA FF 48 65 6C 6C 6F 07"), 8, 0,
         5},
        {"empty", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Block in(c.input);
        Block out;
        FilterPropTD stage = stageOf(FILTER_FLATE);
        EXPECT_EQ(Ft_InflateStream(in.get(), out.get(), &stage), c.status) << c.name;
        EXPECT_EQ(size_t(out->length), c.length) << c.name;
        if (!out->data)
            continue;
        ASSERT_GT(out->capacity, out->length) << c.name;
        size_t nonzero = 0;
        for (int32_t i = c.zeroFrom; i < out->capacity; ++i)
            nonzero += out->data[i] != 0;
        EXPECT_EQ(nonzero, 0u) << c.name;
    }
}

TEST(CodecDispatch, PredictorRunsBehindAnyFilter)
{
    // Two PNG Up rows of 3 bytes, hex coded.
    const Bytes hex = bytesOf("02 01 02 03 02 01 01 01>");
    FilterPropTD stage = stageOf(FILTER_ASCIIHEX);
    stage.Predictor = 12;
    stage.Columns = 3;
    // The callers default Colors and BitsPerComponent for Flate and LZW
    // only: an ASCIIHex stage without them fails.
    Decoded none = inflate(hex, stage);
    EXPECT_EQ(none.status, -1);
    EXPECT_TRUE(none.out.empty());
    stage.Colors = 1;
    stage.BitsPerComponent = 8;
    Decoded both = inflate(hex, stage);
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, hexBytes("01 02 03 02 03 04"));

    // Predictor 1 (and any value but 2 and 10 to 15) leaves the bytes alone.
    FilterPropTD flate = stageOf(FILTER_FLATE);
    flate.Predictor = 1;
    flate.Columns = 1;
    flate.Colors = 1;
    flate.BitsPerComponent = 8;
    EXPECT_EQ(inflate(fixture("flate.bin"), flate).out, plainText());

    // An unknown PNG row tag fails the stage and leaves it empty.
    stage.Predictor = 12;
    Decoded bad = inflate(bytesOf("07 01 02 03>"), stage);
    EXPECT_EQ(bad.status, -1);
    EXPECT_TRUE(bad.out.empty());
}

TEST(CodecDispatch, DctStageReportsColourSpaceAndQualityOnlyWithCS)
{
    Bytes jpeg = fixture("gray.jpg");
    Block in(jpeg);
    Block out;
    FilterPropExTD ex;
    static_cast<FilterPropTD&>(ex) = stageOf(FILTER_DCT);
    ex.colorSpace = GS_CS_UNSET;
    EXPECT_EQ(Ft_InflateStreamWithCS(in.get(), out.get(), &ex), 0);
    EXPECT_EQ(ex.colorSpace, GS_CS_GRAY);
    EXPECT_EQ(out->length, 48 * 32);

    FilterPropTD plain = stageOf(FILTER_DCT);
    Block in2(jpeg);
    Block out2;
    EXPECT_EQ(Ft_InflateStream(in2.get(), out2.get(), &plain), 0);
    EXPECT_EQ(plain.BlackIs1, 0); // the quality stayed in the local copy
    EXPECT_EQ(out2.bytes(), out.bytes());
}

TEST(CodecDispatch, EncodersRoundTrip)
{
    const Bytes plain = plainText();
    for (FILTER_TYPE t :
         {FILTER_FLATE, FILTER_LZW, FILTER_ASCIIHEX, FILTER_ASCII85, FILTER_RUNLENGTH}) {
        FilterPropTD stage = stageOf(t);
        Decoded enc = deflate(plain, stage, 2);
        ASSERT_EQ(enc.status, 0) << t;
        EXPECT_NE(enc.out, plain) << t;
        // The encoder's LZW data is the EarlyChange 0 kind.
        stage.EarlyChange = 0;
        Decoded dec = inflate(enc.out, stage);
        EXPECT_EQ(dec.status, 0) << t;
        EXPECT_EQ(dec.out, plain) << t;
    }
}

TEST(CodecDispatch, EncodingUnsupportedTypes)
{
    EXPECT_EQ(deflate(bytesOf("abc"), stageOf(FILTER_JBIG2)).status, 0);
    EXPECT_TRUE(deflate(bytesOf("abc"), stageOf(FILTER_JBIG2)).out.empty());
    EXPECT_EQ(deflate(bytesOf("abc"), stageOf(FILTER_JPX)).status, 5);
    EXPECT_EQ(deflate(bytesOf("abc"), stageOf(FILTER_UNKNOWN)).status, 5);
    EXPECT_EQ(deflate(bytesOf("abc"), stageOf(static_cast<FILTER_TYPE>(0))).status, 0);
}

TEST(CodecEncoders, ByteCodecOutputs)
{
    EXPECT_EQ(deflate(hexBytes("0a 00 ff"), stageOf(FILTER_ASCIIHEX)).out, bytesOf("0a00ff"));
    EXPECT_EQ(deflate(hexBytes("41 41 41 42"), stageOf(FILTER_RUNLENGTH)).out,
              hexBytes("FE 41 00 42 80"));
    EXPECT_EQ(deflate(Bytes(129, 0x33), stageOf(FILTER_RUNLENGTH)).out, hexBytes("81 33 00 33 80"));
    Bytes lit;
    for (int i = 0; i < 130; ++i)
        lit.push_back(static_cast<unsigned char>(i));
    Bytes rl = deflate(lit, stageOf(FILTER_RUNLENGTH)).out;
    ASSERT_EQ(rl.size(), 1u + 128 + 1 + 2 + 1);
    EXPECT_EQ(rl[0], 127);
    EXPECT_EQ(rl[129], 1);

    // ASCII85: "z" for zero groups, the end mark only in mode 2, a final
    // partial group of n bytes as n + 1 characters, a LF at the end.
    EXPECT_EQ(deflate(Bytes(4, 0), stageOf(FILTER_ASCII85), 2).out, bytesOf("z~>\n"));
    EXPECT_EQ(deflate(bytesOf("Hello world"), stageOf(FILTER_ASCII85), 0).out,
              bytesOf("87cURD]j7BEbo7\n"));
    // Lines hold 13 groups (65 characters).
    Bytes ones(4 * 30, 0x11);
    std::string text = [&] {
        Bytes b = deflate(ones, stageOf(FILTER_ASCII85), 2).out;
        return std::string(b.begin(), b.end());
    }();
    EXPECT_EQ(text.find('\n'), 65u);
    EXPECT_EQ(text.find('\n', 66), 131u);
}

// ---- limits -------------------------------------------------------------------------

// Data of one stage and the number of bytes it decodes to.
struct LimitCase {
    const char* name;
    FilterPropTD stage;
    Bytes input;
    int32_t decoded;
};

std::vector<LimitCase> limitCases()
{
    std::vector<LimitCase> cases;
    cases.push_back({"flate", stageOf(FILTER_FLATE), flateOf("head", 'x', 5000), 5000});
    FilterPropTD lzw = stageOf(FILTER_LZW);
    lzw.EarlyChange = 0; // the encoder's kind
    cases.push_back({"lzw", lzw, deflate(Bytes(5000, 'x'), lzw).out, 5000});
    Bytes runs;
    for (int i = 0; i < 40; ++i) {
        runs.push_back(0x81); // 128 of the next byte
        runs.push_back('r');
    }
    cases.push_back({"runlength", stageOf(FILTER_RUNLENGTH), runs, 40 * 128});
    cases.push_back(
        {"ascii85", stageOf(FILTER_ASCII85), bytesOf(std::string(1250, 'z') + "~>"), 5000});
    std::string hex;
    for (int i = 0; i < 2500; ++i)
        hex += "41";
    cases.push_back({"asciihex", stageOf(FILTER_ASCIIHEX), bytesOf(hex + ">"), 2500});
    FilterPropTD g4 = stageOf(FILTER_CCITTFAX);
    g4.K = -1;
    g4.Columns = 16;
    g4.Rows = 2500;
    cases.push_back({"ccitt raster", g4, hexBytes("00"), 5000});
    FilterPropTD png = stageOf(FILTER_ASCIIHEX);
    png.Predictor = 12;
    png.Columns = 1;
    png.Colors = 1;
    png.BitsPerComponent = 8;
    png.Rows = 5000; // rows the data does not reach are zeros
    cases.push_back({"predictor rows", png, bytesOf("0000>"), 5000});
    cases.push_back({"dct pixels", stageOf(FILTER_DCT), fixture("gray.jpg"), 48 * 32});
    return cases;
}

TEST(CodecLimits, EveryDecoderKeepsWithinItsLimit)
{
    // At a limit of exactly its size a stage decodes in full; one byte less
    // fails it, and the output never had storage for more than the limit.
    for (const LimitCase& c : limitCases()) {
        for (const int32_t limit : {c.decoded, c.decoded - 1}) {
            SCOPED_TRACE(std::string(c.name) + " limited to " + std::to_string(limit));
            Block in(c.input);
            Block out;
            const int rc = Ft_InflateStreamLimited(in.get(), out.get(), &c.stage, limit);
            if (limit == c.decoded) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(out->length, c.decoded);
            } else {
                EXPECT_NE(rc, 0);
                EXPECT_LE(out->length, limit);
            }
            EXPECT_LE(out->capacity, limit + 2);
        }
    }
}

TEST(CodecLimits, ExportedEntryStopsAtTheStreamCap)
{
    // A quarter of a megabyte of Flate data that inflates one byte past the
    // cap fails as if memory had run out, without the storage for more than
    // the cap ever being taken.
    Block in(flateOf("", ' ', uint64_t(kFtMaxStreamBytes) + 1));
    ASSERT_LT(in->length, 1 << 20);
    Block out;
    const FilterPropTD stage = stageOf(FILTER_FLATE);
    EXPECT_EQ(Ft_InflateStream(in.get(), out.get(), &stage), FT_ERR_MEMORY);
    EXPECT_EQ(out->length, 0);
    EXPECT_LE(out->capacity, kFtMaxStreamBytes + 2);
}

} // namespace
