// Which texts are written, and at which position each is ordered: one entry
// of the ordering list per occurrence. A block's texts are repeated for
// every insert that places the block (nested inserts included), an
// insert's own attribute values stand at its insertion point, a
// dimension's text is that of its anonymous block, and texts in model or
// paper space keep their own position.
//
// The handle lookups go through hash indexes built once per drawing; they
// keep the order in which blocks, inserts and items are visited, and the
// rule that a later match replaces an earlier one.
#include "dwg_internal.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vyrdwg {

namespace {

// Nested inserts are followed at most this deep, and no pass places more
// entries than this: a block that (through other blocks) inserts itself,
// or blocks that multiply, stop there instead of exhausting memory.
constexpr int kMaxNesting = 64;
constexpr size_t kMaxEntries = size_t(1) << 22;
// The insert pass looks at no more placements than this, even when they
// place nothing.
constexpr size_t kMaxVisits = size_t(1) << 26;

using HandleIndex = std::unordered_map<uint32_t, std::vector<int32_t>>;

// Every block that holds a handle among its entities (listed, or in the
// range of an AC1018 block's listed ones), in block order, once.
HandleIndex indexEntities(const DwgContext* ctx)
{
    HandleIndex owners;
    for (size_t b = 0; b < ctx->Blocks.size(); ++b) {
        for (const std::vector<uint32_t>* handles :
             {&ctx->Blocks[b].EntityList, &ctx->Blocks[b].RangeEntities}) {
            for (uint32_t handle : *handles) {
                std::vector<int32_t>& list = owners[handle];
                if (list.empty() || list.back() != static_cast<int32_t>(b))
                    list.push_back(static_cast<int32_t>(b));
            }
        }
    }
    return owners;
}

const std::vector<int32_t>* lookup(const HandleIndex& index, uint32_t handle)
{
    auto it = index.find(handle);
    return it == index.end() ? nullptr : &it->second;
}

// The last block whose handle is the given one; -1 when none.
int32_t lastBlockWithHandle(const std::unordered_map<int32_t, int32_t>& blocks, int32_t handle)
{
    auto it = blocks.find(handle);
    return it == blocks.end() ? -1 : it->second;
}

// Handles are 32-bit values that wrap.
int32_t handlePlus(int32_t handle, uint32_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(handle) + n);
}

struct Placement {
    double x = 0, y = 0, z = 0;
};

class Collector
{
public:
    explicit Collector(DwgContext* ctx) : ctx_(ctx), eightBit_(ctx->eightBit()) {}

    bool full() const { return ctx_->CompList.size() >= kMaxEntries; }

    // Adds the item at its own position; marks it placed unless it stands
    // alone.
    DwgCompEntry* add(int32_t index)
    {
        DwgTextItem& e = ctx_->Items[static_cast<size_t>(index)];
        DwgCompEntry c;
        c.CompX = e.PosX;
        c.CompY = e.PosY;
        c.CompZ = e.PosZ;
        c.CompItem = index;
        ctx_->CompList.push_back(c);
        if (e.StandAlone != 1)
            e.Placed = 1;
        return &ctx_->CompList.back();
    }

    // An insert's own texts: mode 1 at the insert's position, mode 0 at
    // their own position plus the insert's.
    void writeAttribute(const DwgInsertRec& ins, const Placement& at, int mode)
    {
        for (int32_t index : ins.OwnTexts) {
            if (full())
                return;
            if (ctx_->Items[static_cast<size_t>(index)].Placed)
                continue;
            DwgCompEntry* c = add(index);
            // The R2000/R2004 build leaves a top-level insert's own texts
            // at their own insertion points.
            if (mode == 1 && eightBit_)
                continue;
            if (mode == 1) {
                c->CompX = at.x;
                c->CompY = at.y;
                c->CompZ = at.z;
            } else {
                shift(c, at);
            }
        }
    }

    // The inserted block's texts, each at its position plus the insert's;
    // attribute definition tags are not written.
    void writeBlockText(const DwgInsertRec& ins, const Placement& at)
    {
        if (ins.BlockIndex < 0)
            return;
        for (int32_t index : ctx_->Blocks[static_cast<size_t>(ins.BlockIndex)].TextList) {
            if (full())
                return;
            if (ctx_->Items[static_cast<size_t>(index)].TagText == 1)
                continue;
            shift(add(index), at);
        }
    }

    // The texts of the dimensions in the inserted block, at the insert's
    // position plus the dimension's text midpoint.
    void writeDimText(const DwgInsertRec& ins, const Placement& at)
    {
        if (ins.BlockIndex < 0)
            return;
        for (int32_t dim : ctx_->Blocks[static_cast<size_t>(ins.BlockIndex)].DimList) {
            const DwgDimRec& d = ctx_->Dims[static_cast<size_t>(dim)];
            if (d.DimBlockIndex < 0)
                continue;
            for (int32_t index : ctx_->Blocks[static_cast<size_t>(d.DimBlockIndex)].TextList) {
                if (full())
                    return;
                DwgCompEntry* c = add(index);
                c->CompX = at.x + d.DimX;
                c->CompY = at.y + d.DimY;
                c->CompZ = at.z + d.DimZ;
            }
        }
    }

private:
    static void shift(DwgCompEntry* c, const Placement& at)
    {
        c->CompX += at.x;
        c->CompY += at.y;
        c->CompZ += at.z;
    }

    DwgContext* ctx_;
    bool eightBit_;
};

// Texts that stand in model or paper space directly, at their own position.
int standAlone(DwgContext* ctx, Collector& out)
{
    for (size_t k = 0; k < ctx->Items.size(); ++k) {
        DwgTextItem& e = ctx->Items[k];
        // The R2000/R2004 build writes its Xref texts where they stand.
        if (e.BlockMember || (!ctx->eightBit() && (e.Owned || e.XrefText)))
            continue;
        if (e.ItemKind == 2 || (e.ItemKind != 3 && e.ItemKind != 4 && e.TagText == 0)) {
            e.StandAlone = 1;
            if (!e.Placed)
                out.add(static_cast<int32_t>(k));
        }
    }
    return QF_OK;
}

} // namespace

int simpletext_process(DwgContext* ctx)
{
    ctx->CompList.clear();
    ctx->CompList.reserve(ctx->Items.size());
    for (DwgBlockRec& b : ctx->Blocks) {
        b.TextList.clear();
        b.DimList.clear();
    }
    for (DwgInsertRec& f : ctx->Inserts)
        f.OwnTexts.clear();
    for (DwgDimRec& d : ctx->Dims)
        d.DimBlockIndex = -1;
    Collector out(ctx);
    if (ctx->Blocks.empty() && ctx->Inserts.empty() && ctx->Dims.empty())
        return standAlone(ctx, out);

    const HandleIndex owners = indexEntities(ctx);
    std::unordered_map<int32_t, int32_t> blockByHandle; // the last block of a handle
    for (size_t b = 0; b < ctx->Blocks.size(); ++b)
        blockByHandle[ctx->Blocks[b].BlockHandle] = static_cast<int32_t>(b);
    HandleIndex attribOwners, insertsOfBlock;
    for (size_t f = 0; f < ctx->Inserts.size(); ++f) {
        const DwgInsertRec& ins = ctx->Inserts[f];
        if (ins.HasAttribs == 1) {
            for (const std::vector<uint32_t>* handles : {&ins.AttribList, &ins.RangeAttribs}) {
                for (uint32_t handle : *handles) {
                    std::vector<int32_t>& list = attribOwners[handle];
                    if (list.empty() || list.back() != static_cast<int32_t>(f))
                        list.push_back(static_cast<int32_t>(f));
                }
            }
        }
        insertsOfBlock[static_cast<uint32_t>(ins.BlockRef)].push_back(static_cast<int32_t>(f));
    }

    // Step 3: the items of blocks and the own texts of inserts. An Xref text
    // goes to every insert of its block; many blocks of one handle could
    // multiply that, so the inserts' lists stop growing at a bound.
    size_t ownTexts = 0;
    for (size_t k = 0; k < ctx->Items.size(); ++k) {
        DwgTextItem& e = ctx->Items[k];
        const int32_t index = static_cast<int32_t>(k);
        if (const std::vector<int32_t>* blocks = lookup(owners, e.OwnHandle)) {
            for (int32_t b : *blocks) {
                DwgBlockRec& block = ctx->Blocks[static_cast<size_t>(b)];
                block.TextList.push_back(index);
                // R2000/R2004 paper space is a block whose texts stand alone.
                if (!ctx->eightBit() || !block.PaperSpace)
                    e.BlockMember = 1;
                if (!block.PaperSpace && e.ItemKind != 2 &&
                    !(e.ItemKind == 1 && e.AlignedText == 0))
                    e.ItemKind = 3;
            }
        }
        const std::vector<int32_t>* attribs = (e.Owned && e.TagText && !ctx->eightBit())
                                                  ? nullptr
                                                  : lookup(attribOwners, e.OwnHandle);
        const std::vector<int32_t>* xrefs = nullptr;
        if (!ctx->eightBit() && e.XrefText &&
            blockByHandle.find(e.OwnerHandle) == blockByHandle.end())
            xrefs = lookup(insertsOfBlock, static_cast<uint32_t>(e.OwnerHandle));
        // Insert order; an insert that takes the item both ways lists it twice.
        size_t a = 0, x = 0;
        const size_t na = attribs ? attribs->size() : 0, nx = xrefs ? xrefs->size() : 0;
        while (a < na || x < nx) {
            const int32_t fa = a < na ? (*attribs)[a] : INT32_MAX;
            const int32_t fx = x < nx ? (*xrefs)[x] : INT32_MAX;
            const int32_t f = std::min(fa, fx);
            if (fa == f)
                ++a;
            else
                ++x;
            if (++ownTexts > kMaxEntries)
                break;
            ctx->Inserts[static_cast<size_t>(f)].OwnTexts.push_back(index);
            e.BlockMember = 1;
        }
    }

    // Step 4: each dimension's anonymous block, and the blocks it lies in.
    for (size_t k = 0; k < ctx->Dims.size(); ++k) {
        DwgDimRec& d = ctx->Dims[k];
        d.DimBlockIndex = lastBlockWithHandle(blockByHandle, d.DimBlockRef);
        if (const std::vector<int32_t>* blocks =
                lookup(owners, static_cast<uint32_t>(d.DimHandle))) {
            for (int32_t b : *blocks) {
                DwgBlockRec& block = ctx->Blocks[static_cast<size_t>(b)];
                if (block.PaperSpace)
                    continue;
                d.DimInBlock = 1;
                block.DimList.push_back(static_cast<int32_t>(k));
            }
        }
        // The anonymous block usually follows its dimension (not looked for
        // so in R2000/R2004 drawings).
        if (ctx->eightBit())
            continue;
        if (d.DimBlockIndex == -1)
            d.DimBlockIndex = lastBlockWithHandle(blockByHandle, handlePlus(d.DimHandle, 1));
        if (d.DimBlockIndex == -1)
            d.DimBlockIndex = lastBlockWithHandle(blockByHandle, handlePlus(d.DimHandle, 2));
    }

    // Step 5: dimensions outside blocks write their block's texts in place.
    for (const DwgDimRec& d : ctx->Dims) {
        if (d.DimInBlock == 1 || d.DimBlockIndex == -1)
            continue;
        for (int32_t index : ctx->Blocks[static_cast<size_t>(d.DimBlockIndex)].TextList) {
            if (out.full())
                break;
            if (ctx->Items[static_cast<size_t>(index)].Placed)
                continue;
            DwgCompEntry* c = out.add(index);
            // R2000/R2004: at the dimension's text position.
            if (ctx->eightBit()) {
                c->CompX = d.DimX;
                c->CompY = d.DimY;
                c->CompZ = d.DimZ;
            }
        }
    }

    return standAlone(ctx, out);
}

int inserttext_process(DwgContext* ctx)
{
    std::vector<DwgInsertRec>& inserts = ctx->Inserts;
    if (ctx->Blocks.empty() || inserts.empty())
        return QF_OK;
    const HandleIndex owners = indexEntities(ctx);
    std::unordered_map<int32_t, int32_t> blockByHandle;
    for (size_t b = 0; b < ctx->Blocks.size(); ++b)
        blockByHandle[ctx->Blocks[b].BlockHandle] = static_cast<int32_t>(b);

    bool anyTop = false;
    for (DwgInsertRec& f : inserts) {
        f.TopLevel = 1;
        f.BlockIndex = lastBlockWithHandle(blockByHandle, f.BlockRef);
        if (const std::vector<int32_t>* blocks =
                lookup(owners, static_cast<uint32_t>(f.InsertHandle))) {
            for (int32_t b : *blocks) {
                const DwgBlockRec& block = ctx->Blocks[static_cast<size_t>(b)];
                if (!block.PaperSpace && block.BlockHandle != f.BlockRef)
                    f.TopLevel = 0;
            }
        }
        anyTop = anyTop || f.TopLevel == 1;
    }
    if (!anyTop)
        return QF_OK;

    // The inserts that lie in each block, in index order.
    std::unordered_map<uint32_t, std::vector<int32_t>> insertsByHandle;
    for (size_t f = 0; f < inserts.size(); ++f)
        insertsByHandle[static_cast<uint32_t>(inserts[f].InsertHandle)].push_back(
            static_cast<int32_t>(f));
    std::vector<std::vector<int32_t>> inBlock(ctx->Blocks.size());
    for (size_t b = 0; b < ctx->Blocks.size(); ++b) {
        std::vector<int32_t>& list = inBlock[b];
        for (uint32_t handle : ctx->Blocks[b].EntityList) {
            if (const std::vector<int32_t>* found = lookup(insertsByHandle, handle))
                list.insert(list.end(), found->begin(), found->end());
        }
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }

    // One occurrence of an insert: where it stands, and through which
    // occurrence it was reached (for the blocks on its path).
    struct Node {
        int32_t insert;
        int32_t parent;
        Placement at;
    };
    std::vector<Node> nodes;
    std::vector<int32_t> level, next, reached;
    size_t followed = 0; // occurrences followed in all of the pass
    size_t visits = 0;
    Collector out(ctx);
    for (size_t j = 0; j < inserts.size() && !out.full(); ++j) {
        const DwgInsertRec& top = inserts[j];
        if (top.TopLevel != 1)
            continue;
        nodes.clear();
        nodes.push_back(Node{static_cast<int32_t>(j), -1, Placement{top.InsX, top.InsY, top.InsZ}});
        out.writeAttribute(top, nodes[0].at, 1);
        out.writeBlockText(top, nodes[0].at);
        out.writeDimText(top, nodes[0].at);
        level.assign(1, 0);
        for (int depth = 1; !level.empty() && !out.full(); ++depth) {
            next.clear();
            reached.clear();
            for (int32_t n : level) {
                const int32_t c = nodes[static_cast<size_t>(n)].insert;
                const int32_t block = inserts[static_cast<size_t>(c)].BlockIndex;
                if (block < 0)
                    continue;
                for (int32_t hIndex : inBlock[static_cast<size_t>(block)]) {
                    if (++visits > kMaxVisits)
                        return QF_OK; // further copies are dropped
                    if (hIndex == static_cast<int32_t>(j))
                        continue;
                    if (hIndex == c) {
                        // An insert that lies in the block it inserts.
                        next.clear();
                        reached.clear();
                        break;
                    }
                    const DwgInsertRec& h = inserts[static_cast<size_t>(hIndex)];
                    const Placement& p = nodes[static_cast<size_t>(n)].at;
                    const Placement at{p.x + h.InsX, p.y + h.InsY, p.z + h.InsZ};
                    out.writeAttribute(h, at, 0);
                    out.writeBlockText(h, at);
                    out.writeDimText(h, at);
                    if (out.full())
                        break;
                    reached.push_back(hIndex);
                    // Followed further only when its block is not already
                    // being placed on this path, and not too deep.
                    bool cycle =
                        depth >= kMaxNesting || h.BlockIndex < 0 || followed >= kMaxEntries;
                    for (int32_t up = n; up >= 0 && !cycle;
                         up = nodes[static_cast<size_t>(up)].parent) {
                        if (inserts[static_cast<size_t>(nodes[static_cast<size_t>(up)].insert)]
                                .BlockIndex == h.BlockIndex)
                            cycle = true;
                    }
                    if (cycle)
                        continue;
                    ++followed;
                    nodes.push_back(Node{hIndex, n, at});
                    next.push_back(static_cast<int32_t>(nodes.size() - 1));
                }
            }
            // Inserts reached from above are no top-level inserts of their own.
            for (int32_t hIndex : reached)
                inserts[static_cast<size_t>(hIndex)].TopLevel = 0;
            level.swap(next);
        }
    }
    return QF_OK;
}

void ExpandRanges(DwgContext* ctx)
{
    if (ctx->Version != 15 && ctx->Version != 18)
        return;
    // The handles of the drawing's objects, in order: a range names the
    // objects whose handles lie in it (compared as signed numbers).
    std::vector<int32_t> handles;
    handles.reserve(ctx->ObjMap.size());
    for (const ObjMapEntry& e : ctx->ObjMap)
        handles.push_back(e.handle);
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    // Ranges of many blocks over one large drawing could multiply; the lists
    // stop growing at a bound.
    size_t total = 0;
    auto expand = [&](int32_t first, int32_t last, std::vector<uint32_t>& list) {
        list.clear();
        if (first == -1 || last == -1 || first > last)
            return;
        auto lo = std::lower_bound(handles.begin(), handles.end(), first);
        auto hi = std::upper_bound(handles.begin(), handles.end(), last);
        for (auto it = lo; it != hi && total < kMaxEntries; ++it, ++total)
            list.push_back(static_cast<uint32_t>(*it));
    };
    if (ctx->Version == 15) {
        for (DwgBlockRec& b : ctx->Blocks)
            expand(b.FirstEntity, b.LastEntity, b.EntityList);
        for (DwgInsertRec& f : ctx->Inserts) {
            if (f.HasAttribs == 1)
                expand(f.FirstAttrib, f.LastAttrib, f.AttribList);
        }
        return;
    }
    // AC1018 lists every entity and ATTRIB; the objects between the first
    // and the last listed one that the list leaves out belong all the same.
    auto beyondList = [&](const std::vector<uint32_t>& list, int32_t* first, int32_t* last,
                          std::vector<uint32_t>& extra) {
        extra.clear();
        if (list.empty())
            return;
        *first = static_cast<int32_t>(list.front());
        *last = static_cast<int32_t>(list.back());
        std::vector<uint32_t> range;
        expand(*first, *last, range);
        std::vector<uint32_t> listed(list);
        std::sort(listed.begin(), listed.end());
        for (uint32_t handle : range) {
            if (!std::binary_search(listed.begin(), listed.end(), handle))
                extra.push_back(handle);
        }
    };
    for (DwgBlockRec& b : ctx->Blocks)
        beyondList(b.EntityList, &b.FirstEntity, &b.LastEntity, b.RangeEntities);
    for (DwgInsertRec& f : ctx->Inserts) {
        if (f.HasAttribs == 1)
            beyondList(f.AttribList, &f.FirstAttrib, &f.LastAttrib, f.RangeAttribs);
    }
}

int attribtext_process(DwgContext* ctx)
{
    // The tags of attribute definitions in model or paper space, only when
    // some other text is written.
    if (ctx->CompList.empty())
        return QF_OK;
    Collector out(ctx);
    for (size_t k = 0; k < ctx->Items.size(); ++k) {
        DwgTextItem& e = ctx->Items[k];
        if ((e.ItemKind == 3 || e.ItemKind == 4) && e.Owned != 1 && e.TagText == 1 &&
            e.StandAlone != 1) {
            e.StandAlone = 1;
            if (!e.Placed)
                out.add(static_cast<int32_t>(k));
        }
    }
    return QF_OK;
}

} // namespace vyrdwg
