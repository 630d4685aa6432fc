// What the filter benchmarks share: a measured run in a process of its
// own (so that its peak resident size is its own), a peer tool looked up
// in PATH and started with its output thrown away.
#ifndef QF_BENCH_SUPPORT_H
#define QF_BENCH_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter_entries.h"
#include "vyr_protocol.h"

extern char** environ;

namespace qfbench {

// The text of file into out through the filter's text entry, UTF-8 output,
// as the dispatcher would call it: 0 on success, else 1.
inline int extractInto(const char* file, const char* out, uint16_t formatCode, int16_t langCode)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = formatCode;
    di.LangCode = langCode;
    const int st = GetTextWithErrCallback(file, out, &ti, &di, nullptr);
    return st == QF_OK ? 0 : 1;
}

// The same into /dev/null.
inline int extractToNull(const char* file, uint16_t formatCode, int16_t langCode)
{
    return extractInto(file, "/dev/null", formatCode, langCode);
}

struct Figures {
    double seconds = 1e30;    // best wall-clock time
    double cpuSeconds = 1e30; // best user + system time
    long maxRssKb = 0;        // largest peak resident size of a run
    int status = 0;
};

// Starts a process with start() and measures it until it ends.
template <class F> bool measure(F&& start, Figures* f)
{
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = start();
    if (pid < 0)
        return false;
    int status = 0;
    struct rusage ru;
    std::memset(&ru, 0, sizeof ru);
    while (wait4(pid, &status, 0, &ru) < 0) {
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    f->seconds = std::min(f->seconds, s);
    const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                       ru.ru_stime.tv_usec / 1e6;
    f->cpuSeconds = std::min(f->cpuSeconds, cpu);
    f->maxRssKb = std::max(f->maxRssKb, static_cast<long>(ru.ru_maxrss));
    f->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

// Runs work() in a forked child and measures it.
template <class F> bool measureChild(F&& work, Figures* f)
{
    return measure(
        [&]() -> pid_t {
            pid_t pid = fork();
            if (pid == 0)
                _exit(work());
            return pid;
        },
        f);
}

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

// Starts exe with args (args[0] is the program) writing to /dev/null.
inline pid_t startPeer(std::vector<std::string> args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Measures ours() (0 on success) RUNS times in forked children beside an
// idle child, then the peer tool (args[0] its name in PATH, the file last)
// when it is installed, one file a process and a batch of files a process,
// and prints the figures. The exit status of main.
template <class F>
int compare(const char* bench, const char* library, int argc, char** argv, F&& ours,
            std::vector<std::string> peer)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", bench);
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    struct stat st;
    if (stat(file, &st) != 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", bench, file);
        return 1;
    }
    const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.2f MB\n", file, mb);

    Figures idle, mine;
    // The resident size and time of a process that only loads the libraries.
    for (int i = 0; i < runs; ++i)
        measureChild([] { return 0; }, &idle);
    for (int i = 0; i < runs; ++i)
        measureChild([&] { return ours(file); }, &mine);
    if (mine.status != 0) {
        std::fprintf(stderr, "%s: the extraction failed\n", bench);
        return 1;
    }
    const double peakMb = mine.maxRssKb / 1024.0;
    const double addedMb = (mine.maxRssKb - idle.maxRssKb) / 1024.0;
    std::printf("%s: %.3f s (%.1f MB/s; CPU %.3f s), peak %.1f MB (%.2f x file; %.1f MB above "
                "an idle process, %.2f x file); an idle process %.3f s (CPU %.3f s)\n",
                library, mine.seconds, mb / mine.seconds, mine.cpuSeconds, peakMb, peakMb / mb,
                addedMb, addedMb / mb, idle.seconds, idle.cpuSeconds);

    if (peer.empty())
        return 0;
    const std::string name = peer[0];
    std::string exe = findInPath(name.c_str());
    if (exe.empty()) {
        std::printf("%s: not installed\n", name.c_str());
        return 0;
    }
    peer[0] = exe;
    peer.push_back(file);
    Figures other;
    for (int i = 0; i < runs; ++i)
        measure([&] { return startPeer(peer); }, &other);
    std::printf("%s: %.3f s (%.1f MB/s; CPU %.3f s), peak %.1f MB; %s is %.2f x as fast "
                "(CPU %.2f x)\n",
                name.c_str(), other.seconds, mb / other.seconds, other.cpuSeconds,
                other.maxRssKb / 1024.0, library, other.seconds / mine.seconds,
                other.cpuSeconds / mine.cpuSeconds);

    // The same file kBatch times in one process each, so that the start of
    // a process (loading, first touches of memory) weighs little: the
    // figures per file.
    constexpr int kBatch = 20;
    Figures mineBatch, otherBatch;
    std::vector<std::string> batch = peer;
    for (int i = 1; i < kBatch; ++i)
        batch.push_back(file);
    for (int i = 0; i < runs; ++i) {
        measureChild(
            [&] {
                int st = 0;
                for (int k = 0; k < kBatch && st == 0; ++k)
                    st = ours(file);
                return st;
            },
            &mineBatch);
        measure([&] { return startPeer(batch); }, &otherBatch);
    }
    std::printf("per file in a batch of %d: %s %.4f s (CPU %.4f s), %s %.4f s (CPU %.4f s); "
                "%s is %.2f x as fast (CPU %.2f x)\n",
                kBatch, library, mineBatch.seconds / kBatch, mineBatch.cpuSeconds / kBatch,
                name.c_str(), otherBatch.seconds / kBatch, otherBatch.cpuSeconds / kBatch, library,
                otherBatch.seconds / mineBatch.seconds,
                otherBatch.cpuSeconds / mineBatch.cpuSeconds);
    return 0;
}

// The text of file into a fresh temporary file through the filter's text
// entry, UTF-8 output: 0 on success, else 1. (A filter removes its output
// when it fails, so the output is never a shared device.)
inline int extractToTemp(const char* file, uint16_t formatCode, int16_t langCode)
{
    char out[] = "/tmp/qf_bench.XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0)
        return 1;
    close(fd);
    const int rc = extractInto(file, out, formatCode, langCode);
    unlink(out);
    return rc;
}

// The main of a benchmark of a filter that no peer tool reads:
//   tool FILE [RUNS]
// the best of RUNS (default 5) extractions, each in a process of its own,
// beside a process that only loads the libraries.
inline int measureAlone(const char* tool, const char* library, int argc, char** argv,
                        uint16_t formatCode, int16_t langCode)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", tool);
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Figures idle, mine;
    for (int i = 0; i < runs; ++i)
        measureChild([] { return 0; }, &idle);
    for (int i = 0; i < runs; ++i)
        measureChild([&] { return extractToTemp(file, formatCode, langCode); }, &mine);
    if (mine.status != 0) {
        std::fprintf(stderr, "%s: the extraction failed\n", tool);
        return 1;
    }
    std::printf("%s: %.3f s (CPU %.3f s), peak %.1f MB; an idle process %.3f s, "
                "peak %.1f MB\n",
                library, mine.seconds, mine.cpuSeconds, mine.maxRssKb / 1024.0, idle.seconds,
                idle.maxRssKb / 1024.0);
    return 0;
}

} // namespace qfbench

#endif
