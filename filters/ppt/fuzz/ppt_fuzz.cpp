// libFuzzer entry over the PowerPoint filter's text entry: each input is
// written to a file and converted as a host would convert it, with option
// words that take the walk through tags, page marks, embedded objects and
// the size limit in turn (chosen by the input's length, so the input
// itself stays the document). Every other length opens the input with the
// password of the encrypted seed (encrypted_utf8.ppt), so that the
// decrypting back end reads it, and some lengths walk PowerPoint 95 files
// with another language code.
//
//   clang build: cmake -DCMAKE_CXX_COMPILER=clang++ ...; build target ppt_fuzz;
//   ./ppt_fuzz -max_len=65536 CORPUS_DIR   (the build copies a seed corpus
//   from the fixtures into fuzz/corpus of the build folder)
#include "vyr_protocol.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*,
                                      OleErrCallback);
extern "C" int GetText3WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*,
                                       const char*, OleErrCallback);

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vyr_ppt_fuzz.XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = folder() + "/in.ppt", out = folder() + "/out.txt";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    static const uint32_t options[4] = {
        0,
        0x40002,
        QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON,
        0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT,
    };
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", (size & 4) ? "UTF-16" : "UTF-8");
    ti.Option = options[size % 4];
    ti.Size = 4096;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 7001;
    di.LangCode = (size & 8) ? 1000 : -1;
    if (size & 16)
        GetText3WithErrCallback(in.c_str(), out.c_str(), &ti, &di, "P\xC3\xA4sswort \xE2\x98\x83",
                                nullptr);
    else
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    unlink(out.c_str());
    return 0;
}
