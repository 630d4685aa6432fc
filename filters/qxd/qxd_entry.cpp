// The exported entries of libvyr_txqxd: the per-call context, the option
// word decoded, the files and the log opened and closed around the search.
// Nothing thrown crosses the C boundary (memory exhaustion is 12, anything
// else 3000).
#include "qxd_internal.h"

#include <cstring>
#include <memory>
#include <new>

namespace vyrqxd {

namespace {

// Runs one call from its arguments to its status. run() copies the arguments into a fresh context,
// opens the log, the input and, unless a stream is given, the output, lets GetOutLine do the
// search, closes the files and turns the recorded failures into a status. guarded() is used twice:
// around the search, so that a throw there still reaches the closing code, and around the whole of
// run(), for what is thrown outside the search.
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

// The name becomes the source set of the conversion. The default also serves calls without
// document info, for which run() passes -1.
const char* charsetOf(int16_t lang)
{
    switch (lang) {
    case 1000:
        return "ISO-8859-1";
    case 3000:
        return "ChineseGBK";
    case 4000:
        return "ChineseBIG5";
    case 5000:
        return "KoreanKSC";
    default:
        return "WINDOWS31J";
    }
}

int run(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    // A path of 1023 characters still fits with its terminator; 1024 are refused. The copies below
    // rely on this.
    if (strnlen(src, kPathSize) >= kPathSize || (dst && strnlen(dst, kPathSize) >= kPathSize))
        return QF_ERR_ARGUMENT;
    // The owner frees the context on every return but closes no files, so each path below must do
    // that itself.
    std::unique_ptr<QXDINFO> owner(new QXDINFO);
    QXDINFO* c = owner.get();
    std::memcpy(c->szInPath, src, std::strlen(src) + 1);
    if (dst)
        std::memcpy(c->szOutPath, dst, std::strlen(dst) + 1);
    std::memcpy(&c->textInfo, ti, sizeof c->textInfo);
    if (di)
        std::memcpy(&c->docInfo, di, sizeof c->docInfo);
    TransOption(&c->opt, ti->Option);
    // A zero or negative size becomes limit 0, which counts only when bSizeLimit is set; then no
    // text is written.
    c->nLimit = ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0;
    std::snprintf(c->szInCharset, sizeof c->szInCharset, "%s",
                  charsetOf(di ? di->LangCode : static_cast<int16_t>(-1)));
    char logName[kPathSize] = {};
    // Named after the output, or after the input when the text goes to a stream.
    GetLogFileName(dst ? dst : src, kEngineTag, logName);
    c->hLog = vyr_logfopen(ti->Option, logName);
    c->hIn = VYR_FileOpen(src, "rb");
    if (!c->hIn) {
        if (c->hLog)
            vyr_logfclose(ti->Option, c->hLog);
        return QF_ERR_OPEN_INPUT;
    }
    // A stream takes the place of the output file, and hOutFile then stays null.
    if (os) {
        c->pOutStream = os;
        c->bStreamOut = 1;
    } else if (!(c->hOutFile = VYR_FileOpen(dst, "wb"))) {
        VYR_FileClose(c->hIn);
        if (c->hLog)
            vyr_logfclose(ti->Option, c->hLog);
        return QF_ERR_OPEN_OUTPUT;
    }
    // Must come before the search, which reads every link and header in the byte order found here.
    DetectLayout(c);
    int st = guarded([&] { return GetOutLine(c); });
    // Buffered bytes may reach the disk only at the close, so its result counts as a write failure
    // too.
    if (c->hOutFile && VYR_FileClose(c->hOutFile) != 0)
        c->writeFailed = 1;
    VYR_FileClose(c->hIn);
    if (c->hLog)
        vyr_logfclose(ti->Option, c->hLog);
    // The output is kept whatever happens; a failed write or conversion
    // and a cut output are reported rather than passed as success.
    if (st == QF_OK && c->writeFailed)
        st = QF_ERR_WRITE;
    // Each test needs st still at QF_OK, so the first cause stands: the search, then writing,
    // conversion and the limit.
    if (st == QF_OK && c->convertFailed)
        st = QF_ERR_IO;
    if (st == QF_OK && c->bLimitHit)
        st = QF_ERR_LIMIT;
    return st;
}

} // namespace

} // namespace vyrqxd

using namespace vyrqxd;

extern "C" {

// The error callback is accepted but not called.
QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return run(src, dst, nullptr, ti, di); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return run(src, nullptr, os, ti, di); });
}

// Page selection is not offered; the arguments are left untouched.
QF_EXPORT int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                         OleErrCallback)
{
    return QF_ERR_NO_ENTRY;
}

QF_EXPORT int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*)
{
    return QF_ERR_NO_ENTRY;
}

} // extern "C"
