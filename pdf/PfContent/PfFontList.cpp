// The document's font list seen from the object layer: the records found
// by reference and by name through an index that grows with the list, so
// that a page naming many fonts pays for each look-up once, not once per
// record.
#include "pf_internal.h"

namespace DER_OVOZOZUZU {

namespace {

bool sameRef(const FontTD* f, objrTDEx ref)
{
    return f && f->objNum == ref.objNum && f->genNum == ref.genNum;
}

int scanFontList(WorkInfoTD* work, objrTDEx ref, size_t from)
{
    for (size_t i = from; i < work->fontList.size(); ++i) {
        ++work->fontLookupSteps;
        if (sameRef(work->fontList[i], ref))
            return static_cast<int>(i);
    }
    return -1;
}

void dropFontIndex(WorkInfoTD* work)
{
    work->fontByRef.clear();
    work->fontsByName.clear();
    work->fontsIndexed = 0;
    work->fontsIndexedLast = nullptr;
}

} // namespace

size_t SyncFontIndex(WorkInfoTD* work)
{
    const std::vector<FontTD*>& fonts = work->fontList;
    if (work->fontsIndexed > fonts.size() ||
        (work->fontsIndexed > 0 && fonts[work->fontsIndexed - 1] != work->fontsIndexedLast))
        dropFontIndex(work);
    const size_t settled = fonts.empty() ? 0 : fonts.size() - 1;
    for (; work->fontsIndexed < settled; ++work->fontsIndexed) {
        const FontTD* f = fonts[work->fontsIndexed];
        ++work->fontLookupSteps;
        if (!f)
            continue;
        const int32_t i = static_cast<int32_t>(work->fontsIndexed);
        work->fontByRef.emplace(std::make_pair(f->objNum, f->genNum), i);
        // Names are compared as C strings by the look-up.
        const BinaryBuffer resName(f->resName.c_str());
        const BinaryBuffer baseFont(f->baseFont.c_str());
        if (resName.length())
            work->fontsByName[resName].push_back(i);
        if (baseFont.length() && !(baseFont == resName))
            work->fontsByName[baseFont].push_back(i);
    }
    work->fontsIndexedLast = work->fontsIndexed > 0 ? fonts[work->fontsIndexed - 1] : nullptr;
    return work->fontsIndexed;
}

int CompareFontName(WorkInfoTD* work, objrTDEx ref)
{
    const size_t settled = SyncFontIndex(work);
    ++work->fontLookupSteps;
    const auto it = work->fontByRef.find(std::make_pair(ref.objNum, ref.genNum));
    int found;
    if (it == work->fontByRef.end()) {
        found = scanFontList(work, ref, settled);
    } else if (sameRef(work->fontList[size_t(it->second)], ref)) {
        found = it->second;
    } else {
        // A record changed under the index: answer from the list itself and
        // index it again on the next question.
        dropFontIndex(work);
        found = scanFontList(work, ref, 0);
    }
    // Index 0 (a standard font, which never has an object number) cannot be
    // told from "none": callers test for an index above 0.
    return found < 0 ? 0 : found;
}

} // namespace DER_OVOZOZUZU
