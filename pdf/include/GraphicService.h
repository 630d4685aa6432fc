// The PDF engine's codec library: the stream filter stages (Flate, LZW,
// ASCIIHex, ASCII85, RunLength, CCITT fax, DCT) and the PNG and TIFF
// predictors, run over growable memory blocks.
//
// The entries below are the library's exports (plain names, C linkage). The
// engine's filter chain and the cross-reference checker call
// Ft_InflateStream once per stage, feeding one stage's output to the next.
// Types live in ZtGraphicService_NS; the per-filter decoders and encoders
// and the block functions behind Ft_Mem* are internal (gsm_internal.h).
#ifndef GRAPHICSERVICE_H
#define GRAPHICSERVICE_H

#include <cstdint>
#include <memory>

#define FT_EXPORT __attribute__((visibility("default")))

namespace ZtGraphicService_NS {

// The filter of one stage. The callers map filter names to these numbers;
// 8 to 10 are known but not decoded (FT_ERR_UNSUPPORTED).
enum FILTER_TYPE : int32_t {
    FILTER_FLATE = 1,
    FILTER_LZW = 2,
    FILTER_ASCIIHEX = 3,
    FILTER_ASCII85 = 4,
    FILTER_RUNLENGTH = 5,
    FILTER_CCITTFAX = 6,
    FILTER_DCT = 7,
    FILTER_JBIG2 = 8,
    FILTER_JPX = 9,
    FILTER_UNKNOWN = 10
};

enum GS_ColorSpace : int32_t {
    GS_CS_GRAY = 1,
    GS_CS_RGB = 3,
    GS_CS_CMYK = 5,
    GS_CS_YCBCR = 6,
    GS_CS_YCCK = 11,
    GS_CS_UNSET = 10000
};

// One filter stage with the DecodeParms values the codecs read. Callers zero
// a new record and apply their own defaults; the library applies none (a
// CCITT stage without Columns decodes nothing).
struct FilterPropTD {
    FILTER_TYPE type;
    int32_t Columns;
    int32_t Rows;     // CCITT rows; the predictors' row count when positive
    int32_t BlackIs1; // bit 0: /BlackIs1; a DCT stage's quality in and out
    int32_t Colors;
    int32_t K;                // CCITT: 0 one-dimensional, -1 two-dimensional
    int32_t EncodedByteAlign; // bit 0
    int32_t Predictor;        // 2 TIFF, 10 to 15 PNG, anything else none
    int32_t BitsPerComponent;
    unsigned char* JBIG2Globals; // owned by the caller's filter list; not read here
    int32_t JBIG2GlobalsLength;
    int32_t gifMode;      // non-zero: GIF-style LZW
    int32_t EarlyChange;  // handed to the LZW decoder
    int32_t gifParam;     // the GIF-style decoder's root code size
    int32_t dctConvert;   // non-zero: the DCT encoder writes YCbCr
    int32_t ccittOptions; // 4: /EndOfLine true
};

// The record of the ...WithCS entries: a stage and the colour space that the
// DCT decoder reports and the DCT encoder reads.
struct FilterPropExTD : FilterPropTD {
    GS_ColorSpace colorSpace;
};

// The codec library's growable byte block. Writes leave length and position
// at the end of the written bytes and keep length < capacity. The block owns
// data (released with Ft_MemClear); codecs never grow or free their input.
struct FtMemBlockTD {
    int32_t capacity;
    int32_t position;
    int32_t length;
    unsigned char* data;
};

// A stage decoded a piece at a time, for data whose first bytes are used
// before the rest is decoded (long content streams): Flate without a
// predictor, and RunLength. It reads the caller's input, which outlives it.
class FtStageReader
{
public:
    virtual ~FtStageReader() = default;
    // Decodes up to room more bytes into out and adds the count to
    // *written; *ended once the data is used up (data cut short ends as
    // it is, as a whole decode keeps it). FT_OK, or the stage's failure
    // (the bytes of this call before it are written and counted).
    virtual int read(unsigned char* out, int64_t room, int64_t* written, bool* ended) = 0;
};

// A reader of the stage over data[0..length), or null for a stage that
// cannot be read a piece at a time (or when memory runs out).
std::unique_ptr<FtStageReader> Ft_OpenStageReader(const FilterPropTD& stage,
                                                  const unsigned char* data, int64_t length);

} // namespace ZtGraphicService_NS

// The most bytes one decoded stage may hold. A stage whose output would grow
// past it fails with FT_ERR_MEMORY: a few megabytes of Flate, LZW or
// RunLength data can stand for gigabytes, and a reader that keeps decoded
// streams whole must not be made to hold them.
constexpr int64_t kFtMaxStreamBytes = int64_t(256) << 20;

// Status codes of the codec library (0 success everywhere; callers treat any
// other value as the stage's failure).
enum {
    FT_OK = 0,
    FT_ERR_ROUTINE = 1,     // a CCITT or JPEG routine failed
    FT_ERR_MEMORY = 2,      // out of memory, or a size beyond the library's caps
    FT_ERR_UNSUPPORTED = 5, // filter (or CCITT coding mode) not supported
    FT_ERR_JPEG_ENCODE = 6,
    FT_ERR_ZLIB = 8,
    FT_ERR_ASCII85 = 9,
    FT_ERR_ASCIIHEX = 10,
    FT_ERR_PREDICTOR = -1
    // LZW data that does not end where the decoder stopped fails with the
    // number of bytes the decoder consumed (at least 1).
};

extern "C" {

// Decodes one stage: in (from its start) to out (emptied first), then the
// stage's predictor. The colour space and quality a DCT stage reports stay
// in a local copy.
FT_EXPORT int Ft_InflateStream(ZtGraphicService_NS::FtMemBlockTD* in,
                               ZtGraphicService_NS::FtMemBlockTD* out,
                               const ZtGraphicService_NS::FilterPropTD* stage);
FT_EXPORT int Ft_InflateStreamWithCS(ZtGraphicService_NS::FtMemBlockTD* in,
                                     ZtGraphicService_NS::FtMemBlockTD* out,
                                     ZtGraphicService_NS::FilterPropExTD* stage);
// Ft_InflateStream with the stage's output held to at most limit bytes
// (and never more than kFtMaxStreamBytes). A stage that would decode more
// fails, out holding no more than limit bytes: the byte codecs with
// FT_ERR_MEMORY, a CCITT, DCT or predictor raster, whose size is known
// before decoding, with the status of a raster beyond its cap. Not
// exported: the engine's filter chain passes each stream's own limit.
int Ft_InflateStreamLimited(ZtGraphicService_NS::FtMemBlockTD* in,
                            ZtGraphicService_NS::FtMemBlockTD* out,
                            const ZtGraphicService_NS::FilterPropTD* stage, int64_t limit);
// Ft_InflateStreamLimited for data whose first bytes are worth having
// alone (content streams): a Flate or RunLength stage that would decode
// more than limit bytes keeps its first limit bytes, answers 0 and sets
// *cut (0 otherwise). Other stages fail past limit as they do there.
int Ft_InflateStreamPrefix(ZtGraphicService_NS::FtMemBlockTD* in,
                           ZtGraphicService_NS::FtMemBlockTD* out,
                           const ZtGraphicService_NS::FilterPropTD* stage, int64_t limit, int* cut);
// Applies the stage's predictor (2 or 10 to 15) to the block in place.
FT_EXPORT int Ft_PdfPredictor(ZtGraphicService_NS::FtMemBlockTD* block,
                              const ZtGraphicService_NS::FilterPropTD* stage);
// Encodes one stage; a85Mode 2 makes ASCII85 end with "~>".
FT_EXPORT int Ft_DeflateStream(ZtGraphicService_NS::FtMemBlockTD* in,
                               ZtGraphicService_NS::FtMemBlockTD* out,
                               const ZtGraphicService_NS::FilterPropTD* stage, int a85Mode);
FT_EXPORT int Ft_DeflateStreamWithCS(ZtGraphicService_NS::FtMemBlockTD* in,
                                     ZtGraphicService_NS::FtMemBlockTD* out,
                                     ZtGraphicService_NS::FilterPropExTD* stage, int a85Mode);

// Block helpers for callers outside the library.
FT_EXPORT int Ft_MemInit(ZtGraphicService_NS::FtMemBlockTD* block);
FT_EXPORT int Ft_MemWriteData(ZtGraphicService_NS::FtMemBlockTD* block, const void* bytes,
                              int32_t n);
FT_EXPORT void Ft_MemRewind(ZtGraphicService_NS::FtMemBlockTD* block, int flag);
FT_EXPORT void Ft_MemExchange(ZtGraphicService_NS::FtMemBlockTD* a,
                              ZtGraphicService_NS::FtMemBlockTD* b);
FT_EXPORT void Ft_MemClear(ZtGraphicService_NS::FtMemBlockTD* block);

} // extern "C"

#endif
