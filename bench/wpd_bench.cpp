// wpd_bench: time and peak memory of the WordPerfect filter's text
// extraction.
//
//   wpd_bench FILE.wpd [RUNS]
//
// The document is made once, for example with
//   python3 filters/wpd/tests/fixtures/make_bench_wpd.py /tmp/bench.wpd
// (about 4,000,000 bytes of text with functions). Every run happens in a
// child process of its own, so that its peak resident size is its own; the
// best of RUNS (default 5) wall-clock times is reported. bench/compare.sh
// measures the same file beside the peer tool.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "wpd_bench", "libvyr_txwpd", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 14007, -1); }, {"wpd2text"});
}
