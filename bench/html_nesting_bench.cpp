// html_nesting_bench: the HTML filter on deeply nested pages, to show that
// its time and output grow linearly with the nesting depth.
//
//   html_nesting_bench [RUNS]
//
// Each shape is made at two depths, N and 4 N, in a private temporary
// folder: nested DIV elements (250,000 and 1,000,000), nested tables of one
// row and one cell (25,000 and 100,000), nested blockquotes with as many
// line breaks inside the deepest one (2,500 and 10,000), and nested bullet
// lists inside as many blockquotes (2,500 and 10,000). The page is
// extracted as UTF-8 into a file through the filter's text entry, loaded
// with dlopen from the build's library folder, in this process; the best
// of RUNS (default 3) wall-clock times is reported with the output size.
// Linear growth shows as a time ratio near 4 and an output ratio of at
// most 4 between the two depths.
#include "bench_timing.h"
#include "vyr_protocol.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct Shape {
    const char* name;
    long depth; // the smaller depth; the second run is four times as deep
    std::function<std::string(long)> page;
};

std::string repeat(const char* text, long n)
{
    std::string s;
    s.reserve(std::strlen(text) * static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        s += text;
    return s;
}

std::string wrap(const std::string& body)
{
    return "<html><body>" + body + "</body></html>\n";
}

const Shape kShapes[] = {
    {"nested DIV", 250000,
     [](long n) { return wrap(repeat("<div>", n) + "x" + repeat("</div>", n)); }},
    {"nested TABLE", 25000,
     [](long n) {
         return wrap(repeat("<table><tr><td>", n) + "x" + repeat("</td></tr></table>", n));
     }},
    {"nested BLOCKQUOTE + BR", 2500,
     [](long n) {
         return wrap(repeat("<blockquote>", n) + repeat("x<br>", n) + repeat("</blockquote>", n));
     }},
    {"UL in nested BLOCKQUOTE", 2500,
     [](long n) {
         return wrap(repeat("<blockquote>", n) + repeat("<ul><li>x", n) + repeat("</ul>", n) +
                     repeat("</blockquote>", n));
     }},
};

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

long long fileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct Run {
    double seconds;
    long long inBytes;
    long long outBytes;
    int status;
};

Run extract(PFN_GetTextWithErrCallback entry, const std::string& dir, const std::string& page,
            int runs)
{
    const std::string in = dir + "/page.html";
    const std::string out = dir + "/page.txt";
    Run r = {0, static_cast<long long>(page.size()), -1, -1};
    if (!writeFile(in, page))
        return r;
    r.seconds = qfbench::bestSeconds(runs, [&] {
        TEXTINFO_V5 ti;
        std::memset(&ti, 0, sizeof ti);
        std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "English");
        VYR_DOCINFO di;
        std::memset(&di, 0, sizeof di);
        di.FormatCode = 1000;
        di.LangCode = 1000;
        r.status = entry(in.c_str(), out.c_str(), &ti, &di, nullptr);
    });
    r.outBytes = fileSize(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string library = std::string(QF_BENCH_LIBDIR) + "/libvyr_txhtml.so";
    void* h = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "html_nesting_bench: %s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(h, "GetTextWithErrCallback"));
    if (!entry) {
        std::fprintf(stderr, "html_nesting_bench: no GetTextWithErrCallback\n");
        return 1;
    }
    char dirTemplate[] = "/tmp/qf_html_nesting_XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::fprintf(stderr, "html_nesting_bench: no temporary folder\n");
        return 1;
    }
    const std::string dir = dirTemplate;
    int failures = 0;
    for (const Shape& s : kShapes) {
        Run small = extract(entry, dir, s.page(s.depth), runs);
        Run large = extract(entry, dir, s.page(4 * s.depth), runs);
        for (const Run* r : {&small, &large}) {
            const long depth = r == &small ? s.depth : 4 * s.depth;
            std::printf("%-24s depth %8ld: %9.1f KB in, %11.1f KB out, %8.3f s, status %d\n",
                        s.name, depth, r->inBytes / 1024.0, r->outBytes / 1024.0, r->seconds,
                        r->status);
            if (r->status != QF_OK)
                ++failures;
        }
        std::printf("%-24s 4x deeper: time x %.2f, output x %.2f\n\n", s.name,
                    large.seconds / std::max(small.seconds, 1e-9),
                    static_cast<double>(large.outBytes) /
                        static_cast<double>(std::max<long long>(small.outBytes, 1)));
    }
    rmdir(dir.c_str());
    return failures ? 1 : 0;
}
