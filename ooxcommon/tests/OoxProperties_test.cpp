// Package kind, application version, core and extended properties.
#include "OoxDocument.h"
#include "PackageTestText.h"

#include "PackageBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace OoxCommon;
using namespace ZtCommonNS;
using packagetest::PackageBuilder;
using packagetest::name;
using packagetest::u;
using packagetest::utf8;

namespace {

// QF_OOX_FIXTURES has to be defined by the build as the fixture directory, without a closing
// slash. The path comes back by value, so a c_str() taken from the call is good only until the end
// of that full expression.
std::string fixture(const char* name)
{
    return std::string(QF_OOX_FIXTURES) + "/" + name;
}

// The element is left open: users append their relationships and then the closing tag.
const std::string kRelsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// A package whose main part main.xml has the given content type.
PackageBuilder typedPackage(const std::string& contentType)
{
    // Detection needs both links: the officeDocument relationship leads to main.xml, and the
    // Override gives that part its type. The type is pasted into the attribute unescaped, so it
    // must hold no quote, ampersand or angle bracket.
    PackageBuilder b;
    b.add("[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Override PartName=\"/main.xml\" ContentType=\"" +
              contentType + "\"/></Types>")
        .add("_rels/.rels", kRelsHead +
                                "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats"
                                ".org/officeDocument/2006/relationships/officeDocument\" "
                                "Target=\"main.xml\"/></Relationships>")
        .add("main.xml", "<main/>");
    return b;
}

OoxZipFile::OOXDOCUMENT_TYPE kindOf(const PackageBuilder& b)
{
    OoxZipFile package;
    package.open(b.openStream(), true);
    return package.detectOOXDocument();
}

// ---- Package kind ----------------------------------------------------------------------

TEST(OoxPackageKind, TheMainPartsContentTypeGivesTheKind)
{
    // The order matters: a type's place in this list, counted from 1, is the enum value expected
    // for it. The Word document is 1, the binary workbook 9, the first Visio type 17. A type added
    // in the middle shifts the numbers of those after it.
    const char* const types[] = {
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
        "application/vnd.ms-word.document.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
        "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
        "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
        "application/vnd.ms-excel.template.macroEnabled.main+xml",
        "application/vnd.ms-excel.sheet.binary.macroEnabled.main",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
        "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
        "application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
        "application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.themeManager+xml",
        "application/vnd.ms-visio.drawing.main+xml",
        "application/vnd.ms-visio.drawing.macroEnabled.main+xml",
        "application/vnd.ms-visio.stencil.main+xml",
        "application/vnd.ms-visio.stencil.macroEnabled.main+xml",
        "application/vnd.ms-visio.template.main+xml",
        "application/vnd.ms-visio.template.macroEnabled.main+xml"};
    int kind = 0;
    for (const char* type : types) {
        // Raised before use, so the first type is checked against 1 and 0 stays free for an
        // unknown kind.
        ++kind;
        EXPECT_EQ(kind, kindOf(typedPackage(type))) << type;
        // A parameter, or a letter in another case, is another type.
        EXPECT_EQ(0, kindOf(typedPackage(std::string(type) + "; charset=utf-8"))) << type;
        std::string upper(type);
        // Each type starts with the small letter of "application", so this changes nothing but the
        // case.
        upper[0] = 'A';
        EXPECT_EQ(0, kindOf(typedPackage(upper))) << type;
    }
    EXPECT_EQ(22, kind);
    EXPECT_EQ(0, kindOf(typedPackage("application/xml")));
    // The binary workbook's type ends in ".main"; with the "+xml" that the other types carry it is
    // no longer recognised.
    EXPECT_EQ(0,
              kindOf(typedPackage("application/vnd.ms-excel.sheet.binary.macroEnabled.main+xml")));
}

TEST(OoxPackageKind, FixturesAndTheStaticForms)
{
    EXPECT_EQ(OoxZipFile::OOX_WORD_DOCUMENT,
              OoxZipFile::detectOOXDocument(fixture("office.docx").c_str()));
    EXPECT_EQ(OoxZipFile::OOX_WORKBOOK,
              OoxZipFile::detectOOXDocument(fixture("office.xlsx").c_str()));
    EXPECT_EQ(OoxZipFile::OOX_PRESENTATION,
              OoxZipFile::detectOOXDocument(fixture("office.pptx").c_str()));
    EXPECT_EQ(OoxZipFile::OOX_DRAWING,
              OoxZipFile::detectOOXDocument(fixture("drawing.vsdx").c_str()));
    EXPECT_EQ(OoxZipFile::OOX_WORD_DOCUMENT,
              OoxZipFile::detectOOXDocument(fixture("strict.docx").c_str()));
    EXPECT_EQ(OoxZipFile::OOX_UNKNOWN,
              OoxZipFile::detectOOXDocument(fixture("no_content_types.docx").c_str()));
    // Input that is a script and not a package gives the unknown kind as an ordinary result, not
    // an exception.
    EXPECT_EQ(OoxZipFile::OOX_UNKNOWN,
              OoxZipFile::detectOOXDocument(fixture("make_packages.py").c_str()));
    // The cast picks the stream overload; a bare nullptr would fit the path overload as well and
    // not compile.
    EXPECT_EQ(OoxZipFile::OOX_UNKNOWN,
              OoxZipFile::detectOOXDocument(static_cast<std::istream*>(nullptr)));

    // The stream form leaves the caller's stream where it was.
    std::ifstream in(fixture("office.xlsx"), std::ios::binary);
    EXPECT_EQ(OoxZipFile::OOX_WORKBOOK, OoxZipFile::detectOOXDocument(&in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(0, in.tellg());
    // A zip file begins with the letters PK, so reading one byte confirms that the stream really
    // stands at its start and is still readable.
    EXPECT_EQ('P', in.get());
}

// ---- Application version -----------------------------------------------------------------

std::string appVersion(const std::string& appXml)
{
    // No content types and no relationships are added, so the version has to be found through the
    // part's name, docProps/app.xml.
    PackageBuilder b;
    b.add("docProps/app.xml", appXml);
    OoxZipFile package;
    package.open(b.openStream(), true);
    return utf8(package.getAppVersion());
}

TEST(OoxAppVersion, TextOfTheFirstNonEmptyAppVersion)
{
    // Sets the usual default namespace and leaves the element open; each case adds its children
    // and the closing tag.
    const std::string head =
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">";
    EXPECT_EQ("16.0300", appVersion(head + "<AppVersion>16.0300</AppVersion></Properties>"));
    // The empty first element doesn't end the search: the result is the 2.5 of the second.
    EXPECT_EQ("2.5", appVersion(head + "<AppVersion/><AppVersion>2.5</AppVersion></Properties>"));
    // Not trimmed, and found in any namespace.
    EXPECT_EQ(" 7 ", appVersion("<P><x:AppVersion xmlns:x=\"urn:x\"> 7 </x:AppVersion></P>"));
    // With no text to be found, or with an empty part, the answer is an empty string and not a
    // failure.
    EXPECT_EQ("", appVersion(head + "<AppVersion/></Properties>"));
    EXPECT_EQ("", appVersion(""));

    OoxZipFile office;
    office.open(fixture("office.docx").c_str());
    EXPECT_EQ("15.0000", utf8(office.getAppVersion()));
    OoxZipFile none;
    none.open(fixture("drawing.vsdx").c_str());
    EXPECT_EQ("", utf8(none.getAppVersion()));
}

// ---- Properties --------------------------------------------------------------------------

TEST(OoxProperties, CorePropertiesByNameAndByNamespace)
{
    ZtPtr<OoxDocument> doc(new OoxDocument());
    doc->open(fixture("relationships.docx").c_str());
    // ASSERT stops the test here, as the lookups below mean nothing without a core part.
    ASSERT_NE(nullptr, doc->getCoreDocument());
    const ZtValue& core = doc->getCoreProperties();
    ASSERT_TRUE(core.isCompound());
    // Properties can be reached in two ways: directly by local name, or through a compound member
    // named by the namespace URI. The title is read both ways and must be the same.
    ZtValue title = core.getNamedItem(name("title"));
    EXPECT_TRUE(title.isString());
    EXPECT_EQ("Synthetic title", utf8(title.toString()));
    ZtValue dc = core.getNamedItem(name("http://purl.org/dc/elements/1.1/"));
    ASSERT_TRUE(dc.isCompound());
    EXPECT_EQ("Synthetic title", utf8(dc.getNamedItem(name("title")).toString()));
    EXPECT_EQ("Script", utf8(dc.getNamedItem(name("creator")).toString()));
    // A namespace member holds only its own elements: keywords is missing from the Dublin Core
    // group, yet the next line finds it by local name.
    EXPECT_TRUE(dc.getNamedItem(name("keywords")).isNull());
    EXPECT_EQ("one two", utf8(core.getNamedItem(name("keywords")).toString()));
    // The date stays the text that was written; it is read here through the group of the terms
    // namespace.
    EXPECT_EQ("2024-01-02T03:04:05Z", utf8(core.getNamedItem(name("http://purl.org/dc/terms/"))
                                               .getNamedItem(name("created"))
                                               .toString()));
    // The extension namespace contributes nothing.
    EXPECT_TRUE(core.getNamedItem(name("urn:example:extension")).isNull());
    EXPECT_TRUE(core.getNamedItem(name("custom")).isNull());
}

TEST(OoxProperties, CorePartUnderLibreOfficesWorkbookType)
{
    // The relationship type LibreOffice's default workbook export writes;
    // the package's own type wins when both are there.
    const std::string libreOffice = "http://schemas.openxmlformats.org/officedocument/2006/"
                                    "relationships/metadata/core-properties";
    const std::string package =
        "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
    // The title is the only thing that differs between the two core parts, so it tells which one
    // was loaded.
    auto core = [](const char* title) {
        return "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
               "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<dc:title>" +
               std::string(title) + "</dc:title></cp:coreProperties>";
    };
    auto relationship = [](const std::string& id, const std::string& type,
                           const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    };
    // In the second case the LibreOffice relationship comes first and still loses, so the choice
    // goes by type and not by order: r1 leads to "first", r2 to "second", and "second" is
    // expected.
    const struct {
        std::string relationships;
        const char* title;
    } cases[] = {
        {relationship("r1", libreOffice, "docProps/core.xml"), "first"},
        {relationship("r1", libreOffice, "docProps/core.xml") +
             relationship("r2", package, "docProps/other.xml"),
         "second"},
    };
    // Both parts are in the package each time, so only the relationships can decide the result.
    for (const auto& c : cases) {
        PackageBuilder b;
        b.add("_rels/.rels", kRelsHead + c.relationships + "</Relationships>")
            .add("docProps/core.xml", core("first"))
            .add("docProps/other.xml", core("second"));
        ZtPtr<OoxDocument> doc(new OoxDocument());
        doc->open(b.openStream(), true);
        EXPECT_EQ(c.title, utf8(doc->getCoreProperties().getNamedItem(name("title")).toString()));
    }
}

TEST(OoxProperties, ExtendedPropertiesParseTheNumbers)
{
    ZtPtr<OoxDocument> doc(new OoxDocument());
    doc->open(fixture("relationships.docx").c_str());
    const ZtValue& app = doc->getAppProperties();
    ZtValue pages = app.getNamedItem(name("Pages"));
    // The text of Pages becomes an integer value, 12, so it is read with getInt64Value() and not
    // as a string.
    EXPECT_TRUE(pages.isInteger());
    EXPECT_EQ(12, pages.getInt64Value());
    EXPECT_EQ(345, app.getNamedItem(name("Words")).getInt64Value());
    ZtValue company = app.getNamedItem(name("Company"));
    // A company named "123" stays a string: whether a number is parsed depends on the element, not
    // on how its text looks.
    EXPECT_TRUE(company.isString());
    EXPECT_EQ("123", utf8(company.toString()));
    EXPECT_EQ("Synthetic Writer", utf8(app.getNamedItem(name("Application")).toString()));
    // The version is kept as text too; as a number it would lose its closing zeros.
    EXPECT_EQ("16.0300", utf8(app.getNamedItem(name("AppVersion")).toString()));
    // Elements outside the 23 make nothing, though their text was read; an
    // empty element makes no member.
    EXPECT_TRUE(app.getNamedItem(name("HeadingPairs")).isNull());
    EXPECT_TRUE(app.getNamedItem(name("Manager")).isNull());
    ZtValue group = app.getNamedItem(
        name("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"));
    // The parsed number is also found in the group named by the namespace, in the same two-way
    // layout as the core properties.
    EXPECT_EQ(12, group.getNamedItem(name("Pages")).getInt64Value());
}

TEST(OoxProperties, StrictExtendedPropertiesAndAMissingCorePart)
{
    ZtPtr<OoxDocument> doc(new OoxDocument());
    doc->open(fixture("strict.docx").c_str());
    // Without a core part the document pointer is null, while getCoreProperties() can still be
    // called and returns a null value.
    EXPECT_EQ(nullptr, doc->getCoreDocument());
    EXPECT_TRUE(doc->getCoreProperties().isNull());
    ASSERT_NE(nullptr, doc->getAppDocument());
    const ZtValue& app = doc->getAppProperties();
    EXPECT_EQ("Strict Writer", utf8(app.getNamedItem(name("Application")).toString()));
    // Numbers are parsed for the strict namespace as well.
    EXPECT_EQ(3, app.getNamedItem(name("Pages")).getInt64Value());
    // The group is named by the strict URI found in the part, so a caller looking up the group has
    // to ask for that namespace.
    EXPECT_TRUE(
        app.getNamedItem(name("http://purl.oclc.org/ooxml/officeDocument/extendedProperties"))
            .isCompound());
}

TEST(OoxProperties, ReferredPartsAnswerTheRootsProperties)
{
    ZtPtr<OoxDocument> root(new OoxDocument());
    root->open(fixture("office.docx").c_str());
    // The part is created with the root as its parent and then loaded through one of the root's
    // relationships, so the root has to be opened first.
    ZtPtr<OoxDocument> styles(new OoxDocument(root.get()));
    styles->loadRelationship(root->getRelationshipFromName(u("styles")));
    const ZtValue& core = styles->getCoreProperties();
    // Comparing addresses shows that the part hands out the root's own value and not an equal
    // copy.
    EXPECT_EQ(&core, &root->getCoreProperties());
    EXPECT_EQ("Package test document", utf8(core.getNamedItem(name("title")).toString()));
    // LibreOffice writes an empty creator: no member.
    EXPECT_TRUE(core.getNamedItem(name("creator")).isNull());
    // The extended properties are reached from the part in the same way, though the part itself is
    // only the styles.
    EXPECT_EQ("15.0000",
              utf8(styles->getAppProperties().getNamedItem(name("AppVersion")).toString()));
}

} // namespace
