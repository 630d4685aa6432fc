// jbw_bench, wrt_bench, oas_bench: time and peak memory of one Japanese
// word-processor filter's text extraction (QF_JPWP_BENCH: 0 JBW, 1 WRT,
// 2 OASYS).
//
//   jbw_bench|wrt_bench|oas_bench FILE [RUNS]
//
// The document is made once, for example with
//   python3 filters/jpwp/tests/fixtures/make_fixtures.py --bench jbw /tmp/bench.jtw
// (jbw, wrt or oas: about 2 MB of Japanese text each). Every run happens in
// a child process of its own, so that its peak resident size is its own;
// the best of RUNS (default 5) wall-clock times is reported. No tool reads
// these files, so bench/compare.sh measures the same files beside cat.
#include "bench_support.h"

#if QF_JPWP_BENCH == 0
#define QF_BENCH_NAME "jbw_bench"
#define QF_BENCH_LIB "libvyr_txjbw"
constexpr uint16_t kFormatCode = 9003;
#elif QF_JPWP_BENCH == 1
#define QF_BENCH_NAME "wrt_bench"
#define QF_BENCH_LIB "libvyr_txwrt"
constexpr uint16_t kFormatCode = 23000;
#else
#define QF_BENCH_NAME "oas_bench"
#define QF_BENCH_LIB "libvyr_txoas"
constexpr uint16_t kFormatCode = 10003;
#endif

int main(int argc, char** argv)
{
    return qfbench::compare(
        QF_BENCH_NAME, QF_BENCH_LIB, argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, kFormatCode, 2000); }, {});
}
