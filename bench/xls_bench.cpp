// xls_bench: time and peak memory of the Excel filter's text extraction,
// beside xls2csv (Debian package catdoc) on the same file when it is
// installed.
//
//   xls_bench FILE.xls [RUNS]
//
// The workbook is made once, for example with
//   python3 filters/xls/tests/fixtures/make_bench_xls.py /tmp/bench.xls
// (100,000 rows of 10 columns over two sheets, written by LibreOffice).
// Every run happens in a process of its own, so that its peak resident
// size is its own; the best of RUNS (default 5) wall-clock times is
// reported, the runs of the two programs taking turns. The text goes to a
// temporary file (UTF-8, like xls2csv's), removed at the end.
#include "bench_support.h"
#include "filter_exports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int ours(const char* file, const char* out)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 6001;
    di.LangCode = 1000;
    int st = GetTextWithErrCallback(file, out, &ti, &di, nullptr);
    return st == QF_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: xls_bench FILE.xls [RUNS]\n");
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const double mb = announceFile("xls_bench", file);
    if (mb < 0)
        return 1;
    char out[] = "/tmp/xls_bench_out.XXXXXX";
    int fd = mkstemp(out);
    if (fd < 0) {
        std::fprintf(stderr, "xls_bench: no temporary file\n");
        return 1;
    }
    close(fd);

    const std::string exe = findInPath("xls2csv");
    Figures idle, mine, peer;
    // The resident size of a process that only loads the libraries.
    measureChild([] { return 0; }, &idle);
    for (int i = 0; i < runs; ++i) {
        measureChild([&] { return ours(file, out); }, &mine);
        if (!exe.empty())
            measure([&] { return startQuiet(exe, {exe, file}); }, &peer);
    }
    unlink(out);
    if (mine.status != 0) {
        std::fprintf(stderr, "xls_bench: the extraction failed\n");
        return 1;
    }
    printOurs("libvyr_txxls", mine, idle, mb);
    if (exe.empty()) {
        std::printf("xls2csv: not installed\n");
        return 0;
    }
    printPeer("xls2csv", "libvyr_txxls", peer, mine, mb);
    return 0;
}
