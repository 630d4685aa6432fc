// The dictionary walk that the readers of destinations, actions, Filespec
// dictionaries, name trees and outline items share: every token of the
// value in turn, at any nesting depth, up to the ">>" that closes the
// outermost dictionary or the end of the object.
#ifndef PF_PFDOC_STRUCT_WALK_H
#define PF_PFDOC_STRUCT_WALK_H

#include "pf_internal.h"

namespace DER_OVOZOZUZU {

class DocDictWalk
{
public:
    // With passStrings the opener of a string value is handed out like any
    // token and its reader reads or skips the body; otherwise string bodies
    // are skipped, so that their bytes are never taken for keys. With
    // counted, every token counts against the walk limit of option 0x20000
    // (the counter restarts here).
    explicit DocDictWalk(WorkInfoTD* w, bool passStrings = false, bool counted = false)
        : w_(w), passStrings_(passStrings), counted_(counted)
    {
        if (counted_)
            walkStart(w_);
    }

    // The next token to handle; false at the end of the value, with rc 0 or
    // the tokenizer's failure.
    bool next(BinaryBuffer& t, int& rc)
    {
        rc = PF_OK;
        for (; budget_ > 0; --budget_) {
            if (counted_ && !walkStep(w_))
                break;
            std::istream* s = w_->stream;
            start_ = pftell(s);
            if ((rc = GetKey(s, t)) != PF_OK) {
                result_ = rc;
                return false;
            }
            if (tokenIs(t, "<<")) {
                ++depth_;
                continue;
            }
            if (tokenIs(t, ">>")) {
                if (depth_ < 2)
                    return false;
                --depth_;
                continue;
            }
            if (tokenIs(t, "obj") || tokenIs(t, "endobj"))
                return false;
            if (!passStrings_ && opensString(t)) {
                BinaryBuffer body;
                if ((rc = readStringBody(s, t, body)) != PF_OK) {
                    result_ = rc;
                    return false;
                }
                continue;
            }
            return true;
        }
        return false;
    }

    int depth() const { return depth_; }
    // Where the last token began.
    std::streamoff tokenStart() const { return start_; }
    int result() const { return result_; }

private:
    WorkInfoTD* w_;
    bool passStrings_;
    bool counted_;
    int depth_ = 0;
    int result_ = PF_OK;
    std::streamoff start_ = 0;
    int64_t budget_ = kLoopBudget;
};

} // namespace DER_OVOZOZUZU

#endif
