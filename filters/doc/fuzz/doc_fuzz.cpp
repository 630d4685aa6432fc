// libFuzzer entry over the Word filter's text entry: each input is written
// to a file and converted as a host would convert it, with option words
// that take the walk through headers, deleted text, embedded objects and
// the size limit in turn (chosen by the input's length, so the input itself
// stays the document). Every other length opens the input with the password
// of the encrypted seed (encrypted_rc4.doc), so that the decrypting back
// end reads it.
//
//   clang build: cmake -DCMAKE_CXX_COMPILER=clang++ ...; build target doc_fuzz;
//   ./doc_fuzz -max_len=65536 CORPUS_DIR   (the build copies a seed corpus
//   from the fixtures into fuzz/corpus of the build folder)
#include "fuzz_input.h"

#include <unistd.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = fuzzinput::folder("doc");
    const std::string in = dir + "/in.doc", out = dir + "/out.txt";
    if (!fuzzinput::write(in, data, size))
        return 0;

    static const uint32_t options[4][2] = {
        {0, 0},
        {0x40000, 0x2000},
        {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
        {0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT, 0x2000},
    };
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", (size & 4) ? "UTF-16" : "UTF-8");
    ti.Option = options[size % 4][0];
    ti.Option1 = options[size % 4][1];
    ti.Size = 4096;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 5001;
    di.LangCode = (size & 8) ? 1000 : 2000;
    if (size & 16)
        GetText3WithErrCallback(in.c_str(), out.c_str(), &ti, &di, "fixture", nullptr);
    else
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    unlink(out.c_str());
    return 0;
}
