// tx123_bench: time and peak memory of the .123 filter's text extraction,
// beside ssconvert (Debian package gnumeric) on the same file when it is
// installed.
//
//   tx123_bench FILE.123 [RUNS]
//
// The workbook is written with
//   python3 filters/lotus/tests/fixtures/bento.py --bench /tmp/bench.123
// (100,000 cells: labels, numbers in comma, currency, percent and date
// formats, over two sheets). Every run happens in a child process of its
// own; the best of RUNS (default 5) wall-clock times is reported.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "tx123_bench", "libvyr_tx123", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 19100, 1000); },
        {"ssconvert", "--export-type=Gnumeric_stf:stf_csv", "fd://1"});
}
