// pdffonts_bench: one page naming N fonts, each its own object and each
// selected once by the content (N = 25,000, 50,000 and 100,000), read by
// the PDF engine in process. The documents are generated here: no input
// file (bench/make_pdf_many_fonts.py writes the same shape for the host).
//
//   pdffonts_bench [RUNS]   (default: 3 runs of each size)
//
// Each run opens the document and times Pdf_PageBegin (fonts read and
// registered, content run: every Tf resolved), Pdf_GetContent to the end
// item and Pdf_PageEnd. The best of RUNS runs of each size is reported with
// its cost per font; the cost must stay linear: the largest page may cost
// at most twice as much per font as the smallest. The peak resident memory
// of the whole run (the largest page's) is printed too.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include "bench_timing.h"
#include "pdf_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::string document(int count)
{
    const std::string font = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    std::string names, content = "BT 72 720 Td\n";
    for (int i = 0; i < count; ++i) {
        names += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
        content += "/F" + std::to_string(i) + " 9 Tf(w" + std::to_string(i % 10) + ")Tj\n";
    }
    content += "ET\n";
    std::vector<std::string> objs = {
        "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<<" + names +
            ">>>>/Contents 4 0 R>>",
        "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream"};
    objs.resize(objs.size() + size_t(count), font);
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> at;
    for (size_t i = 0; i < objs.size(); ++i) {
        at.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (size_t offset : at) {
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        out += line;
    }
    out += "trailer\n<</Size " + std::to_string(objs.size() + 1) +
           "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int sizes[] = {25000, 50000, 100000};
    double perFont[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::string bytes = document(sizes[k]);
        long items = 0;
        int64_t steps = 0;
        int rc = 0;
        const double best = qfbench::bestSeconds(runs, [&] {
            std::istringstream in(bytes);
            PDF_TEXTINFO ti = qfbench::pdfTextInfo();
            PDFHANDLE h = nullptr;
            rc = qfbench::openPdf(in, &h, ti);
            int page = 1;
            if (rc == 0 && (rc = Pdf_PageBegin(h, &page, 0x330)) == 0) {
                PageTD item;
                int index = 0;
                items = 0;
                do {
                    rc = Pdf_GetContent(h, &item, &index);
                    items += item.kind == 1;
                } while (rc == 0 && item.kind != 254 && item.kind != 255);
                steps = h->fontLookupSteps;
                Pdf_PageEnd(h);
            }
            if (h) {
                Pdf_FileEnd(h);
                Pdf_FileClose(h);
            }
        });
        if (rc != 0) {
            std::fprintf(stderr, "%d fonts: failed with %d\n", sizes[k], rc);
            return 1;
        }
        perFont[k] = best / sizes[k];
        std::printf("pdffonts_bench: %6d fonts (%zu bytes): best of %d runs %8.1f ms, "
                    "%.2f us a font, %ld text items, %lld look-up steps\n",
                    sizes[k], bytes.size(), runs, best * 1000, perFont[k] * 1e6, items,
                    static_cast<long long>(steps));
    }
    const double growth = perFont[2] / perFont[0];
    std::printf("  cost per font, 100,000 against 25,000 fonts: %.2fx (linear: at most 2x)\n",
                growth);
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        std::printf("  peak resident memory: %ld KB\n", usage.ru_maxrss);
    return growth <= 2.0 ? 0 : 1;
}
