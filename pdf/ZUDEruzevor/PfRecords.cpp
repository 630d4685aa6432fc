// The work record's construction, and the release of what the object layer
// creates in it: the input sources pushed for object streams (the
// document's own copy of its bytes and the decoded object streams go with
// their owning members). What the page, font and form code hangs off the
// record is released by the document's teardown before the record goes.
#include "pf_internal.h"

#include "streamio.h"

namespace DER_OVOZOZUZU {

WorkInfoTD::WorkInfoTD()
{
    textConv.textInfo = {};
    textConv.dstOption = {};
    textConv.srcOption = {};
    textConv.request = {};
}

WorkInfoTD::~WorkInfoTD()
{
    for (auto& kv : streamStack) {
        if (kv.second.mem)
            freeMemorySource(kv.second);
    }
    streamStack.clear();
    stream = nullptr;
}

} // namespace DER_OVOZOZUZU
