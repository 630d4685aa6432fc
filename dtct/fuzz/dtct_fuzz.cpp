// libFuzzer entry over format detection's public entry: each input is
// written to a file and detected as a host would detect it, under a file
// name extension and with a password chosen by the input's length (so that
// the input itself stays the document): the extension steers the text and
// markup probes, the password opens encrypted packages.
//
//   scripts/fuzz.sh dtct SECONDS   (corpus in corpus/ beside this file;
//   every test run replays it through dtct_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_dtct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[8] = {"",     ".txt", ".doc", ".xls",
                                               ".htm", ".csv", ".eml", ".xml"};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, kExtensions[size % 8], &in, &out))
        return 0;
    VYR_DTCTFILE file;
    std::memset(&file, 0, sizeof file);
    file.path = in.c_str();
    VYR_DTCTINFO info;
    std::memset(&info, 0, sizeof info);
    info.file = &file;
    if (size & 8)
        std::snprintf(info.password, sizeof info.password, "%s", "Secret1");
    VYR_FileDtct(&info);
    std::remove(in.c_str());
    return 0;
}
