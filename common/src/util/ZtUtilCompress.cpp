#include "ZtUtil.h"

#include <zlib.h>

#include <cstring>
#include <ostream>

namespace ZtCommonNS {

namespace {

// Output is streamed out through one block on the stack, so memory use does
// not grow with the data.
constexpr unsigned kBlockSize = 4096;

void writeBlock(std::ostream& out, const unsigned char* block, unsigned count)
{
    if (count > 0)
        out.write(reinterpret_cast<const char*>(block), static_cast<std::streamsize>(count));
}

bool inflateStream(std::ostream& out, const unsigned char* data, unsigned int length, bool raw)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = data ? length : 0;
    int rc = raw ? inflateInit2(&zs, -15) : inflateInit(&zs);
    if (rc != Z_OK)
        return false;

    unsigned char block[kBlockSize];
    bool ok = false;
    bool draining = false;
    for (;;) {
        zs.next_out = block;
        zs.avail_out = kBlockSize;
        uInt inputBefore = zs.avail_in;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        unsigned produced = kBlockSize - zs.avail_out;
        if (rc == Z_STREAM_END) {
            writeBlock(out, block, produced);
            ok = true;
            break;
        }
        if (rc == Z_BUF_ERROR && draining) {
            // Asked again after a full block with all input used up, and
            // nothing more came: a stream cut off before its end is taken
            // as far as it goes.
            ok = true;
            break;
        }
        if (rc != Z_OK)
            break;
        writeBlock(out, block, produced);
        if (zs.avail_in > 0) {
            if (produced == 0 && zs.avail_in == inputBefore) {
                // No progress at all; zlib reports that as an error, but do
                // not rely on it to end the loop.
                break;
            }
            continue;
        }
        // The input is used up. A step that filled the whole block may have
        // left decoded output inside zlib: drain it before ending.
        if (produced < kBlockSize) {
            ok = true;
            break;
        }
        draining = true;
    }
    inflateEnd(&zs);
    return ok;
}

} // namespace

bool ZtUtil::inflate(std::ostream& out, const unsigned char* data, unsigned int length)
{
    return inflateStream(out, data, length, false);
}

bool ZtUtil::inflate2(std::ostream& out, const unsigned char* data, unsigned int length)
{
    return inflateStream(out, data, length, true);
}

bool ZtUtil::deflate(std::ostream& out, const unsigned char* data, unsigned int length)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = data ? length : 0;
    if (deflateInit(&zs, 9) != Z_OK)
        return false;

    unsigned char block[kBlockSize];
    zs.next_out = block;
    zs.avail_out = kBlockSize;
    int rc;
    for (;;) {
        rc = ::deflate(&zs, zs.avail_in > 0 ? Z_NO_FLUSH : Z_FINISH);
        if (rc != Z_OK)
            break;
        if (zs.avail_out == 0) {
            writeBlock(out, block, kBlockSize);
            zs.next_out = block;
            zs.avail_out = kBlockSize;
        }
    }
    writeBlock(out, block, kBlockSize - zs.avail_out);
    deflateEnd(&zs);
    return rc == Z_STREAM_END;
}

} // namespace ZtCommonNS
