// libFuzzer entry over the DWG filter's text entry: each input is written
// to a file and converted as a host would convert it, with option words
// that take it through the separator, the size limit and the walk limit in
// turn (chosen by the input's length, so the input itself stays the
// drawing).
//
//   clang build: cmake -DCMAKE_CXX_COMPILER=clang++ ...; build target dwg_fuzz;
//   ./dwg_fuzz -max_len=65536 CORPUS_DIR   (the build copies a seed corpus
//   from the fixtures into fuzz/corpus of the build folder)
#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".dwg", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {QF_OPT_CSV_CHAR | QF_OPT_LINEEND_3, 0},
        {QF_OPT_LIMIT, 0},
        {QF_OPT_WALK_LIMIT | QF_OPT_LINEEND_4, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    ti.Csv_c = ',';
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 17006;
    GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    std::remove(out.c_str());
    return 0;
}
