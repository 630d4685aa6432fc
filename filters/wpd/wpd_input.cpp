// The document bytes of a call and the buffered readers over them; the
// set-up of the file and storage entries and the clean-up they share.
#include "wpd_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace vyrwpd {

// Gives a call one view of the document bytes, from a plain file or a stream of a compound file,
// and opens and releases the handles behind it. The swap buffers all fill from the one position in
// WPInput, so a fill goes on where the last one ended, whichever buffer made it, and a reader that
// needs a certain place must seek first. Reading past the end gives zero bytes and no error. The
// two set-up methods fill the context, and deletepfs undoes either by its ownership flags, also
// after a set-up that stopped halfway.
size_t WPInput::read(uint8_t* dst, size_t n)
{
    size_t got = 0;
    if (pos >= 0 && pos < size) {
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - pos));
        // Sequential fills, the usual case, read on without positioning.
        bool placed = phys == pos;
        if (stream) {
            if (placed || VYR_2OLEseekStream(stream, static_cast<long>(pos), 0) == pos)
                got = static_cast<size_t>(
                    std::max(0, VYR_2OLEreadStream(stream, dst, static_cast<long>(want))));
        } else if (file) {
            if (placed || VYR_FileSeek(file, pos, 0) == 0)
                got = std::fread(dst, 1, want, file);
        }
        // After a short read the place of the handle is not relied on, and -1 forces the next read
        // to position.
        phys = got == want ? pos + static_cast<int64_t>(got) : -1;
    }
    if (got < n)
        std::memset(dst + got, 0, n - got);
    // Moves by the full request: with size 100, position 90 and n 16, ten bytes are read, six are
    // zero and the position becomes 106.
    pos += static_cast<int64_t>(n);
    return got;
}

void WPInput::seek(int64_t offset)
{
    // Only noted here; the next read compares it with phys and moves the handle if they differ.
    pos = offset;
}

void InitSwapBuf(WPSwapStruct& r, size_t size)
{
    r.buf.assign(size, 0);
    // A position at the end marks the buffer as used up, so the first read fills it.
    r.pos = size;
}

namespace {

// Moves the last keep bytes to the front and fills the rest from the
// shared position.
void WPRead(WPFileStruct* c, WPSwapStruct& r, size_t keep)
{
    const size_t size = r.buf.size();
    keep = std::min(keep, size);
    if (keep > 0)
        std::memmove(r.buf.data(), r.buf.data() + size - keep, keep);
    // The kept bytes come just before the shared position only if this buffer made the last fill
    // or seek.
    c->in.read(r.buf.data() + keep, size - keep);
    r.pos = 0;
}

} // namespace

uint8_t WP_BufReadByte(WPFileStruct* c, WPSwapStruct& r)
{
    if (r.pos >= r.buf.size())
        WPRead(c, r, 0);
    return r.buf[r.pos++];
}

uint16_t WP_BufReadWord(WPFileStruct* c, WPSwapStruct& r)
{
    // A word may straddle two fills: with one byte unread, that byte moves to the front and the
    // rest is filled behind it. The buffer must hold at least 2 bytes.
    if (r.buf.size() - r.pos < 2)
        WPRead(c, r, r.buf.size() - r.pos);
    const uint8_t* p = r.buf.data() + r.pos;
    r.pos += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t WP_BufReadDWord(WPFileStruct* c, WPSwapStruct& r)
{
    if (r.buf.size() - r.pos < 4)
        WPRead(c, r, r.buf.size() - r.pos);
    const uint8_t* p = r.buf.data() + r.pos;
    r.pos += 4;
    // The casts come before the shifts because a high byte of 0x80 or more, shifted by 24 as an
    // int, would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Drops what this buffer had unread and fills at once. Other buffers keep their bytes, but their
// next fill goes on from here.
void WP_BufSeek(WPFileStruct* c, WPSwapStruct& r, int64_t offset)
{
    c->in.seek(offset);
    WPRead(c, r, 0);
}

void changeCurSite(WPFileStruct* c, WPSwapStruct& r, int64_t n)
{
    if (n <= 0)
        return;
    const int64_t unread = static_cast<int64_t>(r.buf.size() - r.pos);
    if (n <= unread) {
        r.pos += static_cast<size_t>(n);
        return;
    }
    // Whole fills that would only be dropped move the shared position
    // instead of reading; the last fill lands on the remainder.
    n -= unread;
    const int64_t size = static_cast<int64_t>(r.buf.size());
    // With size 100, 10 unread and n 250, 240 remain: two fills are skipped and reading resumes at
    // 40 in the third. The n - 1 makes an exact multiple end on a used-up buffer: 200 remaining
    // skips one fill and ends at 100.
    const int64_t whole = (n - 1) / size;
    c->in.pos += whole * size;
    n -= whole * size;
    WPRead(c, r, 0);
    r.pos = static_cast<size_t>(n);
}

int IsOLEDocument(const char* path)
{
    FILE* f = VYR_FileOpen(path, "rb");
    if (!f)
        return QF_ERR_OPEN_INPUT;
    unsigned char sig[4] = {};
    size_t n = std::fread(sig, 1, 4, f);
    VYR_FileClose(f);
    // Anything without the signature, a file under 4 bytes included, counts as a compound file;
    // whether it is one shows when it is opened.
    return (n == 4 && sig[0] == 0xFF && sig[1] == 'W' && sig[2] == 'P' && sig[3] == 'C') ? 0 : 1;
}

namespace {

void initCommon(WPFileStruct* c, TEXTINFO_V5* ti)
{
    c->ti = ti;
    c->outputEnabled = 1;
    c->allowance = ti->Size;
    c->childFailed = 0;
    c->childStatus = 0;
    c->firstOutput = 1;
    c->nothingWritten = 1;
    c->embedMode = 0;
    InitSwapBuf(c->stdHeader, 16);
    InitSwapBuf(c->extHeader, 496);
    InitSwapBuf(c->indexHeader, 14);
}

} // namespace

// A failure leaves the handles opened so far in the context, so the caller must run deletepfs
// after either outcome.
int InitOpenFile(WPFileStruct* c, const char* src, const char* dst, const char* logName,
                 TEXTINFO_V5* ti)
{
    initCommon(c, ti);
    std::memset(&c->ownFen, 0, sizeof c->ownFen);
    // Points into the context itself, which therefore must not be copied or moved.
    c->fen = &c->ownFen;
    const int kind = IsOLEDocument(src);
    if (kind == QF_ERR_OPEN_INPUT)
        return QF_ERR_OPEN_INPUT;
    c->IsOLE = kind;
    if (c->IsOLE) {
        c->storage = VYR_2OLEopen(src);
        if (!c->storage)
            return QF_ERR_OPEN_INPUT;
        c->ownStorage = true;
        c->in.stream = VYR_2OLEopenStream(c->storage, kMainStream);
        if (!c->in.stream)
            return QF_ERR_OPEN_INPUT;
        c->in.size = std::max<int64_t>(0, c->in.stream->Size);
    } else {
        c->in.file = VYR_FileOpen(src, "rb");
        if (!c->in.file)
            return QF_ERR_OPEN_INPUT;
        c->in.size = std::max<int64_t>(0, VYR_FileTellSize(c->in.file));
    }
    // Opened only after the input, so a missing or unreadable source does not truncate an existing
    // output file.
    if (dst) {
        c->outFile = VYR_FileOpen(dst, "wb");
        if (!c->outFile)
            return QF_ERR_OPEN_OUTPUT;
        c->ownOutFile = true;
        std::snprintf(c->outPath, sizeof c->outPath, "%s", dst);
        std::snprintf(c->ownFen.OutPath, sizeof c->ownFen.OutPath, "%s", dst);
    }
    if ((ti->Option & QF_OPT_LOG) && logName) {
        c->log = vyr_logfopen(ti->Option, logName);
        if (!c->log)
            return QF_ERR_OPEN_INPUT;
        c->ownLog = true;
    }
    return QF_OK;
}

int InitOpenFile2(WPFileStruct* c, tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti, FEN* fen)
{
    initCommon(c, ti);
    c->storage = storage;
    c->ownStorage = false;
    // Stored before the stream can fail to open, so that deletepfs can deal with the file if the
    // caller makes the context its owner.
    if (out)
        c->outFile = out;
    c->fen = fen;
    if ((ti->Option & QF_OPT_LOG) && fen)
        c->log = fen->LogHandle;
    c->in.stream = storage ? VYR_2OLEopenStream(storage, kMainStream) : nullptr;
    if (!c->in.stream)
        return QF_ERR_OPEN_INPUT;
    c->in.size = std::max<int64_t>(0, c->in.stream->Size);
    c->IsOLE = 1;
    return QF_OK;
}

bool isRegularFile(FILE* f)
{
    struct stat st;
    return f && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

void deletepfs(WPFileStruct* c)
{
    // The stream goes before the storage it was opened from. Each handle is cleared once released,
    // so a second call finds nothing to do.
    if (c->in.stream)
        VYR_2OLEcloseStream(c->in.stream);
    c->in.stream = nullptr;
    if (c->ownStorage && c->storage) {
        // Needs the storage still open and the log not yet closed.
        VYR_2OLEReportCut(c->storage, c->cb, c->fen, kEngineTag, c->option(), c->log);
        VYR_2OLEclose(c->storage);
    }
    c->storage = nullptr;
    if (c->in.file)
        VYR_FileClose(c->in.file);
    c->in.file = nullptr;
    if (c->ownOutFile && c->outFile) {
        // Positioned at the end so that the position is the size of the file. An owned regular
        // file that stayed empty is removed.
        VYR_FileSeek(c->outFile, 0, 2);
        const int64_t size = VYR_FileTell(c->outFile);
        const bool regular = isRegularFile(c->outFile);
        VYR_FileClose(c->outFile);
        if (size == 0 && c->outPath[0] && regular)
            VYR_FileRemove(c->outPath);
    }
    // A file that is not owned is only forgotten here and stays open for its owner.
    c->outFile = nullptr;
    c->ownOutFile = false;
    if (c->ownLog && c->log)
        VYR_FileClose(c->log);
    c->log = nullptr;
    c->ownLog = false;
    deletecs(c);
}

void logLine(WPFileStruct* c, const char* line)
{
    // Passed as an argument and not as the format, so a percent sign in the line is harmless.
    if (c->log)
        vyr_logfprintf(c->option(), c->log, "%s", line);
}

void logNumber(WPFileStruct* c, const char* format, int value)
{
    if (!c->log)
        return;
        // The formats are the filter's own, each with one %d.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vyr_logfprintf(c->option(), c->log, format, value);
#pragma GCC diagnostic pop
}

} // namespace vyrwpd
