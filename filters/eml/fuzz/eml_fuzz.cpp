// libFuzzer entry over the MIME mail filter's text entry: each input is
// written to a file and converted as a host would convert it, with option
// words that take the walk through attachments, deferred child failures,
// the size limit and the NUL line-end marker in turn (chosen by the
// input's length, so the input itself stays the message). Attachments and
// HTML bodies go to the dispatcher, which finds no filter for them unless
// QUILLFRAME_FILTER_DIR names one.
//
//   clang build: cmake -DCMAKE_CXX_COMPILER=clang++ ...; build target eml_fuzz;
//   ./eml_fuzz -max_len=65536 CORPUS_DIR   (the build copies a seed corpus
//   from the fixtures into fuzz/corpus of the build folder)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".eml", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {0, 0x2 | 0x8 | 0x10},
        {QF_OPT_LIMIT | 0x20, 0x2 | 0x8000},
        {0x4000000 | 0x10, 0x2 | 0x4},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", (size & 8) ? "Japanese" : "English");
    ti.Size = 2048;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 3000;
    GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    std::remove(out.c_str());
    return 0;
}
