// Stream dictionary helpers: the keys that concern a stream's data, the
// first data byte, the check and repair of a wrong /Length, the end of an
// inline image's data, and small dictionary readers.
#include "pf_internal.h"

#include <algorithm>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// Bytes from the position to the end of the input, or -1.
int64_t remainingBytes(std::istream* s)
{
    if (s->fail())
        return -1;
    std::streambuf* sb = s->rdbuf();
    const std::streamoff here = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    const std::streamoff end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    sb->pubseekpos(here, std::ios_base::in);
    if (here < 0 || end < 0)
        return -1;
    return std::max<int64_t>(0, end - here);
}

} // namespace

// The end of line after the keyword "stream". The tokenizer consumed the
// byte that ended the keyword; stepping back over it first means that a
// data byte right after a single LF (or CR LF) is never taken for part of
// the end of line.
int skipStreamEol(WorkInfoTD* work, std::istream* s)
{
    pfseek(s, -1, 1);
    char c;
    if (pfGet(s, c))
        return PF_ERR_READ;
    if (c == '\n')
        return PF_OK;
    if (c == '\r') {
        if (pfGet(s, c))
            return PF_OK; // the input ends right after the CR
        return c == '\n' ? PF_OK : pfBack(s);
    }
    // The byte before was not an end of line (a blank, or the keyword's
    // last letter when a delimiter followed it): CR bytes are skipped, an
    // LF ends the end of line, anything else is the first data byte.
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (pfGet(s, c))
            return PF_ERR_READ;
        if (c == '\r')
            continue;
        if (c == '\n')
            return PF_OK;
        return pfBack(s);
    }
    return PF_OK;
}

int ReadFilterParameter(WorkInfoTD* work, CFilterListTD& list, const BinaryBuffer& key)
{
    if (IsKey(key, "Length"))
        return GetObj(work, ProcLength);
    if (IsKey(key, "Filter")) {
        pfReadFilter(work, &list);
        return PF_OK;
    }
    if (IsKey(key, "DecodeParms"))
        return GetObjWithFilter(work, &list, pfReadDecodeParm);
    return PF_OK;
}

int GetStreamStart(WorkInfoTD* work, objrTDEx* ref, CMemBlockTD& block, std::istream* s, int search)
{
    if (search) {
        if (int rc = FindKey(s, "stream", 0))
            return rc;
    }
    if (int rc = skipStreamEol(work, s))
        return rc;
    if (ref) {
        if (int rc = GetStreamLength(work, *ref))
            return rc;
    }
    const int64_t length = work->streamLength;
    if (length < 0 || length > remainingBytes(s))
        return PF_ERR_READ;
    if (MemInit(&block, length + 1))
        return PF_ERR_MEMORY;
    if (int rc = pfread(block.data, 1, static_cast<int>(length), s))
        return rc;
    block.length = static_cast<int32_t>(length);
    block.position = 0;
    return PF_OK;
}

int DelHeadMarkOfFilter(WorkInfoTD* work)
{
    if (skipStreamEol(work, work->stream)) {
        RestoreFileStatus(work, std::streampos(0));
        return PF_ERR_READ;
    }
    return PF_OK;
}

namespace {

// The last "endstream" that begins at or below from and at or above lo
// (lo may lie before the stream's first byte: such a hit makes the length
// negative). -1 when none; 1002 when the bytes cannot be read.
int findEndstreamBackward(WorkInfoTD* work, std::istream* s, int64_t from, int64_t lo, int64_t& hit)
{
    hit = -1;
    lo = std::max<int64_t>(lo, 0);
    if (from < lo)
        return PF_OK;
    const int64_t n = from + 9 - lo;
    std::vector<char> bytes(static_cast<size_t>(n));
    pfseek(s, lo, 0);
    if (int rc = pfread(bytes.data(), 1, static_cast<int>(n), s))
        return rc;
    for (int64_t p = from; p >= lo; --p) {
        if (!walkStep(work))
            return PF_OK;
        if (std::memcmp(bytes.data() + (p - lo), "endstream", 9) == 0) {
            hit = p;
            return PF_OK;
        }
    }
    return PF_OK;
}

// The data end before the end of line in front of "endstream": two bytes
// are read at q; an end of line (CR LF, LF or CR) and a blank before the
// keyword are not data, any other byte is.
int settleLength(WorkInfoTD* work, std::istream* s, int64_t start, int64_t q)
{
    if (!walkStep(work))
        return PF_OK;
    char two[2];
    pfseek(s, q, 0);
    if (int rc = pfread(two, 1, 2, s))
        return rc;
    int64_t end;
    if (two[1] == '\n')
        end = two[0] == '\r' ? q : q + 1;
    else if (two[1] == '\r' || two[1] == ' ')
        end = q + 1;
    else
        end = q + 2;
    work->streamLength = static_cast<int32_t>(end - start);
    pfseek(s, start, 0);
    return work->streamLength < 0 ? PF_ERR_SYNTAX : PF_OK;
}

} // namespace

int GetStreamLength(WorkInfoTD* work, objrTDEx ref)
{
    const XRefTD* e = lookupXref(work, ref.objNum, ref.genNum);
    if (!e || e->entryType > 1)
        return PF_OK;
    std::istream* s = work->stream;
    const int64_t start = pftell(s);
    const int64_t length = work->streamLength;
    if (start < 0)
        return PF_ERR_READ;
    if (e->endOffset == start + length || e->endOffset == start + length + 17)
        return PF_OK;
    BinaryBuffer t;
    // A length that runs past the end of the input is searched for like any
    // other wrong length.
    if (length >= 0) {
        pfseek(s, length, 1);
        if (GetKey(s, t) == PF_OK && tokenIs(t, "endstream")) {
            pfseek(s, start, 0);
            return PF_OK;
        }
    }
    pfseek(s, start, 0);
    if (int rc = FindKey(s, "endobj", 0))
        return rc;
    const int64_t endobjEnd = pftell(s);
    walkStart(work);
    int64_t hit;
    if (int rc = findEndstreamBackward(work, s, endobjEnd - 16, start - 9, hit))
        return rc;
    if (hit >= 0)
        return settleLength(work, s, start, hit - 2);
    // No "endstream" before "endobj": a stream without one keeps its
    // declared length when "endobj" follows its data.
    pfseek(s, start + std::max<int64_t>(length, 0), 0);
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "endobj")) {
        pfseek(s, start, 0);
        return PF_OK;
    }
    const int64_t after = pftell(s);
    if (int rc = findEndstreamBackward(work, s, after - 10, start - 9, hit))
        return rc;
    if (hit >= 0)
        return settleLength(work, s, start, hit - 2);
    return settleLength(work, s, start, after);
}

int GetinlineImageLength(WorkInfoTD* work, CMemBlockTD* block, int* position)
{
    const int called = *position;
    int64_t width = 0, height = 0, bpc = 8, components = 3;
    bool filtered = false;
    BinaryBuffer t;
    auto readValue = [&](BinaryBuffer& v) { return GetBufcKeyHF(work, block, position, v); };
    for (int64_t budget = kLoopBudget; budget > 0 && *position < block->length; --budget) {
        if (int rc = readValue(t))
            return rc;
        if (t.length() == 0 || tokenIs(t, "ID"))
            break;
        if (t[0] != '/')
            continue;
        const char* k = t.c_str() + 1;
        BinaryBuffer v;
        if (!std::strcmp(k, "W") || !std::strcmp(k, "Width")) {
            if (int rc = readValue(v))
                return rc;
            width = std::atoi(v.c_str());
        } else if (!std::strcmp(k, "H") || !std::strcmp(k, "Height")) {
            if (int rc = readValue(v))
                return rc;
            height = std::atoi(v.c_str());
        } else if (!std::strcmp(k, "BPC") || !std::strcmp(k, "BitsPerComponent")) {
            if (int rc = readValue(v))
                return rc;
            bpc = std::atoi(v.c_str());
        } else if (!std::strcmp(k, "CS") || !std::strcmp(k, "ColorSpace")) {
            if (int rc = readValue(v))
                return rc;
            if (v.length() == 0)
                break;
            const char* n = v[0] == '/' ? v.c_str() + 1 : v.c_str();
            if (!std::strcmp(n, "DeviceCMYK") || !std::strcmp(n, "CMYK"))
                components = 4;
            else if (!std::strcmp(n, "DeviceRGB") || !std::strcmp(n, "RGB"))
                components = 3;
            else if (!std::strcmp(n, "G") || !std::strcmp(n, "DeviceGray"))
                components = 1;
        } else if (!std::strcmp(k, "F") || !std::strcmp(k, "Filter")) {
            if (int rc = readValue(v))
                return rc;
            filtered = true;
        }
    }
    const char* data = reinterpret_cast<const char*>(block->data);
    const int64_t size = block->length;
    if (!data)
        return PF_OK;
    if (filtered) {
        // The data's length is not known: the data end at an "EI" that is
        // followed by white space and, after at least one byte, the
        // operator Q.
        for (int64_t e = *position; e + 1 < size; ++e) {
            if (data[e] != 'E' || data[e + 1] != 'I')
                continue;
            int p = static_cast<int>(e + 2);
            BinaryBuffer next;
            GetBufKeyHF(data, &p, static_cast<int>(size), next);
            const char after = e + 2 < size ? data[e + 2] : 0;
            if (tokenIs(next, "Q") && (after == '\n' || after == '\r' || after == ' ')) {
                *position = static_cast<int>(e);
                return PF_OK;
            }
            if (p >= size) {
                *position = static_cast<int>(e);
                return PF_OK;
            }
        }
        *position = static_cast<int>(size);
        return PF_OK;
    }
    if (bpc <= 0)
        return PF_OK;
    // Sizes come from the file: computed in 64 bits and capped just past the
    // block, so that no product wraps.
    const int64_t cap = (size + 1) * 64;
    auto mul = [cap](int64_t a, int64_t b) {
        const __int128 r = static_cast<__int128>(std::max<int64_t>(a, 0)) * std::max<int64_t>(b, 0);
        return r > cap ? cap : static_cast<int64_t>(r);
    };
    int64_t pos = *position;
    if (bpc < 8) {
        const int64_t perByte = 8 / bpc;
        pos += mul(height, (std::max<int64_t>(width, 0) + perByte - 1) / perByte);
    } else if (width < 1 || height < 1) {
        pos = called;
    } else {
        const int64_t row = mul(mul(height, width), bpc) / 8;
        const int64_t end = pos + mul(components, row);
        if (end > size) {
            pos += row;
        } else {
            int p = static_cast<int>(end);
            BinaryBuffer next;
            GetBufKeyHF(data, &p, static_cast<int>(size), next);
            pos = tokenIs(next, "EI") ? end : pos + row;
        }
    }
    *position = static_cast<int>(std::min(pos, size));
    return PF_OK;
}

int SkipUnknownEntry(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    objrTDEx ref;
    *s >> ref;
    if (ref.objNum > 0)
        return PF_OK;
    BinaryBuffer t;
    int rc = GetKey(s, t);
    if (rc)
        return rc;
    if (tokenIs(t, "["))
        return FindKey(s, "]", 0);
    if (tokenIs(t, "<"))
        return FindKey(s, ">", 0);
    if (tokenIs(t, "("))
        return GetMatchKey(s, "(", ")", t);
    if (tokenIs(t, "<<"))
        return skipDictionary(work);
    return rc;
}

namespace {

// Reads tokens until the container that was just opened closes, strings
// read over whole. A dictionary counts only the dictionaries nested in it;
// an array counts nested arrays alike, since the dictionaries inside an
// array (direct annotations) hold arrays of their own.
int skipContainer(WorkInfoTD* work, bool countsArrays)
{
    std::istream* s = work->stream;
    BinaryBuffer t, body;
    int depth = 1;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "<<") || (countsArrays && tokenIs(t, "["))) {
            ++depth;
        } else if (tokenIs(t, ">>") || (countsArrays && tokenIs(t, "]"))) {
            if (--depth == 0)
                return PF_OK;
        } else if (tokenIs(t, "<")) {
            if (int rc = GetMatchKey(s, "<", ">", body))
                return rc;
        } else if (tokenIs(t, "(")) {
            if (int rc = GetMatchKey(s, "(", ")", body))
                return rc;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            return PF_OK;
        }
    }
    return PF_OK;
}

} // namespace

int skipArray(WorkInfoTD* work)
{
    return skipContainer(work, true);
}

int skipDictionary(WorkInfoTD* work)
{
    return skipContainer(work, false);
}

int GetAttachmentFileName(WorkInfoTD* work)
{
    auto& annots = work->pageInfo.annots;
    FileAttachAnnotTD* rec = annots.empty() ? nullptr : annots.back().fileAttach;
    char name[1024] = {};
    walkStart(work);
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (depth < 2)
                break;
            --depth;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if ((tokenIs(t, "F") || tokenIs(t, "UF")) && depth == 1 && rec &&
                   rec->fileName.length <= 0) {
            // Only the Filespec's own keys: the "F" of its "EF"
            // dictionary names the file's stream, not its name.
            const objrTDEx cur{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
            // The buffer's size, less the NUL that ends the name.
            int len = static_cast<int>(sizeof name) - 1;
            GetStrContent(work, &cur, name, len);
            name[std::max(0, std::min(len, static_cast<int>(sizeof name) - 1))] = 0;
            if (name[0])
                break;
        }
    }
    if (!rec)
        return PF_OK;
    return MemWriteData(&rec->fileName, name, static_cast<int64_t>(std::strlen(name)));
}

int stGetTempDirectory(BinaryBuffer& out)
{
    char path[1024];
    if (!VYR_ASC_tmpnam(path))
        return 1005;
    out += path;
    return PF_OK;
}

int IsStrokeColorKey(const BinaryBuffer& t)
{
    for (const char* k : {"RG", "SCN", "SC", "G", "K", "CS"}) {
        if (IsKey(t, k))
            return 1;
    }
    return 0;
}

int IsFillColorKey(const BinaryBuffer& t)
{
    for (const char* k : {"rg", "scn", "sc", "g", "k", "cs", "sh"}) {
        if (IsKey(t, k))
            return 1;
    }
    return 0;
}

} // namespace DER_OVOZOZUZU
