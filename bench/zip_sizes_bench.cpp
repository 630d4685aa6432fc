// zip_sizes_bench: the Word filter's time over a package whose main part
// inflates to MB megabytes of empty paragraphs ("<w:p/>") and declares a
// size of 0xFFFFFFFF (4 GiB), in the three layouts a bomb takes:
//   central     the central directory declares 0xFFFFFFFF (the local
//               header too);
//   local-10    the local header declares 10 bytes, the directory
//               0xFFFFFFFF: the part ends at 10 bytes;
//   descriptor  no directory; a data descriptor declares 0xFFFFFFFF.
// A part is read up to the smallest size its headers declare and at most
// to the package's decode budget (100 times the package, at least 256 MiB),
// so the time should stop growing once the part is past the budget
// (within 1.5x from the budget to the largest part), and stay flat for
// local-10 whatever the part's size.
//
//   zip_sizes_bench [RUNS] [MB...]
//
// The packages (MB of each list, default 64, 256 and 1024) are written to
// a temporary folder and removed; the best of RUNS (default 1) wall-clock
// times is reported.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ZipBuilder.h"
#include "bench_timing.h"
#include "filter_entries.h"
#include "vyr_protocol.h"

namespace {

const char kTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// Raw deflate of the document with mb megabytes of empty paragraphs, made
// a block at a time.
std::string deflatedParagraphs(uint64_t mb)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            char buf[65536];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>",
         Z_NO_FLUSH);
    std::string block;
    while (block.size() < (1u << 20))
        block += "<w:p/>";
    block.resize((1u << 20) - (1u << 20) % 6);
    for (uint64_t done = 0; done < (mb << 20); done += block.size())
        feed(block, Z_NO_FLUSH);
    feed("</w:body></w:document>", Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The package: the two small parts stored, then the main part deflated
// in the layout named.
std::string package(const std::string& layout, const std::string& deflated)
{
    using ziptest::le;
    const uint32_t all = 0xFFFFFFFFu;
    const bool descriptor = layout == "descriptor";
    const uint32_t localSize = layout == "local-10" ? 10 : all;
    std::string out, directory;
    auto add = [&](const std::string& name, const std::string& data, bool main) {
        const uint32_t crc =
            main ? 0
                 : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                               static_cast<uInt>(data.size())));
        const uint16_t method = main ? 8 : 0, flags = main && descriptor ? 8 : 0;
        const uint32_t size = main ? localSize : static_cast<uint32_t>(data.size());
        const size_t offset = out.size();
        out += le(0x04034B50u, 4) + le(20, 2) + le(flags, 2) + le(method, 2) + le(0, 4) +
               le(crc, 4) + le(flags ? 0 : data.size(), 4) + le(flags ? 0 : size, 4) +
               le(name.size(), 2) + le(0, 2) + name + data;
        if (flags)
            out += le(0x08074B50u, 4) + le(crc, 4) + le(data.size(), 4) + le(all, 4);
        directory += le(0x02014B50u, 4) + le(20, 2) + le(20, 2) + le(flags, 2) + le(method, 2) +
                     le(0, 4) + le(crc, 4) + le(data.size(), 4) + le(main ? all : size, 4) +
                     le(name.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                     le(offset, 4) + name;
    };
    add("[Content_Types].xml", kTypes, false);
    add("_rels/.rels", kRels, false);
    add("word/document.xml", deflated, true);
    if (descriptor)
        return out;
    const size_t start = out.size();
    return out + directory + le(0x06054B50u, 4) + le(0, 2) + le(0, 2) + le(3, 2) + le(3, 2) +
           le(directory.size(), 4) + le(start, 4) + le(0, 2);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<uint64_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {64, 256, 1024};

    char folder[] = "/tmp/zip_sizes_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(folder) + "/sizes.docx";
    // Not /dev/null: a filter removes the output of a call that fails, and
    // a cut part makes the call fail.
    const std::string text = std::string(folder) + "/sizes.txt";
    std::printf("%-11s %8s %10s %10s\n", "layout", "MB", "package KB", "seconds");
    bool flat = true;
    for (const char* layout : {"central", "local-10", "descriptor"}) {
        std::vector<double> times;
        for (uint64_t mb : sizes) {
            const std::string deflated = deflatedParagraphs(mb);
            const std::string bytes = package(layout, deflated);
            std::ofstream(path, std::ios::binary) << bytes;
            const double t = qfbench::bestSeconds(runs, [&] {
                TEXTINFO_V5 ti;
                std::memset(&ti, 0, sizeof ti);
                std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
                GetTextWithErrCallback(path.c_str(), text.c_str(), &ti, nullptr, nullptr);
            });
            std::printf("%-11s %8llu %10zu %10.2f\n", layout, static_cast<unsigned long long>(mb),
                        bytes.size() / 1024, t);
            std::fflush(stdout);
            times.push_back(t);
        }
        // Past the budget (256 MiB for these packages) the time stops
        // growing; local-10 never grows.
        const double base = times.size() > 1 ? times[times.size() - 2] : times.back();
        if (times.back() > 1.5 * base + 0.05)
            flat = false;
    }
    std::remove(path.c_str());
    std::remove(text.c_str());
    rmdir(folder);
    std::printf("flat within 1.5x past the budget: %s\n", flat ? "yes" : "NO");
    return flat ? 0 : 2;
}
