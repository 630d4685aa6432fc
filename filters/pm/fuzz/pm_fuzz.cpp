// libFuzzer entry over the PageMaker filter's entries: each input is written
// to a file and converted as a host would convert it. The input's length
// picks the road, so that the input itself stays the document:
//   bits 0-1  option words: plain; CR line ends and a limit; embedded
//             objects handed on; objects refused
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     output to a stream instead of a file
//   bit 4     page 1 (page 0, the count, with bit 2 as well)
//   bit 5     Mac byte order
//
//   scripts/fuzz.sh pm SECONDS
#include "fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT, 0},
                                            {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
                                            {QF_OPT_REFUSE_EMBED, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".pmd", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 16000;
    di.SubFormat = (size & 32) ? 21 : 10;
    int page = (size & 4) ? 0 : 1;
    if (size & 8) {
        std::ostringstream os;
        if (size & 16)
            GetPageTextStreamWithErrCallback(in.c_str(), &os, &ti, &page, &di, nullptr);
        else
            GetTextStreamWithErrCallback(in.c_str(), &os, &ti, &di, nullptr);
    } else {
        if (size & 16)
            GetPageTextWithErrCallback(in.c_str(), out.c_str(), &ti, &page, &di, nullptr);
        else
            GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
