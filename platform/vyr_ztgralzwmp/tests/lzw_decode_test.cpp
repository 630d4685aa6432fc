// The LZW decoders against a reference encoder written here: PDF data with
// both EarlyChange values, GIF-style data for every root size, and the
// consumed-byte counts the PDF codec library judges trailing bytes by.
#include "vyr_ztgralzwmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes codes at the width the decoder will expect, simulating the
// decoder's table size (which trails the encoder's by one entry).
class RefEncoder
{
public:
    RefEncoder(bool msbFirst, int rootBits, int early)
        : msb_(msbFirst), root_(rootBits), early_(early), clear_(1 << rootBits)
    {}

    // One call per object: the output and the leftover bits are not reset here. Byte values must
    // be below 1 << rootBits, because the two codes from there on are clear and end. Empty data
    // still yields those two codes.
    Bytes encode(const Bytes& data, bool withEnd = true)
    {
        emitClear();
        if (!data.empty()) {
            int prefix = data[0];
            for (size_t i = 1; i < data.size(); ++i) {
                auto it = dict_.find({prefix, data[i]});
                if (it != dict_.end()) {
                    prefix = it->second;
                    continue;
                }
                emitCode(prefix);
                // The code just written covers the old prefix without this byte, so the byte is
                // both the tail of the new entry and the start of the next string.
                dict_[{prefix, data[i]}] = enext_++;
                prefix = data[i];
                // Code 4095 has just been assigned and codes stop at 12 bits, so the table starts
                // again. The pending prefix is a plain root code here and stays valid after the
                // clear.
                if (enext_ == 4096)
                    emitClear();
            }
            emitCode(prefix);
        }
        // Written after the last emitCode, so its width counts the entry the decoder adds on
        // reading that last code.
        if (withEnd)
            write(clear_ + 1);
        // Zero bits fill the last byte. MSB-first bits must be moved up to the top of the byte;
        // LSB-first bits already lie at the bottom.
        if (nbits_ > 0)
            out_.push_back(static_cast<unsigned char>(msb_ ? acc_ << (8 - nbits_) : acc_));
        return out_;
    }

private:
    int width() const
    {
        // With root 8 and early 1, dnext_ is 511 after 254 data codes, and 511 + 1 reaches 512, so
        // the 255th is written in 10 bits. With early 0 the change comes one code later.
        int w = root_ + 1;
        while (w < 12 && dnext_ + early_ >= (1 << w))
            ++w;
        return w;
    }
    void write(int code)
    {
        int w = width();
        for (int i = 0; i < w; ++i) {
            int bit = msb_ ? (code >> (w - 1 - i)) & 1 : (code >> i) & 1;
            acc_ = msb_ ? (acc_ << 1) | bit : acc_ | (bit << nbits_);
            if (++nbits_ == 8) {
                out_.push_back(static_cast<unsigned char>(acc_));
                acc_ = 0;
                nbits_ = 0;
            }
        }
    }
    void emitClear()
    {
        // Must come before the reset: the decoder reads the clear code at the width of the old
        // table. The first clear finds dnext_ at 0 and so takes root + 1 bits.
        write(clear_);
        dict_.clear();
        enext_ = dnext_ = clear_ + 2;
        emitted_ = 0;
    }
    void emitCode(int code)
    {
        write(code);
        // The first code after a clear adds no entry on the decoder's side, as there is no
        // previous string to extend.
        if (emitted_++ >= 1)
            ++dnext_;
    }

    bool msb_;
    int root_, early_, clear_;
    std::map<std::pair<int, int>, int> dict_;
    int enext_ = 0, dnext_ = 0, emitted_ = 0;
    unsigned acc_ = 0;
    int nbits_ = 0;
    Bytes out_;
};

// Data with long runs (which reach the "code equals next entry" case), a
// table-filling stretch of varied bytes, and repeats of earlier strings.
Bytes sample(size_t n, int alphabet, uint32_t seed)
{
    Bytes v;
    uint32_t s = seed;
    while (v.size() < n) {
        s = s * 1664525u + 1013904223u;
        int kind = (s >> 28) & 3;
        int len = 1 + ((s >> 16) & 63);
        if (kind == 0) {
            v.insert(v.end(), static_cast<size_t>(len), static_cast<unsigned char>(s % alphabet));
        } else if (kind == 1 && v.size() > 64) {
            // len is at most 64 and v holds more than 64 bytes here, so the modulus is at least 1
            // and the copied range ends inside v.
            size_t from = (s >> 8) % (v.size() - len);
            for (int i = 0; i < len; ++i)
                v.push_back(v[from + i]);
        } else {
            for (int i = 0; i < len; ++i) {
                s = s * 1664525u + 1013904223u;
                v.push_back(static_cast<unsigned char>((s >> 24) % alphabet));
            }
        }
    }
    // The last chunk can overshoot n by up to 63 bytes; this trims them and never pads.
    v.resize(n);
    return v;
}

struct Result {
    int consumed;
    Bytes out;
};

Result pdf(const Bytes& coded, int early)
{
    unsigned char* out = nullptr;
    int len = -1;
    int n = DecodePdfData2(coded.data(), static_cast<int>(coded.size()), &out, &len, early);
    // The bytes are copied before the buffer is released. A null out gives an empty range whatever
    // len says.
    Result r{n, Bytes(out, out + (out ? len : 0))};
    freeMem(&out);
    EXPECT_EQ(out, nullptr);
    return r;
}

TEST(LzwPdf, RoundTripsBothEarlyChangeValues)
{
    for (int early : {0, 1}) {
        for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(700), size_t(60000)}) {
            Bytes data = sample(n, 256, static_cast<uint32_t>(n * 7 + early));
            Bytes coded = RefEncoder(true, 8, early).encode(data);
            Result r = pdf(coded, early);
            EXPECT_EQ(r.consumed, static_cast<int>(coded.size())) << early << " " << n;
            EXPECT_EQ(r.out, data) << early << " " << n;
        }
    }
}

// The data has to be long: both settings read the same 9-bit codes until the table nears 512
// entries. From there the decoder widens one code too early and loses its place in the bits.
TEST(LzwPdf, WrongEarlyChangeDoesNotDecodeLongData)
{
    Bytes data = sample(20000, 256, 5);
    Bytes coded = RefEncoder(true, 8, 0).encode(data);
    Result r = pdf(coded, 1);
    EXPECT_NE(r.out, data);
    // Any value other than 0 is the default 1.
    Result r7 = pdf(coded, 7);
    EXPECT_EQ(r7.out, r.out);
}

TEST(LzwPdf, ConsumedCountEndsWithTheEndCode)
{
    Bytes data = sample(300, 256, 9);
    Bytes coded = RefEncoder(true, 8, 1).encode(data);
    Bytes withTail = coded;
    for (unsigned char c : {'\r', '\n', ' ', 'x'})
        withTail.push_back(c);
    Result r = pdf(withTail, 1);
    // The padding bits in the end code's last byte count as consumed; the four bytes added after
    // it do not.
    EXPECT_EQ(r.consumed, static_cast<int>(coded.size()));
    EXPECT_EQ(r.out, data);
}

TEST(LzwPdf, MissingEndCodeConsumesEverything)
{
    Bytes data = sample(3000, 256, 11);
    Bytes coded = RefEncoder(true, 8, 1).encode(data, false);
    Result r = pdf(coded, 1);
    // The padding is under 8 bits, too short for another code, so it counts as consumed without
    // adding output.
    EXPECT_EQ(r.consumed, static_cast<int>(coded.size()));
    EXPECT_EQ(r.out, data);
}

TEST(LzwPdf, BadCodesStopBeforeTheirBytes)
{
    // 9 bits of ones: code 511 with an empty table.
    Result first = pdf({0xFF, 0xFF, 0x00}, 1);
    EXPECT_EQ(first.consumed, 0);
    EXPECT_TRUE(first.out.empty());

    // Clear, "A", then code 300, far above the next free entry (258).
    // Codes: 256 (9 bits) 65 (9 bits) 300 (9 bits) -> 27 bits.
    uint32_t bits = (256u << 18) | (65u << 9) | 300u; // 27 bits
    // 27 bits fill three bytes and 3 bits of a fourth, hence the shift by 5 for the last one.
    Bytes coded = {static_cast<unsigned char>(bits >> 19), static_cast<unsigned char>(bits >> 11),
                   static_cast<unsigned char>(bits >> 3), static_cast<unsigned char>(bits << 5)};
    Result r = pdf(coded, 1);
    EXPECT_EQ(r.consumed, 3); // the first 18 bits lie in three bytes
    EXPECT_EQ(r.out, Bytes({'A'}));
}

TEST(LzwPdf, RejectsBadArguments)
{
    // Starting values that are neither null nor 0 show that the rejected call itself resets both
    // outputs.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int len = 5;
    EXPECT_EQ(DecodePdfData2(nullptr, 4, &out, &len, 1), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0);
    const unsigned char one = 0;
    EXPECT_EQ(DecodePdfData2(&one, -1, &out, &len, 1), -1);
    EXPECT_EQ(DecodePdfData2(&one, 1, nullptr, &len, 1), -1);
    EXPECT_EQ(DecodePdfData2(&one, 1, &out, nullptr, 1), -1);
    // Empty data decodes to nothing with a buffer to release.
    EXPECT_EQ(DecodePdfData2(&one, 0, &out, &len, 1), 0);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(len, 0);
    freeMem(&out);
    // Releasing must accept a null argument as well as a pointer that an earlier release has
    // already set to null.
    freeMem(nullptr);
    freeMem(&out);
}

TEST(LzwPdf, GarbageEndsWithoutFault)
{
    uint32_t s = 1;
    for (int round = 0; round < 200; ++round) {
        Bytes g(1 + round * 3);
        for (auto& c : g) {
            s = s * 1103515245u + 12345u;
            c = static_cast<unsigned char>(s >> 16);
        }
        Result r = pdf(g, round & 1);
        // Bad codes in the data are no argument error: the count stays between 0 and the input
        // size, never -1. The output is left unjudged.
        EXPECT_GE(r.consumed, 0);
        EXPECT_LE(r.consumed, static_cast<int>(g.size()));
    }
}

TEST(LzwGif, RoundTripsEveryRootSize)
{
    for (int root = 2; root <= 8; ++root) {
        // The alphabet matches the root size, so no pixel value collides with the clear code. Root
        // 2, for example, has pixels 0 to 3, clear 4 and end 5.
        Bytes data = sample(20000, 1 << root, static_cast<uint32_t>(root));
        Bytes coded = RefEncoder(false, root, 0).encode(data);
        unsigned char* out = nullptr;
        int len = 0;
        int n =
            DecodeGifDataBuf(coded.data(), static_cast<int>(coded.size()), 0, 0, root, &out, &len);
        EXPECT_EQ(n, static_cast<int>(coded.size())) << root;
        EXPECT_EQ(Bytes(out, out + len), data) << root;
        freeMem(&out);
    }
}

TEST(LzwGif, StopsAtThePixelCountAndTakesEightForOddRoots)
{
    Bytes data = sample(1000, 256, 3);
    Bytes coded = RefEncoder(false, 8, 0).encode(data);
    unsigned char* out = nullptr;
    int len = 0;
    // 10 by 20 pixels stop the output at 200 bytes, before the coded data is used up. Root 0 is
    // passed for data coded with root 8. In the round-trip test, 0 by 0 sets no pixel limit.
    int n = DecodeGifDataBuf(coded.data(), static_cast<int>(coded.size()), 10, 20, 0, &out, &len);
    EXPECT_EQ(len, 200);
    EXPECT_EQ(Bytes(out, out + len), Bytes(data.begin(), data.begin() + 200));
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(coded.size()));
    freeMem(&out);
}

} // namespace

TEST(LzwBound, DataDecodingPastTheBoundFails)
{
    // A run of one byte: twelve bits of codes stand for ever longer strings,
    // the way a few kilobytes of LZW stand for gigabytes.
    const Bytes run(100000, 'x');
    const Bytes pdfCoded = RefEncoder(true, 8, 1).encode(run);
    const Bytes gifCoded = RefEncoder(false, 8, 0).encode(run);
    // The k-th code of a run covers k bytes, so 447 codes are enough for 100000 (447 * 448 / 2 =
    // 100128), about 530 bytes in all.
    ASSERT_LT(pdfCoded.size(), 2000u);
    const int whole = static_cast<int>(run.size());
    // A bound equal to the decoded size still fits and one byte less fails. Bound 0 means no
    // output is allowed, not that there is no bound.
    for (int bound : {whole, whole + 1, whole - 1, 0}) {
        SCOPED_TRACE(bound);
        const bool fits = bound >= whole;
        unsigned char* out = nullptr;
        int len = -1;
        const int n = DecodePdfData2Max(pdfCoded.data(), static_cast<int>(pdfCoded.size()), &out,
                                        &len, 1, bound);
        EXPECT_EQ(n, fits ? static_cast<int>(pdfCoded.size()) : -1);
        EXPECT_EQ(len, fits ? whole : 0);
        EXPECT_EQ(out != nullptr, fits);
        if (out)
            EXPECT_EQ(Bytes(out, out + len), run);
        // After a failed call out is null, so this does nothing. After a good one it clears out
        // before the GIF call uses it again.
        freeMem(&out);
        const int g = DecodeGifDataBufMax(gifCoded.data(), static_cast<int>(gifCoded.size()), 0, 0,
                                          8, &out, &len, bound);
        EXPECT_EQ(g, fits ? static_cast<int>(gifCoded.size()) : -1);
        EXPECT_EQ(len, fits ? whole : 0);
        freeMem(&out);
    }
}
