// dwg_bench: time and peak memory of the DWG filter's text extraction. No
// peer tool reads these drawings, so only the filter itself is measured.
//
//   dwg_bench FILE.dwg [RUNS]
//
// The drawing is generated, for example
//   python3 filters/dwg/tests/fixtures/gen_dwg.py --bench 100000 /tmp/bench.dwg
// (100,000 texts and multi-line texts, every tenth with formatting codes).
// Every run happens in a child process of its own, so that its peak
// resident size is its own; the best of RUNS (default 5) wall-clock times
// is reported, beside a process that only loads the libraries.
#include "bench_support.h"

namespace {

int extractToTemp(const char* file)
{
    char out[] = "/tmp/dwg_bench.XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0)
        return 1;
    close(fd);
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 17006;
    const int st = GetTextWithErrCallback(file, out, &ti, &di, nullptr);
    unlink(out);
    return st == QF_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dwg_bench FILE [RUNS]\n");
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qfbench::Figures idle, mine;
    for (int i = 0; i < runs; ++i)
        qfbench::measureChild([] { return 0; }, &idle);
    for (int i = 0; i < runs; ++i)
        qfbench::measureChild([&] { return extractToTemp(file); }, &mine);
    if (mine.status != 0) {
        std::fprintf(stderr, "dwg_bench: the extraction failed\n");
        return 1;
    }
    std::printf("libvyr_txdwg2010: %.3f s (CPU %.3f s), peak %.1f MB; an idle process %.3f s, "
                "peak %.1f MB\n",
                mine.seconds, mine.cpuSeconds, mine.maxRssKb / 1024.0, idle.seconds,
                idle.maxRssKb / 1024.0);
    return 0;
}
