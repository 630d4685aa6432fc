// Input access by kind of input, the Mac and Wang container probes, and the
// compound-file storage handed to the compound-file classifier.
#include "dtct_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

FILE* handleOf(VYR_DTCTFILE* f)
{
    return static_cast<FILE*>(f->handle);
}

VYR_2STREAM_STRUCT* streamOf(VYR_DTCTFILE* f)
{
    return static_cast<VYR_2STREAM_STRUCT*>(f->stream);
}

// The document of a storage input is its stream "Contents", else "CONTENTS".
VYR_2STREAM_STRUCT* openContents(VYR_DTCTFILE* f)
{
    // The stream found is kept in f->stream, so later reads reuse it and CommFileClose can release
    // it. When neither name opens, null is stored and the next read tries both again.
    if (!f->stream) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(f->storage, "Contents");
        if (!s)
            s = VYR_2OLEopenStream(f->storage, "CONTENTS");
        f->stream = s;
    }
    return streamOf(f);
}

} // namespace

FILE* openRegularFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // Detection opens files beside the input by name (an OASYS text's format
    // file); a FIFO put there would block a plain open for ever, and a
    // device could read without end, so only a regular file is read.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    // The type is tested on the open descriptor, so it is that of the very file read later.
    // O_NONBLOCK only serves to get past the open and is cleared before the descriptor becomes a
    // stream.
    struct stat st;
    FILE* f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = ::fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor is still ours to close; afterwards the stream owns it.
    if (!f)
        ::close(fd);
    return f;
}

int CommFileOpen(VYR_DTCTFILE* f)
{
    if (!f)
        return 0;
    switch (f->kind) {
    case 0:
        if (f->handle) // a detector reopening: start afresh
            CommFileClose(f);
        f->handle = openRegularFile(f->path);
        return f->handle ? 1 : 0;
    // A storage input opens nothing here: openContents looks for its stream at the first read.
    case 1:
        return 1;
    default:
        return 0;
    }
}

int64_t CommFileRead(VYR_DTCTFILE* f, void* buf, int64_t n)
{
    if (!f || !buf || n <= 0)
        return 0;
    if (f->kind == 0) {
        if (!f->handle)
            return 0;
        return VYR_FileRead(buf, 1, static_cast<size_t>(n), handleOf(f));
    }
    if (f->kind != 1)
        return 0;
    VYR_2STREAM_STRUCT* s = openContents(f);
    if (!s)
        return 0;
    // The whole buffer is cleared first, so a stream shorter than n leaves zeros after its bytes:
    // with n 4096 and Size 100, at most 100 bytes are read and the other 3996 stay zero.
    std::memset(buf, 0, static_cast<size_t>(n));
    int64_t want = std::min<int64_t>(n, s->Size > 0 ? s->Size : 0);
    if (want <= 0)
        return 0;
    int got = VYR_2OLEreadStream(s, buf, static_cast<long>(want));
    return got > 0 ? got : 0;
}

int CommFileSeek(VYR_DTCTFILE* f, int64_t offset, int whence)
{
    if (!f)
        return -1;
    if (f->kind == 0)
        return f->handle ? VYR_FileSeek(handleOf(f), offset, whence) : -1;
    // While no stream is open, a seek on a storage input answers success without moving, which
    // lets getBuf measure and rewind before its first read.
    if (f->kind != 1 || !f->stream)
        return f->kind == 1 ? 0 : -1;
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    return VYR_2OLEseekStream(streamOf(f), static_cast<long>(offset), whence) < 0 ? -1 : 0;
}

// getBuf takes the answer as fileSize, which for a storage input is therefore the fixed 4096,
// whatever its stream holds.
int64_t CommFileTell(VYR_DTCTFILE* f)
{
    if (!f)
        return 0;
    if (f->kind == 0)
        return f->handle ? VYR_FileTell(handleOf(f)) : 0;
    // A storage input has no size of its own to tell.
    return f->kind == 1 ? 4096 : 0;
}

int CommFileClose(VYR_DTCTFILE* f)
{
    if (!f)
        return 0;
    if (f->kind == 0) {
        if (!f->handle)
            return 0;
        int r = VYR_FileClose(handleOf(f));
        // Cleared so that a second close, such as the one KvFileDetectDestroy makes after getBuf's
        // own, finds nothing open and answers 0.
        f->handle = nullptr;
        return r == 0 ? 1 : 0;
    }
    if (f->kind == 1 && f->stream) {
        VYR_2OLEcloseStream(streamOf(f));
        f->stream = nullptr;
    }
    return 1;
}

// All or nothing: a short read answers false, though buf may already be partly filled. With n 0
// the result depends on the seek alone.
bool CommFileReadAt(VYR_DTCTFILE* f, int64_t offset, void* buf, int64_t n)
{
    if (offset < 0 || n < 0)
        return false;
    if (CommFileSeek(f, offset, 0) != 0)
        return false;
    return CommFileRead(f, buf, n) == n;
}

// ---- containers -----------------------------------------------------------

namespace {

// The entries of an AppleSingle or AppleDouble header: id, offset, length.
void appleEntries(KvFileDetect* ctx, bool takeData)
{
    const unsigned char* h = ctx->head;
    const int64_t window = std::min<int64_t>(ctx->headLen, kHeadSize);
    if (window < 26)
        return;
    int64_t count = be32(h + 22);
    // Entries are 12 bytes each from offset 26, and the count comes from the input, so it is
    // capped at what the window holds: a window of 50 bytes has room for (50 - 26) / 12 = 2.
    int64_t room = (window - 26) / 12;
    count = std::min(count, room);
    ContainerInfo& c = ctx->state->container;
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char* e = h + 26 + 12 * i;
        uint32_t id = be32(e), offset = be32(e + 4), length = be32(e + 8);
        // An empty entry leaves the fields as they were; of several non-empty entries with the
        // same id, the last one wins.
        if (length == 0)
            continue;
        if (id == 1 && takeData) {
            c.dataOffset = offset;
            c.dataLength = length;
        } else if (id == 2) {
            c.resourceOffset = offset;
            c.resourceLength = length;
        }
    }
}

} // namespace

int appleSingle(KvFileDetect* ctx)
{
    if (ctx->headLen < 4 || be32(ctx->head) != 0x00051600)
        return 0;
    ctx->state->container.kind = 2;
    appleEntries(ctx, true);
    return 1;
}

int appleDouble(KvFileDetect* ctx)
{
    if (ctx->headLen < 4 || be32(ctx->head) != 0x00051607)
        return 0;
    ctx->state->container.kind = 3;
    appleEntries(ctx, false);
    // The data fork of an AppleDouble pair is kept in another file. With length 0 getBuf leaves
    // the head window empty, so no header bytes are taken for the document.
    ctx->state->container.dataLength = 0;
    return 1;
}

int macBinary(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (ctx->headLen < 128 || h[0] != 0)
        return 0;
    int nameLen = h[1];
    if (nameLen < 1 || nameLen > 63)
        return 0;
    for (int i = 0; i < nameLen; ++i)
        if (h[2 + i] == 0)
            return 0;
    if (h[74] != 0 || h[81] > 136 || h[82] != 0 || h[83] != 0)
        return 0;
    // Byte 83, just checked to be 0, is the top byte of this length, so an accepted data fork is
    // below 16 MB. The resource length has no such limit.
    int32_t dataLength = static_cast<int32_t>(be32(h + 83));
    int32_t resourceLength = static_cast<int32_t>(be32(h + 87));
    if (dataLength < 0 || resourceLength < 0)
        return 0;
    // Added in 64 bits, because two lengths near 2^31 would overflow an int32_t.
    int64_t sum = int64_t(dataLength) + resourceLength;
    if (sum == 0 || sum > ctx->fileSize)
        return 0;
    ContainerInfo& c = ctx->state->container;
    c.kind = 1;
    c.dataLength = dataLength;
    c.resourceLength = resourceLength;
    c.dataOffset = dataLength ? 128 : 0;
    // The data fork is padded to a multiple of 128 after the 128-byte header: a data length of 300
    // rounds up to 384, which puts the resource fork at 512.
    c.resourceOffset = resourceLength ? 128 + ((int64_t(dataLength) + 127) / 128) * 128 : 0;
    return 1;
}

int wangGDL(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (ctx->headLen < 24 || be32(h) != 0x52454620 || be32(h + 4) != 0x4C495354 ||
        le16(h + 14) != 1 || h[22] != 0)
        return 0;
    // The field counts blocks of 2048 bytes, so a value of 3 puts the data at 6144; it runs from
    // there to the end of the file.
    int64_t offset = int64_t(le16(h + 18)) * 2048;
    if (ctx->fileSize < offset)
        return 0;
    ContainerInfo& c = ctx->state->container;
    c.kind = 4;
    c.dataOffset = offset;
    c.dataLength = ctx->fileSize - offset;
    return 1;
}

// ---- storages for the compound-file classifier ----------------------------

tag_VYR_STORAGE* CommOLEOpen(adDocDesc* state)
{
    if (!state || !state->file)
        return nullptr;
    VYR_DTCTFILE* f = state->file;
    // This storage came with the input, so it is handed on as it is and CommOLEClose leaves it
    // open.
    if (f->kind == 1)
        return f->storage;
    if (f->kind != 0)
        return nullptr;
    // VYR_2OLEopen is given a path and no offset, so a data fork behind a MacBinary header is
    // first copied to a file of its own.
    if (state->container.kind == 1)
        return MBinOLEOpen(state);
    return VYR_2OLEopen(f->path);
}

int CommOLEClose(adDocDesc* state, tag_VYR_STORAGE* storage)
{
    if (!state || !state->file)
        return 0;
    if (state->file->kind == 1)
        return 1;
    if (state->container.kind == 1)
        return MBinOLEClose(state, storage);
    return storage ? VYR_2OLEclose(storage) : 0;
}

namespace {

void removeTemp(adDocDesc* state)
{
    if (state->container.tempName[0]) {
        VYR_ASC_remove(state->container.tempName);
        state->container.tempName[0] = '\0';
    }
}

// Copies the data fork into the temporary file; false on any failure.
bool copyDataFork(adDocDesc* state)
{
    const ContainerInfo& c = state->container;
    if (c.dataLength <= 0)
        return false;
    FILE* in = openRegularFile(state->file->path);
    if (!in)
        return false;
    // The name is a file VYR_ASC_tmpnam created exclusively for us; "wb"
    // only truncates that file.
    FILE* out = VYR_FileOpen(c.tempName, "wb");
    bool ok = out && VYR_FileSeek(in, c.dataOffset, 0) == 0;
    char buf[16384];
    int64_t left = c.dataLength;
    while (ok && left > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
        int got = VYR_FileRead(buf, 1, want, in);
        // A read that ends before the whole fork is copied counts as failure, so a truncated input
        // never yields a partial storage.
        if (got <= 0 || VYR_FileWrite(buf, 1, static_cast<size_t>(got), out) != got)
            ok = false;
        left -= got > 0 ? got : 0;
    }
    // Buffered bytes may reach the disk only at the close, so a failed close fails the copy too.
    if (out && VYR_FileClose(out) != 0)
        ok = false;
    VYR_FileClose(in);
    return ok;
}

} // namespace

tag_VYR_STORAGE* MBinOLEOpen(adDocDesc* state)
{
    // The state holds one temporary name, so the file of an earlier open is removed before its
    // name is overwritten.
    removeTemp(state);
    if (!VYR_ASC_tmpnam(state->container.tempName)) {
        // An empty name marks that there is no file to remove, here and in KvFileDetectDestroy.
        state->container.tempName[0] = '\0';
        return nullptr;
    }
    tag_VYR_STORAGE* storage =
        copyDataFork(state) ? VYR_2OLEopen(state->container.tempName) : nullptr;
    if (!storage)
        removeTemp(state);
    return storage;
}

int MBinOLEClose(adDocDesc* state, tag_VYR_STORAGE* storage)
{
    // The storage is closed before the file beneath it is removed; a null storage answers 0, but
    // the file still goes.
    int r = storage ? VYR_2OLEclose(storage) : 0;
    removeTemp(state);
    return r;
}
