// Current user, user edits and the persist directory: from the Current
// User atom along the chain of UserEditAtoms to the document container, the
// slide, master and notes lists inside it, the position of every slide and
// notes container, the masters the slides use and the embedded objects.
//
// Each save of a presentation appends a UserEditAtom and a persist
// directory; the chain runs from the newest save back to the oldest. The
// directories are merged into one map from the newest backwards, so that
// the newest offset of every persist id wins for slides, masters and
// embedded objects alike. The chain keeps a visited set: an edit that
// points back into the chain is a damaged document.
#include "ppt_internal.h"

#include <unordered_set>

namespace vyrppt {

namespace {

int readPersistDirectory(PPTBUS* b, uint32_t offset)
{
    RecordHeader rh;
    int st = ReadRHAt(b, offset, &rh);
    if (st != 0)
        return st;
    if (rh.recType != rtPersistDirectoryAtom)
        return kDamaged;
    std::vector<uint8_t> body;
    if ((st = ReadRecord(b, rh, body)) != 0)
        return st;
    const uint64_t len = body.size();
    uint64_t p = 0;
    while (p + 4 <= len) {
        const uint32_t head = GetLongInt(&body[p]);
        const uint32_t first = head & 0xFFFFF;
        const uint32_t count = head >> 20;
        if (4ull * count > len - p - 4)
            return kDamaged;
        for (uint32_t k = 0; k < count; ++k)
            b->persist.emplace(first + k, GetLongInt(&body[p + 4 + 4ull * k]));
        p += 4 + 4ull * count;
    }
    return 0;
}

// Follows the user edits from the newest and merges their directories.
int buildPersistMap(PPTBUS* b)
{
    std::unordered_set<uint32_t> visited;
    uint32_t offset = b->currentEditOffset;
    bool newest = true;
    b->walkSteps = 0;
    for (;;) {
        if (!visited.insert(offset).second)
            return kDamaged; // the chain returns to an edit already read
        if (b->options.walkLimit && ++b->walkSteps > QF_WALK_LIMIT)
            return kDamaged;
        RecordHeader rh;
        int st = ReadRHAt(b, offset, &rh);
        if (st != 0)
            return st;
        if (rh.recType != rtUserEditAtom)
            return kDamaged;
        UserEditAtom ue;
        if ((st = ReadUserEditAtom(b, rh, &ue)) != 0)
            return st;
        if (newest) {
            b->docPersistId = ue.docPersistIdRef;
            newest = false;
        }
        if ((st = readPersistDirectory(b, ue.offsetPersistDirectory)) != 0)
            return st;
        if (ue.offsetLastEdit == 0)
            return 0;
        offset = ue.offsetLastEdit;
    }
}

// The embedded objects of the ExObjListContainer; a damaged list leaves
// none (no object can then be found, which is no error).
void readObjChain(PPTBUS* b)
{
    b->objChain.clear();
    if (b->exObjListPos == 0)
        return;
    RecordHeader list;
    if (ReadRHAt(b, b->exObjListPos, &list) != 0 || list.recType != rtExObjList || list.recLen == 0)
        return;
    int st = WalkRecords(b, b->exObjListPos + 8ull, list.recLen,
                         [b](const RecordHeader& rh, uint64_t) -> int {
                             if (!isAtom(rh))
                                 return kEnter;
                             if (rh.recType != rtExOleObjAtom)
                                 return 0;
                             ObjNode node;
                             int s = ReadExOleObjAtom(b, rh, &node);
                             if (s != 0)
                                 return s;
                             b->objChain.push_back(node);
                             return 0;
                         });
    if (st != 0)
        b->objChain.clear();
}

// The header of a SlideListWithTextContainer.
int readList(PPTBUS* b, uint32_t listPos, RecordHeader* list)
{
    int st = ReadRHAt(b, listPos, list);
    if (st != 0)
        return st;
    return list->recType == rtSlideListWithText ? 0 : static_cast<int>(kDamaged);
}

// The number of SlidePersistAtoms among the direct children of a list.
int setItemCount(PPTBUS* b, uint32_t listPos, uint32_t* count)
{
    *count = 0;
    if (listPos == 0)
        return 0;
    RecordHeader list;
    int st = readList(b, listPos, &list);
    if (st != 0)
        return st;
    return WalkRecords(b, listPos + 8ull, list.recLen, [count](const RecordHeader& rh, uint64_t) {
        if (rh.recType == rtSlidePersistAtom)
            ++*count;
        return 0;
    });
}

// The SlidePersistAtoms of a list, in list order, with their offsets.
int readPersistAtoms(PPTBUS* b, uint32_t listPos, size_t rows, std::vector<SlideEntry>* out,
                     std::vector<uint64_t>* marks)
{
    RecordHeader list;
    int st = readList(b, listPos, &list);
    if (st != 0)
        return st;
    st = WalkRecords(b, listPos + 8ull, list.recLen, [&](const RecordHeader& rh, uint64_t at) {
        if (rh.recType != rtSlidePersistAtom)
            return 0;
        if (out->size() >= rows)
            return static_cast<int>(kDamaged);
        SlidePersistAtom atom;
        int s = ReadSlidePersistAtom(b, rh, &atom);
        if (s != 0)
            return s;
        SlideEntry e;
        e.persistIdRef = atom.persistIdRef;
        e.slideId = atom.slideId;
        out->push_back(e);
        if (marks)
            marks->push_back(at);
        return 0;
    });
    if (st == 0 && marks)
        marks->push_back(listPos + 8ull + list.recLen);
    return st;
}

// The notes positions, indexed by slide from here on: the NotesAtom of
// each notes container names the slide it belongs to.
int reviseNotesPos(PPTBUS* b)
{
    std::unordered_map<uint32_t, std::vector<uint32_t>> slidesById;
    for (size_t i = 0; i < b->slides.size(); ++i)
        slidesById[b->slides[i].slideId].push_back(static_cast<uint32_t>(i));
    std::vector<uint32_t> bySlide(b->slides.size(), 0);
    for (uint32_t off : b->notesPos) {
        if (off == 0)
            continue;
        RecordHeader rh;
        int st = ReadRHAt(b, off + 8ull, &rh);
        if (st != 0)
            return st;
        uint32_t slideIdRef = 0;
        if ((st = ReadNotesAtom(b, rh, &slideIdRef)) != 0)
            return st;
        auto it = slidesById.find(slideIdRef);
        if (it != slidesById.end())
            for (uint32_t i : it->second)
                bySlide[i] = off;
    }
    b->notesPos.swap(bySlide);
    return 0;
}

} // namespace

bool LookupPersist(const PPTBUS* b, uint32_t persistId, uint32_t* offset)
{
    auto it = b->persist.find(persistId);
    if (it == b->persist.end())
        return false;
    *offset = it->second;
    return true;
}

int initDocument(PPTBUS* b)
{
    // Any failure on the chain of edits leaves no document to read.
    int st = buildPersistMap(b);
    if (st != 0)
        return kDamaged;
    if (!LookupPersist(b, b->docPersistId, &b->documentPos))
        return kDamaged;
    RecordHeader doc;
    if ((st = ReadRHAt(b, b->documentPos, &doc)) != 0)
        return st;
    if (doc.recType != rtDocument)
        return kDamaged;
    st =
        WalkRecords(b, b->documentPos + 8ull, doc.recLen, [b](const RecordHeader& rh, uint64_t at) {
            const uint32_t pos = static_cast<uint32_t>(at);
            if (rh.recType == rtSlideListWithText) {
                if (rh.recInstance == 0)
                    b->slideListPos = pos;
                else if (rh.recInstance == 1)
                    b->masterListPos = pos;
                else if (rh.recInstance == 2)
                    b->notesListPos = pos;
            } else if (rh.recType == rtHeadersFooters) {
                if (rh.recInstance == 3)
                    b->slideHeaderFooterPos = pos;
                else if (rh.recInstance == 4)
                    b->notesHeaderFooterPos = pos;
            } else if (rh.recType == rtExObjList) {
                b->exObjListPos = pos;
            }
            return 0;
        });
    if (st != 0)
        return st;
    readObjChain(b);
    return 0;
}

int getPPToutline(PPTBUS* b)
{
    uint32_t count = 0;
    int st = setItemCount(b, b->slideListPos, &count);
    if (st != 0)
        return st;
    b->slideCount = static_cast<int32_t>(count);
    if ((st = setItemCount(b, b->masterListPos, &count)) != 0)
        return st;
    b->masterCount = static_cast<int32_t>(count);
    if ((st = setItemCount(b, b->notesListPos, &b->notesCount)) != 0)
        return st;

    // slides, their text boundaries in the slide list, and the notes pages
    if (b->slideCount > 0) {
        b->slides.reserve(b->slideCount);
        b->slideListMarks.reserve(b->slideCount + 1ull);
        st = readPersistAtoms(b, b->slideListPos, b->slideCount, &b->slides, &b->slideListMarks);
        if (st != 0)
            return st;
    }
    if (b->notesCount > 0) {
        b->notes.reserve(b->notesCount);
        if ((st = readPersistAtoms(b, b->notesListPos, b->notesCount, &b->notes, nullptr)) != 0)
            return st;
    }
    if (b->slideCount == 0 && b->notesCount != 0)
        return QF_ERR_NO_TEXT; // notes pages without slides
    b->slidePos.assign(b->slides.size(), 0);
    b->notesPos.assign(b->notes.size(), 0);
    for (size_t i = 0; i < b->slides.size(); ++i)
        LookupPersist(b, b->slides[i].persistIdRef, &b->slidePos[i]);
    for (size_t i = 0; i < b->notes.size(); ++i)
        LookupPersist(b, b->notes[i].persistIdRef, &b->notesPos[i]);
    if ((st = reviseNotesPos(b)) != 0)
        return st;
    if (b->masterCount == 0)
        return 0;

    // the masters the slides use, in master-list order
    std::unordered_set<uint32_t> used;
    for (size_t i = 0; i < b->slides.size(); ++i) {
        if (b->slidePos[i] == 0)
            continue;
        RecordHeader rh;
        if ((st = ReadRHAt(b, b->slidePos[i] + 8ull, &rh)) != 0)
            return st;
        uint8_t f[16];
        std::vector<uint8_t> body;
        if ((st = ReadRecord(b, rh, body)) != 0)
            return st;
        std::memset(f, 0, sizeof f);
        if (!body.empty())
            std::memcpy(f, body.data(), std::min(body.size(), sizeof f));
        b->slides[i].masterIdRef = GetLongInt(f + 12);
        used.insert(b->slides[i].masterIdRef);
    }
    std::vector<SlideEntry> all;
    if (b->masterListPos == 0)
        return kDamaged;
    if ((st = readPersistAtoms(b, b->masterListPos, b->masterCount, &all, nullptr)) != 0)
        return st;
    for (SlideEntry& m : all) {
        if (!used.count(m.slideId))
            continue;
        m.masterIdRef = m.slideId;
        b->masters.push_back(m);
    }
    b->masterCount = static_cast<int32_t>(b->masters.size());
    // The masters' own text comes first, in every call; a damaged master
    // only loses its own text.
    for (const SlideEntry& m : b->masters)
        GetMasterStylePostion(b, m.persistIdRef);
    FlushOutput(b); // a write failure meets the next writer again
    return 0;
}

void myFreeMem(PPTBUS* b)
{
    b->persist.clear();
    b->objChain.clear();
    b->slideListMarks.clear();
    b->slides.clear();
    b->masters.clear();
    b->notes.clear();
    b->slidePos.clear();
    b->notesPos.clear();
}

} // namespace vyrppt
