// Page resources: the fonts a resource dictionary names (loaded through the
// font reader) and its XObjects (entered in the current XObject registry,
// where Do finds them); the registry of processed objects that keeps shared
// dictionaries from being read twice; the font lookup by resource name.
#include "PdfPage.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace DER_OVOZOZUZU {

int FindObjNum(WorkInfoTD* work, const BinaryBuffer& kind, const unsigned long& number)
{
    std::set<int32_t>& done = work->pageInfo.processedObjs[kind];
    return done.insert(static_cast<int32_t>(number)).second ? 0 : 1;
}

int XObjectInWorkInfo(WorkInfoTD* work, const PXObjTD& e)
{
    PXObjRegistry* reg = work->pageInfo.curXObjects;
    if (!reg)
        return 0;
    auto range = reg->equal_range(e.name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.xobj == e.xobj && it->second.page == e.page)
            return 1;
    }
    return 0;
}

int ProcXobject(WorkInfoTD* work, int* forPage)
{
    PXObjTD entry;
    if (forPage && *forPage == 1) {
        auto it = work->pageMap.find(work->curPageNo);
        if (it == work->pageMap.end())
            return PF_OK;
        entry.page = work->curPageNo;
        entry.pageObj = it->second;
    } else {
        entry.page = pseudoPageNo(work->pageCount, work->pageInfo.curObj.objNum);
        auto it = work->pageMap.find(work->pageCount);
        if (it != work->pageMap.end())
            entry.pageObj = it->second;
    }
    std::istream* s = work->stream;
    BinaryBuffer t, body;
    int depth = 0;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                return PF_OK;
            continue;
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
            return PF_OK;
        if (t.length() < 2 || t[0] != '/')
            return PF_OK; // a dictionary of names and references only
        objrTDEx r;
        *s >> r;
        s->clear();
        if (r.objNum < 1)
            return PF_OK;
        ++work->resourceEntries;
        entry.name = BinaryBuffer(t.c_str() + 1, t.length() - 1);
        entry.xobj = r;
        if (work->pageInfo.curXObjects && !XObjectInWorkInfo(work, entry))
            work->pageInfo.curXObjects->emplace(entry.name, entry);
    }
    return PF_OK;
}

namespace {

int readResourceDict(WorkInfoTD* work, bool pageOwn)
{
    std::istream* s = work->stream;
    BinaryBuffer t, body;
    int depth = 0;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                return PF_OK;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            return PF_OK;
        } else if (opensString(t)) {
            if (int rc = readStringBody(s, t, body))
                return rc;
        } else if (depth == 1 && tokenIs(t, "Font")) {
            // Each font object is read once per document; the names a
            // later page gives it are registered for that page.
            if (int rc = GetObj(work, ReadFontRef))
                return rc;
        } else if (depth == 1 && tokenIs(t, "ProcSet")) {
            if (int rc = SkipUnknownEntry(work))
                return rc;
        } else if (depth == 1 && tokenIs(t, "XObject")) {
            int forPage = pageOwn ? 1 : 0;
            if (int rc = GetObjWithPara(work, &forPage, ProcXobject))
                return rc;
        } else if (depth == 1 && tokenIs(t, "Properties")) {
            PropertyDictTD* dict = nullptr;
            const int rc = ReadPropertiesValue(work, &dict);
            work->pageInfo.readProperties = dict;
            if (rc)
                return rc;
        }
        s = work->stream;
    }
    return PF_OK;
}

} // namespace

int ProcCurPageResource(WorkInfoTD* work)
{
    return readResourceDict(work, true);
}

int Res_AddToWorkInfo(WorkInfoTD* work)
{
    return readResourceDict(work, false);
}

namespace {

// The resource dictionary at the input, read unless once is set and it is
// given by a reference read before: then the current page shares the font
// names it registered when it was read. Either way readProperties names
// its /Properties afterwards.
int readResources(WorkInfoTD* work, bool pageOwn, bool once)
{
    PageInfoTD& page = work->pageInfo;
    page.readProperties = nullptr;
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    objrTDEx r;
    *s >> r;
    s->clear();
    const int64_t key = int64_t(r.objNum) << 32 | uint32_t(r.genNum);
    if (r.objNum > 0 && once && FindObjNum(work, BinaryBuffer("Resources"), r.objNum)) {
        const auto known = work->propertiesOfResources.find(key);
        if (known != work->propertiesOfResources.end())
            page.readProperties = known->second;
        // The page looks the dictionary's names up where they are held.
        if (work->fontNamesOfResources.count(key)) {
            std::vector<int64_t>& shared = work->sharedResourcesOfPage[work->curPageNo];
            if (std::find(shared.begin(), shared.end(), key) == shared.end())
                shared.push_back(key);
        }
        return PF_OK;
    }
    // The names this read registers for the page are those of the page's
    // range of the map that were not there before it.
    const int32_t onPage = work->curPageNo;
    const auto pageRange = [&]() {
        IdxName first;
        first.page = onPage;
        return work->fontNameMap.lower_bound(first);
    };
    std::set<BinaryBuffer> before;
    if (r.objNum > 0 && once) {
        for (auto it = pageRange(); it != work->fontNameMap.end() && it->first.page == onPage; ++it)
            before.insert(it->first.name);
    }
    pfseek(s, p0, 0);
    const int rc = GetObj(work, pageOwn ? ProcCurPageResource : Res_AddToWorkInfo);
    if (r.objNum > 0)
        work->propertiesOfResources[key] = page.readProperties;
    if (r.objNum > 0 && once) {
        auto& names = work->fontNamesOfResources[key];
        names.clear();
        for (auto it = pageRange(); it != work->fontNameMap.end() && it->first.page == onPage; ++it) {
            if (!before.count(it->first.name))
                names.emplace(it->first.name, it->second);
        }
    }
    return rc;
}

} // namespace

int ReadResource(WorkInfoTD* work, bool form)
{
    return readResources(work, false, !form);
}

int ReadPageResources(WorkInfoTD* work)
{
    return readResources(work, true, true);
}

namespace {

// The font a resource dictionary the page shares names so, or -1.
int32_t sharedFontName(WorkInfoTD* work, const BinaryBuffer& name, int32_t page)
{
    const auto shared = work->sharedResourcesOfPage.find(page);
    if (shared == work->sharedResourcesOfPage.end())
        return -1;
    for (const int64_t key : shared->second) {
        ++work->fontLookupSteps;
        const auto dict = work->fontNamesOfResources.find(key);
        if (dict == work->fontNamesOfResources.end())
            continue;
        const auto named = dict->second.find(name);
        if (named != dict->second.end())
            return named->second;
    }
    return -1;
}

} // namespace

void RegisterFontName(WorkInfoTD* work, const BinaryBuffer& name, int32_t page, int32_t index)
{
    if (sharedFontName(work, name, page) >= 0)
        return;
    IdxName key;
    key.name = name;
    key.page = page;
    work->fontNameMap.emplace(key, index);
}

int pfGetFontInfoPoint(WorkInfoTD* work, const char* name, int page, FontTD** font, int* index)
{
    *font = nullptr;
    if (!name)
        return PF_OK;
    std::vector<FontTD*>& fonts = work->fontList;
    IdxName key;
    key.name = BinaryBuffer(name);
    key.page = page;
    ++work->fontLookupSteps;
    const auto registered = work->fontNameMap.find(key);
    const int32_t shared =
        registered == work->fontNameMap.end() ? sharedFontName(work, key.name, page) : -1;
    if (registered != work->fontNameMap.end() || shared >= 0) {
        const int32_t i = shared >= 0 ? shared : registered->second;
        if (i >= 0 && i < static_cast<int32_t>(fonts.size()) && fonts[size_t(i)]) {
            *index = i;
            if (fonts[size_t(i)]->collection != 255 ||
                int64_t(work->curPageNo) > work->pageCount) {
                *font = fonts[size_t(i)];
                return PF_OK;
            }
        }
    }
    // The records whose resource name or base font is the name, in list
    // order: those the index holds, then the ones after it. An empty name
    // (which every record without a name matches) is looked for in all.
    std::vector<size_t> candidates;
    const size_t indexed = *name ? SyncFontIndex(work) : 0;
    if (*name) {
        const auto named = work->fontsByName.find(BinaryBuffer(name));
        if (named != work->fontsByName.end())
            candidates.assign(named->second.begin(), named->second.end());
    }
    for (size_t i = indexed; i < fonts.size(); ++i)
        candidates.push_back(i);
    int best = 0;
    bool settled = false;
    for (const size_t i : candidates) {
        FontTD* f = i < fonts.size() ? fonts[i] : nullptr;
        ++work->fontLookupSteps;
        if (!f)
            continue;
        const bool match = std::strcmp(f->resName.c_str(), name) == 0 ||
                           std::strcmp(f->baseFont.c_str(), name) == 0;
        if (!match)
            continue;
        // Until a font registered for this page or an earlier one turns
        // up, every match stands in (the standard fonts, fonts of later
        // pages begun first): the last of them is the answer then.
        if (f->page >= 0 && f->page <= page && f->page >= best) {
            best = f->page;
            *font = f;
            *index = static_cast<int>(i);
            settled = true;
            if (f->page == page)
                return PF_OK;
        } else if (!settled) {
            *font = f;
            *index = static_cast<int>(i);
        }
    }
    if (*font)
        return PF_OK;
    for (size_t i = 0; i < fonts.size() && i < 14; ++i) {
        FontTD* f = fonts[i];
        if (f &&
            (std::strstr(f->baseFont.c_str(), name) || std::strstr(name, f->baseFont.c_str()))) {
            *font = f;
            *index = static_cast<int>(i);
            break;
        }
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
