// libFuzzer entry over the Excel filter's text entry: each input is written
// to a file and converted as a host would convert it, with option words
// that take the walk through compact rows, tags, phonetic readings,
// embedded objects and the size and walk limits in turn (chosen by the
// input's length, so the input itself stays the workbook). Some lengths
// read the input as a BIFF2-4 record file (FormatCode 6000), others open it
// with the password of the encrypted seed (cells_rc4.xls), so that the
// decrypting back end reads it.
//
//   scripts/fuzz.sh xls SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through xls_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".xls", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {0x40000 | 0x200000 | 0x4, 0x80000},
        {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON | 0x1000000, 0x40000},
        {0x100000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT, 0x100000},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    if (size & 4) // a multi-byte output set through ICU rather than UTF-16
        std::snprintf(ti.GroupName, sizeof ti.GroupName, "WINDOWS31J");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = (size & 8) ? 6000 : 6001;
    qffuzz::convert(in, out, &ti, &di, size, "Cells pw");
    return 0;
}
