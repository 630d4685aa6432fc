// textfilters_bench: throughput of the plain-text and HTML filters.
//
//   textfilters_bench text FILE.txt [RUNS]
//       the plain-text filter converting FILE (Option1 0x10000) into UTF-16,
//       timed inside this process around the entry call: MB of input per
//       second, best of RUNS (default 5)
//   textfilters_bench html FILE.html [RUNS]
//       the HTML filter writing FILE's text as UTF-8, each run in a child
//       process of its own, beside html2text (a Debian package, looked up in
//       PATH) on the same file; best of RUNS wall-clock times, runs of the
//       two interleaved
//
// The files are made once, for example with
//   python3 filters/text/tests/fixtures/make_bench_text.py /tmp/bench.txt
//   python3 filters/html/tests/fixtures/make_bench_page.py /tmp/bench.html
// (about 4 MiB each). Both plug-ins export the same entry names, so they
// are loaded with dlopen from the build's library folder.
#include "bench_support.h"
#include "vyr_protocol.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

PFN_GetTextWithErrCallback loadEntry(const char* library)
{
    std::string path = std::string(QF_BENCH_LIBDIR) + "/" + library;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "textfilters_bench: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(h, "GetTextWithErrCallback"));
}

TEXTINFO_V5 textInfo(const char* set, uint32_t option1)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "English");
    ti.bBigEndian = 1;
    ti.Option1 = option1;
    return ti;
}

int runText(PFN_GetTextWithErrCallback entry, const char* file)
{
    TEXTINFO_V5 ti = textInfo("UTF-16", 0x10000);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.LangCode = 2000;
    return entry(file, "/dev/null", &ti, &di, nullptr);
}

int runHtml(PFN_GetTextWithErrCallback entry, const char* file)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", 0);
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 1000;
    di.LangCode = 2000;
    return entry(file, "/dev/null", &ti, &di, nullptr);
}

int benchText(const char* file, double mb, int runs)
{
    PFN_GetTextWithErrCallback entry = loadEntry("libvyr_txtext.so");
    if (!entry)
        return 1;
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto begin = Clock::now();
        int st = runText(entry, file);
        double s = std::chrono::duration<double>(Clock::now() - begin).count();
        if (st != QF_OK) {
            std::fprintf(stderr, "textfilters_bench: the conversion failed with %d\n", st);
            return 1;
        }
        best = std::min(best, s);
    }
    std::printf("libvyr_txtext, UTF-8 to UTF-16: %.4f s, %.1f MB/s\n", best, mb / best);
    return 0;
}

int benchHtml(const char* file, double mb, int runs)
{
    PFN_GetTextWithErrCallback entry = loadEntry("libvyr_txhtml.so");
    if (!entry)
        return 1;
    double inProcess = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto begin = Clock::now();
        if (runHtml(entry, file) != QF_OK) {
            std::fprintf(stderr, "textfilters_bench: the extraction failed\n");
            return 1;
        }
        inProcess =
            std::min(inProcess, std::chrono::duration<double>(Clock::now() - begin).count());
    }
    const std::string peer = qfbench::findInPath("html2text");
    qfbench::Figures ours, theirs;
    for (int i = 0; i < runs; ++i) {
        qfbench::measureChild([&] { return runHtml(entry, file) == QF_OK ? 0 : 1; }, &ours);
        if (ours.status != 0) {
            std::fprintf(stderr, "textfilters_bench: the extraction failed in a child\n");
            return 1;
        }
        if (!peer.empty())
            qfbench::measure(
                [&] {
                    return qfbench::startPeer({peer, "-utf8", "-nobs", file});
                },
                &theirs);
    }
    std::printf("libvyr_txhtml: %.4f s in a child process (%.1f MB/s), %.4f s inside the "
                "process\n",
                ours.seconds, mb / ours.seconds, inProcess);
    if (peer.empty()) {
        std::printf("html2text: not installed\n");
        return 0;
    }
    std::printf("html2text: %.4f s (%.1f MB/s); libvyr_txhtml is %.2f x as fast\n", theirs.seconds,
                mb / theirs.seconds, theirs.seconds / ours.seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "html") != 0)) {
        std::fprintf(stderr, "usage: textfilters_bench text|html FILE [RUNS]\n");
        return 2;
    }
    const char* file = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    struct stat st;
    if (stat(file, &st) != 0) {
        std::fprintf(stderr, "textfilters_bench: cannot read %s\n", file);
        return 1;
    }
    const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.2f MB\n", file, mb);
    return std::strcmp(argv[1], "text") == 0 ? benchText(file, mb, runs)
                                             : benchHtml(file, mb, runs);
}
