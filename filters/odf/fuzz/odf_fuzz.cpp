// libFuzzer entry over the text entry of one OpenDocument filter (the one
// the program is linked with: ods_fuzz, odt_fuzz or odp_fuzz): each input is
// written to a file and converted as a host would convert it, with option
// words that take the walk through labels off, bare texts with a caller's
// separator, the size limit and a sheet or slide selection in turn (chosen
// by the input's length, so the input itself stays the package).
//
//   scripts/fuzz.sh ods SECONDS   (clang build, corpus in corpus_ods/ beside
//   this file; every test run replays the corpora through *_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".odf", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {0x100000 | QF_OPT_LINEEND_2, 0},
        {0x1000000 | QF_OPT_CSV_CHAR | QF_OPT_LINEEND_3, 0},
        {QF_OPT_LIMIT | QF_OPT_LINEEND_4, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    ti.Csv_c = '\t';
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    if (size & 16) {
        int page = (size & 32) ? 2 : 0;
        GetPageTextWithErrCallback(in.c_str(), out.c_str(), &ti, &page, &di, nullptr);
        std::remove(out.c_str());
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
        std::remove(out.c_str());
    }
    if (size & 64) {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
    }
    return 0;
}
