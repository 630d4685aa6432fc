#include "XmlParserTest.h"

#include <gtest/gtest.h>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// A document read as HTML (or the syntax named).
Recorded readHtml(const std::string& doc, ZtNameEnum type = ZtNAME_html)
{
    Doc d(doc);
    d.parser->setParserType(ZtName(type), ZtName(ZtNAME_html));
    return traceRecorded(d);
}

TEST(ZtXmlParserHtmlRules, ImpliedAndOptionalTags)
{
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        // The declaration names html: html and head are implied, and the
        // end of input closes what is open.
        {"<!DOCTYPE html><title>", "S(html) S(head) S(title) E(title) E(head) E(html) END"},
        {"<!DOCTYPE html><title>x</title><p>y",
         "S(html) S(head) S(title) T(x) E(title) E(head) S(body) S(p) T(y) E(p) E(body) E(html) "
         "END"},
        // Implied body, p closed by the next p, both closed by </html>.
        {"<!DOCTYPE html><html><p>a<p>b</html>",
         "S(html) S(body) S(p) T(a) E(p) S(p) T(b) E(p) E(body) E(html) END"},
        {"<ul><li>a<li>b</ul>", "S(ul) S(li) T(a) E(li) S(li) T(b) E(li) E(ul) END"},
        {"<dl><dt>t<dd>d<dt>u</dl>",
         "S(dl) S(dt) T(t) E(dt) S(dd) T(d) E(dd) S(dt) T(u) E(dt) E(dl) END"},
        // A tr closes the open td and the previous tr; </table> closes the
        // open td, tr and tbody in turn.
        {"<table><tbody><tr><td>a<tr><td>b</table>",
         "S(table) S(tbody) S(tr) S(td) T(a) E(td) E(tr) S(tr) S(td) T(b) E(td) E(tr) E(tbody) "
         "E(table) END"},
        {"<select><option>a<option>b</select>",
         "S(select) S(option) T(a) E(option) S(option) T(b) E(option) E(select) END"},
        {"<div><p>a<span>b</span></div>", "S(div) S(p) T(a) S(span) T(b) E(span) E(p) E(div) END"},
        {"<div><p>a<div>b</div></div>", "S(div) S(p) T(a) E(p) S(div) T(b) E(div) E(div) END"},
        {"<div><p>a<h1>b</h1></div>", "S(div) S(p) T(a) E(p) S(h1) T(b) E(h1) E(div) END"},
        // Head children stay in head; anything else ends it.
        {"<html><head><meta><title>t</title><p>x</html>",
         "S(html) S(head) S(meta/) E(meta) S(title) T(t) E(title) E(head) S(body) S(p) T(x) "
         "E(p) E(body) E(html) END"},
        // Without the declaration nothing is implied at the top level, but
        // inside html head and body are.
        {"<html><style>s</style></html>",
         "S(html) S(head) S(style) T(s) E(style) E(head) E(html) END"},
        {"<ruby>a<rt>x<rp>y</ruby>", "S(ruby) T(a) S(rt) T(x) E(rt) S(rp) T(y) E(rp) E(ruby) END"},
    };
    for (const auto& c : cases) {
        Recorded run = readHtml(c.doc);
        EXPECT_EQ(c.events, run.events) << c.doc;
        EXPECT_TRUE(run.codes.empty()) << c.doc;
    }
    // Top-level text implies html and body only under a declaration that
    // names html; without one it is an error.
    Recorded declared = readHtml("<!DOCTYPE html>a<p>b");
    EXPECT_EQ("S(html) S(body) T(a) S(p) T(b) E(p) E(body) E(html) END", declared.events);
    EXPECT_TRUE(declared.codes.empty());
    EXPECT_EQ(142, readHtml("a<p>b</p>").codes.at(0));
}

TEST(ZtXmlParserHtmlRules, MismatchedEndTags)
{
    // A stray </p> inside <b>: reported and made an empty p; the outer p
    // stays open.
    Recorded stray = readHtml("<div><p><b>x</p>y</b></p></div>");
    EXPECT_EQ("S(div) S(p) S(b) T(x) S(p/) E(p) T(y) E(b) E(p) E(div) END", stray.events);
    EXPECT_EQ(std::vector<unsigned short>{513}, stray.codes);
    // An end tag of an open element that the rules cannot reach: reported,
    // then the inner element is closed.
    Recorded inner = readHtml("<div><span>x</div>");
    EXPECT_EQ("S(div) S(span) T(x) E(span) E(div) END", inner.events);
    EXPECT_EQ(std::vector<unsigned short>{513}, inner.codes);

    // Without a callback the warning ends the parse as error 134.
    Doc thrown("<div><p><b>x</p></b></div>");
    thrown.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    EXPECT_EQ(134, thrownCode(thrown));
    // In XHTML none of the rules applies.
    Recorded xhtml = readHtml("<html xmlns='http://www.w3.org/1999/xhtml'><ul><li>a<li>b</ul>"
                              "</html>",
                              ZtNAME_xhtml);
    EXPECT_EQ(134, xhtml.codes.at(0));
    EXPECT_EQ(0u, xhtml.events.find("S(html) S(ul) S(li) T(a) S(li) T(b) E("));
}

TEST(ZtXmlParserHtmlRules, VoidElements)
{
    // Each form of br gives exactly one START_TAG and one END_TAG (an
    // explicit end tag is read as the element's own, so the element is not
    // reported as an empty-element tag then).
    const struct {
        const char* doc;
        const char* events;
    } brs[] = {
        {"<p><br>x</p>", "S(p) S(br/) E(br) T(x) E(p) END"},
        {"<p><br></br>x</p>", "S(p) S(br) E(br) T(x) E(p) END"},
        {"<p><br/>x</p>", "S(p) S(br/) E(br) T(x) E(p) END"},
        {"<p><BR></Br>x</p>", "S(p) S(br) E(br) T(x) E(p) END"},
        {"<p><br >x</p>", "S(p) S(br/) E(br) T(x) E(p) END"},
    };
    for (const auto& c : brs) {
        Recorded run = readHtml(c.doc);
        EXPECT_EQ(c.events, run.events) << c.doc;
        EXPECT_TRUE(run.codes.empty()) << c.doc;
    }
    // Another element's end tag behind a void element is not taken for it.
    Recorded hr = readHtml("<div><hr></div>");
    EXPECT_EQ("S(div) S(hr/) E(hr) E(div) END", hr.events);
    // The whole list: empty without an end tag.
    for (const char* name :
         {"area",         "base",  "basefont", "bgsound", "br",     "col",    "command", "embed",
          "event-source", "frame", "hr",       "hype",    "img",    "input",  "isindex", "keygen",
          "link",         "meta",  "nest",     "param",   "source", "spacer", "wbr"}) {
        std::string doc = std::string("<span><") + name + "></span>";
        EXPECT_EQ(std::string("S(span) S(") + name + "/) E(" + name + ") E(span) END",
                  readHtml(doc).events)
            << name;
    }
    // Not void: span keeps its content.
    EXPECT_EQ("S(div) S(span) T(x) E(span) E(div) END", readHtml("<div><span>x</div>").events);
}

TEST(ZtXmlParserHtmlRules, TagsAndAttributesAsWritten)
{
    // An upper-case tag with an unquoted value and a valueless attribute.
    Doc d("<DIV><IMG SRC=a.png ISMAP><svg viewBox='0 0 1 1'/></DIV>");
    d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("div", utf8(p.getName().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("img", utf8(p.getName().toString()));
    EXPECT_TRUE(p.isEmptyElementTag());
    ASSERT_EQ(2, p.getAttributeCount());
    EXPECT_EQ("src", utf8(p.getAttributeName(0).toString()));
    EXPECT_EQ("a.png", utf8(p.getAttributeValue(0)));
    EXPECT_EQ("ismap", utf8(p.getAttributeName(1).toString()));
    EXPECT_EQ("", utf8(p.getAttributeValue(1)));
    ASSERT_EQ(ZtXmlParser::END_TAG, p.next());
    // An SVG attribute keeps its case.
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("svg", utf8(p.getName().toString()));
    EXPECT_EQ("viewBox", utf8(p.getAttributeName(0).toString()));
}

} // namespace
