// libFuzzer entry over the Word filter's text entry: each input is written
// to a file and converted as a host would convert it, with option words
// that take the walk through headers, deleted text, embedded objects and
// the size limit in turn (chosen by the input's length, so the input itself
// stays the document). Every other length opens the input with the password
// of the encrypted seed (encrypted_rc4.doc), so that the decrypting back
// end reads it. Each input gets a folder of its own, removed with its files
// after the conversion.
//
//   scripts/fuzz.sh doc SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through doc_fuzz_replay)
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

// A new private folder for one input, below $TMPDIR (or /tmp); removed with
// everything the harness put into it when the object goes.
class InputFolder
{
public:
    InputFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vyr_doc_fuzz.XXXXXX";
        if (mkdtemp(&tmpl[0]))
            dir = tmpl;
    }
    ~InputFolder()
    {
        if (dir.empty())
            return;
        unlink(in().c_str());
        unlink(out().c_str());
        rmdir(dir.c_str());
    }
    bool ok() const { return !dir.empty(); }
    std::string in() const { return dir + "/in.doc"; }
    std::string out() const { return dir + "/out.txt"; }

private:
    std::string dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputFolder folder;
    if (!folder.ok())
        return 0;
    const std::string in = folder.in(), out = folder.out();
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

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
    return 0;
}
