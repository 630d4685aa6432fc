// Compound-file access and the format check.
//
// Two ways read the same file: the outside compound-file functions
// (VYR_2OLE*) whenever no password was given, and the decrypting compound
// file of the decryption layer (MsOleCompFile with the PowerPoint
// decryptor) when one was. The walk opens, seeks, reads and closes one
// stream at a time through the members below and never knows which way is
// in use. Reads are served from a few cached pages of the stream: the walk
// reads records of a few places at a time (the slide list lies apart from
// the slides), so that its many small reads cost a copy each instead of an
// outside read, and memory stays a few pages whatever the stream's size.
#include "ppt_internal.h"

#include "MsOleCompFile.h"
#include "ZtOleSummaryInformation.h"

#include <algorithm>
#include <memory>

using icu::UnicodeString;
using MsOleCompNS::MsOleCompFile;
using MsOleCompNS::ZtOleCompStream;
using MsOleCompNS::ZtOleDirInfo;
using MsOleCompNS::ZtOleDirPath;
using OleCompNS::ZtOleCompFile;
using OleCompNS::ZtOleSummaryInformation;

namespace vyrppt {

namespace {

// The directory entry of that exact name among the children of parent
// (the root when null) and of that type, or null.
const ZtOleDirInfo* childEntry(const MsOleCompFile* file, const ZtOleDirInfo* parent,
                               const char* name, int type)
{
    long index = file->findChild(parent, UnicodeString::fromUTF8(name), true);
    const ZtOleDirInfo* e = index >= 0 ? file->getDirInfo(index) : nullptr;
    return e && e->type == type ? e : nullptr;
}

void streamOpened(PPTBUS* b)
{
    int stated = b->decrypting ? b->msStream->GetStreamSize() : b->oleStream->Size;
    b->streamSize = stated > 0 ? static_cast<uint64_t>(stated) : 0;
    b->streamPos = 0;
    b->streamOpen = true;
    for (StreamPage& p : b->pages)
        p.len = 0, p.start = UINT64_MAX;
    b->lastPage = nullptr;
}

// Reads up to n bytes at offset of the open stream on whichever way is open.
size_t backendRead(PPTBUS* b, uint64_t offset, uint8_t* out, size_t n)
{
    size_t done = 0;
    if (b->decrypting) {
        if (b->msStream->OLEseek(static_cast<int>(offset), 0) != static_cast<int>(offset))
            return 0;
        while (done < n) {
            int got = b->msStream->OLEread(out + done, static_cast<unsigned>(n - done));
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        return done;
    }
    if (VYR_2OLEseekStream(b->oleStream, static_cast<long>(offset), 0) != static_cast<int>(offset))
        return 0;
    while (done < n) {
        int got = VYR_2OLEreadStream(b->oleStream, out + done, static_cast<long>(n - done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// The cached page of the stream that holds offset (read on first use, the
// least recently used page making room); null past what the stream really
// holds. A page that comes short marks the real end of the stream, which
// from then on is its size.
const StreamPage* pageAt(PPTBUS* b, uint64_t offset)
{
    if (offset >= b->streamSize)
        return nullptr;
    StreamPage* last = b->lastPage;
    if (last && offset >= last->start && offset < last->start + last->len)
        return last;
    const uint64_t start = offset - offset % kStreamPage;
    StreamPage* victim = &b->pages[0];
    for (StreamPage& p : b->pages) {
        if (p.start == start && p.len > 0) {
            p.used = ++b->pageClock;
            b->lastPage = &p;
            return offset < p.start + p.len ? &p : nullptr;
        }
        if (p.used < victim->used)
            victim = &p;
    }
    if (!victim->data)
        victim->data.reset(new uint8_t[kStreamPage]);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kStreamPage, b->streamSize - start));
    victim->start = start;
    victim->len = backendRead(b, start, victim->data.get(), want);
    victim->used = ++b->pageClock;
    b->lastPage = victim;
    if (victim->len < want)
        b->streamSize = start + victim->len; // the chain ends before the stated size
    return offset < start + victim->len ? victim : nullptr;
}

// A stream of the outside compound-file functions, served to the summary
// reader, which reads the streams of a compound file of its own.
class OutsideStream : public ZtOleCompStream
{
public:
    OutsideStream(const ZtOleCompFile* f, VYR_2STREAM_STRUCT* s) : ZtOleCompStream(f), s_(s) {}
    ~OutsideStream() override { VYR_2OLEcloseStream(s_); }
    int OLEseek(int offset, int whence) override
    {
        return VYR_2OLEseekStream(s_, whence == 2 ? -offset : offset, whence);
    }
    int OLEtell() override { return VYR_2OLEseekStream(s_, 0, 1); }
    int OLEread(unsigned char* buffer, unsigned count) override
    {
        unsigned done = 0;
        while (done < count) {
            int got = VYR_2OLEreadStream(s_, buffer + done, static_cast<long>(count - done));
            if (got <= 0)
                break;
            done += static_cast<unsigned>(got);
        }
        return static_cast<int>(done);
    }
    int GetStreamSize() const override { return s_->Size > 0 ? s_->Size : 0; }

private:
    VYR_2STREAM_STRUCT* s_;
};

// The streams of one storage of the outside functions, by name.
class OutsideStorage : public ZtOleCompFile
{
public:
    explicit OutsideStorage(tag_VYR_STORAGE* storage) : storage_(storage) {}
    using ZtOleCompFile::OLEopenStream;
    ZtOleCompStream* OLEopenStream(const ZtOleDirPath* path) const override
    {
        if (!path || path->count != 1)
            return nullptr;
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage_, path->names[0]);
        if (!s)
            return nullptr;
        try {
            return new OutsideStream(this, s);
        } catch (...) {
            VYR_2OLEcloseStream(s);
            throw;
        }
    }

private:
    tag_VYR_STORAGE* storage_;
};

// The code page the summary of the file (or of the storage) names; -1
// when it names none.
int summaryCodePage(ZtOleCompFile* file)
{
    // A summary that cannot be read (a decrypting file may refuse it)
    // names nothing; a set cut short still gives its code page.
    try {
        ZtOleSummaryInformation si;
        si.initSummaryInformation(file);
        return si.getCodePage();
    } catch (...) {
        return -1;
    }
}

int summaryCodePage(tag_VYR_STORAGE* storage)
{
    if (!storage)
        return -1;
    OutsideStorage file(storage);
    return summaryCodePage(&file);
}

// The 8-bit set of a PowerPoint 95 document's code page: one of the
// Windows sets of one-byte text, or of two-byte East Asian text; null for
// any other (Unicode, Macintosh, OEM), which names no set the text atoms
// are written in.
const char* setOfCodePage(int codePage)
{
    static const char* const kWindows[] = {"windows-1250", "windows-1251", "windows-1252",
                                           "windows-1253", "windows-1254", "windows-1255",
                                           "windows-1256", "windows-1257", "windows-1258"};
    if (codePage >= 1250 && codePage <= 1258)
        return kWindows[codePage - 1250];
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "WINDOWS31J";
    case 936:
        return "ChineseGBK";
    case 949:
        return "KoreanKSC";
    case 950:
        return "ChineseBIG5";
    default:
        return nullptr;
    }
}

// The set the document's summary names, looked for in the storage that
// holds the document, then at the root.
const char* documentSet95(PPTBUS* b)
{
    if (b->decrypting)
        return setOfCodePage(summaryCodePage(b->msFile));
    const char* set = setOfCodePage(summaryCodePage(b->oleStorage));
    if (!set && b->oleRoot && b->oleRoot != b->oleStorage)
        set = setOfCodePage(summaryCodePage(b->oleRoot));
    return set;
}

// The 8-bit set of the caller's language, for a deck that names none.
const char* languageSet95(int langCode)
{
    switch (langCode) {
    case 1000:
        return "ISO-8859-1";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default: // 2000, and 65535 for no detected language
        return "WINDOWS31J";
    }
}

// A "Current User" of at least 16 bytes whose header token is that of an
// encrypted presentation.
constexpr uint32_t kTokenPlain = 0xE391C05F;
constexpr uint32_t kTokenSwapped = 0x5FC091E3;
constexpr uint32_t kTokenEncrypted = 0xF3D1C4DF;

} // namespace

PPTBUS::~PPTBUS()
{
    OLE_closeStream();
    OLE_closeStorage();
    OLE_close();
    if (outFile && !outFileBorrowed)
        VYR_FileClose(outFile);
    outFile = nullptr;
}

int PPTBUS::OLE_open(const char* path, const char* password)
{
    oleRoot = nullptr;
    if (password && *password) {
        std::unique_ptr<MsOleCompFile> file(new MsOleCompFile(MsOleCompNS::MS_FILE_POWERPOINT));
        file->setPassword(UnicodeString::fromUTF8(password));
        if (!file->OLEopen(path))
            return QF_ERR_FORMAT;
        // A rights-managed presentation is refused whichever way reads it:
        // its content is not in the streams the walk reads.
        const bool drm = childEntry(file.get(), nullptr, "\tDRMContent", ZtOleDirInfo::TYPE_STREAM);
        msFile = file.release();
        decrypting = 1;
        return drm ? QF_ACCESS_DENIED : QF_OK;
    }
    decrypting = 0;
    oleRoot = VYR_2OLEopen(path);
    if (!oleRoot)
        return QF_ERR_FORMAT;
    oleStorage = oleRoot;
    if (VYR_2STREAM_STRUCT* drm = VYR_2OLEopenStream(oleRoot, "\tDRMContent")) {
        VYR_2OLEcloseStream(drm);
        return QF_ACCESS_DENIED;
    }
    return QF_OK;
}

bool PPTBUS::OLE_close()
{
    OLE_closeStream();
    if (msFile) {
        delete msFile;
        msFile = nullptr;
        return true;
    }
    bool ok = true;
    if (oleRoot) {
        VYR_2OLEReportCut(oleRoot, errCallback, fen, kEngineTag, option, logHandle);
        ok = VYR_2OLEclose(oleRoot) != 0;
        if (oleStorage == oleRoot)
            oleStorage = nullptr;
        oleRoot = nullptr;
    }
    return ok;
}

bool PPTBUS::OLE_openStream(const char* name)
{
    if (decrypting) {
        if (!childEntry(msFile, nullptr, name, ZtOleDirInfo::TYPE_STREAM))
            return false;
        ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
        msStream = msFile->OLEopenStream(&path);
        if (!msStream)
            return false;
    } else {
        oleStream = VYR_2OLEopenStream(oleRoot, name);
        if (!oleStream)
            return false;
    }
    streamOpened(this);
    return true;
}

bool PPTBUS::OLE_openStorageStream(const char* storage, const char* stream, int* dual)
{
    OLE_closeStream();
    *dual = 0;
    if (decrypting) {
        // Without a name the storage in use is the one found before: the
        // walk reads all streams of a dual-storage file from that storage.
        const char* use = storage ? storage : (dualName.empty() ? nullptr : dualName.c_str());
        const ZtOleDirInfo* st =
            use ? childEntry(msFile, nullptr, use, ZtOleDirInfo::TYPE_STORAGE) : nullptr;
        if (storage) {
            dualName = st ? storage : "";
            *dual = st ? 1 : 0;
        }
        if (!childEntry(msFile, st, stream, ZtOleDirInfo::TYPE_STREAM))
            return false;
        ZtOleDirPath path = {st ? 2 : 1,
                             {st ? use : stream, st ? stream : nullptr, nullptr, nullptr}};
        msStream = msFile->OLEopenStream(&path);
        if (!msStream)
            return false;
        streamOpened(this);
        return true;
    }
    if (storage) {
        if (storageOpened)
            OLE_closeStorage();
        tag_VYR_STORAGE* st = VYR_2OLEopenStorage(oleRoot, storage);
        if (st) {
            oleStorage = st;
            storageOpened = true;
            *dual = 1;
        } else {
            oleStorage = oleRoot;
        }
    }
    oleStream = VYR_2OLEopenStream(oleStorage, stream);
    if (!oleStream)
        return false;
    streamOpened(this);
    return true;
}

bool PPTBUS::OLE_closeStorage()
{
    if (decrypting || !storageOpened)
        return true;
    bool ok = VYR_2OLEcloseStorage(oleStorage) != 0;
    storageOpened = false;
    oleStorage = oleRoot;
    return ok;
}

bool PPTBUS::OLE_closeStream()
{
    streamOpen = false;
    streamSize = streamPos = 0;
    if (msStream) {
        msFile->OLEcloseStream(msStream);
        msStream = nullptr;
        return true;
    }
    if (oleStream) {
        bool ok = VYR_2OLEcloseStream(oleStream) != 0;
        oleStream = nullptr;
        return ok;
    }
    return true;
}

int64_t PPTBUS::OLE_seekStream(int64_t offset, int origin)
{
    if (!streamOpen)
        return -1;
    int64_t base = origin == 0   ? 0
                   : origin == 1 ? static_cast<int64_t>(streamPos)
                   : origin == 2 ? static_cast<int64_t>(streamSize)
                                 : -1;
    if (base < 0 || offset < -base)
        return -1;
    uint64_t target = static_cast<uint64_t>(base + offset);
    streamPos = std::min(target, streamSize);
    return static_cast<int64_t>(streamPos);
}

bool PPTBUS::seekTo(uint64_t offset)
{
    if (!streamOpen)
        return false;
    streamPos = std::min(offset, streamSize);
    return true;
}

size_t PPTBUS::OLE_readStream(void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (streamOpen && done < count) {
        const StreamPage* p = pageAt(this, streamPos);
        if (!p)
            break;
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(count - done, p->start + p->len - streamPos));
        std::memcpy(out + done, p->data.get() + (streamPos - p->start), n);
        done += n;
        streamPos += n;
    }
    return done;
}

bool PPTBUS::reaches(uint64_t end)
{
    return end == 0 || (end <= streamSize && pageAt(this, end - 1) != nullptr);
}

bool HasStream(PPTBUS* b, tag_VYR_STORAGE* storage, const char* name)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, name);
    if (!s)
        return false;
    VYR_2OLEcloseStream(s);
    return true;
}

int IsPPTFile(PPTBUS* b, const char* storageName, int* dual)
{
    int ignored = 0;
    if (!b->OLE_openStorageStream(storageName, "Current User", dual))
        return 0;
    // PowerPoint 95 writes only the length and the user's name there (15
    // bytes for an 11-letter name): a stream too short for the token at 12
    // holds none, and the "Header" stream decides.
    uint8_t bytes[8];
    uint32_t token = 0;
    if (b->OLE_seekStream(12, 0) == 12 && b->OLE_readStream(bytes, 4) == 4)
        std::memcpy(&token, bytes, 4);
    if (token == kTokenPlain || token == kTokenSwapped) {
        b->swapBytes = token == kTokenSwapped ? 1 : 0;
        if (b->OLE_readStream(bytes + 4, 4) != 4) {
            b->OLE_closeStream();
            return 0;
        }
        b->currentEditOffset = PPTGetDWord(bytes + 4, b->swapBytes);
        std::snprintf(b->docCharset, sizeof b->docCharset, "%s", "ISO-8859-1");
        if (!b->OLE_closeStream())
            return 0;
        return b->OLE_openStorageStream(nullptr, "PowerPoint Document", &ignored) ? kPpt97 : 0;
    }
    if (!b->OLE_closeStream())
        return 0;
    // An encrypted presentation read without its password: protected,
    // whether or not it also keeps an encrypted summary.
    if (token == kTokenEncrypted && !b->decrypting)
        return QF_ERR_PASSWORD;
    if (!b->OLE_openStorageStream(nullptr, "Header", &ignored)) {
        if (!b->decrypting && HasStream(b, b->oleStorage, "EncryptedSummary"))
            return QF_ERR_PASSWORD;
        return 0;
    }
    if (b->OLE_seekStream(47, 0) != 47 || b->OLE_readStream(bytes, 4) != 4) {
        b->OLE_closeStream();
        return 0;
    }
    std::memcpy(&token, bytes, 4);
    if (token != kTokenPlain && token != kTokenSwapped) {
        b->OLE_closeStream();
        return 0;
    }
    b->swapBytes = token == kTokenSwapped ? 1 : 0;
    // The text atoms are in the code page of the system that wrote the
    // deck, which its summary names; the caller's language only stands in
    // for a deck that names none.
    const char* set = documentSet95(b);
    if (!set)
        set = languageSet95(b->langCode);
    std::snprintf(b->docCharset, sizeof b->docCharset, "%s", set);
    if (!b->OLE_closeStream())
        return 0;
    return b->OLE_openStorageStream(nullptr, "PowerPoint Document", &ignored) ? kPpt95 : 0;
}

} // namespace vyrppt
