// The exported entries of libvyr_txshw, the embedded compound files handed
// to the dispatcher through temporary files, and the translation of the
// filter's internal codes into statuses. Nothing thrown crosses the C
// boundary (memory exhaustion is 12, anything else 3000).
#include "shw_internal.h"
#include "vyr_oscomm.h"
#include "vyr_txif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vyrshw {

namespace {

constexpr uint32_t kCompoundSignature = 0xE011CFD0u;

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

// A short read of the stream is a read failure, not exhausted memory.
int TransErrorCode(int code)
{
    switch (code) {
    case 863:
        return QF_ERR_OPEN_OUTPUT;
    case kShortRead:
        return QF_ERR_READ;
    case 865:
        return QF_ERR_FORMAT;
    default:
        return code;
    }
}

// One embedded compound file: copied into a temporary file of its own
// (created exclusively), opened and handed to the dispatcher; the file is
// removed on every path.
int passObject(ShwCtx* c, size_t from, size_t to)
{
    char tmp[1024] = {};
    const bool named = (c->option1 & 0x1) ? VYR_ASC_tmpnam1(c->keptPath.c_str(), tmp) != nullptr
                                          : VYR_ASC_tmpnam(tmp) != nullptr;
    if (!named)
        return QF_ERR_IO;
    FILE* f = VYR_FileOpen(tmp, "wb");
    bool ok =
        f && VYR_FileWrite(c->data.data() + from, 1, to - from, f) == static_cast<int>(to - from);
    if (f && VYR_FileClose(f) != 0)
        ok = false;
    tag_VYR_STORAGE* storage = ok ? VYR_2OLEopen(tmp) : nullptr;
    if (!storage) {
        VYR_ASC_remove(tmp);
        return QF_ERR_IO;
    }
    logLine(c, "begin OLE  %d\r\n", 0);
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    c->fen.ChildNo = c->objectsHanded++;
    int r;
    if (c->streamOut)
        r = VYR_GetOleTextStreamWithErrCallback(storage, c->os, c->ti, &c->fen, c->cb);
    else
        r = VYR_GetOleTextWithErrCallback(storage, c->out, c->ti, &c->fen, c->cb);
    logLine(c, "finish OLE  %d\r\n ", 0);
    logLine(c, "return %d\r\n", r);
    VYR_2OLEclose(storage);
    VYR_ASC_remove(tmp);
    if (r == QF_ERR_LIMIT && c->opt.bSameOutput) {
        c->limitHit = true;
        r = QF_OK;
    }
    return r;
}

} // namespace

int GetOleText(ShwCtx* c, bool searchOnly)
{
    const uint64_t cOff = c->data.size() >= 126 ? dwordAt(c, 118) : 0;
    const uint64_t d = c->data.size() >= 126 ? dwordAt(c, 122) : 0;
    if (cOff > c->data.size() || d > c->data.size() - cOff)
        return kShortRead;
    const size_t end = static_cast<size_t>(cOff + d);
    std::vector<size_t> objects;
    for (size_t p = static_cast<size_t>(cOff); p + 4 <= end; ++p) {
        if (dwordAt(c, p) != kCompoundSignature)
            continue;
        if (c->opt.bRefuseEmbed)
            return QF_ERR_EMBED_REFUSED;
        // Objects beyond the table's twenty are ignored.
        if (objects.size() < kMaxObjects)
            objects.push_back(p);
    }
    if (searchOnly || objects.empty())
        return QF_OK;
    for (size_t i = 0; i < objects.size(); ++i) {
        const size_t to = i + 1 < objects.size() ? objects[i + 1] : end;
        const int r = passObject(c, objects[i], to);
        if (r == QF_OK)
            continue;
        if (c->opt.bContinueOnError || r == QF_ERR_LIMIT)
            return r;
        // One bad object must not keep the slide show's own text from the
        // caller: it is left out, and the caller hears of it once.
        logLine(c, "object left out: %d\r\n", r);
        qf_ReportError(c->cb, &c->fen, kEngineTag, qf_MapChildStatus(r), QF_OK);
    }
    return QF_OK;
}

namespace {

// The whole stream, read only when the file can hold it: a directory entry
// may state any size, and the file holds no more than itself.
bool readStream(ShwCtx* c, const char* src)
{
    const int64_t size = c->stream->Size > 0 ? c->stream->Size : 0;
    if (size > VYR_GetFileSizeByPath(src))
        return false;
    c->data.resize(static_cast<size_t>(size));
    VYR_2OLEseekStream(c->stream, 0, 0);
    return size == 0 ||
           VYR_2OLEreadStream(c->stream, c->data.data(), static_cast<long>(size)) == size;
}

int run(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
        OleErrCallback cb)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    const std::string kept = dst ? dst : src;
    if (kept.size() >= sizeof(FEN::OutPath))
        return QF_ERR_ARGUMENT;
    std::unique_ptr<ShwCtx> owner(new ShwCtx);
    ShwCtx* c = owner.get();
    c->ti = ti;
    TransOption(&c->opt, ti->Option);
    c->option1 = ti->Option1;
    c->allowance = ti->Size > 0 ? ti->Size : 0;
    c->langCode = di ? di->LangCode : -1;
    c->keptPath = kept;
    c->cb = cb;
    std::memset(&c->fen, 0, sizeof c->fen);
    if (dst)
        std::memcpy(c->fen.OutPath, dst, std::strlen(dst) + 1);
    c->ole = VYR_2OLEopen(src);
    if (!c->ole)
        return QF_ERR_OPEN_INPUT;
    c->stream = VYR_2OLEopenStream(c->ole, kMainStream);
    if (!c->stream) {
        VYR_2OLEclose(c->ole);
        return QF_ERR_NO_TEXT;
    }
    char logName[1024] = {};
    GetLogFileName(kept.c_str(), kEngineTag, logName);
    c->log = vyr_logfopen(ti->Option, logName);
    c->fen.LogHandle = c->log;
    logLine(c, "vyr_txSHW gettext().\r\n", 0);
    int st = QF_OK;
    if (!readStream(c, src)) {
        st = QF_ERR_READ;
    } else {
        const int shw = IsSHWFile(c);
        logLine(c, "check file finish %d.\r\n", shw);
        if (shw == 0)
            st = QF_ERR_FORMAT;
    }
    bool created = false;
    if (st == QF_OK) {
        if (os) {
            c->os = os;
            c->streamOut = true;
        } else if (!(c->out = VYR_FileOpen(dst, "wb"))) {
            st = QF_ERR_OPEN_OUTPUT;
        } else {
            created = true;
        }
    }
    if (st == QF_OK) {
        st = guarded([&] { return initDocument(c); });
        logLine(c, "initDocument return %d.\r\n", st);
        st = TransErrorCode(st);
    }
    VYR_2OLEReportCut(c->ole, c->cb, &c->fen, kEngineTag, ti->Option, c->log);
    if (c->log)
        vyr_logfclose(ti->Option, c->log);
    if (c->out) {
        const bool empty = VYR_FileTell(c->out) == 0;
        if (VYR_FileClose(c->out) != 0 && st == QF_OK)
            st = QF_ERR_WRITE;
        // after a failure only an empty output goes; an empty success stays
        if (created && st != QF_OK && empty)
            VYR_FileRemove(dst);
    }
    VYR_2OLEcloseStream(c->stream);
    VYR_2OLEclose(c->ole);
    if (st == QF_OK && c->limitHit)
        st = QF_ERR_LIMIT;
    return st;
}

} // namespace

} // namespace vyrshw

using namespace vyrshw;

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return run(src, dst, nullptr, ti, di, cb); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return run(src, nullptr, os, ti, di, cb); });
}

QF_EXPORT int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                         OleErrCallback)
{
    return QF_ERR_NO_ENTRY;
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return SummaryInfo(src, ti, prop, di); });
}

} // extern "C"
