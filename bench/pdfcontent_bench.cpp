// pdfcontent_bench: how the PDF engine's cost grows with what a document
// asks of its content scanner, over documents made in memory (no files):
//
//   pdfcontent_bench [RUNS]
//
// 1. Drawing content: one page of 1, 2, 4 and 8 MB of path, clipping and
//    colour operators. The time should double with the size (the rate in
//    MB/s stays the same).
// 2. Shared content: 500, 1,000, 2,000 and 4,000 pages whose /Contents is
//    one stream of 1 MB of such operators (the file holds it once). The
//    document interprets at most 100 times its size, at least 256 MB, so
//    the pages read and the time stop growing once that budget binds.
// 3. Long ToUnicode mappings: one page showing 125,000 to 1,000,000 glyphs
//    of a font whose map sends the one code to 256 characters. A code
//    gives at most 32 units and a page at most 8,388,608, so the time and
//    the characters stop growing.
// 4. A text object over many streams: pages whose /Contents is a stream
//    opening a text object, N references to one 1 MB stream of Tm
//    operators and a stream closing it. One page of 25 to 200 references
//    reads at most 16,777,216 tokens (about 43 of them); 5 to 40 pages of
//    30 references share the document's budget (about 8 pages). The time
//    stops growing once the budget binds.
//
// Each run times Pdf_FileOpen, Pdf_FileBegin, every page's Pdf_PageBegin
// (options 0x330), Pdf_GetContent to the end item and Pdf_PageEnd, then
// Pdf_FileEnd and Pdf_FileClose; the best of RUNS (default 3) is printed
// with the pages read and the bytes of text handed out.
// bench/make_pdf_shared_content.py writes files of shapes 2 and 3 for
// measuring the whole filter through the host.
#include "PdfInterface.h"
#include "pdf_bench.h"

#include "bench_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string streamObject(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string drawing(size_t bytes)
{
    std::string s = "BT /F1 12 Tf 72 720 Td (Drawn) Tj ET\n";
    unsigned x = 7;
    while (s.size() < bytes) {
        x = x * 1103515245u + 12345u;
        const unsigned a = (x >> 8) % 600, b = (x >> 16) % 800;
        char op[96];
        std::snprintf(op, sizeof op,
                      "q 0.%u 0.5 0.25 rg %u.5 %u m %u %u l %u %u %u %u re W n S Q\n", a % 10, a, b,
                      b, a, a / 2, b / 2, a / 4, b / 4);
        s += op;
    }
    return s;
}

// Pages 10.. share content object 4; font 3 maps through object 5 when
// given.
std::string document(int pages, const std::string& content, const std::string& toUnicode = "")
{
    std::map<int, std::string> o;
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        o[10 + i] = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
           " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
    o[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" +
           std::string(toUnicode.empty() ? "" : " /ToUnicode 5 0 R") + " >>";
    o[4] = streamObject(content);
    if (!toUnicode.empty())
        o[5] = streamObject(toUnicode);
    return qfbench::assembleObjects(o);
}

// Pages 10.. draw content 4, `refs` times content 5, then content 6.
std::string spanning(int pages, int refs)
{
    std::map<int, std::string> o;
    std::string kids, contents = "[4 0 R ";
    for (int i = 0; i < refs; ++i)
        contents += "5 0 R ";
    contents += "6 0 R]";
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        o[10 + i] = "<< /Type /Page /Parent 2 0 R /Contents " + contents + " >>";
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
           " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
    o[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    o[4] = streamObject("BT /F1 12 Tf 72 700 Td (first) Tj\n");
    std::string moves;
    while (moves.size() < 1000000)
        moves += "1 0 0 1 72 700 Tm\n";
    o[5] = streamObject(moves);
    o[6] = streamObject("(last) Tj ET\n");
    return qfbench::assembleObjects(o);
}

bool run(const char* what, const std::string& bytes, int runs, double megabytes)
{
    qfbench::PagesRead r;
    const double s = qfbench::bestSeconds(runs, [&] { r = qfbench::readPages(bytes); });
    if (r.status != 0) {
        std::fprintf(stderr, "%s: failed with %d\n", what, r.status);
        return false;
    }
    std::printf("  %-34s file %8.2f MB  pages read %5d  text %10lld B  %8.3f s", what,
                double(bytes.size()) / 1e6, r.pages, r.textBytes, s);
    if (megabytes > 0)
        std::printf("  %7.1f MB/s", megabytes / s);
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bool ok = true;
    std::printf("pdfcontent_bench, best of %d runs\ndrawing content, one page:\n", runs);
    for (int mb : {1, 2, 4, 8}) {
        const std::string name = std::to_string(mb) + " MB";
        ok = ok && run(name.c_str(), document(1, drawing(size_t(mb) << 20)), runs, mb * 1.048576);
    }
    std::printf("one 1 MB content stream shared by every page:\n");
    const std::string shared = drawing(size_t(1) << 20);
    for (int pages : {500, 1000, 2000, 4000}) {
        const std::string name = std::to_string(pages) + " pages";
        ok = ok && run(name.c_str(), document(pages, shared), runs, 0);
    }
    std::printf("one code mapped to 256 characters:\n");
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n"
                      "1 beginbfchar <41> <";
    for (int i = 0; i < 256; ++i)
        map += "4E00";
    map += "> endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
    for (int glyphs : {125000, 250000, 500000, 1000000}) {
        std::string content = "BT /F1 1 Tf 1 TL 10 700 Td\n";
        for (int i = 0; i < glyphs / 1000; ++i)
            content += "(" + std::string(1000, 'A') + ") '\n";
        content += "ET\n";
        const std::string name = std::to_string(glyphs) + " glyphs";
        ok = ok && run(name.c_str(), document(1, content, map), runs, 0);
    }
    std::printf("a text object over many streams:\n");
    for (int refs : {25, 50, 100, 200}) {
        const std::string name = "1 page, " + std::to_string(refs) + " references";
        ok = ok && run(name.c_str(), spanning(1, refs), runs, 0);
    }
    for (int pages : {5, 10, 20, 40}) {
        const std::string name = std::to_string(pages) + " pages, 30 references";
        ok = ok && run(name.c_str(), spanning(pages, 30), runs, 0);
    }
    return ok ? 0 : 1;
}
