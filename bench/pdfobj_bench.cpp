// pdfobj_bench: the PDF engine's object layer opening a large
// LibreOffice-made PDF and reading every page object.
//
//   pdfobj_bench FILE.pdf [RUNS]
//
// The document is made once, for example with
//   python3 bench/make_pdf_pages_fodt.py /tmp/pages2000.fodt 2000
//   soffice -env:UserInstallation=file:///tmp/lo-pdfobj-bench --headless
//           --convert-to pdf --outdir /tmp /tmp/pages2000.fodt
// Each run starts from the file's bytes in memory, as the PDF filter hands
// them to the engine, and times: loading them into the engine, the header
// check, the cross-reference data, following /Root through the page tree,
// and reading every page object's dictionary to its "endobj". The best of
// RUNS (default 10) runs is reported with the page count.
#include "pdfobj_harness.h"

#include "bench_input.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string bytes;
    if (!loadBenchInput(argc, argv, "pdfobj_bench FILE.pdf [RUNS]", bytes))
        return 2;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    double best = 1e30;
    size_t pageCount = 0, dictBytes = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        pdftest::PdfDoc doc(bytes);
        if (doc.status() != 0) {
            std::fprintf(stderr, "open failed: %d\n", doc.status());
            return 1;
        }
        std::vector<DER_OVOZOZUZU::objrTDEx> pages;
        if (doc.pages(pages) != 0) {
            std::fprintf(stderr, "page tree not read\n");
            return 1;
        }
        size_t total = 0;
        std::string text;
        for (const auto& p : pages) {
            if (doc.objectText(p, text) != 0) {
                std::fprintf(stderr, "page object %d not read\n", p.objNum);
                return 1;
            }
            total += text.size();
        }
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
        pageCount = pages.size();
        dictBytes = total;
    }
    std::printf("%s: %zu bytes, %zu pages, %zu bytes of page dictionaries\n", argv[1], bytes.size(),
                pageCount, dictBytes);
    std::printf("open and read every page object: best of %d runs %.2f ms\n", runs, best);
    return 0;
}
