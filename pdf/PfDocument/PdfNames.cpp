// The name dictionary and the embedded files: the "EmbeddedFiles" name
// tree walked into the document's embedded-file list (file-attachment
// annotations add theirs through AddEmbeddedFilesWorkInfo), the extraction
// of one listed file, and the two value readers shared with the action
// readers (a stream or string value, a text string as UTF-16).
#include "PdfDocStructs.h"
#include "PdfText.h"
#include "pfdoc_struct_walk.h"
#include "pfdoc_walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// Nodes of the embedded-file tree descended at most this deep; a sound tree
// is a few levels deep.
constexpr int kMaxNameTreeDepth = 64;

objrTDEx currentObject(WorkInfoTD* w)
{
    return objrTDEx{w->pageInfo.curObj.objNum, w->pageInfo.curObj.genNum};
}

// The state of one walk over the embedded-file tree: the nodes entered (a
// "Kids" array that leads back to an ancestor is not followed) and the
// depth.
struct NameTreeWalk {
    std::set<int32_t> entered;
    int depth = 0;
};
thread_local NameTreeWalk* nameTreeWalk = nullptr;

// A literal or hexadecimal name of a "Names" array; false when the token is
// neither.
bool readTreeName(WorkInfoTD* w, const BinaryBuffer& t, std::streamoff at, BinaryBuffer& name,
                  int& rc)
{
    if (!opensString(t))
        return false;
    pfseek(w->stream, at, 0);
    const objrTDEx cur = currentObject(w);
    rc = GetStrContent(w, &cur, name);
    return true;
}

// The "Names" array of a tree node, the input behind its key.
int readNamesArray(WorkInfoTD* w)
{
    std::istream* s = w->stream;
    BinaryBuffer t, name;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        s = w->stream;
        const std::streamoff at = pftell(s);
        if (int rc = GetKey(s, t))
            return rc;
        name.Empty();
        int rc = PF_OK;
        if (!readTreeName(w, t, at, name, rc))
            break;
        if (rc == PF_ERR_READ)
            return rc;
        objrTDEx ref;
        *s >> ref;
        s->clear();
        if (ref.objNum < 1)
            break;
        if ((rc = AddEmbeddedFilesWorkInfo(w, name, ref)) != PF_OK)
            return rc;
    }
    return PF_OK;
}

// The "Kids" array of a tree node, the input behind its key: each kid read
// in turn, depth first.
int readKids(WorkInfoTD* w)
{
    std::istream* s = w->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        s = w->stream;
        objrTDEx kid;
        *s >> kid;
        s->clear();
        if (kid.objNum < 1)
            break;
        if (!nameTreeWalk->entered.insert(kid.objNum).second ||
            nameTreeWalk->depth >= kMaxNameTreeDepth)
            continue;
        const std::streamoff behind = pftell(s);
        const CurObjTD saved = w->pageInfo.curObj;
        if (MovetoObj(w, kid) != PF_OK) {
            pfseek(w->stream, behind, 0);
            continue;
        }
        ++nameTreeWalk->depth;
        const int rc = EmbeddedFiles_AddWorkInfo(w);
        --nameTreeWalk->depth;
        RestoreFileStatus(w, std::streampos(behind));
        w->pageInfo.curObj = saved;
        if (rc)
            return rc;
    }
    return PF_OK;
}

// The name's bytes cut to at most max bytes without splitting a UTF-16
// unit or a surrogate pair of the given byte order.
size_t utf16Cut(const unsigned char* p, size_t n, size_t max, bool bigEndian)
{
    n = std::min(n, max) & ~size_t(1);
    if (n >= 2) {
        const unsigned hi = bigEndian ? p[n - 2] : p[n - 1];
        if (hi >= 0xD8 && hi <= 0xDB)
            n -= 2;
    }
    return n;
}

} // namespace

// ---- shared value readers -------------------------------------------------------------

int GetUnicodeStreamWithSettingEndian(WorkInfoTD* work, BinaryBuffer& text, CMemBlockTD& out)
{
    const int64_t n = static_cast<int64_t>(text.length());
    if (n < 1)
        return PF_OK;
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const bool fe = n >= 2 && p[0] == 0xFE && p[1] == 0xFF;
    const bool ff = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    if (fe || ff) {
        const bool swap = fe != (work->textInfo.bBigEndian > 0);
        std::vector<char> units(static_cast<size_t>(n - 2 + ((n - 2) & 1)), 0);
        std::memcpy(units.data(), p + 2, static_cast<size_t>(n - 2));
        if (swap)
            for (size_t i = 0; i + 1 < units.size(); i += 2)
                std::swap(units[i], units[i + 1]);
        text = BinaryBuffer(units.data(), static_cast<unsigned long>(units.size()));
        return MemWriteData(&out, units.data(), static_cast<int64_t>(units.size()));
    }
    int length = static_cast<int>(n);
    std::vector<unsigned char> ucs(static_cast<size_t>(4 * (n + 1)), 0);
    Exper_sjis2ucsstr(work, ucs.data(), static_cast<int>(ucs.size()), p, length);
    return MemWriteData(&out, ucs.data(), std::max(length, 0));
}

int GetFileStreamContent(WorkInfoTD* work, int* target)
{
    auto* block = reinterpret_cast<CMemBlockTD*>(target);
    const int32_t savedLength = work->streamLength;
    work->streamLength = 0;
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    BinaryBuffer t;
    int rc = GetKey(s, t);
    if (rc == PF_OK && opensString(t)) {
        // A string: its text, and nothing after it is read.
        pfseek(s, at, 0);
        const objrTDEx cur = currentObject(work);
        BinaryBuffer value;
        GetStrContent(work, &cur, value);
        rc = GetUnicodeStreamWithSettingEndian(work, value, *block);
    } else if (rc == PF_OK && tokenIs(t, "<<")) {
        pfseek(s, at, 0);
        rc = ProcUncompressCont(work, block);
    }
    work->streamLength = savedLength;
    return rc;
}

// ---- the list ----------------------------------------------------------------------------

int AddEmbeddedFilesWorkInfo(WorkInfoTD* work, BinaryBuffer& name, objrTDEx fileSpec)
{
    int length = static_cast<int>(name.length());
    if (length > 0) {
        if (int rc = ConvertOtherCode(name, work, length, "ISO-10646-UCS-2"))
            return rc;
        length = static_cast<int>(name.length());
    }
    EmbedFileListTD& list = work->embedFiles;
    if (list.iCurSize >= list.capacity &&
        ArrayRealloc(reinterpret_cast<void**>(&list.entries), list.iCurSize, &list.capacity,
                     sizeof(EmbedFileTD), 10))
        return PF_ERR_MEMORY;
    EmbedFileTD entry;
    if (length > 0) {
        const size_t room = (static_cast<size_t>(length) + 2) & ~size_t(1);
        entry.name = new (std::nothrow) unsigned char[room]();
        if (!entry.name)
            return PF_ERR_MEMORY;
        std::memcpy(entry.name, name.c_str(), static_cast<size_t>(length));
        entry.nameLength = length;
        entry.sameNameCount = static_cast<int32_t>(work->embedNameIndex.count(name));
    }
    // Entries of one name keep the order they were listed in.
    try {
        work->embedNameIndex.emplace(name, fileSpec);
    } catch (...) {
        delete[] entry.name;
        throw;
    }
    list.entries[list.iCurSize++] = entry;
    return PF_OK;
}

int FindobjrTDByName(WorkInfoTD*, const char*, objrTDEx&)
{
    return PF_OK;
}

// ---- the name tree ---------------------------------------------------------------------

int EmbeddedFiles_AddWorkInfo(WorkInfoTD* work)
{
    // The outermost call owns the walk's state; it is cleared on every
    // exit, exceptions included.
    NameTreeWalk own;
    struct Owner {
        bool top = nameTreeWalk == nullptr;
        ~Owner()
        {
            if (top)
                nameTreeWalk = nullptr;
        }
    } owner;
    if (owner.top) {
        nameTreeWalk = &own;
        own.entered.insert(work->pageInfo.curObj.objNum);
    }
    DocDictWalk walk(work);
    BinaryBuffer t;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        if (tokenIs(t, "Names"))
            rc = readNamesArray(work);
        else if (tokenIs(t, "Kids"))
            rc = readKids(work);
        if (rc)
            break;
    }
    return rc;
}

int Names_AddWorkInfo(WorkInfoTD* work)
{
    DocDictWalk walk(work, false, true);
    BinaryBuffer t;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        // Only the embedded files are kept: the destination tree and the
        // other trees would be read and dropped.
        if (walk.depth() == 1 && tokenIs(t, "EmbeddedFiles")) {
            if ((rc = GetObj(work, EmbeddedFiles_AddWorkInfo)) != PF_OK)
                return rc;
        }
    }
    return rc;
}

int File_AddNamesToMap(WorkInfoTD* work)
{
    if (!getObjectInCatalog(work, BinaryBuffer("Names")))
        return PF_OK;
    // The name dictionary is found through the catalog's own entry, so that
    // one given directly in the catalog is read as well.
    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, work->rootRef))
        return rc;
    const int rc = docInfoGuard([&] {
        DocDictWalk walk(work);
        BinaryBuffer t;
        int r = PF_OK;
        while (walk.next(t, r)) {
            if (walk.depth() == 1 && tokenIs(t, "Names"))
                return GetObj(work, Names_AddWorkInfo);
        }
        return r;
    });
    RestoreFileStatus(work, std::streampos(back));
    return rc;
}

// ---- extraction ----------------------------------------------------------------------------

namespace {

// The "EF" value, the input behind its key: the stream of its first entry
// into data.
int readEmbeddedStream(WorkInfoTD* w, CMemBlockTD& data)
{
    std::istream* s = w->stream;
    objrTDEx ref;
    *s >> ref;
    s->clear();
    std::streamoff behind = -1;
    const CurObjTD saved = w->pageInfo.curObj;
    if (ref.objNum > 0) {
        behind = pftell(s);
        if (int rc = MovetoObj(w, ref)) {
            pfseek(w->stream, behind, 0);
            return rc;
        }
    }
    DocDictWalk walk(w);
    BinaryBuffer t;
    int rc = PF_OK;
    bool taken = false;
    while (walk.next(t, rc)) {
        if (!taken && walk.depth() == 1) {
            taken = true;
            if ((rc = GetObjWithPara(w, reinterpret_cast<int*>(&data), GetFileStreamContent)) !=
                PF_OK)
                break;
        }
    }
    if (behind >= 0) {
        RestoreFileStatus(w, std::streampos(behind));
        w->pageInfo.curObj = saved;
    }
    return rc;
}

} // namespace

int GetEmbedFileStream(void* doc, const EmbedFileTD* entry, EmbedFileContentTD& out)
{
    auto* work = static_cast<WorkInfoTD*>(doc);
    if (!entry || !entry->name || entry->nameLength <= 0)
        return -1;
    // A file of the document, not of a page: even while a page is begun,
    // only its own cap holds it.
    struct NoPageRoom {
        int64_t& room;
        const int64_t pageRoom = room;
        ~NoPageRoom() { room = pageRoom; }
    } noPageRoom{work->pageInfo.streamRoom};
    noPageRoom.room = -1;
    const BinaryBuffer key(reinterpret_cast<const char*>(entry->name),
                           static_cast<unsigned long>(entry->nameLength));
    auto range = work->embedNameIndex.equal_range(key);
    auto it = range.first;
    for (int32_t i = 0; i < entry->sameNameCount && it != range.second; ++i)
        ++it;
    if (it == range.second || entry->sameNameCount < 0)
        return -1;
    const std::streamoff back = pftell(work->stream);
    const CurObjTD saved = work->pageInfo.curObj;
    if (int rc = MovetoObj(work, it->second))
        return rc;
    DocDictWalk walk(work, false, true);
    BinaryBuffer t, name;
    bool unicode = false;
    int rc = PF_OK;
    while (walk.next(t, rc)) {
        if (walk.depth() != 1)
            continue;
        if (tokenIs(t, "UF") || (tokenIs(t, "F") && !unicode && name.length() == 0)) {
            unicode = unicode || tokenIs(t, "UF");
            name.Empty();
            GetObjWithPara(work, reinterpret_cast<int*>(&name), [](WorkInfoTD* w, int* p) {
                const objrTDEx cur = currentObject(w);
                return GetStrContent(w, &cur, *reinterpret_cast<BinaryBuffer*>(p));
            });
        } else if (tokenIs(t, "EF")) {
            if ((rc = readEmbeddedStream(work, out.data)) != PF_OK)
                break;
        }
    }
    RestoreFileStatus(work, std::streampos(back));
    work->pageInfo.curObj = saved;
    if (rc)
        return rc;
    if (name.length() > 256)
        name = BinaryBuffer(name.c_str(), 256);
    CMemBlockTD converted = {0, 0, 0, nullptr};
    rc = GetUnicodeStreamWithSettingEndian(work, name, converted);
    if (rc == PF_OK && converted.data) {
        const size_t n = utf16Cut(converted.data, static_cast<size_t>(converted.length), 255,
                                  work->textInfo.bBigEndian > 0);
        std::memset(out.fileName, 0, sizeof out.fileName);
        std::memcpy(out.fileName, converted.data, n);
    }
    MemClear(&converted);
    return rc;
}

} // namespace DER_OVOZOZUZU
