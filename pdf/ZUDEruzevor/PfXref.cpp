// Cross-reference tables and trailers: find "startxref", read every section
// reachable from it through /Prev and /XRefStm (classic tables here,
// cross-reference streams in PfXrefStm), record the trailer's /Root, /Info,
// /ID and /Encrypt, then finish the maps (end bounds, header offset).
#include "pf_internal.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace DER_OVOZOZUZU {

namespace {

// A chain of sections is bounded: far more than any file of incremental
// updates holds.
constexpr int kMaxSections = 4096;

int64_t inputSize(std::istream* s)
{
    pfseek(s, 0, 2);
    const int64_t size = pftell(s);
    return size < 0 ? 0 : size;
}

int locateStartxref(WorkInfoTD* work, int& number)
{
    std::istream* s = work->stream;
    const int64_t size = inputSize(s);
    // The last "startxref" of the last 200 bytes: a small incremental
    // update puts the one before it there too.
    pfseek(s, size <= 200 ? 0 : size - 200, 0);
    int64_t lastHit = -1;
    while (FindKey(s, "startxref", 0) == PF_OK)
        lastHit = pftell(s);
    if (lastHit >= 0) {
        pfseek(s, lastHit, 0);
    } else {
        pfseek(s, 0, 0);
        walkStart(work);
        int64_t last = -1;
        while (walkStep(work) && FindKey(s, "startxref", 0) == PF_OK)
            last = pftell(s);
        if (last < 0)
            return PF_ERR_READ;
        pfseek(s, last, 0);
    }
    number = 0;
    ReadIntType(*s, number);
    if (number >= 10)
        return PF_OK;
    // "startxref 0" and the like: the first "startxref" followed by a number
    // above 10 counts.
    pfseek(s, 0, 0);
    BinaryBuffer t;
    do {
        if (pftell(s) < 0)
            return PF_ERR_READ;
        if (int rc = FindKey(s, "startxref", 0))
            return rc;
        if (GetKey(s, t) == PF_OK && IsNum(t) && toInt(t) > 10) {
            number = toInt(t);
            return PF_OK;
        }
    } while (pftell(s) >= 0 && pftell(s) < size);
    return PF_ERR_READ;
}

// The keys of a direct /Info dictionary (the reader stands after its "<<").
struct InfoKey {
    const char* key;
    const char* charset;
    size_t offset;
};
const InfoKey kInfoKeys[] = {
    {"CreationDate", "Shift_JIS", offsetof(InfoDicTD, creationDate)},
    {"ModDate", "Shift_JIS", offsetof(InfoDicTD, modDate)},
    {"Producer", "UTF-16", offsetof(InfoDicTD, producer)},
    {"Author", "UTF-16", offsetof(InfoDicTD, author)},
    {"Title", "UTF-16", offsetof(InfoDicTD, title)},
    {"Creator", "UTF-16", offsetof(InfoDicTD, creator)},
    {"Subject", "UTF-16", offsetof(InfoDicTD, subject)},
    {"Keywords", "UTF-16", offsetof(InfoDicTD, keywords)},
};

// Whether a cross-reference section starts at pos: a table's "xref" or
// the object header of a cross-reference stream.
bool sectionAt(std::istream* s, int64_t pos)
{
    if (pos < 0)
        return false;
    pfseek(s, pos, 0);
    BinaryBuffer t;
    if (GetKey(s, t) != PF_OK)
        return false;
    if (tokenIs(t, "xref"))
        return true;
    if (!IsNum(t))
        return false;
    return GetKey(s, t) == PF_OK && IsNum(t) && GetKey(s, t) == PF_OK && tokenIs(t, "obj");
}

// Bytes before the header (a byte-order mark, a comment line a server
// wrote) leave the offsets counting from the header when they were put
// before a finished file, and from the start of the file when the writer
// put them there itself. The newest section tells which: the offsets are
// read from the file's start when it stands there and not past the
// header. Where neither holds, they count from the header, and a table
// that is not where it says is searched for or rebuilt.
void chooseOffsetBase(WorkInfoTD* work, int startxref)
{
    const int32_t shift = work->pageInfo.headerOffset;
    if (shift <= 0)
        return;
    std::istream* s = work->stream;
    if (!sectionAt(s, int64_t(startxref) + shift) && sectionAt(s, startxref))
        work->pageInfo.headerOffset = 0;
}

} // namespace

int readDirectInfo(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t, body;
    int depth = 1;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, ">>")) {
            if (--depth == 0)
                return PF_OK;
            continue;
        }
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (opensString(t)) {
            if (int rc = readStringBody(s, t, body))
                return rc;
            continue;
        }
        if (depth != 1)
            continue;
        for (const InfoKey& k : kInfoKeys) {
            if (!IsKey(t, k.key))
                continue;
            char* field = reinterpret_cast<char*>(&work->pageInfo.info) + k.offset;
            int len = 0;
            if (int rc = GetContentInfo(work, nullptr, k.charset, field, len, 1))
                return rc;
            break;
        }
    }
    return PF_OK;
}

int GetXref(WorkInfoTD* work)
{
    int number = 0;
    if (int rc = locateStartxref(work, number))
        return rc;
    chooseOffsetBase(work, number);
    std::vector<XrefLoc> done;
    std::deque<int> pending{number};
    std::set<int> taken;
    while (!pending.empty()) {
        const int offset = pending.front();
        pending.pop_front();
        // A /Prev chain that comes back to a section already read ends here;
        // stream sections keep no record of their own.
        if (!taken.insert(offset).second)
            continue;
        if (static_cast<int>(taken.size()) > kMaxSections) {
            // The sections read so far stand; what only older ones list is
            // left to the repair.
            work->xrefSectionsCut = 1;
            break;
        }
        if (int rc = ReadXref(work, offset, done, pending))
            return rc;
    }
    int result = PF_OK;
    for (const XrefLoc& loc : done)
        result = ReadXref2(work, loc);
    TideSourceXref(work);
    work->lastInfoPos = 0;
    return result;
}

int ReadXref(WorkInfoTD* work, int offset, std::vector<XrefLoc>& done, std::deque<int>& pending)
{
    std::istream* s = work->stream;
    const int64_t pos64 = int64_t(offset) + work->pageInfo.headerOffset;
    if (pos64 < 0 || pos64 > INT32_MAX)
        return PF_ERR_SYNTAX;
    const int32_t pos = static_cast<int32_t>(pos64);
    for (const XrefLoc& l : done) {
        if (l.sectionPos == pos)
            return PF_OK;
    }
    work->offsetMap.emplace(pos, objrTDEx{});
    pfseek(s, pos, 0);
    BinaryBuffer t;
    GetKey(s, t);
    bool searched = false;
    if (!tokenIs(t, "xref")) {
        if (IsNum(t) && ReadXRefObj(work, pending) == PF_OK)
            return PF_OK;
        const bool emptyFirst = t.length() == 0;
        pfseek(s, std::max<int64_t>(pos - 100, 0), 0);
        for (;;) {
            if (int rc = FindKey(s, "xref", 0))
                return rc;
            const int64_t at = pftell(s);
            bool near = false;
            for (const XrefLoc& l : done)
                near = near || std::llabs(at - l.sectionPos) < 100;
            if (!near)
                break;
        }
        if (emptyFirst)
            return PF_ERR_SYNTAX;
        searched = true;
    }
    // Subsections up to "trailer".
    walkStart(work);
    if (GetKey(s, t))
        return PF_ERR_READ;
    BinaryBuffer count, off, gen, kw;
    while (!tokenIs(t, "trailer") && walkStep(work)) {
        int64_t first = std::atoll(t.c_str());
        if (int rc = GetKey(s, count))
            return rc;
        const int64_t n = std::atoll(count.c_str());
        for (int64_t i = 0; i < n; ++i) {
            if (GetKey(s, off) || !IsNum(off))
                return s->fail() ? PF_ERR_READ : PF_ERR_SYNTAX;
            if (int rc = GetKey(s, gen))
                return rc;
            if (int rc = GetKey(s, kw))
                return rc;
            const int64_t offsetValue = std::atoll(off.c_str());
            int64_t generation = std::atoll(gen.c_str());
            if (generation == 65535) {
                generation = 0;
                // A subsection that claims to start at object 1 but begins
                // with the head of the free list is numbered from 0.
                if (i == 0 && offsetValue == 0)
                    first = 0;
            }
            if (generation < 0)
                return PF_ERR_SYNTAX;
            const int64_t num = first + i;
            if (num < 0 || num > INT32_MAX || offsetValue > INT32_MAX ||
                !growTables(work, static_cast<int32_t>(generation)))
                continue; // a bad entry
            auto& m = work->xrefTables[static_cast<size_t>(generation)].entries;
            if (m.count(static_cast<int32_t>(num)))
                continue;
            XRefTD e;
            e.offset = static_cast<int32_t>(offsetValue);
            e.generation = static_cast<int32_t>(generation);
            e.objNumber = static_cast<int32_t>(num);
            if (tokenIs(kw, "n")) {
                e.inUse = 1;
                m.emplace(e.objNumber, e);
                work->offsetMap.emplace(e.offset, objrTDEx{e.objNumber, e.generation});
            } else if (!tokenIs(kw, "f")) {
                m.emplace(e.objNumber, e);
            }
        }
        if (int rc = GetKey(s, t))
            return rc;
    }
    if (searched && (work->xrefTables.empty() || work->xrefTables[0].entries.empty()))
        return PF_ERR_SYNTAX;

    // The trailer.
    XrefLoc loc;
    loc.sectionPos = pos;
    int prev = 0, xrefStm = 0;
    const std::streamoff trailerAt = pftell(s);
    if (GetKey(s, t) == PF_OK && tokenIs(t, "<<")) {
        walkStart(work);
        int depth = 1;
        BinaryBuffer body;
        for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, ">>")) {
                if (--depth == 0)
                    break;
                continue;
            }
            if (tokenIs(t, "<<")) {
                ++depth;
                continue;
            }
            if (opensString(t)) {
                if (int rc = readStringBody(s, t, body))
                    return rc;
                continue;
            }
            if (depth != 1)
                continue;
            if (IsKey(t, "DecodeParms")) {
                objrTDEx r;
                *s >> r;
                if (r.objNum <= 0 && GetKey(s, t) == PF_OK && tokenIs(t, "<<"))
                    skipDictionary(work);
            } else if (IsKey(t, "XRefStm") || IsKey(t, "Prev")) {
                const bool isPrev = t[0] == 'P';
                if (int rc = GetKey(s, t))
                    return rc;
                (isPrev ? prev : xrefStm) = toInt(t);
            } else if (IsKey(t, "Root")) {
                if (work->rootRef.objNum < 1) {
                    *s >> work->rootRef;
                    if (work->rootRef.objNum < 1)
                        return PF_ERR_READ;
                }
            } else if (IsKey(t, "Info")) {
                loc.infoPos = static_cast<int32_t>(pftell(s));
            } else if (IsKey(t, "ID")) {
                if (int rc = GetObj(work, GetIDInfo))
                    return rc;
            } else if (IsKey(t, "Encrypt")) {
                if (work->encrypt.keyLength < 1)
                    loc.encryptPos = static_cast<int32_t>(pftell(s));
            }
        }
    } else {
        pfseek(s, trailerAt, 0);
    }
    for (int next : {xrefStm, prev}) {
        if (next <= 0)
            continue;
        if (int64_t(next) + work->pageInfo.headerOffset == pos)
            return PF_ERR_SYNTAX;
        pending.push_back(next);
    }
    done.push_back(loc);
    return PF_OK;
}

int ReadXref2(WorkInfoTD* work, const XrefLoc& loc)
{
    std::istream* s = work->stream;
    if (loc.encryptPos > 0) {
        pfseek(s, loc.encryptPos, 0);
        objrTDEx r;
        *s >> r;
        if (r.objNum > 0) {
            const XRefTD* e = lookupXref(work, r.objNum, r.genNum);
            // The maps still count from the header here.
            if (e && e->offset > 0)
                pfseek(s, int64_t(e->offset) + work->pageInfo.headerOffset, 0);
        }
        if (int rc = pfReadEncrypt(work))
            return rc;
    }
    if (loc.infoPos <= 0)
        return PF_OK;
    pfseek(s, loc.infoPos, 0);
    if (work->lastInfoPos >= loc.infoPos)
        return PF_OK;
    objrTDEx r;
    *s >> r;
    work->lastInfoPos = loc.infoPos;
    if (r != work->infoRef)
        work->infoRef = r;
    if (work->infoRef.objNum >= 1)
        return PF_OK;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    if (GetKey(s, t) != PF_OK || !tokenIs(t, "<<")) {
        pfseek(s, at, 0);
        return PF_OK;
    }
    return readDirectInfo(work);
}

void pfPutObjEnd(std::vector<VerXRefTD>& tables, std::map<int32_t, objrTDEx>& offsets)
{
    if (offsets.empty())
        return;
    const int32_t smallest = offsets.begin()->first;
    for (auto& t : tables) {
        for (auto& kv : t.entries) {
            XRefTD& e = kv.second;
            auto it = offsets.find(e.offset);
            if (it == offsets.end() || ++it == offsets.end())
                e.endOffset = smallest;
            else
                e.endOffset = it->first;
        }
    }
}

void TideSourceXref(WorkInfoTD* work)
{
    if (GetFileKey(work, &work->encrypt, work->passWord.encryptState, 1))
        work->passWord.encryptState = 1;
    pfPutObjEnd(work->xrefTables, work->offsetMap);
    addHeaderOffset(work);
}

void addHeaderOffset(WorkInfoTD* work)
{
    const int32_t shift = work->pageInfo.headerOffset;
    if (shift <= 0)
        return;
    for (auto& t : work->xrefTables) {
        for (auto& kv : t.entries) {
            XRefTD& e = kv.second;
            if (e.entryType > 1)
                continue;
            if (e.offset >= 1)
                e.offset += shift;
            if (e.endOffset > 0)
                e.endOffset += shift;
        }
    }
    work->pageInfo.headerOffset = 0;
}

int GetIDInfo(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    std::streamoff at = pftell(s);
    BinaryBuffer t;
    if (GetKeyCSlash(s, t) == PF_OK && t.length() > 0 && t[0] == '%') {
        char c;
        do {
            if (pfGet(s, c))
                return PF_ERR_READ;
        } while (c != '\n' && c != '\r');
        at = pftell(s);
    } else {
        pfseek(s, at, 0);
    }
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "[")) {
        at = pftell(s);
        if (int rc = GetKey(s, t))
            return rc;
    }
    auto element = [&](const BinaryBuffer& opener, BinaryBuffer& out) {
        const bool literal = tokenIs(opener, "(");
        pfseek(s, at, 0);
        return GetMatchDelimited(s, literal ? "(" : "<", literal ? ")" : ">", out);
    };
    if (!tokenIs(t, "<") && !tokenIs(t, "("))
        return PF_ERR_ID;
    BinaryBuffer first;
    if (int rc = element(t, first))
        return rc;
    if (work->secondId.length() == 0) {
        // idRaw holds 254 bytes and its NUL: a longer element is cut.
        const size_t n = std::min<size_t>(first.length(), sizeof work->encrypt.idRaw - 1);
        std::memcpy(work->encrypt.idRaw, first.c_str(), n);
        work->encrypt.idRaw[n] = 0;
    }
    at = pftell(s);
    if (GetKey(s, t) != PF_OK || (!tokenIs(t, "<") && !tokenIs(t, "("))) {
        pfseek(s, at, 0);
        return PF_OK;
    }
    BinaryBuffer second;
    if (int rc = element(t, second))
        return rc;
    if (work->secondId.length() == 0)
        work->secondId = second;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
