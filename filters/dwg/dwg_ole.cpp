// Embedded OLE objects: an OLE2FRAME carries a compound file at the end of
// its data. The bytes go to a temporary file, whose root storage goes to
// the dispatcher, whose filter writes the object's text into the same
// output at once (before the drawing's own texts, which are written last).
#include "dwg_internal.h"

#include "vyr_txif.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// Objects of fewer data bytes hold no document worth handing on.
constexpr uint32_t kMinOleBytes = 4095;

// The temporary file: made exclusively (0600, in the process's private
// folder) by the runtime and removed on every way out.
class TempObjectFile
{
public:
    explicit TempObjectFile(DwgContext* ctx) : ctx_(ctx) {}
    ~TempObjectFile()
    {
        close();
        if (made_)
            VYR_ASC_remove(ctx_->TmpName);
    }
    bool create()
    {
        char* name = (ctx_->Option1 & QF_OPT1_TMPNAM1) ? VYR_ASC_tmpnam1(ctx_->Olefn, ctx_->TmpName)
                                                       : VYR_ASC_tmpnam(ctx_->TmpName);
        if (!name)
            return false;
        made_ = true;
        file_ = VYR_FileOpen(ctx_->TmpName, "wb+");
        return file_ != nullptr;
    }
    FILE* file() const { return file_; }
    bool close()
    {
        bool ok = true;
        if (file_)
            ok = VYR_FileClose(file_) == 0;
        file_ = nullptr;
        return ok;
    }
    // Removes the file now; its result is the call's when all else went well.
    int remove()
    {
        close();
        if (!made_)
            return 0;
        made_ = false;
        return VYR_ASC_remove(ctx_->TmpName);
    }

private:
    DwgContext* ctx_;
    bool made_ = false;
    FILE* file_ = nullptr;
};

void logHandle(DwgContext* ctx, const char* format, const void* p)
{
    if (ctx->logOn())
        vyr_logfprintf(ctx->Option, ctx->LogP, format,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu));
}

} // namespace

int ReadOle(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    const uint32_t bits = ctx->r2010()
                              ? static_cast<uint32_t>(r.ObjSize) * 8u - ctx->HandleStreamBits
                              : GetRLValue(r);
    const uint32_t B = bits / 8;
    r.Pos -= 32;
    if (B < kMinOleBytes)
        return QF_OK;
    // Refused whether or not objects are extracted.
    if (ctx->Option & QF_OPT_REFUSE_EMBED)
        return QF_CHILD_LIMIT;
    if (!(ctx->Option & QF_OPT_EMBED))
        return QF_OK;

    TempObjectFile tmp(ctx);
    if (!tmp.create())
        return QF_ERR_OPEN_INPUT;
    LogPath(ctx, "Open Temporary File:", ctx->TmpName);
    if (static_cast<int64_t>(B) > r.ObjSize)
        return QF_OK;
    ReadObjHeader(r);
    EntityTail(ctx);
    for (int i = 0; i < 3; ++i)
        SkipBL(r);
    r.skipBytes(2);
    DwgTextItem item;
    Get2RDValue(r);
    item.PosX = r.Last2RD[0];
    item.PosY = r.Last2RD[1];
    r.skipBytes(5 * 16 + 2 + 2 + 4 * 4 + 2 + 2 * 4);

    // The compound file: from the current bit position to the end of the
    // object's data, plus one byte.
    const int64_t n = static_cast<int64_t>(B) - r.consumed() + 1;
    if (n <= 0)
        return QF_OK;
    std::vector<uint8_t> bytes(static_cast<size_t>(n) + 1, 0);
    for (int64_t i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = r.rc();
    const bool whole =
        VYR_FileWrite(bytes.data(), 1, static_cast<size_t>(n), tmp.file()) == static_cast<int>(n);
    if (!tmp.close() || !whole)
        return QF_ERR_WRITE;
    LogPath(ctx, "Close Temporary File:", ctx->TmpName);

    tag_VYR_STORAGE* storage = VYR_2OLEopen(ctx->TmpName);
    if (!storage)
        return QF_ERR_OPEN_INPUT;
    FEN* fen = ctx->Olefn;
    const bool shared = (ctx->Option & QF_OPT_CONTINUE) != 0;
    // The child continues the shared output: it begins with its mark, and
    // the count is the parent's bytes and what this drawing wrote so far.
    if (shared) {
        const int mark = WriteOutputMark(ctx);
        if (mark != QF_OK) {
            VYR_2OLEclose(storage);
            return mark;
        }
    }
    const int64_t before = ctx->SharedBase + static_cast<int64_t>(ctx->OwnWritten);
    if (shared)
        fen->OutBytes = before;
    // The child logs into this drawing's log; a storage entry has none of
    // its own and leaves the caller's in place.
    if (ctx->LogP)
        fen->LogHandle = ctx->LogP;
    if (ctx->logOn()) {
        LogLine(ctx, "***************Begin OLE extracting*************\r\n");
        logHandle(ctx, "ComP->OleStgStr 0x%x\r\n", storage);
        logHandle(ctx, "ComP->DestFileP 0x%x\r\n", ctx->DestFileP);
        logHandle(ctx, "ComP->TextP 0x%x\r\n", ctx->TextP);
        logHandle(ctx, "ComP->Olefn 0x%x\r\n", fen);
    }
    int result = QF_OK;
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    if (ctx->StreamMode == 1 || ctx->FileMode == 1)
        fen->ChildNo = ctx->ObjectsHanded++;
    if (ctx->StreamMode == 1)
        result = VYR_GetOleTextStreamWithErrCallback(storage, ctx->OutStream, ctx->TextP, fen,
                                                     ctx->ErrCallback);
    else if (ctx->FileMode == 1)
        result = VYR_GetOleTextWithErrCallback(storage, ctx->DestFileP, ctx->TextP, fen,
                                               ctx->ErrCallback);
    VYR_2OLEReportCut(storage, ctx->ErrCallback, fen, kLogTag, ctx->Option, ctx->LogP);
    VYR_2OLEclose(storage);
    if (shared && fen->OutBytes > before) {
        // The child's bytes are part of this drawing's output now; its
        // byte-order mark is the output's.
        ctx->OwnWritten += static_cast<uint64_t>(fen->OutBytes - before);
        ctx->BomAllowed = false;
    }
    LogLine(ctx, "***************End OLE extracting**************\r\n");
    if (result == QF_ERR_LIMIT)
        return result;
    if (result != QF_OK && result != QF_CHILD_NO_TEXT && !(ctx->Option & QF_OPT_GO_ON)) {
        // One bad object must not keep the drawing's own text from the
        // caller: it is left out, and the caller hears of it once.
        if (ctx->logOn())
            vyr_logfprintf(ctx->Option, ctx->LogP,
                           "Embedded object failed with %d; the drawing goes on without it.\r\n",
                           result);
        qf_ReportError(ctx->ErrCallback, fen, EngineTag(ctx->Build), result, QF_OK);
    }
    const int removed = tmp.remove();
    if (removed != 0)
        return removed;
    DwgTextItem& kept = ctx->Items.emplace_back(item);
    kept.ItemIndex = static_cast<int32_t>(ctx->Items.size() - 1);
    kept.TextOff = ctx->TextPool.size();
    ctx->TextPool.push_back(0);
    ctx->TextPool.push_back(0);
    ++ctx->OleCount;
    return QF_OK;
}

} // namespace vyrdwg
