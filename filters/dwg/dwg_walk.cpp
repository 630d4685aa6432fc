// The object walk: every object of the map, in map order, loaded from
// AcDb:AcDbObjects and handed to the reader of its type.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// Loads the object at a map entry into ReadBuffer and places the cursor on
// it. The data end where the section does; the rest of the buffer is zero.
void loadObject(DwgContext* ctx, const ObjMapEntry& e)
{
    const std::vector<uint8_t>& sec = ctx->Section[kSecObjects];
    const uint64_t at = e.offset;
    uint8_t head[4] = {0, 0, 0, 0};
    if (at < sec.size())
        std::memcpy(head, sec.data() + at, std::min<size_t>(4, sec.size() - at));
    bool two = false;
    const int32_t size = GetMShort(head, &two);
    const uint64_t from = at + (two ? 4 : 2);
    // An object is read only as far as the section holds it, and its size
    // is taken as that: the readers' loops end by the size.
    const size_t got =
        from < sec.size() ? std::min<size_t>(static_cast<size_t>(size) + 2, sec.size() - from) : 0;
    if (ctx->ReadBuffer.size() < got + 3)
        ctx->ReadBuffer.resize(got + 3);
    std::fill(ctx->ReadBuffer.begin(), ctx->ReadBuffer.begin() + static_cast<long>(got + 3), 0);
    if (got)
        std::memcpy(ctx->ReadBuffer.data(), sec.data() + from, got);
    ctx->Bits.reset(ctx->ReadBuffer.data(), got,
                    std::min<int64_t>(size, static_cast<int64_t>(got)));
}

} // namespace

int ReadObj(DwgContext* ctx)
{
    ctx->Flags = 0;
    ctx->OleCount = 0;
    ctx->WalkBytes = 0;
    ctx->ObjIndex = 0;
    ctx->Items.clear();
    ctx->TextPool.clear();
    // Room for a text a map entry (the map is no larger than its section),
    // and for the texts' bytes, which come out of the objects section: both
    // lists then grow without copying. Reserved pages that stay unused cost
    // no memory.
    ctx->Items.reserve(std::min<size_t>(ctx->ObjMap.size(), size_t(1) << 20));
    ctx->TextPool.reserve(ctx->Section[kSecObjects].size());
    LogLine(ctx, "Starting to read objects.\r\n");
    if (ctx->Option & QF_OPT_WALK_LIMIT)
        ctx->WalkSteps = 0;
    for (; ctx->ObjIndex < ctx->ObjMap.size(); ++ctx->ObjIndex) {
        ctx->AttribMode = 0;
        if ((ctx->Option & QF_OPT_WALK_LIMIT) && ++ctx->WalkSteps > 0x80000u)
            return QF_ERR_WALK_LIMIT;
        const ObjMapEntry& e = ctx->ObjMap[ctx->ObjIndex];
        loadObject(ctx, e);
        DwgBitReader& r = ctx->Bits;
        ReadBS_BL_BD(r);
        const uint8_t code = r.LastCode;
        int32_t type = GetBSValue(r);
        if (code == 0 && type >= 257 && type <= 499)
            type = static_cast<int8_t>(r.rc());
        int st = QF_OK;
        switch (type) {
        case kTypeText:
            st = ReadText(ctx);
            break;
        case kTypeAttrib:
        case kTypeAttDef:
            ctx->AttribMode = 1;
            ctx->AttribFlag = type == kTypeAttrib ? 1 : 0;
            ctx->AttDefFlag = type == kTypeAttDef ? 1 : 0;
            st = ReadAttrib(ctx);
            ctx->AttribMode = 0;
            break;
        case kTypeMText:
            st = ReadMText(ctx);
            break;
        case kTypeTolerance:
            st = ReadTolerance(ctx);
            break;
        default:
            break;
        }
        if (st != QF_OK)
            return st;
        ctx->WalkBytes += static_cast<uint64_t>(r.ObjSize) + 4;
    }
    return QF_OK;
}

} // namespace vyrdwg
