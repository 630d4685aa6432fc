// The compound-file functions VYR_2OLE* on the compound-file reader.
//
// Every handle holds a reference to the one open file; the file (and its
// descriptor) goes when the last handle is closed, whatever the order of
// the closes. Names are matched exactly: detection tells "Contents" from
// "CONTENTS", so the reader's case-insensitive lookup is not used here.
#include "vyr_comm.h"

#include "ZtOleCompFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using OleCompNS::ZtOleCompFile;
using OleCompNS::ZtOleCompStream;
using OleCompNS::ZtOleDirInfo;

namespace {

// Owns the open compound file on behalf of all handles made from it. It deletes itself on the last
// release(), so it must live on the heap, and nobody may touch it after giving up their reference.
class SharedFile
{
public:
    ZtOleCompFile file;
    // Kept here rather than in a handle, so the damage is reported once per file, whichever
    // storage is asked.
    bool cutReported = false;

    void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    // Starts at 1 for the creator; VYR_2OLEopen passes that reference on to the root handle.
    std::atomic<int> refs_{1};
};

// What VYR_2STREAM_STRUCT::Impl points to. It accounts for one reference on shared, which keeps
// the file alive while the stream is open.
struct StreamImpl {
    SharedFile* shared;
    ZtOleCompStream* stream;
};

// Exceptions (memory) never cross into a C caller.
template <class T, class F> T guarded(T failure, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

} // namespace

// The opaque storage handle.
struct tag_VYR_STORAGE {
    int32_t Number;     // the storage's number in the file's directory (root 0)
    SharedFile* shared; // one reference
    std::vector<long> children;
    bool childrenListed;
};

namespace {

const ZtOleDirInfo* entryOf(const tag_VYR_STORAGE* storage)
{
    return storage->shared->file.getDirInfo(storage->Number);
}

// Looks among the children of this storage and returns the directory number, or -1 when the
// storage has no entry of its own.
long findExact(tag_VYR_STORAGE* storage, const char* name)
{
    const ZtOleDirInfo* parent = entryOf(storage);
    if (!parent)
        return -1;
    return storage->shared->file.findChild(parent, icu::UnicodeString::fromUTF8(name), true);
}

// Takes no reference itself: the caller must supply the one that the new handle will give back on
// closing.
tag_VYR_STORAGE* newStorage(SharedFile* shared, long number)
{
    tag_VYR_STORAGE* s = new tag_VYR_STORAGE;
    s->Number = static_cast<int32_t>(number);
    s->shared = shared;
    s->childrenListed = false;
    return s;
}

// Copies UTF-8 text into a buffer of size bytes without cutting a character.
void copyUtf8(const std::string& text, char* out, int size)
{
    // One byte is reserved for the terminator, so size must be at least 1. The loop then backs off
    // while the first dropped byte is a continuation byte. For 61 C3 A9 and size 3, n starts at 2,
    // sees A9, falls to 1, sees C3 and stops, so only "a" is copied.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

extern "C" {

tag_VYR_STORAGE* VYR_2OLEopen(const char* path)
{
    if (!path)
        return nullptr;
    return guarded<tag_VYR_STORAGE*>(nullptr, [&]() -> tag_VYR_STORAGE* {
        SharedFile* shared = new SharedFile;
        // A file without a root entry is refused here, since the root handle stands for directory
        // number 0.
        if (!shared->file.OLEopen(path) || !shared->file.getDirInfo(0)) {
            shared->release();
            return nullptr;
        }
        // The handle does not exist yet if its allocation throws, so the first reference must be
        // dropped here; guarded() then turns the exception into null.
        try {
            return newStorage(shared, 0);
        } catch (...) {
            shared->release();
            throw;
        }
    });
}

tag_VYR_STORAGE* VYR_2OLEopenStorage(tag_VYR_STORAGE* storage, const char* name)
{
    if (!storage || !name)
        return nullptr;
    return guarded<tag_VYR_STORAGE*>(nullptr, [&]() -> tag_VYR_STORAGE* {
        long index = findExact(storage, name);
        const ZtOleDirInfo* e = storage->shared->file.getDirInfo(index);
        // A name that belongs to a stream is refused.
        if (!e || e->type != ZtOleDirInfo::TYPE_STORAGE)
            return nullptr;
        // The handle is made before the reference is counted, so an allocation that throws leaves
        // the count as it was.
        tag_VYR_STORAGE* child = newStorage(storage->shared, index);
        storage->shared->addRef();
        return child;
    });
}

VYR_2STREAM_STRUCT* VYR_2OLEopenStream(tag_VYR_STORAGE* storage, const char* name)
{
    if (!storage || !name)
        return nullptr;
    return guarded<VYR_2STREAM_STRUCT*>(nullptr, [&]() -> VYR_2STREAM_STRUCT* {
        long index = findExact(storage, name);
        if (index < 0)
            return nullptr;
        ZtOleCompStream* s = storage->shared->file.openStreamAt(index, true);
        if (!s)
            return nullptr;
        // Both allocations are of the non-throwing kind because a stream is already open: an
        // exception would leave this function without closing it. They are checked together, and
        // deleting the one that is null does no harm.
        VYR_2STREAM_STRUCT* h = new (std::nothrow) VYR_2STREAM_STRUCT;
        StreamImpl* impl = new (std::nothrow) StreamImpl{storage->shared, s};
        if (!h || !impl) {
            delete h;
            delete impl;
            storage->shared->file.OLEcloseStream(s);
            return nullptr;
        }
        // Clears the public structure so that fields not set below read as zero.
        std::memset(h, 0, sizeof *h);
        h->Impl = impl;
        h->Number = static_cast<int32_t>(index);
        h->Size = s->GetStreamSize();
        // Counted last, after the failure paths, which therefore have no reference to give back.
        storage->shared->addRef();
        return h;
    });
}

int VYR_2OLEreadStream(VYR_2STREAM_STRUCT* stream, void* buffer, long count)
{
    if (!stream || !stream->Impl || !buffer || count <= 0)
        return 0;
    ZtOleCompStream* s = static_cast<StreamImpl*>(stream->Impl)->stream;
    // No stream is larger than INT_MAX bytes, so neither is what one call reads.
    const long want = std::min<long>(count, INT_MAX);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    long done = 0;
    // One OLEread may deliver less than asked, so the loop goes on until the request is met or a
    // call yields nothing. An error after some data still returns the bytes read so far.
    while (done < want) {
        int n = s->OLEread(out + done, static_cast<unsigned>(want - done));
        if (n <= 0)
            break;
        done += n;
    }
    return static_cast<int>(done);
}

// Whence 0, 1 and 2 count from the start, the current position and the end. A target before the
// start fails with -1, while one past the end is pulled back to it: in a stream of 100 bytes,
// whence 2 with offset 20 gives 120 and lands on 100, but offset -120 gives -20 and fails.
int VYR_2OLEseekStream(VYR_2STREAM_STRUCT* stream, long offset, int whence)
{
    if (!stream || !stream->Impl)
        return -1;
    ZtOleCompStream* s = static_cast<StreamImpl*>(stream->Impl)->stream;
    const int64_t size = s->GetStreamSize();
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        // Widened before the addition, so the sum is not formed in the narrower type of the
        // position.
        target = static_cast<int64_t>(s->OLEtell()) + offset;
        break;
    case 2:
        target = size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    target = std::min(target, size);
    if (size == 0)
        return 0; // nothing to position on: the only position is 0
    return s->OLEseek(static_cast<int>(target), 0);
}

int VYR_2OLEcloseStream(VYR_2STREAM_STRUCT* stream)
{
    if (!stream)
        return 0;
    if (StreamImpl* impl = static_cast<StreamImpl*>(stream->Impl)) {
        // The stream must be closed before the reference is released, because release() may delete
        // the file object that closes it.
        impl->shared->file.OLEcloseStream(impl->stream);
        impl->shared->release();
        delete impl;
    }
    delete stream;
    return 1;
}

// Gives back only this handle's reference. Child storages and streams opened through it hold their
// own and stay usable.
int VYR_2OLEcloseStorage(tag_VYR_STORAGE* storage)
{
    if (!storage)
        return 0;
    storage->shared->release();
    delete storage;
    return 1;
}

int VYR_2OLEclose(tag_VYR_STORAGE* storage)
{
    return VYR_2OLEcloseStorage(storage);
}

// The buffer must have room for 16 bytes; it is left untouched when the result is 0.
int VYR_2OLEGetClassID(tag_VYR_STORAGE* storage, unsigned char* clsid16)
{
    if (!storage || !clsid16)
        return 0;
    const ZtOleDirInfo* e = entryOf(storage);
    if (!e)
        return 0;
    std::memcpy(clsid16, e->clsid, 16);
    return 1;
}

// Callers count index up from 0 until the result is 0. Either output may be null, and size matters
// only when name is given.
int VYR_2OLEenumChild(tag_VYR_STORAGE* storage, int index, char* name, int size, int* type)
{
    if (!storage || index < 0 || (name && size <= 0))
        return 0;
    return guarded<int>(0, [&]() -> int {
        const ZtOleCompFile& f = storage->shared->file;
        // The directory is walked on the first call only, and later calls index the stored list. A
        // flag is used rather than a test for an empty list, so a storage without children is not
        // walked again each time.
        if (!storage->childrenListed) {
            const ZtOleDirInfo* e = entryOf(storage);
            if (e)
                f.listChildren(e, storage->children);
            storage->childrenListed = true;
        }
        if (static_cast<size_t>(index) >= storage->children.size())
            return 0;
        const ZtOleDirInfo* child = f.getDirInfo(storage->children[static_cast<size_t>(index)]);
        if (!child)
            return 0;
        if (name) {
            std::string utf8;
            child->name.toUTF8String(utf8);
            copyUtf8(utf8, name, size);
        }
        if (type)
            *type = child->type;
        return 1;
    });
}

// Returns 1 only for the call that makes the report. Since lookupsCut() reflects the lookups done
// so far, a call that found nothing does not settle the matter for later ones.
int VYR_2OLEReportCut(tag_VYR_STORAGE* storage, OleErrCallback cb, const FEN* fen,
                      const char* engineTag, uint32_t option, FILE* log)
{
    static const char kMessage[] =
        "The directory of the compound file is damaged: the walk of its entries stopped at "
        "its budget, and some streams or storages were not read.";
    if (!storage || storage->shared->cutReported || !storage->shared->file.lookupsCut())
        return 0;
    // Set before the report goes out, so a call made from within the callback does not report
    // again.
    storage->shared->cutReported = true;
    // The log line depends on the caller's option word; the report through the callback below is
    // made regardless of it.
    vyr_logfprintf(option, log, "%s\r\n", kMessage);
    VYR_ReportTextCut(cb, fen, engineTag, kMessage);
    return 1;
}

} // extern "C"
