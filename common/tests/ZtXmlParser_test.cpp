/*
 * Feeds XML documents held in strings to a pull parser and checks the events, texts, names,
 * namespaces and error codes that come back. The parser is either stepped by hand with next() or
 * nextToken(), or run to its end by trace() and traceOf(), which give the events as one string. A
 * parser error arrives as a thrown ZtError, unless recordErrors() was called before open(); then
 * reading goes on and codes() lists what was reported. The last two tests build large documents,
 * one for namespace scopes and one for memory use.
 */
#include "XmlParserTest.h"
#include "bytes_in_use.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// The line feed, the comment and the instruction ahead of the root show the difference between the
// two ways of reading: nextToken() reports each of them, while next() starts with the element r.
const char* const kExample = "<?xml version=\"1.0\"?>\n<!--c--><?p d?><r><e/>t</r>";

TEST(ZtXmlParser, ExampleDocumentTokens)
{
    Doc d(kExample);
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    // Opening the input reads no event yet. The XML declaration gives none of its own either;
    // hasXmlDecl() at the end is how it shows.
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, p.getEventType());
    EXPECT_EQ(ZtXmlParser::IGNORABLE_WHITESPACE, p.nextToken());
    EXPECT_EQ("\n", utf8(p.getText()));
    EXPECT_TRUE(p.isWhitespace());
    EXPECT_EQ(ZtXmlParser::COMMENT, p.nextToken());
    EXPECT_EQ("c", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::PROCESSING_INSTRUCTION, p.nextToken());
    EXPECT_EQ("p", utf8(p.getTarget().toString()));
    EXPECT_EQ("d", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::START_TAG, p.nextToken());
    EXPECT_EQ("r", utf8(p.getName().toString()));
    EXPECT_EQ(1, p.getDepth());
    EXPECT_FALSE(p.isEmptyElementTag());
    EXPECT_EQ(ZtXmlParser::START_TAG, p.nextToken());
    EXPECT_EQ("e", utf8(p.getName().toString()));
    EXPECT_EQ(2, p.getDepth());
    EXPECT_TRUE(p.isEmptyElementTag());
    // An empty element still gets a separate end event, though the input has no end tag for it.
    // The depth stays 2 there, because an end event counts the element it ends; the 0 comes with
    // END_DOCUMENT.
    EXPECT_EQ(ZtXmlParser::END_TAG, p.nextToken());
    EXPECT_EQ("e", utf8(p.getName().toString()));
    EXPECT_EQ(2, p.getDepth());
    EXPECT_EQ(ZtXmlParser::TEXT, p.nextToken());
    EXPECT_EQ("t", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::END_TAG, p.nextToken());
    EXPECT_EQ(1, p.getDepth());
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, p.nextToken());
    EXPECT_EQ(0, p.getDepth());
    // Reading past the end is allowed and repeats END_DOCUMENT.
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, p.nextToken());
    EXPECT_TRUE(p.hasXmlDecl());
}

TEST(ZtXmlParser, ExampleDocumentEvents)
{
    // In a trace the slash in S(e/) marks an empty element, which is followed by its own E(e) all
    // the same.
    EXPECT_EQ("S(r) S(e/) E(e) T(t) E(r) END", traceOf(kExample));
}
} // namespace

namespace {

// Runs f and returns the source text of the ZtError it throws, so one comparison checks both that
// it threw and where. If f returns normally, the result is "no error" and *code keeps its earlier
// value, so a code is meaningful only together with the source. Exceptions of other types pass
// through.
std::string commonErrorOf(const std::function<void()>& f, unsigned short* code = nullptr)
{
    try {
        f();
    } catch (const ZtError& e) {
        if (code)
            *code = e.getErrorCode();
        return utf8(e.getSource());
    }
    return "no error";
}

TEST(ZtXmlParser, QueriesOutsideTheirEvent)
{
    Doc d("<r a='1'><e/></r>");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    // Away from a start tag the count is -1, here before the first event and again at the end tag
    // below.
    EXPECT_EQ(-1, p.getAttributeCount());
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ(1, p.getAttributeCount());
    unsigned short code = 0;
    // Asking a question that does not fit the current event gives code 11. An attribute index out
    // of range gives code 4.
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::isWhitespace",
              commonErrorOf([&] { p.isWhitespace(); }, &code));
    EXPECT_EQ(11, code);
    // With one attribute the valid index is 0, so 1 is the first that fails.
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::getAttributeValue",
              commonErrorOf([&] { p.getAttributeValue(1); }, &code));
    EXPECT_EQ(4, code);
    // Steps onto the start of e, so that the next call reaches its end tag. There even index 0 is
    // out of range, since the attributes went with the start tag.
    p.next();
    ASSERT_EQ(ZtXmlParser::END_TAG, p.next());
    EXPECT_EQ(-1, p.getAttributeCount());
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::getAttributeName",
              commonErrorOf([&] { p.getAttributeName(0); }, &code));
    EXPECT_EQ(4, code);
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::getAttributeNamespace",
              commonErrorOf([&] { p.getAttributeNamespace(0); }, &code));
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::getAttributePrefix",
              commonErrorOf([&] { p.getAttributePrefix(-1); }, &code));
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::isEmptyElementTag",
              commonErrorOf([&] { p.isEmptyElementTag(); }, &code));
    EXPECT_EQ(11, code);
}

// An empty CDATA section is not dropped: it gives a TEXT event with an empty string. With no
// character to say otherwise, that string counts as white space.
TEST(ZtXmlParser, EmptyTextIsWhitespace)
{
    Doc d("<r><![CDATA[]]></r>");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    p.next();
    ASSERT_EQ(ZtXmlParser::TEXT, p.next());
    EXPECT_EQ("", utf8(p.getText()));
    EXPECT_TRUE(p.isWhitespace());
}

TEST(ZtXmlParser, EmptyInputThrowsBeforeAnyEvent)
{
    Doc d("");
    unsigned short code = 0;
    // The error comes out of open() itself, before any call for an event, and leaves the parser
    // answering START_DOCUMENT.
    EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::checkStream", commonErrorOf([&] { d.open(); }, &code));
    EXPECT_EQ(68, code);
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, d.parser->getEventType());
}

TEST(ZtXmlParser, PositionDescription)
{
    Doc d("<r>\nabcd</r>");
    d.open("", "file:///base/in.xml");
    ZtXmlParserImpl& p = *d.parser;
    p.nextToken();
    ASSERT_EQ(ZtXmlParser::TEXT, p.nextToken());
    EXPECT_EQ("TEXT, 'file:///base/in.xml', Line 2, Col 5.", utf8(p.getPositionDescription()));
    // The feature takes effect in the middle of a document, and the whole description becomes
    // empty, not just the numbers.
    p.setFeature(ZtXmlParser::FEATURE_NO_POSITION_DESCRIPTION, true);
    EXPECT_EQ("", utf8(p.getPositionDescription()));
}

TEST(ZtXmlParser, FeatureNumbersOutsideTheRange)
{
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    // Setting feature 12 does not throw and does not stick. The loop below looks for a side effect
    // on its neighbours: features 0 to 9 must still be off.
    p->setFeature(static_cast<ZtXmlParser::Feature>(12), true);
    EXPECT_FALSE(p->getFeature(static_cast<ZtXmlParser::Feature>(12)));
    for (int f = 0; f < 10; ++f)
        EXPECT_FALSE(p->getFeature(static_cast<ZtXmlParser::Feature>(f)));
    p->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    EXPECT_TRUE(p->getFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES));
    EXPECT_TRUE(p->isA(0x34A5686C));
    EXPECT_TRUE(p->isA(0xC6714BC2));
    EXPECT_TRUE(p->isA(0xD18D040A));
    EXPECT_TRUE(p->isA(0xDF537371));
    EXPECT_EQ("ZtXmlParserImpl", utf8(p->getTypeName()));
}

TEST(ZtXmlParser, References)
{
    // Read token by token, a reference is an event of its own, with its name and replacement text;
    // for amp that text is itself the reference &#38;. Read with next(), as in the line below, it
    // is resolved and joins the text around it.
    EXPECT_EQ("S(r) T(a) R(amp=&#38;) T(b) E(r) END", traceOf("<r>a&amp;b</r>", true));
    EXPECT_EQ("S(r) T(a&b) E(r) END", traceOf("<r>a&amp;b</r>"));
    // The name reported for a character reference is in hexadecimal, whatever the document wrote:
    // decimal 38 is 2 * 16 + 6, hence #x26.
    EXPECT_EQ("S(r) R(#x26=&) E(r) END", traceOf("<r>&#38;</r>", true));
    EXPECT_EQ("S(r) T(<&>'\") E(r) END", traceOf("<r>&lt;&amp;&gt;&apos;&quot;</r>"));
    // The replacement text of lt is a character reference, never markup.
    EXPECT_EQ("S(r) T(&lt;) E(r) END", traceOf("<r>&amp;lt;</r>"));
}

TEST(ZtXmlParser, AttributeValues)
{
    // A tab or line feed typed in the value reads as a space, but one written as &#10; stays a
    // line feed, so a writer must use references to keep them. References are resolved once:
    // &amp;lt; gives the four characters &lt; and not "<".
    Doc d("<r a='x\ty\nz&#10;' b=\"&amp;lt;\" c='' xmlns:p='urn:p' p:d='1'/>");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    // The declaration xmlns:p counts as an attribute and keeps its place in document order, index
    // 3, which moves p:d to index 4.
    ASSERT_EQ(5, p.getAttributeCount());
    EXPECT_EQ("x y z\n", utf8(p.getAttributeValue(0)));
    EXPECT_EQ("&lt;", utf8(p.getAttributeValue(1)));
    EXPECT_EQ("", utf8(p.getAttributeValue(ZtName(), ZtName(u("c")))));
    // An attribute that is present but empty gives an empty string, and a missing one gives a
    // bogus string. Callers must test isBogus() to tell them apart, as both may look empty.
    EXPECT_FALSE(p.getAttributeValue(ZtName(), ZtName(u("c"))).isBogus());
    EXPECT_TRUE(p.getAttributeValue(ZtName(), ZtName(u("nope"))).isBogus());
    EXPECT_EQ("1", utf8(p.getAttributeValue(ZtName(u("urn:p")), ZtName(u("d")))));
    EXPECT_EQ("http://www.w3.org/2000/xmlns/", utf8(p.getAttributeNamespace(3).toString()));
    EXPECT_EQ("xmlns", utf8(p.getAttributePrefix(3).toString()));
    EXPECT_EQ("p", utf8(p.getAttributeName(3).toString()));
    EXPECT_EQ("urn:p", utf8(p.getAttributeNamespace(4).toString()));
}

TEST(ZtXmlParser, NamespaceDeclarations)
{
    Doc d("<p:e xmlns:p='urn:p' xmlns='urn:d'><f xmlns='urn:d'/><g xmlns=''/></p:e>");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    // The element uses the prefix p before the declaration appears in the same tag, so its name
    // can be resolved only once the attributes have been read.
    EXPECT_EQ("urn:p", utf8(p.getNamespace().toString()));
    EXPECT_EQ("p", utf8(p.getPrefix().toString()));
    // The count covers what the given depth itself adds, not the total in force: the root adds two
    // bindings, and f below adds none although both still apply.
    EXPECT_EQ(2, p.getNamespaceCount(1));
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    EXPECT_EQ("urn:d", utf8(p.getNamespace().toString()));
    EXPECT_EQ(0, p.getNamespaceCount(2)); // repeats the binding in effect
    p.next();
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    // An empty xmlns takes away the default namespace inherited from the root, so g has none.
    EXPECT_EQ("", utf8(p.getNamespace().toString()));
}

TEST(ZtXmlParser, DuplicateAttributes)
{
    // Two attributes clash when namespace URI and local name are both equal. In the second case
    // p:a and q:a clash because both prefixes stand for urn:x. In the last one a plain a has no
    // namespace, so it differs from p:a.
    const struct {
        const char* doc;
        bool duplicate;
    } cases[] = {
        {"<r a='1' a='2'/>", true},
        {"<r xmlns:p='urn:x' xmlns:q='urn:x' p:a='1' q:a='2'/>", true},
        {"<r xmlns:p='urn:x' xmlns:q='urn:y' p:a='1' q:a='2'/>", false},
        {"<r xmlns:p='urn:x' a='1' p:a='2'/>", false},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        d.recordErrors();
        d.open();
        d.parser->next();
        EXPECT_EQ(c.duplicate, d.hasCode(136)) << c.doc;
        // The number of errors is checked too, so one clash reported twice fails, as does an
        // unrelated error.
        EXPECT_EQ(c.duplicate ? 1u : 0u, d.errors.size()) << c.doc;
    }
    // Many attributes take the set, not the pairs.
    std::string many = "<r";
    // Writes a0 to a99. The second a7 comes as attribute 101, far from the first, and must still
    // be reported once and by name.
    for (int i = 0; i < 100; ++i)
        many += " a" + std::to_string(i) + "='v'";
    Doc d(many + " a7='again'/>");
    d.recordErrors();
    d.open();
    d.parser->next();
    ASSERT_EQ(std::vector<unsigned short>{136}, d.codes());
    EXPECT_EQ("Duplicate attribute: a7", utf8(d.errors[0].getRawMessage()));
}

TEST(ZtXmlParser, UndeclaredPrefixes)
{
    Doc d("<p:r q:a='1'/>");
    d.recordErrors();
    d.open();
    d.parser->next();
    // One error is for the element's prefix and one for the attribute's, with the element's first.
    ASSERT_EQ((std::vector<unsigned short>{135, 135}), d.codes());
    EXPECT_EQ("Undeclared namespace prefix: p", utf8(d.errors[0].getRawMessage()));
    Doc allowed("<r q:a='1'/>");
    // With this feature the attribute's namespace becomes the prefix itself, here q. No errors are
    // recorded for this document, so a report of 135 would throw and fail the test.
    allowed.parser->setFeature(ZtXmlParser::FEATURE_ALLOW_UNDECLARED_ATTRIBUTE_PREFIXES, true);
    allowed.open();
    allowed.parser->next();
    EXPECT_EQ("q", utf8(allowed.parser->getAttributeNamespace(0).toString()));
}

TEST(ZtXmlParser, UndefinedEntities)
{
    // The same mistake has three outcomes. Without a handler the read throws 158; with the feature
    // the reference vanishes without a report; with a handler it vanishes too, but 515 is
    // reported. Note that the thrown and the reported code differ.
    Doc thrown("<r>&nope;</r>");
    thrown.open();
    thrown.parser->next();
    try {
        thrown.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(158, e.getErrorCode());
        // A find() result of 0 means the message begins with this text; what comes after it is
        // left open.
        EXPECT_EQ(0, utf8(e.getRawMessage()).find("Reference to undefined entity: &nope;"));
    }
    Doc silent("<r>a&nope;b</r>");
    silent.parser->setFeature(ZtXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITIES, true);
    silent.recordErrors();
    silent.open();
    EXPECT_EQ("S(r) T(ab) E(r) END", trace(*silent.parser, false));
    EXPECT_TRUE(silent.errors.empty());
    Doc reported("<r>a&nope;b</r>");
    reported.recordErrors();
    reported.open();
    EXPECT_EQ("S(r) T(ab) E(r) END", trace(*reported.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{515}, reported.codes());
}

TEST(ZtXmlParser, CDataSectionsAndComments)
{
    // The second section has five brackets before its ">". The last two belong to the terminator,
    // which leaves three as content.
    EXPECT_EQ("S(r) CD(a]b) CD(]]]) E(r) END",
              traceOf("<r><![CDATA[a]b]]><![CDATA[]]]]]></r>", true));
    // Read with next(), a CDATA section and the plain text around it become one TEXT event, and a
    // comment between them does not split it.
    EXPECT_EQ("S(r) T(xa]by) E(r) END", traceOf("<r>x<![CDATA[a]b]]><!--c-->y</r>"));
    // In XML a double hyphen inside a comment is reported as 147, yet the comment is still
    // delivered whole.
    Doc xml("<r><!--a-- b--></r>");
    xml.recordErrors();
    xml.open();
    EXPECT_EQ("S(r) C(a-- b) E(r) END", trace(*xml.parser, true));
    EXPECT_EQ(std::vector<unsigned short>{147}, xml.codes());
    Doc html("<html><!--a-- b--><!--x--->y--></html>");
    // Under the html type the same double hyphen is no error. A comment ends at the first "-->"
    // even after an extra hyphen, so the second one holds "x-" and the rest, "y-->", is plain
    // text.
    html.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    html.recordErrors();
    html.open();
    EXPECT_EQ("S(html) C(a-- b) C(x-) T(y-->) E(html) END", trace(*html.parser, true));
    EXPECT_TRUE(html.errors.empty());
    // The hyphens that open a comment do not also close it: "<!-->" starts a comment whose first
    // character is ">", and that is reported as 897.
    Doc gt("<r><!-->--></r>");
    gt.recordErrors();
    gt.open();
    EXPECT_EQ("S(r) C(>) E(r) END", trace(*gt.parser, true));
    EXPECT_EQ(std::vector<unsigned short>{897}, gt.codes());
}

TEST(ZtXmlParser, EndOfInputInsideConstructs)
{
    // An unfinished comment is reported once for each character its "-->" still lacks: "ab" lacks
    // three and gives 146 three times, "ab-" gives two and "ab--" one. The closing 129 is for the
    // element r, which is still open when the input ends.
    const struct {
        const char* doc;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<r><![CDATA[ab", {145, 129}},
        {"<r><!--ab", {146, 146, 146, 129}},
        {"<r><!--ab-", {146, 146, 129}},
        {"<r><!--ab--", {146, 129}},
        {"<r>text", {129}},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        d.recordErrors();
        d.open();
        ZtXmlParser::EventType t;
        // The counter stops the loop after ten events, so a parser that never reaches the end
        // fails the comparison of t instead of hanging the test.
        int n = 0;
        while ((t = d.parser->nextToken()) != ZtXmlParser::END_DOCUMENT && ++n < 10) {
        }
        EXPECT_EQ(ZtXmlParser::END_DOCUMENT, t) << c.doc;
        EXPECT_EQ(c.codes, d.codes()) << c.doc;
        // Every further call repeats the end (and the report of open elements).
        EXPECT_EQ(ZtXmlParser::END_DOCUMENT, d.parser->nextToken());
        EXPECT_EQ(129, d.codes().back());
    }
}

TEST(ZtXmlParser, TopLevelText)
{
    // Stray text after the root gives one error for the whole run, not one per character, and the
    // message names its first character that is not white space, the A. The white space around the
    // run is left out of the text.
    Doc d("<r/>  A b\n");
    d.recordErrors();
    d.open();
    EXPECT_EQ("S(r/) E(r) T(A b) END", trace(*d.parser, true));
    ASSERT_EQ(std::vector<unsigned short>{142}, d.codes());
    EXPECT_EQ("Unexpected text at top level of the XML document: U+0041 (A)",
              utf8(d.errors[0].getRawMessage()));
    // White space alone after the root is no error and comes as a token of its own.
    EXPECT_EQ("S(r/) E(r) W( \n) END", traceOf("<r/> \n", true));
    // A second root element is reported as 130 but still read, so its events follow.
    Doc second("<r/><s/>");
    second.recordErrors();
    second.open();
    EXPECT_EQ("S(r/) E(r) S(s/) E(s) END", trace(*second.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{130}, second.codes());
}

TEST(ZtXmlParser, NextSkipsWhatIsNotStructure)
{
    // The document type, comment, instruction and line feed ahead of the root give no events here.
    EXPECT_EQ("S(r/) E(r) END", traceOf("<!DOCTYPE r><!--a--><?p x?>\n<r/>"));
    EXPECT_EQ("S(r) T(ab) E(r) END", traceOf("<r>a<?p x?>b</r>"));
    Doc d("<r>a<?p x?>b</r>");
    // Once instructions are reported, one inside text also splits that text, so the caller gets
    // two TEXT events where it had one.
    d.parser->setFeature(ZtXmlParser::FEATURE_REPORT_PROCESSING_INSTRUCTIONS, true);
    d.open();
    EXPECT_EQ("S(r) T(a) PI(p=x) T(b) E(r) END", trace(*d.parser, false));
}

TEST(ZtXmlParser, SkippedBlocksProduceNoEvent)
{
    // A "<![" block other than CDATA is skipped, and the next token is read.
    EXPECT_EQ("S(r) S(a/) E(a) S(b/) E(b) E(r) END",
              traceOf("<r><a/><![IGNORE[ x ]]><b/></r>", true));
}

TEST(ZtXmlParser, NewInputResetsTheDocument)
{
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    std::istringstream a("<x:r xmlns:x='urn:x'><e>");
    p->setCallbackError(&Doc::record, nullptr);
    // Takes the handler away again, so the reading below runs without one and an error would
    // throw.
    p->setCallbackError(nullptr, nullptr);
    p->setInput(a, UnicodeString(), UnicodeString());
    p->next();
    p->next();
    EXPECT_EQ(2, p->getDepth());
    // The first document is abandoned with two elements open and a prefix bound. Setting new input
    // must drop that state at once, before the next read, or the depth would carry over.
    std::istringstream b("<s/>");
    p->setInput(b, UnicodeString(), UnicodeString());
    EXPECT_EQ(0, p->getDepth());
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, p->getEventType());
    EXPECT_EQ("S(s/) E(s) END", trace(*p, false));
}

} // namespace

// Thousands of levels that bind, rebind, undeclare and restore the default
// namespace and a prefix at many depths: every element and attribute name,
// at the start tag and again at the end tag after the inner scopes were
// popped, resolves to what the declarations in force say.
TEST(ZtXmlParser, DeepNestingResolvesEveryPrefix)
{
    // The root sits above these levels, so level i is at depth i + 1.
    const int kDepth = 3000;
    // What the document binds at each level: the bindings of the enclosing
    // level unless this one declares its own.
    struct Level {
        std::string p;   // prefix p, "" unbound
        std::string q;   // prefix q
        std::string def; // default namespace, "" none or undeclared
        bool prefixed;   // the element is p:e, else e
    };
    std::vector<Level> levels;
    std::string doc = "<root xmlns:p=\"urn:p:root\">";
    Level outer = {"urn:p:root", "", "", false};
    for (int i = 1; i <= kDepth; ++i) {
        // Starting from a copy of the enclosing level makes a binding carry on until a level
        // replaces it.
        Level l = outer;
        std::string tag;
        l.prefixed = i % 3 == 0;
        // The periods 7, 50, 11 and 13 drift against each other, so declarations meet in changing
        // combinations: level 77 binds both p and the default namespace, level 350 both p and q.
        if (i % 7 == 0) {
            l.p = "urn:p:" + std::to_string(i);
            tag += " xmlns:p=\"" + l.p + "\"";
        }
        if (i % 50 == 0) {
            l.q = "urn:q:" + std::to_string(i);
            tag += " xmlns:q=\"" + l.q + "\"";
        }
        // The branches exclude each other because a tag may hold just one xmlns. Level 143, a
        // multiple of both 11 and 13, therefore binds and does not undeclare.
        if (i % 11 == 0) {
            l.def = "urn:d:" + std::to_string(i);
            tag += " xmlns=\"" + l.def + "\"";
        } else if (i % 13 == 0) {
            l.def.clear();
            tag += " xmlns=\"\"";
        }
        // The same URI under two prefixes at one level, now and then.
        if (i % 50 == 25 && !l.p.empty()) {
            l.q = l.p;
            tag += " xmlns:q=\"" + l.p + "\"";
        }
        // The prefixed attributes need different local names: where p and q stand for the same
        // URI, p:a and q:a would be duplicates.
        tag += " p:a=\"1\"";
        // Writing q:b before q is bound would be an undeclared prefix. The first binding comes at
        // level 25, where q takes over p's urn:p:21.
        if (!l.q.empty())
            tag += " q:b=\"2\"";
        tag += " c=\"3\"";
        doc += std::string(l.prefixed ? "<p:e" : "<e") + tag + ">";
        levels.push_back(l);
        outer = l;
    }
    for (int i = kDepth; i >= 1; --i)
        doc += levels[static_cast<size_t>(i - 1)].prefixed ? "</p:e>" : "</e>";
    doc += "</root>";

    Doc d(doc);
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
    // Compares the parser's answers with the recorded level, both for the current element and for
    // lookups by prefix. An empty ZtName asks for the default namespace.
    auto check = [&](const Level& l, int depth, bool start) {
        const std::string where = std::to_string(depth) + (start ? " start" : " end");
        EXPECT_EQ(l.prefixed ? l.p : l.def, utf8(p.getNamespace().toString())) << where;
        EXPECT_EQ(l.p, utf8(p.getNamespace(ZtName(u("p"))).toString())) << where;
        EXPECT_EQ(l.q, utf8(p.getNamespace(ZtName(u("q"))).toString())) << where;
        EXPECT_EQ(l.def, utf8(p.getNamespace(ZtName()).toString())) << where;
        // Attributes can be read at the start tag only, while the bindings must still hold at the
        // end tag.
        if (!start)
            return;
        // The declarations are in this list as well; one such as xmlns:p has the local name p and
        // matches no branch. The plain c must have no namespace even where a default one is in
        // force.
        for (int i = 0; i < p.getAttributeCount(); ++i) {
            std::string name = utf8(p.getAttributeName(i).toString());
            std::string ns = utf8(p.getAttributeNamespace(i).toString());
            if (name == "a")
                EXPECT_EQ(l.p, ns) << where;
            else if (name == "b")
                EXPECT_EQ(l.q, ns) << where;
            else if (name == "c")
                EXPECT_EQ("", ns) << where;
        }
    };
    for (int i = 1; i <= kDepth; ++i) {
        ASSERT_EQ(ZtXmlParser::START_TAG, p.next());
        ASSERT_EQ(i + 1, p.getDepth());
        check(levels[static_cast<size_t>(i - 1)], i, true);
    }
    // On the way back each end tag must see its own level's bindings, with those of the deeper
    // levels gone and its own not yet dropped.
    for (int i = kDepth; i >= 1; --i) {
        ASSERT_EQ(ZtXmlParser::END_TAG, p.next());
        ASSERT_EQ(i + 1, p.getDepth());
        check(levels[static_cast<size_t>(i - 1)], i, false);
    }
    ASSERT_EQ(ZtXmlParser::END_TAG, p.next());
    EXPECT_EQ("urn:p:root", utf8(p.getNamespace(ZtName(u("p"))).toString()));
    EXPECT_TRUE(p.getNamespace(ZtName()).isEmpty());
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, p.next());
}

namespace {

// Appends whole units until at least total characters are there, so the result may run over: a
// unit of 17 characters gives 3,145,731 for a total of 3,145,728. No unit is cut, which keeps
// "\r\n" pairs together. The unit must not be empty, or the loop would not end.
std::string repeated(const std::string& unit, size_t total)
{
    std::string out;
    out.reserve(total);
    while (out.size() < total)
        out += unit;
    return out;
}

} // namespace

TEST(ZtXmlParser, ALongRunOfWhiteSpaceIsNotHeldInFull)
{
    // A package held 200 MB of white space between two paragraphs, which
    // the parser gathered into its text buffer (twice its size as UTF-16,
    // and more while the buffer grew). A run of white space repeating a
    // pattern is held as the pattern and a count, also when something else
    // follows it in the same text, and a run that comes after such a break
    // again; the text it gives is the same, character for character.
    const size_t n = 3u << 20;
    struct Piece {
        std::string xml;  // repeated up to n characters when run is set
        std::string text; // what a piece read once gives
        bool run;
    };
    auto run = [](const std::string& unit) { return Piece{unit, "", true}; };
    auto once = [](const char* xml, const char* text) { return Piece{xml, text, false}; };
    // Deflate repeats what lies up to 32,768 bytes back: a pattern that long.
    std::string longest;
    // A fixed start value and unsigned arithmetic, which wraps by definition, give the same string
    // on each run. Two bits of x pick one of four characters, the space being there twice.
    for (uint32_t x = 1; longest.size() < 32768; x = x * 1103515245u + 12345u)
        longest += " \t\n "[(x >> 16) & 3];
    struct Case {
        const char* before;
        std::vector<Piece> body;
        const char* after;
        std::vector<std::string> trace; // the events after the run's text
    } cases[] = {
        {"<r><a/>", {run(" ")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run("\r\n\t")}, "<b/></r>", {"S(b/)"}},
        {"<r><t>", {run("\n                ")}, "</t></r>", {"E(t)"}},
        {"<r>", {run("\t \n")}, "<b/></r>", {"S(b/)"}},
        // What follows the run joins its text, exactly.
        {"<r><a/>", {run(" "), once("tail", "tail")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run(" "), once("x", "x")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run(" "), once("\n", "\n")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run("\r\n"), once("&amp;", "&")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run("\n "), once("<![CDATA[c]]>", "c")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run("  "), once("<!-- c -->\n", "\n")}, "<b/></r>", {"S(b/)"}},
        {"<r><a/>", {run(longest), once("x", "x")}, "<b/></r>", {"S(b/)"}},
        // Runs with breaks between them, of every kind.
        {"<r><a/>",
         {run(" "), once("\n", "\n"), run("\t"), once("x", "x"), run(" "), once("&lt;", "<"),
          run("\r\n  "), once("<![CDATA[ c ]]>", " c "), run(" \t"), once("y", "y")},
         "<b/></r>",
         {"S(b/)"}},
        {"<r><t>",
         {once("text ", "text "), run(" "), once("more", "more"), run("\n ")},
         "</t></r>",
         {"E(t)"}},
    };
    for (const Case& c : cases) {
        std::string xml = c.before;
        std::string expected;
        for (const Piece& piece : c.body) {
            // What is written and what is read differ for such a piece: "&amp;" goes into the
            // document but adds just "&" to the expected text.
            if (!piece.run) {
                xml += piece.xml;
                expected += piece.text;
                continue;
            }
            const std::string r = repeated(piece.xml, n);
            xml += r;
            // Line ends read as line feeds.
            for (size_t i = 0; i < r.size(); ++i) {
                // In a "\r\n" pair the "\r" is skipped and the "\n" counts, giving one line feed.
                // The look-ahead ends with the piece, so no run may end in "\r" when the next
                // piece starts with "\n".
                if (r[i] == '\r' && i + 1 < r.size() && r[i + 1] == '\n')
                    continue;
                expected += r[i] == '\r' ? '\n' : r[i];
            }
        }
        xml += c.after;
        // Names the case by the length of its text, as the text itself is megabytes long.
        SCOPED_TRACE(std::string(c.before) + "[" + std::to_string(expected.size()) + "]" + c.after);
        xmltest::Doc d(xml);
        d.open("UTF-8");
        // Taken after the document and the expected text exist, so the difference shows what
        // reading adds. The limit is 1 << 18 bytes for each piece: 256 KiB for a single run of 3
        // MiB.
        const int64_t before = qftest::bytesInUse();
        ZtXmlParser::EventType t;
        while ((t = d.parser->next()) != ZtXmlParser::TEXT)
            ASSERT_NE(ZtXmlParser::END_DOCUMENT, t);
        // Each run costs the same whatever its length (n is 3 MB).
        EXPECT_LT(qftest::bytesInUse() - before, int64_t(c.body.size()) << 18);
        EXPECT_TRUE(d.parser->isWhitespace() ==
                    (expected.find_first_not_of(" \t\r\n") == std::string::npos));
        // The full text is asked for only after memory was measured, because this string alone
        // takes about 6 MB in UTF-16.
        const UnicodeString text = d.parser->getText();
        EXPECT_EQ(static_cast<int32_t>(expected.size()), text.length());
        // Compared as a truth value so that a mismatch does not print both strings. The second
        // call checks that asking for the text does not use it up.
        EXPECT_TRUE(utf8(text) == expected);
        EXPECT_TRUE(utf8(d.parser->getText()) == expected);
        std::vector<std::string> trace;
        t = d.parser->next();
        trace.push_back(xmltest::describe(*d.parser, t));
        EXPECT_EQ(c.trace, trace);
        // Reads the rest as well, where an error would throw, since none are recorded here.
        while (d.parser->next() != ZtXmlParser::END_DOCUMENT) {
        }
    }
}
