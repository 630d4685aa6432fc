// Helpers of the benchmark programs.
#ifndef QF_BENCH_UTIL_H
#define QF_BENCH_UTIL_H

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qfbench {

// The full path of a program found in PATH, or "" when it is not installed.
inline std::string findInPath(const char* name)
{
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

} // namespace qfbench

#endif
