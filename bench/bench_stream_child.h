// A filter's stream entry run in a process of its own, into a stream that
// only counts: the benchmarks that measure a child's processor time or
// peak memory over generated packages share it.
#ifndef QF_BENCH_STREAM_CHILD_H
#define QF_BENCH_STREAM_CHILD_H

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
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

// A run of path through dir/libvyr_tx<library>.so's stream entry in a
// child process: what it sent back, and its processor time and peak
// resident size. ok is false when the child gave no result or did not
// exit (a crash).
struct ChildRun {
    bool ok = false;
    StreamRun result = {-1, 0};
    double cpuSeconds = 0;
    long peakKb = 0;
};

inline ChildRun runInChild(const std::string& dir, const char* library, const std::string& path,
                           const TEXTINFO_V5& ti)
{
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        streamInChild(dir, library, path, fds[1], ti);
    }
    close(fds[1]);
    const bool read = pid > 0 && ::read(fds[0], &run.result, sizeof run.result) ==
                                     static_cast<ssize_t>(sizeof run.result);
    close(fds[0]);
    if (pid < 0)
        return run;
    int waited = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    wait4(pid, &waited, 0, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.ok = read && WIFEXITED(waited);
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// runs runs of runInChild: the least processor time and the largest peak
// of them, the last result; it stops at the first run that fails (ok
// false).
inline ChildRun bestOfChildRuns(const std::string& dir, const char* library,
                                const std::string& path, const TEXTINFO_V5& ti, int runs)
{
    ChildRun best;
    for (int run = 0; run < runs; ++run) {
        const ChildRun child = runInChild(dir, library, path, ti);
        best.ok = child.ok;
        best.result = child.result;
        if (!child.ok)
            break;
        if (run == 0 || child.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = child.cpuSeconds;
        if (child.peakKb > best.peakKb)
            best.peakKb = child.peakKb;
    }
    return best;
}

// The output form of the benches that read UTF-8.
inline TEXTINFO_V5 utf8Form()
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    return ti;
}

// streamInChild in UTF-8.
[[noreturn]] inline void streamInChild(const std::string& dir, const char* library,
                                       const std::string& path, int pipe)
{
    streamInChild(dir, library, path, pipe, utf8Form());
}

} // namespace qfbench

#endif
