// libFuzzer entry over the WPS filter's entries: each input is written to
// a file and converted as a host would convert it. The input's length picks
// the road, so that the input itself stays the document:
//   bits 0-1  option words: plain; limit and CR line ends; embedded objects
//             extracted and failures passed over; embedded objects refused
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     output to a stream instead of a file
//   bit 4     FormatCode of WPS 2003 instead of 2002
//   bit 5     the properties too
//   bit 6     revision tracking (Option1 0x2000)
// A plain file that starts with the WPS signature and a year (2001, 2000,
// 97) is read as that year's layout, so that its seeds stay on their road.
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
    if (size & 64)
        ti.Option1 |= 0x2000;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = (size & 16) ? 21006 : 21005;
    if (size >= 9 && std::memcmp(data, "\x90\xffWPS", 5) == 0) {
        if (std::memcmp(data + 5, "2001", 4) == 0)
            di.FormatCode = 21004;
        else if (std::memcmp(data + 5, "2000", 4) == 0)
            di.FormatCode = 21003;
        else if (std::memcmp(data + 5, "97", 2) == 0)
            di.FormatCode = 21002;
    }
    di.LangCode = 3000;
    qffuzz::convertToFileOrStream(in, out, &ti, &di, size);
    if (size & 32) {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
    }
    std::remove(in.c_str());
    return 0;
}
