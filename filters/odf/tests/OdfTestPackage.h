// OpenDocument packages built in the tests: a body of markup in the
// content of a text, a spreadsheet or a presentation.
#ifndef ODF_TEST_PACKAGE_H
#define ODF_TEST_PACKAGE_H

#include "PackageBuilder.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace odftest {

// The last word of the media type of kind ("odt", "ods" or "odp").
inline std::string mimeOf(const std::string& kind)
{
    return kind == "odt" ? "text" : kind == "ods" ? "spreadsheet" : "presentation";
}

// The body of a document of kind: the items one after the other in a text,
// one cell each in the one row of sheet S, one after the other on a slide.
inline std::string body(const std::string& kind, const std::vector<std::string>& items)
{
    std::string inner;
    for (const std::string& item : items)
        inner += kind == "ods" ? "<table:table-cell>" + item + "</table:table-cell>" : item;
    if (kind == "odt")
        return "<office:text>" + inner + "</office:text>";
    if (kind == "ods")
        return "<office:spreadsheet><table:table table:name=\"S\"><table:table-row>" + inner +
               "</table:table-row></table:table></office:spreadsheet>";
    return "<office:presentation><draw:page>" + inner + "</draw:page></office:presentation>";
}

// The content.xml of a document whose office:body holds body.
inline std::string contentOf(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body>" +
           body + "</office:body></office:document-content>";
}

// The package of kind whose content.xml holds the body, deflated as office
// suites write it (a few hundred KB of repeated markup takes a few KB),
// with the other entries given stored as they are.
inline std::string
deflatedPackage(const std::string& kind, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& stored = {})
{
    struct Entry {
        std::string name, data;
        bool deflate;
    };
    std::vector<Entry> entries = {
        {"mimetype", "application/vnd.oasis.opendocument." + mimeOf(kind), false},
        {"content.xml", contentOf(body), true}};
    for (const auto& s : stored)
        entries.push_back({s.first, s.second, false});
    auto put = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out, directory;
    for (const Entry& e : entries) {
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        std::string data = e.data;
        if (e.deflate) {
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            data.assign(deflateBound(&z, static_cast<uLong>(e.data.size())), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
            z.avail_in = static_cast<uInt>(e.data.size());
            z.next_out = reinterpret_cast<Bytef*>(&data[0]);
            z.avail_out = static_cast<uInt>(data.size());
            deflate(&z, Z_FINISH);
            data.resize(z.total_out);
            deflateEnd(&z);
        }
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const int method = e.deflate ? 8 : 0;
        put(out, 0x04034B50u, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, method, 2);
        put(out, 0, 4);
        put(out, crc, 4);
        put(out, static_cast<uint32_t>(data.size()), 4);
        put(out, static_cast<uint32_t>(e.data.size()), 4);
        put(out, static_cast<uint32_t>(e.name.size()), 2);
        put(out, 0, 2);
        out += e.name + data;
        put(directory, 0x02014B50u, 4);
        put(directory, 20, 2);
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, method, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, static_cast<uint32_t>(data.size()), 4);
        put(directory, static_cast<uint32_t>(e.data.size()), 4);
        put(directory, static_cast<uint32_t>(e.name.size()), 2);
        put(directory, 0, 4);
        put(directory, 0, 4);
        put(directory, 0, 4);
        put(directory, offset, 4);
        directory += e.name;
    }
    const uint32_t start = static_cast<uint32_t>(out.size());
    out += directory;
    put(out, 0x06054B50u, 4);
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(entries.size()), 2);
    put(out, static_cast<uint32_t>(entries.size()), 2);
    put(out, static_cast<uint32_t>(directory.size()), 4);
    put(out, start, 4);
    put(out, 0, 2);
    return out;
}

// The package of kind whose content.xml holds the body, with the other
// entries given.
inline std::string package(const std::string& kind, const std::string& body,
                           const std::vector<std::pair<std::string, std::string>>& others = {})
{
    packagetest::PackageBuilder b;
    for (const auto& entry : others)
        b.add(entry.first, entry.second);
    return b.add("mimetype", "application/vnd.oasis.opendocument." + mimeOf(kind))
        .add("content.xml", contentOf(body))
        .bytes();
}

} // namespace odftest

#endif
