// PNG and TIFF predictors: the documented vectors, short data, bad tags,
// row counts, and encoders against decoders.
#include "gsm_internal.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

struct Predicted {
    int status;
    Bytes out;
};

Predicted predict(const Bytes& data, int predictor, int columns, int colors = 1, int bits = 8,
                  int rows = 0)
{
    unsigned char* r = nullptr;
    int64_t n = -1;
    int rc = PdfPredictor(data.data(), static_cast<int64_t>(data.size()), columns, rows, bits,
                          colors, &r, &n, 2, predictor);
    Predicted run{rc, r ? Bytes(r, r + n) : Bytes()};
    pfFreeMem(&r);
    return run;
}

TEST(Predictor, PngVectors)
{
    struct {
        const char* name;
        const char* input;
        int columns;
        int colors;
        int rows;
        int status;
        const char* expected;
    } cases[] = {
        {"up", "02 01 02 03 04 02 01 01 01 01", 4, 1, 0, 0, "01 02 03 04 02 03 04 05"},
        {"sub", "01 01 02 03 04", 4, 1, 0, 0, "01 03 06 0A"},
        {"average", "03 02 04 06 08 03 01 01 01 01", 4, 1, 0, 0, "02 05 08 0C 02 04 07 0A"},
        {"paeth", "04 01 01 01 01 04 00 00 00 00", 4, 1, 0, 0, "01 02 03 04 01 02 03 04"},
        {"none", "00 05 06 07 08", 4, 1, 0, 0, "05 06 07 08"},
        {"tag per row", "00 01 02 03 04 01 01 01 01 01", 4, 1, 0, 0, "01 02 03 04 01 02 03 04"},
        {"two colors", "01 01 02 03 04", 2, 2, 0, 0, "01 02 04 06"},
        {"tag 5", "05 01 02 03 04", 4, 1, 0, -1, ""},
        {"tag 5 later", "02 01 02 03 04 05 01 01 01 01", 4, 1, 0, -1, ""},
        // 7 bytes of rows of 4: two rows, the second holding one byte.
        {"short sub", "01 01 02 03 04 01 05", 4, 1, 0, 0, "01 03 06 0A 05 00 00 00"},
        {"short up", "02 01 02 03 04 02 05", 4, 1, 0, 0, "01 02 03 04 06 00 00 00"},
        {"short none", "00 01 02 03 04 00 05", 4, 1, 0, 0, "01 02 03 04 00 00 00 00"},
        // /Rows limits (or extends with zeros) the output.
        {"rows 1", "02 01 02 03 04 02 01 01 01 01", 4, 1, 1, 0, "01 02 03 04"},
        {"rows 3", "02 01 02 03 04 02 01 01 01 01", 4, 1, 3, 0,
         "01 02 03 04 02 03 04 05 00 00 00 00"},
    };
    for (auto& c : cases) {
        Predicted r = predict(hexBytes(c.input), 12, c.columns, c.colors, 8, c.rows);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, hexBytes(c.expected)) << c.name;
    }
}

TEST(Predictor, TiffVectors)
{
    // Colors 3, 8 bits: each byte adds the byte three to its left.
    EXPECT_EQ(predict(hexBytes("01 02 03 01 01 01 01 01 01"), 2, 3, 3).out,
              hexBytes("01 02 03 02 03 04 03 04 05"));
    // Rows of 2 pixels restart the sums.
    EXPECT_EQ(predict(hexBytes("01 02 03 01 01 01 05 05 05 01 01 01"), 2, 2, 3).out,
              hexBytes("01 02 03 02 03 04 05 05 05 06 06 06"));
    // 4 bits, one colour: nibbles add up modulo 16.
    EXPECT_EQ(predict(hexBytes("1F 11"), 2, 4, 1, 4).out, hexBytes("10 12"));
    // 4 bits with 3 colours is not a supported layout.
    Predicted bad = predict(hexBytes("12 34 56"), 2, 2, 3, 4);
    EXPECT_EQ(bad.status, -1);
    EXPECT_TRUE(bad.out.empty());
    // 16 bits: big-endian samples.
    EXPECT_EQ(predict(hexBytes("00 FF 00 02"), 2, 2, 1, 16).out, hexBytes("00 FF 01 01"));
    // 1 bit: each sample flips when the input bit is 1.
    EXPECT_EQ(predict(hexBytes("C0"), 2, 8, 1, 1).out, hexBytes("80"));
    // Rows 2 on a 3-row input gives two rows; a short last row keeps zeros.
    EXPECT_EQ(predict(hexBytes("01 01 01 01 01 01 01 01"), 2, 3, 1, 8, 2).out,
              hexBytes("01 02 03 01 02 03"));
    EXPECT_EQ(predict(hexBytes("01 01 01 01"), 2, 3, 1, 8).out, hexBytes("01 02 03 01 00 00"));
}

TEST(Predictor, RefusesBadParametersAndHugeSizes)
{
    const Bytes d = hexBytes("01 02 03 04");
    EXPECT_EQ(predict(d, 1, 4).status, -1);
    EXPECT_EQ(predict(d, 12, 0).status, -1);
    EXPECT_EQ(predict(d, 12, 4, 0).status, -1);
    EXPECT_EQ(predict(d, 12, 4, 1, 0).status, -1);
    EXPECT_EQ(predict({}, 12, 4).status, -1);
    // Another mode or predictor: success without a result.
    unsigned char* r = nullptr;
    int64_t n = 0;
    EXPECT_EQ(PdfPredictor(d.data(), 4, 4, 0, 8, 1, &r, &n, 1, 12), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(PdfPredictor(d.data(), 4, 4, 0, 8, 1, &r, &n, 2, 7), 0);
    EXPECT_EQ(r, nullptr);
    // Sizes from the parameters are capped before anything is allocated.
    EXPECT_EQ(predict(d, 12, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF).status, -1);
    EXPECT_EQ(predict(d, 12, 100000, 1, 8, 0x7FFFFFFF).status, -1);
    EXPECT_EQ(predict(d, 2, 100000, 1, 8, 0x7FFFFFFF).status, -1);
}

TEST(Predictor, EncodersInvertDecoders)
{
    Random rnd{7};
    const int64_t rowBytes = 12;
    const int64_t rows = 5;
    Bytes raw(rowBytes * rows);
    for (auto& b : raw)
        b = static_cast<unsigned char>(rnd.next());
    using Enc = void (*)(const unsigned char*, int64_t, int64_t, int, int64_t*, unsigned char*);
    const Enc encoders[] = {PngPredictorSub_Enc, PngPredictorUp_Enc, PngPredictorAverage_Enc,
                            PngPredictorPaeth_Enc};
    for (int tag = 1; tag <= 4; ++tag) {
        Bytes filtered(raw.size());
        int64_t counter = 0;
        encoders[tag - 1](raw.data(), rowBytes, rows, 3, &counter, filtered.data());
        EXPECT_EQ(counter, rows);
        unsigned char* tagged = nullptr;
        int64_t taggedLength = 0;
        ASSERT_EQ(ADPrefix(filtered.data(), rowBytes, rows, &tagged, &taggedLength, 1, 10 + tag),
                  0);
        Bytes coded(tagged, tagged + taggedLength);
        pfFreeMem(&tagged);
        EXPECT_EQ(predict(coded, 10 + tag, 4, 3).out, raw) << tag;
        // Removing the tags gives the filtered rows back; a wrong tag fails.
        unsigned char* bare = nullptr;
        int64_t bareLength = 0;
        ASSERT_EQ(ADPrefix(coded.data(), rowBytes + 1, rows, &bare, &bareLength, 2, 10 + tag), 0);
        EXPECT_EQ(Bytes(bare, bare + bareLength), filtered);
        pfFreeMem(&bare);
        EXPECT_EQ(ADPrefix(coded.data(), rowBytes + 1, rows, &bare, &bareLength, 2, 10), -1);
    }
    unsigned char* none = nullptr;
    int64_t noneLength = 0;
    EXPECT_EQ(ADPrefix(raw.data(), rowBytes, rows, &none, &noneLength, 1, 15), -1);
    EXPECT_EQ(none, nullptr);

    // Rows that fill whole bytes, so that every raw bit is a sample.
    Bytes pixels(5 * 24);
    for (auto& b : pixels)
        b = static_cast<unsigned char>(rnd.next());
    for (int bits : {1, 2, 4, 8, 16}) {
        int colors = bits < 8 ? 1 : 3;
        int columns = bits < 8 ? 8 / bits : 4;
        unsigned char* enc = nullptr;
        int64_t encLength = 0;
        ASSERT_EQ(TiffPredictor_Enc(pixels.data(), static_cast<int64_t>(pixels.size()), columns, 5,
                                    bits, colors, &enc, &encLength),
                  0);
        Bytes coded(enc, enc + encLength);
        pfFreeMem(&enc);
        Bytes expect(pixels.begin(), pixels.begin() + static_cast<long>(coded.size()));
        EXPECT_EQ(predict(coded, 2, columns, colors, bits).out, expect) << bits;
    }
}

TEST(Predictor, Paeth)
{
    EXPECT_EQ(PaethPredictor(10, 20, 10), 20);
    EXPECT_EQ(PaethPredictor(20, 10, 10), 20);
    EXPECT_EQ(PaethPredictor(10, 10, 10), 10);
    EXPECT_EQ(PaethPredictor(5, 9, 7), 7); // p = 7: the upper left wins
}

TEST(Predictor, FlateStageWithRows)
{
    // /Rows 2 on a Flate stage with predictor 12 limits the output.
    Bytes rows = hexBytes("02 01 02 03 02 01 01 01 02 01 01 01");
    FilterPropTD enc = stageOf(FILTER_FLATE);
    Bytes flate = deflate(rows, enc).out;
    FilterPropTD stage = stageOf(FILTER_FLATE);
    stage.Predictor = 12;
    stage.Columns = 3;
    stage.Colors = 1;
    stage.BitsPerComponent = 8;
    EXPECT_EQ(inflate(flate, stage).out, hexBytes("01 02 03 02 03 04 03 04 05"));
    stage.Rows = 2;
    EXPECT_EQ(inflate(flate, stage).out, hexBytes("01 02 03 02 03 04"));
}

} // namespace
