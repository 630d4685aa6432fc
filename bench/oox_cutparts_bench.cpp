// oox_cutparts_bench: the cost per part of naming parts cut by the decode
// budget to a package. Once a package's budget is spent every part read
// after it is cut, and each is named to the package (again by every object
// naming the part once more), so a package of many parts names thousands.
// For each COUNT (default 10,000, 20,000 and 40,000) the program names
// COUNT distinct parts to a fresh package, then each of them again, and
// prints microseconds per naming. The cost per naming should stay flat
// (within 1.5x from the smallest to the largest count).
//
//   oox_cutparts_bench [RUNS] [COUNT...]
//
// The best of RUNS (default 3) wall-clock times is reported.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OoxZipFile.h"
#include "bench_timing.h"

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    std::vector<long> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atol(argv[i]));
    if (counts.empty())
        counts = {10000, 20000, 40000};
    std::printf("%10s %14s\n", "parts", "us per naming");
    for (long count : counts) {
        std::vector<icu::UnicodeString> names;
        char name[48];
        for (long i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "word/embeddings/object%06ld.bin", i);
            names.push_back(icu::UnicodeString::fromUTF8(name));
        }
        size_t kept = 0;
        const double seconds = qfbench::bestSeconds(runs, [&] {
            OoxCommon::OoxZipFile package;
            for (int pass = 0; pass < 2; ++pass)
                for (const icu::UnicodeString& n : names)
                    package.noteCutPart(n, pass == 0);
            kept = package.getCutParts().size();
        });
        if (kept != static_cast<size_t>(count)) {
            std::fprintf(stderr, "%zu parts named, %ld expected\n", kept, count);
            return 1;
        }
        std::printf("%10ld %14.3f\n", count, seconds * 1e6 / (2.0 * static_cast<double>(count)));
    }
    return 0;
}
