// The exported text entries of the DWG plug-ins and the reading sequence
// they share. Every entry builds its own context, runs GetDwgText, decides
// what happens to the output, releases the context and returns a status.
// Nothing thrown crosses the C boundary: memory exhaustion becomes 12,
// anything else 3000.
#include "dwg_internal.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// The one file compiled per plug-in: its definition names the build.
#if defined(DWG_BUILD_R2007)
#define DWG_THIS_BUILD kBuildR2007
#elif defined(DWG_BUILD_R2000)
#define DWG_THIS_BUILD kBuildR2000
#elif defined(DWG_BUILD_R2010)
#define DWG_THIS_BUILD kBuildR2010
#else
#error "a DWG plug-in is compiled with its build definition"
#endif

namespace vyrdwg {

namespace {

// The unique_ptr owns the context for the whole call, so its fields can still be read after
// Dwg_Close. The entry functions rely on this when they look at OwnWritten, OleCount or
// OwnDestFile after the release.
std::unique_ptr<DwgContext> newContext()
{
    std::unique_ptr<DwgContext> ctx(new DwgContext);
    // Replaces the header's default of kBuildR2010, so the shared stages see which plug-in they
    // run in.
    ctx->Build = DWG_THIS_BUILD;
    return ctx;
}

// Used at two levels. Inside an entry function it turns an exception from one stage into a status,
// so the code after it still reaches Dwg_Close. Around the whole function it catches the rest,
// such as a failed allocation in newContext.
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

// Under 0x4000 a caller's FEN carries the shared output's count: the count
// it came with plus what this drawing wrote.
void handBackCount(DwgContext* ctx)
{
    // A context that fell back to its own FEN has FenGiven 0, and nobody would read a count stored
    // there.
    if (ctx->FenGiven && ctx->Opts.ContinueParent && ctx->Olefn)
        ctx->Olefn->OutBytes = ctx->SharedBase + static_cast<int64_t>(ctx->OwnWritten);
}

// The output rule of the file entries once the context is released.
int finishFile(DwgContext* ctx, const char* dst, int r)
{
    const bool written = ctx->OwnWritten != 0;
    if (r != QF_OK) {
        // Only a limit stop with something written keeps the partial output, and the caller still
        // gets QF_ERR_LIMIT. With any other error, or a limit hit before the first byte, the file
        // goes.
        if (!(written && r == QF_ERR_LIMIT))
            VYR_FileRemove(dst);
        else
            VYR_FileRemoveIfSizeIsZero(dst);
        return r;
    }
    if (written)
        return QF_OK;
    VYR_FileRemove(dst);
    // A drawing without text of its own still succeeds when embedded objects were counted,
    // although its own output file has just been removed.
    return ctx->OleCount != 0 ? QF_OK : QF_ERR_NO_TEXT;
}

int textToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
               OleErrCallback cb)
{
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<DwgContext> owner = newContext();
    DwgContext* ctx = owner.get();
    int r = guarded([&] { return Initial(ctx, src, dst, ti, di, fen); });
    if (r != QF_OK) {
        Dwg_Close(ctx);
        // OwnDestFile tells whether this call opened the destination. If Initial failed before
        // that, a file already at dst is not this call's to delete.
        if (ctx->OwnDestFile)
            VYR_FileRemove(dst);
        return r;
    }
    ctx->ErrCallback = cb;
    ctx->FileMode = 1;
    LogPath(ctx, "Vyr_txdwg Begin Extracting Text From:", src);
    r = guarded([&] { return GetDwgText(ctx); });
    // Runs on failure too, so bytes written before an error are included in the shared count.
    handBackCount(ctx);
    if (r == QF_OK)
        LogLine(ctx, "GetText Completed!\r\n");
    Dwg_Close(ctx);
    // Comes after Dwg_Close because that closes the destination, and an open file cannot be
    // removed on every platform.
    return finishFile(ctx, dst, r);
}

int textToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb)
{
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<DwgContext> owner = newContext();
    DwgContext* ctx = owner.get();
    int r = guarded([&] { return Initial(ctx, src, nullptr, ti, di, nullptr); });
    if (r != QF_OK) {
        Dwg_Close(ctx);
        return r;
    }
    LogPath(ctx, "Vyr_txdwg Begin Extracting Text From:", src);
    ctx->StreamMode = 1;
    ctx->OutStream = os;
    ctx->ErrCallback = cb;
    r = guarded([&] { return GetDwgText(ctx); });
    // Whatever already went into the caller's stream stays there; only the status reports the
    // failure.
    if (r != QF_OK) {
        Dwg_Close(ctx);
        return r;
    }
    LogLine(ctx, "GetText Completed!\r\n");
    Dwg_Close(ctx);
    return (ctx->OwnWritten != 0 || ctx->OleCount != 0) ? QF_OK : QF_ERR_NO_TEXT;
}

// A drawing held as the stream "Contents" of a parent's storage; the output
// is the parent's open file (0x4000), a file named for the child, or the
// caller's stream. The output is never removed.
int textFromStorage(tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os, TEXTINFO_V5* ti,
                    VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    // Only ti is checked here. A null storage is reported further down as QF_ERR_OPEN_INPUT, not
    // as an argument error.
    if (!ti)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<DwgContext> owner = newContext();
    DwgContext* ctx = owner.get();
    int r = guarded([&] { return Initial3(ctx, ti, di); });
    if (r != QF_OK) {
        Dwg_Close(ctx);
        return r;
    }
    LDVYR_OLEERR report;
    // The engine tag is later copied in without its terminating zero, so the report has to start
    // as zeros.
    std::memset(&report, 0, sizeof report);
    ctx->ErrCallback = cb;
    ctx->InStream = 1;
    // Olefn is thus never null from here on, and FenGiven records whether it is the caller's.
    ctx->Olefn = fen ? fen : &ctx->OwnFen;
    ctx->FenGiven = fen ? 1 : 0;
    // Bytes already in the shared output mean a byte-order mark now would land in the middle of
    // it. With a count of 0 the base stays 0 and the mark remains allowed.
    if (fen && ctx->Opts.ContinueParent && fen->OutBytes > 0) {
        ctx->SharedBase = fen->OutBytes;
        ctx->BomAllowed = false;
    }
    if (!os) {
        ctx->FileMode = 1;
        if (ctx->Opts.ContinueParent) {
            // The parent's file is only borrowed: OwnDestFile stays false so that Dwg_Close leaves
            // it open.
            ctx->DestFileP = parentOut;
        } else {
            if (Fen2Name(ctx->Olefn, ctx->ChildOutPath) != 0 ||
                !(ctx->DestFileP = VYR_FileOpen(ctx->ChildOutPath, "wb+"))) {
                Dwg_Close(ctx);
                return QF_ERR_OPEN_INPUT;
            }
            // Set only once the open has succeeded, which makes Dwg_Close responsible for closing
            // the child's file.
            ctx->OwnDestFile = true;
        }
    } else {
        ctx->StreamMode = 1;
        ctx->OutStream = os;
    }
    ctx->OleStgStr = storage;
    if (!storage) {
        Dwg_Close(ctx);
        return QF_ERR_OPEN_INPUT;
    }
    ctx->OleStreamP = VYR_2OLEopenStream(storage, "Contents");
    // A storage without a "Contents" stream gets its own status, distinct from a missing storage.
    // The callback is not called for either.
    if (!ctx->OleStreamP) {
        Dwg_Close(ctx);
        return QF_CHILD_FAILED;
    }
    if (ctx->logOn()) {
        vyr_logfprintf(ctx->Option, ctx->LogP, "Open stream %d\r\n",
                       static_cast<int>(reinterpret_cast<uintptr_t>(ctx->OleStreamP)));
        LogLine(ctx, "Begin at GetText2\r\n");
    }
    r = guarded([&] { return GetDwgText(ctx); });
    handBackCount(ctx);
    if (r != QF_OK) {
        if (cb) {
            report.LevNum = fen ? fen->NestLevel : 0;
            std::memcpy(report.DtctResult, EngineTag(ctx->Build),
                        std::strlen(EngineTag(ctx->Build)));
            report.ErrCode = r;
            // A callback answer of 0 accepts the child's failure and lets the parent go on with
            // QF_OK. QF_ERR_LIMIT is passed up whatever the callback answers.
            if (cb(&report) == 0 && r != QF_ERR_LIMIT)
                r = QF_OK;
        }
        Dwg_Close(ctx);
        return r;
    }
    if (ctx->logOn()) {
        vyr_logfprintf(ctx->Option, ctx->LogP, "Close stream %d \r\n",
                       static_cast<int>(reinterpret_cast<uintptr_t>(ctx->OleStreamP)));
    }
    VYR_2OLEcloseStream(ctx->OleStreamP);
    // Dwg_Close still runs on this context, so no pointer to the closed stream may remain in it.
    ctx->OleStreamP = nullptr;
    LogLine(ctx, "GetText2 Completed\r\n");
    if (cb) {
        report.LevNum = fen ? fen->NestLevel : 0;
        std::memcpy(report.DtctResult, EngineTag(ctx->Build), std::strlen(EngineTag(ctx->Build)));
        report.ErrCode = QF_OK;
        // On success the callback is only informed; its answer is ignored.
        cb(&report);
    }
    Dwg_Close(ctx);
    // Unlike the path entries, an embedded drawing without text is not reported as QF_ERR_NO_TEXT.
    return QF_OK;
}

int properties(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    std::unique_ptr<DwgContext> owner = newContext();
    DwgContext* ctx = owner.get();
    int r = guarded([&] { return Initial2(ctx, src, ti, di); });
    // Properties are read only from a context that Initial2 set up fully, but the release below
    // runs either way.
    if (r == QF_OK)
        r = guarded([&] { return GetPropertySub(ctx, prop); });
    Dwg_Close(ctx);
    return r;
}

} // namespace

} // namespace vyrdwg

using namespace vyrdwg;

extern "C" {

QF_EXPORT int GetTextWithErrCallbackSub(const char* src, const char* dst, TEXTINFO_V5* ti,
                                        VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    return guarded([&] { return textToFile(src, dst, ti, di, fen, cb); });
}

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, nullptr, cb);
}

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    return GetTextWithErrCallbackSub(src, dst, ti, di, fen, cb);
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    return guarded([&] { return textToStream(src, os, ti, di, cb); });
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    // The null stream selects file output: parentOut under ContinueParent, otherwise a file named
    // from the FEN.
    return guarded([&] { return textFromStorage(storage, parentOut, nullptr, ti, di, fen, cb); });
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
                                            OleErrCallback cb)
{
    // Checked here because textFromStorage takes a null stream as a request for file output.
    if (!os)
        return QF_ERR_ARGUMENT;
    return guarded([&] { return textFromStorage(storage, nullptr, os, ti, di, fen, cb); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return properties(src, ti, prop, di); });
}

} // extern "C"
