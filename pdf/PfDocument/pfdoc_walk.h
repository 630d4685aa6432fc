// What the document interface's information entries share: one place where
// exceptions become codes, and the walk over the keys of one dictionary
// object.
#ifndef PF_PFDOC_WALK_H
#define PF_PFDOC_WALK_H

#include "pf_internal.h"

#include <new>

namespace DER_OVOZOZUZU {

template <class F> int docInfoGuard(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    } catch (...) {
        return PF_ERR_SYNTAX;
    }
}

// Tokens read from one dictionary at most: a damaged one whose closing ">>"
// never comes ends there.
constexpr int kDictTokenBudget = 4096;

// Moves to the object and hands every key of its top-level dictionary to
// onKey(key), with the input just behind the key; onKey answers false to
// stop. The input is back where it stood afterwards. 0, or the code of the
// move.
template <class F> int walkObjectKeys(WorkInfoTD* w, objrTDEx ref, F onKey)
{
    const std::streamoff back = pftell(w->stream);
    if (int rc = MovetoObj(w, ref)) {
        RestoreFileStatus(w, std::streampos(back));
        return rc;
    }
    BinaryBuffer t;
    int depth = 0;
    for (int steps = 0; steps < kDictTokenBudget; ++steps) {
        if (GetKeyCSlash(w->stream, t) != PF_OK)
            break;
        if (tokenIs(t, "endobj") || tokenIs(t, "obj") || tokenIs(t, "stream"))
            break;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth == 1 && !onKey(t))
            break;
    }
    RestoreFileStatus(w, std::streampos(back));
    return PF_OK;
}

} // namespace DER_OVOZOZUZU

#endif
