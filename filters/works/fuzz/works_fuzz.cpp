// libFuzzer entry over one Works plug-in's entries (QF_WORKS_FUZZ_EXT
// names it: ".wks", ".wdb" or ".wps"): each input is
// written to a file and converted as a host would convert it, to a file or
// (when the input's length has bit 3 set) to a stream; the length also
// picks the options and the output set (see fuzz_support.h).
//
//   scripts/fuzz.sh wks|wdb|wps SECONDS
#include "fuzz_support.h"

#ifndef QF_WORKS_FUZZ_EXT
#error QF_WORKS_FUZZ_EXT must name the file extension of the plug-in
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT | 0x200000, 0},
                                            {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
                                            {QF_OPT_REFUSE_EMBED | 0x1000000, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, QF_WORKS_FUZZ_EXT, &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.LangCode = (size & 16) ? 2000 : -1;
    qffuzz::convertToFileOrStream(in, out, &ti, &di, size);
    std::remove(in.c_str());
    return 0;
}
