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

int main(int argc, char** argv)
{
    return qfbench::measureAlone("dwg_bench", "libvyr_txdwg2010", argc, argv, 17006, 0);
}
