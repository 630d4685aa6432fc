// OOXML packages made in the tests: the content types, the package
// relationship to the main part and the relationship parts around the
// parts a test names, stored in a ZIP archive written into a test folder.
#ifndef QF_XML_PACKAGE_H
#define QF_XML_PACKAGE_H

#include "PackageBuilder.h"
#include "filter_test_support.h"
#include "xml_plugin.h"

#include <string>
#include <vector>

namespace xmltest {

// One relationship; a type without "://" is one of the officeDocument
// relationship types ("slide", "header", ...).
struct Rel {
    std::string id;
    std::string type;
    std::string target;
};

class OoxPackage
{
public:
    // mainType: the content type of the main part; mainRel: the type of
    // the package's relationship to it.
    OoxPackage(const std::string& mainPart, const std::string& mainType,
               const std::string& mainRel = "officeDocument")
    {
        m_parts.add("[Content_Types].xml",
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/"
                    "vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/" +
                        mainPart + "\" ContentType=\"" + mainType + "\"/></Types>");
        m_parts.add("_rels/.rels", relationships({{"rId1", mainRel, mainPart}}));
    }

    OoxPackage& part(const std::string& name, const std::string& xml)
    {
        m_parts.add(name, xml);
        return *this;
    }

    // The relationships of the part named source ("ppt/slides/slide1.xml").
    OoxPackage& rels(const std::string& source, const std::vector<Rel>& items)
    {
        const size_t slash = source.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? source : source.substr(slash + 1);
        m_parts.add(folder + "_rels/" + file + ".rels", relationships(items));
        return *this;
    }

    // Writes the package into dir as name; its path.
    std::string write(const qftest::TempDir& dir, const std::string& name) const
    {
        return dir.write(name, bytes());
    }
    // The archive's bytes (a package embedded in another one).
    std::string bytes() const { return m_parts.bytes(); }

    static std::string relationships(const std::vector<Rel>& items)
    {
        std::string xml = "<Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (const Rel& r : items) {
            const std::string type =
                r.type.find("://") != std::string::npos
                    ? r.type
                    : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                          r.type;
            xml += "<Relationship Id=\"" + r.id + "\" Type=\"" + type + "\" Target=\"" + r.target +
                   "\"/>";
        }
        return xml + "</Relationships>";
    }

private:
    packagetest::PackageBuilder m_parts;
};

// s repeated n times.
inline std::string repeated(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The text of lib's conversion of file, which must succeed.
inline std::string convert(const std::string& lib, const std::string& file, uint32_t option = 0)
{
    Result r = extract(lib, file, qftest::textInfo("UTF-8", option));
    EXPECT_EQ(0, r.status) << file;
    return plain(r.bytes);
}

// The page entry counts expected.size() pages in file and gives page n
// the text expected[n - 1].
inline void expectPages(const std::string& lib, const std::string& file,
                        const std::vector<std::string>& expected)
{
    int page = 0;
    Result all = extractPage(lib, file, &page, qftest::textInfo());
    EXPECT_EQ(0, all.status);
    EXPECT_EQ(static_cast<int>(expected.size()), page);
    for (size_t n = 1; n <= expected.size(); ++n) {
        page = static_cast<int>(n);
        Result one = extractPage(lib, file, &page, qftest::textInfo());
        EXPECT_EQ(0, one.status) << "page " << n;
        EXPECT_EQ(expected[n - 1], plain(one.bytes)) << "page " << n;
    }
}

} // namespace xmltest

#endif
