// What the filters' libFuzzer entries share: each input written to a file
// of a private folder, as a host would hand it over, and the caller's
// record chosen by the input's length (so that the input itself stays the
// document): UTF-16 or UTF-8 output, one of four option pairs, a limit.
#ifndef QF_FUZZ_SUPPORT_H
#define QF_FUZZ_SUPPORT_H

#include "filter_entries.h"
#include "vyr_protocol.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace qffuzz {

// The private folder of the process, below $TMPDIR (else /tmp), made on
// first use; it goes with everything in it when the process ends, so that
// replays in every test run leave nothing behind.
class Folder
{
public:
    Folder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ =
            std::string(base && base[0] == '/' ? base : "/tmp") + "/vyr_fuzz.XXXXXX";
        if (mkdtemp(&templ[0]))
            path_ = templ;
    }
    ~Folder()
    {
        if (path_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

private:
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path_;
};

inline const std::string& folder()
{
    static const Folder dir;
    return dir.path();
}

// Writes the input to "in" + ext in the folder; false when it cannot.
inline bool writeInput(const uint8_t* data, size_t size, const char* ext, std::string* in,
                       std::string* out)
{
    if (folder().empty())
        return false;
    *in = folder() + "/in" + ext;
    *out = folder() + "/out.txt";
    FILE* f = std::fopen(in->c_str(), "wb");
    if (!f)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// Converts the input file into the output and removes the output: with the
// password when the input's length has bit 16 set, so that the decrypting
// back end reads it too.
inline void convert(const std::string& in, const std::string& out, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                    size_t size, const char* password)
{
    if (size & 16)
        GetText3WithErrCallback(in.c_str(), out.c_str(), ti, di, password, nullptr);
    else
        GetTextWithErrCallback(in.c_str(), out.c_str(), ti, di, nullptr);
    std::remove(out.c_str());
}

// Converts the input into a stream when the input's length has bit 8 set,
// else into the output file, which is removed afterwards.
inline void convertToFileOrStream(const std::string& in, const std::string& out, TEXTINFO_V5* ti,
                                  VYR_DOCINFO* di, size_t size)
{
    if (size & 8) {
        std::ostringstream os;
        GetTextStreamWithErrCallback(in.c_str(), &os, ti, di, nullptr);
    } else {
        GetTextWithErrCallback(in.c_str(), out.c_str(), ti, di, nullptr);
        std::remove(out.c_str());
    }
}

// options: four pairs of Option and Option1, taken by the input's length.
inline TEXTINFO_V5 textInfoFor(size_t size, const uint32_t (&options)[4][2])
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", (size & 4) ? "UTF-16" : "UTF-8");
    ti.Option = options[size % 4][0];
    ti.Option1 = options[size % 4][1];
    ti.Size = 4096;
    return ti;
}

} // namespace qffuzz

#endif
