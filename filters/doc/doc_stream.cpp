// Stream access: the document model names a stream by its kind and reads
// byte ranges; the back end behind the kinds is chosen when the document is
// opened.
//
// Two back ends have this shape: the outside compound-file functions
// (VYR_2OLE*) for a document opened without a password or handed over as a
// storage, and the decrypting compound file of the decryption layer for a
// document opened with a password, whose encrypted streams come back
// already decrypted. The decryption layer is not linked into this build, so
// a document given with a password is opened through the outside functions
// as well: a plain document converts as without a password, and an
// encrypted one is refused with 3001 when its FIB is read (ReadFIB),
// exactly as a wrong password would be. The decrypting back end plugs in as
// a second DocStream implementation selected by OLE_open; its stream-open
// errors land in OpenError, where error 7 (wrong password) turns the open of
// "WordDocument" into 3001.
#include "doc_internal.h"

#include <algorithm>
#include <climits>
#include <new>

namespace vyrdoc {

namespace {

// A stream of the outside compound-file functions.
class OutsideStream : public DocStream
{
public:
    explicit OutsideStream(VYR_2STREAM_STRUCT* s) : s_(s) {}
    ~OutsideStream() override { VYR_2OLEcloseStream(s_); }

    int64_t size() const override { return s_->Size < 0 ? 0 : s_->Size; }
    int number() const override { return s_->Number; }

    int64_t readAt(uint64_t offset, void* buf, uint64_t n) override
    {
        if (offset > static_cast<uint64_t>(size()))
            return -1;
        if (offset != pos_) {
            if (VYR_2OLEseekStream(s_, static_cast<long>(offset), 0) != static_cast<int>(offset))
                return -1;
            pos_ = offset;
        }
        uint8_t* out = static_cast<uint8_t*>(buf);
        uint64_t done = 0;
        // Large requests go down in large pieces; the runtime takes any count.
        while (done < n) {
            uint64_t want = std::min<uint64_t>(n - done, 1u << 24);
            int got = VYR_2OLEreadStream(s_, out + done, static_cast<long>(want));
            if (got <= 0)
                break;
            done += static_cast<uint64_t>(got);
            pos_ += static_cast<uint64_t>(got);
            if (static_cast<uint64_t>(got) < want)
                break;
        }
        return static_cast<int64_t>(done);
    }

private:
    VYR_2STREAM_STRUCT* s_;
    uint64_t pos_ = 0;
};

bool validKind(int kind)
{
    return kind == kStreamMain || kind == kStreamData || kind == kStreamTable;
}

} // namespace

int OLE_open(BIGBUS* b, const char* path, const char* password)
{
    b->Storage = nullptr;
    b->OwnStorage = false;
    b->UseDecrypter = 0;
    // With a password the decrypting compound file belongs here; until the
    // decryption layer is linked in, the outside functions serve both cases
    // (see the top of this file).
    (void)password;
    b->Storage = VYR_2OLEopen(path);
    if (!b->Storage)
        return QF_ERR_FORMAT;
    b->OwnStorage = true;
    if (VYR_2STREAM_STRUCT* drm = VYR_2OLEopenStream(b->Storage, "\tDRMContent")) {
        VYR_2OLEcloseStream(drm);
        return QF_ACCESS_DENIED;
    }
    return QF_OK;
}

int OLE_close(BIGBUS* b)
{
    for (int kind : {kStreamData, kStreamTable, kStreamMain})
        OLE_closeStream(b, kind);
    int result = 1;
    if (b->Storage && b->OwnStorage)
        result = VYR_2OLEclose(b->Storage);
    b->Storage = nullptr;
    b->OwnStorage = false;
    return result;
}

bool OLE_openStream(BIGBUS* b, int kind, const char* name)
{
    if (!validKind(kind))
        return false;
    OLE_closeStream(b, kind);
    b->OpenError = 0;
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(b->Storage, name);
    if (!s)
        return false;
    try {
        b->Streams[kind] = new OutsideStream(s);
    } catch (...) {
        VYR_2OLEcloseStream(s);
        throw;
    }
    return true;
}

void OLE_closeStream(BIGBUS* b, int kind)
{
    if (!validKind(kind) || !b->Streams[kind])
        return;
    vyr_logfprintf(b->Option, b->LogHandle, "close Stream %d\r\n", b->Streams[kind]->number());
    delete b->Streams[kind];
    b->Streams[kind] = nullptr;
}

int64_t OLE_getStreamSize(BIGBUS* b, int kind)
{
    return validKind(kind) && b->Streams[kind] ? b->Streams[kind]->size() : 0;
}

bool isStream(const BIGBUS* b, int kind)
{
    return validKind(kind) && b->Streams[kind];
}

bool checkStmTbl(const BIGBUS* b)
{
    return isStream(b, kStreamTable);
}

int ReadInto(BIGBUS* b, int kind, uint64_t offset, uint64_t n, uint8_t* out)
{
    if (!isStream(b, kind))
        return QF_ERR_READ;
    DocStream* s = b->Streams[kind];
    uint64_t size = static_cast<uint64_t>(s->size());
    if (offset > size || n > size - offset)
        return QF_ERR_READ;
    if (n == 0)
        return QF_OK;
    int64_t got = s->readAt(offset, out, n);
    return got == static_cast<int64_t>(n) ? QF_OK : QF_ERR_READ;
}

int ReadBuf(BIGBUS* b, int kind, uint64_t offset, uint64_t n, std::vector<uint8_t>& out)
{
    // The range is checked before anything is allocated for it: a length
    // read from a damaged file must not size a buffer.
    if (!isStream(b, kind))
        return QF_ERR_READ;
    uint64_t size = static_cast<uint64_t>(b->Streams[kind]->size());
    if (offset > size || n > size - offset)
        return QF_ERR_READ;
    out.resize(n);
    return ReadInto(b, kind, offset, n, out.data());
}

} // namespace vyrdoc
