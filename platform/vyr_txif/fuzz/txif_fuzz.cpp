// libFuzzer entry over the dispatcher's public text entry: each input is
// written to a file without extension and converted as a host converts it,
// so that detection picks the plug-in and the plug-in hands embedded
// objects back to the dispatcher. The input's length picks UTF-16 or UTF-8
// output, the option pair (embedded objects followed or refused, the size
// limit) and file or stream output (see fuzz_support.h).
//
//   scripts/fuzz.sh txif SECONDS   (corpus in corpus/ beside this file;
//   every test run replays it through txif_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_txif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {QF_OPT_LIMIT | QF_OPT_LINEEND_2, 0},
                                            {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
                                            {QF_OPT_REFUSE_EMBED | QF_OPT_WALK_LIMIT, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, "", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    if (size & 8) {
        std::ostringstream os;
        VYR_GetTextStream_V5(in.c_str(), &os, &ti, nullptr);
    } else {
        VYR_GetText_V5(in.c_str(), out.c_str(), &ti, nullptr);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
