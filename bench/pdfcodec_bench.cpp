// pdfcodec_bench: the PDF engine's Flate stage against plain zlib, and the
// cross-reference checker over a large PDF.
//
//   pdfcodec_bench [RUNS]
//
// Flate: about 50 MB of deflate data (word-like text, level 6) is decoded
// by Ft_InflateStream, as the engine's filter chain calls it, and by one
// zlib inflate call into a buffer of the known size (the fastest plain use
// of zlib), both into new memory (cold) and into memory used before (warm);
// runs are interleaved and the best of RUNS (default 5) of each is compared.
//
// Checker: a 100 MB PDF is built in memory (objects with binary stream data
// that looks like compressed content, a classic table) and checked from an
// std::istringstream: once sound (the table is read and every object
// checked) and once without "startxref" (the whole file is token-scanned
// and the map rebuilt). The time includes loading the stream into memory.
#include "GraphicService.h"
#include "PDFProofReader.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace ZtGraphicService_NS;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

std::string wordText(size_t n)
{
    static const char* words[] = {"stream", "filter", "decode", "object", "page",    "content",
                                  "font",   "glyph",  "matrix", "xref",   "trailer", "catalog",
                                  "width",  "text",   "string", "array",  "name",    "number"};
    Random r{1};
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        uint32_t v = r.next();
        s += words[v % 18];
        s += (v >> 8) % 13 ? ' ' : '\n';
        if ((v >> 12) % 7 == 0)
            s += std::to_string(v % 100000);
    }
    s.resize(n);
    return s;
}

double zlibInflate(const std::vector<unsigned char>& z, unsigned char* out, size_t n)
{
    auto t0 = Clock::now();
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(z.data());
    zs.avail_in = static_cast<uInt>(z.size());
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(n);
    int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    auto t1 = Clock::now();
    if (rc != Z_STREAM_END || zs.total_out != n)
        std::printf("zlib failed\n");
    return seconds(t0, t1);
}

double ourInflate(std::vector<unsigned char>& z, FtMemBlockTD* out, const std::string& plain)
{
    FtMemBlockTD in{static_cast<int32_t>(z.size()), 0, static_cast<int32_t>(z.size()), z.data()};
    FilterPropTD stage;
    std::memset(&stage, 0, sizeof(stage));
    stage.type = FILTER_FLATE;
    stage.Predictor = 1;
    auto t0 = Clock::now();
    int st = Ft_InflateStream(&in, out, &stage);
    auto t1 = Clock::now();
    if (st != 0 || out->length != static_cast<int32_t>(plain.size()) ||
        std::memcmp(out->data, plain.data(), plain.size()) != 0)
        std::printf("Ft_InflateStream failed (%d)\n", st);
    return seconds(t0, t1);
}

void flateBench(int runs)
{
    // About 50 MB of deflate data.
    std::string plain = wordText(190u << 20);
    uLongf zn = compressBound(plain.size());
    std::vector<unsigned char> z(zn);
    compress2(z.data(), &zn, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
    z.resize(zn);
    std::printf("flate: %.1f MB coded, %.1f MB decoded\n", z.size() / 1048576.0,
                plain.size() / 1048576.0);

    // Cold: every decoder writes into memory it has just obtained (plain
    // zlib into a buffer of exactly the decoded size). Warm: the output
    // memory is reused (the engine's filter chain keeps its work blocks'
    // storage from stage to stage).
    double coldZlib = 1e30, coldOurs = 1e30, warmZlib = 1e30, warmOurs = 1e30;
    std::vector<unsigned char> warm(plain.size(), 1);
    FtMemBlockTD kept{0, 0, 0, nullptr};
    for (int i = 0; i < runs; ++i) {
        unsigned char* fresh = static_cast<unsigned char*>(std::malloc(plain.size()));
        coldZlib = std::min(coldZlib, zlibInflate(z, fresh, plain.size()));
        std::free(fresh);
        FtMemBlockTD o{0, 0, 0, nullptr};
        coldOurs = std::min(coldOurs, ourInflate(z, &o, plain));
        Ft_MemClear(&o);
        warmZlib = std::min(warmZlib, zlibInflate(z, warm.data(), plain.size()));
        double t = ourInflate(z, &kept, plain);
        if (i > 0) // the first run grows the kept block
            warmOurs = std::min(warmOurs, t);
    }
    Ft_MemClear(&kept);
    if (runs < 2)
        warmOurs = coldOurs;
    std::printf("flate cold: zlib %.3f s, Ft_InflateStream %.3f s, ratio %.2f (target <= 1.30)\n",
                coldZlib, coldOurs, coldOurs / coldZlib);
    std::printf("flate warm: zlib %.3f s, Ft_InflateStream %.3f s, ratio %.2f (target <= 1.30)\n",
                warmZlib, warmOurs, warmOurs / warmZlib);
}

std::string bigPdf(size_t target, bool withStartxref)
{
    Random r{7};
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets{0};
    auto add = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [] /Count 0 >>");
    std::string data;
    while (pdf.size() < target) {
        size_t n = 2000 + r.next() % 12000;
        data.resize(n);
        for (auto& c : data)
            c = static_cast<char>(r.next() >> 13);
        add("<< /Length " + std::to_string(n) + " /Filter /FlateDecode >>\nstream\n" + data +
            "\nendstream");
        add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(offsets.size() - 1) +
            " 0 R >>");
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t i = 1; i < offsets.size(); ++i) {
        std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offsets[i]);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\n";
    if (withStartxref)
        pdf += "startxref\n" + std::to_string(xref) + "\n";
    pdf += "%%EOF\n";
    return pdf;
}

void checkerBench(int runs)
{
    for (bool sound : {true, false}) {
        std::string pdf = bigPdf(100u << 20, sound);
        double best = 1e30;
        size_t objects = 0;
        PDF_PROOF::XrefChgMode mode = PDF_PROOF::XrefSound;
        for (int i = 0; i < runs; ++i) {
            std::istringstream in(pdf);
            auto t0 = Clock::now();
            PDF_PROOF::CPDFProofReader reader(in);
            PDF_PROOF::PDFProofError rc = reader.checkAndTidyXref(mode);
            auto t1 = Clock::now();
            if (rc != PDF_PROOF::ProofOk)
                std::printf("checker failed (%d)\n", rc);
            objects = reader.getXref().size();
            best = std::min(best, seconds(t0, t1));
        }
        std::printf("checker: %.1f MB, %zu objects, verdict %d, %.3f s (target < 1 s)\n",
                    pdf.size() / 1048576.0, objects, static_cast<int>(mode), best);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    flateBench(runs);
    checkerBench(runs);
    return 0;
}
