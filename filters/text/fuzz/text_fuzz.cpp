// libFuzzer entry over the plain-text filter: each input is written to a
// file and converted as a host would convert it, with the output set, the
// option words and the entry chosen by the input's length (so the input
// itself stays the text): copies and conversions, the skip of unknown
// encodings, line-end kinds, the size limit, file and stream output.
//
//   scripts/fuzz.sh text SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through text_fuzz_replay)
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
    if (!qffuzz::writeInput(data, size, ".txt", &in, &out))
        return 0;

    static const char* const sets[4] = {"UTF-8", "UTF-16", "ISO-8859-1", "WINDOWS31J"};
    static const uint32_t options[4][2] = {
        {0, 0x10000},
        {0x10, 0x30000},
        {QF_OPT_LIMIT | 0x40, 0x10000},
        {0, 0},
    };
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", sets[(size / 4) % 4]);
    ti.bBigEndian = (size & 16) ? 0 : 1;
    ti.Option = options[size % 4][0];
    ti.Option1 = options[size % 4][1];
    ti.Size = 4096;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 1100;
    di.LangCode = 2000;
    if (size & 32) {
        std::ostringstream os;
        GetTextStreamWithErrCallback(in.c_str(), &os, &ti, &di, nullptr);
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    }
    unlink(out.c_str());
    return 0;
}
