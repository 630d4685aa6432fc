// xdw_bench: time and peak memory of the DocuWorks filter's text extraction
// (the version-7 build).
//
//   xdw_bench FILE.xdw [RUNS]
//
// The document is made once, for example with
//   python3 filters/xdw/tests/fixtures/make_fixtures.py --bench /tmp/bench.xdw
// (100 pages, each with a record string and a metafile of 20 lines; the
// target is under 100 ms). Every run happens in a child process of its own,
// so that its peak resident size is its own; the best of RUNS (default 5)
// wall-clock times is reported, beside cat reading the file (no peer tool
// reads DocuWorks); bench/compare.sh measures the same file.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "xdw_bench", "libvyr_txxdw7", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 12007, -1); }, {"cat"});
}
