// The output stage: the texts to write and their positions, their order,
// and each text converted to the caller's character set and written to the
// output file or stream under the separator and size-limit options.
#include "dwg_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

namespace vyrdwg {

namespace {

uint32_t unitsBeforeZero(const uint8_t* p, uint32_t len)
{
    uint32_t n = 0;
    while (2 * n + 1 < len && (p[2 * n] | p[2 * n + 1]))
        ++n;
    return n;
}

int writeBytes(DwgContext* ctx, const uint8_t* p, size_t n)
{
    if (n == 0)
        return QF_OK;
    if (ctx->StreamMode == 1) {
        if (!ctx->OutStream)
            return QF_ERR_WRITE;
        ctx->OutStream->write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
        if (ctx->OutStream->fail())
            return QF_ERR_WRITE;
    } else {
        if (!ctx->DestFileP || VYR_FileWrite(p, 1, n, ctx->DestFileP) != static_cast<int>(n))
            return QF_ERR_WRITE;
    }
    ctx->OwnWritten += n;
    return QF_OK;
}

// One item's text, converted and written. recount: the length is taken up
// to the first zero unit (the text codes may have left one inside).
int writeItem(DwgContext* ctx, const DwgTextItem& e, bool recount)
{
    uint32_t L = e.TextLen;
    const uint8_t* text = ctx->TextPool.data() + e.TextOff;
    if (recount && L != 0)
        L = 2 * unitsBeforeZero(text, L);
    if (ctx->ConvIn.size() < static_cast<size_t>(L) + 1)
        ctx->ConvIn.resize(static_cast<size_t>(L) + 1);
    if (L)
        std::memcpy(ctx->ConvIn.data(), text, L);
    // The separator is one more unit of the text, converted with it.
    if (ctx->Build == kBuildR2007 && L != 0 && (ctx->Option & QF_OPT_CSV_CHAR)) {
        if (ctx->ConvIn.size() < static_cast<size_t>(L) + 2)
            ctx->ConvIn.resize(static_cast<size_t>(L) + 2);
        ctx->ConvIn[L] = static_cast<uint8_t>(ctx->CsvChar & 0xFF);
        ctx->ConvIn[L + 1] = static_cast<uint8_t>(ctx->CsvChar >> 8);
        L += 2;
    }
    ctx->ConvInLen = L;
    int st = CodeConv(ctx, 0, 1, 0);
    if (st != QF_OK)
        return st;
    if (ctx->ConvOutLen != 0 && (ctx->Option & QF_OPT_CSV_CHAR) && ctx->SepLen > 0) {
        const size_t need = static_cast<size_t>(ctx->ConvOutLen) + ctx->SepLen;
        if (ctx->ConvOut.size() < need)
            ctx->ConvOut.resize(need);
        std::memcpy(ctx->ConvOut.data() + ctx->ConvOutLen, ctx->SepBytes,
                    static_cast<size_t>(ctx->SepLen));
        ctx->ConvOutLen += static_cast<uint32_t>(ctx->SepLen);
    }
    // The shared output's count: the parent's bytes and this drawing's.
    const int64_t o = ctx->SharedBase + static_cast<int64_t>(ctx->OwnWritten);
    if (ctx->TextP && qf_LimitOn(ctx->TextP) &&
        o + static_cast<int64_t>(ctx->ConvOutLen) > ctx->TextP->Size) {
        const int64_t room = std::max<int64_t>(0, ctx->TextP->Size - o);
        int n = 0;
        if (room > 0)
            n = CutStr(ctx->ConvOut.data(), static_cast<int>(ctx->ConvOutLen),
                       static_cast<int>(std::min<int64_t>(room, ctx->ConvOutLen)), ctx->TextP);
        st = writeBytes(ctx, ctx->ConvOut.data(), static_cast<size_t>(std::max(n, 0)));
        return st != QF_OK ? st : QF_ERR_LIMIT;
    }
    return writeBytes(ctx, ctx->ConvOut.data(), ctx->ConvOutLen);
}

} // namespace

int WriteOutputMark(DwgContext* ctx)
{
    if (!ctx->BomAllowed || ctx->PropertyMode == 1 || ctx->OwnWritten != 0)
        return QF_OK;
    std::vector<uint8_t> mark;
    int st = OutputMark(ctx, mark);
    if (st != QF_OK)
        return st;
    if (ctx->TextP && qf_LimitOn(ctx->TextP) &&
        ctx->SharedBase + static_cast<int64_t>(mark.size()) > ctx->TextP->Size)
        return QF_ERR_LIMIT;
    if ((st = writeBytes(ctx, mark.data(), mark.size())) != QF_OK)
        return st;
    ctx->BomAllowed = false;
    return QF_OK;
}

int writecomp(DwgContext* ctx, int32_t item)
{
    if (item < 0 || static_cast<size_t>(item) >= ctx->Items.size())
        return QF_OK;
    return writeItem(ctx, ctx->Items[static_cast<size_t>(item)], true);
}

int MakeOrder(DwgContext* ctx)
{
    // Every text but the attributes that carry their tag, in position order.
    std::vector<size_t> order;
    for (size_t k = 0; k < ctx->Items.size(); ++k) {
        if (ctx->Items[k].ItemIndex != -1)
            order.push_back(k);
    }
    // A position that is no number sorts last.
    auto key = [](double v) { return std::isnan(v) ? -HUGE_VAL : v; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double ya = key(ctx->Items[a].PosY), yb = key(ctx->Items[b].PosY);
        if (ya != yb)
            return ya > yb;
        return key(ctx->Items[a].PosX) < key(ctx->Items[b].PosX);
    });
    for (size_t k : order) {
        const int st = writeItem(ctx, ctx->Items[k], false);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

int write_all(DwgContext* ctx)
{
    if (ctx->CompList.empty())
        return MakeOrder(ctx);
    for (const DwgCompEntry& c : ctx->CompList) {
        const int st = writecomp(ctx, c.CompItem);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

int dwgWriteFile(DwgContext* ctx)
{
    LogLine(ctx, "Start Write Text File\r\n");
    ExpandRanges(ctx);
    int st = simpletext_process(ctx);
    if (st == QF_OK)
        st = inserttext_process(ctx);
    // AC1015 drawings have no attribute step.
    if (st == QF_OK && ctx->Version != 15)
        st = attribtext_process(ctx);
    if (st != QF_OK)
        return st;
    if ((st = order_comp(ctx)) != QF_OK)
        return st;
    ctx->Flags &= ~kFlagOutputStarted;
    if ((st = write_all(ctx)) != QF_OK)
        return st;
    LogLine(ctx, "Write Text File Completed \r\n");
    return QF_OK;
}

} // namespace vyrdwg
