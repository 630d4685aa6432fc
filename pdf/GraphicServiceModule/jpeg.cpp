// DCT over libjpeg (the 6b interface of Debian's libjpeg-turbo). libjpeg
// reads and writes through the memory streams of streamio, attached by a
// source and a destination manager of our own names (a separately built
// libjpeg already defines jpeg_stdio_src and jpeg_stdio_dest for files).
//
// libjpeg reports errors by calling error_exit, which must not return: ours
// jumps back to the glue function that armed it. The glue functions keep no
// C++ object with a destructor alive across that jump, and the buffers they
// own are held in volatile pointers so that the jump target can free them.
#include "gsm_internal.h"
#include "streamio.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

using namespace ZtGraphicService_NS;

namespace {

struct FtJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void my_error_exit(j_common_ptr cinfo)
{
    FtJpegError* e = reinterpret_cast<FtJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings (a truncated file among them) are not printed.
void silent_output(j_common_ptr) {}

jpeg_error_mgr* armErrors(FtJpegError* e)
{
    jpeg_std_error(&e->pub);
    e->pub.error_exit = my_error_exit;
    e->pub.output_message = silent_output;
    e->message[0] = 0;
    return &e->pub;
}

constexpr size_t kIoBuffer = 4096;

// ---- source -------------------------------------------------------------------------

struct FtStreamSource {
    jpeg_source_mgr pub;
    std::iostream* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

void src_init(j_decompress_ptr cinfo)
{
    reinterpret_cast<FtStreamSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean src_fill(j_decompress_ptr cinfo)
{
    FtStreamSource* src = reinterpret_cast<FtStreamSource*>(cinfo->src);
    size_t n = c_streamread(src->buffer, 1, kIoBuffer, src->stream);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A cut-off file ends with a supplied end-of-image marker, so that
        // what was there still decodes.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

void src_skip(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        src_fill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void src_term(j_decompress_ptr) {}

// A manager record with its I/O buffer, from libjpeg's permanent pool.
template <class M> M* newManager(j_common_ptr cinfo)
{
    M* m = static_cast<M*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_PERMANENT, sizeof(M)));
    m->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_PERMANENT, kIoBuffer));
    return m;
}

void ft_jpeg_stream_src(j_decompress_ptr cinfo, std::iostream* stream)
{
    if (!cinfo->src)
        cinfo->src = &newManager<FtStreamSource>(reinterpret_cast<j_common_ptr>(cinfo))->pub;
    FtStreamSource* src = reinterpret_cast<FtStreamSource*>(cinfo->src);
    src->pub.init_source = src_init;
    src->pub.fill_input_buffer = src_fill;
    src->pub.skip_input_data = src_skip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = src_term;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->stream = stream;
}

// ---- destination ------------------------------------------------------------------------

struct FtStreamDest {
    jpeg_destination_mgr pub;
    std::iostream* stream;
    JOCTET* buffer;
};

void dest_init(j_compress_ptr cinfo)
{
    FtStreamDest* d = reinterpret_cast<FtStreamDest*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBuffer;
}

boolean dest_empty(j_compress_ptr cinfo)
{
    FtStreamDest* d = reinterpret_cast<FtStreamDest*>(cinfo->dest);
    c_streamwrite(d->buffer, 1, kIoBuffer, d->stream);
    if (c_streamerror(d->stream))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBuffer;
    return TRUE;
}

void dest_term(j_compress_ptr cinfo)
{
    FtStreamDest* d = reinterpret_cast<FtStreamDest*>(cinfo->dest);
    size_t n = kIoBuffer - d->pub.free_in_buffer;
    if (n > 0)
        c_streamwrite(d->buffer, 1, n, d->stream);
    c_streamflush(d->stream);
    if (c_streamerror(d->stream))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void ft_jpeg_stream_dest(j_compress_ptr cinfo, std::iostream* stream)
{
    if (!cinfo->dest)
        cinfo->dest = &newManager<FtStreamDest>(reinterpret_cast<j_common_ptr>(cinfo))->pub;
    FtStreamDest* d = reinterpret_cast<FtStreamDest*>(cinfo->dest);
    d->pub.init_destination = dest_init;
    d->pub.empty_output_buffer = dest_empty;
    d->pub.term_destination = dest_term;
    d->stream = stream;
}

// libjpeg colour spaces to GS_ColorSpace (0 for one without a counterpart).
GS_ColorSpace fromJpeg(int cs)
{
    switch (cs) {
    case JCS_GRAYSCALE:
        return GS_CS_GRAY;
    case JCS_RGB:
        return GS_CS_RGB;
    case JCS_YCbCr:
        return GS_CS_YCBCR;
    case JCS_CMYK:
        return GS_CS_CMYK;
    case JCS_YCCK:
        return GS_CS_YCCK;
    default:
        return static_cast<GS_ColorSpace>(0);
    }
}

J_COLOR_SPACE toJpeg(GS_ColorSpace cs)
{
    switch (cs) {
    case GS_CS_GRAY:
        return JCS_GRAYSCALE;
    case GS_CS_CMYK:
        return JCS_CMYK;
    case GS_CS_YCBCR:
        return JCS_YCbCr;
    case GS_CS_YCCK:
        return JCS_YCCK;
    default:
        return JCS_RGB;
    }
}

// Reads a JPEG's header from the stream and runs body(cinfo); a libjpeg
// error anywhere jumps back here, releases *owned (when given) and gives
// failure. withMarkers keeps the APP markers for the ICC profile. The body
// holds no C++ object with a destructor across libjpeg calls.
template <class F>
int withHeader(std::iostream* stream, int failure, bool withMarkers, unsigned char* volatile* owned,
               F&& body)
{
    jpeg_decompress_struct cinfo;
    FtJpegError jerr;
    cinfo.err = armErrors(&jerr);
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (owned) {
            std::free(*owned);
            *owned = nullptr;
        }
        return failure;
    }
    jpeg_create_decompress(&cinfo);
    ft_jpeg_stream_src(&cinfo, stream);
    if (withMarkers)
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers(&cinfo, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    int rc = body(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rc;
}

} // namespace

// ---- decoding --------------------------------------------------------------------------

int GetQuality(int q)
{
    int s = (q * 100 - 50) / 16;
    if (s > 5000)
        return 1;
    if (s <= 0)
        return 100;
    if (s <= 100)
        return (200 - s) / 2;
    return 5000 / s;
}

void releaseJpegMem(unsigned char** p)
{
    if (p) {
        std::free(*p);
        *p = nullptr;
    }
}

void PutScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex,
                 int components)
{
    size_t stride = size_t(width) * size_t(components);
    std::memcpy(pixels + size_t(rowIndex) * stride, row, stride);
}

void j_putRGBScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex)
{
    PutScanline(row, width, pixels, rowIndex, 3);
}

void j_putGrayScanline(const unsigned char* row, int width, unsigned char* pixels, int rowIndex)
{
    PutScanline(row, width, pixels, rowIndex, 1);
}

int JpegFileToRGBWithCS(std::iostream* stream, int* colorSpace, unsigned char** pixels,
                        int64_t* count, int* quality, uint64_t limit)
{
    unsigned char* volatile buffer = nullptr;
    return withHeader(
        stream, FT_ERR_ROUTINE, false, &buffer, [&](jpeg_decompress_struct& cinfo) -> int {
            // Without table 0 the caller's quality stays.
            if (quality && cinfo.quant_tbl_ptrs[0])
                *quality = GetQuality(cinfo.quant_tbl_ptrs[0]->quantval[0]);
            jpeg_calc_output_dimensions(&cinfo);
            uint64_t stride = uint64_t(cinfo.output_width) * uint64_t(cinfo.output_components);
            uint64_t total = stride * uint64_t(cinfo.output_height);
            if (total == 0 || total > kFtMaxRasterBytes || total > limit)
                return FT_ERR_ROUTINE;
            jpeg_start_decompress(&cinfo);
            // One spare byte: a codec block can take the pixels as they are.
            buffer = static_cast<unsigned char*>(std::calloc(total + 1, 1));
            if (!buffer)
                return FT_ERR_ROUTINE;
            JSAMPARRAY row =
                (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                           static_cast<JDIMENSION>(stride), 1);
            while (cinfo.output_scanline < cinfo.output_height) {
                jpeg_read_scanlines(&cinfo, row, 1);
                PutScanline(row[0], static_cast<int>(cinfo.output_width), buffer,
                            static_cast<int>(cinfo.output_scanline) - 1, cinfo.output_components);
            }
            jpeg_finish_decompress(&cinfo);
            if (colorSpace)
                *colorSpace = cinfo.out_color_space;
            *pixels = buffer;
            *count = static_cast<int64_t>(total);
            return FT_OK;
        });
}

int JpegFileToRGB(std::iostream* stream, int, unsigned char** pixels, int64_t* count, int* quality)
{
    return JpegFileToRGBWithCS(stream, nullptr, pixels, count, quality);
}

int JpgToRGB(std::iostream* stream, unsigned char** pixels, int64_t* count)
{
    return JpegFileToRGBWithCS(stream, nullptr, pixels, count, nullptr);
}

int getQuality(std::iostream* stream, int* quality)
{
    return withHeader(stream, FT_ERR_ROUTINE, false, nullptr,
                      [&](jpeg_decompress_struct& cinfo) -> int {
                          if (cinfo.quant_tbl_ptrs[0])
                              *quality = GetQuality(cinfo.quant_tbl_ptrs[0]->quantval[0]);
                          return FT_OK;
                      });
}

int GSGetColorSpace(std::iostream* stream, int* fileColorSpace, int* outColorSpace)
{
    *fileColorSpace = 0;
    *outColorSpace = 0;
    return withHeader(stream, FT_ERR_ROUTINE, false, nullptr,
                      [&](jpeg_decompress_struct& cinfo) -> int {
                          *fileColorSpace = cinfo.jpeg_color_space;
                          *outColorSpace = cinfo.out_color_space;
                          return FT_OK;
                      });
}

int getColorProfile(std::iostream* stream, unsigned char** profile, unsigned int* length)
{
    // The profile lies in the header's APP2 markers: nothing needs decoding.
    return withHeader(stream, FT_OK, true, nullptr, [&](jpeg_decompress_struct& cinfo) -> int {
        JOCTET* data = nullptr;
        unsigned int len = 0;
        if (!jpeg_read_icc_profile(&cinfo, &data, &len)) {
            *profile = nullptr;
            *length = 0;
            return -1;
        }
        *profile = data;
        *length = len;
        return FT_OK;
    });
}

int kaitouDCT(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage, int64_t limit)
{
    int quality = 50;
    int colourSpace = JCS_RGB;
    unsigned char* pixels = nullptr;
    int64_t count = 0;
    const unsigned char* data = nullptr;
    int64_t length = 0;
    if (!FtInputSpan(in, &data, &length))
        return FT_OK;
    std::iostream* stream = c_streamcreate();
    if (!stream)
        return FT_ERR_MEMORY;
    c_streamwrite(data, 1, static_cast<unsigned long>(length), stream);
    if (c_streamerror(stream)) {
        c_streamdestroy(stream);
        return FT_ERR_MEMORY;
    }
    c_streamseek(stream, 0, 0);
    int rc = JpegFileToRGBWithCS(stream, &colourSpace, &pixels, &count, &quality,
                                 uint64_t(std::max<int64_t>(limit - out->position, 0)));
    c_streamdestroy(stream);
    // A JPEG that libjpeg rejects fails the stage.
    if (rc != FT_OK)
        return FT_ERR_ROUTINE;
    GS_ColorSpace cs = fromJpeg(colourSpace);
    if (cs != 0)
        stage->colorSpace = cs;
    stage->BlackIs1 = quality;
    rc = MemAdopt(out, &pixels, count, count + 1);
    releaseJpegMem(&pixels);
    return rc;
}

// ---- encoding --------------------------------------------------------------------------

int RGBToJpegFileWithCSConvert(const unsigned char* pixels, int width, int height, int components,
                               int colorSpace, int quality, std::iostream* stream, int xDensity,
                               int yDensity, int densityUnit, int convert, int progressive)
{
    if (!pixels || width <= 0 || height <= 0 || components <= 0)
        return FT_ERR_ROUTINE;
    jpeg_compress_struct cinfo;
    FtJpegError jerr;
    cinfo.err = armErrors(&jerr);
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        return FT_ERR_ROUTINE;
    }
    jpeg_create_compress(&cinfo);
    ft_jpeg_stream_dest(&cinfo, stream);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
    jpeg_set_defaults(&cinfo);
    if (densityUnit > 0) {
        cinfo.density_unit = static_cast<UINT8>(densityUnit);
        cinfo.X_density = static_cast<UINT16>(xDensity);
        cinfo.Y_density = static_cast<UINT16>(yDensity);
    }
    cinfo.write_JFIF_header = TRUE;
    if (convert == 0 && cinfo.in_color_space == JCS_RGB)
        convert = 1;
    if (convert != 0)
        jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(width) * size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return FT_OK;
}

int RGBToJpegFileWithRes(const unsigned char* pixels, int width, int height, int components,
                         int colorSpace, int quality, std::iostream* stream, int xDensity,
                         int yDensity, int densityUnit, int progressive)
{
    return RGBToJpegFileWithCSConvert(pixels, width, height, components, colorSpace, quality,
                                      stream, xDensity, yDensity, densityUnit, 0, progressive);
}

int RGBToJpegFile(const unsigned char* pixels, int width, int height, int components,
                  int colorSpace, int quality, std::iostream* stream, int progressive)
{
    return RGBToJpegFileWithRes(pixels, width, height, components, colorSpace, quality, stream, 0,
                                0, 0, progressive);
}

int RGBToJpegFileDiff(const unsigned char* pixels, int width, int height, int components,
                      int colorSpace, int quality, std::iostream* stream, int density,
                      int progressive)
{
    if (density > 0)
        return RGBToJpegFileWithRes(pixels, width, height, components, colorSpace, quality, stream,
                                    density, density, 1, progressive);
    return RGBToJpegFileWithRes(pixels, width, height, components, colorSpace, quality, stream, 0,
                                0, 0, progressive);
}

int CompDCT(FtMemBlockTD* in, FtMemBlockTD* out, FilterPropExTD* stage)
{
    // The pixels must all be there: width x height x components bytes.
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    if (stage->Columns <= 0 || stage->Rows <= 0 || stage->Colors <= 0)
        return FT_ERR_JPEG_ENCODE;
    uint64_t need = uint64_t(stage->Columns) * uint64_t(stage->Rows) * uint64_t(stage->Colors);
    if (need > kFtMaxRasterBytes || need > uint64_t(length))
        return FT_ERR_JPEG_ENCODE;

    std::iostream* stream = c_streamcreate();
    if (!stream)
        return FT_ERR_JPEG_ENCODE;
    int cs = toJpeg(stage->colorSpace);
    int rc;
    if (stage->dctConvert != 0)
        rc = RGBToJpegFileWithCSConvert(data, stage->Columns, stage->Rows, stage->Colors, cs,
                                        stage->BlackIs1, stream, 0, 0, 0, stage->dctConvert, 0);
    else
        rc = RGBToJpegFile(data, stage->Columns, stage->Rows, stage->Colors, cs, stage->BlackIs1,
                           stream, 0);
    if (rc != FT_OK) {
        c_streamdestroy(stream);
        return FT_ERR_JPEG_ENCODE;
    }
    c_streamseek(stream, 0, 0);
    rc = MemWriteStream(out, stream);
    c_streamdestroy(stream);
    return rc;
}
