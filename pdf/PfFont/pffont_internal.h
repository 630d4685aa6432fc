// Helpers the font layer's units share.
#ifndef PFFONT_INTERNAL_H
#define PFFONT_INTERNAL_H

#include "PdfFont.h"
#include "pf_internal.h"

namespace DER_OVOZOZUZU {

// A walk over a dictionary: depth is 1 when its "<<" was read, 0 when the
// walk starts in front of it. Calls key(t) for every token outside nested
// dictionaries that is not a delimiter; nested dictionaries and strings are
// passed over. key returns a non-zero code to end the walk with it
// (kStopWalk ends it as a success).
constexpr int kStopWalk = -1;

template <class Key> int walkDict(WorkInfoTD* work, int depth, Key key)
{
    BinaryBuffer t, body;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        std::istream* s = work->stream;
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (depth <= 1)
                return PF_OK;
            --depth;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            return PF_OK;
        } else if (opensString(t)) {
            if (int rc = readStringBody(s, t, body))
                return rc;
        } else if (depth <= 1) {
            if (int rc = key(t))
                return rc == kStopWalk ? PF_OK : rc;
        }
    }
    return PF_OK;
}

// The encoding a CFF program (or an OpenType program's "CFF " table)
// carries, read into out as a Type 1 program's is; nothing when it has
// none the engine reads (a CID-keyed or damaged program).
void ReadCffEncoding(FontProgramTD& out, const unsigned char* program, size_t size);

} // namespace DER_OVOZOZUZU

#endif
