// libFuzzer entry over the DXF and IGES text passes: each input is written
// to a file and converted as a host would convert it, by the build that the
// input's first bytes suggest (binary sentinel, IGES columns, else one of
// the four ASCII builds chosen by the input's length), with option words
// that take it through the separator, the size limit and the walk limit in
// turn.
//
//   clang build: cmake -DCMAKE_CXX_COMPILER=clang++ ...; build target dxf_fuzz;
//   ./dxf_fuzz -max_len=65536 CORPUS_DIR
#include "dxf_internal.h"
#include "fuzz_support.h"
#include "igs_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".dxf", &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {QF_OPT_EMBED | QF_OPT_GO_ON, 0},
        {QF_OPT_CSV_CHAR | QF_OPT_LINEEND_3, 0},
        {QF_OPT_LIMIT, 0},
        {QF_OPT_WALK_LIMIT | QF_OPT_LINEEND_4, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    ti.Csv_c = ',';
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.LangCode = (size & 8) ? 2000 : 1000;
    di.FormatCode = (size & 16) ? 18008 : 0;
    VYR_PROPERTY prop;
    if (size >= 18 && std::memcmp(data, "AutoCAD Binary DXF", 18) == 0) {
        vyrdxf::TextToFile(vyrdxf::Build::Dxf14b, in.c_str(), out.c_str(), &ti, &di, nullptr);
        vyrdxf::PropertyOf(vyrdxf::Build::Dxf14b, in.c_str(), &ti, &prop, &di);
    } else if (size >= 80 && data[72] == 'S') {
        vyrigs::TextToFile(in.c_str(), out.c_str(), &ti, &di);
        vyrigs::PropertyOf(in.c_str(), &ti, &prop, &di);
    } else {
        const vyrdxf::Build b = static_cast<vyrdxf::Build>((size / 4) % 4);
        vyrdxf::TextToFile(b, in.c_str(), out.c_str(), &ti, &di, nullptr);
        vyrdxf::PropertyOf(b, in.c_str(), &ti, &prop, &di);
    }
    std::remove(out.c_str());
    return 0;
}
