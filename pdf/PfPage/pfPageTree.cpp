// The page tree: finding page N without opening the subtrees before it,
// the page boxes stored per Pages node, and the completion of a page's
// boxes once its dictionary has been read.
#include "PdfPage.h"
#include "pf_internal.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace DER_OVOZOZUZU {

bool isBoxKey(const BinaryBuffer& k)
{
    return tokenIs(k, "/MediaBox") || tokenIs(k, "/CropBox") || tokenIs(k, "/ArtBox") ||
           tokenIs(k, "/BleedBox") || tokenIs(k, "/TrimBox");
}

int GetPageMediaxBox(WorkInfoTD* work)
{
    RectTD r;
    *work->stream >> r;
    work->stream->clear();
    if (r.y1 > r.y2)
        std::swap(r.y1, r.y2);
    float* scratch = work->pageInfo.paper.pageRect;
    scratch[0] = r.x1;
    scratch[1] = r.y1;
    scratch[2] = r.x2;
    scratch[3] = r.y2;
    return PF_OK;
}

int GetRectValue(WorkInfoTD* work, const BinaryBuffer& key, PaperTD& paper)
{
    float* scratch = work->pageInfo.paper.pageRect;
    float saved[4];
    std::copy(scratch, scratch + 4, saved);
    const int rc = GetObj(work, GetPageMediaxBox);
    if (rc == PF_OK) {
        float* box = nullptr;
        if (tokenIs(key, "/MediaBox"))
            box = paper.MediaBox;
        else if (tokenIs(key, "/CropBox"))
            box = paper.CropBox;
        else if (tokenIs(key, "/ArtBox"))
            box = paper.ArtBox;
        else if (tokenIs(key, "/BleedBox"))
            box = paper.BleedBox;
        else if (tokenIs(key, "/TrimBox"))
            box = paper.TrimBox;
        if (box)
            std::copy(scratch, scratch + 4, box);
    }
    // paper may be the current record itself: the box is in place before
    // the scratch rectangle is put back.
    std::copy(saved, saved + 4, scratch);
    return rc;
}

namespace {

bool degenerate(const float* b)
{
    const float w = b[2] - b[0];
    const float h = b[3] - b[1];
    return std::fabs(double(w)) < 0.1 || std::fabs(double(h)) < 0.1;
}

void copyBox(float* to, const float* from)
{
    std::copy(from, from + 4, to);
}

} // namespace

int SetCurrentPaperInfo(PaperTD& p)
{
    if (degenerate(p.MediaBox)) {
        p.orientation = 1;
        p.MediaBox[2] = 612.0f;
        p.MediaBox[3] = 792.0f;
    }
    if (degenerate(p.CropBox))
        copyBox(p.CropBox, p.MediaBox);
    if (degenerate(p.ArtBox))
        copyBox(p.ArtBox, p.CropBox);
    if (degenerate(p.BleedBox))
        copyBox(p.BleedBox, p.CropBox);
    if (degenerate(p.TrimBox))
        copyBox(p.TrimBox, p.CropBox);
    p.pageRect[0] = std::min(p.CropBox[0], p.CropBox[2]);
    p.pageRect[2] = std::max(p.CropBox[0], p.CropBox[2]);
    p.pageRect[1] = std::min(p.CropBox[1], p.CropBox[3]);
    p.pageRect[3] = std::max(p.CropBox[1], p.CropBox[3]);
    return PF_OK;
}

namespace {

int64_t nodeKey(objrTDEx node)
{
    return int64_t(uint64_t(uint32_t(node.objNum)) << 32 | uint32_t(node.genNum));
}

// A MediaBox a page whose own start is narrow may take.
bool widePaper(const PaperObjInfoTD& r)
{
    return std::fabs(r.paper.MediaBox[2] - r.paper.MediaBox[0]) > 1.0f;
}

} // namespace

int FindPaperInfo(WorkInfoTD* work, objrTDEx node)
{
    if (node.objNum <= 0)
        return -1;
    auto it = work->paperIndex.find(nodeKey(node));
    return it == work->paperIndex.end() ? -1 : it->second;
}

int AddPaperInfo(WorkInfoTD* work, const PaperObjInfoTD& record)
{
    const int32_t index = static_cast<int32_t>(work->paperList.size());
    work->paperList.push_back(record);
    if (record.ref.objNum > 0)
        work->paperIndex.emplace(nodeKey(record.ref), index);
    if (work->firstWidePaper < 0 && widePaper(record))
        work->firstWidePaper = index;
    return index;
}

void PaperInfoChanged(WorkInfoTD* work, int index)
{
    if (index < 0 || size_t(index) >= work->paperList.size())
        return;
    if (widePaper(work->paperList[size_t(index)])) {
        if (work->firstWidePaper < 0 || index < work->firstWidePaper)
            work->firstWidePaper = index;
    } else if (index == work->firstWidePaper) {
        work->firstWidePaper = -1;
        for (size_t i = size_t(index) + 1; i < work->paperList.size(); ++i) {
            if (widePaper(work->paperList[i])) {
                work->firstWidePaper = static_cast<int32_t>(i);
                break;
            }
        }
    }
}

void ClearPaperInfo(WorkInfoTD* work)
{
    work->paperList.clear();
    work->paperIndex.clear();
    work->firstWidePaper = -1;
    work->pageNodesUp.clear();
}

const PageNodeUpTD& PageNodeUp(WorkInfoTD* work, objrTDEx node)
{
    const int64_t key = nodeKey(node);
    auto it = work->pageNodesUp.find(key);
    if (it != work->pageNodesUp.end())
        return it->second;
    PageNodeTD info;
    PageNodeUpTD up;
    up.status = readPageNode(work, node, info, false);
    up.parent = info.parent;
    up.hasBox = info.hasBox;
    up.paper = info.paper;
    return work->pageNodesUp.emplace(key, up).first->second;
}

int GetKidsCount(WorkInfoTD* work, int* count)
{
    *count = 0;
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    BinaryBuffer t, body;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "R")) {
            ++*count;
        } else if (tokenIs(t, "(")) {
            if (int rc = GetMatchKey(s, "(", ")", body))
                return rc;
        } else if (tokenIs(t, "]")) {
            pfseek(s, p0, 0);
            return PF_OK;
        } else if (tokenIs(t, "endobj")) {
            break;
        }
    }
    pfseek(s, p0, 0);
    return PF_OK;
}

// ---- the walk to page N ------------------------------------------------------------

namespace {

// The references of an array at the input, up to "]" (a "null" passed
// over); the input is left behind the array.
int readRefArray(WorkInfoTD* work, std::vector<objrTDEx>& out)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        ++work->pageTreeTokens;
        objrTDEx r;
        *s >> r;
        s->clear();
        if (r.objNum > 0) {
            out.push_back(r);
            continue;
        }
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "null"))
            continue;
        return PF_OK; // "]", "endobj" or anything else ends the array
    }
    return PF_OK;
}

// Appends the references of the kids array object r (the input is left
// where it stood).
void readIndirectKids(WorkInfoTD* work, objrTDEx r, std::vector<objrTDEx>& kids)
{
    const std::streamoff here = pftell(work->stream);
    if (MovetoObj(work, r) == PF_OK) {
        if (FindKey(work->stream, "[", 1) == PF_OK)
            readRefArray(work, kids);
        RestoreFileStatus(work, std::streampos(here));
    }
}

} // namespace

int readPageNode(WorkInfoTD* work, objrTDEx node, PageNodeTD& info, bool resources)
{
    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, node))
        return rc;
    std::istream* s = work->stream;
    BinaryBuffer t, body;
    int depth = 0;
    int rc = PF_OK;
    // Indirect kids arrays, with the place among the kids where each goes:
    // read once the node is known not to be a page, since any number of
    // pages may name one large array as their /Kids.
    std::vector<std::pair<size_t, objrTDEx>> laterKids;
    // An array named again adds no page: it is read once, however many
    // times the dictionary names it.
    std::set<int64_t> kidsArrays;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        ++work->pageTreeTokens;
        if ((rc = GetKeyCSlash(s, t)) != PF_OK)
            break;
        if (tokenIs(t, "endobj") || tokenIs(t, "obj") || tokenIs(t, "stream"))
            break;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (opensString(t)) {
            if ((rc = readStringBody(s, t, body)) != PF_OK)
                break;
            continue;
        }
        if (depth > 1 && !tokenIs(t, "["))
            continue;
        if (tokenIs(t, "[") && depth == 0) {
            // The node is itself an array object (an indirect kids array).
            rc = readRefArray(work, info.kids);
            break;
        }
        if (tokenIs(t, "/Type")) {
            if ((rc = GetKeyCSlash(s, t)) != PF_OK)
                break;
            info.leaf = info.leaf || tokenIs(t, "/Page");
        } else if (tokenIs(t, "/Count")) {
            if ((rc = GetKeyCSlash(s, t)) != PF_OK)
                break;
            if (IsNum(t)) {
                info.hasCount = true;
                info.count = toInt(t);
            }
        } else if (tokenIs(t, "/Parent")) {
            *s >> info.parent;
            s->clear();
        } else if (tokenIs(t, "/Kids")) {
            objrTDEx r;
            *s >> r;
            s->clear();
            if (r.objNum > 0 && !kidsArrays.insert(nodeKey(r)).second) {
                // Read already.
            } else if (r.objNum > 0 && !resources) {
                laterKids.emplace_back(info.kids.size(), r);
            } else if (r.objNum > 0) {
                // An indirect kids array: its references are read where it is.
                readIndirectKids(work, r, info.kids);
                s = work->stream;
            } else {
                if ((rc = GetKey(s, t)) != PF_OK)
                    break;
                if (tokenIs(t, "["))
                    rc = readRefArray(work, info.kids);
                if (rc)
                    break;
            }
        } else if (isBoxKey(t)) {
            info.hasBox = true;
            info.paper.ref = node;
            if ((rc = GetRectValue(work, t, info.paper.paper)) != PF_OK)
                break;
        } else if (resources && tokenIs(t, "/Resources")) {
            rc = ReadResource(work, false);
            work->treeProperties = work->pageInfo.readProperties;
            if (rc != PF_OK)
                break;
        }
    }
    if (!info.leaf) {
        // From the last, so the places of the earlier ones stay as noted.
        for (auto it = laterKids.rbegin(); it != laterKids.rend(); ++it) {
            std::vector<objrTDEx> kids;
            readIndirectKids(work, it->second, kids);
            info.kids.insert(info.kids.begin() + std::ptrdiff_t(it->first), kids.begin(),
                             kids.end());
        }
    }
    RestoreFileStatus(work, std::streampos(back));
    return rc;
}

namespace {

void storePaper(WorkInfoTD* work, const PageNodeTD& info)
{
    if (info.hasBox && info.paper.ref.objNum > 0 && FindPaperInfo(work, info.paper.ref) < 0)
        AddPaperInfo(work, info.paper);
}

bool havePage(WorkInfoTD* work)
{
    return work->pageMap.count(work->curPageNo) != 0;
}

void registerPage(WorkInfoTD* work, int counter, objrTDEx node)
{
    work->pageMap[counter] = node;
    work->pageNumberMap[node.objNum] = counter;
}

// One node of the walk to page CurPageNo. Every node is entered once per
// walk (a /Kids cycle ends there) and the tree is followed at most
// kMaxTreeDepth levels down.
int GetPagesObj(WorkInfoTD* work, int* counter, objrTDEx node, int depth,
                std::set<int32_t>& visited, bool root)
{
    if (depth > kMaxTreeDepth || !visited.insert(node.objNum).second)
        return PF_OK;
    PageNodeTD info;
    if (int rc = readPageNode(work, node, info, false))
        return rc;
    if (info.leaf) {
        ++*counter;
        registerPage(work, *counter, node);
        return PF_OK;
    }
    if (!root && info.hasCount && info.count >= 0 &&
        int64_t(*counter) + info.count < int64_t(work->curPageNo)) {
        // The wanted page lies behind this subtree: count it unopened.
        *counter += info.count;
        return PF_OK;
    }
    PageNodeTD withResources;
    int rc = readPageNode(work, node, withResources, true);
    storePaper(work, info);
    const bool allKids = !root && work->pageCount <= 16;
    for (const objrTDEx& kid : info.kids) {
        // A failing kid does not end the walk; the next kid is tried.
        GetPagesObj(work, counter, kid, depth + 1, visited, false);
        if (havePage(work) && !allKids)
            break;
    }
    return rc;
}

} // namespace

int GetCurPageObj(WorkInfoTD* work)
{
    if (work->curPageNo < 1 || work->curPageNo > work->pageCount)
        return PF_OK;
    walkStart(work);
    const objrTDEx* pages = getObjectInCatalog(work, BinaryBuffer("Pages"));
    if (!pages)
        return PF_OK;
    int counter = 0;
    std::set<int32_t> visited;
    return GetPagesObj(work, &counter, *pages, 0, visited, true);
}

} // namespace DER_OVOZOZUZU
