// dxf_bench: time and peak memory of the DXF filter's text extraction
// (ordering included) on a generated drawing. No peer tool reads these
// drawings, so only the filter itself is measured.
//
//   dxf_bench FILE.dxf [RUNS]
//
// The drawing is generated, for example
//   python3 filters/dxf/tests/fixtures/make_fixtures.py --bench 20000 /tmp/bench.dxf
// (20,000 texts at scattered positions, every tenth an MTEXT with format
// codes).
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::measureAlone("dxf_bench", "libvyr_txdxf2k", argc, argv, 18005, 1000);
}
