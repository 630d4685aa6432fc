// pdftext_bench: the text items of a large LibreOffice-made PDF out of the
// PDF engine, in process, beside pdftotext converting the whole file (a
// process of its own, output thrown away).
//
//   python3 make_pdf_text_fodt.py /tmp/pdftext.fodt        (about 4 MB of text)
//   soffice -env:UserInstallation=file:///tmp/lo-bench --headless \
//           --convert-to pdf --outdir /tmp /tmp/pdftext.fodt
//   pdftext_bench /tmp/pdftext.pdf [RUNS]
//
// Each engine run starts from the file's bytes in memory and times
// Pdf_FileOpen, Pdf_FileBegin, and for every page Pdf_PageBegin (options
// 0x330), Pdf_GetContent to the end item (UTF-8 text items) and
// Pdf_PageEnd, then Pdf_FileEnd and Pdf_FileClose. The best of RUNS
// (default 5) runs of each side is reported with the ratio.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include "bench_input.h"
#include "bench_support.h"
#include "bench_timing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

struct Totals {
    int pages = 0;
    long items = 0;
    long bytes = 0;
    int status = 0;
};

Totals extract(const std::string& bytes)
{
    Totals t;
    std::istringstream in(bytes);
    PDF_TEXTINFO ti;
    std::memset(&ti, 0, sizeof ti);
    ti.version = 1;
    std::strcpy(ti.GroupName, "UTF-8");
    std::strcpy(ti.DefLangName, "English");
    PDFHANDLE h = nullptr;
    int flag = 0;
    int rc = Pdf_FileOpen(&in, &h, &ti, &flag);
    if (rc == 0)
        rc = Pdf_FileBegin(h, nullptr);
    if (rc == 0)
        Pdf_GetPageCount(h, &t.pages);
    for (int p = 1; rc == 0 && p <= t.pages; ++p) {
        int page = p;
        if ((rc = Pdf_PageBegin(h, &page, 0x330)) != 0)
            break;
        PageTD item;
        int index = 0;
        do {
            rc = Pdf_GetContent(h, &item, &index);
            if (item.kind == 1) {
                ++t.items;
                t.bytes += item.content.text.codes.length;
            }
        } while (rc == 0 && item.kind != 254 && item.kind != 255);
        Pdf_PageEnd(h);
    }
    if (h) {
        Pdf_FileEnd(h);
        Pdf_FileClose(h);
    }
    t.status = rc;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bytes;
    if (!loadBenchInput(argc, argv, "pdftext_bench FILE.pdf [RUNS]", bytes))
        return 2;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Totals totals;
    const double ours = qfbench::bestSeconds(runs, [&] { totals = extract(bytes); });
    if (totals.status != 0) {
        std::fprintf(stderr, "failed with %d\n", totals.status);
        return 1;
    }
    std::printf("pdftext_bench: %d pages, %ld text items, %ld bytes of UTF-8 text\n", totals.pages,
                totals.items, totals.bytes);
    std::printf("  engine (in process): best of %d runs %.3f s\n", runs, ours);
    const std::string peer = qfbench::findInPath("pdftotext");
    if (peer.empty()) {
        std::printf("  pdftotext: not installed\n");
        return 0;
    }
    qfbench::Figures f;
    for (int r = 0; r < runs; ++r)
        qfbench::measure([&] { return qfbench::startPeer({peer, argv[1], "/dev/null"}); }, &f);
    std::printf("  pdftotext (whole process): best of %d runs %.3f s\n", runs, f.seconds);
    std::printf("  pdftotext / engine: %.2fx\n", f.seconds / ours);
    return 0;
}
