// ppt_bench: time and peak memory of the PowerPoint filter's text
// extraction, beside catppt (Debian package catdoc) on the same file when
// it is installed.
//
//   ppt_bench FILE.ppt [RUNS]
//
// The presentation is made once with LibreOffice, for example
//   python3 filters/ppt/tests/fixtures/make_bench_ppt.py /tmp/bench.ppt
// (500 slides of titles, bullets, text boxes and notes). Every run happens
// in a child process of its own, so that its peak resident size is its
// own; the best of RUNS (default 5) wall-clock times is reported.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare("ppt_bench", "libvyr_txppt", argc, argv,
                            [](const char* file) { return qfbench::extractToNull(file, 7001, -1); },
                            {"catppt", "-d", "utf-8"});
}
