// DCT stages over libjpeg: JPEGs made by ImageMagick in three colour spaces,
// truncated and rejected data, the quality estimate, ICC profiles and the
// encoder.
#include "gsm_internal.h"
#include "pdf_test_support.h"
#include "streamio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <jpeglib.h>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

// Picture size shared by the gradient source and the decoded fixtures: 48 x 32 pixels make 1536
// bytes in grey, 4608 in RGB and 6144 in CMYK.
constexpr int kW = 48;
constexpr int kH = 32;

struct DctResult {
    int status;
    Bytes out;
    GS_ColorSpace colorSpace;
    int quality;
};

// Runs one DCT decode stage over a whole JPEG. The stage answers through ex as well as through its
// return value: colorSpace starts as GS_CS_UNSET, so another value afterwards was put there by the
// decode, and the quality estimate comes back in BlackIs1, the field the encoder takes its quality
// from.
DctResult decodeDct(const Bytes& jpeg)
{
    Block in(jpeg);
    Block out;
    FilterPropExTD ex;
    // Assigning through the base reference fills only the FilterPropTD part; colorSpace belongs to
    // the extended part and has to be set separately.
    static_cast<FilterPropTD&>(ex) = stageOf(FILTER_DCT);
    ex.colorSpace = GS_CS_UNSET;
    int rc = Ft_InflateStreamWithCS(in.get(), out.get(), &ex);
    return {rc, out.bytes(), ex.colorSpace, ex.BlackIs1};
}

// The RGB pixels of gradient.ppm.
Bytes gradient()
{
    Bytes ppm = fixture("gradient.ppm");
    // Counting back from the end avoids parsing the PPM header, but needs the pixels to be the
    // last 4608 bytes of the file.
    return Bytes(ppm.end() - kW * kH * 3, ppm.end());
}

// Mean absolute difference per byte: {10, 20} against {13, 19} gives (3 + 1) / 2 = 2. Bytes beyond
// the shorter input are not compared, so sizes need their own check. An empty first input gives
// 1e9, which fails any upper bound used here.
double meanError(const Bytes& a, const Bytes& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 1e9 : sum / static_cast<double>(a.size());
}

// A pixel inside the white block of the gradient.
size_t whiteAt(int components)
{
    // Row 10, column 35, as a byte offset: (480 + 35) * 3 = 1545 for RGB.
    return (size_t(10) * kW + 35) * size_t(components);
}

// The caller owns the stream and must release it with streamdestroy.
std::iostream* streamOf(const Bytes& b)
{
    std::iostream* s = streamcreate(0);
    streamwrite(b.data(), 1, b.size(), s);
    streamseek(s, 0, 0);
    return s;
}

TEST(Dct, DecodesImageMagickJpegs)
{
    const Bytes rgbSource = gradient();

    DctResult rgb = decodeDct(fixture("rgb.jpg"));
    EXPECT_EQ(rgb.status, 0);
    EXPECT_EQ(rgb.colorSpace, GS_CS_RGB);
    ASSERT_EQ(rgb.out.size(), size_t(kW * kH * 3));
    EXPECT_LT(meanError(rgb.out, rgbSource), 12.0);
    EXPECT_GT(rgb.out[whiteAt(3)], 240);
    EXPECT_EQ(rgb.quality, 52); // -quality 50: first table entry 16

    DctResult gray = decodeDct(fixture("gray.jpg"));
    EXPECT_EQ(gray.status, 0);
    EXPECT_EQ(gray.colorSpace, GS_CS_GRAY);
    ASSERT_EQ(gray.out.size(), size_t(kW * kH));
    EXPECT_GT(gray.out[whiteAt(1)], 240);
    // The source's brightness, by either common luma weighting.
    Bytes luma601, luma709;
    // The weights of each formula add up to its divisor, so white stays 255 and the results fit a
    // byte.
    for (size_t i = 0; i < rgbSource.size(); i += 3) {
        int r = rgbSource[i], g = rgbSource[i + 1], b = rgbSource[i + 2];
        luma601.push_back(static_cast<unsigned char>((299 * r + 587 * g + 114 * b) / 1000));
        luma709.push_back(static_cast<unsigned char>((2126 * r + 7152 * g + 722 * b) / 10000));
    }
    EXPECT_LT(std::min(meanError(gray.out, luma601), meanError(gray.out, luma709)), 8.0);

    DctResult cmyk = decodeDct(fixture("cmyk.jpg"));
    EXPECT_EQ(cmyk.status, 0);
    EXPECT_EQ(cmyk.colorSpace, GS_CS_CMYK);
    ASSERT_EQ(cmyk.out.size(), size_t(kW * kH * 4));
    // White has no ink; the values are passed on as stored (with or
    // without inversion), so all four components agree.
    size_t w = whiteAt(4);
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR(cmyk.out[w + c], cmyk.out[w], 8);
    EXPECT_TRUE(cmyk.out[w] < 10 || cmyk.out[w] > 245);
}

TEST(Dct, TruncatedJpegStillDecodes)
{
    // Cut half way through the scan data (after the start-of-scan marker).
    Bytes jpeg = fixture("rgb.jpg");
    // The loop has no break, so the last FF DA wins. A result of 0 means none was found, as a JPEG
    // starts with FF D8.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            sos = i;
    ASSERT_GT(sos, 0u);
    // Keeps everything before the marker and half of what follows: with the marker at 600 in 1600
    // bytes, 1100 remain. The headers stay whole, so the full picture size is still known.
    jpeg.resize(sos + (jpeg.size() - sos) / 2);
    DctResult d = decodeDct(jpeg);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out.size(), size_t(kW * kH * 3));
}

TEST(Dct, RejectedDataFails)
{
    // No input at all counts as success with no output, unlike input that is not a JPEG.
    DctResult empty = decodeDct({});
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.empty());

    DctResult junk = decodeDct(bytesOf("this is not a JPEG file"));
    EXPECT_EQ(junk.status, 1);
    EXPECT_TRUE(junk.out.empty());

    // A header announcing 60000 x 60000 pixels is refused before decoding.
    Bytes big = fixture("gray.jpg");
    bool patched = false;
    for (size_t i = 0; i + 9 < big.size(); ++i) {
        // FF C0 starts a baseline frame header: two length bytes and one precision byte follow,
        // then height at offset 5 and width at 7, high byte first. 0xEA60 is 60000.
        if (big[i] == 0xFF && big[i + 1] == 0xC0) {
            big[i + 5] = 0xEA;
            big[i + 6] = 0x60;
            big[i + 7] = 0xEA;
            big[i + 8] = 0x60;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    DctResult huge = decodeDct(big);
    EXPECT_EQ(huge.status, 1);
    EXPECT_TRUE(huge.out.empty());
}

TEST(Dct, QualityEstimate)
{
    // The pairs fit undoing libjpeg's scaling of a base entry of 16. For 16, (1600 - 50) / 16 = 96
    // and (200 - 96) / 2 = 52; for 255, the scale is 1590 and 5000 / 1590 = 3. Entries 0 and 1000
    // pin the ends at 100 and 1.
    const int cases[][2] = {{16, 52}, {8, 77}, {1, 98}, {255, 3}, {0, 100}, {1000, 1}};
    for (auto& c : cases)
        EXPECT_EQ(GetQuality(c[0]), c[1]) << c[0];
    std::iostream* s = streamOf(fixture("rgb.jpg"));
    int q = 0;
    EXPECT_EQ(getQuality(s, &q), 0);
    EXPECT_EQ(q, 52);
    streamdestroy(s);
}

TEST(Dct, ColourSpaceQueries)
{
    std::iostream* s = streamOf(fixture("cmyk.jpg"));
    int file = -1, out = -1;
    EXPECT_EQ(GSGetColorSpace(s, &file, &out), 0);
    // Four-component files may store either form; the output space is CMYK for both.
    EXPECT_TRUE(file == JCS_CMYK || file == JCS_YCCK) << file;
    EXPECT_EQ(out, JCS_CMYK);
    streamdestroy(s);
    s = streamOf(bytesOf("junk"));
    EXPECT_EQ(GSGetColorSpace(s, &file, &out), 1);
    // The earlier query left a nonzero value in file, so this shows that a failed query resets it.
    EXPECT_EQ(file, 0);
    streamdestroy(s);
}

TEST(Dct, IccProfile)
{
    std::iostream* s = streamOf(fixture("icc.jpg"));
    unsigned char* profile = nullptr;
    unsigned int length = 0;
    EXPECT_EQ(getColorProfile(s, &profile, &length), 0);
    EXPECT_EQ(Bytes(profile, profile + length), fixture("icc.bin"));
    // The profile is memory handed to the caller; releaseJpegMem frees it and clears the pointer.
    releaseJpegMem(&profile);
    EXPECT_EQ(profile, nullptr);
    streamdestroy(s);

    s = streamOf(fixture("gray.jpg"));
    // A readable JPEG without a profile gives -1 and clears both outputs.
    EXPECT_EQ(getColorProfile(s, &profile, &length), -1);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(length, 0u);
    streamdestroy(s);

    s = streamOf(bytesOf("junk"));
    unsigned char marker = 0;
    profile = &marker;
    length = 7;
    // The result is 0 here too, so 0 alone does not prove that a profile was found; the preset
    // outputs tell the cases apart. The pointer still refers to a local variable and must not be
    // released.
    EXPECT_EQ(getColorProfile(s, &profile, &length), 0);
    EXPECT_EQ(profile, &marker); // untouched after a libjpeg error
    EXPECT_EQ(length, 7u);
    streamdestroy(s);
}

TEST(Dct, EncodeDecodeRoundTrip)
{
    const Bytes rgbSource = gradient();
    FilterPropTD stage = stageOf(FILTER_DCT);
    stage.Columns = kW;
    stage.Rows = kH;
    stage.Colors = 3;
    stage.BlackIs1 = 90; // the encoder's quality
    Decoded enc = deflate(rgbSource, stage);
    ASSERT_EQ(enc.status, 0);
    ASSERT_GT(enc.out.size(), 100u);
    EXPECT_EQ(enc.out[0], 0xFF);
    EXPECT_EQ(enc.out[1], 0xD8);
    DctResult dec = decodeDct(enc.out);
    EXPECT_EQ(dec.status, 0);
    EXPECT_EQ(dec.colorSpace, GS_CS_RGB);
    EXPECT_LT(meanError(dec.out, rgbSource), 6.0);
    // Quality 90 scales the first entry 16 to 3, which estimates 92.
    EXPECT_EQ(dec.quality, 92);

    // Grey pixels, YCbCr asked for through dctConvert on RGB, progressive.
    Bytes grey(kW * kH);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(i * 7);
    FilterPropTD g = stage;
    g.Colors = 1;
    Decoded genc = deflate(grey, g);
    ASSERT_EQ(genc.status, 0);
    DctResult gdec = decodeDct(genc.out);
    EXPECT_EQ(gdec.colorSpace, GS_CS_GRAY);
    EXPECT_EQ(gdec.out.size(), grey.size());

    FilterPropTD conv = stage;
    conv.dctConvert = 1;
    EXPECT_EQ(deflate(rgbSource, conv).status, 0);

    std::iostream* s = streamcreate(0);
    EXPECT_EQ(RGBToJpegFileDiff(rgbSource.data(), kW, kH, 3, JCS_RGB, 80, s, 300, 1), 0);
    // Reading has to begin at the first byte of the JPEG just written.
    streamseek(s, 0, 0);
    unsigned char* px = nullptr;
    int64_t count = 0;
    int q = 0;
    EXPECT_EQ(JpegFileToRGB(s, 0, &px, &count, &q), 0);
    // The count is in bytes, not pixels.
    EXPECT_EQ(count, kW * kH * 3);
    releaseJpegMem(&px);
    streamdestroy(s);
}

TEST(Dct, EncoderRefusesWhatItCannotCode)
{
    const Bytes rgbSource = gradient();
    FilterPropTD stage = stageOf(FILTER_DCT);
    stage.Columns = kW;
    stage.Rows = kH;
    stage.Colors = 3;
    // Fewer bytes than the size says: refused, nothing read past the data.
    EXPECT_EQ(deflate(Bytes(rgbSource.begin(), rgbSource.begin() + 100), stage).status, 6);
    FilterPropTD none = stage;
    none.Columns = 0;
    EXPECT_EQ(deflate(rgbSource, none).status, 6);
    // Three components declared grey: libjpeg refuses, the stage fails.
    FilterPropExTD ex;
    static_cast<FilterPropTD&>(ex) = stage;
    ex.colorSpace = GS_CS_GRAY;
    Block in(rgbSource);
    Block out;
    // The stage reports encoder failures as 6, while RGBToJpegFile called directly reports 1.
    EXPECT_EQ(Ft_DeflateStreamWithCS(in.get(), out.get(), &ex, 0), 6);
    EXPECT_EQ(RGBToJpegFile(nullptr, kW, kH, 3, JCS_RGB, 50, nullptr, 0), 1);
}

} // namespace
