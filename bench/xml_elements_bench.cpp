// xml_elements_bench: the speed of the XML-based filters over parts made of
// nothing but small elements, in MB of part XML per second of processor
// time. Each shape repeats one element (or one small group) to MB
// megabytes (default 64) inside an otherwise minimal package, deflated as
// office suites write them:
//   docx-p      empty paragraphs, <w:p/>
//   docx-r      empty runs of one paragraph, <w:r/>
//   docx-br     breaks of one run, <w:br/>
//   docx-tab    tabs of one run, <w:tab/>
//   docx-text   paragraphs of one short run of text
//   odt-s       space elements of one paragraph, <text:s text:c="1024"/>
//   odt-s1      single blanks of one paragraph, <text:s/>
//   odt-p       empty paragraphs, <text:p/>
//   odt-ps      paragraphs of one space element each
// Each package is read in a process of its own through the filter's stream
// entry (UTF-8) into a stream that only counts; the child's user and system
// time is taken (the machine may be shared: processor time, not wall time,
// and the best of RUNS runs). The figure to watch is MB/s; the bytes
// written show the output is the same from build to build.
//
//   xml_elements_bench [--filters DIR] [--runs RUNS] [--shape NAME]
//                      [--keep DIR] [MB]
//
// DIR holds the filters (default: this build's library folder), so that
// another build's filters can be measured with the same packages; --keep
// leaves the packages in DIR (for a profiler run through the host).
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

using Sink = std::function<void(const std::string&)>;

struct Shape {
    const char* name;
    const char* library; // libvyr_tx<library>.so
    const char* extension;
    std::string head, unit, tail;
};

const std::string kWordHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
const std::string kWordTail = "</w:body></w:document>";
const std::string kTextHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\">"
    "<office:body><office:text>";
const std::string kTextTail = "</office:text></office:body></office:document-content>";

std::vector<Shape> shapes()
{
    return {
        {"docx-p", "docx2016", "docx", kWordHead, "<w:p/>", kWordTail},
        {"docx-r", "docx2016", "docx", kWordHead + "<w:p>", "<w:r/>", "</w:p>" + kWordTail},
        {"docx-br", "docx2016", "docx", kWordHead + "<w:p><w:r>", "<w:br/>",
         "</w:r></w:p>" + kWordTail},
        {"docx-tab", "docx2016", "docx", kWordHead + "<w:p><w:r>", "<w:tab/>",
         "</w:r></w:p>" + kWordTail},
        {"docx-text", "docx2016", "docx", kWordHead, "<w:p><w:r><w:t>word</w:t></w:r></w:p>",
         kWordTail},
        {"odt-s", "odt", "odt", kTextHead + "<text:p>", "<text:s text:c=\"1024\"/>",
         "</text:p>" + kTextTail},
        {"odt-s1", "odt", "odt", kTextHead + "<text:p>", "<text:s/>", "</text:p>" + kTextTail},
        {"odt-p", "odt", "odt", kTextHead, "<text:p/>", kTextTail},
        {"odt-ps", "odt", "odt", kTextHead, "<text:p><text:s text:c=\"2\"/></text:p>", kTextTail},
    };
}

// The package of a shape: its few fixed members and the part of about mb
// megabytes; the part's size in bytes.
uint64_t writePackage(const std::string& path, const Shape& shape, uint64_t mb)
{
    qfbench::StreamedZip zip(path);
    const bool word = std::strcmp(shape.extension, "docx") == 0;
    auto fixed = [&](const char* name, const std::string& text) {
        zip.add(name, !word || std::strcmp(name, "mimetype") != 0,
                [&](const qfbench::StreamedZip::Sink& sink) { sink(text.data(), text.size()); });
    };
    if (word) {
        fixed("[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/"
              "vnd.openxmlformats-package.relationships+xml\"/><Override "
              "PartName=\"/word/document.xml\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
        fixed("_rels/.rels",
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/></Relationships>");
    } else {
        zip.add("mimetype", false, [](const qfbench::StreamedZip::Sink& sink) {
            static const char mime[] = "application/vnd.oasis.opendocument.text";
            sink(mime, sizeof mime - 1);
        });
    }
    uint64_t size = 0;
    zip.add(word ? "word/document.xml" : "content.xml", true,
            [&](const qfbench::StreamedZip::Sink& sink) {
                std::string block;
                while (block.size() < (1u << 20))
                    block += shape.unit;
                const uint64_t target = mb << 20;
                sink(shape.head.data(), shape.head.size());
                size += shape.head.size();
                while (size + block.size() <= target) {
                    sink(block.data(), block.size());
                    size += block.size();
                }
                sink(shape.tail.data(), shape.tail.size());
                size += shape.tail.size();
            });
    return zip.finish() ? size : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = QF_PLUGIN_DIR;
    std::string only, keep;
    int runs = 3;
    uint64_t mb = 64;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--filters") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else
            mb = std::max<uint64_t>(1, std::strtoull(argv[i], nullptr, 10));
    }
    char made[] = "/tmp/xml_elements_benchXXXXXX";
    const std::string folder = keep.empty() ? (mkdtemp(made) ? made : "") : keep;
    if (folder.empty()) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("%-10s %9s %10s %12s %9s %9s %7s\n", "shape", "part MB", "package KB", "written",
                "cpu s", "MB/s", "status");
    int failures = 0;
    for (const Shape& shape : shapes()) {
        if (!only.empty() && only != shape.name)
            continue;
        const std::string path = folder + "/" + shape.name + "." + shape.extension;
        const uint64_t part = writePackage(path, shape, mb);
        if (part == 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long packageSize = std::ftell(f);
        std::fclose(f);
        const qfbench::ChildRun child =
            qfbench::bestOfChildRuns(dir, shape.library, path, qfbench::utf8Form(), runs);
        if (!child.ok)
            ++failures;
        const qfbench::StreamRun result = child.result;
        const double best = child.cpuSeconds;
        const double partMb = static_cast<double>(part) / (1 << 20);
        std::printf("%-10s %9.1f %10ld %12llu %9.2f %9.1f %7d\n", shape.name, partMb,
                    packageSize / 1024, static_cast<unsigned long long>(result.written), best,
                    best > 0 ? partMb / best : 0.0, result.status);
        std::fflush(stdout);
        if (keep.empty())
            std::remove(path.c_str());
    }
    if (keep.empty())
        rmdir(folder.c_str());
    return failures ? 1 : 0;
}
