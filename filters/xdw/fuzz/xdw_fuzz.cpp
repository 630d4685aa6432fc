// libFuzzer entry over a DocuWorks plug-in's entries: each input is written
// to a file and converted as a host would convert it, to a file, to a
// stream (when the input's length has bit 3 set) or page by page, and its
// properties are read; the length also picks the options and the output
// set (see fuzz_support.h).
//
//   scripts/fuzz.sh xdw7|xdw SECONDS
#include "fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT, 0},
                                            {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
                                            {QF_OPT_REFUSE_EMBED | 0x8000000, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".xdw", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    if (size & 8) {
        std::ostringstream os;
        GetTextStreamWithErrCallback(in.c_str(), &os, &ti, nullptr, nullptr);
    } else if (size & 16) {
        int page = static_cast<int>(size & 3);
        GetPageTextWithErrCallback(in.c_str(), out.c_str(), &ti, &page, nullptr, nullptr);
        std::remove(out.c_str());
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, nullptr, nullptr);
        std::remove(out.c_str());
    }
    VYR_PROPERTY prop;
    GetProperty(in.c_str(), &ti, &prop, nullptr);
    std::remove(in.c_str());
    return 0;
}
