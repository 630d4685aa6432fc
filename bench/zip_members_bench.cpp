// zip_members_bench: the cost per member of opening a package with very
// many members. A one-paragraph .docx gets COUNT extra one-byte members
// (each COUNT of the list, default 25,000, 50,000 and 100,000); the
// program times, per package:
//   - the ZIP directory read from the path (ZtZipFile::open),
//   - the package opening of the OOXML readers: the directory, the content
//     types and the package relationships up to the main part,
//   - the Word filter's whole text extraction (its entry, in process),
// and prints each as microseconds per member. The cost per member should
// stay flat (within 1.5x from the smallest to the largest package).
//
//   zip_members_bench [RUNS] [COUNT...]
//
// The packages are written to a temporary folder and removed; the best of
// RUNS (default 3) wall-clock times is reported.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OoxZipFile.h"
#include "ZipBuilder.h"
#include "ZtZipFile.h"
#include "bench_timing.h"
#include "filter_entries.h"
#include "vyr_protocol.h"

using namespace ZtCommonNS;

namespace {

std::string docxWithMembers(long count)
{
    ziptest::ZipBuilder builder;
    builder.add("[Content_Types].xml",
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>"
                "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>",
                true);
    builder.add("_rels/.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                "org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"word/document.xml\"/></Relationships>",
                true);
    builder.add("word/document.xml",
                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                "main\"><w:body><w:p><w:r><w:t>hello</w:t></w:r></w:p></w:body></w:document>",
                true);
    char name[32];
    for (long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "extra/m%06ld.bin", i);
        builder.add(name, "x", true);
    }
    return builder.bytes();
}

struct Row {
    long members;
    double directory;
    double package;
    double filter;
};

} // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<long> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::max(1L, std::atol(argv[i])));
    if (counts.empty())
        counts = {25000, 50000, 100000};

    char folder[] = "/tmp/zip_members_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<Row> rows;
    int status = 0;
    for (long count : counts) {
        const std::string path = std::string(folder) + "/members.docx";
        std::ofstream(path, std::ios::binary) << docxWithMembers(count);
        Row row = {count, 0, 0, 0};
        row.directory = qfbench::bestSeconds(runs, [&] {
            ZtZipFile zip;
            zip.open(path.c_str());
            if (zip.getFileEntryCount() != static_cast<unsigned long>(count + 3))
                status = 1;
        });
        row.package = qfbench::bestSeconds(runs, [&] {
            OoxCommon::OoxZipFile package;
            package.open(path.c_str());
            ZtZipFileEntry* main = package.getOfficeDocument(nullptr);
            if (!main || package.getContentType(main).isEmpty())
                status = 1;
        });
        row.filter = qfbench::bestSeconds(runs, [&] {
            TEXTINFO_V5 ti;
            std::memset(&ti, 0, sizeof ti);
            std::snprintf(ti.GroupName, sizeof ti.GroupName, "UTF-8");
            if (GetTextWithErrCallback(path.c_str(), "/dev/null", &ti, nullptr, nullptr) != QF_OK)
                status = 1;
        });
        std::remove(path.c_str());
        rows.push_back(row);
    }
    rmdir(folder);
    if (status != 0) {
        std::fprintf(stderr, "a package did not read as expected\n");
        return 1;
    }

    std::printf("members    directory        package opening  Word filter      (best of %d)\n",
                runs);
    for (const Row& r : rows) {
        const double n = static_cast<double>(r.members);
        std::printf("%8ld  %6.3f s %5.2f us  %6.3f s %5.2f us  %6.3f s %5.2f us\n", r.members,
                    r.directory, 1e6 * r.directory / n, r.package, 1e6 * r.package / n, r.filter,
                    1e6 * r.filter / n);
    }
    const Row& first = rows.front();
    const Row& last = rows.back();
    const double scale = static_cast<double>(first.members) / static_cast<double>(last.members);
    const double ratio = last.filter * scale / first.filter;
    std::printf("per-member cost, largest / smallest package: directory %.2f, package %.2f, "
                "filter %.2f\n",
                last.directory * scale / first.directory, last.package * scale / first.package,
                ratio);
    bool flat = ratio <= 1.5;
    std::printf("flat within 1.5x: %s\n", flat ? "yes" : "NO");
    return flat ? 0 : 2;
}
