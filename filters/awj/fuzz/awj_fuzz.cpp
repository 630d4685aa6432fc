// libFuzzer entry over the integrated-document reader: each input is written
// to a file and converted by both builds (AWJ and CWJ traits), through the
// file and the stream entry and the property reader. The input's length
// picks the road, so that the input itself stays the document:
//   bits 0-1  option words: plain; limit and CR line ends; embedded objects
//             extracted, failures passed over; no quotes and no fill
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     output to a stream instead of a file
//   bit 4     language code 2000 (Shift_JIS source) instead of 1000
//
//   scripts/fuzz.sh awj SECONDS   (clang build; every test run replays
//   corpus/ through awj_fuzz_replay)
#include "awj_internal.h"
#include "fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT, 0},
                                            {QF_OPT_EMBED | QF_OPT_GO_ON, 0},
                                            {vyrawj::kOptNoQuotes | vyrawj::kOptNoFill, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".awj", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.LangCode = (size & 16) ? 2000 : 1000;
    for (const vyrawj::AwjTraits* tr : {&vyrawj::kAwjTraits, &vyrawj::kCwjTraits}) {
        di.FormatCode = tr->cwj ? 22200 : 22100;
        if (size & 8) {
            std::ostringstream os;
            vyrawj::RunTextStream(*tr, in.c_str(), &os, &ti, &di, nullptr);
        } else {
            vyrawj::RunTextFile(*tr, in.c_str(), out.c_str(), &ti, &di, nullptr);
            std::remove(out.c_str());
        }
        VYR_PROPERTY prop;
        vyrawj::RunProperty(*tr, in.c_str(), &ti, &prop, &di);
    }
    std::remove(in.c_str());
    return 0;
}
