// PDF documents built in the tests from their objects.
#ifndef VYR_PDF_TEST_DOCS_H
#define VYR_PDF_TEST_DOCS_H

#include <cstdio>
#include <string>
#include <vector>

namespace pdftest {

// A document of the given objects, numbered from 1 (object 1 is the
// catalog), written with a classic cross-reference table after the header
// lines given; its offsets count `base` bytes more than from the header
// (the bytes a caller puts before it, where offsets count from the file's
// start).
inline std::string pdfOf(const std::vector<std::string>& objects,
                         const std::string& header = "%PDF-1.4\n", size_t base = 0)
{
    std::string out = header;
    std::vector<size_t> at;
    for (size_t i = 0; i < objects.size(); ++i) {
        at.push_back(base + out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = base + out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (size_t offset : at) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The object of a stream of the given data.
inline std::string streamOf(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document of one A4 page of the given content whose fonts F1, F2, ...
// are the given dictionaries; the objects they refer to follow them,
// numbered from 5 + the number of fonts.
inline std::string a4PageOf(const std::string& content, const std::vector<std::string>& fonts,
                            const std::vector<std::string>& more = {})
{
    std::string names;
    for (size_t i = 0; i < fonts.size(); ++i)
        names += "/F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Resources << /Font << " + names +
            ">> >> /Contents 4 0 R >>",
        streamOf(content)};
    objects.insert(objects.end(), fonts.begin(), fonts.end());
    objects.insert(objects.end(), more.begin(), more.end());
    return pdfOf(objects);
}

// A ToUnicode map of one-byte codes from 1 on to the UTF-16 units given.
inline std::string toUnicode(const std::vector<const char*>& units)
{
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n" +
                      std::to_string(units.size()) + " beginbfchar\n";
    for (size_t i = 0; i < units.size(); ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "<%02zX> <%s>\n", i + 1, units[i]);
        map += line;
    }
    return streamOf(map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop "
                          "end end");
}

} // namespace pdftest

#endif
