// The document's font list seen from the object layer.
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

} // namespace

int CompareFontName(WorkInfoTD* work, objrTDEx ref)
{
    // A page naming many fonts asks once per name: the records are indexed
    // by their reference as the list grows, so each question costs the same
    // whatever the list's length. The last record is left out of the index
    // because its reader sets its numbers after reading it.
    const std::vector<FontTD*>& fonts = work->fontList;
    if (work->fontRefIndexed > fonts.size() ||
        (work->fontRefIndexed > 0 &&
         fonts[work->fontRefIndexed - 1] != work->fontRefIndexedLast)) {
        work->fontByRef.clear();
        work->fontRefIndexed = 0;
    }
    const size_t settled = fonts.empty() ? 0 : fonts.size() - 1;
    for (; work->fontRefIndexed < settled; ++work->fontRefIndexed) {
        const FontTD* f = fonts[work->fontRefIndexed];
        ++work->fontLookupSteps;
        if (f)
            work->fontByRef.emplace(std::make_pair(f->objNum, f->genNum),
                                    static_cast<int32_t>(work->fontRefIndexed));
    }
    work->fontRefIndexedLast = work->fontRefIndexed > 0 ? fonts[work->fontRefIndexed - 1] : nullptr;

    ++work->fontLookupSteps;
    const auto it = work->fontByRef.find(std::make_pair(ref.objNum, ref.genNum));
    int found;
    if (it == work->fontByRef.end()) {
        found = scanFontList(work, ref, settled);
    } else if (sameRef(fonts[size_t(it->second)], ref)) {
        found = it->second;
    } else {
        // A record changed under the index: answer from the list itself and
        // index it again on the next question.
        work->fontByRef.clear();
        work->fontRefIndexed = 0;
        found = scanFontList(work, ref, 0);
    }
    // Index 0 (a standard font, which never has an object number) cannot be
    // told from "none": callers test for an index above 0.
    return found < 0 ? 0 : found;
}

} // namespace DER_OVOZOZUZU
