// pdfxform_bench: what drawing forms again and again costs the PDF engine,
// over documents made in memory (no files):
//
//   pdfxform_bench [RUNS] [PAGES] [DRAWS]
//
// 1. Names by draws: PAGES pages (default 20), each drawing DRAWS times
//    (default 4,096) a form that shows a line of text and names 1,000,
//    5,000, 10,000 and 50,000 XObjects in its resources. A form's
//    dictionary is read once per document, so the time per draw stays the
//    same however many names the form has.
// 2. Nested forms: 250, 500 and 1,000 pages, each drawing the first of
//    13, 24 and 40 forms that each draw the next twice, the last holding
//    an empty text object and a path, then a line of its own. Past the
//    tenth the forms run from a queue instead of nesting. The forms show
//    no glyph and are known to once the first page is read: the time per
//    page stays the same however deep the chain and however many the
//    pages, and every page's line is there.
// 3. Shared drawing: 100, 200 and 400 pages whose /Contents are one stream
//    of 1 MB of paths shared by all and a line of the page's own. The
//    shared stream shows no text and leaves the state as it found it, so
//    it runs once per document: every page's line is there, and the time
//    per page stays the same.
//
// Each run times Pdf_FileOpen, Pdf_FileBegin, every page's Pdf_PageBegin
// (options 0x330), Pdf_GetContent to the end item and Pdf_PageEnd, then
// Pdf_FileEnd and Pdf_FileClose; the best of RUNS (default 3) is printed
// with the pages read whole and the bytes of text handed out.
#include "PdfInterface.h"
#include "pdf_bench.h"

#include "bench_timing.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string streamObject(const std::string& data, const std::string& extra = "")
{
    return "<< " + extra + "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

const char kForm[] = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] ";

// Objects 1 to 4 (catalog, page tree, font, image) and pages from 100 on,
// each page p drawing content(p); the caller adds objects 5 to 99.
void pages(std::map<int, std::string>& o, int count, const std::string& pageExtra,
           std::string (*content)(int))
{
    std::string kids;
    for (int p = 0; p < count; ++p) {
        const int page = 100 + 2 * p;
        kids += std::to_string(page) + " 0 R ";
        o[page] = "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Contents " +
                  std::to_string(page + 1) + " 0 R >>";
        o[page + 1] = streamObject(content(p));
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
           " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
    o[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    o[4] = streamObject("\x7f", "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                "/BitsPerComponent 8 /ColorSpace /DeviceGray ");
}

int g_draws = 4096;

std::string drawsOfForm(int)
{
    std::string s;
    for (int i = 0; i < g_draws; ++i)
        s += "/Fm Do\n";
    return s;
}

std::string namesByDraws(int count, int names)
{
    std::map<int, std::string> o;
    pages(o, count, "/Resources << /XObject << /Fm 5 0 R >> >>", drawsOfForm);
    std::string xobjects;
    for (int i = 0; i < names; ++i)
        xobjects += "/Im" + std::to_string(i) + " 4 0 R ";
    o[5] = streamObject("BT /F1 10 Tf 72 700 Td (Form line) Tj ET /Im3 Do",
                        std::string(kForm) + "/Resources << /Font << /F1 3 0 R >> /XObject << " +
                            xobjects + ">> >> ");
    return qfbench::assembleObjects(o);
}

std::string pageLine(int p)
{
    return "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + ") Tj ET\n";
}

std::string drawsNested(int p)
{
    return "/N0 Do\n" + pageLine(p);
}

int g_levels = 13;

std::string nested(int count)
{
    const int kLevels = g_levels;
    std::map<int, std::string> o;
    std::string names;
    for (int i = 0; i < kLevels; ++i)
        names += "/N" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
    // The pages name the chain's first form alone: each name of a page's
    // resources is registered for the page, which is not what is measured.
    pages(o, count, "/Resources << /Font << /F1 3 0 R >> /XObject << /N0 10 0 R >> >>",
          drawsNested);
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = "/N" + std::to_string(i + 1);
        const std::string body =
            i + 1 < kLevels ? next + " Do " + next + " Do" : std::string("BT ET 10 20 m 30 40 l S");
        o[10 + i] = streamObject(body, std::string(kForm) + "/Resources << /XObject << " + names +
                                           ">> >> ");
    }
    return qfbench::assembleObjects(o);
}

std::string sharedDocument(int count)
{
    std::map<int, std::string> o;
    std::string paths;
    unsigned x = 7;
    while (paths.size() < 1000000) {
        x = x * 1103515245u + 12345u;
        const unsigned a = (x >> 8) % 600, b = (x >> 16) % 800;
        char op[96];
        std::snprintf(op, sizeof op,
                      "q 0.%u 0.5 0.25 rg %u.5 %u m %u %u l %u %u %u %u re W n S Q\n", a % 10, a, b,
                      b, a, a / 2, b / 2, a / 4, b / 4);
        paths += op;
    }
    o[5] = streamObject(paths);
    std::string kids;
    for (int p = 0; p < count; ++p) {
        const int page = 100 + 2 * p;
        kids += std::to_string(page) + " 0 R ";
        o[page] = "<< /Type /Page /Parent 2 0 R /Contents [5 0 R " + std::to_string(page + 1) +
                  " 0 R] >>";
        o[page + 1] = streamObject(pageLine(p));
    }
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
           " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
    o[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return qfbench::assembleObjects(o);
}

qfbench::PagesRead timed(const std::string& bytes, int runs, double& seconds)
{
    qfbench::PagesRead r;
    seconds = qfbench::bestSeconds(runs, [&] { r = qfbench::readPages(bytes); });
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int pageCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    g_draws = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4096;
    int failed = 0;

    std::printf("1. names by draws: %d pages x %d draws of a form\n", pageCount, g_draws);
    for (const int names : {1000, 5000, 10000, 50000}) {
        const std::string doc = namesByDraws(pageCount, names);
        double s = 0;
        const qfbench::PagesRead r = timed(doc, runs, s);
        const double draws = double(pageCount) * g_draws;
        std::printf("   %6d names: %8.1f ms, %6.2f us a draw, %d/%d pages whole, %lld text "
                    "bytes, status %d\n",
                    names, s * 1000, s * 1e6 / draws, r.whole, pageCount, r.textBytes, r.status);
        failed += r.status != 0;
    }

    std::printf("2. nested forms: each drawing the next twice\n");
    for (const int levels : {13, 24, 40}) {
        g_levels = levels;
        for (const int count : {250, 500, 1000}) {
            double s = 0;
            const qfbench::PagesRead r = timed(nested(count), runs, s);
            std::printf("   %2d levels, %5d pages: %8.1f ms, %6.3f ms a page, %d pages whole, %lld "
                        "text bytes, status %d\n",
                        levels, count, s * 1000, s * 1000 / count, r.whole, r.textBytes, r.status);
            failed += r.status != 0 || r.whole != count;
        }
    }

    std::printf("3. shared drawing: 1 MB of paths on every page, then the page's line\n");
    for (const int count : {100, 200, 400}) {
        double s = 0;
        const qfbench::PagesRead r = timed(sharedDocument(count), runs, s);
        std::printf("   %5d pages: %8.1f ms, %6.3f ms a page, %d pages whole, %lld text bytes, "
                    "status %d\n",
                    count, s * 1000, s * 1000 / count, r.whole, r.textBytes, r.status);
        failed += r.status != 0;
    }
    return failed ? 1 : 0;
}
