// pdfannots_bench: one page with 1,000 annotations (Text, FreeText,
// Square, Highlight and Link, with texts, some in UTF-16, at scattered
// tops) read and handed out by the PDF engine, in process. The document is
// generated here: no input file.
//
//   pdfannots_bench [RUNS] [COUNT]   (defaults: 5 runs, 1000 annotations)
//
// The document is opened once; each run times Pdf_PageBegin (options
// 0x330: the annotations read, sorted top to bottom), Pdf_GetContent to the
// end item and Pdf_PageEnd. The best of RUNS runs is reported against the
// 100 ms target.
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

namespace {

// Writes the objects in ascending number order and notes the byte offset at which each starts,
// because the cross-reference table must point at the exact position of every "N 0 obj". Body text
// therefore has to be final before it gets here.
std::string assemble(const std::map<int, std::string>& objects)
{
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    int top = 0;
    for (const auto& [n, body] : objects) {
        at[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
        top = std::max(top, n);
    }
    const size_t xref = out.size();
    // The section counts entry 0 as well, hence top + 1: with 1000 annotations the highest object
    // is 1009 and the size is 1010.
    out += "xref\n0 " + std::to_string(top + 1) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (int n = 1; n <= top; ++n) {
        auto it = at.find(n);
        // Numbers absent from the map become free entries, since the table has to run without
        // gaps; document() leaves 6 to 9 unused. Either form fills exactly 20 bytes with its CR
        // LF, the fixed entry length of a classic table.
        std::snprintf(line, sizeof line, "%010zu %05d %c\r\n", it == at.end() ? 0 : it->second,
                      it == at.end() ? 65535 : 0, it == at.end() ? 'f' : 'n');
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(top + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string document(int count)
{
    static const char* const kinds[] = {"Text", "FreeText", "Square", "Highlight", "Link"};
    std::map<int, std::string> objs;
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string content = "BT /F1 12 Tf 72 740 Td (Page text) Tj ET";
    // /Length covers the content alone, not the line feed put before endstream.
    objs[4] =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objs[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    std::string refs;
    for (int i = 0; i < count; ++i) {
        const int n = 10 + i;
        // Multiplying by a number that shares no factor with 700 scatters the tops over 50 to 749
        // without a repeat for 700 annotations, so the page's sort gets unordered input. For i =
        // 1, 7919 % 700 = 219 gives top 269, and left is 20 + 229 = 249, so the box is [249 249
        // 289 269].
        const int top = 50 + (i * 7919) % 700;
        const int left = 20 + (i * 104729) % 500;
        std::string body = "<< /Type /Annot /Subtype /" + std::string(kinds[i % 5]) + " /Rect [" +
                           std::to_string(left) + " " + std::to_string(top - 20) + " " +
                           std::to_string(left + 40) + " " + std::to_string(top) +
                           "] /F 4 /M (D:20240102030405Z) /C [1 1 0] ";
        // The leading FEFF is the byte order mark that makes this hex string UTF-16BE; the other
        // branch stays a plain literal string.
        if (i % 3 == 0)
            body += "/Contents <FEFF004E006F0074006500200023" +
                    std::string(i % 2 ? "0031" : "0032") + "00E9>";
        else
            body += "/Contents (Annotation number " + std::to_string(i) + " with some text)";
        body += " /T (Reviewer) >>";
        objs[n] = body;
        refs += std::to_string(n) + " 0 R ";
    }
    // Built last because /Annots needs the finished reference list; the map still puts object 3 in
    // its numeric place.
    objs[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
              "5 0 R >> >> /Contents 4 0 R /Annots [" +
              refs + "] >>";
    return assemble(objs);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so at least one run and one
    // annotation remain.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const std::string bytes = document(count);
    std::istringstream in(bytes);
    PDF_TEXTINFO ti = qfbench::pdfTextInfo();
    PDFHANDLE h = nullptr;
    int rc = qfbench::openPdf(in, &h, ti);
    if (rc != 0) {
        std::fprintf(stderr, "open failed with %d\n", rc);
        return 1;
    }
    long items = 0;
    const double best = qfbench::bestSeconds(runs, [&] {
        int page = 1;
        // Reset per run, so the printed figure is one page's count and not the sum over the runs.
        items = 0;
        // Unlike qfbench::readPages, a cut page counts as a failure here: a time for part of the
        // annotations would not be comparable.
        if ((rc = Pdf_PageBegin(h, &page, 0x330)) != 0)
            return;
        PageTD item;
        int index = 0;
        do {
            rc = Pdf_GetContent(h, &item, &index);
            if (item.kind == 4)
                ++items;
        } while (rc == 0 && item.kind != 254 && item.kind != 255);
        Pdf_PageEnd(h);
    });
    Pdf_FileEnd(h);
    Pdf_FileClose(h);
    if (rc != 0) {
        std::fprintf(stderr, "failed with %d\n", rc);
        return 1;
    }
    std::printf("pdfannots_bench: one page, %d annotations, %ld annotation items\n", count, items);
    std::printf("  page begin, items, page end: best of %d runs %.1f ms (target 100 ms)\n", runs,
                best * 1000);
    // The exit status follows the unrounded time, so 99.96 ms prints as 100.0 and still passes.
    return best < 0.1 ? 0 : 1;
}
