// CCITT fax stages: hand-coded rows, strips made by ImageMagick, round trips
// of random rasters, damaged and short data, and sizes that must be refused.
#include "gsm_internal.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

struct Raster {
    int columns = 0;
    int rows = 0;
    Bytes bits; // rows of (columns + 7) / 8 bytes, 1 white
    int pixel(int y, int x) const
    {
        return (bits[size_t(y) * ((columns + 7) / 8) + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
};

// A P4 file (1 black) as a codec raster (1 white).
Raster fromPbm(const Bytes& pbm)
{
    std::string head(pbm.begin(), pbm.begin() + 32);
    std::istringstream in(head);
    std::string magic;
    Raster r;
    in >> magic >> r.columns >> r.rows;
    size_t start = static_cast<size_t>(in.tellg()) + 1;
    r.bits.assign(pbm.begin() + static_cast<long>(start), pbm.end());
    for (auto& b : r.bits)
        b = static_cast<unsigned char>(~b);
    return r;
}

// Pixels of the columns (the bits after them carry no meaning).
::testing::AssertionResult samePixels(const Raster& want, const Bytes& got)
{
    Raster g{want.columns, want.rows, got};
    if (got.size() != size_t(want.rows) * ((want.columns + 7) / 8))
        return ::testing::AssertionFailure() << "size " << got.size();
    for (int y = 0; y < want.rows; ++y)
        for (int x = 0; x < want.columns; ++x)
            if (want.pixel(y, x) != g.pixel(y, x))
                return ::testing::AssertionFailure() << "row " << y << " column " << x;
    return ::testing::AssertionSuccess();
}

FilterPropTD ccitt(int k, int columns, int rows)
{
    FilterPropTD s = stageOf(FILTER_CCITTFAX);
    s.K = k;
    s.Columns = columns;
    s.Rows = rows;
    return s;
}

// Bits written as "0101...", most significant first, padded with 0.
Bytes bitString(const std::string& s)
{
    Bytes b((s.size() + 7) / 8);
    size_t i = 0;
    for (char c : s) {
        if (c == '0' || c == '1') {
            if (c == '1')
                b[i >> 3] |= static_cast<unsigned char>(0x80 >> (i & 7));
            ++i;
        }
    }
    b.resize((i + 7) / 8);
    return b;
}

Raster randomRaster(Random& rnd, int columns, int rows)
{
    Raster r{columns, rows, Bytes(size_t(rows) * ((columns + 7) / 8))};
    // Runs of random lengths, rows often close to the row above.
    for (int y = 0; y < rows; ++y) {
        unsigned char* row = &r.bits[size_t(y) * ((columns + 7) / 8)];
        if (y > 0 && rnd.next() % 2) {
            std::copy(row - (columns + 7) / 8, row, row);
            int x = static_cast<int>(rnd.next() % columns);
            row[x >> 3] ^= static_cast<unsigned char>(0x80 >> (x & 7));
            continue;
        }
        int x = 0;
        int colour = rnd.next() & 1;
        while (x < columns) {
            int run = static_cast<int>(rnd.next() % (rnd.next() % 4 ? 20 : 3000));
            for (int i = x; i < std::min(columns, x + run); ++i)
                if (colour)
                    row[i >> 3] |= static_cast<unsigned char>(0x80 >> (i & 7));
            x += run;
            colour ^= 1;
        }
    }
    return r;
}

TEST(Ccitt, OneDimensionalRows)
{
    // The make-up code 1728 and the terminating code 0: a white row.
    Decoded white = inflate(bitString("010011011 00110101"), ccitt(0, 1728, 1));
    EXPECT_EQ(white.status, 0);
    EXPECT_EQ(white.out, Bytes(216, 0xFF));

    // Columns 10, Rows 2: 10 white; 3 white and 7 black. Each row starts on
    // a byte; the bits after the last column take the last run's colour.
    Decoded two = inflate(bitString("00111 1000 00011"), ccitt(0, 10, 2));
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out, hexBytes("FF FF E0 00"));

    // A white run passes over an EOL, before its first code or after a
    // make-up code; a black run ends at one.
    EXPECT_EQ(inflate(bitString("000000000001 0111 11 1000"), ccitt(0, 7, 1)).out,
              hexBytes("CF")); // white 2, black 2, white 3
    EXPECT_EQ(inflate(bitString("11011 000000000001 0111"), ccitt(0, 66, 1)).out,
              Bytes(9, 0xFF)); // white 64 + 2
    EXPECT_EQ(inflate(bitString("1000 0000001111 000000000001 1000"), ccitt(0, 70, 1)).out,
              hexBytes("E0 00 00 00 00 00 00 00 1F")); // white 3, black 64, white 3
}

TEST(Ccitt, EndOfLineAndByteAlign)
{
    // /EndOfLine: an EOL before each row, up to four fill bits accepted.
    FilterPropTD s = ccitt(0, 8, 2);
    s.ccittOptions = 4;
    Bytes eol4 = bitString("0000 000000000001 10011 0000 000000000001 00110101 000101");
    EXPECT_EQ(inflate(eol4, s).out, hexBytes("FF 00")); // white 8; white 0, black 8
    // Five fill bits: the EOL is not skipped; the white decoder then passes
    // over the zeros and the EOL itself, so the row still decodes.
    FilterPropTD one = ccitt(0, 8, 1);
    one.ccittOptions = 4;
    EXPECT_EQ(inflate(bitString("00000 000000000001 10011"), one).out, hexBytes("FF"));

    // /EncodedByteAlign: each row starts on a byte of the data.
    FilterPropTD a = ccitt(0, 8, 2);
    a.EncodedByteAlign = 1;
    EXPECT_EQ(inflate(bitString("10011 111 10011"), a).out, hexBytes("FF FF"));
    // Without it the same bits run on: white 7, black 5 cut at the row's end.
    EXPECT_EQ(inflate(bitString("10011 111 10011"), ccitt(0, 8, 2)).out, hexBytes("FF FE"));
}

TEST(Ccitt, UnsupportedModesAndMissingSizesFail)
{
    Bytes data = bitString("010011011 00110101");
    for (int k : {1, 4, -2}) {
        Decoded d = inflate(data, ccitt(k, 1728, 1));
        EXPECT_EQ(d.status, 5) << k;
        EXPECT_TRUE(d.out.empty()) << k;
    }
    for (int k : {0, -1}) {
        EXPECT_EQ(inflate(data, ccitt(k, 0, 1)).status, 1);
        EXPECT_EQ(inflate(data, ccitt(k, 1728, 0)).status, 1);
        // Sizes from the parameters are capped before anything is allocated.
        Decoded huge = inflate(data, ccitt(k, 0x7FFFFFFF, 0x7FFFFFFF));
        EXPECT_EQ(huge.status, 1);
        EXPECT_TRUE(huge.out.empty());
        EXPECT_EQ(inflate(data, ccitt(k, 1 << 20, 1 << 12)).status, 1);
    }
}

TEST(Ccitt, ImageMagickStrips)
{
    Raster want = fromPbm(fixture("pattern.pbm"));
    ASSERT_EQ(want.columns, 2700);
    Decoded g4 = inflate(fixture("g4_strip.bin"), ccitt(-1, want.columns, want.rows));
    EXPECT_EQ(g4.status, 0);
    EXPECT_TRUE(samePixels(want, g4.out));

    // The T.4 strip has byte-aligned EOLs with fill bits (T4Options 4).
    ASSERT_EQ(std::atoi(fixtureText("g3_strip.txt").c_str()), 4);
    for (int options : {0, 4}) {
        FilterPropTD s = ccitt(0, want.columns, want.rows);
        s.ccittOptions = options;
        Decoded g3 = inflate(fixture("g3_strip.bin"), s);
        EXPECT_EQ(g3.status, 0);
        EXPECT_TRUE(samePixels(want, g3.out)) << options;
    }
}

TEST(Ccitt, RoundTrips)
{
    Random rnd{41};
    for (int round = 0; round < 12; ++round) {
        int columns = 1 + static_cast<int>(rnd.next() % 3000);
        int rows = 1 + static_cast<int>(rnd.next() % 30);
        Raster r = randomRaster(rnd, columns, rows);
        for (int k : {0, -1}) {
            for (int align : {0, 1}) {
                FilterPropTD s = ccitt(k, columns, rows);
                s.EncodedByteAlign = align;
                Decoded enc = deflate(r.bits, s);
                ASSERT_EQ(enc.status, 0);
                Decoded dec = inflate(enc.out, s);
                EXPECT_EQ(dec.status, 0);
                EXPECT_TRUE(samePixels(r, dec.out))
                    << "round " << round << " K " << k << " align " << align;
            }
        }
    }
}

TEST(Ccitt, ShortAndDamagedData)
{
    Random rnd{5};
    Raster r = randomRaster(rnd, 200, 8);
    Decoded enc = deflate(r.bits, ccitt(-1, 200, 8));
    ASSERT_EQ(enc.status, 0);
    // EOFB before Rows: the rows after it stay 0 (black), the size holds.
    Decoded more = inflate(enc.out, ccitt(-1, 200, 12));
    EXPECT_EQ(more.status, 0);
    ASSERT_EQ(more.out.size(), 12u * 25);
    Raster first{200, 8, Bytes(more.out.begin(), more.out.begin() + 8 * 25)};
    EXPECT_TRUE(samePixels(r, first.bits));
    for (size_t i = 8 * 25; i < more.out.size(); ++i)
        EXPECT_EQ(more.out[i], 0);

    // Data cut short and damaged data end with a full-size raster.
    for (int k : {0, -1}) {
        Decoded e = deflate(r.bits, ccitt(k, 200, 8));
        Bytes cut(e.out.begin(), e.out.begin() + static_cast<long>(e.out.size() / 2));
        Decoded d = inflate(cut, ccitt(k, 200, 8));
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.out.size(), 8u * 25);
        for (int round = 0; round < 50; ++round) {
            Bytes junk(1 + rnd.next() % 200);
            for (auto& b : junk)
                b = static_cast<unsigned char>(rnd.next());
            Decoded j = inflate(junk, ccitt(k, 1 + static_cast<int>(rnd.next() % 3000), 40));
            EXPECT_EQ(j.status, 0);
        }
        // No data at all: every row stays black.
        EXPECT_EQ(inflate({}, ccitt(k, 16, 2)).out, Bytes(4, 0));
    }
}

} // namespace
