// libFuzzer entry over the PowerPoint filter's text entry: each input is
// written to a file and converted as a host would convert it, with option
// words that take the walk through tags, page marks, embedded objects and
// the size limit in turn (chosen by the input's length, so the input
// itself stays the document). Every other length opens the input with the
// password of the encrypted seed (encrypted_utf8.ppt), so that the
// decrypting back end reads it, and some lengths walk PowerPoint 95 files
// with another language code.
//
//   scripts/fuzz.sh ppt SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through ppt_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".ppt", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {0x40002, 0},
        {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
        {0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 7001;
    di.LangCode = (size & 8) ? 1000 : -1;
    qffuzz::convert(in, out, &ti, &di, size, "P\xC3\xA4sswort \xE2\x98\x83");
    return 0;
}
