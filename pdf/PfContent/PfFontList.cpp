// The document's font list seen from the object layer.
#include "pf_internal.h"

namespace DER_OVOZOZUZU {

int CompareFontName(WorkInfoTD* work, objrTDEx ref)
{
    // Index 0 (a standard font, which never has an object number) cannot be
    // told from "none": callers test for an index above 0.
    for (size_t i = 0; i < work->fontList.size(); ++i) {
        const FontTD* f = work->fontList[i];
        if (f && f->objNum == ref.objNum && f->genNum == ref.genNum)
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace DER_OVOZOZUZU
