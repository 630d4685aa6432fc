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
#include "vyr_protocol.h"

#include <cstdio>

extern "C" int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*,
                                      OleErrCallback);

using namespace qfbench;

namespace {

int ours(const char* file)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = 7001;
    di.LangCode = -1;
    int st = GetTextWithErrCallback(file, "/dev/null", &ti, &di, nullptr);
    return st == QF_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return compare("ppt_bench", "libvyr_txppt", argc, argv, ours, {"catppt", "-d", "utf-8"});
}
