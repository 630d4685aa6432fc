// kswps_bench: time and peak memory of the WPS filter's text extraction.
//
//   kswps_bench FILE.wps [RUNS]
//
// The document is made once, for example with
//   python3 filters/kswps/tests/fixtures/make_fixtures.py --bench 20000 /tmp/bench.wps
// (20,000 paragraphs, about 1,750,000 characters, with notes and a table).
// Every run happens in a child process of its own, so that its peak
// resident size is its own; the best of RUNS (default 5) wall-clock times
// is reported. No tool reads these files, so bench/compare.sh measures the
// same file beside cat.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "kswps_bench", "libvyr_txkswps", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 21005, 3000); }, {});
}
