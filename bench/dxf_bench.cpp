// dxf_bench: time and peak memory of the DXF filter's text extraction
// (ordering included) on a generated drawing, beside a process that only
// loads the libraries.
//
//   dxf_bench FILE.dxf [RUNS]
//
// The drawing is generated, for example
//   python3 filters/dxf/tests/fixtures/make_fixtures.py --bench 20000 /tmp/bench.dxf
// (20,000 texts at scattered positions, every tenth an MTEXT with format
// codes). Every run happens in a child process of its own; the best of
// RUNS (default 5) wall-clock times is reported.
#include "bench_support.h"

namespace {

int extractToTemp(const char* file)
{
    char out[] = "/tmp/dxf_bench.XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0)
        return 1;
    close(fd);
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 18005;
    di.LangCode = 1000;
    const int st = GetTextWithErrCallback(file, out, &ti, &di, nullptr);
    unlink(out);
    return st == QF_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dxf_bench FILE [RUNS]\n");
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
        std::fprintf(stderr, "dxf_bench: the extraction failed\n");
        return 1;
    }
    std::printf("libvyr_txdxf2k: %.3f s (CPU %.3f s), peak %.1f MB; an idle process %.3f s, "
                "peak %.1f MB\n",
                mine.seconds, mine.cpuSeconds, mine.maxRssKb / 1024.0, idle.seconds,
                idle.maxRssKb / 1024.0);
    return 0;
}
