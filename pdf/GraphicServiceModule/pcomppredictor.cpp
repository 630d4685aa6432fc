// PNG (Predictor 10 to 15, a tag byte before each row) and TIFF (Predictor 2)
// predictors. The decoded result is always rows x rowBytes bytes, starting
// zeroed; rows or bytes that the data does not reach stay 0, and nothing is
// read past the data.
#include "gsm_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Row bytes (columns x colors x bits + 7) / 8, or -1 when the row alone
// passes the raster cap.
int64_t rowBytesOf(int columns, int colors, int bits)
{
    // The product of three ints can pass 64 bits, hence the 128-bit type. Example: 10 columns of 3
    // colours at 4 bits make 120 bits, and (120 + 7) / 8 gives 15 bytes.
    unsigned __int128 b = static_cast<unsigned __int128>(columns) * colors * bits + 7;
    b /= 8;
    return b > kFtMaxRasterBytes ? -1 : static_cast<int64_t>(b);
}

// rows x rowBytes zero bytes, or null when that passes the cap or memory.
// One more byte is allocated, so that a codec block can take the raster as
// its storage (a block keeps a byte free after its contents).
unsigned char* allocRaster(int64_t rows, int64_t rowBytes, int64_t* size)
{
    *size = 0;
    if (rows < 0 || rowBytes < 0)
        return nullptr;
    // Multiplied in 128 bits so that the cap is compared with the true product, not a wrapped one.
    unsigned __int128 total = static_cast<unsigned __int128>(rows) * rowBytes;
    if (total > kFtMaxRasterBytes)
        return nullptr;
    unsigned char* p = nullptr;
    // The caller owns the raster and releases it with pfFreeMem unless it hands it on.
    if (AllocMem(&p, static_cast<int64_t>(total) + 1) != FT_OK)
        return nullptr;
    *size = static_cast<int64_t>(total);
    return p;
}

// The input bytes of PNG row k (after its tag byte) that lie inside the data.
int64_t pngAvailable(int64_t length, int64_t rowBytes, int64_t k, int64_t* start)
{
    *start = k * (rowBytes + 1) + 1;
    // Example with rowBytes 4 and length 8: row 1 starts at 6 and has 2 bytes, row 2 would start
    // at 11 and has 0.
    return std::clamp<int64_t>(length - *start, 0, rowBytes);
}

// TIFF horizontal differencing over rows of r bytes, decoding (sums) or
// encoding (differences): 1, 2 or 4 bits with one colour (samples packed
// from the most significant bit), 8 bits, or 16-bit big-endian samples.
// Each row's first pixel is copied; a later sample pairs with the same
// component one pixel to its left.
int tiffRows(const unsigned char* data, int64_t length, int columns, int64_t rows, int bits,
             int colors, unsigned char** result, int64_t* resultLength, bool decode)
{
    *result = nullptr;
    *resultLength = 0;
    bool packed = (bits == 1 || bits == 2 || bits == 4) && colors == 1;
    if (!packed && bits != 8 && bits != 16)
        return FT_ERR_PREDICTOR;
    int64_t r = rowBytesOf(columns, colors, bits);
    int64_t size = 0;
    unsigned char* out = r < 0 ? nullptr : allocRaster(rows, r, &size);
    if (!out)
        return FT_ERR_PREDICTOR;
    // Multiplying by ~0u is multiplying by -1 modulo 2^32, so one formula serves both directions
    // once the result is cut to the sample size. With 4 bits, encoding 3 after 5 gives 14, and
    // decoding 14 + 5 = 19 gives 3 again.
    const unsigned sign = decode ? 1u : ~0u; // + when decoding, - when encoding
    for (int64_t k = 0; k < rows; ++k) {
        int64_t start = k * r;
        int64_t avail = std::clamp<int64_t>(length - start, 0, r);
        if (avail == 0)
            break;
        const unsigned char* in = data + start;
        unsigned char* row = out + start;
        // The reference: the decoded output when decoding, the input when
        // encoding.
        const unsigned char* ref = decode ? row : in;
        if (packed) {
            // Limited by columns, so that padding bits at the row's end are not taken for samples,
            // and by the bits that the data really holds.
            int64_t samples = std::min<int64_t>(columns, avail * 8 / bits);
            unsigned mask = (1u << bits) - 1;
            for (int64_t s = 0; s < samples; ++s) {
                int64_t bit = s * bits;
                // Example with 2 bits: sample 1 begins at bit 2, so its shift is 8 - 2 - 2 = 4.
                int shift = 8 - bits - static_cast<int>(bit & 7);
                unsigned v = (in[bit >> 3] >> shift) & mask;
                if (s > 0) {
                    int64_t pb = bit - bits;
                    unsigned left = (ref[pb >> 3] >> (8 - bits - static_cast<int>(pb & 7))) & mask;
                    v = (v + sign * left) & mask;
                }
                // ORing is enough because the raster starts zeroed and each sample is written
                // once.
                row[bit >> 3] = static_cast<unsigned char>(row[bit >> 3] | (v << shift));
            }
        } else if (bits == 8) {
            // Must run from left to right: when decoding, ref[i - colors] is a byte this loop has
            // already written.
            for (int64_t i = 0; i < avail; ++i)
                row[i] =
                    static_cast<unsigned char>(in[i] + sign * (i >= colors ? ref[i - colors] : 0));
        } else {
            int64_t step = 2 * int64_t(colors);
            // A lone last byte of a cut row is half a sample; it is skipped and its place stays 0.
            for (int64_t i = 0; i + 1 < avail; i += 2) {
                unsigned v = (unsigned(in[i]) << 8) | in[i + 1];
                if (i >= step)
                    v += sign * ((unsigned(ref[i - step]) << 8) | ref[i - step + 1]);
                // Only the low 16 bits are stored, so sums and differences wrap modulo 65536,
                // carrying correctly between the two bytes.
                row[i] = static_cast<unsigned char>(v >> 8);
                row[i + 1] = static_cast<unsigned char>(v);
            }
        }
    }
    *result = out;
    *resultLength = size;
    return FT_OK;
}

// The filters that need neighbouring bytes, used by both decoder and encoder. Tag 0 has no entry,
// since PngPredictorOptimum_Dec copies those rows itself.
enum class Png { Sub, Up, Average, Paeth };

// Decodes count rows from *rowIndex on and leaves *rowIndex at the row after them. The rows above
// must already be decoded in result, because the predictors read reconstructed bytes, not filtered
// ones.
int pngRows(Png kind, const unsigned char* data, int64_t length, int64_t rowBytes, int64_t count,
            int bpp, int64_t* rowIndex, unsigned char* result)
{
    for (int64_t n = 0; n < count; ++n, ++*rowIndex) {
        int64_t k = *rowIndex;
        int64_t start;
        int64_t avail = pngAvailable(length, rowBytes, k, &start);
        const unsigned char* in = data + start;
        unsigned char* row = result + k * rowBytes;
        // Row 0 has no row above, and the first bpp bytes of a row have no left neighbour; the
        // missing neighbours count as 0.
        const unsigned char* up = k > 0 ? row - rowBytes : nullptr;
        // A row that is cut short is decoded as far as its bytes go; the rest keeps the raster's
        // zeros.
        for (int64_t i = 0; i < avail; ++i) {
            unsigned a = i >= bpp ? row[i - bpp] : 0;
            unsigned b = up ? up[i] : 0;
            unsigned c = up && i >= bpp ? up[i - bpp] : 0;
            unsigned p = 0;
            switch (kind) {
            case Png::Sub:
                p = a;
                break;
            case Png::Up:
                p = b;
                break;
            case Png::Average:
                // The sum is formed in unsigned int, so it does not wrap at 8 bits: 200 and 100
                // give 150.
                p = (a + b) / 2;
                break;
            case Png::Paeth:
                p = PaethPredictor(static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                   static_cast<unsigned char>(c));
                break;
            }
            // The cast keeps the sum modulo 256: 250 + 10 = 260 is stored as 4, undoing the
            // wrapped subtraction in pngEncode.
            row[i] = static_cast<unsigned char>(in[i] + p);
        }
    }
    return FT_OK;
}

} // namespace

// Picks the neighbour closest to left + up - upperLeft. Example: 100, 110 and 105 estimate 105, so
// the distances are 5, 5 and 0 and upperLeft wins. Ties go to left, then up; encoder and decoder
// depend on the same order. The estimate can run from -255 to 510, hence the int arithmetic.
unsigned char PaethPredictor(unsigned char left, unsigned char up, unsigned char upperLeft)
{
    int p = int(left) + up - upperLeft;
    int pa = std::abs(p - left);
    int pb = std::abs(p - up);
    int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return left;
    if (pb <= pc)
        return up;
    return upperLeft;
}

// In this and the three functions below, rowIndex is both input and output: the first row of the
// group on entry, the row after the group on return.
int PngPredictorSub_Dec(const unsigned char* data, int64_t length, int64_t rowBytes, int64_t count,
                        int bpp, int64_t* rowIndex, unsigned char* result)
{
    return pngRows(Png::Sub, data, length, rowBytes, count, bpp, rowIndex, result);
}

int PngPredictorUp_Dec(const unsigned char* data, int64_t length, int64_t rowBytes, int64_t count,
                       int bpp, int64_t* rowIndex, unsigned char* result)
{
    return pngRows(Png::Up, data, length, rowBytes, count, bpp, rowIndex, result);
}

int PngPredictorAverage_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                            int64_t count, int bpp, int64_t* rowIndex, unsigned char* result)
{
    return pngRows(Png::Average, data, length, rowBytes, count, bpp, rowIndex, result);
}

int PngPredictorPaeth_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                          int64_t count, int bpp, int64_t* rowIndex, unsigned char* result)
{
    return pngRows(Png::Paeth, data, length, rowBytes, count, bpp, rowIndex, result);
}

// Undoes the PNG filters row by row, each row choosing its filter through its own tag byte. On
// FT_OK the caller owns *result; on failure it is null and its length 0.
int PngPredictorOptimum_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                            int64_t rows, int bytesPerPixel, unsigned char** result,
                            int64_t* resultLength)
{
    int64_t size = 0;
    unsigned char* out = allocRaster(rows, rowBytes, &size);
    *result = nullptr;
    *resultLength = 0;
    if (!out)
        return FT_ERR_PREDICTOR;

    int64_t k = 0;
    while (k < rows) {
        int64_t tagPos = k * (rowBytes + 1);
        if (tagPos >= length)
            break; // the data ends; the remaining rows stay 0
        int tag = data[tagPos];
        // A group: the following rows with the same tag.
        int64_t count = 1;
        // Tags 1, 1, 2 make a group of two rows and then a group of one. A row whose tag lies past
        // the data ends the group.
        while (k + count < rows) {
            int64_t p = (k + count) * (rowBytes + 1);
            if (p >= length || data[p] != tag)
                break;
            ++count;
        }
        switch (tag) {
        case 0:
            for (int64_t n = 0; n < count; ++n) {
                int64_t start;
                if (pngAvailable(length, rowBytes, k + n, &start) < rowBytes)
                    break; // a row not wholly inside the data stays 0
                std::memcpy(out + (k + n) * rowBytes, data + start, static_cast<size_t>(rowBytes));
            }
            // Advanced by the whole group even if the copy stopped early. The other cases must not
            // add count, since the decoders move k through the pointer.
            k += count;
            break;
        case 1:
            PngPredictorSub_Dec(data, length, rowBytes, count, bytesPerPixel, &k, out);
            break;
        case 2:
            PngPredictorUp_Dec(data, length, rowBytes, count, bytesPerPixel, &k, out);
            break;
        case 3:
            PngPredictorAverage_Dec(data, length, rowBytes, count, bytesPerPixel, &k, out);
            break;
        case 4:
            PngPredictorPaeth_Dec(data, length, rowBytes, count, bytesPerPixel, &k, out);
            break;
        // One unknown tag fails the whole image; rows already decoded are discarded.
        default:
            pfFreeMem(&out);
            return FT_ERR_PREDICTOR;
        }
    }
    *result = out;
    *resultLength = size;
    return FT_OK;
}

// Each row restarts the differencing, and there are no tag bytes, so row k begins at k times the
// row size. On success the caller owns *result.
int TiffPredictor_Dec(const unsigned char* data, int64_t length, int columns, int64_t rows,
                      int bitsPerComponent, int colors, unsigned char** result,
                      int64_t* resultLength)
{
    return tiffRows(data, length, columns, rows, bitsPerComponent, colors, result, resultLength,
                    true);
}

// Checks the parameters, works out the row count and hands over to the TIFF or PNG decoder. FT_OK
// alone does not promise a raster: another mode or an unhandled predictor number also returns it
// with *result null, so callers must test the pointer.
int PdfPredictor(const unsigned char* data, int64_t length, int columns, int rows,
                 int bitsPerComponent, int colors, unsigned char** result, int64_t* resultLength,
                 int mode, int predictor, int64_t limit)
{
    *resultLength = 0;
    *result = nullptr;
    // Predictor 1 is rejected here instead of copying the data, so a caller has to skip the call
    // for unpredicted data.
    if (predictor == 1 || !data || length < 1 || columns < 1 || bitsPerComponent < 1 || colors < 1)
        return FT_ERR_PREDICTOR;
    if (mode != 2)
        return FT_OK;
    int64_t r = rowBytesOf(columns, colors, bitsPerComponent);
    if (r < 1)
        return FT_ERR_PREDICTOR;
    // The result's size is known before anything is decoded.
    auto beyond = [&](int64_t n) { return n > std::max<int64_t>(limit, 0) / r; };
    if (predictor == 2) {
        // Without a given row count, a partial last row counts as a row: 10 bytes in rows of 4
        // give 13 / 4 = 3. A given count is used even if the data holds fewer rows.
        int64_t n = rows >= 1 ? rows : (length + r - 1) / r;
        // beyond divides the limit instead of multiplying n by r, which could overflow. With a
        // limit of 100 and rows of 30 bytes, 3 rows pass and 4 fail; a negative limit counts as 0.
        if (beyond(n))
            return FT_ERR_PREDICTOR;
        return TiffPredictor_Dec(data, length, columns, n, bitsPerComponent, colors, result,
                                 resultLength);
    }
    // The numbers 10 to 15 are all treated alike, because the tag in each row decides the filter.
    if (predictor >= 10 && predictor <= 15) {
        // Each stored row is one byte longer than its pixels. With r = 4, 11 bytes give 15 / 5 = 3
        // rows, the third having a tag and no pixel bytes.
        int64_t n = rows >= 1 ? rows : (length + r) / (r + 1);
        if (beyond(n))
            return FT_ERR_PREDICTOR;
        // The distance to the left neighbour in whole bytes, at least 1: three 8-bit colours give
        // 3, a single 1-bit sample gives 1.
        int64_t bpp = std::max<int64_t>(1, (int64_t(colors) * bitsPerComponent + 7) / 8);
        if (bpp > r)
            bpp = r;
        return PngPredictorOptimum_Dec(data, length, r, n, static_cast<int>(bpp), result,
                                       resultLength);
    }
    return FT_OK;
}

// ---- encoders -------------------------------------------------------------------

namespace {

// Filters whole rows without writing tag bytes; ADPrefix in mode 1 can add them. The predictions
// read the unfiltered input, which is what the decoder will have rebuilt, so out must not overlap
// data. The first row of each call has no row above it, whatever *rowCounter holds.
void pngEncode(Png kind, const unsigned char* data, int64_t rowBytes, int64_t rows, int bpp,
               int64_t* rowCounter, unsigned char* out)
{
    for (int64_t k = 0; k < rows; ++k) {
        const unsigned char* row = data + k * rowBytes;
        const unsigned char* up = k > 0 ? row - rowBytes : nullptr;
        unsigned char* o = out + k * rowBytes;
        for (int64_t i = 0; i < rowBytes; ++i) {
            unsigned a = i >= bpp ? row[i - bpp] : 0;
            unsigned b = up ? up[i] : 0;
            unsigned c = up && i >= bpp ? up[i - bpp] : 0;
            unsigned p = kind == Png::Sub       ? a
                         : kind == Png::Up      ? b
                         : kind == Png::Average ? (a + b) / 2
                                                : PaethPredictor(static_cast<unsigned char>(a),
                                                                 static_cast<unsigned char>(b),
                                                                 static_cast<unsigned char>(c));
            // Wraps modulo 256: 4 - 10 is stored as 250, and the decoder's 250 + 10 gives 4 back.
            o[i] = static_cast<unsigned char>(row[i] - p);
        }
    }
    *rowCounter += rows;
}

} // namespace

// For this and the three encoders below, out needs rows x rowBytes bytes. rowCounter is only
// increased by rows and does not select where encoding starts.
void PngPredictorSub_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                         int bytesPerPixel, int64_t* rowCounter, unsigned char* out)
{
    pngEncode(Png::Sub, data, rowBytes, rows, bytesPerPixel, rowCounter, out);
}

void PngPredictorUp_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                        int bytesPerPixel, int64_t* rowCounter, unsigned char* out)
{
    pngEncode(Png::Up, data, rowBytes, rows, bytesPerPixel, rowCounter, out);
}

void PngPredictorAverage_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                             int bytesPerPixel, int64_t* rowCounter, unsigned char* out)
{
    pngEncode(Png::Average, data, rowBytes, rows, bytesPerPixel, rowCounter, out);
}

void PngPredictorPaeth_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                           int bytesPerPixel, int64_t* rowCounter, unsigned char* out)
{
    pngEncode(Png::Paeth, data, rowBytes, rows, bytesPerPixel, rowCounter, out);
}

// Shares tiffRows with the decoder, so it accepts the same sample sizes and allocates a raster
// that the caller owns. Differences are taken from the input, not from the output being written.
int TiffPredictor_Enc(const unsigned char* data, int64_t length, int columns, int64_t rows,
                      int bitsPerComponent, int colors, unsigned char** result,
                      int64_t* resultLength)
{
    return tiffRows(data, length, columns, rows, bitsPerComponent, colors, result, resultLength,
                    false);
}

// Mode 1 puts the same tag before each row, mode 2 checks and removes it. rowLength describes the
// input rows, so it excludes the tag in mode 1 and includes it in mode 2. data has to hold rows x
// rowLength bytes, as no length is passed to check against.
int ADPrefix(const unsigned char* data, int64_t rowLength, int64_t rows, unsigned char** result,
             int64_t* resultLength, int mode, int predictor)
{
    *result = nullptr;
    *resultLength = 0;
    if (predictor < 10 || predictor > 14 || rowLength < 1 || rows < 0)
        return FT_ERR_PREDICTOR;
    // Predictors 10 to 14 map to tags 0 to 4. 15 is refused above because it does not name one
    // single tag.
    unsigned char tag = static_cast<unsigned char>(predictor - 10);
    int64_t size = 0;
    if (mode == 1) {
        unsigned char* out = allocRaster(rows, rowLength + 1, &size);
        if (!out)
            return FT_ERR_PREDICTOR;
        for (int64_t k = 0; k < rows; ++k) {
            // Example with rowLength 3: row 2 has its tag at 8 and its bytes at 9 to 11.
            out[k * (rowLength + 1)] = tag;
            std::memcpy(out + k * (rowLength + 1) + 1, data + k * rowLength,
                        static_cast<size_t>(rowLength));
        }
        *result = out;
        *resultLength = size;
        return FT_OK;
    }
    if (mode == 2) {
        // A row of one byte would be a tag with no pixels behind it.
        if (rowLength < 2)
            return FT_ERR_PREDICTOR;
        unsigned char* out = allocRaster(rows, rowLength - 1, &size);
        if (!out)
            return FT_ERR_PREDICTOR;
        for (int64_t k = 0; k < rows; ++k) {
            // Nothing is unfiltered here, so all rows must carry the expected tag; the first that
            // differs discards the raster and fails the call.
            if (data[k * rowLength] != tag) {
                pfFreeMem(&out);
                return FT_ERR_PREDICTOR;
            }
            std::memcpy(out + k * (rowLength - 1), data + k * rowLength + 1,
                        static_cast<size_t>(rowLength - 1));
        }
        *result = out;
        *resultLength = size;
        return FT_OK;
    }
    return FT_ERR_PREDICTOR;
}
