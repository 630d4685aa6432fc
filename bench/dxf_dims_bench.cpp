// dxf_dims_bench: the DXF filter on drawings whose one block holds N
// dimensions and is placed by N inserts, to show that resolving the
// dimensions of inserted blocks grows linearly with N.
//
//   dxf_dims_bench [RUNS]
//
// The drawings are made in a private temporary folder at N = 25,000, 50,000
// and 100,000: block "B" with N complete DIMENSIONs (each naming its own
// "*D" block), ten of those "*D" blocks with a text, N INSERTs of "B" in
// ENTITIES and one text of its own. Each is extracted as UTF-8 into a file
// through the R2000 build's text entry, RUNS times (default 3) in a process
// of its own; the best wall-clock and CPU times are reported with the peak
// resident size and the output size. Linear growth shows as a CPU time
// ratio near 2 between one size and the next.
#include "bench_support.h"

#include <fstream>
#include <initializer_list>
#include <utility>

namespace {

void put(std::string& out, std::initializer_list<std::pair<int, std::string>> pairs)
{
    char code[16];
    for (const auto& p : pairs) {
        std::snprintf(code, sizeof code, "%3d\r\n", p.first);
        out += code;
        out += p.second;
        out += "\r\n";
    }
}

std::string drawing(long n)
{
    std::string d;
    d.reserve(static_cast<size_t>(n) * 150 + 4096);
    put(d, {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}});
    put(d, {{0, "SECTION"}, {2, "BLOCKS"}});
    put(d, {{0, "BLOCK"}, {100, "AcDbBlockBegin"}, {2, "B"}, {70, "0"}});
    for (long i = 0; i < n; ++i)
        put(d, {{0, "DIMENSION"},
                {100, "AcDbDimension"},
                {2, "*D" + std::to_string(i)},
                {11, "0"},
                {21, "0"},
                {31, "0"}});
    put(d, {{0, "ENDBLK"}});
    for (int i = 0; i < 10; ++i) {
        const std::string at = std::to_string(i);
        put(d, {{0, "BLOCK"}, {100, "AcDbBlockBegin"}, {2, "*D" + at}, {70, "1"}});
        put(d, {{0, "TEXT"}, {100, "AcDbText"}, {10, at}, {20, at}, {30, "0"}, {1, "dim " + at}});
        put(d, {{0, "ENDBLK"}});
    }
    put(d, {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (long i = 0; i < n; ++i)
        put(d, {{0, "INSERT"},
                {100, "AcDbBlockReference"},
                {2, "B"},
                {10, std::to_string(i)},
                {20, "0"},
                {30, "0"}});
    put(d, {{0, "TEXT"}, {100, "AcDbText"}, {10, "0"}, {20, "100"}, {30, "0"}, {1, "title"}});
    put(d, {{0, "ENDSEC"}, {0, "EOF"}});
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char dirTemplate[] = "/tmp/qf_dxf_dims_XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::fprintf(stderr, "dxf_dims_bench: no temporary folder\n");
        return 1;
    }
    const std::string dir = dirTemplate;
    const std::string in = dir + "/dims.dxf";
    const std::string out = dir + "/dims.txt";
    int failures = 0;
    const long sizes[] = {25000, 50000, 100000};
    double prevCpu = 0;
    for (long n : sizes) {
        const std::string bytes = drawing(n);
        std::ofstream(in, std::ios::binary) << bytes;
        qfbench::Figures f;
        for (int i = 0; i < runs; ++i)
            qfbench::measureChild(
                [&] { return qfbench::extractInto(in.c_str(), out.c_str(), 18005, 1000); }, &f);
        std::printf(
            "%7ld dimensions and inserts: %6.1f MB in, %5.1f KB out, %7.3f s (CPU %7.3f s), "
            "peak %6.1f MB, status %d",
            n, bytes.size() / (1024.0 * 1024.0),
            std::ifstream(out, std::ios::binary | std::ios::ate).tellg() / 1024.0, f.seconds,
            f.cpuSeconds, f.maxRssKb / 1024.0, f.status);
        if (prevCpu > 0)
            std::printf(", CPU x %.2f", f.cpuSeconds / prevCpu);
        std::printf("\n");
        prevCpu = f.cpuSeconds;
        if (f.status != 0)
            ++failures;
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
    rmdir(dir.c_str());
    return failures ? 1 : 0;
}
