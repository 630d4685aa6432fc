#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include "ZtUri.h"

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

struct Parsed {
    std::string events;
    std::vector<unsigned short> codes;
};

// The declarations' syntax alone: no DTD they name is read.
Parsed parse(const std::string& doc, bool tokens = true)
{
    Doc d(doc);
    d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    d.recordErrors();
    d.open();
    Parsed r;
    r.events = trace(*d.parser, tokens);
    r.codes = d.codes();
    return r;
}

TEST(ZtXmlParserDecl, XmlDeclaration)
{
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?><r/>", "S(r/) E(r) END", {}},
        // A misplaced declaration is reported and gives no event.
        {" <?xml version='1.0'?><r/>", "W( ) S(r/) E(r) END", {161}},
        {"<?xml version='1.0' standalone='maybe'?><r/>", "S(r/) E(r) END", {167}},
        {"<?xml version='2.0'?><r/>", "S(r/) E(r) END", {166}},
        {"<?xml version='1.0 '?><r/>", "S(r/) E(r) END", {166}},
        // Out of order: the rest of the declaration is skipped.
        {"<?xml version='1.0' encoding='UTF-8' version='1.0'?><r/>", "S(r/) E(r) END", {140}},
        {"<?xml version='1.0' standalone='no' encoding='UTF-8'?><r/>", "S(r/) E(r) END", {140}},
        {"<?xml version='1.0'encoding='UTF-8'?><r/>", "S(r/) E(r) END", {165}},
        {"<?xml version= '1.0' ?><r/>", "S(r/) E(r) END", {}},
        {"<?xml encoding='UTF-8'?><r/>", "S(r/) E(r) END", {162, 166}},
        {"<?xmlversion='1.0'?><r/>", "PI(xmlversion='1.0') S(r/) E(r) END", {172}},
    };
    for (const auto& c : cases) {
        Parsed r = parse(c.doc);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_EQ(c.codes, r.codes) << c.doc;
    }
    Doc d("<?xml version='1.1'?><r/>");
    d.open();
    d.parser->next();
    EXPECT_TRUE(d.parser->hasXmlDecl());
}

TEST(ZtXmlParserDecl, ProcessingInstructions)
{
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<r><?XML foo?></r>", "S(r) PI(XML=foo) E(r) END", {171}},
        {"<r><?p   ?></r>", "S(r) PI(p=) E(r) END", {}},
        {"<r><?p  a ? b  ?></r>", "S(r) PI(p=a ? b) E(r) END", {}},
        {"<r><??></r>", "S(r) PI(=) E(r) END", {}},
        {"<r><?p?></r>", "S(r) PI(p=) E(r) END", {}},
        {"<r><?p-x?></r>", "S(r) PI(p-x=) E(r) END", {}},
        {"<r><?p/x?></r>", "S(r) PI(p=x) E(r) END", {172}},
        {"<r><?p x", "S(r) PI(p=) END", {173, 129}},
    };
    for (const auto& c : cases) {
        Parsed r = parse(c.doc);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_EQ(c.codes, r.codes) << c.doc;
    }
}

TEST(ZtXmlParserDecl, DocumentTypeDeclarations)
{
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<!DOCTYPE r><r/>", "D S(r/) E(r) END", {}},
        {"<!doctype HTML><p/>", "D S(p/) E(p) END", {}},
        {"<!doctype svg><r/>", "T(>) S(r/) E(r) END", {170, 142}},
        {"<!DOCTYPE r [<!ENTITY a 'x>y'><!-- > --><?p > ?>]><r>&a;</r>",
         "D S(r) R(a=x>y) E(r) END",
         {}},
        {"<!DOCTYPE r [<!ENTITY a 'x'>", "D END", {154}},
        {"<r/><!DOCTYPE r>", "S(r/) E(r) D END", {148}},
        {"<!DOCTYPE r><!DOCTYPE r><r/>", "D D S(r/) E(r) END", {149}},
        {"<!DOCTYPE r [%undefined;]><r/>", "D S(r/) E(r) END", {514}},
        {"<!DOCTYPE r [<!ENTITY % p '<!ENTITY e \"pe\">'>%p;]><r>&e;</r>",
         "D S(r) R(e=pe) E(r) END",
         {}},
        {"<!DOCTYPE r SYSTEM><r/>", "D S(r/) E(r) END", {150, 153}},
        {"<!DOCTYPE r PUBLIC 'x'><r/>", "D S(r/) E(r) END", {}},
        {"<!DOCTYPE r FOO 'x'><r/>", "D S(r/) E(r) END", {151}},
        {"<!DOCTYPEr><r/>", "T(>) S(r/) E(r) END", {170, 142}},
        {"<!DOCTYPE r[]><r/>", "D S(r/) E(r) END", {}},
        {"<!DOCTYPE r PUBLIC 'p''s'><r/>", "D S(r/) E(r) END", {150}},
        {"<!-x><r/>", "T(x>) S(r/) E(r) END", {169, 142}},
        {"<![CDATA x]]><r/>", "S(r/) E(r) END", {168}},
    };
    for (const auto& c : cases) {
        Parsed r = parse(c.doc);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_EQ(c.codes, r.codes) << c.doc;
    }
    // Without a callback the undefined parameter entity ends the parse.
    Doc d("<!DOCTYPE r [%undefined;]><r/>");
    d.open();
    try {
        d.parser->nextToken();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(157, e.getErrorCode());
        EXPECT_EQ(0, utf8(e.getRawMessage()).find("Reference to undefined entity: %undefined;"));
    }
}

TEST(ZtXmlParserDecl, DeclarationText)
{
    Doc d("<!DOCTYPE r PUBLIC 'pub' 'sys' [ <!ENTITY e SYSTEM 'x.xml'> ]><r/>");
    d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    d.open();
    ASSERT_EQ(ZtXmlParser::DOCDECL, d.parser->nextToken());
    EXPECT_EQ("     [ <!ENTITY e  > ]", utf8(d.parser->getText()));
    EXPECT_EQ("pub", utf8(d.parser->getPubidLiteral()));
    EXPECT_EQ("sys", utf8(d.parser->getExternalDTD()));
    EXPECT_EQ(ZtName(), d.parser->getName());
}

class Refusing : public ZtUriReferenceResolver2
{
public:
    int resolve(const UChar* uri, int (*)(int, const char*, void*), void*) override
    {
        requests.push_back(utf8(UnicodeString(uri)));
        return 0;
    }
    std::vector<std::string> requests;
};

TEST(ZtXmlParserDecl, WellKnownDocumentTypes)
{
    Refusing resolver;
    ZtUriReferenceResolver2* previous = ZtUri::setUriReferenceResolver2(&resolver);
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        {"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
         "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'><html><p>&nbsp;</p></html>",
         "S(html) S(body) S(p) T(\xC2\xA0) E(p) E(body) E(html) END"},
        {"<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01//EN'><html><p>&eacute;</p></html>",
         "S(html) S(body) S(p) T(\xC3\xA9) E(p) E(body) E(html) END"},
        {"<!DOCTYPE math SYSTEM "
         "'http://www.w3.org/Math/DTD/mathml2/mathml2.dtd'><math>&alpha;</math>",
         "S(math) T(\xCE\xB1) E(math) END"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.events, traceOf(c.doc)) << c.doc;
    // Another external DTD is read only when the caller allows external
    // resources.
    Doc other("<!DOCTYPE r SYSTEM 'http://example.invalid/r.dtd'><r/>");
    other.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    other.open();
    EXPECT_EQ("S(r/) E(r) END", trace(*other.parser, false));
    EXPECT_TRUE(resolver.requests.empty());
    ZtUri::setUriReferenceResolver2(previous);

    Doc html("<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01//EN'><html/>");
    html.open();
    html.parser->nextToken();
    EXPECT_TRUE(html.parser->isHTMLSyntax());
    // The SVG public identifier declares the SVG and XLink namespaces.
    Doc svg("<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'svg11.dtd'><svg><a "
            "xlink:href='x'/></svg>");
    svg.parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, true);
    svg.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/2000/svg", utf8(svg.parser->getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/1999/xlink",
              utf8(svg.parser->getAttributeNamespace(0).toString()));
    // With DTDs ignored the internal subset still counts.
    Doc ignored("<!DOCTYPE r [<!ENTITY e 'in'>]><r>&e;</r>");
    ignored.parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, true);
    ignored.open();
    EXPECT_EQ("S(r) T(in) E(r) END", trace(*ignored.parser, false));
}

TEST(ZtXmlParserDecl, RootDefaults)
{
    Doc svg("<svg><a xlink:href='x'/></svg>");
    svg.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/2000/svg", utf8(svg.parser->getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/1999/xlink",
              utf8(svg.parser->getAttributeNamespace(0).toString()));
    Doc chart("<chart/>");
    chart.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, chart.parser->next());
    EXPECT_EQ(ZtName(ZtNAME_NS_CHARTML), chart.parser->getNamespace());
}

} // namespace
