// Helpers of the filters' libFuzzer entries: each input is written to a file
// in a folder of the process's own, which the entry then converts as a host
// would.
#ifndef VYR_FUZZ_INPUT_H
#define VYR_FUZZ_INPUT_H

#include "filter_exports.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzinput {

// The folder of the process's inputs, made on first use ("/tmp/vyr_<tag>_fuzz.XXXXXX").
inline const std::string& folder(const char* tag)
{
    static const std::string dir = [tag] {
        std::string tmpl = std::string("/tmp/vyr_") + tag + "_fuzz.XXXXXX";
        const char* made = mkdtemp(&tmpl[0]);
        return made ? tmpl : std::string("/tmp");
    }();
    return dir;
}

// Writes the input to path; false when the file cannot be made.
inline bool write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

} // namespace fuzzinput

#endif
