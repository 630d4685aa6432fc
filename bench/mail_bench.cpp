// mail_bench: extraction time of the MIME mail filter on one message.
//
//   mail_bench FILE.eml [RUNS]
//
// The message is made once with
//   python3 filters/eml/tests/fixtures/make_bench_eml.py /tmp/bench.eml
// (about 10 MB: a 3 MB quoted-printable UTF-8 body and a 5 MB base64
// attachment), or, for a message of many parts, with
//   python3 bench/make_many_attachments.py 10000 /tmp/many
// (/tmp/many_text.eml: 10,000 text parts, whose text is held in memory:
// 34 s on a loaded machine, 4.2 s of CPU, when each took a temporary file;
// 21 ms since). The libraries are loaded and warmed by one run; then the
// best of RUNS (default 5) in-process runs is reported, first with the
// attachment decoded and left alone (Option1 0), then decoded and handed to
// the dispatcher (Option1 0x2, with 0x10 so that a format no filter reads
// does not end the call). The CPU time (user and system) is given beside
// the wall time: on a loaded machine it is the steadier figure. Peak
// resident size is the process's.
#include "vyr_protocol.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*,
                                      OleErrCallback);

namespace {

double cpuSeconds()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int extractOnce(const char* file, uint32_t option1, double* seconds, double* cpu)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "English");
    ti.Option1 = option1;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 3000;
    const double cpuBegin = cpuSeconds();
    auto begin = std::chrono::steady_clock::now();
    int st = GetTextWithErrCallback(file, "/dev/null", &ti, &di, nullptr);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    *cpu = cpuSeconds() - cpuBegin;
    return st;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mail_bench FILE.eml [RUNS]\n");
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    struct stat sb;
    if (stat(file, &sb) != 0) {
        std::fprintf(stderr, "mail_bench: cannot read %s\n", file);
        return 1;
    }
    const double mb = static_cast<double>(sb.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.2f MB\n", file, mb);
    for (uint32_t option1 : {0u, 0x12u}) {
        double s = 0, cpu = 0, best = 1e30, bestCpu = 1e30;
        int st = extractOnce(file, option1, &s, &cpu); // warm-up: libraries, page cache
        for (int i = 0; i < runs; ++i) {
            st = extractOnce(file, option1, &s, &cpu);
            best = std::min(best, s);
            bestCpu = std::min(bestCpu, cpu);
        }
        std::printf("libvyr_txeml, Option1 0x%X: %.1f ms (%.1f MB/s), CPU %.1f ms, status %d\n",
                    option1, best * 1000.0, mb / best, bestCpu * 1000.0, st);
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident size: %.1f MB\n", ru.ru_maxrss / 1024.0);
    return 0;
}
