// The readers that relate texts to the places where they appear: block
// headers (the entities a block owns, and the "Xref " text of an external
// reference), inserts (where a block is placed, and its attributes) and
// dimensions (the text midpoint and the anonymous block holding the text).
// LAYER and DIMSTYLE objects give nothing to the output.
//
// Damaged objects give no errors: a position at or beyond the object's
// size passes it over, a name longer than the data left drops the block, a
// missing block reference drops the insert.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// "*MODEL_SPACE" and "*PAPER_SPACE" as UTF-16LE, compared in capitals.
const char kModelSpace[] = "*MODEL_SPACE";
const char kPaperSpace[] = "*PAPER_SPACE";

bool sameName(const uint8_t* name, size_t len, const char* ascii)
{
    // The first 24 bytes: a longer name that begins with it counts too.
    if (len < 24)
        return false;
    for (size_t i = 0; i < 12; ++i) {
        if (name[2 * i] != static_cast<uint8_t>(ascii[i]) || name[2 * i + 1] != 0)
            return false;
    }
    return true;
}

bool atEnd(const DwgBitReader& r)
{
    return r.consumed() >= r.ObjSize;
}

// Handles from the cursor until one of code 5 or the object's end.
void skipToHardPointer(DwgBitReader& r)
{
    while (!atEnd(r)) {
        ReadHandle(r);
        if (r.HandleCode == 5)
            break;
    }
}

// The block an insert places: the last of the first run of hard pointers,
// which holds the layer and, each only when the entity's flags ask for
// it, a colour book, line type, material, plot style and visual styles.
// Owner, reactors and extension dictionary come before the run only where
// the entity has them (a paper-space insert without reactors and
// dictionary starts with its layer). 0 when the run is not two handles
// long; the cursor stays behind the run.
int32_t readBlockRef(DwgBitReader& r)
{
    int32_t last = 0;
    int run = 0;
    while (!atEnd(r)) {
        const uint64_t at = r.Pos;
        ReadHandle(r);
        if (r.HandleCode == 5) {
            last = static_cast<int32_t>(r.HandleValue);
            ++run;
        } else if (run > 0) {
            r.seek(at);
            break;
        }
    }
    return run >= 2 ? last : 0;
}

// Reads an insert's attribute handles into list (code 3 values); stops at a
// handle of code 0 or 5, or at the object's end. Returns the number of
// attributes (the last value is the SEQEND).
int32_t readAttribList(DwgBitReader& r, std::vector<uint32_t>& list)
{
    list.clear();
    while (!atEnd(r)) {
        ReadHandle(r);
        if (r.HandleCode == 0 || r.HandleCode == 5)
            break;
        if (r.HandleCode == 3)
            list.push_back(r.HandleValue);
    }
    if (list.size() <= 1) {
        list.clear();
        list.shrink_to_fit();
        return 0;
    }
    list.pop_back();
    return static_cast<int32_t>(list.size());
}

void skipBDs(DwgBitReader& r, int n)
{
    for (int i = 0; i < n; ++i)
        SkipBD(r);
}

// The common dimension data; the own handle goes to the record. false:
// the user text of an R2000/R2004 dimension reaches past its object.
bool readDimensionCommon(DwgContext* ctx, DwgDimRec& d)
{
    DwgBitReader& r = ctx->Bits;
    ReadObjHeader(r);
    d.DimHandle = static_cast<int32_t>(r.HandleValue);
    EntityTail(ctx);
    if (ctx->r2010())
        r.rc(); // class version
    skipBDs(r, 3);
    Get2RDValue(r);
    d.DimX = r.Last2RD[0];
    d.DimY = r.Last2RD[1];
    d.DimZ = ReadBD(r);
    r.rc();
    if (ctx->eightBit()) {
        // The user text stands inline; it is passed over.
        const int64_t n = ReadBS(r);
        if (n > r.left())
            return false;
        r.skipBytes(static_cast<uint64_t>(n));
    }
    skipBDs(r, 6);
    SkipBS(r);
    SkipBS(r);
    skipBDs(r, 2);
    if (!ctx->eightBit())
        r.bits(3);
    r.skipBytes(16);
    return true;
}

// The anonymous block: the last of at most three hard pointers.
int32_t lastHardPointer(DwgBitReader& r)
{
    int32_t last = 0;
    if (atEnd(r))
        return 0;
    int collected = 0;
    while (collected < 3 && !atEnd(r)) {
        ReadHandle(r);
        if (r.consumed() > r.ObjSize)
            break;
        if (r.HandleCode != 5 && r.consumed() < r.ObjSize)
            continue;
        last = static_cast<int32_t>(r.HandleValue);
        ++collected;
    }
    return last;
}

int32_t joggedLastHardPointer(DwgBitReader& r)
{
    int32_t last = 0;
    while (!atEnd(r)) {
        ReadJoggedHandle(r);
        if (r.HandleCode == 5) {
            last = static_cast<int32_t>(r.HandleValue);
            continue;
        }
        if (r.consumed() >= r.ObjSize)
            break;
    }
    return last;
}

// The block's BLOCK entity, its entities (hard owners) and its ENDBLK.
// false: the block is not kept (no entities, or model space or a layout).
bool readEntityList(DwgBitReader& r, DwgBlockRec& block)
{
    ReadHandle(r); // the block's BLOCK entity
    if (atEnd(r))
        return true;
    std::vector<uint32_t>& list = block.EntityList;
    list.reserve(static_cast<size_t>(std::max<int64_t>(0, r.ObjSize - r.consumed())));
    while (!atEnd(r)) {
        ReadHandle(r);
        if (r.HandleCode != 3 || atEnd(r))
            break;
        list.push_back(r.HandleValue);
    }
    // The last one is the ENDBLK.
    if (!list.empty())
        list.pop_back();
    if (list.empty())
        return false;
    // A layout reference: model space or a paper-space layout.
    return !(r.HandleCode == 5 && r.HandleCount > 0);
}

bool sameName8(const std::vector<uint8_t>& name, const char* ascii)
{
    return name.size() == std::strlen(ascii) && std::memcmp(name.data(), ascii, name.size()) == 0;
}

// BLOCK_HEADER of R2000/R2004: strings inline; an AC1015 block names its
// first and last entity, an AC1018 block lists them.
int readBlockHeader8(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = GetRLValue(r);
    if (static_cast<int64_t>(h / 8u) >= r.ObjSize)
        return QF_OK;
    ReadHandle(r);
    DwgBlockRec block;
    block.BlockHandle = static_cast<int32_t>(r.HandleValue);
    if (!SkipExtendedData(r))
        return QF_OK;
    SkipBL(r);
    if (ctx->Version == 18)
        ReadBit(r);
    const int64_t n = ReadBS(r);
    if (n > r.left())
        return QF_OK;
    std::vector<uint8_t> name(static_cast<size_t>(n));
    for (uint8_t& b : name) {
        b = r.rc();
        if (b >= 'a' && b <= 'z')
            b = static_cast<uint8_t>(b - 0x20);
    }
    bool model = false;
    if (sameName8(name, kModelSpace)) {
        if (ctx->Version == 15)
            return QF_OK;
        model = true;
    } else if (sameName8(name, kPaperSpace)) {
        block.PaperSpace = 1;
    }
    ReadBit(r);
    SkipBS(r);
    const uint32_t flags = r.bits(6);
    const bool xref = (flags & 0x04) != 0, overlay = (flags & 0x02) != 0;
    if (ctx->Version == 18 && !xref)
        SkipBL(r); // owned entities
    skipBDs(r, 3);
    const int64_t m = ReadBS(r);
    if (m > r.left())
        return QF_OK;
    std::vector<uint8_t> path(static_cast<size_t>(m));
    for (uint8_t& b : path)
        b = r.rc();
    const bool pathRead = ctx->Version == 15 ? xref : !model;
    if (pathRead && m >= 1 && m <= 249) {
        static const char kXref[] = "Xref ";
        std::vector<uint8_t> bytes(kXref, kXref + 5);
        bytes.insert(bytes.end(), path.begin(), path.end());
        std::vector<uint8_t> text;
        const int st =
            ConvertNamed(ctx, DocCodePage(ctx), "UTF-16", bytes.data(), bytes.size(), text);
        if (st != QF_OK)
            return st;
        DwgTextItem item;
        item.XrefText = 1;
        AddTextItem(ctx, item, text.data(), static_cast<uint32_t>(text.size() & ~size_t(1)));
    }

    r.seek(h);
    skipToHardPointer(r);
    if (ctx->Version == 18) {
        if ((xref || overlay) && !block.PaperSpace)
            return QF_OK;
        if (readEntityList(r, block))
            ctx->Blocks.push_back(std::move(block));
        return QF_OK;
    }
    int found = 0;
    while (!atEnd(r) && found < 2) {
        ReadHandle(r);
        if (r.HandleCode == 5)
            break;
        if (r.HandleCode != 4)
            continue;
        (found == 0 ? block.FirstEntity : block.LastEntity) = static_cast<int32_t>(r.HandleValue);
        ++found;
    }
    ctx->Blocks.push_back(std::move(block));
    return QF_OK;
}

} // namespace

int ReadBlockHeader(DwgContext* ctx)
{
    if (ctx->eightBit())
        return readBlockHeader8(ctx);
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = HandleStreamStart(ctx);
    if (static_cast<int64_t>((h - 17u) / 8u) >= r.ObjSize)
        return QF_OK;
    ReadHandle(r);
    DwgBlockRec block;
    block.BlockHandle = static_cast<int32_t>(r.HandleValue);
    if (!SkipExtendedData(r))
        return QF_OK;
    SkipBL(r);
    ReadBit(r);

    // The name, from the string data; it also tells where the path starts.
    const uint64_t resume = r.Pos;
    if (!SeekStrings(ctx, h))
        return QF_OK;
    const uint64_t t = r.Pos;
    const uint32_t n = ReadBS(r);
    uint32_t nameBytes = 0;
    uint64_t pathAt = t + 2;
    if (n > 0) {
        if (r.ObjSize - r.consumed() < static_cast<int64_t>(n))
            return QF_OK;
        std::vector<uint8_t> name(2u * n);
        for (uint8_t& b : name) {
            b = r.rc();
            if (b >= 0x61 && b <= 0x7A)
                b = static_cast<uint8_t>(b - 0x20);
        }
        if (sameName(name.data(), name.size(), kModelSpace)) {
            // model space
        } else if (sameName(name.data(), name.size(), kPaperSpace)) {
            block.PaperSpace = 1;
        } else {
            nameBytes = 2u * n;
        }
        // As if the count had taken one byte: a name of 256 characters or
        // more is not provided for.
        pathAt = t + 10 + 16ull * n;
    }

    r.seek(resume);
    SkipBS(r);
    const uint32_t flags = r.bits(5);
    const bool xref = (flags & 0x2) != 0, overlay = (flags & 0x1) != 0;
    SkipBL(r);
    skipBDs(r, 3);

    // The external reference's path as an "Xref " text.
    r.seek(pathAt);
    const uint32_t m = ReadBS(r);
    if (static_cast<int64_t>(2u * m) < r.ObjSize - r.consumed() && m >= 1 && m <= 124 &&
        nameBytes < 2u * m) {
        static const uint8_t kXref[10] = {'X', 0, 'r', 0, 'e', 0, 'f', 0, ' ', 0};
        std::vector<uint8_t> text(kXref, kXref + 10);
        for (uint32_t i = 0; i < 2u * m; ++i)
            text.push_back(r.rc());
        DwgTextItem item;
        item.XrefText = 1;
        item.OwnerHandle = block.BlockHandle;
        AddTextItem(ctx, item, text.data(), static_cast<uint32_t>(text.size()));
    }

    r.seek(h);
    skipToHardPointer(r);
    if ((xref || overlay) && !block.PaperSpace)
        return QF_OK;

    if (readEntityList(r, block))
        ctx->Blocks.push_back(std::move(block));
    return QF_OK;
}

int ReadInsert(DwgContext* ctx)
{
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = HandleStreamStart(ctx);
    if (static_cast<int64_t>(h / 8u) >= r.ObjSize)
        return QF_OK;
    r.Pos -= 32;
    ReadObjHeader(r);
    DwgInsertRec ins;
    ins.InsertHandle = static_cast<int32_t>(r.HandleValue);
    EntityTail(ctx);
    ins.InsX = ReadBD(r);
    ins.InsY = ReadBD(r);
    ins.InsZ = ReadBD(r);
    // Scale factors, consumed but not kept.
    const uint32_t d = r.bits(2);
    if (d == 0)
        r.rd();
    if (d == 0 || d == 1) {
        for (int i = 0; i < 2; ++i) {
            ReadBS_BL_BD(r);
            GetFactorValue(r);
        }
    } else if (d == 2) {
        r.rd();
    }
    skipBDs(r, 4);
    ins.HasAttribs = ReadBit(r);

    r.seek(h);
    int32_t block = 0;
    if (ctx->eightBit()) {
        // R2000/R2004: one handle, the layer, then the block.
        ReadHandle(r);
        skipToHardPointer(r);
        ReadHandle(r);
        block = r.HandleCode == 5 ? static_cast<int32_t>(r.HandleValue) : 0;
    } else {
        block = readBlockRef(r);
    }
    if (ctx->Version == 15) {
        // The first and last ATTRIB follow the block.
        if (ins.HasAttribs == 1 && !atEnd(r)) {
            ReadHandle(r);
            ins.FirstAttrib = static_cast<int32_t>(r.HandleValue);
            ReadHandle(r);
            ins.LastAttrib = static_cast<int32_t>(r.HandleValue);
        }
    } else if (!atEnd(r)) {
        bool kept = readAttribList(r, ins.AttribList) > 0;
        if (r.HandleCode == 5 && r.HandleCount == 2 && r.byteAt(r.consumed()) != 0) {
            block = static_cast<int32_t>(r.HandleValue);
            if (ins.HasAttribs == 1 && kept)
                readAttribList(r, ins.AttribList);
        }
    }
    if (block == 0)
        return QF_OK;
    ins.BlockRef = block;
    ctx->Inserts.push_back(std::move(ins));
    return QF_OK;
}

int ReadDimensionObject(DwgContext* ctx, int32_t type)
{
    DwgBitReader& r = ctx->Bits;
    const uint32_t h = HandleStreamStart(ctx);
    if (static_cast<int64_t>(h / 8u) >= r.ObjSize)
        return QF_OK;
    r.Pos -= 32;
    DwgDimRec d;
    if (!readDimensionCommon(ctx, d))
        return QF_OK;
    bool jogged = false;
    switch (type) {
    case kTypeDimOrdinate:
        skipBDs(r, 9);
        r.rc();
        break;
    case kTypeDimLinear:
    case kTypeDimAligned:
        skipBDs(r, type == kTypeDimLinear ? 11 : 10);
        if (r.ObjSize < r.consumed() + 3)
            return QF_OK;
        break;
    case kTypeDimAng3Pt:
    case kTypeDimAng2Ln:
        if (ctx->AngularKind == 1)
            r.skipBytes(16);
        skipBDs(r, 12);
        break;
    case kTypeDimRadius:
    case kTypeDimDiameter:
        skipBDs(r, 7);
        break;
    default:
        jogged = true; // the arc-length and jogged-radius classes
        break;
    }
    r.seek(h);
    d.DimBlockRef = jogged ? joggedLastHardPointer(r) : lastHardPointer(r);
    ctx->Dims.push_back(d);
    return QF_OK;
}

int ReadLayer(DwgContext*)
{
    return QF_OK;
}

int ReadDimStyle(DwgContext*)
{
    return QF_OK;
}

} // namespace vyrdwg
