// The stream "PageMaker": opening it, bounded reads, the byte order, the
// version tag and the record index through which every structure is
// reached.
#include "pm_internal.h"

#include <cstring>

namespace vyrpm {

// Returns 1 when numbers are stored least-significant byte first and 0 otherwise, a null `di`
// included. GetWordX and GetDWordX take their file flag in the same sense.
int IsFileBigEndian(const VYR_DOCINFO* di)
{
    // Sub-formats 10 and 11 are the Windows publications, whose numbers are
    // stored least-significant byte first.
    return di && (di->SubFormat == 10 || di->SubFormat == 11) ? 1 : 0;
}

uint16_t GetWordX(const uint8_t* p, int, int fileFlag)
{
    // The value is built from single bytes, so the host's own byte order plays no part: bytes 01
    // 02 give 513 with the flag set and 258 without it.
    return fileFlag ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                    : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t GetDWordX(const uint8_t* p, int, int fileFlag)
{
    // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by
    // 24 does not fit a signed int.
    if (fileFlag)
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

int BFileOpen(BFILE* b, PMINFO* ctx)
{
    trace(ctx, "BFileOpen", 0, kLogFunBegin);
    b->hOle = VYR_2OLEopen(b->szInPath);
    if (!b->hOle) {
        trace(ctx, "BFileOpen", QF_ERR_OPEN_INPUT, kLogReturn);
        return QF_ERR_OPEN_INPUT;
    }
    trace(ctx, b->szInPath, 0, kLogFileOpen);
    b->hStream = VYR_2OLEopenStream(b->hOle, kMainStream);
    if (!b->hStream) {
        BFileClose(b);
        trace(ctx, "BFileOpen", QF_ERR_FORMAT, kLogReturn);
        return QF_ERR_FORMAT;
    }
    trace(ctx, kMainStream, 0, kLogStreamOpen);
    VYR_2OLEseekStream(b->hStream, 0, 0);
    // The position at the end is the size that bounds every ReadBuf; a result of zero or less
    // becomes 0, and then no read succeeds.
    const int end = VYR_2OLEseekStream(b->hStream, 0, 2);
    b->nStreamSize = end > 0 ? end : 0;
    VYR_2OLEseekStream(b->hStream, 0, 0);
    // The output file is created only after the input stream has opened, so an input without that
    // stream creates none.
    if (!ctx->bStreamOut) {
        b->hOut = VYR_FileOpen(b->szOutPath, "wb+");
        trace(ctx, b->szOutPath, 0, kLogFileOpen);
        if (!b->hOut) {
            trace(ctx, "BFileOpen", QF_ERR_OPEN_OUTPUT, kLogReturn);
            return QF_ERR_OPEN_OUTPUT;
        }
    }
    trace(ctx, "BFileOpen", 0, kLogFunEnd);
    return QF_OK;
}

void BFileClose(BFILE* b)
{
    LOGWRITE(b->hLog, b->pTextInfo ? b->pTextInfo->Option : 0, "BFileClose", 0, kLogFunBegin);
    const uint32_t option = b->pTextInfo ? b->pTextInfo->Option : 0;
    // The stream is closed before the storage it was opened from, and each handle is nulled so
    // that a repeated call closes nothing twice.
    if (b->hStream) {
        VYR_2OLEcloseStream(b->hStream);
        b->hStream = nullptr;
        LOGWRITE(b->hLog, option, kMainStream, 0, kLogStreamClose);
    }
    if (b->hOle) {
        VYR_2OLEclose(b->hOle);
        b->hOle = nullptr;
        LOGWRITE(b->hLog, option, b->szInPath, 0, kLogFileClose);
    }
    if (b->hOut) {
        VYR_FileClose(b->hOut);
        b->hOut = nullptr;
        LOGWRITE(b->hLog, option, b->szOutPath, 0, kLogFileClose);
    }
    LOGWRITE(b->hLog, option, "BFileClose", 0, kLogFunEnd);
}

// The length is compared with what remains after the offset, which avoids a sum that could
// overflow. In a stream of 1000 bytes, offset 990 with length 10 is read and length 11 is refused
// whole, not shortened.
int64_t ReadBuf(BFILE* b, uint8_t* dest, int64_t capacity, int64_t offset, int64_t length)
{
    // A read may end exactly at the end of the stream: the last record of
    // a publication is as readable as any other.
    if (!b->hStream || offset < 0 || length < 0 || length > capacity || offset > b->nStreamSize ||
        length > b->nStreamSize - offset)
        return 0;
    if (length == 0)
        return 0;
    if (VYR_2OLEseekStream(b->hStream, static_cast<long>(offset), 0) != offset)
        return 0;
    return VYR_2OLEreadStream(b->hStream, dest, static_cast<long>(length));
}

bool ReadLine(PMINFO* ctx, int64_t offset, int64_t length)
{
    // ReadBuf answers 0 for an empty read as well as for a refused one, so a zero length has to be
    // rejected here or it would count as success.
    return length > 0 &&
           ReadBuf(&ctx->bfile, ctx->pLineBuffer.data(), kLineSize, offset, length) == length;
}

bool ReadText(PMINFO* ctx, int64_t offset, int64_t length)
{
    if (length <= 0)
        return false;
    // The bytes go behind the nInLen already held, which lets a carried byte stay in front. nInLen
    // grows only when the whole length arrived.
    const int64_t got = ReadBuf(&ctx->bfile, ctx->pBufferIn.data() + ctx->nInLen,
                                kInSize - ctx->nInLen, offset, length);
    if (got != length)
        return false;
    ctx->nInLen += static_cast<int32_t>(got);
    return true;
}

int64_t GetPosOffset(const PMINFO* ctx, uint32_t n)
{
    // Records are 16 bytes, 256 to a block. Record 300 is in block 1, slot 44, so it lies 704
    // bytes after that block's offset.
    const uint32_t block = n / 256;
    if (block >= ctx->pBlockOffsets.size())
        return -1;
    const int64_t base = ctx->pBlockOffsets[block];
    return base < 0 ? -1 : base + 16 * static_cast<int64_t>(n % 256);
}

bool ReadRecord(PMINFO* ctx, uint32_t n)
{
    const int64_t at = GetPosOffset(ctx, n);
    return at >= 0 && ReadLine(ctx, at, 16);
}

int pmGetPMVirsion(PMINFO* ctx)
{
    uint8_t tag[4];
    if (ReadBuf(&ctx->bfile, tag, 4, 108, 4) != 4)
        return QF_ERR_IO;
    // The variant must be known before the walk, because pmGetPageData takes its item size from
    // it.
    if (tag[0] == 'M' && tag[1] == 'P' && tag[2] == 0)
        ctx->nVariant = 0;
    else if (tag[0] == 'M' && tag[1] == 'P' && tag[2] == '2')
        ctx->nVariant = 1;
    else if (tag[0] == 'P' && tag[1] == 'M' && tag[3] == 0)
        ctx->nVariant = 2;
    else if (tag[0] == 'P' && tag[1] == 'M' && tag[3] == '2')
        ctx->nVariant = 3;
    else
        return QF_ERR_FORMAT;
    return QF_OK;
}

int pmBegin(PMINFO* ctx)
{
    uint8_t head[64];
    if (ReadBuf(&ctx->bfile, head, sizeof head, 0, sizeof head) != sizeof head)
        return QF_ERR_FORMAT;
    const int32_t blocks = head[45] == 1 ? wordAt(ctx, head + 46) : 1;
    ctx->nDirOffset = dwordAt(ctx, head + 48);
    ctx->nBlocks = blocks;
    ctx->pBlockOffsets.assign(static_cast<size_t>(blocks), -1);
    uint8_t entry[10];
    if (blocks == 1 && head[45] != 1) {
        // Without a block list the directory offset is itself the only block; the trial read
        // merely proves that it lies inside the stream.
        if (ReadBuf(&ctx->bfile, entry, sizeof entry, ctx->nDirOffset, sizeof entry) ==
            sizeof entry)
            ctx->pBlockOffsets[0] = ctx->nDirOffset;
        return QF_OK;
    }
    // Entries are 10 bytes with the block's offset at byte 4. Blocks after the first unreadable
    // entry keep -1, so GetPosOffset refuses their records while earlier ones still work.
    for (int32_t i = 0; i < blocks; ++i) {
        if (ReadBuf(&ctx->bfile, entry, sizeof entry, ctx->nDirOffset + 10 * int64_t{i},
                    sizeof entry) != sizeof entry)
            break;
        ctx->pBlockOffsets[static_cast<size_t>(i)] = dwordAt(ctx, entry + 4);
    }
    return QF_OK;
}

void pmFinish(PMINFO* ctx)
{
    std::vector<int64_t>().swap(ctx->pBlockOffsets);
}

} // namespace vyrpm
