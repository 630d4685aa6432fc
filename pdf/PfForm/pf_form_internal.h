// Helpers the form readers share: the token scans over field, widget and
// resource dictionaries, and the reference reader.
#ifndef PF_FORM_INTERNAL_H
#define PF_FORM_INTERNAL_H

#include "PdfForm.h"
#include "pf_internal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace DER_OVOZOZUZU {

// A reference at the input, or {0, 0} with the input where it stood.
inline objrTDEx readRef(std::istream* s)
{
    objrTDEx r;
    *s >> r;
    s->clear();
    return r;
}

inline bool endsObject(const BinaryBuffer& t)
{
    return tokenIs(t, "endobj") || tokenIs(t, "obj");
}

// A string opened by a token the scan does not expect a string at is read
// over whole, so that its words are not taken for keys.
inline int skipStringAfter(std::istream* s, const BinaryBuffer& t)
{
    if (!opensString(t))
        return PF_OK;
    BinaryBuffer body;
    return readStringBody(s, t, body);
}

// The depth-counted scan of a direct dictionary: "<<" opens, ">>" closes
// and ends the scan below depth 2, "obj"/"endobj" end it.
struct DictScan {
    int depth = 0;
    // True while the scan goes on; t is then a token to look at (false
    // for the structural tokens, which the scan consumed).
    bool step(const BinaryBuffer& t, bool& look)
    {
        look = false;
        if (tokenIs(t, "<<")) {
            ++depth;
            return true;
        }
        if (tokenIs(t, ">>")) {
            if (depth < 2)
                return false;
            --depth;
            return true;
        }
        if (endsObject(t))
            return false;
        look = true;
        return true;
    }
};

// The depth-counted scan of the direct dictionary at the input: every
// token but the structural ones goes to key(token, handled), which reads
// the key's value and returns 0 or the error that ends the scan; a token
// it leaves unhandled is passed over (a string whole). With limited set,
// the step limit of option 0x20000 counts the tokens.
//
// A value reader that fails may leave the input short of where the scan
// stood (a reference whose cross-reference entry points back into the
// dictionary, at an object that cannot be found again): the scan would then
// read the same keys over and over until its budget is spent, hours of
// work. Every token read moves the input on, so a scan that comes back to
// or behind the furthest position it has read from in a stream ends there;
// that takes one mark per stream, not a record of every token's position.
template <class Key> int scanDictionary(WorkInfoTD* work, Key key, bool limited = false)
{
    BinaryBuffer t;
    DictScan scan;
    std::vector<std::pair<const std::istream*, std::streamoff>> furthest;
    for (int64_t budget = kLoopBudget; budget > 0 && (!limited || walkStep(work)); --budget) {
        // A failed input (no position) fails the key read below.
        if (const std::streamoff here = pftell(work->stream); here >= 0) {
            auto mark = std::find_if(furthest.begin(), furthest.end(),
                                     [&](const auto& m) { return m.first == work->stream; });
            if (mark == furthest.end())
                furthest.emplace_back(work->stream, here);
            else if (here <= mark->second)
                break;
            else
                mark->second = here;
        }
        if (int rc = GetKey(work->stream, t))
            return rc;
        bool look;
        if (!scan.step(t, look))
            break;
        if (!look)
            continue;
        bool handled = true;
        if (int rc = key(t, handled))
            return rc;
        if (!handled)
            if (int rc = skipStringAfter(work->stream, t))
                return rc;
    }
    return PF_OK;
}

// The field record of the last table entry, by kind.
inline AcroFormTD* lastField(WorkInfoTD* work)
{
    auto& f = work->acroForm.fields;
    return f.empty() ? nullptr : &f.back();
}

// The attributes of a field record: the field's own, or null.
AcroAttributeTD* fieldAttributes(AcroFormTD& field);
// The has-kids flag of a field record (signature: 0).
int fieldHasKids(const AcroFormTD& field);

// Reads over the value at the input as one unit: a dictionary, an array, a
// string or a single token.
int skipValue(WorkInfoTD* work);

} // namespace DER_OVOZOZUZU

#endif
