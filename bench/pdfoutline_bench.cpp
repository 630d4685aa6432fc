// pdfoutline_bench: the PDF engine's document set-up over an outline of
// 10,000 items (100 chapters of 99 sections each), every item with a title,
// a destination and, on every other item, a URI action.
//
//   pdfoutline_bench [ITEMS] [RUNS]
//
// The document is made in memory: one page and the outline, so that the
// set-up's time is the outline's. Each run times Pdf_FileOpen (the bytes
// and the cross-reference table) and Pdf_FileBegin (which reads the outline
// table); the best of RUNS (default 5) runs of both together and of
// Pdf_FileBegin alone are reported with the number of entries read. The
// target is below 100 ms for 10,000 items.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string makeDocument(int items)
{
    const int chapters = items >= 100 ? 100 : 1;
    const int perChapter = items / chapters - 1;
    std::map<int, std::string> objs;
    objs[1] = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    const int first = 10;
    auto chapterNum = [&](int c) { return first + c * (perChapter + 1); };
    objs[4] = "<< /Type /Outlines /First " + std::to_string(chapterNum(0)) + " 0 R /Last " +
              std::to_string(chapterNum(chapters - 1)) + " 0 R /Count " + std::to_string(chapters) +
              " >>";
    for (int c = 0; c < chapters; ++c) {
        const int num = chapterNum(c);
        std::string o = "<< /Title (Chapter " + std::to_string(c + 1) + ") /Parent 4 0 R";
        if (c > 0)
            o += " /Prev " + std::to_string(chapterNum(c - 1)) + " 0 R";
        if (c + 1 < chapters)
            o += " /Next " + std::to_string(chapterNum(c + 1)) + " 0 R";
        if (perChapter > 0)
            o += " /First " + std::to_string(num + 1) + " 0 R /Last " +
                 std::to_string(num + perChapter) + " 0 R /Count " + std::to_string(perChapter);
        o += " /Dest [3 0 R /XYZ 0 700 0] >>";
        objs[num] = o;
        for (int s = 1; s <= perChapter; ++s) {
            const int n = num + s;
            std::string i = "<< /Title (Section " + std::to_string(c + 1) + "." +
                            std::to_string(s) + ") /Parent " + std::to_string(num) + " 0 R";
            if (s > 1)
                i += " /Prev " + std::to_string(n - 1) + " 0 R";
            if (s < perChapter)
                i += " /Next " + std::to_string(n + 1) + " 0 R";
            if (s % 2)
                i += " /A << /S /URI /URI (http://example.com/" + std::to_string(n) + ") >>";
            else
                i += " /Dest [3 0 R /FitH 500]";
            objs[n] = i + " >>";
        }
    }
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    for (const auto& kv : objs) {
        at[kv.first] = out.size();
        out += std::to_string(kv.first) + " 0 obj\n" + kv.second + "\nendobj\n";
    }
    const int max = objs.rbegin()->first;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f\r\n";
    for (int n = 1; n <= max; ++n) {
        char line[32];
        auto it = at.find(n);
        std::snprintf(line, sizeof line, "%010zu 00000 %c\r\n", it == at.end() ? 0 : it->second,
                      it == at.end() ? 'f' : 'n');
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(max + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string bytes = makeDocument(items);
    double best = 1e30, bestBegin = 1e30;
    size_t entries = 0;
    for (int r = 0; r < runs; ++r) {
        std::istringstream in(bytes);
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        ti.bBigEndian = 1;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, "English");
        const auto t0 = std::chrono::steady_clock::now();
        PDFHANDLE h = nullptr;
        int flag = 0;
        int rc = Pdf_FileOpen(&in, &h, &ti, &flag);
        const auto t1 = std::chrono::steady_clock::now();
        if (rc == 0)
            rc = Pdf_FileBegin(h, nullptr);
        const auto t2 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t2 - t0).count();
        const double b = std::chrono::duration<double>(t2 - t1).count();
        if (b < bestBegin)
            bestBegin = b;
        entries = h ? h->outlineTbl.size() : 0;
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
        if (rc != 0) {
            std::fprintf(stderr, "failed with %d\n", rc);
            return 1;
        }
        if (s < best)
            best = s;
    }
    std::printf("pdfoutline_bench: %zu outline entries (%d items asked), %zu bytes, best of %d "
                "runs: open and set-up %.1f ms, set-up (Pdf_FileBegin) %.1f ms\n",
                entries, items, bytes.size(), runs, best * 1000, bestBegin * 1000);
    return 0;
}
