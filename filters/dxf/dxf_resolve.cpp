// Block resolution at the end of the drawing: which collected texts are
// written and where. A block's texts appear once for every insert that
// places the block (the first placement moves the text itself, later ones
// add copies), texts of dimension blocks are kept when a complete
// dimension refers to them, and texts on frozen layers or in blocks that
// nothing places are dropped.
//
// Blocks may place blocks. The walk over those placements keeps the
// blocks on its path, so a block that places itself ends it, stops at a
// nesting depth of 64, and stops making placements at a fixed budget, so
// that a drawing of exploding nesting still ends in bounded memory.
#include "dxf_internal.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace vyrdxf {

namespace {

using Index = std::unordered_map<std::string, std::vector<size_t>>;

struct Resolver {
    DxfContext* c;
    Index blockInserts; // BlockInsertPool by containing block
    Index blockDims;    // complete dimensions of BlockDimPool by containing block
    size_t budget = kMaxPlacements;

    // The dimensions inside a placed block count as dimensions of the
    // drawing. Looked up by the block: every insert of a block asks for
    // them, and a scan of all block dimensions per insert made drawings of
    // many inserts and many dimensions quadratic.
    void dimen2(const std::string& name)
    {
        if (budget == 0)
            return;
        auto it = blockDims.find(name);
        if (it == blockDims.end())
            return;
        for (size_t k : it->second) {
            if (budget == 0)
                return;
            ++c->ResolveSteps;
            --budget;
            PairEntry d;
            d.Name = c->BlockDimPool[k].Name;
            d.Flags = 7;
            c->DimPool.push_back(std::move(d));
        }
    }

    void reSch(size_t b, int depth, std::vector<std::string>& path)
    {
        if (budget == 0)
            return;
        --budget;
        const std::string placed = c->BlockInsertPool[b].Text;
        bool onPath = false;
        for (const std::string& p : path)
            onPath = onPath || p == placed;
        if (!onPath && depth < kMaxNesting) {
            auto it = blockInserts.find(placed);
            if (it != blockInserts.end()) {
                path.push_back(placed);
                const std::vector<size_t> inner = it->second;
                for (auto k = inner.rbegin(); k != inner.rend() && budget > 0; ++k)
                    reSch(*k, depth + 1, path);
                path.pop_back();
            }
        }
        const DxfPoint& src = c->BlockInsertPool[b];
        DxfPoint p;
        p.BlockName = src.Text;
        std::memcpy(p.RefPos, src.RefPos, sizeof p.RefPos);
        p.Section = src.Section;
        p.Keep = 1;
        c->PlacedInsertPool.push_back(std::move(p));
        dimen2(placed);
    }

    void blkIns(const DxfPoint& t)
    {
        if (t.BlockName.empty() || c->BlockInsertPool.empty())
            return;
        auto it = blockInserts.find(t.BlockName);
        if (it == blockInserts.end())
            return;
        std::vector<std::string> path{t.BlockName};
        const std::vector<size_t> direct = it->second;
        for (size_t b : direct)
            reSch(b, 1, path);
    }
};

// The text bytes that copies may take together: a few blocks of long
// texts placed a million times stay within memory.
constexpr size_t kMaxCopyBytes = size_t(64) << 20;

void addCopy(DxfContext* c, size_t t, const double* pos, size_t* bytes)
{
    const DxfPoint& src = c->TextPool[t];
    const size_t cost = src.Text.size() + src.BlockName.size() + 1;
    if (cost > *bytes)
        return;
    *bytes -= cost;
    DxfPoint p;
    p.Text = src.Text;
    p.BlockName = src.BlockName;
    std::memcpy(p.RefPos, src.RefPos, sizeof p.RefPos);
    std::memcpy(p.Pos, pos, sizeof p.Pos);
    p.Section = src.Section;
    p.Keep = 1;
    c->TextPool.push_back(std::move(p));
}

bool paperSpaceBlock(const std::string& name)
{
    static const char kPaper[] = "*paper_space";
    if (name.size() < 12)
        return false;
    for (size_t i = 0; i < 12; ++i) {
        char ch = name[i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != kPaper[i])
            return false;
    }
    return true;
}

} // namespace

int SearchPoint(DxfContext* c)
{
    Resolver r{c, {}, {}, kMaxPlacements};
    for (size_t i = 0; i < c->BlockInsertPool.size(); ++i)
        r.blockInserts[c->BlockInsertPool[i].BlockName].push_back(i);
    for (size_t i = 0; i < c->BlockDimPool.size(); ++i)
        if (c->BlockDimPool[i].Flags == 7)
            r.blockDims[c->BlockDimPool[i].Name2].push_back(i);

    if (!c->BlockInsertPool.empty() || !c->BlockDimPool.empty()) {
        for (size_t i = 0; i < c->InsertPool.size(); ++i) {
            const DxfPoint t = c->InsertPool[i];
            r.blkIns(t);
            r.dimen2(t.BlockName);
        }
    }

    Index inserts, placed, dims;
    for (size_t i = 0; i < c->InsertPool.size(); ++i)
        if (!c->InsertPool[i].BlockName.empty())
            inserts[c->InsertPool[i].BlockName].push_back(i);
    for (size_t i = 0; i < c->PlacedInsertPool.size(); ++i)
        placed[c->PlacedInsertPool[i].BlockName].push_back(i);
    for (size_t i = 0; i < c->DimPool.size(); ++i)
        if (c->DimPool[i].Flags == 7)
            dims[c->DimPool[i].Name].push_back(i);
    std::unordered_set<std::string> frozen;
    for (const PairEntry& l : c->LayerPool)
        if (l.Flags == 0)
            frozen.insert(l.Name);

    size_t copies = kMaxCopies;
    size_t copyBytes = kMaxCopyBytes;
    const size_t n = c->TextPool.size();
    for (size_t t = 0; t < n; ++t) {
        if (c->TextPool[t].Section != kSecBlocks) {
            DxfPoint& e = c->TextPool[t];
            e.Keep = 1;
            if (e.Section == kSecEntities && !e.LayerName.empty() && frozen.count(e.LayerName))
                e.Keep = 0;
            continue;
        }
        const std::string block = c->TextPool[t].BlockName;
        double ref[3];
        std::memcpy(ref, c->TextPool[t].RefPos, sizeof ref);
        if (!block.empty()) {
            auto p = placed.find(block);
            if (p != placed.end()) {
                for (size_t k : p->second) {
                    const DxfPoint& pl = c->PlacedInsertPool[k];
                    if (!pl.Keep || copies == 0)
                        continue;
                    --copies;
                    const double pos[3] = {ref[0] + pl.RefPos[0], ref[1] + pl.RefPos[1],
                                           ref[2] + pl.RefPos[2]};
                    addCopy(c, t, pos, &copyBytes);
                }
            }
        }
        c->TextPool[t].Keep = 1;
        bool found = false;
        if (!block.empty()) {
            auto it = inserts.find(block);
            if (it != inserts.end()) {
                for (size_t k : it->second) {
                    DxfPoint& ins = c->InsertPool[k];
                    const double pos[3] = {ref[0] + ins.RefPos[0], ref[1] + ins.RefPos[1],
                                           ref[2] + ins.RefPos[2]};
                    if (!found) {
                        std::memcpy(c->TextPool[t].Pos, pos, sizeof pos);
                        ins.Keep = 1;
                        found = true;
                    } else if (copies > 0) {
                        --copies;
                        addCopy(c, t, pos, &copyBytes);
                    }
                }
            }
        }
        if (found)
            continue;
        bool dim = false;
        auto d = dims.find(block);
        if (d != dims.end()) {
            for (size_t k = 0; k < d->second.size(); ++k) {
                if (k == 0) {
                    dim = true;
                } else if (copies > 0) {
                    --copies;
                    double pos[3];
                    std::memcpy(pos, c->TextPool[t].Pos, sizeof pos);
                    addCopy(c, t, pos, &copyBytes);
                }
            }
        }
        if (!dim && !(c->B->paperSpace && paperSpaceBlock(block)))
            c->TextPool[t].Keep = 0;
    }
    return QF_OK;
}

} // namespace vyrdxf
