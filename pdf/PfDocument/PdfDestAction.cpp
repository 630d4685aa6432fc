// Destinations and actions: a destination resolved to a page number, and an
// action dictionary with its chain of "Next" actions. Outline items and
// annotations read their "Dest", "A" and "D" entries with these readers.
#include "PdfDocStructs.h"
#include "PdfPage.h"
#include "pfdoc_struct_walk.h"

#include <cstring>
#include <set>

namespace DER_OVOZOZUZU {

namespace {

// Nesting of actions given directly inside one another ("Next" << ... >>):
// positions differ at every level, so the position set alone would not
// bound the recursion.
constexpr int kMaxActionNesting = 64;
thread_local int actionNesting = 0;

struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++actionNesting <= kMaxActionNesting) {}
    ~NestingGuard() { --actionNesting; }
};

const struct {
    const char* name;
    int32_t fit;
    const char* values; // l left, t top, r right, b bottom, z zoom
} kFitTypes[] = {
    {"XYZ", 1, "ltz"},   {"Fit", 2, ""},  {"FitH", 3, "t"},  {"FitV", 4, "l"},
    {"FitR", 5, "lbrt"}, {"FitB", 6, ""}, {"FitBH", 7, "t"}, {"FitBV", 8, "l"},
};

const struct {
    const char* name;
    int32_t type;
} kActionTypes[] = {
    {"GoTo", 1},        {"GoToR", 2},       {"GoToE", 3},       {"Launch", 4},
    {"Thread", 5},      {"URI", 6},         {"Sound", 7},       {"Movie", 8},
    {"SetOCGState", 9}, {"Rendition", 9},   {"Trans", 9},       {"GoTo3DView", 9},
    {"Hide", 10},       {"Named", 11},      {"SubmitForm", 12}, {"ResetForm", 13},
    {"ImportData", 14}, {"JavaScript", 15},
};

objrTDEx currentObject(WorkInfoTD* w)
{
    return objrTDEx{w->pageInfo.curObj.objNum, w->pageInfo.curObj.genNum};
}

// Reader callback: a string value into the BinaryBuffer para.
int readStringInto(WorkInfoTD* w, int* para)
{
    const objrTDEx cur = currentObject(w);
    return GetStrContent(w, &cur, *reinterpret_cast<BinaryBuffer*>(para));
}

// A string value, given directly or by reference.
int readString(WorkInfoTD* w, BinaryBuffer& out)
{
    out.Empty();
    return GetObjWithPara(w, reinterpret_cast<int*>(&out), readStringInto);
}

// The value after "N" or "Base": a name (without its slash) or a string.
int readNameOrString(WorkInfoTD* w, BinaryBuffer& out)
{
    std::istream* s = w->stream;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (opensString(t)) {
        pfseek(s, at, 0);
        const objrTDEx cur = currentObject(w);
        return GetStrContent(w, &cur, out);
    }
    out = t;
    return PF_OK;
}

// One number of a destination array into field; "null", or a value that is
// not a number, leaves it. False once the array has ended.
bool readDestNumber(WorkInfoTD* w, float& field, int& rc)
{
    std::istream* s = w->stream;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    if ((rc = GetKey(s, t)) != PF_OK)
        return false;
    if (tokenIs(t, "]"))
        return false;
    if (IsNum(t)) {
        field = toFloat(t);
        return true;
    }
    if (tokenIs(t, "null"))
        return true;
    // Anything else belongs to what follows the array.
    pfseek(s, at, 0);
    return false;
}

// Skips what is left of the dictionary being walked.
void skipRest(DocDictWalk& walk)
{
    BinaryBuffer t;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
    }
}

// Reads the action at the input (a dictionary) as a new next action.
int readDirectNext(WorkInfoTD* w, DataAction* a)
{
    a->next.emplace_back();
    return ReadPDFAction(w, reinterpret_cast<int*>(&a->next.back()));
}

// Moves to ref and reads the action there as a new next action; the input
// and the current object come back to where they stood.
int readNextAt(WorkInfoTD* w, DataAction* a, objrTDEx ref, std::streamoff back)
{
    const CurObjTD saved = w->pageInfo.curObj;
    if (int rc = MovetoObj(w, ref))
        return rc;
    a->next.emplace_back();
    const int rc = ReadPDFAction(w, reinterpret_cast<int*>(&a->next.back()));
    RestoreFileStatus(w, std::streampos(back));
    w->pageInfo.curObj = saved;
    return rc;
}

// The "Next" entry, the input just behind its key. 1 when this action ends
// here (its "Next" entry was read before), else 0 or a failure.
int readNext(WorkInfoTD* w, DataAction* a)
{
    std::istream* s = w->stream;
    const std::streamoff behindKey = pftell(s);
    // Positions inside object streams restart at every member: the object
    // number makes them unique.
    const int64_t mark =
        (int64_t(uint32_t(w->pageInfo.curObj.objNum)) << 32) | int64_t(uint32_t(behindKey));
    if (!w->nextActionPositions.insert(mark).second)
        return 1;
    std::vector<objrTDEx> refs;
    GetArrayObjs(w, refs);
    s = w->stream;
    const std::streamoff behindValue = pftell(s);
    for (const objrTDEx& r : refs)
        if (int rc = readNextAt(w, a, r, behindValue))
            return rc;
    if (!refs.empty())
        return PF_OK;
    pfseek(s, behindKey, 0);
    BinaryBuffer t;
    if (GetKey(s, t) != PF_OK)
        return PF_OK;
    if (tokenIs(t, "<<")) {
        pfseek(s, behindKey, 0);
        readDirectNext(w, a);
        return PF_OK;
    }
    if (!tokenIs(t, "["))
        return PF_OK;
    // A direct array: its actions, by reference or direct, in order.
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        const std::streamoff at = pftell(s);
        if (GetKey(s, t) != PF_OK || tokenIs(t, "]") || tokenIs(t, "obj") || tokenIs(t, "endobj"))
            break;
        if (tokenIs(t, "<<")) {
            pfseek(s, at, 0);
            if (int rc = readDirectNext(w, a))
                return rc;
            continue;
        }
        if (!IsNum(t))
            continue;
        objrTDEx r;
        r.objNum = toInt(t);
        *s >> r;
        s->clear();
        if (r.objNum < 1)
            continue;
        if (int rc = readNextAt(w, a, r, pftell(s)))
            return rc;
    }
    return PF_OK;
}

void adjustDevicePath(BinaryBuffer& name)
{
    const size_t n = name.length();
    auto b = [&](size_t i) { return static_cast<unsigned char>(name[i]); };
    if (n > 1 && b(0) == '/' && b(1) >= 0x41 && b(1) <= 0x7F) {
        name[0] = name[1];
        name[1] = ':';
    } else if (n > 8 && b(0) == 0xFF && b(1) == 0xFE && b(2) == '/') {
        name[2] = name[4];
        name[4] = ':';
    } else if (n > 8 && b(0) == 0xFE && b(1) == 0xFF && b(3) == '/') {
        name[3] = name[5];
        name[5] = ':';
    }
}

} // namespace

// ---- destinations ------------------------------------------------------------------

int GetPageNOFromWorkInfo(WorkInfoTD* work, int& page, const objrTDEx& pageRef)
{
    auto& map = work->pageNumberMap;
    auto it = map.find(pageRef.objNum);
    if (it == map.end() && !work->destPageWalkDone &&
        static_cast<int64_t>(map.size()) < work->pageCount) {
        // The page tree is entered at most once for destinations: a page
        // object that it does not hold is not searched for again.
        work->destPageWalkDone = 1;
        if (getObjectInCatalog(work, BinaryBuffer("Pages"))) {
            const std::streamoff back = pftell(work->stream);
            int counter = 0;
            File_AddPageObjToMap(work, &counter);
            RestoreFileStatus(work, std::streampos(back));
            it = map.find(pageRef.objNum);
        }
    }
    if (it != map.end())
        page = it->second;
    return PF_OK;
}

int ReadPDFDestValue(WorkInfoTD* work, int* para)
{
    auto* dest = reinterpret_cast<DataDest*>(para);
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "[")) {
        objrTDEx r;
        *s >> r;
        s->clear();
        if (r.objNum > 0)
            GetPageNOFromWorkInfo(work, dest->page, r);
        if (int rc = GetKey(s, t))
            return rc;
    }
    for (const auto& f : kFitTypes) {
        if (!tokenIs(t, f.name))
            continue;
        dest->fitType = f.fit;
        for (const char* v = f.values; *v; ++v) {
            float& field = *v == 'l'   ? dest->left
                           : *v == 't' ? dest->top
                           : *v == 'r' ? dest->right
                           : *v == 'b' ? dest->bottom
                                       : dest->zoom;
            int rc = PF_OK;
            if (!readDestNumber(work, field, rc))
                return rc;
        }
        break;
    }
    return PF_OK;
}

int AddDestToWorkInfo(WorkInfoTD* work, DataDest* dest, objrTDEx ref)
{
    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, ref)) {
        pfseek(work->stream, back, 0);
        return rc;
    }
    walkStart(work);
    std::istream* s = work->stream;
    BinaryBuffer t;
    int rc = PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        const std::streamoff at = pftell(s);
        if ((rc = GetKey(s, t)) != PF_OK)
            break;
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
        if (tokenIs(t, "[")) {
            pfseek(s, at, 0);
            rc = ReadPDFDestValue(work, reinterpret_cast<int*>(dest));
            break;
        }
        if (tokenIs(t, "D")) {
            rc = GetObjWithPara(work, reinterpret_cast<int*>(dest), ReadPDFDestValue);
            break;
        }
        if (opensString(t)) {
            BinaryBuffer body;
            if ((rc = readStringBody(s, t, body)) != PF_OK)
                break;
        }
    }
    RestoreFileStatus(work, std::streampos(back));
    return rc;
}

int ProcessPDFDest(WorkInfoTD* work, int* para)
{
    auto* dest = reinterpret_cast<DataDest*>(para);
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    objrTDEx ref;
    if (IsNum(t)) {
        ref.objNum = toInt(t);
        *s >> ref;
        s->clear();
    } else if (tokenIs(t, "(")) {
        BinaryBuffer name;
        if (int rc = GetMatchKey(s, "(", ")", name))
            return rc;
        FindobjrTDByName(work, name.c_str(), ref);
    } else if (tokenIs(t, "[")) {
        pfseek(s, at, 0);
        return GetObjWithPara(work, para, ReadPDFDestValue);
    } else {
        // Nothing is read of another value (a name, a dictionary); a
        // dictionary is left whole to the walk of the caller.
        if (tokenIs(t, "<<"))
            pfseek(s, at, 0);
        return PF_OK;
    }
    if (ref.objNum > 0)
        AddDestToWorkInfo(work, dest, ref);
    return PF_OK;
}

// ---- actions -------------------------------------------------------------------------

int GetActionType(WorkInfoTD* work, DataAction* action)
{
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    for (const auto& a : kActionTypes)
        if (tokenIs(t, a.name)) {
            action->type = a.type;
            break;
        }
    return PF_OK;
}

int GetArrayObjs(WorkInfoTD* work, std::vector<objrTDEx>& refs)
{
    std::istream* s = work->stream;
    objrTDEx first;
    *s >> first;
    s->clear();
    if (first.objNum < 1)
        return PF_OK;
    const std::streamoff behind = pftell(s);
    const CurObjTD saved = work->pageInfo.curObj;
    refs.push_back(first);
    // Arrays already opened: one that holds itself, or two that hold each
    // other, are opened once.
    std::set<int32_t> opened;
    BinaryBuffer t;
    int rc = PF_OK;
    for (int64_t rounds = kLoopBudget; rounds > 0 && !refs.empty(); --rounds) {
        const objrTDEx r = refs.front();
        if (opened.count(r.objNum)) {
            refs.erase(refs.begin());
            continue;
        }
        if ((rc = MovetoObj(work, r)) != PF_OK) {
            refs.clear();
            break;
        }
        std::istream* in = work->stream;
        bool dictionary = false, array = false;
        for (int64_t budget = kLoopBudget; budget > 0; --budget) {
            if ((rc = GetKey(in, t)) != PF_OK)
                break;
            if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
                break;
            if (tokenIs(t, "<<")) {
                dictionary = true;
                break;
            }
            if (tokenIs(t, "[")) {
                array = true;
                opened.insert(r.objNum);
                refs.erase(refs.begin());
                for (int64_t n = kLoopBudget; n > 0; --n) {
                    objrTDEx e;
                    *in >> e;
                    in->clear();
                    if (e.objNum < 1)
                        break;
                    refs.push_back(e);
                }
                break;
            }
        }
        RestoreFileStatus(work, std::streampos(behind));
        if (dictionary || rc != PF_OK)
            break;
        // Neither an action nor an array of them (a number, say): dropped.
        if (!array)
            refs.erase(refs.begin());
    }
    work->pageInfo.curObj = saved;
    pfseek(work->stream, behind, 0);
    return rc;
}

int ReadPDFAction(WorkInfoTD* work, int* para)
{
    auto* a = reinterpret_cast<DataAction*>(para);
    NestingGuard nesting;
    DocDictWalk walk(work);
    if (!nesting.ok) {
        skipRest(walk);
        return PF_OK;
    }
    BinaryBuffer t, value;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        if (tokenIs(t, "S")) {
            if ((rc = GetActionType(work, a)) != PF_OK)
                return rc;
        } else if (tokenIs(t, "N") || tokenIs(t, "Base")) {
            if ((rc = readNameOrString(work, value)) != PF_OK)
                return rc;
            if ((rc = GetUnicodeStreamWithSettingEndian(work, value, a->value)) != PF_OK)
                return rc;
        } else if (tokenIs(t, "F")) {
            GetObjWithPara(work, para, GetAction_FileSpecification);
        } else if (tokenIs(t, "JS")) {
            GetObjWithPara(work, reinterpret_cast<int*>(&a->script), GetFileStreamContent);
        } else if (tokenIs(t, "NewWindow") || tokenIs(t, "IsMap") || tokenIs(t, "H")) {
            uint8_t& flag = t[0] == 'N' ? a->newWindow : t[0] == 'I' ? a->isMap : a->hide;
            if ((rc = GetKey(work->stream, value)) != PF_OK)
                return rc;
            if (tokenIs(value, "true"))
                flag = 1;
            else if (tokenIs(value, "false"))
                flag = 0;
        } else if (tokenIs(t, "Win")) {
            GetObjWithPara(work, para, GetLaunch_WinValue);
        } else if (tokenIs(t, "URI")) {
            if (readString(work, value) == PF_OK &&
                (rc = GetUnicodeStreamWithSettingEndian(work, value, a->value)) != PF_OK)
                return rc;
        } else if (tokenIs(t, "Operation")) {
            if ((rc = GetKey(work->stream, value)) != PF_OK)
                return rc;
            a->operation.assign(value.c_str(), value.length());
        } else if (tokenIs(t, "D")) {
            if ((rc = GetObjWithPara(work, reinterpret_cast<int*>(&a->dest), ProcessPDFDest)) !=
                PF_OK)
                return rc;
        } else if (tokenIs(t, "Next")) {
            rc = readNext(work, a);
            if (rc == 1) {
                // Read before: this action ends here, what follows unread.
                skipRest(walk);
                return PF_OK;
            }
            if (rc != PF_OK)
                return rc;
        }
    }
    return rc;
}

int GetAction_FileSpecification(WorkInfoTD* work, int* para)
{
    auto* a = reinterpret_cast<DataAction*>(para);
    DocDictWalk walk(work, true);
    BinaryBuffer t, name;
    bool unicode = false;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        std::istream* s = work->stream;
        if (walk.depth() <= 1 && (tokenIs(t, "UF") || (tokenIs(t, "F") && name.length() == 0))) {
            if (unicode)
                continue;
            unicode = tokenIs(t, "UF");
            readString(work, name);
        } else if (opensString(t)) {
            if (walk.depth() == 0 && name.length() == 0) {
                // A Filespec given as a plain string.
                pfseek(s, walk.tokenStart(), 0);
                const objrTDEx cur = currentObject(work);
                GetStrContent(work, &cur, name);
                break;
            }
            BinaryBuffer body;
            if ((rc = readStringBody(s, t, body)) != PF_OK)
                break;
        }
    }
    adjustDevicePath(name);
    if (name.length() > 0)
        if (int r = GetUnicodeStreamWithSettingEndian(work, name, a->value))
            return r;
    return rc;
}

int GetLaunch_WinValue(WorkInfoTD* work, int* para)
{
    auto* a = reinterpret_cast<DataAction*>(para);
    DocDictWalk walk(work);
    BinaryBuffer t, value;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        std::string* field = tokenIs(t, "F")   ? &a->launch.file
                             : tokenIs(t, "D") ? &a->launch.directory
                             : tokenIs(t, "O") ? &a->launch.operation
                             : tokenIs(t, "P") ? &a->launch.parameters
                                               : nullptr;
        if (!field)
            continue;
        if (readString(work, value) == PF_OK)
            field->assign(value.c_str(), value.length());
    }
    return rc;
}

int GetGoToE_TValue(WorkInfoTD* work, int*)
{
    DocDictWalk walk(work);
    skipRest(walk);
    return walk.result();
}

} // namespace DER_OVOZOZUZU
