// libFuzzer entry over the Word filter's entries: each input is written to
// a file and converted as a host would convert it. The input's length picks
// the road, so that the input itself stays the document (a compound file
// ignores bytes after its last sector, so a seed padded at its end takes
// another road):
//   bits 0-1  option words: plain; headers tagged, deleted text marked,
//             objects refused, CR line ends; embedded objects handed on;
//             headers dropped, size and walk limits, NUL-marked line ends
//   bit 2     UTF-16 output instead of UTF-8
//   bit 3     language code 1000 instead of 2000
//   bit 4     the password of the encrypted seed ("fixture", for
//             encrypted_rc4.doc), so that the decrypting back end reads it
//   bit 5     output to a stream; with bit 4 the document is handed over as
//             an open storage, as a parent document hands an embedded one
//   bit 6     the properties too (with the password when bit 4 is set)
// Each input gets a folder of its own, removed with its files afterwards.
//
//   scripts/fuzz.sh doc SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through doc_fuzz_replay)
#include "fuzz_support.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// A new private folder for one input, below $TMPDIR (or /tmp), removed with
// everything in it when the object goes: the input, the output and the
// outputs of embedded objects, which lie beside their parent's.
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
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlink((dir + "/" + e->d_name).c_str());
            }
            closedir(d);
        }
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
        {0x40000 | QF_OPT_REFUSE_EMBED | QF_OPT_LINEEND_2, 0x2000},
        {QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, 0},
        {0x80000 | 0x4000000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT | QF_OPT_LINEEND_4, 0x2000},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 5001;
    di.LangCode = (size & 8) ? 1000 : 2000;
    const char* password = (size & 16) ? "fixture" : nullptr;
    if (size & 32) {
        std::ostringstream os;
        if (password) {
            tag_VYR_STORAGE* root = VYR_2OLEopen(in.c_str());
            if (root) {
                GetText2StreamWithErrCallback(root, &os, &ti, &di, nullptr, nullptr);
                VYR_2OLEclose(root);
            }
        } else {
            GetTextStreamWithErrCallback(in.c_str(), &os, &ti, &di, nullptr);
        }
    } else if (password) {
        GetText3WithErrCallback(in.c_str(), out.c_str(), &ti, &di, password, nullptr);
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
    }
    if (size & 64) {
        VYR_PROPERTY prop;
        std::memset(&prop, 0, sizeof prop);
        if (password)
            GetProperty1(in.c_str(), &ti, &prop, &di, password);
        else
            GetProperty(in.c_str(), &ti, &prop, &di);
    }
    return 0;
}
