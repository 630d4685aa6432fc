// pdfform_bench: the PDF engine opening a 2,000-field form and handing out
// its form items.
//
//   pdfform_bench [FIELDS] [RUNS] [PAGES]
//
// The document is built in memory: FIELDS text fields (default 2,000) over
// PAGES pages (default 10), each its own widget with a value, a default appearance and an
// appearance stream that shows the value in /Helv from the form's
// resources. Each run starts from the bytes and times Pdf_FileOpen,
// Pdf_FileBegin (which reads the whole form and runs every appearance
// stream), then for every page Pdf_PageBegin (options 0x330), Pdf_GetContent
// up to the end item, Pdf_PageEnd, and Pdf_FileEnd/Pdf_FileClose. The best
// of RUNS (default 5) is reported with the form items handed out. The
// target is below 200 ms for 2,000 fields.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include "bench_timing.h"
#include "pdf_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string buildForm(int fields, int pages)
{
    std::map<int, std::string> objs;
    const int firstPage = 10, firstField = 10 + 2 * pages;
    std::string kids, list;
    std::vector<std::string> annots(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p)
        kids += std::to_string(firstPage + 2 * p) + " 0 R ";
    for (int i = 0; i < fields; ++i) {
        const int f = firstField + 2 * i, ap = f + 1, page = i % pages;
        const std::string value = "Value of field " + std::to_string(i);
        const int y = 60 + (i / pages) % 700;
        objs[f] = "<< /FT /Tx /T (field" + std::to_string(i) + ") /V (" + value +
                  ") /DA (/Helv 10 Tf 0 g) /Subtype /Widget /Rect [" +
                  std::to_string(50 + 10 * (i % 7)) + " " + std::to_string(y) + " 300 " +
                  std::to_string(y + 12) + "] /P " + std::to_string(firstPage + 2 * page) +
                  " 0 R /AP << /N " + std::to_string(ap) + " 0 R >> >>";
        const std::string body = "/Tx BMC q BT /Helv 10 Tf 2 3 Td (" + value + ") Tj ET Q EMC";
        objs[ap] = "<< /Type /XObject /Subtype /Form /BBox [0 0 250 12] /Resources << /Font << "
                   "/Helv 4 0 R >> >> /Length " +
                   std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
        list += std::to_string(f) + " 0 R ";
        annots[size_t(page)] += std::to_string(f) + " 0 R ";
    }
    objs[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
              " /MediaBox [0 0 612 792] >>";
    objs[3] = "<< /Fields [" + list + "] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>";
    objs[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    for (int p = 0; p < pages; ++p) {
        const int page = firstPage + 2 * p;
        const std::string c = "BT /F1 12 Tf 72 770 Td (Page " + std::to_string(p + 1) + ") Tj ET";
        objs[page] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> "
                     "/Contents " +
                     std::to_string(page + 1) + " 0 R /Annots [" + annots[size_t(p)] + "] >>";
        objs[page + 1] =
            "<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream";
    }
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    for (const auto& kv : objs) {
        at[kv.first] = out.size();
        out += std::to_string(kv.first) + " 0 obj\n" + kv.second + "\nendobj\n";
    }
    const int top = objs.rbegin()->first;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(top + 1) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (int n = 1; n <= top; ++n) {
        auto it = at.find(n);
        if (it == at.end())
            std::snprintf(line, sizeof line, "0000000000 65535 f\r\n");
        else
            std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", it->second);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(top + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int fields = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int pages = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const std::string bytes = buildForm(fields, pages);
    long items = 0;
    int rc = 0;
    const double best = qfbench::bestSeconds(runs, [&] {
        std::istringstream in(bytes);
        PDF_TEXTINFO ti = qfbench::pdfTextInfo();
        PDFHANDLE h = nullptr;
        items = 0;
        rc = qfbench::openPdf(in, &h, ti);
        int count = 0;
        if (rc == 0)
            Pdf_GetPageCount(h, &count);
        for (int p = 1; rc == 0 && p <= count; ++p) {
            int page = p;
            if ((rc = Pdf_PageBegin(h, &page, 0x330)) != 0)
                break;
            PageTD item;
            int index = 0;
            do {
                rc = Pdf_GetContent(h, &item, &index);
                if (item.kind == DER_OVOZOZUZU::PAGEITEM_FORM)
                    ++items;
            } while (rc == 0 && item.kind != DER_OVOZOZUZU::PAGEITEM_PAGE_END &&
                     item.kind != DER_OVOZOZUZU::PAGEITEM_DOC_END);
            Pdf_PageEnd(h);
        }
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
    });
    std::printf("pdfform_bench: %d fields on %d pages, %ld form items, status %d, best of %d: "
                "%.1f ms\n",
                fields, pages, items, rc, runs, best * 1000.0);
    return rc == 0 && items == fields ? 0 : 1;
}
