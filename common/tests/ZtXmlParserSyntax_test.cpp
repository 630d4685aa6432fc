/*
 * Drives the XML parser over short documents to check when it settles on XML, HTML or XHTML syntax
 * and what HTML syntax then changes in tags, raw text, implied elements and character sets. The
 * parser type and the other hints are set before the input is opened, because the first decision
 * can be read before any event is pulled. The tests then pull events one at a time and query the
 * parser at its current event, or compare the trace of the whole document.
 */
#include "XmlParserTest.h"

#include <gtest/gtest.h>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// A root in the XHTML namespace. Two cases put it behind an XML declaration and differ only in the
// second parser type: with html the document stays plain XML, with xhtml it becomes XHTML at the
// root's start tag.
const char* const kXhtmlRoot = "<html xmlns='http://www.w3.org/1999/xhtml'><p/></html>";

// Both flags false stands for plain XML. XHTML sets only the second flag and still counts as XML
// for isXML().
struct Decision {
    bool html;
    bool xhtml;
};

// The decision before the document (after setInput) and at its first
// START_TAG.
std::pair<Decision, Decision> decide(const std::string& doc, const char* contentType,
                                     const char* extension, ZtNameEnum type = ZtNAME_auto,
                                     ZtNameEnum second = ZtNAME_html)
{
    Doc d(doc);
    d.recordErrors();
    d.parser->setParserType(ZtName(type), ZtName(second));
    ZtUri::ContentInfo info;
    info.contentType = u(contentType);
    // Without a content type no ContentInfo is passed at all, which leaves the decision to the
    // extension or the document.
    d.parser->setStreamType(contentType ? &info : nullptr, u(extension));
    d.open();
    Decision before{d.parser->isHTMLSyntax(), d.parser->isXHTMLSyntax()};
    // isXML() must be the opposite of the HTML flag alone, so a decision of {false, true} has to
    // report XML as well.
    EXPECT_EQ(!before.html, d.parser->isXML());
    ZtXmlParser::EventType t;
    // Passes over whatever precedes the root, such as a document type declaration. Stopping at
    // END_DOCUMENT too keeps input without a start tag from looping forever.
    while ((t = d.parser->next()) != ZtXmlParser::START_TAG && t != ZtXmlParser::END_DOCUMENT) {
    }
    // Under the text type markup need not produce a start tag, so there the second decision may be
    // the one in force at the end of the document.
    if (type != ZtNAME_text)
        EXPECT_EQ(ZtXmlParser::START_TAG, t) << doc;
    Decision after{d.parser->isHTMLSyntax(), d.parser->isXHTMLSyntax()};
    EXPECT_EQ(!after.html, d.parser->isXML());
    return {before, after};
}

TEST(ZtXmlParserSyntax, Decision)
{
    const struct {
        std::string doc;
        const char* contentType;
        const char* extension;
        ZtNameEnum type;
        // Matters while the type is auto: ".XHTML" gives XHTML when this is html, but ".xhtml"
        // gives plain XML when this is xhtml.
        ZtNameEnum second;
        Decision before;
        // Differs from the first decision only where the document itself decides. The HTML 4.01
        // declaration turns {false, false} into {true, false}, but the same declaration behind an
        // XML declaration leaves plain XML, as does a root with a prefix, x:html.
        Decision after;
    } cases[] = {
        // The content type overrides the rest.
        {"<?xml version='1.0'?><r/>",
         "TEXT/HTML",
         "",
         ZtNAME_auto,
         ZtNAME_html,
         {true, false},
         {true, false}},
        {"<r/>",
         "application/xhtml+xml",
         ".html",
         ZtNAME_auto,
         ZtNAME_html,
         {false, true},
         {false, true}},
        {"<html/>", "text/plain", "", ZtNAME_auto, ZtNAME_html, {false, false}, {false, false}},
        // Then the extension, with the default type html.
        {"<r/>", nullptr, ".XHTML", ZtNAME_auto, ZtNAME_html, {false, true}, {false, true}},
        {"<r/>", nullptr, ".htm", ZtNAME_auto, ZtNAME_html, {true, false}, {true, false}},
        {"<r/>", nullptr, ".xhtml", ZtNAME_auto, ZtNAME_xhtml, {false, false}, {false, false}},
        // Then the document.
        {std::string("<?xml version='1.0'?>") + kXhtmlRoot,
         nullptr,
         "",
         ZtNAME_auto,
         ZtNAME_html,
         {false, false},
         {false, false}},
        {std::string("<?xml version='1.0'?>") + kXhtmlRoot,
         nullptr,
         "",
         ZtNAME_auto,
         ZtNAME_xhtml,
         {false, false},
         {false, true}},
        {"<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN'><HTML/>",
         nullptr,
         "",
         ZtNAME_auto,
         ZtNAME_html,
         {false, false},
         {true, false}},
        {"<?xml version='1.0'?><!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN'><HTML/>",
         nullptr,
         "",
         ZtNAME_auto,
         ZtNAME_html,
         {false, false},
         {false, false}},
        {"<Html><p/></Html>", nullptr, "", ZtNAME_auto, ZtNAME_html, {false, false}, {true, false}},
        {"<x:html xmlns:x='urn:x'/>",
         nullptr,
         "",
         ZtNAME_auto,
         ZtNAME_html,
         {false, false},
         {false, false}},
        // The caller's parser type overrides everything.
        {"<html/>", "text/html", ".html", ZtNAME_text, ZtNAME_html, {false, false}, {false, false}},
        {"<html/>", "text/html", ".html", ZtNAME_xml, ZtNAME_html, {false, false}, {false, false}},
        {"<r/>",
         "application/xhtml+xml",
         "",
         ZtNAME_html,
         ZtNAME_html,
         {true, false},
         {true, false}},
        {"<r/>", "text/html", "", ZtNAME_xhtml, ZtNAME_html, {false, true}, {false, true}},
    };
    for (const auto& c : cases) {
        auto r = decide(c.doc, c.contentType, c.extension, c.type, c.second);
        // The flags are compared one by one, so a failure tells which of the two is wrong and
        // whether it was wrong before or after the root.
        EXPECT_EQ(c.before.html, r.first.html)
            << c.doc << " " << (c.contentType ? c.contentType : "-");
        EXPECT_EQ(c.before.xhtml, r.first.xhtml)
            << c.doc << " " << (c.contentType ? c.contentType : "-");
        EXPECT_EQ(c.after.html, r.second.html)
            << c.doc << " " << (c.contentType ? c.contentType : "-");
        EXPECT_EQ(c.after.xhtml, r.second.xhtml)
            << c.doc << " " << (c.contentType ? c.contentType : "-");
    }
}

TEST(ZtXmlParserSyntax, ContentTypeOfTheCallerStays)
{
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    ZtUri::ContentInfo info;
    info.contentType = u("text/html");
    // Set ahead of setInput(), which must not discard it. The content type also has to win over
    // the extension, which points to XML.
    p->setStreamType(&info, u(".xml"));
    std::istringstream in("<r/>");
    p->setInput(in, UnicodeString(), UnicodeString());
    EXPECT_TRUE(p->isHTMLSyntax());
}

TEST(ZtXmlParserSyntax, RawTextElements)
{
    for (bool html : {true, false}) {
        Doc d("<div><script>x</script></div>");
        if (html)
            d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
        else
            d.parser->setParserType(ZtName(ZtNAME_xml), ZtName(ZtNAME_html));
        d.open();
        d.parser->next();
        EXPECT_FALSE(d.parser->isCDATAElement());
        // Moves from div to script, which holds raw text in HTML syntax only; in XML the same name
        // is an ordinary element.
        d.parser->next();
        EXPECT_EQ(html, d.parser->isCDATAElement());
    }
}

TEST(ZtXmlParserSyntax, HtmlTagsAndAttributes)
{
    // Upper-case names come out in lower case and get the XHTML namespace without any declaration,
    // while svg switches to its own namespace and viewBox keeps its capital letter.
    Doc d("<BODY><INPUT TYPE=text disabled><svg viewBox='0 0 1 1'/><DIV ID=x></DIV></BODY>");
    d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("body", utf8(p.getName().toString()));
    EXPECT_EQ("http://www.w3.org/1999/xhtml", utf8(p.getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("input", utf8(p.getName().toString()));
    ASSERT_EQ(2, p.getAttributeCount());
    EXPECT_EQ("type", utf8(p.getAttributeName(0).toString()));
    EXPECT_EQ("text", utf8(p.getAttributeValue(0)));
    // An attribute without a value is still counted and reads as an empty string.
    EXPECT_EQ("disabled", utf8(p.getAttributeName(1).toString()));
    EXPECT_EQ("", utf8(p.getAttributeValue(1)));
    ASSERT_EQ(ZtXmlParser::END_TAG, p.next()); // a void element
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("svg", utf8(p.getName().toString()));
    EXPECT_EQ("http://www.w3.org/2000/svg", utf8(p.getNamespace().toString()));
    EXPECT_EQ("viewBox", utf8(p.getAttributeName(0).toString()));
    // Steps over the end tag of the empty svg element.
    p.next();
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("div", utf8(p.getName().toString()));
    EXPECT_EQ("id", utf8(p.getAttributeName(0).toString()));
}

TEST(ZtXmlParserSyntax, HtmlEndOfInput)
{
    // The input breaks off inside the tag of b. The element is still reported, and the end tags of
    // all open elements follow, including the implied body. Only 140 is recorded, whereas XML
    // input such as <r><abc gives 129 as well.
    Doc d("<html><p><b x ");
    d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    d.recordErrors();
    d.open();
    EXPECT_EQ("S(html) S(body) S(p) S(b) E(b) E(p) E(body) E(html) END", trace(*d.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{140}, d.codes());
}

TEST(ZtXmlParserSyntax, ImpliedDocumentElement)
{
    // After the declaration the first content decides what is implied: text opens html and body, a
    // title opens html and head.
    Doc text("<!DOCTYPE html>hello");
    text.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    text.open();
    EXPECT_EQ("S(html) S(body) T(hello) E(body) E(html) END", trace(*text.parser, false));
    Doc tag("<!DOCTYPE html><title>x</title>");
    tag.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    tag.open();
    EXPECT_EQ("S(html) S(head) S(title) T(x) E(title) E(head) E(html) END",
              trace(*tag.parser, false));
    // Without the declaration nothing is implied at the top level.
    Doc bare("hello<p/>");
    bare.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    bare.recordErrors();
    bare.open();
    EXPECT_EQ("T(hello) S(p/) E(p) END", trace(*bare.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{142}, bare.codes());
}

TEST(ZtXmlParserSyntax, MetaCharsetAndRewind)
{
    // The byte E1 is the Greek letter alpha in ISO-8859-7 but an incomplete sequence in UTF-8, so
    // it shows which encoding was in force where it was read.
    Doc d("<html><title>\xE1</title><meta http-equiv='Content-Type' content='text/html; "
          "charset=ISO-8859-7'>"
          "<meta http-equiv='content-language' content=' el '><p>\xE1</p></html>");
    d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    d.recordErrors();
    d.open();
    // Part of the document: up to the paragraph after the meta elements.
    std::string first;
    for (ZtXmlParser::EventType t = d.parser->next(); t != ZtXmlParser::END_DOCUMENT;
         t = d.parser->next()) {
        first += describe(*d.parser, t) + " ";
        // The title's text comes before S(p) and does not stop the loop. Leaving here puts the
        // later rewind in the middle of the document.
        if (t == ZtXmlParser::TEXT && first.find("S(p)") != std::string::npos)
            break;
    }
    EXPECT_NE(std::string::npos, first.find("T(\xEF\xBF\xBD)")) << first;  // before the meta: UTF-8
    EXPECT_NE(std::string::npos, first.find("S(p) T(\xCE\xB1)")) << first; // after it
    EXPECT_EQ("ISO-8859-7", utf8(d.parser->getInputEncoding()));
    // The blanks around the value in the meta element are trimmed.
    EXPECT_EQ("el", utf8(d.parser->getLanguage()));
    // Rewinding keeps the encoding learned from the meta element, so the second pass reads the
    // title as alpha too, where the first gave U+FFFD.
    d.parser->rewind();
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, d.parser->getEventType());
    std::string second = trace(*d.parser, false);
    EXPECT_EQ(std::string::npos, second.find("T(\xEF\xBF\xBD)")) << second;
    EXPECT_NE(std::string::npos, second.find("S(title) T(\xCE\xB1)")) << second;
}

TEST(ZtXmlParserSyntax, HtmlDefaultCharset)
{
    Doc d("<html>\xE1</html>");
    d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    // With no meta element to name an encoding, this default applies from the start, and the byte
    // E1 reads as alpha at once.
    d.parser->setHtmlDefaultCharset(u("ISO-8859-7"));
    d.open();
    EXPECT_EQ("S(html) T(\xCE\xB1) E(html) END", trace(*d.parser, false));
}

} // namespace
