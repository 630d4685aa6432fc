// Form XObjects: a Do runs the named form's content with its own XObject
// registry and graphics-state stack, its /Matrix applied inside it only,
// and the text it produced clipped to its /BBox afterwards.
//
// Forms that run forms are bounded three ways: a form already on the call
// path is not run again inside itself, a page runs at most kMaxFormRuns
// forms and scans at most kMaxPageTokens tokens however deep they nest,
// and beyond kMaxFormNesting scans on the call stack forms wait in the
// queue of the innermost scan instead of recursing.
//
// A form whose run shows no text is known text-free, by its object and
// the page number its names resolve under, and is not run again. A form
// run from a queue is known so once the forms it deferred in turn are
// done and none showed text either.
#include "PdfPage.h"
#include "pf_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace DER_OVOZOZUZU {

namespace {

// Bytes charged to the document's content budget for each XObject entry
// read from a resource dictionary that lies outside the form's own
// dictionary (whose bytes are charged as they are).
constexpr int64_t kResourceEntryBytes = 16;

// The page's item counter and count of text objects, and what a form known
// text-free adds to them, stop growing here: a chain of forms each drawing
// the next several times stands for more runs than they can count.
constexpr int64_t kCountCap = INT32_MAX / 2;

int32_t cappedSum(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::min(a + b, kCountCap));
}

int64_t formKey(const objrTDEx& ref)
{
    return int64_t(ref.objNum) << 32 | uint32_t(ref.genNum);
}

// The form's /Resources at the input: the names of a dictionary read
// before (by this form or another drawn from the same dictionary) are
// taken as they are; else the dictionary is read into a new registry,
// its fonts registered under the form's page number.
int readFormResources(WorkInfoTD* work, const objrTDEx& form, FormRecordTD& rec)
{
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    objrTDEx r;
    *s >> r;
    s->clear();
    const int64_t key = r.objNum > 0 ? formKey(r) : -formKey(form) - 1;
    rec.ownResources = true;
    const auto known = work->formNames.find(key);
    if (known != work->formNames.end()) {
        rec.registry = known->second.registry.get();
        rec.namesPage = known->second.page;
        rec.properties = known->second.properties;
        if (r.objNum < 1) {
            pfseek(s, p0, 0);
            return SkipUnknownEntry(work);
        }
        return PF_OK;
    }
    FormNamesTD& names = work->formNames[key];
    names.registry = std::make_unique<PXObjRegistry>();
    names.page = work->curPageNo;
    rec.registry = names.registry.get();
    rec.namesPage = names.page;
    PXObjRegistry* const outer = work->pageInfo.curXObjects;
    work->pageInfo.curXObjects = rec.registry;
    const int64_t entries = work->resourceEntries;
    pfseek(s, p0, 0);
    const int rc = ReadResource(work, true);
    names.properties = work->pageInfo.readProperties;
    rec.properties = names.properties;
    work->pageInfo.curXObjects = outer;
    if (r.objNum > 0)
        work->contentScanned += (work->resourceEntries - entries) * kResourceEntryBytes;
    return rc;
}

// The stream dictionary of the form at the input, up to "stream".
int readFormDict(WorkInfoTD* work, const objrTDEx& form, FormRecordTD& d)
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
            if (int rc = readFormResources(work, form, d))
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
            // Fonts named beside the resources: the form has names of its
            // own, whatever draws it.
            if (!d.registry) {
                FormNamesTD& names = work->formNames[-formKey(form) - 1];
                if (!names.registry) {
                    names.registry = std::make_unique<PXObjRegistry>();
                    names.page = work->curPageNo;
                }
                d.registry = names.registry.get();
                d.namesPage = names.page;
            }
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

// The key a form without resources that names nothing is known under
// when it shows no text: the font its drawer's state gives it (below every
// page number).
int32_t namelessKey(WorkInfoTD* work)
{
    return -2 - std::max(currentState(work).fontIndex, int32_t(-1));
}

// The form's record when its dictionary was read before from where the
// input stands now (just moved to the form's object).
FormRecordTD* recordAt(WorkInfoTD* work, const objrTDEx& ref, int64_t start)
{
    const auto it = work->formRecords.find(formKey(ref));
    if (it == work->formRecords.end() || it->second->start != start)
        return nullptr;
    return it->second.get();
}

// What a form known to show no text under the draw's key left behind, or
// null.
const TextFreeTD* knownDraw(WorkInfoTD* work, const QueuedDrawTD& d)
{
    if (!textFreeKnowable(work))
        return nullptr;
    auto known = work->textFreeForms.find({d.form, d.namesPage});
    if (known == work->textFreeForms.end() && !d.ownNames)
        known = work->textFreeForms.find({d.form, d.nameless});
    return known != work->textFreeForms.end() ? &known->second : nullptr;
}

// Takes what the known form left behind as the draw's own.
void takeKnown(WorkInfoTD* work, QueuedDrawTD& d)
{
    const TextFreeTD* known = knownDraw(work, d);
    d.settled = true;
    d.clean = known != nullptr;
    if (known) {
        d.textObjects = known->textObjects;
        d.counterSteps = known->counterSteps;
        d.lastName = known->lastName;
        --work->pageInfo.formDoubts;
    }
}

// The draw is settled: it and, in turn, every draw waiting for it that is
// now done too are finished. A draw whose chain showed no text is known
// text-free, and adds what it left behind to its parent's run.
void finishDraws(WorkInfoTD* work, ContentQueue& queue, int32_t first)
{
    std::vector<int32_t> ready{first};
    while (!ready.empty()) {
        const int32_t i = ready.back();
        ready.pop_back();
        QueuedDrawTD& d = queue.draws[size_t(i)];
        if (d.done || !d.settled || d.open > 0)
            continue;
        d.done = true;
        if (d.ran && d.clean) {
            if (d.nameFrom >= 0)
                d.lastName = queue.draws[size_t(d.nameFrom)].lastName;
            d.clean = textFreeKnowable(work);
            if (d.clean) {
                TextFreeTD& known =
                    work->textFreeForms[{d.form, d.namesNothing ? d.nameless : d.namesPage}];
                known.lastName = d.lastName;
                known.textObjects = d.textObjects;
                known.counterSteps = d.counterSteps;
                --work->pageInfo.formDoubts;
            }
        }
        for (const int32_t r : d.repeats) {
            takeKnown(work, queue.draws[size_t(r)]);
            ready.push_back(r);
        }
        d.repeats.clear();
        if (d.parent < 0)
            continue;
        QueuedDrawTD& p = queue.draws[size_t(d.parent)];
        --p.open;
        p.clean = p.clean && d.clean;
        if (d.clean) {
            p.textObjects = cappedSum(p.textObjects, d.textObjects);
            // Its own two steps are in the parent's run.
            p.counterSteps = cappedSum(p.counterSteps, d.counterSteps - 2);
        }
        ready.push_back(d.parent);
    }
}

} // namespace

bool TakeKnownQueuedDraw(WorkInfoTD* work, ContentQueue& queue, int32_t draw)
{
    QueuedDrawTD& d = queue.draws[size_t(draw)];
    if (!knownDraw(work, d))
        return false;
    takeKnown(work, d);
    PageInfoTD& page = work->pageInfo;
    // Its own two steps were taken when it was deferred.
    page.itemCounter = cappedSum(page.itemCounter, d.counterSteps - 2);
    page.btCount = cappedSum(page.btCount, d.textObjects);
    std::strncpy(page.lastName, d.lastName.c_str(), sizeof page.lastName - 1);
    page.lastName[sizeof page.lastName - 1] = 0;
    finishDraws(work, queue, draw);
    return true;
}

QueuedRunMarkTD MarkQueuedRun(WorkInfoTD* work, const ContentQueue& queue)
{
    const PageInfoTD& page = work->pageInfo;
    QueuedRunMarkTD m;
    m.items = page.txtList.size();
    m.draws = queue.draws.size();
    m.textObjects = page.btCount;
    m.counter = page.itemCounter;
    m.runs = page.formRuns;
    m.doubts = page.formDoubts;
    m.others = page.otherOperators;
    m.fontLookups = work->fontLookupSteps;
    m.advance = page.pendingAdvance;
    return m;
}

void QueuedDrawRan(WorkInfoTD* work, ContentQueue& queue, int32_t draw, const QueuedRunMarkTD& mark,
                   int rc)
{
    const PageInfoTD& page = work->pageInfo;
    QueuedDrawTD& d = queue.draws[size_t(draw)];
    // As for a run on the call stack: the content went to its end, showed
    // no glyph, and each of its draws either was known to add no text or
    // was deferred (and is followed in turn).
    const int64_t deferred = int64_t(queue.draws.size() - mark.draws);
    d.ran = true;
    d.settled = true;
    d.clean = rc == PF_OK && page.stopped == 0 && page.scanTokens < page.tokenBudget &&
              page.txtList.size() == mark.items && page.pendingAdvance == mark.advance &&
              page.formRuns - mark.runs == deferred && page.formDoubts - mark.doubts == deferred &&
              textFreeKnowable(work);
    d.namesNothing = !d.ownNames && page.otherOperators == mark.others &&
                     work->fontLookupSteps == mark.fontLookups;
    d.textObjects = page.btCount - mark.textObjects;
    d.counterSteps = 2 + (page.itemCounter - mark.counter);
    d.lastName = page.lastName;
    d.nameFrom = queue.nameFrom;
    finishDraws(work, queue, draw);
}

void QueuedDrawNotRun(WorkInfoTD* work, ContentQueue& queue, int32_t draw, int32_t ran)
{
    if (ran >= 0 && !queue.draws[size_t(ran)].done) {
        queue.draws[size_t(ran)].repeats.push_back(draw);
        return;
    }
    takeKnown(work, queue.draws[size_t(draw)]);
    finishDraws(work, queue, draw);
}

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
    // The page number the form's names resolve under: its own resources',
    // or for a form without resources those of whatever draws it.
    const auto read = work->formRecords.find(formKey(ref));
    if (read != work->formRecords.end() && textFreeKnowable(work)) {
        const FormRecordTD& rec = *read->second;
        const int32_t namesPage = rec.registry ? rec.namesPage : work->curPageNo;
        auto known = work->textFreeForms.find({formKey(ref), namesPage});
        if (known == work->textFreeForms.end() && !rec.registry)
            known = work->textFreeForms.find({formKey(ref), namelessKey(work)});
        if (known != work->textFreeForms.end()) {
            // Left as its run would leave the page: the steps of the item
            // counter, the text objects it opened and the scanner's last
            // name.
            page.itemCounter = cappedSum(page.itemCounter, known->second.counterSteps);
            page.btCount = cappedSum(page.btCount, known->second.textObjects);
            std::strncpy(page.lastName, known->second.lastName.c_str(), sizeof page.lastName - 1);
            page.lastName[sizeof page.lastName - 1] = 0;
            --page.formDoubts;
            return PF_OK;
        }
    }

    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, ref))
        return rc;
    const int32_t savedPage = work->curPageNo;
    PXObjRegistry* const callerRegistry = page.curXObjects;
    PropertyDictTD* const callerProperties = page.curProperties;
    const std::streamoff start = pftell(work->stream);
    FormRecordTD* rec = recordAt(work, ref, int64_t(start));
    const int32_t savedLength = work->streamLength;
    int rc = PF_OK;
    if (!rec) {
        // Not a form (an image): the entry goes, so a later Do of the same
        // name answers at once.
        BinaryBuffer t;
        bool isForm = false;
        if (FindKey(work->stream, "Subtype", 1) == PF_OK && GetKey(work->stream, t) == PF_OK)
            isForm = tokenIs(t, "Form");
        if (!isForm) {
            RestoreFileStatus(work, std::streampos(back));
            forgetXObject(work, name ? name : "", ref);
            --page.formDoubts;
            return PF_NOT_A_FORM;
        }
        // The dictionary is read once per document; its bytes, resources
        // written inside it included, count as content interpreted.
        auto made = std::make_unique<FormRecordTD>();
        made->start = int64_t(start);
        work->curPageNo = pseudoPageNo(work->pageCount, ref.objNum);
        pfseek(work->stream, start, 0);
        rc = readFormDict(work, ref, *made);
        made->status = rc;
        made->dictEnd = int64_t(pftell(work->stream));
        work->contentScanned += std::max<int64_t>(made->dictEnd - made->start, 0);
        work->curPageNo = savedPage;
        if (rc == PF_ERR_MEMORY) {
            RestoreFileStatus(work, std::streampos(back));
            return rc;
        }
        rec = made.get();
        work->formRecords[formKey(ref)] = std::move(made);
    } else {
        rc = rec->status;
        pfseek(work->stream, std::streamoff(rec->dictEnd), 0);
    }
    ++page.formRuns;
    if (rec->registry) {
        page.curXObjects = rec->registry;
        work->curPageNo = rec->namesPage;
    }
    if (rec->ownResources)
        page.curProperties = rec->properties;

    CMemBlockTD block = {0, 0, 0, nullptr};
    bool decoded = false;
    if (rc == PF_OK && rec->typeOk && rec->isForm) {
        // A stream that does not decrypt or decode leaves the form empty;
        // one that decodes past its cap is read up to it.
        rec->chain.keepPrefix = true;
        const int x = ProcStreamForCS(work, block, &rec->chain, 1, &ref);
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
        if (rec->hasMatrix) {
            const float* m6 = rec->matrix;
            CmTD m{m6[0], m6[1], m6[2], m6[3], m6[4], m6[5]};
            initial.ctm = MultiCMAndCM(m, initial.ctm);
        }
        const CmTD formCtm = initial.ctm;
        float bbox[4];
        std::copy(rec->bbox, rec->bbox + 4, bbox);
        const size_t itemsBefore = page.txtList.size();
        const int32_t textObjectsBefore = page.btCount;
        const int32_t counterBefore = page.itemCounter;
        const int32_t runsBefore = page.formRuns;
        const int64_t doubtsBefore = page.formDoubts;
        const float advanceBefore = page.pendingAdvance;
        const int64_t othersBefore = page.otherOperators;
        const int64_t fontLookupsBefore = work->fontLookupSteps;
        const int32_t nameless = namelessKey(work);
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
            e.registry = page.curXObjects;
            e.properties = page.curProperties;
            e.pageNo = work->curPageNo;
            e.draw = static_cast<int32_t>(queue->draws.size());
            QueuedDrawTD d;
            d.parent = queue->running;
            d.form = formKey(ref);
            d.namesPage = work->curPageNo;
            d.nameless = nameless;
            d.ownNames = rec->registry != nullptr;
            if (d.parent >= 0)
                ++queue->draws[size_t(d.parent)].open;
            queue->draws.push_back(std::move(d));
            queue->nameFrom = e.draw;
            queue->entries.push_back(std::move(e));
        } else {
            GrpStaStkTD saved = std::move(page.grpStack);
            page.grpStack = GrpStaStkTD();
            page.grpStack.states.push_back(std::move(initial));
            page.formPath.push_back(ref.objNum);
            const int32_t outerMarks = MarkedScopeBegin(work);
            rc = ProcAllContent(work, &block);
            MarkedScopeEnd(work, outerMarks);
            page.formPath.pop_back();
            page.grpStack = std::move(saved);
            // Text-free: the run went to its end, showed no glyph (a text
            // object that shows none leaves nothing behind but its count),
            // ran no other form (those it drew were known text-free), and
            // each of its draws is known to add no text. Its graphics state
            // went with its own stack, so nothing of it reaches text drawn
            // after it.
            textFree = rc == PF_OK && page.stopped == 0 && page.scanTokens < page.tokenBudget &&
                       page.txtList.size() == itemsBefore && page.pendingAdvance == advanceBefore &&
                       page.formRuns == runsBefore && page.formDoubts == doubtsBefore &&
                       textFreeKnowable(work);
        }
        page.noContinuation = savedNoCont;
        ++page.itemCounter;
        if (textFree) {
            // A form without resources that looked up no name (no font,
            // no XObject, no operator the scan does not follow) shows no
            // text whatever draws it, given the font it starts with.
            const bool namesNothing = !rec->registry && page.otherOperators == othersBefore &&
                                      work->fontLookupSteps == fontLookupsBefore;
            TextFreeTD& known =
                work->textFreeForms[{formKey(ref), namesNothing ? nameless : work->curPageNo}];
            known.lastName = page.lastName;
            known.textObjects = page.btCount - textObjectsBefore;
            known.counterSteps = page.itemCounter - counterBefore;
            --page.formDoubts;
        }
        page.formDepth -= 2;
        if (!deviceRecordMode(work))
            clipToBox(work, itemsBefore, bbox, formCtm);
    }
    MemClear(&block);
    work->streamLength = savedLength;
    page.curXObjects = callerRegistry;
    page.curProperties = callerProperties;
    work->curPageNo = savedPage;
    return rc;
}

} // namespace DER_OVOZOZUZU
