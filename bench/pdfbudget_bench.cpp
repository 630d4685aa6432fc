// pdfbudget_bench: PDFs through the PDF filter's stream entry in every
// output form, each run in a process of its own: the bytes written against
// the document's text budget (100 a byte of the file, at least 64 MB),
// the processor time and the peak resident size.
//
//   python3 bench/make_pdf_content_bounds.py /tmp/b kanji_lines
//   python3 bench/make_pdf_content_bounds.py /tmp/b kanji_lines 1 240000
//   python3 bench/make_pdf_content_bounds.py /tmp/b cut_pages
//   python3 bench/make_pdf_content_bounds.py /tmp/b letter_lines 70 240000
//   pdfbudget_bench [--filters DIR] [--runs RUNS] [--forms utf8,crlf,...]
//                   [--seconds S] FILE.pdf...
//
// The forms: utf8 (LF line ends, as the host writes), crlf (UTF-8 with the
// library's own CR LF), utf16, utf32 and iso2022jp (each with LF line
// ends). --filters measures another build's filters (its lib folder) with
// the same files. The best processor time of RUNS (default 3) and the
// largest peak are printed, and whether that time stays within S seconds
// (default 5: the budget written in any form within 5 s); a run past it
// fails the bench.
#include "bench_stream_child.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Form {
    const char* name;
    const char* set;
    uint32_t option;
};

const Form kForms[] = {
    {"utf8", "UTF-8", QF_OPT_LINEEND_3},
    {"crlf", "UTF-8", 0},
    {"utf16", "UTF-16", QF_OPT_LINEEND_3},
    {"utf32", "UCS-4", QF_OPT_LINEEND_3},
    {"iso2022jp", "ISO-2022-JP", QF_OPT_LINEEND_3},
};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = QF_PLUGIN_DIR;
    std::string forms = "utf8,crlf,utf16,utf32,iso2022jp";
    int runs = 3;
    double limit = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--filters") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--forms") == 0 && i + 1 < argc)
            forms = "," + std::string(argv[++i]) + ",";
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: pdfbudget_bench [--filters DIR] [--runs RUNS] [--forms "
                             "LIST] [--seconds S] FILE.pdf...\n");
        return 2;
    }
    if (forms.front() != ',')
        forms = "," + forms + ",";
    std::printf("%-28s %-10s %12s %12s %7s %9s %7s %9s %7s\n", "file", "form", "written", "budget",
                "within", "cpu s", "in time", "peak MB", "status");
    int failures = 0;
    for (const std::string& path : files) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            ++failures;
            continue;
        }
        const int64_t budget = std::max<int64_t>(int64_t(64) << 20, int64_t(st.st_size) * 100);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        for (const Form& form : kForms) {
            if (forms.find("," + std::string(form.name) + ",") == std::string::npos)
                continue;
            TEXTINFO_V5 ti;
            std::memset(&ti, 0, sizeof ti);
            std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", form.set);
            ti.Option = form.option;
            const qfbench::ChildRun child = qfbench::bestOfChildRuns(dir, "pdf", path, ti, runs);
            if (!child.ok || child.cpuSeconds > limit)
                ++failures;
            const qfbench::StreamRun result = child.result;
            const double best = child.cpuSeconds;
            const long peak = child.peakKb;
            std::printf("%-28s %-10s %12llu %12lld %7s %9.2f %7s %9.1f %7d\n", name.c_str(),
                        form.name, static_cast<unsigned long long>(result.written),
                        static_cast<long long>(budget),
                        int64_t(result.written) <= budget ? "yes" : "NO", best,
                        best <= limit ? "yes" : "NO", peak / 1024.0, result.status);
            std::fflush(stdout);
        }
    }
    return failures ? 1 : 0;
}
