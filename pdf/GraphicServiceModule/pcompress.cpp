// Stage dispatch and the Flate codec.
#include "gsm_internal.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace ZtGraphicService_NS;

namespace {

// Flate output goes straight into the output block, doubling it as needed
// (no intermediate chunks: decoding a large stream costs what zlib costs).
constexpr int64_t kFlateStep = 64 * 1024;

int64_t roomOf(const FtMemBlockTD* b)
{
    // One byte after the contents always stays free.
    return int64_t(b->capacity) - b->position - 1;
}

// Room for the next inflate call, the storage growing to at most ceiling
// bytes.
bool ensureRoom(FtMemBlockTD* out, int64_t ceiling)
{
    if (out->data && roomOf(out) >= kFlateStep / 4)
        return true;
    const int64_t n = std::min<int64_t>(kFlateStep, ceiling - 1 - out->position);
    return n > 0 && MemReserve(out, n, 2, ceiling) == FT_OK;
}

uInt chunkOf(const FtMemBlockTD* out)
{
    return static_cast<uInt>(std::min<int64_t>(roomOf(out), UINT_MAX));
}

// Runs zlib with output going straight into out: inflating until the input
// is used up (a stream cut short is not an error) or the stream ends,
// deflating with Z_FINISH until the stream ends. On failure out keeps
// nothing of this call. 0, 8 for a zlib error, 2 when out cannot grow or
// would hold more than limit bytes; with cut given, output that would pass
// limit keeps its first limit bytes instead, and *cut is set.
int pump(z_stream& zs, FtMemBlockTD* out, bool inflating, int64_t limit, bool* cut = nullptr)
{
    const int32_t base = out->position;
    // zlib may write one byte past the limit, which tells a stream that
    // ends at the limit from one that goes on; with the byte that always
    // stays free after the contents, the storage never needs more.
    const int64_t ceiling = std::min<int64_t>(limit, kFtMaxBlockBytes - 1) + 2;
    // An output block without storage gets the storage the first growth
    // would give it, but unzeroed: zlib is about to write over its head,
    // so only the tail it leaves is zeroed afterwards (the block ends as a
    // zeroed one would, without a pass over every byte written).
    int64_t freshEnd = 0;
    if (inflating && zs.avail_in > 0 && !out->data && out->capacity <= 0 && base == 0) {
        const int64_t cap = std::min<int64_t>((kFlateStep / 32 + 1) * 32, ceiling);
        out->data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(cap)));
        if (!out->data)
            return FT_ERR_MEMORY;
        out->capacity = static_cast<int32_t>(cap);
        freshEnd = cap;
    }
    int64_t reached = base;
    int rc = FT_OK;
    while (!inflating || zs.avail_in > 0) {
        if (out->position > limit)
            break;
        if (!ensureRoom(out, ceiling)) {
            rc = FT_ERR_MEMORY;
            break;
        }
        zs.next_out = out->data + out->position;
        zs.avail_out =
            static_cast<uInt>(std::min<int64_t>(chunkOf(out), limit + 1 - int64_t(out->position)));
        uInt before = zs.avail_out;
        int z = inflating ? inflate(&zs, Z_NO_FLUSH) : deflate(&zs, Z_FINISH);
        out->position += static_cast<int32_t>(before - zs.avail_out);
        reached = out->position;
        if (z == Z_STREAM_END)
            break;
        if (z == Z_OK || (!inflating && z == Z_BUF_ERROR))
            continue;
        rc = z == Z_MEM_ERROR ? FT_ERR_MEMORY : FT_ERR_ZLIB;
        break;
    }
    if (rc == FT_OK && out->position > limit) {
        if (cut) {
            // The byte past the limit tells that more would follow; it is
            // not kept.
            out->position = static_cast<int32_t>(limit);
            out->data[out->position] = 0;
            reached = out->position;
            *cut = true;
        } else {
            rc = FT_ERR_MEMORY;
        }
    }
    if (freshEnd > 0 && out->data) {
        const int64_t end = std::min<int64_t>(freshEnd, out->capacity);
        if (reached < end)
            std::memset(out->data + reached, 0, static_cast<size_t>(end - reached));
    }
    if (rc != FT_OK)
        out->position = base;
    out->length = out->position;
    return rc;
}

} // namespace

int kaitouFlate(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit, bool* cut)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return FT_ERR_ZLIB;
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    int64_t start = std::clamp<int64_t>(in->position, 0, length);
    in->position = in->length;
    zs.next_in = const_cast<Bytef*>(data + start);
    zs.avail_in = static_cast<uInt>(length - start);
    // Bytes after the end of the zlib stream are ignored.
    int rc = pump(zs, out, true, limit, cut);
    inflateEnd(&zs);
    return rc;
}

namespace {

// Flate a piece at a time: inflate as kaitouFlate runs it, stopping where
// the caller's room is full.
class FlateReader final : public ZtGraphicService_NS::FtStageReader
{
public:
    FlateReader(const unsigned char* data, int64_t length) : length_(length)
    {
        zs_.next_in = const_cast<Bytef*>(data);
    }
    ~FlateReader() override
    {
        if (open_)
            inflateEnd(&zs_);
    }
    bool open()
    {
        open_ = inflateInit(&zs_) == Z_OK;
        return open_;
    }
    int read(unsigned char* out, int64_t room, int64_t* written, bool* ended) override
    {
        while (!ended_ && room > 0) {
            // zlib counts its input in 32 bits: a longer input is handed
            // over a piece at a time.
            if (zs_.avail_in == 0 && fed_ < length_) {
                const int64_t n = std::min<int64_t>(length_ - fed_, UINT_MAX);
                zs_.avail_in = static_cast<uInt>(n);
                fed_ += n;
            }
            zs_.next_out = out;
            zs_.avail_out = static_cast<uInt>(std::min<int64_t>(room, UINT_MAX));
            const uInt before = zs_.avail_out;
            const int z = inflate(&zs_, Z_NO_FLUSH);
            const int64_t n = before - zs_.avail_out;
            out += n;
            room -= n;
            *written += n;
            const bool inputUsed = zs_.avail_in == 0 && fed_ >= length_;
            if (z == Z_STREAM_END || (n == 0 && (z == Z_BUF_ERROR || (z == Z_OK && inputUsed)))) {
                // Bytes after the end of the zlib stream are ignored, and a
                // stream cut short ends where its data does.
                ended_ = true;
            } else if (z != Z_OK && z != Z_BUF_ERROR) {
                ended_ = true;
                *ended = true;
                return z == Z_MEM_ERROR ? FT_ERR_MEMORY : FT_ERR_ZLIB;
            }
        }
        *ended = ended_;
        return FT_OK;
    }

private:
    z_stream zs_{};
    int64_t length_, fed_ = 0;
    bool open_ = false, ended_ = false;
};

} // namespace

std::unique_ptr<ZtGraphicService_NS::FtStageReader> openFlateReader(const unsigned char* data,
                                                                    int64_t length)
{
    std::unique_ptr<FlateReader> r(new (std::nothrow) FlateReader(data, length));
    if (!r || !r->open())
        return nullptr;
    return r;
}

int CompDeFlate(FtMemBlockTD* in, FtMemBlockTD* out)
{
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        return FT_ERR_ZLIB;
    // The output is emptied, its storage kept.
    MemRewind(out, 1);
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    int rc = pump(zs, out, false, kFtMaxBlockBytes);
    if (deflateEnd(&zs) != Z_OK && rc == FT_OK) {
        rc = FT_ERR_ZLIB;
        out->position = out->length = 0;
    }
    return rc;
}

namespace {

// The predictor of the stage over the block in place; a result of more than
// limit bytes fails like a raster beyond its cap.
int predictStage(FtMemBlockTD* block, const FilterPropTD* stage, int64_t limit)
{
    if (block->length <= 0)
        return FT_OK;
    int p = stage->Predictor;
    if (p != 2 && (p < 10 || p > 15))
        return FT_OK;
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(block, &data, &length);
    unsigned char* result = nullptr;
    int64_t resultLength = 0;
    int rc = PdfPredictor(data, length, stage->Columns, stage->Rows, stage->BitsPerComponent,
                          stage->Colors, &result, &resultLength, 2, p, limit);
    MemRewind(block, 1);
    if (result) {
        // The raster has one spare byte, so the block takes it as it is.
        rc = MemAdopt(block, &result, resultLength, resultLength + 1);
        pfFreeMem(&result);
    }
    return rc;
}

int inflateStage(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage, int64_t limit,
                 bool* cut = nullptr)
{
    limit = std::clamp<int64_t>(limit, 0, kFtMaxStreamBytes);
    MemRewind(in, 0);
    MemRewind(out, 1);
    int rc = FT_OK;
    switch (stage->type) {
    case FILTER_FLATE:
        rc = kaitouFlate(in, out, limit, cut);
        break;
    case FILTER_LZW:
        rc = kaitouLZW(in, out, stage, limit);
        break;
    case FILTER_ASCIIHEX:
        rc = kaitouASCIIHex(in, out, limit);
        break;
    case FILTER_ASCII85:
        rc = kaitouASCII85(in, out, limit);
        break;
    case FILTER_RUNLENGTH:
        rc = kaitouRunLength(in, out, limit, cut);
        break;
    case FILTER_CCITTFAX:
        rc = kaitouCCITTFax(in, out, stage, limit);
        break;
    case FILTER_DCT:
        rc = kaitouDCT(in, out, stage, limit);
        break;
    case FILTER_JBIG2:
    case FILTER_JPX:
    case FILTER_UNKNOWN:
        return FT_ERR_UNSUPPORTED;
    default:
        // No filter: nothing is decoded, the (empty) output goes on to the
        // predictor stage.
        break;
    }
    if (rc != FT_OK)
        return rc;
    return predictStage(out, stage, limit);
}

} // namespace

extern "C" {

int Ft_InflateStream(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage)
{
    return Ft_InflateStreamLimited(in, out, stage, kFtMaxStreamBytes);
}

int Ft_InflateStreamLimited(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage,
                            int64_t limit)
{
    FilterPropExTD ex;
    static_cast<FilterPropTD&>(ex) = *stage;
    ex.colorSpace = GS_CS_UNSET;
    return inflateStage(in, out, &ex, limit);
}

int Ft_InflateStreamPrefix(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage,
                           int64_t limit, int* cut)
{
    FilterPropExTD ex;
    static_cast<FilterPropTD&>(ex) = *stage;
    ex.colorSpace = GS_CS_UNSET;
    bool past = false;
    const int rc = inflateStage(in, out, &ex, limit, &past);
    if (cut)
        *cut = past ? 1 : 0;
    return rc;
}

} // extern "C"

std::unique_ptr<ZtGraphicService_NS::FtStageReader>
ZtGraphicService_NS::Ft_OpenStageReader(const FilterPropTD& stage, const unsigned char* data,
                                        int64_t length)
{
    if (stage.type == FILTER_FLATE &&
        (stage.Predictor == 2 || (stage.Predictor >= 10 && stage.Predictor <= 15)))
        return nullptr;
    if (stage.type == FILTER_FLATE)
        return openFlateReader(data, length);
    if (stage.type == FILTER_RUNLENGTH)
        return openRunLengthReader(data, length);
    return nullptr;
}

extern "C" {

int Ft_InflateStreamWithCS(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage)
{
    return inflateStage(in, out, stage, kFtMaxStreamBytes);
}

int Ft_PdfPredictor(FtMemBlockTD* block, const FilterPropTD* stage)
{
    return predictStage(block, stage, kFtMaxStreamBytes);
}

int Ft_DeflateStream(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage, int a85Mode)
{
    FilterPropExTD ex;
    static_cast<FilterPropTD&>(ex) = *stage;
    switch (stage->Colors) {
    case 1:
        ex.colorSpace = GS_CS_GRAY;
        break;
    case 3:
        ex.colorSpace = GS_CS_RGB;
        break;
    case 4:
        ex.colorSpace = GS_CS_CMYK;
        break;
    default:
        // The DCT encoder takes an unset colour space as RGB.
        ex.colorSpace = GS_CS_UNSET;
        break;
    }
    return Ft_DeflateStreamWithCS(in, out, &ex, a85Mode);
}

int Ft_DeflateStreamWithCS(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage, int a85Mode)
{
    switch (stage->type) {
    case FILTER_FLATE:
        return CompDeFlate(in, out);
    case FILTER_LZW:
        return CompLZW(in, out);
    case FILTER_ASCIIHEX:
        return CompASCIIHex(in, out);
    case FILTER_ASCII85:
        return CompASCII85(in, out, a85Mode);
    case FILTER_RUNLENGTH:
        return CompRunLength(in, out);
    case FILTER_CCITTFAX:
        return CompCCITTFax(in, out, stage);
    case FILTER_DCT:
        return CompDCT(in, out, stage);
    case FILTER_JPX:
    case FILTER_UNKNOWN:
        return FT_ERR_UNSUPPORTED;
    default:
        return FT_OK;
    }
}

} // extern "C"
