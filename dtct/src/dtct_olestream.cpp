// Stream access of the compound-file detectors, through the runtime's
// storage functions. Whole streams are read only when the size rule allows:
// a directory entry may claim any size, the file holds no more than itself.
#include "dtct_internal.h"

#include <cstring>

// Opens named streams and storages of a compound file, to read a stream whole, to read only its
// first bytes, or just to learn that it exists. Handles are closed before the functions return. A
// whole read checks the stated size before it allocates, then hands the buffer to the caller's
// OleBytes, which frees it when destroyed.
OleBytes::~OleBytes()
{
    if (data)
        VYR_free(data);
}

int64_t wholeStreamLimit(const KvFileDetect* ctx)
{
    const VYR_DTCTFILE* f = ctx->state ? ctx->state->file : nullptr;
    // The input file's own size is the limit only for a file of kind 0; otherwise, or with no
    // file, the fixed limit applies.
    return f && f->kind == 0 ? ctx->fileSize : kMaxWholeStream;
}

bool sizeRuleAllows(const KvFileDetect* ctx, int64_t size)
{
    return size > 0 && size <= wholeStreamLimit(ctx);
}

OleRead readWholeStream(const KvFileDetect* ctx, tag_VYR_STORAGE* storage, const char* name,
                        OleBytes& out)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, name);
    if (!s)
        return kOleMissing;
    const int64_t size = s->Size;
    if (!sizeRuleAllows(ctx, size)) {
        VYR_2OLEcloseStream(s);
        return kOleSkipped;
    }
    // The old pointer is overwritten unfreed, so out must come in empty.
    out.data = static_cast<unsigned char*>(VYR_malloc(static_cast<size_t>(size)));
    if (!out.data) {
        VYR_2OLEcloseStream(s);
        return kOleNoMemory;
    }
    const int got = VYR_2OLEreadStream(s, out.data, static_cast<long>(size));
    VYR_2OLEcloseStream(s);
    if (got != size)
        return kOleFailed;
    out.size = size;
    return kOleRead;
}

int readStreamHead(tag_VYR_STORAGE* storage, const char* name, unsigned char* buf, int n)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, name);
    if (!s)
        return -1;
    // After a short read the tail of buf holds zeros, not leftovers.
    std::memset(buf, 0, static_cast<size_t>(n));
    const int got = VYR_2OLEreadStream(s, buf, n);
    VYR_2OLEcloseStream(s);
    return got;
}

bool hasStream(tag_VYR_STORAGE* storage, const char* name)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, name);
    if (!s)
        return false;
    VYR_2OLEcloseStream(s);
    return true;
}

bool hasOleStorage(tag_VYR_STORAGE* storage, const char* name)
{
    tag_VYR_STORAGE* s = VYR_2OLEopenStorage(storage, name);
    if (!s)
        return false;
    VYR_2OLEcloseStorage(s);
    return true;
}
