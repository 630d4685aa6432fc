// libFuzzer entry over the WPS filter's entries: each input is written to
// a file and converted as a host would convert it. The input's length picks
// the road, so that the input itself stays the document:
//   bits 0-1  option words: plain; limit and CR line ends; embedded objects
//             extracted and failures passed over; embedded objects refused
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     output to a stream instead of a file
//   bit 4     FormatCode of WPS 2003 instead of 2002
//   bit 5     the properties too
//
//   scripts/fuzz.sh kswps SECONDS   (clang build; every test run replays
//   corpus/ through kswps_fuzz_replay)
#include "fuzz_support.h"

extern "C" int GetText4WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                       OleErrCallback);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {
        {0, 0}, {0x10 | QF_OPT_LIMIT, 0}, {0, 0x2 | 0x10}, {0, 0x4}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".wps", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = (size & 16) ? 21006 : 21005;
    di.LangCode = 3000;
    qffuzz::convertToFileOrStream(in, out, &ti, &di, size);
    if (size & 32) {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
    }
    std::remove(in.c_str());
    return 0;
}
