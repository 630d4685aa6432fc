// Object access: a reader callback runs on the value at the input or, when
// that value is a reference, on the object it names; the move to an object
// (in the file or inside an object stream) with its one repair per
// document; and the stack of input sources that makes objects inside
// object streams readable through the same tokenizers.
//
// Every successful MovetoObj pushes exactly one input source and the
// caller's RestoreFileStatus pops it; a failed move pushes nothing and
// leaves the current input as it was, so the stack stays balanced on every
// path. The stack's depth, with the object streams under decoding, bounds
// the nesting of object reads.
#include "PdfPage.h"
#include "pf_internal.h"

#include "streamio.h"

namespace DER_OVOZOZUZU {

namespace {

bool mapsUnusable(WorkInfoTD* work)
{
    if (work->xrefTables.empty() || work->xrefTables[0].entries.empty())
        return true;
    return work->xrefTables[0].entries.begin()->second.objNumber == -1;
}

std::istream* fileStream(WorkInfoTD* work)
{
    auto it = work->streamStack.find(0);
    return it == work->streamStack.end() ? work->stream : it->second.stream;
}

// Pops the top entry and makes the one below it current (no seek).
void popSource(WorkInfoTD* work)
{
    RestoreFileStatus(work, std::streampos(0));
}

int repair(WorkInfoTD* work)
{
    std::istream* file = fileStream(work);
    if (!file)
        return PF_ERR_READ;
    return RebuildErrorPDFXRef(work, *file) == PF_OK ? PF_OK : PF_ERR_READ;
}

int moveTo(WorkInfoTD* work, objrTDEx ref, bool mayRepair)
{
    const int32_t n = ref.objNum;
    const int32_t g = ref.genNum;
    if (g < 0 || g >= static_cast<int32_t>(work->xrefTables.size()) ||
        work->xrefTables[static_cast<size_t>(g)].entries.empty())
        return PF_ERR_READ;
    // An object stream being decoded is a level of nesting too, though it
    // pushes no input source until its object's text is cut out.
    if (int64_t(work->streamStack.size()) + work->objStmDecoding > PF_MAX_READ_DEPTH)
        return PF_ERR_READ;
    if (n < 1 || n > work->xrefTables[static_cast<size_t>(g)].entries.rbegin()->first) {
        if (!mayRepair || mapsUnusable(work) || repair(work))
            return PF_ERR_READ;
        mayRepair = false;
        if (g >= static_cast<int32_t>(work->xrefTables.size()))
            return PF_ERR_READ;
    }
    const CurObjTD before = work->pageInfo.curObj;
    work->pageInfo.curObj.objNum = n;
    work->pageInfo.curObj.genNum = g;
    const XRefTD* e = lookupXref(work, n, g);
    if (!e) {
        work->pageInfo.curObj = before;
        // Sections past the reader's bound may list the object.
        if (mayRepair && work->xrefSectionsCut && !mapsUnusable(work) && repair(work) == PF_OK)
            return moveTo(work, ref, false);
        return PF_ERR_READ;
    }
    std::istream* const previous = work->stream;
    if (e->entryType > 1) {
        SaveFileStatus(work, 0);
        const XRefTD* stm = lookupXref(work, e->offset, 0);
        int rc = PF_ERR_READ;
        if (stm && stm->entryType <= 1) {
            pfseek(work->stream, stm->offset, 0);
            rc = AnalySizeObjStream(work);
        }
        if (rc) {
            work->stream = previous;
            work->pageInfo.curObj = before;
        }
        return rc;
    }
    SaveFileStatus(work, 1);
    std::istream* s = work->stream;
    const int32_t offset = e->offset;
    pfseek(s, offset, 0);
    BinaryBuffer t;
    const int first = GetKey(s, t);
    if (first == PF_OK && IsNum(t) && toInt(t) == n) {
        BinaryBuffer gen, kw;
        int rc = GetKey(s, gen);
        if (rc == PF_OK)
            rc = GetKey(s, kw);
        // The generation written there is not compared with the one asked for.
        if (rc == PF_OK && IsNum(gen) && tokenIs(kw, "obj"))
            return PF_OK;
        if (rc) {
            popSource(work);
            work->stream = previous;
            work->pageInfo.curObj = before;
            return rc;
        }
    }
    // Not the object's header: the maps are wrong.
    popSource(work);
    work->stream = previous;
    work->pageInfo.curObj = before;
    if (mayRepair && !mapsUnusable(work)) {
        if (repair(work))
            return PF_ERR_READ;
        return moveTo(work, ref, false);
    }
    if (first) {
        pfseek(fileStream(work), offset, 0);
        return first;
    }
    return PF_ERR_READ;
}

} // namespace

int MovetoObj(WorkInfoTD* work, objrTDEx ref)
{
    return moveTo(work, ref, true);
}

int SaveFileStatus(WorkInfoTD* work, int push)
{
    for (auto& kv : work->streamStack) {
        if (!kv.second.mem && kv.second.stream != work->stream) {
            work->stream = kv.second.stream;
            break;
        }
    }
    if (push > 0) {
        const int32_t key = static_cast<int32_t>(work->streamStack.size());
        work->streamStack[key] = IStreamBuf{key, work->stream, nullptr};
    }
    return PF_OK;
}

void RestoreFileStatus(WorkInfoTD* work, const std::streampos& pos)
{
    auto& st = work->streamStack;
    if (st.size() > 1) {
        auto top = std::prev(st.end());
        IStreamBuf& e = top->second;
        if (!e.mem) {
            st.erase(top);
        } else {
            bool held = false;
            for (const auto& w : work->pageWalk)
                held = held || w.stream == e.stream;
            if (!held) {
                freeMemorySource(e);
                st.erase(top);
            }
        }
    }
    if (!st.empty())
        work->stream = st.rbegin()->second.stream;
    if (pos > 0)
        pfseek(work->stream, static_cast<std::streamoff>(pos), 0);
}

namespace {

template <class Call>
int readObject(WorkInfoTD* work, Call call, bool restoreCurObj, int moveFailure)
{
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    objrTDEx ref;
    *s >> ref;
    if (ref.objNum < 1) {
        s->clear();
        pfseek(s, p0, 0);
        return call();
    }
    const CurObjTD saved = work->pageInfo.curObj;
    const std::streamoff p1 = pftell(s);
    if (int rc = MovetoObj(work, ref)) {
        if (moveFailure < 0)
            return rc; // the input is left where the move left it
        pfseek(work->stream, p1, 0);
        return moveFailure == 0 ? PF_OK : rc;
    }
    const int rc = call();
    RestoreFileStatus(work, std::streampos(p1));
    if (restoreCurObj)
        work->pageInfo.curObj = saved;
    return rc;
}

} // namespace

int GetObj(WorkInfoTD* work, int (*reader)(WorkInfoTD*))
{
    return readObject(
        work, [&] { return reader(work); }, true, 0);
}

int GetObjWithPara(WorkInfoTD* work, int* para, int (*reader)(WorkInfoTD*, int*))
{
    return readObject(
        work, [&] { return reader(work, para); }, true, 1);
}

int GetObjWithFilter(WorkInfoTD* work, CFilterListTD* list,
                     int (*reader)(WorkInfoTD*, CFilterListTD*))
{
    return readObject(
        work, [&] { return reader(work, list); }, false, -1);
}

int GetObjAryByKeyInSpecifyObj(WorkInfoTD* work, const char* key, objrTDEx obj)
{
    const std::streamoff p0 = pftell(work->stream);
    if (int rc = MovetoObj(work, obj))
        return rc;
    BinaryBuffer t;
    const int found = FindKeysCSlashInObject(work->stream, t, {key});
    if (found != PF_OK) {
        RestoreFileStatus(work, std::streampos(p0));
        return found;
    }
    const bool fontKey = std::strcmp(key, "/Font") == 0;
    BinaryBuffer previous(key), pending;
    int depth = 0;
    int namesInRow = 0;
    bool movedIn = false;
    std::streamoff behind = -1;
    std::istream* s = work->stream;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKeyCSlash(s, t)) {
            if (movedIn)
                RestoreFileStatus(work, std::streampos(behind));
            RestoreFileStatus(work, std::streampos(p0));
            return rc;
        }
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if (IsNum(t)) {
            namesInRow = 0;
            objrTDEx r;
            r.objNum = toInt(t);
            *s >> r;
            if (r.objNum < 1)
                break;
            if (IsKey(previous, key) && fontKey && !movedIn) {
                // An indirect font dictionary.
                behind = pftell(s);
                if (int rc = MovetoObj(work, r)) {
                    RestoreFileStatus(work, std::streampos(p0));
                    return rc;
                }
                s = work->stream;
                movedIn = true;
            } else if (fontKey) {
                const int index = CompareFontName(work, r);
                if (index > 0) {
                    RegisterFontName(work, pending, work->curPageNo, index);
                    work->fontList[static_cast<size_t>(index)]->page = work->curPageNo;
                }
            }
            pending.Empty();
        } else {
            if (++namesInRow >= 3)
                break;
            pending = t;
            LShiftOneBit(pending);
        }
        previous = t;
    }
    if (movedIn)
        RestoreFileStatus(work, std::streampos(behind));
    RestoreFileStatus(work, std::streampos(p0));
    return PF_OK;
}

void ProcString(BinaryBuffer& text, int& length)
{
    const int n = std::min<int>(length, static_cast<int>(text.length()));
    BinaryBuffer out;
    for (int i = 0; i < n; ++i) {
        const char c = text[static_cast<uint64_t>(i)];
        if (c != '\\' || i + 1 >= n) {
            out.Add(c);
            continue;
        }
        const char d = text[static_cast<uint64_t>(i + 1)];
        if (i + 3 < n && d >= '0' && d <= '7' && text[i + 2] >= '0' && text[i + 2] <= '7' &&
            text[i + 3] >= '0' && text[i + 3] <= '7') {
            const int v = (d - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            if (v < 256)
                out.Add(static_cast<char>(v));
            i += 3;
            continue;
        }
        ++i;
        if (d == 'n') {
            out.Add('\n');
        } else if (d == 'r') {
            out.Add('\r');
        } else {
            char m = d;
            switch (d) {
            case 't':
                m = '\t';
                break;
            case 'b':
                m = '\b';
                break;
            case 'f':
                m = '\f';
                break;
            default:
                break;
            }
            out.Add('\\');
            out.Add(m);
        }
    }
    text = out;
    length = static_cast<int>(out.length());
}

} // namespace DER_OVOZOZUZU
