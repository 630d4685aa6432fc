// A filter's stream entry run in a process of its own, into a stream that
// only counts: the benchmarks that measure a child's processor time or
// peak memory over generated packages share it.
#ifndef QF_BENCH_STREAM_CHILD_H
#define QF_BENCH_STREAM_CHILD_H

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include "vyr_protocol.h"

namespace qfbench {

// What the child sends back through its pipe.
struct StreamRun {
    int status;
    uint64_t written;
};

class CountingBuf : public std::streambuf
{
public:
    uint64_t size = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        size += static_cast<uint64_t>(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        ++size;
        return c;
    }
};

// In the child: path through dir/libvyr_tx<library>.so's stream entry in
// the output form ti gives, the StreamRun written to pipe, and the process
// ends.
[[noreturn]] inline void streamInChild(const std::string& dir, const char* library,
                                       const std::string& path, int pipe, TEXTINFO_V5 ti)
{
    StreamRun result = {-1, 0};
    const std::string lib = dir + "/libvyr_tx" + library + ".so";
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<PFN_GetTextStreamWithErrCallback>(
                              dlsym(handle, "GetTextStreamWithErrCallback"))
                        : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%s: %s\n", lib.c_str(), dlerror());
    } else {
        CountingBuf counted;
        std::ostream os(&counted);
        result.status = entry(path.c_str(), &os, &ti, nullptr, nullptr);
        result.written = counted.size;
    }
    if (write(pipe, &result, sizeof result) != sizeof result)
        _exit(2);
    _exit(0);
}

// The same in UTF-8.
[[noreturn]] inline void streamInChild(const std::string& dir, const char* library,
                                       const std::string& path, int pipe)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    streamInChild(dir, library, path, pipe, ti);
}

} // namespace qfbench

#endif
