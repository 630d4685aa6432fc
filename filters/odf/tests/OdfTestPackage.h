// OpenDocument packages built in the tests: a body of markup in the
// content of a text, a spreadsheet or a presentation.
#ifndef ODF_TEST_PACKAGE_H
#define ODF_TEST_PACKAGE_H

#include "PackageBuilder.h"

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

// The package of kind whose content.xml holds the body, with the other
// entries given.
inline std::string package(const std::string& kind, const std::string& body,
                           const std::vector<std::pair<std::string, std::string>>& others = {})
{
    packagetest::PackageBuilder b;
    for (const auto& entry : others)
        b.add(entry.first, entry.second);
    return b.add("mimetype", "application/vnd.oasis.opendocument." + mimeOf(kind))
        .add("content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                            "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body>" +
                                body + "</office:body></office:document-content>")
        .bytes();
}

} // namespace odftest

#endif
