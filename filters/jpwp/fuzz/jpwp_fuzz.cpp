// libFuzzer entry over one Japanese word-processor plug-in's entries
// (QF_JPWP_FUZZ_BUILD: 0 JBW, 1 WRT, 2 OASYS): each input is written to a
// file and converted as a host would convert it, to a file or (when the
// input's length has bit 3 set) to a stream, under the FormatCode the
// dispatcher gives such documents; the length also picks the options and
// the output set (see fuzz_support.h). The property entries read the
// input as well.
//
//   scripts/fuzz.sh jbw|wrt|oas SECONDS
#include "fuzz_support.h"

#ifndef QF_JPWP_FUZZ_BUILD
#error QF_JPWP_FUZZ_BUILD must name the plug-in
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {
        {0, 0}, {0x10 | QF_OPT_LIMIT | 0x1, 0}, {QF_OPT_WALK_LIMIT | 0x1, 0x1}, {0x80, 0}};
#if QF_JPWP_FUZZ_BUILD == 0
    static const char* const kExt = ".jtw";
    const uint16_t code = (size & 32) ? 9001 : 9003;
#elif QF_JPWP_FUZZ_BUILD == 1
    static const char* const kExt = ".wrt";
    const uint16_t code = 23000;
#else
    static const char* const kExt = ".oas";
    const uint16_t code = 10003;
#endif
    std::string in, out;
    if (!qffuzz::writeInput(data, size, kExt, &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = code;
    di.LangCode = 2000;
    qffuzz::convertToFileOrStream(in, out, &ti, &di, size);
#if QF_JPWP_FUZZ_BUILD != 1
    if (size & 16) {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
    }
#endif
    std::remove(in.c_str());
    return 0;
}
