// odf_spaces_bench: what space elements (<text:s text:c="1024"/>, 1,024
// blanks each) cost the OpenDocument filters as a document holds more of
// them. For each COUNT (default 100,000, 1,000,000 and 10,000,000) five
// packages are written, deflated as office suites write them:
//   paragraph   a text whose one paragraph holds all COUNT elements;
//   paragraphs  a text of COUNT paragraphs of one element each;
//   singles     a text of COUNT paragraphs of one <text:s/> each;
//   cells       a sheet of cells of 1,000 elements, 100 cells a row;
//   notes       slides whose notes hold 100 elements each.
// Each package is read in a process of its own through the filter's stream
// entry (UTF-8, CR LF) into a stream that only counts, and the program
// prints the package's size, the bytes written, the document's blank
// budget (64 MB, or 100 per byte of the package where that is more), the
// peak resident size and the wall-clock time. The blanks of one document
// and the line ends of its paragraphs of nothing but blanks are bounded,
// and a paragraph is written as it is read: from the smallest COUNT to the
// largest, the bytes written stay within the budget (beside the shape's
// own text, the byte-order mark and one line end; "over" marks a run past
// it) and the
// peak stays flat (within 1.5x) while the packages grow a hundredfold.
//
//   odf_spaces_bench [--filters DIR] [--shape NAME] [COUNT...]
//
// DIR holds libvyr_txodt.so, libvyr_txods.so and libvyr_txodp.so (default:
// this build's library folder), so that another build's filters can be
// measured with the same packages; --shape runs only the shape named.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench_stream_child.h"
#include "bench_zip.h"
#include "vyr_protocol.h"

namespace {

const char* const kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"";
const std::string kSpace = "<text:s text:c=\"1024\"/>";

// Writes a package of two members, "mimetype" stored and "content.xml"
// deflated from the pieces that emit hands to its sink one after the
// other, so that no more than a piece is ever held.
bool writePackage(const std::string& path, const std::string& mime,
                  const std::function<void(const std::function<void(const std::string&)>&)>& emit)
{
    qfbench::StreamedZip zip(path);
    if (!zip.ok())
        return false;
    zip.add("mimetype", false,
            [&](const qfbench::StreamedZip::Sink& sink) { sink(mime.data(), mime.size()); });
    zip.add("content.xml", true, [&](const qfbench::StreamedZip::Sink& sink) {
        // Pieces are gathered to a megabyte: deflate is fed in large steps.
        std::string pending;
        emit([&](const std::string& piece) {
            pending += piece;
            if (pending.size() >= (1u << 20)) {
                sink(pending.data(), pending.size());
                pending.clear();
            }
        });
        sink(pending.data(), pending.size());
    });
    return zip.finish();
}

using Sink = std::function<void(const std::string&)>;

void document(const Sink& sink, const char* kind, const std::function<void(const Sink&)>& body)
{
    sink(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") +
         kNamespaces + "><office:body><office:" + kind + ">");
    body(sink);
    sink(std::string("</office:") + kind + "></office:body></office:document-content>");
}

struct Shape {
    const char* name;
    const char* kind;
    const char* mime;
    std::function<void(const Sink&, long)> body;
    // The bytes of text of its own (no blanks) the shape writes for COUNT.
    std::function<uint64_t(long)> own;
};

uint64_t none(long)
{
    return 0;
}

const Shape kShapes[] = {
    {"paragraph", "odt", "text",
     [](const Sink& s, long n) {
         s("<text:p>");
         for (long i = 0; i < n; ++i)
             s(kSpace);
         s("</text:p>");
     },
     none},
    {"paragraphs", "odt", "text",
     [](const Sink& s, long n) {
         for (long i = 0; i < n; ++i)
             s("<text:p>" + kSpace + "</text:p>");
     },
     none},
    {"singles", "odt", "text",
     [](const Sink& s, long n) {
         for (long i = 0; i < n; ++i)
             s("<text:p><text:s/></text:p>");
     },
     none},
    {"cells", "ods", "spreadsheet",
     [](const Sink& s, long n) {
         s("<table:table table:name=\"S\">");
         for (long cell = 0; cell < n / 1000; ++cell) {
             if (cell % 100 == 0)
                 s(cell ? "</table:table-row><table:table-row>" : "<table:table-row>");
             s("<table:table-cell><text:p>");
             for (int i = 0; i < 1000; ++i)
                 s(kSpace);
             s("</text:p></table:table-cell>");
         }
         s("</table:table-row></table:table>");
     },
     // The label line, quotes and separators.
     [](long n) { return uint64_t(n / 1000) * 3 + uint64_t(n / 100000 + 1) * 4; }},
    {"notes", "odp", "presentation",
     [](const Sink& s, long n) {
         for (long page = 0; page < n / 100; ++page) {
             s("<draw:page><draw:frame><draw:text-box><text:p>slide</text:p></draw:text-box>"
               "</draw:frame><presentation:notes><draw:frame><draw:text-box><text:p>");
             for (int i = 0; i < 100; ++i)
                 s(kSpace);
             s("</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>");
         }
     },
     // "slide" and its line end on every slide.
     [](long n) { return uint64_t(n / 100) * 7; }},
};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = QF_PLUGIN_DIR;
    std::string only;
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--filters") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            counts.push_back(std::atol(argv[i]));
    }
    if (counts.empty())
        counts = {100000, 1000000, 10000000};
    char folder[] = "/tmp/odf_spaces_benchXXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("%-11s %10s %12s %14s %12s %12s %9s %7s\n", "shape", "elements", "package",
                "written", "budget", "peak KB", "seconds", "status");
    int failures = 0;
    for (const Shape& shape : kShapes) {
        if (!only.empty() && only != shape.name)
            continue;
        for (long count : counts) {
            const std::string path = std::string(folder) + "/in." + shape.kind;
            const bool made = writePackage(
                path, std::string("application/vnd.oasis.opendocument.") + shape.mime,
                [&](const Sink& sink) {
                    document(sink,
                             shape.mime == std::string("text")          ? "text"
                             : shape.mime == std::string("spreadsheet") ? "spreadsheet"
                                                                        : "presentation",
                             [&](const Sink& s) { shape.body(s, count); });
                });
            if (!made) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                ++failures;
                continue;
            }
            FILE* f = std::fopen(path.c_str(), "rb");
            std::fseek(f, 0, SEEK_END);
            const long packageSize = std::ftell(f);
            std::fclose(f);

            int fds[2];
            if (pipe(fds) != 0)
                return 1;
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                qfbench::streamInChild(dir, shape.kind, path, fds[1]);
            }
            close(fds[1]);
            qfbench::StreamRun result = {-1, 0};
            const bool read = ::read(fds[0], &result, sizeof result) == sizeof result;
            close(fds[0]);
            int waited = 0;
            struct rusage usage;
            wait4(pid, &waited, 0, &usage);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!read || !WIFEXITED(waited))
                ++failures;
            const uint64_t budget =
                std::max<uint64_t>(uint64_t(64) << 20, uint64_t(packageSize) * 100);
            // The shape's own text, the byte-order mark and the line end
            // of the paragraph that spent the last of the budget come on
            // top.
            const bool over = result.written > budget + shape.own(count) + 3 + 2;
            std::printf("%-11s %10ld %12ld %14llu %12llu %12ld %9.2f %7d%s%s\n", shape.name, count,
                        packageSize, static_cast<unsigned long long>(result.written),
                        static_cast<unsigned long long>(budget), usage.ru_maxrss, seconds,
                        result.status, read && WIFEXITED(waited) ? "" : " (died)",
                        over ? " over" : "");
            std::fflush(stdout);
            std::remove(path.c_str());
        }
    }
    rmdir(folder);
    return failures ? 1 : 0;
}
