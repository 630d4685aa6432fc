// Form XObjects: a Do runs the named form's content with its own XObject
// registry and graphics-state stack, its /Matrix applied inside it only,
// and the text it produced clipped to its /BBox afterwards.
//
// Forms that run forms are bounded three ways: a form already on the call
// path is not run again inside itself, a page runs at most kMaxFormRuns
// forms and scans at most kMaxPageTokens tokens however deep they nest,
// and beyond kMaxFormNesting scans on the call stack forms wait in the
// queue of the innermost scan instead of recursing.
#include "PdfPage.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace DER_OVOZOZUZU {

namespace {

struct FormDict {
    CFilterListTD chain;
    bool typeOk = true;
    bool isForm = false;
    bool hasMatrix = false;
    float matrix[6] = {1, 0, 0, 1, 0, 0};
    float bbox[4] = {0, 0, 0, 0};
};

// The stream dictionary of the form at the input, up to "stream".
int readFormDict(WorkInfoTD* work, FormDict& d)
{
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "<<", 1))
        return rc;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, ">>") || tokenIs(t, "endobj") || tokenIs(t, "obj") || tokenIs(t, "stream"))
            return PF_OK;
        if (tokenIs(t, "<<"))
            continue;
        if (tokenIs(t, "Length") || tokenIs(t, "Filter") || tokenIs(t, "DecodeParms")) {
            if (int rc = ReadFilterParameter(work, d.chain, t))
                return rc;
        } else if (tokenIs(t, "Type")) {
            if (int rc = GetKey(s, t))
                return rc;
            d.typeOk = tokenIs(t, "XObject");
        } else if (tokenIs(t, "Subtype")) {
            if (int rc = GetKey(s, t))
                return rc;
            d.isForm = tokenIs(t, "Form");
        } else if (tokenIs(t, "Resources")) {
            if (int rc = ReadResource(work, true))
                return rc;
        } else if (tokenIs(t, "Matrix")) {
            float m[6] = {1, 0, 0, 1, 0, 0};
            if (int rc = GetObjWithPara(work, reinterpret_cast<int*>(m), GetMatrixInfo))
                return rc;
            std::copy(m, m + 6, d.matrix);
            d.hasMatrix = true;
        } else if (tokenIs(t, "BBox")) {
            if (int rc = GetObjWithPara(work, reinterpret_cast<int*>(d.bbox), GetBBoxInfo))
                return rc;
        } else if (tokenIs(t, "Font")) {
            if (int rc = GetObj(work, ReadFontRef))
                return rc;
        } else {
            if (int rc = SkipUnknownEntry(work))
                return rc;
        }
        s = work->stream;
    }
    return PF_OK;
}

// Empties the text items from index first on that lie outside the form's
// box (widened by 5 units) as the form's matrix places it on the page.
void clipToBox(WorkInfoTD* work, size_t first, const float* bbox, const CmTD& m)
{
    float ax = bbox[0] - 5, ay = bbox[1] - 5, bx = bbox[2] + 5, by = bbox[3] + 5;
    float cx = ax, cy = by, dx = bx, dy = ay;
    MultiPointFromCM(m, ax, ay);
    MultiPointFromCM(m, bx, by);
    MultiPointFromCM(m, cx, cy);
    MultiPointFromCM(m, dx, dy);
    auto& items = work->pageInfo.txtList;
    for (size_t i = first; i < items.size(); ++i) {
        TxtTD* item = items[i];
        if (!item)
            continue;
        const float x = item->prop.x, y = item->prop.y;
        bool outside;
        if (ax == cx || ay == cy) {
            outside = x > std::max(ax, bx) || x < std::min(ax, bx) || y > std::max(ay, by) ||
                      y < std::min(ay, by);
        } else {
            const float s1 = (cy - ay) / (cx - ax);
            const float s2 = (dx - ax) != 0 ? (dy - ay) / (dx - ax) : 0;
            outside = ((y - ay) - s1 * (x - ax)) * ((y - by) - s1 * (x - bx)) > 0 ||
                      ((y - ay) - s2 * (x - ax)) * ((y - by) - s2 * (x - bx)) > 0;
        }
        if (outside) {
            item->codes.length = 0;
            item->codes.position = 0;
            if (item->codes.data && item->codes.capacity > 0)
                item->codes.data[0] = 0;
            item->codeCount = 0;
            item->spaceCount = 0;
        }
    }
}

const PXObjTD* lookupXObject(WorkInfoTD* work, const char* name)
{
    PXObjRegistry* reg = work->pageInfo.curXObjects;
    if (!reg)
        return nullptr;
    auto range = reg->equal_range(BinaryBuffer(name));
    const PXObjTD* last = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.page == work->curPageNo)
            return &it->second;
        last = &it->second;
    }
    return last;
}

void forgetXObject(WorkInfoTD* work, const char* name, objrTDEx ref)
{
    PXObjRegistry* reg = work->pageInfo.curXObjects;
    if (!reg || !name[0])
        return;
    auto range = reg->equal_range(BinaryBuffer(name));
    for (auto it = range.first; it != range.second;) {
        if (it->second.xobj == ref)
            it = reg->erase(it);
        else
            ++it;
    }
}

// Whether a form's run can be remembered as text-free at all: not while
// its graphics operators are recorded, nor under the step limit, which may
// end a run anywhere.
bool textFreeKnowable(const WorkInfoTD* work)
{
    return !deviceRecordMode(work) && !walkLimited(work);
}

int64_t formKey(const objrTDEx& ref)
{
    return int64_t(ref.objNum) << 32 | uint32_t(ref.genNum);
}

} // namespace

int ProcXObjectContent(WorkInfoTD* work, const char* name, objrTDEx* reference, ContentQueue* queue)
{
    PageInfoTD& page = work->pageInfo;
    // A draw is in doubt until it is known to add no text wherever it is
    // made: a name or object that is no form always answers the same, but
    // a form refused here (already running, or past a budget) may show
    // text when drawn from elsewhere.
    ++page.formDoubts;
    objrTDEx ref;
    if (name && name[0]) {
        const PXObjTD* e = lookupXObject(work, name);
        if (!e) {
            --page.formDoubts;
            return PF_NOT_A_FORM;
        }
        ref = e->xobj;
    } else if (reference) {
        ref = *reference;
    } else {
        --page.formDoubts;
        return PF_NOT_A_FORM;
    }
    if (ref.objNum < 1) {
        --page.formDoubts;
        return PF_NOT_A_FORM;
    }
    if (std::find(page.formPath.begin(), page.formPath.end(), ref.objNum) != page.formPath.end())
        return PF_NOT_A_FORM; // the form is already running further up
    if (page.formRuns >= kMaxFormRuns || page.scanTokens >= page.tokenBudget)
        return PF_NOT_A_FORM;
    if (textFreeKnowable(work)) {
        const auto known = work->textFreeForms.find(formKey(ref));
        if (known != work->textFreeForms.end()) {
            // Left as its run would leave the page: two steps of the item
            // counter and the scanner's last name.
            page.itemCounter += 2;
            std::strncpy(page.lastName, known->second.c_str(), sizeof page.lastName - 1);
            page.lastName[sizeof page.lastName - 1] = 0;
            --page.formDoubts;
            return PF_OK;
        }
    }

    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, ref))
        return rc;
    const int32_t savedPage = work->curPageNo;
    work->curPageNo = pseudoPageNo(work->pageCount, ref.objNum);
    const std::streamoff start = pftell(work->stream);

    // Not a form (an image): the entry goes, so a later Do of the same name
    // answers at once.
    BinaryBuffer t;
    bool isForm = false;
    if (FindKey(work->stream, "Subtype", 1) == PF_OK && GetKey(work->stream, t) == PF_OK)
        isForm = tokenIs(t, "Form");
    if (!isForm) {
        work->curPageNo = savedPage;
        RestoreFileStatus(work, std::streampos(back));
        forgetXObject(work, name ? name : "", ref);
        --page.formDoubts;
        return PF_NOT_A_FORM;
    }
    ++page.formRuns;

    auto registry = std::make_unique<PXObjRegistry>();
    PXObjRegistry* const callerRegistry = page.curXObjects;
    page.curXObjects = registry.get();
    const int32_t savedLength = work->streamLength;

    pfseek(work->stream, start, 0);
    FormDict d;
    int rc = readFormDict(work, d);
    CMemBlockTD block = {0, 0, 0, nullptr};
    bool decoded = false;
    if (rc == PF_OK && d.typeOk && d.isForm) {
        // A stream that does not decrypt or decode leaves the form empty.
        const int x = ProcStreamForCS(work, block, &d.chain, 1, &ref);
        if (x == PF_ERR_MEMORY)
            rc = x;
        decoded = x == PF_OK;
    }
    // The content is in memory now: the input goes back before the scan, so
    // nested forms do not pile up input sources.
    RestoreFileStatus(work, std::streampos(back));

    if (decoded) {
        // The form runs on a stack of its own: one copy of the current
        // state with the form's matrix applied. The caller's stack is left
        // untouched, so the matrix acts inside the form only.
        GrpStaTD initial = currentState(work);
        if (d.hasMatrix) {
            CmTD m{d.matrix[0], d.matrix[1], d.matrix[2], d.matrix[3], d.matrix[4], d.matrix[5]};
            initial.ctm = MultiCMAndCM(m, initial.ctm);
        }
        const CmTD formCtm = initial.ctm;
        const size_t itemsBefore = page.txtList.size();
        const int32_t textObjectsBefore = page.btCount;
        const int32_t counterBefore = page.itemCounter;
        const int32_t runsBefore = page.formRuns;
        const int64_t doubtsBefore = page.formDoubts;
        bool textFree = false;
        page.formDepth += 2;
        ++page.itemCounter;
        const int32_t savedNoCont = page.noContinuation;
        page.noContinuation = 1;
        if (queue && page.scanDepth > kMaxFormNesting) {
            NextStatusOfProcAllContent e;
            e.block = block;
            block = CMemBlockTD{0, 0, 0, nullptr};
            e.objNum = ref.objNum;
            e.pos = 0;
            e.states.push_back(std::move(initial));
            e.registry = std::move(registry);
            e.pageNo = work->curPageNo;
            queue->push_back(std::move(e));
        } else {
            GrpStaStkTD saved = std::move(page.grpStack);
            page.grpStack = GrpStaStkTD();
            page.grpStack.states.push_back(std::move(initial));
            page.formPath.push_back(ref.objNum);
            rc = ProcAllContent(work, &block);
            page.formPath.pop_back();
            page.grpStack = std::move(saved);
            // Text-free: the run went to its end, opened no text object,
            // made no item, ran no other form, and each of its draws is
            // known to add no text. Its graphics state went with its own
            // stack, so nothing of it reaches text drawn after it.
            textFree = rc == PF_OK && page.stopped == 0 && page.scanTokens < page.tokenBudget &&
                       page.txtList.size() == itemsBefore && page.btCount == textObjectsBefore &&
                       page.itemCounter == counterBefore + 1 && page.formRuns == runsBefore &&
                       page.formDoubts == doubtsBefore && textFreeKnowable(work);
        }
        page.noContinuation = savedNoCont;
        ++page.itemCounter;
        if (textFree) {
            work->textFreeForms.emplace(formKey(ref), std::string(page.lastName));
            --page.formDoubts;
        }
        page.formDepth -= 2;
        if (!deviceRecordMode(work))
            clipToBox(work, itemsBefore, d.bbox, formCtm);
    }
    MemClear(&block);
    work->streamLength = savedLength;
    page.curXObjects = callerRegistry;
    registry.reset();
    work->curPageNo = savedPage;
    return rc;
}

} // namespace DER_OVOZOZUZU
