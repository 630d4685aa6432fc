// libFuzzer entry over the slide-show filter's entries: each input is
// written to a file and converted as a host would convert it. The input's
// length picks the road, so that the input itself stays the document:
//   bits 0-1  option words: plain; CR line ends and a limit; two kinds of
//             object bits (embedded compound files handed on)
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     output to a stream instead of a file
//
//   scripts/fuzz.sh shw SECONDS
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT, 0},
                                            {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
                                            {QF_OPT_REFUSE_EMBED, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".shw", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 15007;
    di.LangCode = -1;
    qffuzz::convertToFileOrStream(in, out, &ti, &di, size);
    std::remove(in.c_str());
    return 0;
}
