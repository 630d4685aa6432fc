// The exported entries of libvyr_txpm: set-up and teardown of the per-call
// context, the hand-over of embedded objects to the dispatcher, the
// property entry and the trace log. Nothing thrown crosses the C boundary
// (memory exhaustion is 12, anything else 3000).
#include "pm_internal.h"
#include "vyr_oscomm.h"
#include "vyr_txif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vyrpm {

namespace {

template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

bool copyPath(char* dst, const char* src)
{
    const size_t n = strnlen(src, kPathSize);
    if (n >= kPathSize)
        return false;
    std::memcpy(dst, src, n + 1);
    return true;
}

int PMInit(PMINFO* c, const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    char logName[kPathSize] = {};
    GetLogFileName(c->bStreamOut ? src : dst, kEngineTag, logName);
    c->hLog = vyr_logfopen(ti->Option, logName);
    c->pTextInfo = ti;
    trace(c, src, 0, kLogBegin);
    trace(c, "PMInit", 0, kLogFunBegin);
    c->wLangCode = di ? static_cast<uint16_t>(di->LangCode) : 0xFFFF;
    c->bCpuBig = 0;
    c->bFileFlag = IsFileBigEndian(di);
    c->pLineBuffer.assign(kLineSize, 0);
    trace(c, "pPm->pLineBuffer", kLineSize, kLogMemAlloc);
    c->pBufferIn.assign(kInSize, 0);
    trace(c, "pPm->pBufferIn", kInSize, kLogMemAlloc);
    c->pBufferOut.assign(kOutSize, 0);
    trace(c, "pPm->pBufferOut", kOutSize, kLogMemAlloc);
    c->bfile.pTextInfo = ti;
    c->bfile.hLog = c->hLog;
    int st = QF_OK;
    if ((ti->Option & QF_OPT_LIMIT) && ti->Size == 0)
        st = QF_ERR_LIMIT;
    if (st == QF_OK)
        st = BFileOpen(&c->bfile, c);
    c->hOutFile = c->bfile.hOut != nullptr;
    if (st == QF_OK)
        st = pmGetPMVirsion(c);
    if (st == QF_OK)
        st = WriteTxtStart(c);
    trace(c, "PMInit", st, kLogReturn);
    return st;
}

void PMEnd(PMINFO* c)
{
    trace(c, "PMEnd", 0, kLogFunBegin);
    c->aSlide.pItems.clear();
    VYR_2OLEReportCut(c->bfile.hOle, c->pfnCallback, nullptr, kEngineTag, c->option(), c->hLog);
    BFileClose(&c->bfile);
    trace(c, "pPm->pLineBuffer", kLineSize, kLogMemFree);
    trace(c, "pPm->pBufferIn", kInSize, kLogMemFree);
    trace(c, "pPm->pBufferOut", kOutSize, kLogMemFree);
    trace(c, "PMEnd", 0, kLogFunEnd);
    if (c->hLog)
        vyr_logfclose(c->option(), c->hLog);
    c->hLog = nullptr;
    c->bfile.hLog = nullptr;
}

// One call of a text entry: output to the file dst or to the stream os;
// page is null for the whole publication.
int runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, int* page,
            VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    std::unique_ptr<PMINFO> owner(new PMINFO);
    PMINFO* c = owner.get();
    // Paths go into fixed 1,024-byte fields: a longer one is refused, never
    // cut to another path.
    if (!copyPath(c->bfile.szInPath, src) || (dst && !copyPath(c->bfile.szOutPath, dst)))
        return QF_ERR_ARGUMENT;
    c->pfnCallback = cb;
    if (os) {
        c->bStreamOut = 1;
        c->pStream = os;
    } else {
        c->bFileOut = 1;
    }
    if (page) {
        c->bPageMode = 1;
        c->nPageWanted = *page;
    }
    int st = guarded([&] { return PMInit(c, src, dst, ti, di); });
    if (st == QF_OK)
        st = guarded([&] { return PMProcess(c); });
    PMEnd(c);
    // Only a file this call created is removed: on a failure but the limit,
    // and after a page count, which is answered through *page alone.
    const bool counted = page && c->nPageWanted == 0 && c->nPageCount > 0;
    if (c->bFileOut && c->hOutFile && ((st != QF_OK && st != QF_ERR_LIMIT) || counted))
        VYR_ASC_remove(dst);
    if (counted)
        *page = c->nPageCount;
    return st;
}

} // namespace

void LOGWRITE(FILE* log, uint32_t option, const char* text, int64_t number, int kind)
{
    if (!log || !(option & QF_OPT_LOG))
        return;
    const int n = static_cast<int>(number);
    switch (kind) {
    case kLogBegin:
        vyr_logfprintf(option, log, "%s", "engine:vyr_txpm\r\n");
        vyr_logfprintf(option, log, "%s", "filename:");
        vyr_logfprint_path(option, log, text);
        vyr_logfprintf(option, log, "%s", "\r\n");
        break;
    case kLogFileOpen:
        vyr_logfprintf(option, log, "%s", "open file:");
        vyr_logfprint_path(option, log, text);
        vyr_logfprintf(option, log, "%s", "\r\n");
        break;
    case kLogFileClose:
        vyr_logfprintf(option, log, "%s", "close file:");
        vyr_logfprint_path(option, log, text);
        vyr_logfprintf(option, log, "%s", "\r\n");
        break;
    case kLogFileRead:
        vyr_logfprintf(option, log, "%s", "read from file ");
        vyr_logfprint_path(option, log, text);
        vyr_logfprintf(option, log, " %d Bytes\r\n", n);
        break;
    case kLogFileWrite:
        vyr_logfprintf(option, log, "%s", " have written to ");
        vyr_logfprint_path(option, log, text);
        vyr_logfprintf(option, log, " %d Bytes\r\n", n);
        break;
    case kLogMemAlloc:
        vyr_logfprintf(option, log, "variable %s:%d Bytes is alloced\r\n", text, n);
        break;
    case kLogMemFree:
        vyr_logfprintf(option, log, "variable%s:%d Bytes is free\r\n", text, n);
        break;
    case kLogFunBegin:
        vyr_logfprintf(option, log, "%s begins\r\n", text);
        break;
    case kLogFunEnd:
        vyr_logfprintf(option, log, "%s ends\r\n", text);
        break;
    case kLogLoopBegin:
        vyr_logfprintf(option, log, "%s:loop begins\r\n", text);
        break;
    case kLogLoopEnd:
        vyr_logfprintf(option, log, "%s:loop ends\r\n", text);
        break;
    case kLogStreamOpen:
        vyr_logfprintf(option, log, "open stream:%s\r\n", text);
        break;
    case kLogStreamClose:
        vyr_logfprintf(option, log, "close stream:%s\r\n", text);
        break;
    case kLogReturn:
        vyr_logfprintf(option, log, "function: %s return %d\r\n", text, n);
        break;
    default:
        break;
    }
}

int pmGetOleText(PMINFO* c, int32_t number)
{
    trace(c, "pmGetOleText", 0, kLogFunBegin);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::memcpy(fen.OutPath, c->bfile.szOutPath, sizeof fen.OutPath);
    fen.OutPath[sizeof fen.OutPath - 1] = 0;
    fen.OutBytes = static_cast<int64_t>(c->nOutTotal);
    fen.LogHandle = c->hLog;
    char name[16] = {};
    if (number >= 1)
        std::snprintf(name, sizeof name, "%d", number);
    tag_VYR_STORAGE* pool = VYR_2OLEopenStorage(c->bfile.hOle, kObjectPool);
    trace(c, kObjectPool, 0, kLogStreamOpen);
    tag_VYR_STORAGE* object = pool ? VYR_2OLEopenStorage(pool, name) : nullptr;
    trace(c, name, 0, kLogStreamOpen);
    int r = QF_ERR_FORMAT;
    if (object) {
        // A child that writes an output of its own names it by this number,
        // so that the files list in the order of the objects: with one
        // number for all, the name claimed second ("-0-1") sorts before the
        // first ("-0").
        fen.ChildNo = c->nObjectsHanded++;
        TEXTINFO_V5* ti = c->pTextInfo;
        if (c->bStreamOut)
            r = VYR_GetOleTextStreamWithErrCallback(object, c->pStream, ti, &fen, c->pfnCallback);
        else
            r = VYR_GetOleTextWithErrCallback(
                object, (ti->Option & QF_OPT_CONTINUE) ? c->bfile.hOut : nullptr, ti, &fen,
                c->pfnCallback);
        VYR_2OLEcloseStorage(object);
        trace(c, name, 0, kLogStreamClose);
    }
    if (pool) {
        VYR_2OLEcloseStorage(pool);
        trace(c, kObjectPool, 0, kLogStreamClose);
    }
    if (object && (c->option() & QF_OPT_CONTINUE)) {
        // The child wrote into the same output: count from what it holds.
        if (c->option() & QF_OPT_LIMIT) {
            c->nOutTotal = static_cast<uint64_t>(std::max<int64_t>(fen.OutBytes, 0));
        } else if (c->bStreamOut) {
            const long held = VYR_StreamTell(c->pStream);
            c->nOutTotal = held > 0 ? static_cast<uint64_t>(held) : 0;
        } else if (c->bfile.hOut) {
            VYR_FileSeek(c->bfile.hOut, 0, 2);
            const int64_t held = VYR_FileTell(c->bfile.hOut);
            c->nOutTotal = held > 0 ? static_cast<uint64_t>(held) : 0;
        }
    }
    trace(c, "pmGetOleText", r, kLogReturn);
    return r;
}

} // namespace vyrpm

using namespace vyrpm;

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return runText(src, dst, nullptr, ti, nullptr, di, cb); });
}

QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!dst || !page)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return runText(src, dst, nullptr, ti, page, di, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return runText(src, nullptr, os, ti, nullptr, di, cb); });
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!os || !page)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return runText(src, nullptr, os, ti, page, di, cb); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    return guarded([&] {
        std::memset(prop, 0, sizeof *prop);
        return SummaryInfo(src, ti, prop, di);
    });
}

} // extern "C"
