// doc_bench: time and peak memory of the Word filter's text extraction,
// beside antiword on the same file when antiword is installed.
//
//   doc_bench FILE.doc [RUNS]
//
// The document is made once, for example with
//   python3 filters/doc/tests/fixtures/make_bench_doc.py /tmp/bench.doc
// (about 4,000,000 characters of text), and, for a file written by
// LibreOffice, converted once more with
//   soffice --headless --convert-to 'doc:MS Word 97' --outdir OUT /tmp/bench.doc
// Every run happens in a child process of its own, so that its peak
// resident size is its own; the best of RUNS (default 5) wall-clock times
// is reported. antiword (a Debian package) is looked up in PATH; without it
// only our figures are printed.
#include "bench_support.h"
#include "filter_exports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int ours(const char* file)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 5001;
    di.LangCode = 2000;
    int st = GetTextWithErrCallback(file, "/dev/null", &ti, &di, nullptr);
    return st == QF_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: doc_bench FILE.doc [RUNS]\n");
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const double mb = bench::announceFile("doc_bench", file);
    if (mb < 0)
        return 1;

    using namespace bench;
    Figures idle, mine;
    // The resident size of a process that only loads the libraries.
    measureChild([] { return 0; }, &idle);
    for (int i = 0; i < runs; ++i)
        measureChild([file] { return ours(file); }, &mine);
    if (mine.status != 0) {
        std::fprintf(stderr, "doc_bench: the extraction failed\n");
        return 1;
    }
    printOurs("libvyr_txdoc", mine, idle, mb);

    std::string exe = findInPath("antiword");
    if (exe.empty()) {
        std::printf("antiword: not installed\n");
        return 0;
    }
    Figures aw;
    for (int i = 0; i < runs; ++i)
        measure([&] { return startQuiet(exe, {exe, "-m", "UTF-8.txt", file}); }, &aw);
    printPeer("antiword", "libvyr_txdoc", aw, mine, mb);
    return 0;
}
