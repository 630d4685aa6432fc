// txwk4_bench: time and peak memory of the WK4 filter's text extraction,
// beside ssconvert (Debian package gnumeric) on the same file when it is
// installed.
//
//   txwk4_bench FILE.wk4 [RUNS]
//
// The workbook is written with
//   python3 filters/lotus/tests/fixtures/wk4.py --bench /tmp/bench.wk4
// (100,000 cells: labels, numbers in fixed, currency, percent and date
// formats, over two sheets). Every run happens in a child process of its
// own; the best of RUNS (default 5) wall-clock times is reported.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "txwk4_bench", "libvyr_txwk4", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 19004, 1000); },
        {"ssconvert", "--export-type=Gnumeric_stf:stf_csv", "fd://1"});
}
