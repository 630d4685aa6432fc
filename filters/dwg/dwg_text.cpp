// The readers of the text entities (TEXT, MTEXT, ATTRIB, ATTDEF,
// TOLERANCE) and of their strings. Each adds at most one text item; the
// string is cleaned of its format codes and multibyte escapes on the way.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// The common beginning: the start of the handle stream h (bits from the
// object origin) from the data-size field, the pass-over test, and the
// common entity data. false: the object is passed over.
bool beginEntity(DwgContext* ctx, bool tolerance, uint32_t* h)
{
    DwgBitReader& r = ctx->Bits;
    *h = HandleStreamStart(ctx);
    const uint32_t probe = tolerance ? *h / 8 : (*h - 17u) / 8;
    if (static_cast<int64_t>(probe) >= r.ObjSize)
        return false;
    // Both versions: four bytes back, which ReadObjHeader skips again.
    r.Pos -= 32;
    ReadObjHeader(r);
    return true;
}

// The common beginning and the entity tail of a text entity, its own handle
// kept in the new item. false: the object is passed over.
bool startItem(DwgContext* ctx, bool tolerance, uint32_t* h, DwgTextItem& item)
{
    if (!beginEntity(ctx, tolerance, h))
        return false;
    item.OwnHandle = ctx->Bits.HandleValue;
    EntityTail(ctx);
    return true;
}

} // namespace

// The string data's 16-bit size stands 17 bits before h (with a second word
// 16 bits earlier when its top bit is set).
bool SeekStrings(DwgContext* ctx, uint32_t h)
{
    DwgBitReader& r = ctx->Bits;
    if (h < 17)
        return false;
    uint64_t end = h - 17u;
    r.seek(end);
    const uint32_t b1 = r.rc(), b2 = r.rc();
    uint64_t size = b2 * 256u + b1;
    if (size & 0x8000) {
        if (end < 16)
            return false;
        end -= 16;
        r.seek(end);
        const uint32_t c1 = r.rc(), c2 = r.rc();
        size = (size & 0x7FFF) | (static_cast<uint64_t>(c2 * 256u + c1) << 15);
    }
    if (size > end)
        return false;
    r.seek(end - size);
    return true;
}

namespace {

// The data flags, the elevation when present and the insertion point.
uint8_t textPlacement(DwgContext* ctx, DwgTextItem& item)
{
    DwgBitReader& r = ctx->Bits;
    const uint8_t f = GetCharVal(r);
    if (!(f & 0x01))
        r.rd();
    Get2RDValue(r);
    item.PosX = r.Last2RD[0];
    item.PosY = r.Last2RD[1];
    return f;
}

} // namespace

void EntityTail(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    SkipBD(r);
    r.bits(4);
    if (ctx->eightBit()) {
        // No material and shadow fields before AC1021.
        SkipBS(r);
        r.rc();
        return;
    }
    r.rc();
    r.bits(2);
    if (ctx->r2010())
        r.bits(3);
    SkipBS(r);
    r.rc();
}

uint32_t HandleStreamStart(DwgContext* ctx)
{
    if (ctx->r2010())
        return static_cast<uint32_t>(ctx->Bits.ObjSize) * 8u - ctx->HandleStreamBits;
    return GetRLValue(ctx->Bits);
}

int32_t AddTextItem(DwgContext* ctx, DwgTextItem& item, const uint8_t* text, uint32_t len)
{
    item.ItemIndex = static_cast<int32_t>(ctx->Items.size());
    item.TextOff = ctx->TextPool.size();
    item.TextLen = len;
    ctx->TextPool.insert(ctx->TextPool.end(), text, text + len);
    ctx->TextPool.push_back(0);
    ctx->TextPool.push_back(0);
    ctx->Items.push_back(item);
    return item.ItemIndex;
}

namespace {

void storeItemText(DwgContext* ctx, DwgTextItem& item, const uint8_t* text, uint32_t len)
{
    item.TextOff = ctx->TextPool.size();
    item.TextLen = len;
    ctx->TextPool.insert(ctx->TextPool.end(), text, text + len);
    ctx->TextPool.push_back(0);
    ctx->TextPool.push_back(0);
}

// Adds the item with the string ReadWord left in Work.
void keepItem(DwgContext* ctx, DwgTextItem& item, int32_t kind)
{
    item.ItemKind = kind;
    item.ItemIndex = static_cast<int32_t>(ctx->Items.size());
    storeItemText(ctx, item, ctx->Work.data(), static_cast<uint32_t>(ctx->Work.size()));
    ctx->Items.push_back(item);
}

// A string of the given kind at the cursor, its 2-bit code first.
int readString(DwgContext* ctx, int kind)
{
    ReadBS_BL_BD(ctx->Bits);
    ctx->TextKind = kind;
    const int st = ReadWord(ctx);
    ctx->TextKind = kKindOther;
    return st;
}

// The three coordinates of an insertion point, then n more doubles passed over.
void readPoint(DwgBitReader& r, DwgTextItem& item, int skipped)
{
    item.PosX = ReadBD(r);
    item.PosY = ReadBD(r);
    item.PosZ = ReadBD(r);
    for (int i = 0; i < skipped; ++i)
        SkipBD(r);
}

// An attribute's item holds its value, or its tag when it has none (an
// ATTRIB's tag item gets no index of its own).
void attribText(DwgContext* ctx, DwgTextItem& item)
{
    const int32_t index = static_cast<int32_t>(ctx->Items.size());
    if (ctx->AttribFlag == 1) {
        storeItemText(ctx, item, ctx->AttValueBuf.data(),
                      static_cast<uint32_t>(ctx->AttValueBuf.size()));
        item.TagText = 0;
        item.ItemIndex = index;
    } else {
        storeItemText(ctx, item, ctx->AttTagBuf.data(),
                      static_cast<uint32_t>(ctx->AttTagBuf.size()));
        item.TagText = 1;
        item.ItemIndex = ctx->AttDefFlag ? index : -1;
    }
    item.ItemKind = 4;
}

// Any reference in front of the first hard pointer (owner, reactors,
// xdictionary) means the attribute belongs to something.
void markOwned(DwgBitReader& r, uint32_t h, DwgTextItem& item)
{
    r.seek(h);
    while (r.consumed() < r.ObjSize) {
        ReadHandle(r);
        if (r.HandleCode == 5)
            break;
        item.Owned = 1;
    }
}

// The common beginning of an R2000/R2004 entity: the bit size of its data
// (the handles' position, returned), the common entity data and its own
// handle. These objects are always read.
uint32_t begin8(DwgContext* ctx, DwgTextItem& item)
{
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = GetRLValue(r);
    r.Pos -= 32;
    ReadObjHeader(r);
    item.OwnHandle = r.HandleValue;
    EntityTail(ctx);
    return h;
}

// A DD value by its 2-bit code, passed over.
void skipDD(DwgBitReader& r)
{
    switch (ReadBS_BL_BD(r)) {
    case 1:
        r.skipBytes(4);
        break;
    case 2:
        r.skipBytes(6);
        break;
    case 3:
        r.rd();
        break;
    default:
        break;
    }
}

// TEXT and ATTRIB/ATTDEF of R2000/R2004 up to their first string: data
// flags, elevation, insertion point, alignment point, extrusion,
// thickness, oblique angle, rotation, height and width factor.
uint8_t placement8(DwgContext* ctx, DwgTextItem& item)
{
    DwgBitReader& r = ctx->Bits;
    const uint8_t f = textPlacement(ctx, item);
    if (!(f & 0x02)) {
        skipDD(r);
        skipDD(r);
    }
    if (ReadBit(r) == 0) {
        SkipBD(r);
        SkipBD(r);
        SkipBD(r);
    }
    if (ReadBit(r) == 0)
        SkipBD(r);
    if (!(f & 0x04))
        r.rd();
    if (!(f & 0x08))
        r.rd();
    r.rd();
    if (!(f & 0x10))
        r.rd();
    return f;
}

// The alignment fields that follow the string.
void alignment8(DwgBitReader& r, uint8_t f)
{
    if (!(f & 0x20))
        SkipBS(r);
    if (!(f & 0x40))
        SkipBS(r);
    if (!(f & 0x80))
        SkipBS(r);
}

int32_t alignedText(uint8_t f)
{
    const int g = ((f & 0x80) ? 1 : 0) - ((f & 0x40) ? 0 : 1);
    if (f & 0x20)
        return g == 0 ? 1 : 0;
    return (g == 0 || g == 1) ? 1 : 0;
}

} // namespace

int ReadText2004(DwgContext* ctx)
{
    DwgTextItem item;
    begin8(ctx, item);
    const uint8_t f = placement8(ctx, item);
    const int st = readString(ctx, kKindText);
    if (st != QF_OK)
        return st;
    item.AlignedText = alignedText(f);
    keepItem(ctx, item, 1);
    return QF_OK;
}

int ReadAttrib2004(DwgContext* ctx)
{
    DwgTextItem item;
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = begin8(ctx, item);
    const uint8_t f = placement8(ctx, item);
    ctx->AttValueBuf.clear();
    ctx->AttTagBuf.clear();
    ctx->AttTagSlot = 0;
    // A failing string leaves the attribute as if it had been read.
    if (ReadBS_BL_BD(r) >= 2)
        ctx->AttribFlag = 0;
    else
        ReadWord(ctx);
    alignment8(r, f);
    ctx->AttTagSlot = 1;
    ReadBS_BL_BD(r);
    ReadWord(ctx);
    ctx->AttTagSlot = 0;
    SkipBS(r); // field length
    r.rc();    // flags
    if (ctx->AttDefFlag == 1) {
        // An ATTDEF whose prompt reaches past its object is dropped.
        const int64_t prompt = ReadBS(r);
        if (prompt > r.left())
            return QF_OK;
        r.skipBytes(static_cast<uint64_t>(prompt));
    }
    attribText(ctx, item);
    // AC1015 attributes are not marked.
    if (ctx->Version == 18)
        markOwned(r, h, item);
    ctx->Items.push_back(item);
    return QF_OK;
}

int ReadWord(DwgContext* ctx)
{
    if (ctx->eightBit())
        return ReadWord8(ctx);
    DwgBitReader& r = ctx->Bits;
    const uint32_t n = GetBSValue(r);
    uint64_t L = 2ull * n;
    // A count beyond the object is read only to the object's end.
    const int64_t left = r.left();
    if (static_cast<int64_t>(L) > std::max<int64_t>(left, 0))
        L = static_cast<uint64_t>(std::max<int64_t>(left, 0)) & ~1ull;
    std::vector<uint8_t>& s = ctx->Work;
    s.assign(static_cast<size_t>(L) + 2, 0);
    if (L == 0) {
        if (ctx->AttribMode == 1) {
            (ctx->AttTagSlot ? ctx->AttTagBuf : ctx->AttValueBuf).clear();
        }
        s.clear();
        return QF_OK;
    }
    for (uint64_t i = 0; i < L; ++i)
        s[static_cast<size_t>(i)] = r.rc();
    uint32_t len = static_cast<uint32_t>(L);
    int st = CleanText(ctx, s, &len);
    if (st != QF_OK) {
        s.clear();
        return st;
    }
    s.resize(len);
    if (ctx->AttribMode == 1)
        (ctx->AttTagSlot ? ctx->AttTagBuf : ctx->AttValueBuf) = s;
    return QF_OK;
}

int ReadText(DwgContext* ctx)
{
    uint32_t h;
    DwgTextItem item;
    if (!startItem(ctx, false, &h, item))
        return QF_OK;
    const uint8_t f = textPlacement(ctx, item);
    ctx->Work.clear();
    if (SeekStrings(ctx, h)) {
        const int st = readString(ctx, kKindText);
        if (st != QF_OK)
            return st;
    }
    const int g = ((f & 0x80) ? 1 : 0) - ((f & 0x40) ? 0 : 1);
    if (f & 0x20)
        item.AlignedText = g == 0 ? 1 : 0;
    else
        item.AlignedText = (g == 0 || g == 1) ? 1 : 0;
    keepItem(ctx, item, 1);
    return QF_OK;
}

int ReadMText(DwgContext* ctx)
{
    uint32_t h;
    DwgTextItem item;
    DwgBitReader& r = ctx->Bits;
    if (ctx->eightBit()) {
        // The string stands inline; the rectangle has no height field.
        begin8(ctx, item);
        readPoint(r, item, 8);
        SkipBS(r);
        SkipBS(r);
        SkipBD(r);
        SkipBD(r);
        const int st = readString(ctx, kKindMText);
        if (st != QF_OK)
            return st;
        if (!ctx->Work.empty())
            keepItem(ctx, item, 2);
        return QF_OK;
    }
    if (!startItem(ctx, false, &h, item))
        return QF_OK;
    readPoint(r, item, 9);
    SkipBS(r);
    SkipBS(r);
    SkipBD(r);
    SkipBD(r);
    if (!SeekStrings(ctx, h))
        return QF_OK;
    const int st = readString(ctx, kKindMText);
    if (st != QF_OK)
        return st;
    if (!ctx->Work.empty())
        keepItem(ctx, item, 2);
    return QF_OK;
}

int ReadTolerance(DwgContext* ctx)
{
    uint32_t h;
    DwgTextItem item;
    if (ctx->eightBit())
        begin8(ctx, item);
    else if (!startItem(ctx, true, &h, item))
        return QF_OK;
    DwgBitReader& r = ctx->Bits;
    readPoint(r, item, 6);
    // The string follows at once: no string data in front of the handles.
    const int st = readString(ctx, kKindTolerance);
    if (st != QF_OK)
        return st;
    keepItem(ctx, item, 0);
    return QF_OK;
}

int ReadAttrib(DwgContext* ctx)
{
    uint32_t h;
    DwgTextItem item;
    if (!startItem(ctx, false, &h, item))
        return QF_OK;
    DwgBitReader& r = ctx->Bits;
    textPlacement(ctx, item);
    ctx->AttValueBuf.clear();
    ctx->AttTagBuf.clear();
    if (SeekStrings(ctx, h)) {
        ctx->AttTagSlot = 0;
        if (ReadBS_BL_BD(r) == 2) {
            ctx->AttribFlag = 0;
        } else {
            const int st = ReadWord(ctx);
            if (st != QF_OK)
                return st;
        }
        ctx->AttTagSlot = 1;
        ReadBS_BL_BD(r);
        const int st = ReadWord(ctx);
        ctx->AttTagSlot = 0;
        if (st != QF_OK)
            return st;
    } else {
        ctx->AttribFlag = 0;
    }
    attribText(ctx, item);
    markOwned(r, h, item);
    ctx->Items.push_back(item);
    return QF_OK;
}

} // namespace vyrdwg
