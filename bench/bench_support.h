// Helpers of the benchmark programs: measuring a run in a process of its
// own (wall-clock time and peak resident size), and starting a peer tool.
#ifndef VYR_BENCH_SUPPORT_H
#define VYR_BENCH_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Figures {
    double seconds = 1e30; // best wall-clock time
    long maxRssKb = 0;     // largest peak resident size of a run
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

// Starts exe with args (args[0] is the program), its output thrown away.
inline pid_t startQuiet(const std::string& exe, std::vector<std::string> args)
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
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The file's size in MB, printed as the first line of the report; -1
// (with a message) when the file cannot be examined.
inline double announceFile(const char* program, const char* file)
{
    struct stat st;
    if (stat(file, &st) != 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, file);
        return -1;
    }
    const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.2f MB\n", file, mb);
    return mb;
}

// The line of the filter's own figures: best time, throughput, peak
// resident size, and the part of it above a process that only loaded the
// libraries (idle).
inline void printOurs(const char* library, const Figures& mine, const Figures& idle, double mb)
{
    const double peakMb = mine.maxRssKb / 1024.0;
    const double addedMb = (mine.maxRssKb - idle.maxRssKb) / 1024.0;
    std::printf("%s: %.3f s (%.1f MB/s), peak %.1f MB (%.2f x file; %.1f MB above an idle "
                "process, %.2f x file)\n",
                library, mine.seconds, mb / mine.seconds, peakMb, peakMb / mb, addedMb,
                addedMb / mb);
}

// The line of a peer tool's figures against the filter's.
inline void printPeer(const char* tool, const char* library, const Figures& peer,
                      const Figures& mine, double mb)
{
    std::printf("%s: %.3f s (%.1f MB/s), peak %.1f MB; %s is %.2f x as fast\n", tool, peer.seconds,
                mb / peer.seconds, peer.maxRssKb / 1024.0, library, peer.seconds / mine.seconds);
}

} // namespace bench

#endif
