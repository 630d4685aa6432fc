// pdfdoc_bench: the PDF engine's document interface opening a large
// LibreOffice-made PDF and walking every page's content (the page loop of
// the PDF filter without text output).
//
//   pdfdoc_bench FILE.pdf [RUNS]
//
// Make the document as pdfobj_bench.cpp says (2,000 pages). Each run starts
// from the file's bytes in memory and times Pdf_FileOpen, Pdf_FileBegin,
// and for every page Pdf_PageBegin (options 0x330), Pdf_GetContent to the
// end item and Pdf_PageEnd, then Pdf_FileEnd and Pdf_FileClose. The best of
// RUNS (default 5) runs is reported with the page count and the number of
// text objects met.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include "bench_input.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string bytes;
    if (!loadBenchInput(argc, argv, "pdfdoc_bench FILE.pdf [RUNS]", bytes))
        return 2;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    double best = 1e30;
    int pages = 0;
    long textObjects = 0;
    for (int r = 0; r < runs; ++r) {
        std::istringstream in(bytes);
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, "UTF-8");
        const auto t0 = std::chrono::steady_clock::now();
        PDFHANDLE h = nullptr;
        int flag = 0;
        int rc = Pdf_FileOpen(&in, &h, &ti, &flag);
        if (rc == 0)
            rc = Pdf_FileBegin(h, nullptr);
        pages = 0;
        textObjects = 0;
        if (rc == 0)
            Pdf_GetPageCount(h, &pages);
        for (int p = 1; rc == 0 && p <= pages; ++p) {
            int page = p;
            if ((rc = Pdf_PageBegin(h, &page, 0x330)) != 0)
                break;
            textObjects += h->pageInfo.btCount;
            PageTD item;
            int index = 0;
            do {
                rc = Pdf_GetContent(h, &item, &index);
            } while (rc == 0 && item.kind != 254 && item.kind != 255);
            Pdf_PageEnd(h);
        }
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) {
            std::fprintf(stderr, "failed with %d\n", rc);
            return 1;
        }
        if (s < best)
            best = s;
    }
    std::printf("pdfdoc_bench: %d pages, %ld text objects, best of %d runs: %.3f s\n", pages,
                textObjects, runs, best);
    return 0;
}
