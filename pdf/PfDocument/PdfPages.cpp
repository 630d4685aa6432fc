// Page access of the document interface: the page count, the page map
// built at set-up, and the page loop (begin a page, hand out its items one
// at a time, end it).
#include "PdfAnnots.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>

namespace DER_OVOZOZUZU {

namespace {

// Objects the cross-reference data list as in use.
int64_t objectsInUse(WorkInfoTD* work)
{
    int64_t n = 0;
    for (const auto& t : work->xrefTables)
        for (const auto& e : t.entries)
            n += e.second.inUse != 0;
    return n;
}

// Depth first in /Kids order, at most limit pages; a node met twice is not
// entered again (a cycle ends there and the pages found so far stay). With
// record, each page found is entered in the page maps.
void walkPages(WorkInfoTD* work, objrTDEx node, int32_t limit, bool record, int* counter, int depth,
               std::set<int32_t>& visited)
{
    if (depth > kMaxTreeDepth || *counter >= limit || !visited.insert(node.objNum).second)
        return;
    PageNodeTD info;
    if (readPageNode(work, node, info, false) != PF_OK)
        return;
    if (info.leaf) {
        ++*counter;
        if (record) {
            work->pageMap[*counter] = node;
            work->pageNumberMap[node.objNum] = *counter;
        }
        return;
    }
    for (const objrTDEx& kid : info.kids) {
        walkPages(work, kid, limit, record, counter, depth + 1, visited);
        if (*counter >= limit)
            break;
    }
}

// The pages the tree under root holds, at most count. Each node is read
// once, so a damaged /Count costs no more than the objects there are.
int32_t pagesHeld(WorkInfoTD* work, objrTDEx root, int32_t count)
{
    int counter = 0;
    std::set<int32_t> visited;
    walkPages(work, root, count, false, &counter, 0, visited);
    return counter;
}

} // namespace

// A /Count beyond the objects of the file cannot be real: every page is an
// object of its own. The cap keeps a damaged count from making callers walk
// billions of empty pages where no page map is built to count them.
int32_t PlausiblePageCount(WorkInfoTD* work, int32_t count)
{
    if (count < 0)
        return 0;
    const int64_t objects = objectsInUse(work);
    return objects > 0 && count > objects ? static_cast<int32_t>(objects) : count;
}

int File_AddPagesCount(WorkInfoTD* work, objrTDEx root)
{
    PageNodeTD info;
    const int rc = readPageNode(work, root, info, true);
    if (info.hasCount)
        work->pageCount = std::max(info.count, 0);
    if (info.hasBox && FindPaperInfo(work, info.paper.ref) < 0)
        AddPaperInfo(work, info.paper);
    work->pageInfo.processedObjs.clear();
    return rc;
}

int File_AddPageObjToMap(WorkInfoTD* work, int* counter)
{
    const objrTDEx* pages = getObjectInCatalog(work, BinaryBuffer("Pages"));
    if (!pages)
        return PF_OK;
    std::set<int32_t> visited;
    walkPages(work, *pages, work->pageCount, true, counter, 0, visited);
    return PF_OK;
}

int PageInfoInit(WorkInfoTD* work)
{
    PageInfoTD& p = work->pageInfo;
    p.formIndex.clear();
    p.paper.Init();
    p.paper.orientation = 1;
    p.itemCounter = 0;
    p.btCount = 0;
    p.textShown = 0;
    p.carryState = 0;
    p.formDepth = 0;
    p.scanDepth = 0;
    p.curObj.Init();
    FreeTxtMem(work);
    FreeAnnotsMem(work);
    p.objRefs.clear();
    p.contentRefs.clear();
    p.nextContent = 0;
    p.noContinuation = 0;
    p.formRuns = 0;
    p.scanTokens = 0;
    p.stopped = 0;
    // A font's map cut while no page was begun (the form fields' fonts,
    // read as the document is begun) is told by the next page.
    p.caps &= PDF_CAP_MAP_CUT | PDF_CAP_MAP_ROOM;
    p.marked = MarkedTD();
    p.curProperties = nullptr;
    p.streamRoom = p.streamBudget;
    p.window.reset();
    p.windowed = false;
    p.formPath.clear();
    p.lastName[0] = 0;
    p.curXObjects = work->xobjRegistry;
    return PF_OK;
}

int PageInfoEnd(WorkInfoTD* work)
{
    PageInfoTD& p = work->pageInfo;
    GrpStaStkTD& st = p.grpStack;
    for (GrpStaTD& s : st.states)
        s = GrpStaTD();
    if (st.states.empty())
        st.states.emplace_back();
    st.states.resize(1);
    st.pos = 0;
    p.deviceList.clear();
    work->grpItemMap1.clear();
    work->grpItemMap2.clear();
    FreeTxtMem(work);
    FreeAnnotsMem(work);
    p.contentRefs.clear();
    p.nextContent = 0;
    p.formPath.clear();
    p.streamRoom = -1;
    p.caps = 0;
    st.ignoredSaves = 0;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU

using namespace DER_OVOZOZUZU;

namespace {

template <class F> int pageGuard(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    } catch (...) {
        return PF_ERR_SYNTAX;
    }
}

// The root of the page tree before the set-up has read the catalog.
int findPagesRoot(WorkInfoTD* w, objrTDEx& root)
{
    if (const objrTDEx* p = getObjectInCatalog(w, BinaryBuffer("Pages"))) {
        root = *p;
        return PF_OK;
    }
    const std::streamoff back = pftell(w->stream);
    if (int rc = MovetoObj(w, w->rootRef))
        return rc;
    int rc = FindKey(w->stream, "Pages", 1);
    if (rc == PF_OK) {
        *w->stream >> root;
        w->stream->clear();
    }
    RestoreFileStatus(w, std::streampos(back));
    if (rc == PF_ENDOBJ || (rc == PF_OK && root.objNum < 1))
        return PF_ERR_SYNTAX;
    return rc;
}

// The page's starting boxes: those of the nearest ancestor that carries
// any (stored on the way up), else the first stored record. The climb
// keeps a visited set and a depth cap, so a /Parent loop ends; each node on
// it is read once per document, however many pages lie under it.
void startingPaper(WorkInfoTD* w, objrTDEx parent, PaperTD& paper)
{
    std::set<int32_t> visited;
    int found = -1;
    for (int depth = 0; parent.objNum > 0 && depth <= kMaxTreeDepth; ++depth) {
        if (!visited.insert(parent.objNum).second)
            break;
        found = FindPaperInfo(w, parent);
        if (found >= 0)
            break;
        const PageNodeUpTD& node = PageNodeUp(w, parent);
        if (node.status != PF_OK)
            break;
        if (node.hasBox) {
            found = AddPaperInfo(w, node.paper);
            break;
        }
        parent = node.parent;
    }
    if (found < 0 && !w->paperList.empty())
        found = 0;
    if (found < 0)
        return;
    paper = w->paperList[size_t(found)].paper;
    auto narrow = [](const float* b) {
        return std::fabs(b[2] - b[0]) <= 1.0f || std::fabs(b[3] - b[1]) <= 1.0f;
    };
    if (narrow(paper.MediaBox) && w->firstWidePaper >= 0) {
        const PaperTD& wide = w->paperList[size_t(w->firstWidePaper)].paper;
        std::memcpy(paper.MediaBox, wide.MediaBox, sizeof paper.MediaBox);
    }
}

// Skips the value at the input: an array to its "]", a reference, or one
// token. Answers whether the value is an array or a reference.
int skipValue(WorkInfoTD* w, bool& usable)
{
    std::istream* s = w->stream;
    objrTDEx r;
    *s >> r;
    s->clear();
    usable = r.objNum > 0;
    if (usable)
        return PF_OK;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "[")) {
        // Over the whole array: an annotation dictionary standing in it
        // holds arrays and keys of its own ("Rect", "Contents").
        usable = true;
        return skipArray(w);
    }
    if (tokenIs(t, "<<")) {
        // A direct stream dictionary cannot be a content stream; passed over.
        return skipDictionary(w);
    }
    return PF_OK;
}

int readRotate(WorkInfoTD* w, int32_t& rotation, bool& ok)
{
    std::istream* s = w->stream;
    const std::streamoff at = pftell(s);
    objrTDEx r;
    *s >> r;
    s->clear();
    BinaryBuffer t;
    if (r.objNum > 0) {
        const std::streamoff behind = pftell(s);
        if (int rc = MovetoObj(w, r)) {
            pfseek(w->stream, at, 0);
            return rc;
        }
        const int rc = GetKey(w->stream, t);
        RestoreFileStatus(w, std::streampos(behind));
        if (rc)
            return rc;
    } else if (int rc = GetKey(s, t)) {
        return rc;
    }
    ok = IsNum(t) != 0;
    if (ok) {
        const double v = std::atof(t.c_str());
        rotation = std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int32_t>(v) : 0;
    }
    return PF_OK;
}

int readPageDict(WorkInfoTD* w, uint32_t options, int& contentsPos, int& annotsPos)
{
    std::istream* s = w->stream;
    PaperTD& paper = w->pageInfo.paper;
    BinaryBuffer t, body;
    int depth = 0;
    // A page without resources of its own uses the page tree's.
    w->pageInfo.curProperties = w->treeProperties;
    walkStart(w);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(w); --budget) {
        if (GetKeyCSlash(s, t) != PF_OK)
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
            if (readStringBody(s, t, body) != PF_OK)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        if (tokenIs(t, "/Resources")) {
            // Resources read for an earlier page keep their XObjects
            // registered; their /Properties are the page's either way.
            const int rc = ReadPageResources(w);
            w->pageInfo.curProperties = w->pageInfo.readProperties;
            if (rc)
                return rc;
            s = w->stream;
        } else if (tokenIs(t, "/Contents")) {
            const int at = static_cast<int>(pftell(s));
            bool usable = false;
            if (int rc = skipValue(w, usable))
                return rc;
            contentsPos = usable ? at : 0;
        } else if (tokenIs(t, "/Annots")) {
            const int at = static_cast<int>(pftell(s));
            bool usable = false;
            if (int rc = skipValue(w, usable))
                return rc;
            if (options & 0x70)
                annotsPos = usable ? at : 0;
        } else if (isBoxKey(t)) {
            if (int rc = GetRectValue(w, t, paper))
                return rc;
        } else if (tokenIs(t, "/Rotate")) {
            bool ok = false;
            if (int rc = readRotate(w, paper.rotation, ok))
                return rc;
            s = w->stream;
            if (!ok)
                break;
            const int32_t a = paper.rotation < 0 ? -paper.rotation : paper.rotation;
            paper.orientation = (a == 90 || a == 270) ? 0 : 1;
        } else if (tokenIs(t, "/Parent")) {
            objrTDEx r;
            *s >> r;
            s->clear();
        }
    }
    return PF_OK;
}

static_assert(kPageItemBytes == PDF_PAGE_ITEM_BYTES && kPageTextUnits == PDF_PAGE_TEXT_UNITS &&
                  kMaxPageTokens == PDF_PAGE_TOKENS && kMaxStateDepth == PDF_MAX_STATE_DEPTH,
              "the interface names the page's budgets");

int beginPage(WorkInfoTD* w, int page, uint32_t options)
{
    w->curPageNo = page;
    w->pageInfo.pageOptions = static_cast<int32_t>(options);
    PageInfoInit(w);
    if (w->contentScanned > ContentBudget(w))
        return PDF_DOC_CUT; // the page hands out its end item only
    if (w->docTextGiven >= DocTextBudget(w))
        return PDF_DOC_TEXT_CUT; // likewise
    if (w->textInfo.Option & PF_OPT_WALK_LIMIT)
        w->stepCount = 0;
    auto it = w->pageMap.find(page);
    if (it == w->pageMap.end()) {
        GetCurPageObj(w);
        it = w->pageMap.find(page);
        if (it == w->pageMap.end())
            return PF_OK; // not in the tree: the page hands out its end item only
    }
    const objrTDEx ref = it->second;
    PageNodeTD node;
    if (int rc = readPageNode(w, ref, node, false))
        return rc;
    startingPaper(w, node.parent, w->pageInfo.paper);
    w->pageInfo.paper.orientation = 1;
    w->pageInfo.paper.rotation = 0;

    const std::streamoff back = pftell(w->stream);
    if (int rc = MovetoObj(w, ref))
        return rc;
    int contentsPos = 0, annotsPos = 0;
    int rc = readPageDict(w, options, contentsPos, annotsPos);
    if (rc == PF_OK)
        rc = pfProcCurPageContents(w, contentsPos, annotsPos);
    RestoreFileStatus(w, std::streampos(back));
    if (rc)
        return rc;
    PaperTD& paper = w->pageInfo.paper;
    SetCurrentPaperInfo(paper);
    paper.rotation = ((paper.rotation % 360) + 360) % 360;
    // A page stopped short is still a page: its items are handed out, and
    // the answer tells the caller that they are not all it draws.
    switch (w->pageInfo.stopped) {
    case PF_PAGE_FULL:
        return PDF_PAGE_CUT;
    case PF_DOC_SPENT:
        return PDF_DOC_CUT;
    case PF_PAGE_TOKENS:
        return PDF_PAGE_TOKEN_CUT;
    case PF_DOC_TEXT:
        return PDF_DOC_TEXT_CUT;
    default:
        return PF_OK;
    }
}

int getContent(WorkInfoTD* w, PageTD* item, int* index)
{
    if (*index == 0)
        GetPaperInfoFromWorkInfo(w, item);
    return GetVELQ2Contents(w, item, index);
}

} // namespace

PDF_API int Pdf_GetPagesNumber(PDFHANDLE h, int* count)
{
    if (!h || !count)
        return PDF_ERR_HANDLE;
    if (h->pageCount > 0) {
        *count = h->pageCount;
        return PDF_OK;
    }
    return pageGuard([&] {
        objrTDEx root;
        if (int rc = findPagesRoot(h, root))
            return rc;
        PageNodeTD info;
        const int rc = readPageNode(h, root, info, false);
        if (info.hasCount) {
            // A /Count the objects of the file cannot hold is checked
            // against the tree; any other is answered as written, without
            // reading every page.
            const int32_t plausible = PlausiblePageCount(h, info.count);
            h->pageCount = plausible < info.count ? pagesHeld(h, root, plausible) : plausible;
            *count = h->pageCount;
        }
        return rc;
    });
}

PDF_API int Pdf_GetPageCount(PDFHANDLE h, int* count)
{
    if (!h || !count)
        return PDF_ERR_HANDLE;
    *count = h->pageCount;
    return PDF_OK;
}

PDF_API int Pdf_PageBegin(PDFHANDLE h, int* pageNo, uint32_t options)
{
    if (!h || !pageNo)
        return PDF_ERR_HANDLE;
    if (*pageNo > h->pageCount || *pageNo < 1)
        return PDF_ERR_PAGE;
    return pageGuard([&] { return beginPage(h, *pageNo, options); });
}

PDF_API int Pdf_GetContent(PDFHANDLE h, PageTD* item, int* index)
{
    if (!h || !item || !index)
        return PDF_ERR_HANDLE;
    return pageGuard([&] { return getContent(h, item, index); });
}

PDF_API int Pdf_GetPageCaps(PDFHANDLE h, int* caps)
{
    if (!h || !caps)
        return PDF_ERR_HANDLE;
    *caps = h->pageInfo.caps;
    return PDF_OK;
}

PDF_API int Pdf_GetBlankGlyphCount(PDFHANDLE h, int64_t* count)
{
    if (!h || !count)
        return PDF_ERR_HANDLE;
    *count = h->blankGlyphs;
    return PDF_OK;
}

PDF_API int Pdf_PageEnd(PDFHANDLE h)
{
    if (!h)
        return PDF_ERR_HANDLE;
    return pageGuard([&] { return PageInfoEnd(h); });
}
