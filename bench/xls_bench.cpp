// xls_bench: time and peak memory of the Excel filter's text extraction,
// beside xls2csv (Debian package catdoc) on the same file when it is
// installed.
//
//   xls_bench FILE.xls [RUNS]
//
// The workbook is made once, for example with
//   python3 filters/xls/tests/fixtures/make_bench_xls.py /tmp/bench.xls
// (100,000 rows of 10 columns over two sheets, written by LibreOffice).
// Every run happens in a child process of its own, so that its peak
// resident size is its own; the best of RUNS (default 5) wall-clock times
// is reported.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "xls_bench", "libvyr_txxls", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 6001, 1000); }, {"xls2csv"});
}
