// dwg2k_bench: time and peak memory of the R2000/R2004 DWG filter's text
// extraction, as dwg_bench measures the R2007/R2010 filter.
//
//   dwg2k_bench FILE.dwg [RUNS]
//
// The drawing is generated, for example
//   python3 filters/dwg/tests/fixtures/gen_dwg2k.py --bench 100000 /tmp/bench2k.dwg
// (an AC1018 drawing of 100,000 texts and multi-line texts, every tenth with
// formatting codes).
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::measureAlone("dwg2k_bench", "libvyr_txdwg2k", argc, argv, 17005, 0);
}
