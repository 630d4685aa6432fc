// libFuzzer entry over the drawing OOXML filter's text entry: each input is
// written to a file and converted as a host would convert it, with option
// words that take the walk through refused and extracted objects, line-end
// kinds and the size limit in turn (chosen by the input's length, so the
// input itself stays the package); some lengths also read the properties.
//
//   scripts/fuzz.sh vsdx SECONDS   (clang build, corpus in corpus/ beside
//   this file; every test run replays that corpus through vsdx_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".vsdx", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {QF_OPT_REFUSE_EMBED | QF_OPT_LINEEND_2, 0},
        {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
        {QF_OPT_LIMIT | QF_OPT_LINEEND_4, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 8300;
    qffuzz::convert(in, out, &ti, &di, size, "pw");
    if (size & 32) {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
    }
    return 0;
}
