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
    // AC1015 objects are read with a one-word size.
    const int32_t size = ctx->Version == 15 ? GetWord(head) : GetMShort(head, &two);
    uint64_t from = at + (two ? 4 : 2);
    if (ctx->r2010()) {
        // The handle stream's size in bits stands in front of the object's
        // data; neither the size nor the data's bit positions count it (the
        // handle stream then ends with the data).
        size_t index = 0;
        const size_t room = from < sec.size() ? sec.size() - from : 0;
        ctx->HandleStreamBits =
            room ? static_cast<uint32_t>(ReadUnsignedModularChar(sec.data() + from, room, &index))
                 : 0;
        from += room ? index + 1 : 0;
    }
    // An object is read only as far as the section holds it, and its size
    // is taken as that: the readers' loops end by the size.
    const size_t got =
        from < sec.size() ? std::min<size_t>(static_cast<size_t>(size) + 2, sec.size() - from) : 0;
    if (ctx->ReadBuffer.size() < got + 3)
        ctx->ReadBuffer.resize(got + 3);
    std::fill(ctx->ReadBuffer.begin(), ctx->ReadBuffer.begin() + static_cast<long>(got + 3), 0);
    if (got)
        std::memcpy(ctx->ReadBuffer.data(), sec.data() + from, got);
    const int64_t objSize = std::min<int64_t>(size, static_cast<int64_t>(got));
    ctx->Bits.reset(ctx->ReadBuffer.data(), got, objSize);
}

// The object type: AC1021 a BS (a full 16-bit value from 257 to 499 is
// followed by the type in one byte), AC1024 an OT.
int32_t readType(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    const uint8_t code = ReadBS_BL_BD(r);
    if (ctx->r2010()) {
        if (code == 0)
            return r.LastBS = r.rc();
        if (code == 1)
            return r.LastBS = static_cast<uint16_t>(r.rc() + 0x1F0);
        return r.LastBS = r.rs();
    }
    int32_t type = GetBSValue(r);
    if (code == 0 && type >= 257 && type <= 499)
        type = static_cast<int8_t>(r.rc());
    return type;
}

int dispatch(DwgContext* ctx, int32_t type)
{
    switch (type) {
    case kTypeText:
        return ctx->eightBit() ? ReadText2004(ctx) : ReadText(ctx);
    case kTypeAttrib:
    case kTypeAttDef: {
        ctx->AttribMode = 1;
        ctx->AttribFlag = type == kTypeAttrib ? 1 : 0;
        ctx->AttDefFlag = type == kTypeAttDef ? 1 : 0;
        const int st = ctx->eightBit() ? ReadAttrib2004(ctx) : ReadAttrib(ctx);
        ctx->AttribMode = 0;
        return st;
    }
    case kTypeInsert:
        return ReadInsert(ctx);
    case kTypeDimOrdinate:
    case kTypeDimLinear:
    case kTypeDimAligned:
    case kTypeDimAng3Pt:
    case kTypeDimAng2Ln:
    case kTypeDimRadius:
    case kTypeDimDiameter:
        ctx->AngularKind = type == kTypeDimAng2Ln ? 1 : 0;
        return ReadDimensionObject(ctx, type);
    case kTypeMText:
        return ReadMText(ctx);
    case kTypeTolerance:
        return ReadTolerance(ctx);
    case kTypeBlockHeader:
        return ReadBlockHeader(ctx);
    case kTypeLayer:
        return ReadLayer(ctx);
    case kTypeDimStyle:
        return ReadDimStyle(ctx);
    case kTypeOle2Frame:
        return ReadOle(ctx);
    default:
        break;
    }
    if ((ctx->ArcDimClassSet == 1 && type == ctx->ArcDimClass) ||
        (ctx->RadialLargeClassSet == 1 && type == ctx->RadialLargeClass))
        return ReadDimensionObject(ctx, type);
    return QF_OK;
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
    ctx->Blocks.clear();
    ctx->Inserts.clear();
    ctx->Dims.clear();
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
        const int st = dispatch(ctx, readType(ctx));
        if (st != QF_OK)
            return st;
        ctx->WalkBytes += static_cast<uint64_t>(ctx->Bits.ObjSize) + 4;
    }
    return QF_OK;
}

} // namespace vyrdwg
