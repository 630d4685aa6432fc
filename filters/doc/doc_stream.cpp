// Stream access: the document model names a stream by its kind and reads
// byte ranges; the back end behind the kinds is chosen when the document is
// opened.
//
// Two back ends have this shape: the outside compound-file functions
// (VYR_2OLE*) for a document opened without a password or handed over as a
// storage, and the decrypting compound file of the decryption layer
// (MsOleCompFile) for a document opened with a password, whose encrypted
// streams come back already decrypted, each held whole in memory. The
// password is checked by the first decrypting open, that of "WordDocument";
// the layer's error lands in OpenError, where error 7 (wrong password)
// turns that open into 3001 and any other error into 3002.
//
// The layer decrypts the methods of little-endian Word 97-2003 documents
// only. Any other document opened with a password is read as stored, and
// the model refuses it when it says it is encrypted (3001), exactly as
// without a password.
#include "doc_internal.h"

#include "MsOleCompFile.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

using icu::UnicodeString;
using MsOleCompNS::MsOleCompError;
using MsOleCompNS::MsOleCompFile;
using MsOleCompNS::ZtOleCompStream;
using MsOleCompNS::ZtOleDirInfo;
using MsOleCompNS::ZtOleDirPath;

namespace vyrdoc {

namespace {

// Requests go down in large pieces; both back ends take any count.
constexpr uint64_t kReadPiece = 1u << 24;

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
        while (done < n) {
            uint64_t want = std::min<uint64_t>(n - done, kReadPiece);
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

// A stream of the decrypting compound file: a decrypted copy in memory, or
// the stream as stored.
class LayerStream : public DocStream
{
public:
    LayerStream(const MsOleCompFile* file, ZtOleCompStream* s, int number)
        : file_(file), s_(s), number_(number)
    {}
    ~LayerStream() override { file_->OLEcloseStream(s_); }

    int64_t size() const override
    {
        int n = s_->GetStreamSize();
        return n < 0 ? 0 : n;
    }
    int number() const override { return number_; }

    int64_t readAt(uint64_t offset, void* buf, uint64_t n) override
    {
        // The size is an int, so every offset inside the stream is one too.
        if (offset > static_cast<uint64_t>(size()))
            return -1;
        uint8_t* out = static_cast<uint8_t*>(buf);
        uint64_t done = 0;
        try {
            if (s_->OLEseek(static_cast<int>(offset), 0) != static_cast<int>(offset))
                return -1;
            while (done < n) {
                uint64_t want = std::min<uint64_t>(n - done, kReadPiece);
                int got = s_->OLEread(out + done, static_cast<unsigned>(want));
                if (got <= 0)
                    break;
                done += static_cast<uint64_t>(got);
                if (static_cast<uint64_t>(got) < want)
                    break;
            }
        } catch (const MsOleCompError&) {
            return -1;
        }
        return static_cast<int64_t>(done);
    }

private:
    const MsOleCompFile* file_;
    ZtOleCompStream* s_;
    int number_;
};

// Whether the root storage holds a stream of exactly this name (empty
// streams included), as VYR_2OLEopenStream would find it.
bool hasRootStream(const MsOleCompFile& file, const char* name)
{
    long index = file.findChild(nullptr, UnicodeString::fromUTF8(name), true);
    const ZtOleDirInfo* entry = index >= 0 ? file.getDirInfo(index) : nullptr;
    return entry && entry->type == ZtOleDirInfo::TYPE_STREAM;
}

bool validKind(int kind)
{
    return kind == kStreamMain || kind == kStreamData || kind == kStreamTable;
}

} // namespace

bool IsLittleEndianWord97(const MsOleCompFile& file)
{
    ZtOleDirPath path = {1, {"WordDocument", nullptr, nullptr, nullptr}};
    ZtOleCompStream* s = file.openPlainStream(&path);
    if (!s)
        return false;
    unsigned char id[2] = {0, 0};
    bool yes = s->OLEread(id, 2) == 2 && id[0] == 0xEC && id[1] == 0xA5;
    file.OLEcloseStream(s);
    return yes;
}

int OLE_open(BIGBUS* b, const char* path, const char* password)
{
    b->Storage = nullptr;
    b->OwnStorage = false;
    b->UseDecrypter = 0;
    if (password && *password) {
        std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_WORD));
        file->setPassword(UnicodeString::fromUTF8(password));
        if (!file->OLEopen(path))
            return QF_ERR_FORMAT;
        b->UseDecrypter = IsLittleEndianWord97(*file) ? 1 : 0;
        const bool drm = hasRootStream(*file, "\tDRMContent");
        b->Decrypter = file.release();
        // A rights-managed document is refused whichever back end reads it.
        return drm ? QF_ACCESS_DENIED : QF_OK;
    }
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
    if (b->Storage && b->OwnStorage) {
        VYR_2OLEReportCut(b->Storage, b->Callback, b->Fen, kEngineTag, b->Option, b->LogHandle);
        result = VYR_2OLEclose(b->Storage);
    }
    b->Storage = nullptr;
    b->OwnStorage = false;
    if (b->Decrypter) {
        delete b->Decrypter;
        b->Decrypter = nullptr;
        result = 1;
    }
    b->UseDecrypter = 0;
    return result;
}

tag_VYR_STORAGE* OLE_objectRoot(BIGBUS* b)
{
    // The objects of a password-opened document are not encrypted: they
    // reach the dispatcher as storages of the outside functions, from a
    // second open of the same file.
    if (!b->Storage && b->Decrypter && !b->InPath.empty()) {
        b->Storage = VYR_2OLEopen(b->InPath.c_str());
        b->OwnStorage = b->Storage != nullptr;
    }
    return b->Storage;
}

bool OLE_openStream(BIGBUS* b, int kind, const char* name)
{
    if (!validKind(kind))
        return false;
    OLE_closeStream(b, kind);
    b->OpenError = 0;
    if (b->Decrypter) {
        ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
        ZtOleCompStream* s = nullptr;
        try {
            s = b->UseDecrypter ? b->Decrypter->OLEopenStream(&path)
                                : b->Decrypter->openPlainStream(&path);
        } catch (const MsOleCompError& e) {
            b->OpenError = e.getCode();
            return false;
        }
        if (!s)
            return false;
        try {
            b->Streams[kind] = new LayerStream(b->Decrypter, s, kind);
        } catch (...) {
            b->Decrypter->OLEcloseStream(s);
            throw;
        }
        return true;
    }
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

uint32_t GetStreamLength(int kind, BIGBUS* b)
{
    // Compound-file streams hold at most 2^31 - 1 bytes.
    return static_cast<uint32_t>(OLE_getStreamSize(b, kind));
}

int64_t VYR_GetFileSize(BIGBUS* b)
{
    return VYR_GetFileSizeByPath(b->InPath.c_str());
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
