// The codec library's internal functions: memory blocks, the per-filter
// decoders and encoders, and the helpers they share. Plain names outside any
// namespace, hidden from the library's users by the export map.
#ifndef GSM_INTERNAL_H
#define GSM_INTERNAL_H

#include "GraphicService.h"

#include <algorithm>
#include <cstdint>
#include <iosfwd>

using ZtGraphicService_NS::FilterPropExTD;
using ZtGraphicService_NS::FilterPropTD;
using ZtGraphicService_NS::FtMemBlockTD;

// Sizes that come from a stage's parameters (CCITT rasters, predictor
// output, DCT pixel buffers) are allocated before any data is decoded; they
// are computed in 64 bits and refused above this cap.
constexpr uint64_t kFtMaxRasterBytes = uint64_t(256) << 20;
// A block's length travels in an int32 and must stay below its capacity.
constexpr int64_t kFtMaxBlockBytes = 0x7FFFFFFE;

// ---- memory blocks (pfmem) ---------------------------------------------------

// Allocations of n zero bytes (AllocMem) or a resize keeping the old bytes
// (ReallocMem). On failure 2; AllocMem leaves the pointer null, ReallocMem
// leaves the old allocation in place.
int AllocMem(unsigned char** p, int64_t n);
int ReallocMem(unsigned char** p, int64_t n);
// Grows an array of elements of size bytes when used has reached capacity
// (by step, or by the shortfall when that is larger); the new part is
// zeroed. 2 on failure, the array left as it was.
int ArrayRealloc(void** array, int32_t used, int32_t* capacity, int32_t size, int32_t step);
void pfFreeMem(unsigned char** p);

// n > 0: exactly n zero bytes (an earlier allocation is not released; for
// blocks that hold none); n <= 0: no storage. Position and length 0.
int MemInit(FtMemBlockTD* block, int32_t n);
// Resizes the storage to n bytes (n <= 0 releases it); position and length
// are kept (cut to the new size).
int MemRealloc(FtMemBlockTD* block, int32_t n);
void MemClear(FtMemBlockTD* block);
void MemExchange(FtMemBlockTD* a, FtMemBlockTD* b);
// Position 0; flag 1 also empties the block.
void MemRewind(FtMemBlockTD* block, int flag);
// Copies up to n bytes from the position on; the count copied (<= 0: none).
int32_t MemReadData(FtMemBlockTD* block, void* dest, int32_t n);
// Writes n bytes at the position, growing the block; a failed growth keeps
// the block as it was and gives 2.
int MemWriteData(FtMemBlockTD* block, const void* bytes, int64_t n);
// Appends the stream from its read position to its end at the position.
int MemWriteStream(FtMemBlockTD* block, std::iostream* stream);
// dst becomes prefix's bytes followed by its own; scratch keeps dst's former
// bytes; prefix is emptied.
int MemCombData(FtMemBlockTD* dst, FtMemBlockTD* scratch, FtMemBlockTD* prefix);

// Makes room for n more bytes after the position with capacity growth of the
// given factor (MemWriteData grows by 5), the capacity never set above
// ceiling unless the n bytes need it; the caller then writes directly.
int MemReserve(FtMemBlockTD* block, int64_t n, int factor, int64_t ceiling = kFtMaxBlockBytes + 1);
// MemWriteData that fails with 2, writing nothing, when the block would hold
// more than limit bytes.
int MemWriteDataWithin(FtMemBlockTD* block, const void* bytes, int64_t n, int64_t limit);
// Puts n bytes of a malloc'd buffer with room for more than n into the
// block: a block that holds nothing takes the buffer itself (*buffer becomes
// null; the block's former storage is released), saving a copy of a decoded
// stream that may be hundreds of megabytes; any other block gets a copy.
int MemAdopt(FtMemBlockTD* block, unsigned char** buffer, int64_t n, int64_t room);

// Collects bytes in a small buffer and appends them to a block in runs; the
// first failed write is kept and later bytes are dropped. A write that would
// take the block past limit bytes fails with 2.
class FtBlockWriter
{
public:
    // With cut given, bytes past limit are dropped and *cut set instead of
    // failing: the block keeps the first limit bytes, and failed() stops
    // the decoder.
    explicit FtBlockWriter(FtMemBlockTD* out, int64_t limit = kFtMaxBlockBytes, bool* cut = nullptr)
        : out_(out), limit_(limit), cut_(cut)
    {}
    ~FtBlockWriter() { flush(); }
    void put(unsigned char c)
    {
        buf_[n_++] = c;
        if (n_ == sizeof(buf_))
            flush();
    }
    void put(const unsigned char* p, int64_t n)
    {
        flush();
        write(p, n);
    }
    // The status of every write so far.
    int flush()
    {
        if (n_ > 0)
            write(buf_, n_);
        n_ = 0;
        return rc_;
    }
    bool failed() const { return rc_ != 0 || full_; }

private:
    void write(const unsigned char* p, int64_t n)
    {
        if (rc_ != 0 || full_ || n < 1)
            return;
        if (cut_ && int64_t(out_->position) + n > limit_) {
            full_ = true;
            *cut_ = true;
            n = std::max<int64_t>(limit_ - out_->position, 0);
        }
        if (n > 0)
            rc_ = MemWriteDataWithin(out_, p, n, limit_);
    }

    FtMemBlockTD* out_;
    int64_t limit_;
    bool* cut_;
    bool full_ = false;
    unsigned char buf_[4096];
    int n_ = 0;
    int rc_ = 0;
};

// The valid bytes of a block handed in by a caller: data, length and position
// checked against each other. False when there is nothing to read.
bool FtInputSpan(const FtMemBlockTD* block, const unsigned char** data, int64_t* length);

// ---- byte codecs (pcompress, pffilters, pcompascii85, pcomprunlength) ---------

// The decoders' limit: the most bytes out may hold when they end (see
// Ft_InflateStreamLimited).
// With cut given (Flate, RunLength), output that would pass limit keeps
// its first limit bytes and sets *cut instead of failing.
int kaitouFlate(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes,
                bool* cut = nullptr);
int CompDeFlate(FtMemBlockTD* in, FtMemBlockTD* out);
int kaitouASCIIHex(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes);
int ASCIIHexDecodeHelper(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes);
int CompASCIIHex(FtMemBlockTD* in, FtMemBlockTD* out);
int kaitouASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes);
int decodeASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes);
int CompASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int mode);
int encodeASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int mode);
int kaitouRunLength(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes,
                    bool* cut = nullptr);
// The piece-at-a-time readers behind Ft_OpenStageReader.
std::unique_ptr<ZtGraphicService_NS::FtStageReader> openFlateReader(const unsigned char* data,
                                                                    int64_t length);
std::unique_ptr<ZtGraphicService_NS::FtStageReader> openRunLengthReader(const unsigned char* data,
                                                                        int64_t length);
int decodeRunLength(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit = kFtMaxStreamBytes,
                    bool* cut = nullptr);
int CompRunLength(FtMemBlockTD* in, FtMemBlockTD* out);
int encodeRunLength(FtMemBlockTD* in, FtMemBlockTD* out);

int isWhitespace(int c);
int getHex(int c);
int str2i(const char* text, int base);
int Str2Int(FtMemBlockTD* block, int n, int* value);
void pfitoa(unsigned char byte, char buffer[4]);
int pfInt2Str(unsigned char* buffer, int* n);

// ---- CCITT fax (pcompccitt) ----------------------------------------------------

int kaitouCCITTFax(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage,
                   int64_t limit = kFtMaxStreamBytes);
int CompCCITTFax(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage);
// Decoders over length coded bytes; the raster (rows of (columns + 7) / 8
// bytes, 1 white) is appended to out. 1 when columns or rows are not
// positive, the raster passes kFtMaxRasterBytes or limit, or memory fails.
int decodeG3(const unsigned char* data, int64_t length, int columns, int rows, int align,
             int options, FtMemBlockTD* out, int64_t limit = kFtMaxRasterBytes);
int decodeG4(const unsigned char* data, int64_t length, int columns, int rows, int align,
             FtMemBlockTD* out, int64_t limit = kFtMaxRasterBytes);
int encodeG3(FtMemBlockTD* raster, int columns, int rows, int align, FtMemBlockTD* out);
int encodeG4(FtMemBlockTD* raster, int columns, int rows, int align, FtMemBlockTD* out);

// ---- LZW (pcomplzw) --------------------------------------------------------------

int kaitouLZW(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage,
              int64_t limit = kFtMaxStreamBytes);
int decodeLZW(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage,
              int64_t limit = kFtMaxStreamBytes);
int CompLZW(FtMemBlockTD* in, FtMemBlockTD* out);
int encodeLZW(FtMemBlockTD* in, FtMemBlockTD* out);

// ---- predictors (pcomppredictor) -------------------------------------------------

// mode 2 decodes; the result is a new buffer (free with pfFreeMem) with one
// spare byte after its resultLength bytes. A result of more than limit
// bytes fails with -1 before anything is allocated.
int PdfPredictor(const unsigned char* data, int64_t length, int columns, int rows,
                 int bitsPerComponent, int colors, unsigned char** result, int64_t* resultLength,
                 int mode, int predictor, int64_t limit = kFtMaxRasterBytes);
int PngPredictorOptimum_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                            int64_t rows, int bytesPerPixel, unsigned char** result,
                            int64_t* resultLength);
// Reconstruct count rows from *rowIndex on into result (rows of rowBytes
// bytes; PNG input rows are a tag byte and rowBytes bytes) and advance
// *rowIndex by count. Bytes past the data stay as they are (0).
int PngPredictorSub_Dec(const unsigned char* data, int64_t length, int64_t rowBytes, int64_t count,
                        int bpp, int64_t* rowIndex, unsigned char* result);
int PngPredictorUp_Dec(const unsigned char* data, int64_t length, int64_t rowBytes, int64_t count,
                       int bpp, int64_t* rowIndex, unsigned char* result);
int PngPredictorAverage_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                            int64_t count, int bpp, int64_t* rowIndex, unsigned char* result);
int PngPredictorPaeth_Dec(const unsigned char* data, int64_t length, int64_t rowBytes,
                          int64_t count, int bpp, int64_t* rowIndex, unsigned char* result);
unsigned char PaethPredictor(unsigned char left, unsigned char up, unsigned char upperLeft);
int TiffPredictor_Dec(const unsigned char* data, int64_t length, int columns, int64_t rows,
                      int bitsPerComponent, int colors, unsigned char** result,
                      int64_t* resultLength);
// Encoders over rows of rowBytes bytes without tag bytes; out holds
// rows x rowBytes bytes. Row 0 is filtered against a zero row.
void PngPredictorSub_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                         int bytesPerPixel, int64_t* rowCounter, unsigned char* out);
void PngPredictorUp_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                        int bytesPerPixel, int64_t* rowCounter, unsigned char* out);
void PngPredictorAverage_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                             int bytesPerPixel, int64_t* rowCounter, unsigned char* out);
void PngPredictorPaeth_Enc(const unsigned char* data, int64_t rowBytes, int64_t rows,
                           int bytesPerPixel, int64_t* rowCounter, unsigned char* out);
int TiffPredictor_Enc(const unsigned char* data, int64_t length, int columns, int64_t rows,
                      int bitsPerComponent, int colors, unsigned char** result,
                      int64_t* resultLength);
// mode 1 adds a tag byte predictor - 10 before every row, mode 2 removes it
// (each must equal predictor - 10). predictor 10 to 14.
int ADPrefix(const unsigned char* data, int64_t rowLength, int64_t rows, unsigned char** result,
             int64_t* resultLength, int mode, int predictor);

// ---- DCT (jpeg) -------------------------------------------------------------------

int kaitouDCT(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage,
              int64_t limit = kFtMaxStreamBytes);
int CompDCT(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage);

// libjpeg colour-space numbers (J_COLOR_SPACE) as ints. The pixels (one
// spare byte after count) fail with 1 when they would pass limit bytes.
int JpegFileToRGBWithCS(std::iostream* stream, int* colorSpace, unsigned char** pixels,
                        int64_t* count, int* quality, uint64_t limit = kFtMaxRasterBytes);
int JpegFileToRGB(std::iostream* stream, int ignored, unsigned char** pixels, int64_t* count,
                  int* quality);
int JpgToRGB(std::iostream* stream, unsigned char** pixels, int64_t* count);
int getQuality(std::iostream* stream, int* quality);
int GSGetColorSpace(std::iostream* stream, int* fileColorSpace, int* outColorSpace);
// 0 found (release with releaseJpegMem), -1 none, 0 with the outputs
// untouched on a libjpeg error.
int getColorProfile(std::iostream* stream, unsigned char** profile, unsigned int* length);
int GetQuality(int firstQuantEntry);
void releaseJpegMem(unsigned char** p);
void PutScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex,
                 int components);
void j_putRGBScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex);
void j_putGrayScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex);

int RGBToJpegFileWithCSConvert(const unsigned char* pixels, int width, int height, int components,
                               int colorSpace, int quality, std::iostream* stream, int xDensity,
                               int yDensity, int densityUnit, int convert, int progressive);
int RGBToJpegFileWithRes(const unsigned char* pixels, int width, int height, int components,
                         int colorSpace, int quality, std::iostream* stream, int xDensity,
                         int yDensity, int densityUnit, int progressive);
int RGBToJpegFile(const unsigned char* pixels, int width, int height, int components,
                  int colorSpace, int quality, std::iostream* stream, int progressive);
int RGBToJpegFileDiff(const unsigned char* pixels, int width, int height, int components,
                      int colorSpace, int quality, std::iostream* stream, int density,
                      int progressive);

#endif
