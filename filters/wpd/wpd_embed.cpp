// Embedded objects (index packets of type 112) handed to the dispatcher:
// storages under "PerfectOffice_OBJECTS" of a compound-file document, or
// compound files stored inside the packets of a plain document, copied to
// a temporary file first.
#include "vyr_oscomm.h"
#include "vyr_txif.h"
#include "wpd_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrwpd {

namespace {

// The current length of the output, which the child appends to.
int64_t outputLength(WPFileStruct* c)
{
    if (c->streamOutput && c->os)
        return VYR_StreamTell(c->os);
    if (c->outFile) {
        int64_t t = VYR_FileTell(c->outFile);
        return t < 0 ? 0 : t;
    }
    return 0;
}

int callChild(WPFileStruct* c, tag_VYR_STORAGE* object, FEN* child)
{
    child->OutBytes = static_cast<int64_t>(static_cast<uint32_t>(outputLength(c)));
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    if ((c->streamOutput && c->os) || c->outFile)
        child->ChildNo = c->objectsHanded++;
    if (c->streamOutput && c->os)
        return VYR_GetOleTextStreamWithErrCallback(object, c->os, c->ti, child, c->cb);
    if (c->outFile) {
        std::fflush(c->outFile);
        return VYR_GetOleTextWithErrCallback(object, c->outFile, c->ti, child, c->cb);
    }
    return QF_OK;
}

// 0 goes on; anything else ends the pass with that status.
int handleStatus(WPFileStruct* c, int st)
{
    c->lastChildStatus = st;
    if (st == QF_OK)
        return QF_OK;
    const bool limit =
        st == QF_ERR_LIMIT || st == QF_CHILD_LIMIT || st == QF_CHILD_LIMIT2 || st == QF_LIMIT_6005;
    if (!limit && !(c->option() & QF_OPT_GO_ON)) {
        // Only a caller that asked to go on after failures gets an
        // object's code back; any other gets the document's own answer,
        // so that one bad object cannot take the document's text away.
        // Reported here, the code is not the last child's any more.
        c->lastChildStatus = 0;
        logNumber(c, "embedded object failed with %d; the document goes on without it\r\n", st);
        if (c->cb) {
            LDVYR_OLEERR e;
            std::memset(&e, 0, sizeof e);
            e.LevNum = c->fen ? c->fen->NestLevel : 0;
            std::memcpy(e.DtctResult, kEngineTag, sizeof kEngineTag);
            e.ErrCode = st;
            c->cb(&e);
        }
        return QF_OK;
    }
    if (st == QF_ERR_LIMIT || !(c->option() & QF_OPT_GO_ON))
        return st;
    c->childFailed = 1;
    c->childStatus = st;
    return QF_OK;
}

// The name of an object's storage: 16-bit units of which the low bytes
// count, up to the first unit whose low byte is 0.
void readObjectName(WPFileStruct* c, const WPIndexEntry& e, char* name, size_t size)
{
    WPSwapStruct r;
    InitSwapBuf(r, 50);
    WP_BufSeek(c, r, static_cast<int64_t>(e.dataOffset) + 64);
    size_t n = 0;
    while (n + 1 < size) {
        uint16_t u = WP_BufReadWord(c, r);
        if ((u & 0xFF) == 0)
            break;
        name[n++] = static_cast<char>(u & 0xFF);
    }
    name[n] = 0;
}

int objectsOfStorage(WPFileStruct* c, WPPrefixInfo* p, FEN* child)
{
    logLine(c, "getTextFromEmbedStream in (pfs->IsOLE is true) \r\n");
    tag_VYR_STORAGE* objects = VYR_2OLEopenStorage(c->storage, kObjectStorage);
    if (!objects || p->entries.empty()) {
        logLine(c, "getTextFromEmbedStream  SECCESS in (pfs->IsOLE is true) \r\n");
        if (objects)
            VYR_2OLEcloseStorage(objects);
        return QF_OK;
    }
    for (const WPIndexEntry& e : p->entries) {
        if (e.type != kPacketObject)
            continue;
        char name[64];
        readObjectName(c, e, name, sizeof name);
        tag_VYR_STORAGE* object = name[0] ? VYR_2OLEopenStorage(objects, name) : nullptr;
        if (!object)
            continue;
        if (c->option() & QF_OPT_REFUSE_EMBED) {
            VYR_2OLEcloseStorage(object);
            VYR_2OLEcloseStorage(objects);
            return QF_CHILD_OPEN;
        }
        logLine(c, "\t=========preparing get ole content==========\n");
        logLine(c, "\t\t\t\t\r\n");
        int st = callChild(c, object, child);
        logLine(c, "\t\t\t\t\r\n");
        logNumber(c, "\t=========get ole content return by %d========\n", st);
        VYR_2OLEcloseStorage(object);
        st = handleStatus(c, st);
        if (st != QF_OK) {
            VYR_2OLEcloseStorage(objects);
            return st;
        }
    }
    logLine(c, "getTextFromEmbedStream  SECCESS in (pfs->IsOLE is true) \r\n");
    VYR_2OLEcloseStorage(objects);
    return QF_OK;
}

// Copies an object's bytes to a new temporary file; the copy stops at the
// end of the packet's data or of the document, whichever comes first.
bool copyObject(WPFileStruct* c, const WPIndexEntry& e, const char* tmp)
{
    const int64_t at = static_cast<int64_t>(e.dataOffset) + 72;
    uint8_t k = 0;
    c->in.phys = -1;
    if (VYR_FileSeek(c->in.file, at, 0) != 0 || !VYR_FileGetByte(c->in.file, &k))
        return false;
    const int64_t start = at + 1 + k + 15;
    FILE* out = VYR_FileOpen(tmp, "wb");
    if (!out)
        return false;
    int64_t left = std::min<int64_t>(e.dataSize, std::max<int64_t>(0, c->in.size - start));
    bool ok = VYR_FileSeek(c->in.file, start, 0) == 0 || left == 0;
    uint8_t buf[8192];
    while (ok && left > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
        size_t got = std::fread(buf, 1, want, c->in.file);
        if (got == 0)
            break;
        ok = std::fwrite(buf, 1, got, out) == got;
        left -= static_cast<int64_t>(got);
    }
    ok = VYR_FileClose(out) == 0 && ok;
    return ok;
}

int objectsOfPlainFile(WPFileStruct* c, WPPrefixInfo* p, FEN* child)
{
    logLine(c, "getTextFromEmbedStream in (pfs->IsOLE is not true) \r\n");
    for (const WPIndexEntry& e : p->entries) {
        if (e.type != kPacketObject)
            continue;
        if (c->option() & QF_OPT_REFUSE_EMBED)
            return QF_CHILD_OPEN;
        child->LogHandle = c->log;
        char tmp[1024];
        const bool named = (c->ti->Option1 & QF_OPT1_TMPNAM1)
                               ? VYR_ASC_tmpnam1(c->fen, tmp) != nullptr
                               : VYR_ASC_tmpnam(tmp) != nullptr;
        if (!named || !copyObject(c, e, tmp)) {
            if (named)
                VYR_FileRemove(tmp);
            logLine(c, "\t***ERROR:temp file can not open in (pfs->IsOLE is not true) \r\n");
            return QF_ERR_OPEN_INPUT;
        }
        tag_VYR_STORAGE* object = VYR_2OLEopen(tmp);
        if (!object) {
            VYR_FileRemove(tmp);
            int st = handleStatus(c, QF_CHILD_OPEN);
            if (st != QF_OK)
                return st;
            continue;
        }
        logLine(c, "\t=========preparing get ole content==========\r\n");
        logLine(c, "\t\t\t\t\r\n");
        int st = callChild(c, object, child);
        logLine(c, "\t\t\t\t\r\n");
        logNumber(c, "\t=========get ole content return by %d========\r\n", st);
        VYR_2OLEReportCut(object, c->cb, c->fen, kEngineTag, c->option(), c->log);
        VYR_2OLEclose(object);
        VYR_FileRemove(tmp);
        st = handleStatus(c, st);
        if (st != QF_OK)
            return st;
    }
    logLine(c, "getTextFromEmbedStream SECCESS in (pfs->IsOLE is not true) \r\n");
    return QF_OK;
}

} // namespace

int getTextFromEmbedStream(WPFileStruct* c, WPPrefixInfo* p)
{
    std::unique_ptr<FEN> child(new FEN);
    std::memset(child.get(), 0, sizeof *child);
    if (c->fen)
        std::memcpy(child->OutPath, c->fen->OutPath, sizeof child->OutPath);
    std::memcpy(child->EmbedLabel, kEngineTag, sizeof kEngineTag);
    // The children count their depth from this document's: a document
    // that holds itself ends at the dispatcher's nesting limit.
    child->NestLevel = c->fen ? c->fen->NestLevel : 0;
    child->LogHandle = c->log;
    return c->IsOLE ? objectsOfStorage(c, p, child.get()) : objectsOfPlainFile(c, p, child.get());
}

} // namespace vyrwpd
