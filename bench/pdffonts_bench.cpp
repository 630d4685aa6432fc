// pdffonts_bench: the PDF engine's cost of fonts against what a document
// asks of it, over documents generated here (no input file), read in
// process:
//
//   pdffonts_bench [RUNS] [SHAPE]   (default: 3 runs of every shape;
//                                    SHAPE is many, program, map, cmap,
//                                    shared, maps or type3)
//
// many: one page naming N fonts, each its own object and each selected
//    once by the content (N = 25,000, 50,000 and 100,000). The cost must
//    stay linear: the largest page may cost at most twice as much per font
//    as the smallest. bench/make_pdf_many_fonts.py writes the same shape
//    for the host.
// program: N fonts (40 and 1,000) over one embedded Type 1 program whose
//    clear-text /Encoding names all 256 codes with names of 64 KB (21,845
//    parts "zz" that no list knows). The program's names are resolved to
//    characters once, and a name is read only as far as it can give
//    characters: the time must not grow with the number of fonts (the
//    1,000 fonts at most 10 s).
// map: one font whose ToUnicode map holds 200,000 entries and then opens
//    a section it never closes, and a page of 200,000 and 1,000,000 glyphs
//    of a code the map lacks. A look-up costs what it costs in a closed
//    map: the larger page at most 10 s.
// cmap: N Identity-H CID TrueType fonts without a ToUnicode map (500 and
//    2,000), each with its own embedded program whose format 12 cmap holds
//    40 overlapping groups that together cover every character, each
//    showing three glyphs. What a program's cmap costs follows its groups,
//    not the characters they cover: the 2,000 fonts at most 1 s, and the
//    whole run's peak at most 100 MB.
// shared: N pages (1,000 and 2,000) sharing one resource dictionary that
//    names N fonts, each its own object; each page shows text in its first
//    and last font. A shared dictionary's names are held once, looked up
//    from every page: the 2,000 pages at most 2 s.
// maps: 40 fonts whose ToUnicode maps are just under (640,000 entries) and
//    just past (700,000 entries) the 8 MB cap, each entry of one of 1,024
//    codes given again and again, one page showing every font. Repeats of
//    a code are held once, and the maps of the document share one room for
//    their entries: each size at most 10 s.
// type3: N Type 3 fonts (100 and 1,000) sharing one CharProcs dictionary
//    of 100,000 glyphs, each a typewriter font whose accented letters'
//    boxes are read. The dictionary is read once, each procedure once: the
//    1,000 fonts at most 2 s.
// (make_pdf_many_fonts.py --program, --open-map, --cmap, --shared, --maps
// and --type3 write the shapes after "many" for the host.)
//
// Each run opens the document and times Pdf_PageBegin (fonts read and
// registered, content run: every Tf resolved), Pdf_GetContent to the end
// item and Pdf_PageEnd. The best of RUNS runs of each size is reported.
// The peak resident memory of the whole run is printed too.
#include "PdfInterface.h"
#include "WorkInfoTD.h"

#include "bench_timing.h"
#include "pdf_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <zlib.h>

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
    out += "trailer\n<</Size " + std::to_string(objs.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string flateStream(const std::string& data, const std::string& extra = "")
{
    uLongf n = compressBound(data.size());
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
              data.size(), 9);
    z.resize(n);
    return "<</Length " + std::to_string(z.size()) + "/Filter/FlateDecode" + extra +
           ">>\nstream\n" + z + "\nendstream";
}

// The document of numbered objects, objects[i] being object i + 1.
std::string assemble(const std::vector<std::string>& objs)
{
    std::map<int, std::string> numbered;
    for (size_t i = 0; i < objs.size(); ++i)
        numbered[int(i) + 1] = objs[i];
    return qfbench::assembleObjects(numbered);
}

// fonts fonts over one Type 1 program whose encoding names every code
// with a 64 KB name, each font showing three codes.
std::string programDocument(int fonts)
{
    std::string name;
    while (name.size() + 3 <= 65535)
        name += name.empty() ? "zz" : "_zz";
    std::string program = "%!PS-AdobeFont-1.0: Long 001\n12 dict begin\n/FontName /Long def\n"
                          "/Encoding 256 array\n";
    for (int c = 0; c < 256; ++c)
        program += "dup " + std::to_string(c) + " /" + name + " put\n";
    program += "readonly def\ncurrentdict end\ncurrentfile eexec\n";
    std::string names, content = "BT 72 720 Td\n";
    std::vector<std::string> objs = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "",
        "",
        "<</Type/FontDescriptor/FontName/Long/Flags 4"
        "/FontBBox[0 0 1000 1000]/FontFile 6 0 R>>",
        flateStream(program, "/Length1 " + std::to_string(program.size()))};
    for (int i = 0; i < fonts; ++i) {
        names += "/F" + std::to_string(i) + " " + std::to_string(objs.size() + 1) + " 0 R";
        objs.push_back("<</Type/Font/Subtype/Type1/BaseFont/Long/FirstChar 0/LastChar 255"
                       "/FontDescriptor 5 0 R>>");
        content += "/F" + std::to_string(i) + " 9 Tf(ABC)Tj\n";
    }
    content += "ET\n";
    objs[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<<" + names +
              ">>>>/Contents 4 0 R>>";
    objs[3] = flateStream(content);
    return assemble(objs);
}

// A page of glyphs glyphs of code FFFF of a font whose ToUnicode map holds
// 200,000 entries (of the codes 0000 to FFFE) and then a section it never
// closes.
std::string openMapDocument(int glyphs)
{
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                      "200000 beginbfchar\n";
    char line[32];
    for (int i = 0; i < 200000; ++i) {
        const int code = int((uint32_t(i) * 40503u) % 0xFFFF);
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, 0x4E00 + code % 20000);
        map += line;
    }
    map += "endbfchar\n0 beginbfrange\n";
    std::string content = "BT /F1 9 Tf 72 720 Td\n";
    const std::string run(4 * 10000, 'F');
    for (int left = glyphs; left > 0; left -= 10000)
        content += "<" + run.substr(0, size_t(std::min(left, 10000)) * 4) + "> Tj\n";
    content += "ET\n";
    return assemble({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font"
                     "<</F1 5 0 R>>>>/Contents 4 0 R>>",
                     flateStream(content),
                     "<</Type/Font/Subtype/Type0/BaseFont/Open/Encoding/Identity-H"
                     "/DescendantFonts[6 0 R]/ToUnicode 7 0 R>>",
                     "<</Type/Font/Subtype/CIDFontType2/BaseFont/Open/CIDSystemInfo"
                     "<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 500>>",
                     flateStream(map)});
}

// A TrueType program of one table, "cmap": a Unicode subtable of format 12
// whose 40 groups all run to the last character, each from its own first
// character and glyph.
std::string groupsProgram()
{
    std::string o;
    auto u16 = [&](uint32_t v) {
        o.push_back(char(v >> 8 & 0xFF));
        o.push_back(char(v & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    const uint32_t sub = 16 + 12 * 40, cmap = 12 + sub;
    u32(0x00010000);
    u16(1);
    u16(16);
    u16(0);
    u16(0);
    o += "cmap";
    u32(0);
    u32(28);
    u32(cmap);
    u16(0);
    u16(1);
    u16(3);
    u16(10);
    u32(12);
    u16(12);
    u16(0);
    u32(sub);
    u32(0);
    u32(40);
    for (uint32_t k = 0; k < 40; ++k) {
        u32(k * 0x6C00);
        u32(0x10FFFF);
        u32(1 + k);
    }
    return o;
}

// fonts CID fonts without a map, each over a program of its own.
std::string cmapDocument(int fonts)
{
    const std::string program = groupsProgram();
    const std::string stream = flateStream(program, "/Length1 " + std::to_string(program.size()));
    std::string names, content = "BT 72 720 Td\n";
    std::vector<std::string> objs = {"<</Type/Catalog/Pages 2 0 R>>",
                                     "<</Type/Pages/Kids[3 0 R]/Count 1>>", "", ""};
    for (int i = 0; i < fonts; ++i) {
        const size_t n = objs.size() + 1;
        names += "/F" + std::to_string(i) + " " + std::to_string(n) + " 0 R";
        content += "/F" + std::to_string(i) + " 9 Tf<004100420043>Tj\n";
        objs.push_back("<</Type/Font/Subtype/Type0/BaseFont/Groups/Encoding/Identity-H"
                       "/DescendantFonts[" +
                       std::to_string(n + 1) + " 0 R]>>");
        objs.push_back("<</Type/Font/Subtype/CIDFontType2/BaseFont/Groups/CIDSystemInfo"
                       "<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                       std::to_string(n + 2) + " 0 R/DW 500>>");
        objs.push_back("<</Type/FontDescriptor/FontName/Groups/Flags 32/FontBBox[0 0 1000 1000]"
                       "/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700/StemV 80/FontFile2 " +
                       std::to_string(n + 3) + " 0 R>>");
        objs.push_back(stream);
    }
    content += "ET\n";
    objs[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<<" + names +
              ">>>>/Contents 4 0 R>>";
    objs[3] = flateStream(content);
    return assemble(objs);
}

// pages pages sharing resource dictionary 3 of pages fonts, each page
// showing text in the first and the last.
std::string sharedDocument(int pages)
{
    std::map<int, std::string> objs;
    const int firstFont = 4, firstPage = firstFont + pages;
    objs[1] = "<</Type/Catalog/Pages 2 0 R>>";
    std::string kids, names;
    for (int i = 0; i < pages; ++i) {
        names += "/F" + std::to_string(i) + " " + std::to_string(firstFont + i) + " 0 R";
        objs[firstFont + i] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    }
    objs[3] = "<</Font<<" + names + ">>>>";
    const int content = firstPage + pages;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(firstPage + i) + " 0 R ";
        objs[firstPage + i] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources 3 0 R"
                              "/Contents " +
                              std::to_string(content) + " 0 R>>";
    }
    objs[content] = flateStream("BT 72 720 Td /F0 9 Tf(first)Tj /F" + std::to_string(pages - 1) +
                                " 9 Tf(last)Tj ET\n");
    objs[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>";
    return qfbench::assembleObjects(objs);
}

// The document of objs whose page (object 3) names the fonts of names and
// shows content (object 4).
std::string onePageOf(std::map<int, std::string>& objs, const std::string& names,
                      const std::string& content)
{
    objs[1] = "<</Type/Catalog/Pages 2 0 R>>";
    objs[2] = "<</Type/Pages/Kids[3 0 R]/Count 1>>";
    objs[3] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<<" + names +
              ">>>>/Contents 4 0 R>>";
    objs[4] = flateStream(content);
    return qfbench::assembleObjects(objs);
}

// 40 fonts whose ToUnicode maps hold entries entries over 1,024 codes,
// one page showing each.
std::string mapsDocument(int entries)
{
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    char line[32];
    for (int done = 0; done < entries;) {
        const int n = std::min(entries - done, 100);
        map += std::to_string(n) + " beginbfchar\n";
        for (int k = 0; k < n; ++k, ++done) {
            std::snprintf(line, sizeof line, "<%04X><%04X>\n", done % 1024, 0x4E00 + done % 1024);
            map += line;
        }
        map += "endbfchar\n";
    }
    map += "endcmap\n";
    // Each font's map its own object, as a producer writes them.
    const std::string stream = flateStream(map);
    std::map<int, std::string> objs;
    std::string names, content = "BT 72 720 Td\n";
    for (int i = 0; i < 40; ++i) {
        const int n = 6 + 2 * i;
        names += "/F" + std::to_string(i) + " " + std::to_string(n) + " 0 R";
        objs[n] = "<</Type/Font/Subtype/Type0/BaseFont/Maps/Encoding/Identity-H/DescendantFonts[" +
                  std::to_string(n + 1) + " 0 R]/ToUnicode " + std::to_string(200 + i) + " 0 R>>";
        objs[200 + i] = stream;
        objs[n + 1] = "<</Type/Font/Subtype/CIDFontType2/BaseFont/Maps/CIDSystemInfo"
                      "<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 500>>";
        content += "/F" + std::to_string(i) + " 9 Tf<00410042>Tj\n";
    }
    content += "ET\n";
    return onePageOf(objs, names, content);
}

// fonts typewriter Type 3 fonts sharing one CharProcs dictionary of
// 100,000 glyphs (named g0 to g99999; the fonts' letters among them),
// each glyph its own procedure opening with its box.
std::string type3Document(int fonts)
{
    constexpr int kGlyphs = 100000;
    std::map<int, std::string> objs;
    const int firstProc = 10 + fonts;
    std::string procs;
    procs.reserve(size_t(kGlyphs) * 20);
    for (int g = 0; g < kGlyphs; ++g) {
        procs += "/g" + std::to_string(g) + " " + std::to_string(firstProc + g) + " 0 R";
        objs[firstProc + g] = "<</Length 30>>\nstream\n52 0 4 0 44 60 d1 0 0 1 1 re f\nendstream";
    }
    objs[5] = "<<" + procs + ">>";
    // The letters a f r u y and T1's ÿ, ä, ü, ß places, as glyphs 0 to 8.
    const int codes[] = {'a', 'f', 'r', 'u', 'y', 0xB8, 0xE4, 0xFC, 0xFF};
    std::string differences, widths;
    for (int c = 'a'; c <= 0xFF; ++c)
        widths +=
            std::find(std::begin(codes), std::end(codes), c) != std::end(codes) ? "52 " : "0 ";
    for (int k = 0; k < 9; ++k)
        differences += std::to_string(codes[k]) + "/g" + std::to_string(k * 11111) + " ";
    std::string names, content = "BT 72 720 Td\n";
    for (int i = 0; i < fonts; ++i) {
        names += "/F" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R";
        objs[10 + i] = "<</Type/Font/Subtype/Type3/FontMatrix[0.01 0 0 0.01 0 0]/FontBBox[0 0 100 "
                       "100]/FirstChar 97/LastChar 255/Widths[" +
                       widths + "]/Encoding<</Type/Encoding/Differences[" + differences +
                       "]>>/CharProcs 5 0 R/Resources<<>>>>";
        content += "/F" + std::to_string(i) + " 9 Tf(f\\374r)Tj\n";
    }
    content += "ET\n";
    return onePageOf(objs, names, content);
}

// Reads the first page of bytes; the text items it handed out in items.
int readFirstPage(const std::string& bytes, long& items, int64_t& steps)
{
    std::istringstream in(bytes);
    PDF_TEXTINFO ti = qfbench::pdfTextInfo();
    PDFHANDLE h = nullptr;
    int rc = qfbench::openPdf(in, &h, ti);
    int page = 1;
    items = 0;
    if (rc == 0 && (rc = Pdf_PageBegin(h, &page, 0x330)) == 0) {
        PageTD item;
        int index = 0;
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
    return rc;
}

// Times a shape at two sizes; the larger must stay within limit seconds.
bool timeShape(const char* shape, const char* unit, int runs, const int (&sizes)[2],
               std::string (*make)(int), double limit = 10)
{
    double seconds[2] = {};
    for (int k = 0; k < 2; ++k) {
        const std::string bytes = make(sizes[k]);
        long items = 0;
        int64_t steps = 0;
        int rc = 0;
        seconds[k] = qfbench::bestSeconds(runs, [&] { rc = readFirstPage(bytes, items, steps); });
        if (rc != 0) {
            std::fprintf(stderr, "%s: %d %s: failed with %d\n", shape, sizes[k], unit, rc);
            return false;
        }
        std::printf("pdffonts_bench %s: %7d %s (%zu bytes): best of %d runs %9.1f ms, %ld text "
                    "items\n",
                    shape, sizes[k], unit, bytes.size(), runs, seconds[k] * 1000, items);
    }
    std::printf("  %s: the larger %.2fx the smaller (within %g s: %s)\n", shape,
                seconds[1] / std::max(seconds[0], 1e-9), limit, seconds[1] <= limit ? "yes" : "NO");
    return seconds[1] <= limit;
}

// Times a shape of every page read at two sizes; the larger must stay
// within limit seconds.
bool timePages(const char* shape, const char* unit, int runs, const int (&sizes)[2],
               std::string (*make)(int), double limit)
{
    double seconds[2] = {};
    for (int k = 0; k < 2; ++k) {
        const std::string bytes = make(sizes[k]);
        qfbench::PagesRead r;
        seconds[k] = qfbench::bestSeconds(runs, [&] { r = qfbench::readPages(bytes); });
        std::printf("pdffonts_bench %s: %7d %s (%zu bytes): best of %d runs %9.1f ms, %d pages, "
                    "%lld text bytes, status %d\n",
                    shape, sizes[k], unit, bytes.size(), runs, seconds[k] * 1000, r.pages,
                    r.textBytes, r.status);
    }
    std::printf("  %s: the larger %.2fx the smaller (within %g s: %s)\n", shape,
                seconds[1] / std::max(seconds[0], 1e-9), limit, seconds[1] <= limit ? "yes" : "NO");
    return seconds[1] <= limit;
}

} // namespace

// The many-fonts shape; false when the cost per font grows past 2x.
bool manyFonts(int runs)
{
    const int sizes[] = {25000, 50000, 100000};
    double perFont[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::string bytes = document(sizes[k]);
        long items = 0;
        int64_t steps = 0;
        int rc = 0;
        const double best =
            qfbench::bestSeconds(runs, [&] { rc = readFirstPage(bytes, items, steps); });
        if (rc != 0) {
            std::fprintf(stderr, "%d fonts: failed with %d\n", sizes[k], rc);
            return false;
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
    return growth <= 2.0;
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    bool ok = true;
    if (only.empty() || only == "many")
        ok = manyFonts(runs) && ok;
    if (only.empty() || only == "program") {
        const int sizes[] = {40, 1000};
        ok = timeShape("program", "fonts", runs, sizes, programDocument) && ok;
    }
    if (only.empty() || only == "map") {
        const int sizes[] = {200000, 1000000};
        ok = timeShape("map", "glyphs", runs, sizes, openMapDocument) && ok;
    }
    if (only.empty() || only == "cmap") {
        const int sizes[] = {500, 2000};
        ok = timeShape("cmap", "fonts", runs, sizes, cmapDocument, 1) && ok;
    }
    if (only.empty() || only == "shared") {
        const int sizes[] = {1000, 2000};
        ok = timePages("shared", "pages x names", runs, sizes, sharedDocument, 2) && ok;
    }
    if (only.empty() || only == "maps") {
        const int sizes[] = {640000, 700000};
        ok = timePages("maps", "entries a map", runs, sizes, mapsDocument, 10) && ok;
    }
    if (only.empty() || only == "type3") {
        const int sizes[] = {100, 1000};
        ok = timePages("type3", "fonts", runs, sizes, type3Document, 2) && ok;
    }
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        std::printf("  peak resident memory: %ld KB\n", usage.ru_maxrss);
    // The cmap shape's bound; the other shapes hold far less.
    if (only == "cmap" && usage.ru_maxrss > 100 * 1024)
        ok = false;
    return ok ? 0 : 1;
}
