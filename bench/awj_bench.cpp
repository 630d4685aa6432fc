// awj_bench: time and peak memory of the integrated-document filters' text
// extraction (the AWJ build; both builds share the reader).
//
//   awj_bench FILE.awj [RUNS]
//
// The document is made once, for example with
//   python3 filters/awj/tests/fixtures/make_fixtures.py --bench 20000 /tmp/bench.awj
// (a sheet of 20,000 rows of three cells: a text, a number and a longer
// text, written through the table writer). Every run happens in a child
// process of its own, so that its peak resident size is its own; the best
// of RUNS (default 5) wall-clock times is reported. No tool reads these
// files, so bench/compare.sh measures the same file beside cat.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "awj_bench", "libvyr_txawj", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 22100, 2000); }, {});
}
