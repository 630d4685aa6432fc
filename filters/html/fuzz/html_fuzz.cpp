// libFuzzer entry over the HTML filter: each input is written to a file
// and extracted as a host would, with the language code, output set,
// option words and entry chosen by the input's length (so the input itself
// stays the page): every language road of the sniff, line-end kinds, the
// NUL before line ends, the size limit, file and stream output.
//
//   scripts/fuzz.sh html SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through html_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".html", &in, &out))
        return 0;

    static const int16_t langs[6] = {2000, 1000, 3000, 4000, 5000, -1};
    static const char* const sets[3] = {"UTF-8", "UTF-16", "WINDOWS31J"};
    static const uint32_t options[4] = {0, 0x10 | 0x4000000, QF_OPT_LIMIT | 0x80,
                                        QF_OPT_WALK_LIMIT | 0x20};
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", sets[(size / 4) % 3]);
    ti.bBigEndian = (size & 64) ? 0 : 1;
    ti.Option = options[size % 4];
    ti.Size = 4096;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 1000;
    di.LangCode = langs[(size / 12) % 6];
    if (size & 32) {
        std::ostringstream os;
        GetTextStreamWithErrCallback(in.c_str(), &os, &ti, &di, nullptr);
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    }
    unlink(out.c_str());
    return 0;
}
