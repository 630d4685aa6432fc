// Cross-reference streams (rows of fixed-width big-endian fields) and
// objects inside object streams. An object stream is decoded once per
// document; each object read from it is cut out and pushed as a memory
// input source, so the reader callbacks read it with the same tokenizers as
// any object in the file.
#include "pf_internal.h"

#include <algorithm>

namespace DER_OVOZOZUZU {

int Str2Int(CMemBlockTD& data, int n, int& value)
{
    value = 0;
    if (n <= 0)
        return PF_OK;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        // Past the data a field reads as 0; the callers stop at the last
        // whole row.
        const int64_t at = int64_t(data.position) + i;
        const unsigned char b = at < data.length ? data.data[at] : 0;
        v = (v << 8) | b;
    }
    value = static_cast<int>(v);
    data.position =
        static_cast<int32_t>(std::min<int64_t>(int64_t(data.position) + n, data.length));
    return PF_OK;
}

int ReadXRefObj(WorkInfoTD* work, std::deque<int>& pending)
{
    std::istream* s = work->stream;
    walkStart(work);
    BinaryBuffer t;
    if (GetKey(s, t) || !IsNum(t))
        return PF_ERR_SYNTAX;
    if (GetKey(s, t) || !tokenIs(t, "obj"))
        return PF_ERR_SYNTAX;
    CFilterListTD chain;
    int size = 0, prev = 0;
    int w[3] = {0, 0, 0};
    std::vector<std::pair<int64_t, int64_t>> index;
    std::streamoff encryptAt = -1;
    // A stream whose filters cannot be read or run lists nothing, but its
    // /Prev still leads to the sections before it.
    bool undecodable = false;
    int depth = 0;
    bool atStream = false;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
            break;
        if (tokenIs(t, "stream")) {
            atStream = true;
            break;
        }
        if (IsKey(t, "/Type")) {
            if (GetKeyCSlash(s, t) || !IsKey(t, "/XRef"))
                return PF_ERR_SYNTAX;
        } else if (IsKey(t, "/Size")) {
            if (int rc = GetKey(s, t))
                return rc;
            size = toInt(t);
        } else if (IsKey(t, "/Length")) {
            if (int rc = GetObj(work, ProcLength))
                return rc;
        } else if (IsKey(t, "/Filter")) {
            if (pfReadFilter(work, &chain))
                undecodable = true;
        } else if (IsKey(t, "/DecodeParms")) {
            if (GetObjWithFilter(work, &chain, pfReadDecodeParm))
                break;
        } else if (IsKey(t, "/W")) {
            if (GetKey(s, t) || !tokenIs(t, "["))
                return PF_ERR_SYNTAX;
            for (int& v : w) {
                if (GetKey(s, t) || !IsNum(t))
                    return PF_ERR_SYNTAX;
                v = toInt(t);
            }
            if (GetKey(s, t) || !tokenIs(t, "]"))
                return PF_ERR_SYNTAX;
        } else if (IsKey(t, "/Index")) {
            if (GetKey(s, t) || !tokenIs(t, "["))
                return PF_ERR_SYNTAX;
            for (;;) {
                if (GetKey(s, t))
                    return PF_ERR_SYNTAX;
                if (tokenIs(t, "]"))
                    break;
                BinaryBuffer c;
                if (!IsNum(t) || GetKey(s, c) || !IsNum(c))
                    return PF_ERR_SYNTAX;
                index.emplace_back(std::atoll(t.c_str()), std::atoll(c.c_str()));
            }
        } else if (IsKey(t, "/Prev")) {
            if (int rc = GetKey(s, t))
                return rc;
            prev = toInt(t);
        } else if (IsKey(t, "/Root")) {
            if (work->rootRef.objNum < 1)
                *s >> work->rootRef;
        } else if (IsKey(t, "/Info")) {
            if (work->infoRef.objNum < 1)
                *s >> work->infoRef;
        } else if (IsKey(t, "/ID")) {
            if (int rc = GetObj(work, GetIDInfo))
                return rc;
        } else if (IsKey(t, "/Encrypt")) {
            encryptAt = pftell(s);
        }
    }
    // Cross-reference streams are never encrypted.
    CMemBlockTD data = {0, 0, 0, nullptr};
    if (int rc = GetStreamStart(work, nullptr, data, s, atStream ? 0 : 1)) {
        MemClear(&data);
        return rc;
    }
    CMemBlockTD scratch = {0, 0, 0, nullptr};
    if (!undecodable && FilterMemBlock_Stream(data, scratch, chain) != PF_OK)
        undecodable = true;
    MemClear(&scratch);
    if (undecodable)
        MemClear(&data);
    if (index.empty())
        index.emplace_back(0, size);
    const int64_t rowSize = int64_t(std::max(w[0], 0)) + std::max(w[1], 0) + std::max(w[2], 0);
    if (w[0] < 0 || w[1] < 0 || w[2] < 0) {
        MemClear(&data);
        return PF_ERR_SYNTAX;
    }
    // A stream without rows (no data, or rows of no width) lists nothing
    // either; the sections before it still count.
    if (data.length < 1)
        index.clear();
    MemRewind(&data, 0);
    for (const auto& pair : index) {
        if (rowSize == 0)
            break;
        for (int64_t i = 0; i < pair.second; ++i) {
            // Rows the data do not hold are not read.
            if (int64_t(data.position) + rowSize > data.length)
                break;
            int type, f2, f3;
            Str2Int(data, w[0], type);
            Str2Int(data, w[1], f2);
            Str2Int(data, w[2], f3);
            const int64_t num = pair.first + i;
            if (num < 0 || num > INT32_MAX || type < 0 || type > 2)
                continue;
            XRefTD e;
            e.entryType = type;
            e.offset = f2;
            e.objNumber = static_cast<int32_t>(num);
            if (type == 2) {
                e.indexInStream = f3;
                e.inUse = 1;
            } else {
                // 65535 marks the head of the free list, as in a classic
                // table: it counts as generation 0 and makes no table of
                // its own.
                e.generation = f3 == 65535 ? 0 : f3;
                e.inUse = type;
            }
            if (!growTables(work, e.generation))
                continue;
            auto& m = work->xrefTables[static_cast<size_t>(e.generation)].entries;
            if (m.count(e.objNumber))
                continue;
            m.emplace(e.objNumber, e);
            work->offsetMap.emplace(f2, objrTDEx{e.objNumber, e.generation});
        }
    }
    MemClear(&data);
    if (prev > 0)
        pending.push_back(prev);
    if (encryptAt >= 0) {
        const std::streamoff here = pftell(s);
        pfseek(s, encryptAt, 0);
        if (int rc = pfReadEncrypt(work))
            return rc;
        pfseek(s, here, 0);
    }
    return PF_OK;
}

namespace {

// Comments are white space wherever objects are written, and pdfTeX puts a
// "% 12 0 obj" line before each member of its object streams (the tagging
// packages' files, which turn object compression on but keep the
// comments): blanked here once, they reach none of the tokenizers, some of
// which do not skip comments. A member holds no stream data, so a "%" is a
// comment's start unless it stands in a string.
void blankComments(std::vector<char>& data, size_t from)
{
    int depth = 0; // of the literal string the scan is in
    bool hex = false;
    for (size_t i = from; i < data.size(); ++i) {
        const char c = data[i];
        if (depth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
        } else if (hex) {
            hex = c != '>';
        } else if (c == '(') {
            depth = 1;
        } else if (c == '<') {
            if (i + 1 < data.size() && data[i + 1] == '<')
                ++i;
            else
                hex = true;
        } else if (c == '%') {
            for (; i < data.size() && data[i] != '\n' && data[i] != '\r'; ++i)
                data[i] = ' ';
        }
    }
}

// Reads the object stream at the input (its header and dictionary), decodes
// it and lists its members. Fills stm; its status is the failure met.
void decodeObjStm(WorkInfoTD* work, int32_t number, ObjStmTD& stm)
{
    std::istream* s = work->stream;
    stm.status = PF_ERR_READ;
    walkStart(work);
    objrTDEx header;
    *s >> header;
    if (header.objNum < 1) {
        stm.status = PF_ERR_SYNTAX;
        return;
    }
    CFilterListTD chain;
    chain.forDocument = true; // decoded once, kept in the document's cache
    BinaryBuffer t;
    int64_t first = -1, n = -1;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (GetKeyCSlash(s, t))
            return;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
            break;
        if (IsKey(t, "/Type")) {
            if (GetKeyCSlash(s, t) || !IsKey(t, "/ObjStm")) {
                stm.status = PF_ERR_SYNTAX;
                return;
            }
        } else if (IsKey(t, "/Length")) {
            if (GetObj(work, ProcLength))
                return;
        } else if (IsKey(t, "/Filter")) {
            if (pfReadFilter(work, &chain))
                return; // an unsupported filter: the stream cannot be decoded
        } else if (IsKey(t, "/DecodeParms")) {
            if (GetObjWithFilter(work, &chain, pfReadDecodeParm))
                return;
        } else if (IsKey(t, "/First") || IsKey(t, "/N")) {
            const bool isFirst = t[1] == 'F';
            if (GetKey(s, t) || !IsNum(t)) {
                stm.status = PF_ERR_SYNTAX;
                return;
            }
            (isFirst ? first : n) = std::atoll(t.c_str());
        }
    }
    CMemBlockTD data = {0, 0, 0, nullptr};
    CurObjTD& cur = work->pageInfo.curObj;
    const CurObjTD wanted = cur;
    cur.objNum = number;
    cur.genNum = 0;
    objrTDEx ref{number, 0};
    const int rc = ProcStreamForCS(work, data, &chain, 1, &ref);
    cur = wanted;
    if (rc) {
        MemClear(&data);
        return;
    }
    stm.data.assign(reinterpret_cast<char*>(data.data),
                    reinterpret_cast<char*>(data.data) + std::max(data.length, 0));
    MemClear(&data);
    const int64_t size = static_cast<int64_t>(stm.data.size());
    // /First and every offset must lie inside the decoded data, and /N pairs
    // need at least four bytes each.
    if (first < 0 || first > size || n < 0 || n > size / 2) {
        stm.status = PF_ERR_SYNTAX;
        return;
    }
    blankComments(stm.data, size_t(first));
    std::vector<std::pair<int32_t, int64_t>> pairs;
    int p = 0;
    const int end = static_cast<int>(std::min<int64_t>(first, size));
    for (int64_t i = 0; i < n; ++i) {
        BinaryBuffer num, off;
        GetBufKey(stm.data.data(), &p, end, num);
        GetBufKey(stm.data.data(), &p, end, off);
        if (!IsNum(num) || !IsNum(off)) {
            stm.status = PF_ERR_SYNTAX;
            return;
        }
        const int64_t at = first + std::atoll(off.c_str());
        if (at < first || at > size) {
            stm.status = PF_ERR_SYNTAX;
            return;
        }
        pairs.emplace_back(toInt(num), at);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int64_t from = pairs[i].second;
        const int64_t to = i + 1 < pairs.size() ? pairs[i + 1].second : size;
        if (to < from) {
            stm.status = PF_ERR_SYNTAX;
            return;
        }
        stm.members.emplace(pairs[i].first,
                            std::make_pair(static_cast<int32_t>(from), static_cast<int32_t>(to)));
    }
    stm.status = PF_OK;
}

} // namespace

int AnalySizeObjStream(WorkInfoTD* work)
{
    const CurObjTD wanted = work->pageInfo.curObj;
    const XRefTD* e = lookupXref(work, wanted.objNum, wanted.genNum);
    if (!e)
        return PF_ERR_READ;
    const int32_t number = e->offset;
    auto it = work->objStmCache.find(number);
    if (it == work->objStmCache.end()) {
        // The stream is entered in the cache before it is decoded, marked,
        // so that a reference back into it from its own dictionary ends.
        it = work->objStmCache.emplace(number, std::make_unique<ObjStmTD>()).first;
        ObjStmTD& stm = *it->second;
        struct Decoding {
            WorkInfoTD* work;
            ObjStmTD& stm;
            Decoding(WorkInfoTD* w, ObjStmTD& s) : work(w), stm(s)
            {
                stm.decoding = true;
                ++work->objStmDecoding;
            }
            ~Decoding()
            {
                stm.decoding = false;
                --work->objStmDecoding;
            }
        } mark(work, stm);
        decodeObjStm(work, number, stm);
    }
    const ObjStmTD& stm = *it->second;
    if (stm.decoding)
        return PF_ERR_READ;
    // An object stream that cannot be decoded, or that does not hold the
    // object, gives no text: never the whole stream read as the object.
    if (stm.status)
        return stm.status == PF_ERR_SYNTAX ? PF_ERR_SYNTAX : PF_ERR_READ;
    auto m = stm.members.find(wanted.objNum);
    if (m == stm.members.end())
        return PF_ERR_READ;
    std::vector<char> text(stm.data.begin() + m->second.first, stm.data.begin() + m->second.second);
    static const char kEnd[] = "\r\nendobj ";
    text.insert(text.end(), kEnd, kEnd + sizeof kEnd - 1);
    // The memory stream reads itself: no second stream over its buffer.
    auto* mem = new PfMemStream(text.data(), text.size());
    const int32_t key = static_cast<int32_t>(work->streamStack.size());
    work->streamStack[key] = IStreamBuf{key, mem, mem};
    work->stream = mem;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
