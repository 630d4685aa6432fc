#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <streambuf>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

TEST(ZtXmlParserLexer, ReadQName)
{
    const struct {
        const char* text;
        const char* prefix;
        const char* local;
        bool ok;
        int next;
    } cases[] = {
        {"a:b>", "a", "b", true, '>'},
        {"a:>", "a", "", false, '>'},
        {"ab ", "", "ab", true, ' '},
        {"1a", "", "", false, '1'},
    };
    for (const auto& c : cases) {
        Doc d(c.text);
        d.open();
        d.parser->detectEncoding(false);
        ZtName prefix, local;
        EXPECT_EQ(c.ok, d.parser->readQName(prefix, local)) << c.text;
        EXPECT_EQ(c.prefix, utf8(prefix.toString())) << c.text;
        EXPECT_EQ(c.local, utf8(local.toString())) << c.text;
        EXPECT_EQ(c.next, d.parser->readChar()) << c.text;
    }
}

// Hands the bytes out a few at a time, so that names end and start at
// every place of the parser's input buffer.
class ChunkedBuf : public std::streambuf
{
public:
    ChunkedBuf(const std::string& bytes, size_t chunk) : m_bytes(bytes), m_chunk(chunk) {}

protected:
    int_type underflow() override
    {
        if (m_pos >= m_bytes.size())
            return traits_type::eof();
        size_t n = std::min(m_chunk, m_bytes.size() - m_pos);
        char* start = &m_bytes[m_pos];
        setg(start, start, start + n);
        m_pos += n;
        return traits_type::to_int_type(*start);
    }

private:
    std::string m_bytes;
    size_t m_chunk;
    size_t m_pos = 0;
};

// Each start and end tag as prefix:local{namespace}@line:column, and each
// attribute as [prefix:local{namespace}=value].
std::string tagTrace(const std::string& bytes, size_t chunk)
{
    ChunkedBuf buf(bytes, chunk);
    std::istream in(&buf);
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    p->setInput(in, u(""), u(""));
    std::string out;
    for (int i = 0; i < 100; ++i) {
        ZtXmlParser::EventType t = p->next();
        if (t == ZtXmlParser::END_DOCUMENT)
            break;
        if (t != ZtXmlParser::START_TAG && t != ZtXmlParser::END_TAG)
            continue;
        out += t == ZtXmlParser::START_TAG ? " S " : " E ";
        out += utf8(p->getPrefix().toString()) + ":" + utf8(p->getName().toString()) + "{" +
               utf8(p->getNamespace().toString()) + "}@" + std::to_string(p->getLineNumber()) +
               ":" + std::to_string(p->getColumnNumber());
        if (t != ZtXmlParser::START_TAG)
            continue;
        for (int a = 0; a < p->getAttributeCount(); ++a)
            out += "[" + utf8(p->getAttributePrefix(a).toString()) + ":" +
                   utf8(p->getAttributeName(a).toString()) + "{" +
                   utf8(p->getAttributeNamespace(a).toString()) +
                   "}=" + utf8(p->getAttributeValue(a)) + "]";
    }
    return out;
}

// Names are read straight from the input buffer while they are ASCII: the
// names, their namespaces and the positions come out the same wherever the
// buffer ends, and a name that goes on with other characters (non-ASCII,
// a line end behind it) is read whole.
TEST(ZtXmlParserLexer, TagNamesAcrossBufferEnds)
{
    const struct {
        const char* bytes;
        const char* expected;
    } cases[] = {
        {"<w:document xmlns:w=\"urn:w\"><w:body><w:p/><w:p w:rsid=\"1\"/></w:body>"
         "</w:document>",
         " S w:document{urn:w}@1:28[xmlns:w{http://www.w3.org/2000/xmlns/}=urn:w]"
         " S w:body{urn:w}@1:36 S w:p{urn:w}@1:42 E w:p{urn:w}@1:42"
         " S w:p{urn:w}@1:59[w:rsid{urn:w}=1] E w:p{urn:w}@1:59 E w:body{urn:w}@1:68"
         " E w:document{urn:w}@1:81"},
        // A name going on with a non-ASCII letter, then one behind a line end.
        {"<ab\xC3\xA9"
         "cd\r\n x.y=\"v\"><z-9\n/></ab\xC3\xA9"
         "cd>",
         " S :ab\xC3\xA9"
         "cd{}@2:9[:x.y{}=v] S :z-9{}@3:2 E :z-9{}@3:2 E :ab\xC3\xA9"
         "cd{}@3:10"},
        // The default namespace, redeclared inside and given back after.
        {"<r xmlns=\"urn:a\"><s xmlns=\"urn:b\"><t/></s><t/></r>",
         " S :r{urn:a}@1:17[:xmlns{http://www.w3.org/2000/xmlns/}=urn:a]"
         " S :s{urn:b}@1:34[:xmlns{http://www.w3.org/2000/xmlns/}=urn:b] S :t{urn:b}@1:38"
         " E :t{urn:b}@1:38 E :s{urn:b}@1:42 S :t{urn:a}@1:46 E :t{urn:a}@1:46 E :r{urn:a}@1:50"},
    };
    for (const auto& c : cases) {
        for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(4096)})
            EXPECT_EQ(c.expected, tagTrace(c.bytes, chunk)) << c.bytes << " chunk " << chunk;
    }
}

std::string literal(const std::string& text, ZtXmlParserImpl::LiteralType type, bool html = false,
                    std::vector<unsigned short>* codes = nullptr)
{
    Doc d(text);
    if (html)
        d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    d.recordErrors();
    d.open();
    d.parser->detectEncoding(false);
    std::string out = utf8(d.parser->readLiteral(type));
    int next = d.parser->readChar();
    if (next != ZtXmlParserImpl::NOCHAR)
        out += "|" + utf8(UnicodeString(static_cast<UChar32>(next)));
    if (codes)
        *codes = d.codes();
    return out;
}

TEST(ZtXmlParserLexer, Literals)
{
    const auto A = ZtXmlParserImpl::LITERAL_ATTRIBUTE;
    std::vector<unsigned short> codes;
    EXPECT_EQ("a b c|x", literal("'a\tb\nc'x", A));
    EXPECT_EQ("1.0", literal("\"1.0\"", ZtXmlParserImpl::LITERAL_DECL));
    EXPECT_EQ("a&amp;b", literal("'a&amp;b'", ZtXmlParserImpl::LITERAL_DECL));
    EXPECT_EQ("a<b", literal("'a<b'", A, false, &codes));
    EXPECT_EQ(std::vector<unsigned short>{176}, codes);
    EXPECT_EQ("a<b", literal("'a<b'", A, true, &codes));
    EXPECT_TRUE(codes.empty());
    // Unquoted: an error in XML, allowed in HTML.
    EXPECT_EQ("v| ", literal("v w", A, false, &codes));
    EXPECT_EQ(std::vector<unsigned short>{174}, codes);
    EXPECT_EQ("a/b|>", literal("a/b>", A, true, &codes));
    EXPECT_EQ("a|/", literal("a/>", A, true));
    EXPECT_EQ("x|'", literal("x'y", ZtXmlParserImpl::LITERAL_HTML_NAME));
    EXPECT_EQ("x|/", literal("x/y", ZtXmlParserImpl::LITERAL_HTML_NAME));
    EXPECT_EQ("'ab'", literal("'ab'", ZtXmlParserImpl::LITERAL_BAD_NAME));
    EXPECT_EQ("'ab", literal("'ab", ZtXmlParserImpl::LITERAL_BAD_NAME));
    // The end of input ends the literal once (no loop with a callback).
    EXPECT_EQ("ab", literal("'ab", A, false, &codes));
    EXPECT_EQ(std::vector<unsigned short>{175}, codes);
    // Entity values keep entity references and expand character references.
    EXPECT_EQ("&x; A", literal("'&x; &#65;'", ZtXmlParserImpl::LITERAL_ENTITY, false, &codes));
    EXPECT_EQ(std::vector<unsigned short>{515}, codes);
}

TEST(ZtXmlParserLexer, UnclosedAttributeAtTheEnd)
{
    Doc d("<r a='x");
    d.recordErrors();
    d.open();
    EXPECT_EQ("S(r) END", trace(*d.parser, false));
    EXPECT_EQ((std::vector<unsigned short>{175, 140, 129}), d.codes());
}

TEST(ZtXmlParserLexer, CharacterReferences)
{
    const struct {
        const char* doc;
        bool html;
        const char* text;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<r>&#65;&#x42;&#X43;</r>", true, "ABC", {}},
        {"<r>&#65x</r>", true, "Ax", {}},
        {"<r>&#x y</r>", true, "&#x y", {}},
        {"<r>&nope; &nope</r>", true, "&nope; &nope", {}},
        {"<r>&amp x</r>", true, "& x", {}},
        {"<r>& x</r>", true, "& x", {}},
        // The character that broke the reference is consumed in XML.
        {"<r>&#65 x</r>", false, "Ax", {177}},
        {"<r>&#65x</r>", false, "A", {178}},
        {"<r>&#X43;</r>",
         false,
         "\0"
         "43;",
         {178, 179}},
        {"<r>&#xD800;</r>", false, "", {179}},
        {"<r>& x</r>", false, " x", {155}},
        {"<r>&amp x</r>", false, "&x", {156}},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        if (c.html)
            d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
        d.recordErrors();
        d.open();
        std::string text;
        text.reserve(8);
        for (ZtXmlParser::EventType t = d.parser->next(); t != ZtXmlParser::END_DOCUMENT;
             t = d.parser->next()) {
            if (t == ZtXmlParser::TEXT)
                text += utf8(d.parser->getText());
        }
        if (std::string(c.doc) == "<r>&#X43;</r>")
            EXPECT_EQ(std::string("\0"
                                  "43;",
                                  4),
                      text)
                << c.doc;
        else if (std::string(c.doc) != "<r>&#xD800;</r>")
            EXPECT_EQ(c.text, text) << c.doc;
        EXPECT_EQ(c.codes, d.codes()) << c.doc;
    }
}

TEST(ZtXmlParserLexer, AttributeReferences)
{
    Doc d("<!DOCTYPE r [<!ENTITY ext SYSTEM 'ext.xml'><!ENTITY in 'a&#10;b&lt;'>]><r v='&ext;' "
          "w='&in;'/>");
    d.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, d.parser->next());
    // Nothing is fetched: the system identifier stands in for the entity.
    EXPECT_EQ("ext.xml", utf8(d.parser->getAttributeValue(0)));
    // The replacement text is read again: its line feed (already
    // expanded in the entity value) becomes a space.
    EXPECT_EQ("a b<", utf8(d.parser->getAttributeValue(1)));
}

TEST(ZtXmlParserLexer, WhatsNextInScript)
{
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        {"<html><script>a < b</p>&amp;</SCRIPT ></html>",
         "S(html) S(head) S(script) T(a < b</p>&amp;) E(script) E(head) E(html) END"},
        {"<html><p>1 <2</p></html>", "S(html) S(body) S(p) T(1 <2) E(p) E(body) E(html) END"},
        {"<html><style><!--x--></style></html>",
         "S(html) S(head) S(style) T(<!--x-->) E(style) E(head) E(html) END"},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        d.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
        d.open();
        EXPECT_EQ(c.events, trace(*d.parser, false)) << c.doc;
    }
    // XHTML: a comment in script is one, a CDATA section is unwrapped.
    Doc x("<html "
          "xmlns='http://www.w3.org/1999/xhtml'><script>a<!--c-->b<![CDATA[<&>]]></script></html>");
    x.parser->setParserType(ZtName(ZtNAME_xhtml), ZtName(ZtNAME_html));
    x.open();
    EXPECT_EQ("S(html) S(script) T(a<!--c-->b<&>) E(script) E(html) END", trace(*x.parser, false));
}

TEST(ZtXmlParserLexer, LongWhiteSpaceInALiteralReadsAsBefore)
{
    // A literal's white space past a thousand characters is counted, not
    // held: the literal reads the same, references and errors after it
    // included, and the position moves over it as over any text.
    std::string run;
    for (int i = 0; i < 1500; ++i)
        run += i % 3 == 0 ? " \t" : i % 3 == 1 ? "\r\n" : "\n ";
    size_t folded = 0;
    for (size_t i = 0; i < run.size(); ++i)
        folded += run[i] != '\r';
    const std::string blanks(folded, ' ');
    const auto A = ZtXmlParserImpl::LITERAL_ATTRIBUTE;
    const auto E = ZtXmlParserImpl::LITERAL_ENTITY;
    const auto B = ZtXmlParserImpl::LITERAL_BAD_NAME;
    const struct {
        ZtXmlParserImpl::LiteralType type;
        std::string before, after, expected;
        std::vector<unsigned short> codes;
    } cases[] = {
        {A, "'x", "y'z", "x" + blanks + "y|z", {}},
        {A, "\"&amp;", "&#9;&lt;\"", "&" + blanks + "\t<", {}},
        {A, "'", run + "a'", blanks + blanks + "a", {}},
        {A, "'", "<'", blanks + "<", {176}},
        {A, "'", "&nope;'", blanks, {515}},
        {E, "'&#65;", "&e;'", "A" + blanks + "&e;", {515}},
        {B, "'", "'", "'" + blanks + "'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + "..." + c.after);
        Doc d(c.before + run + c.after);
        d.recordErrors();
        d.open();
        d.parser->detectEncoding(false);
        std::string out = utf8(d.parser->readLiteral(c.type));
        const int next = d.parser->readChar();
        if (next != ZtXmlParserImpl::NOCHAR)
            out += "|" + utf8(UnicodeString(static_cast<UChar32>(next)));
        EXPECT_TRUE(out == c.expected) << out.size() << " " << c.expected.size();
        EXPECT_EQ(c.codes, d.codes());
        if (!d.errors.empty()) {
            // The error stands where the text after the run puts it: on
            // the line the literal ends on, as many columns before its end
            // as there are characters behind it.
            const size_t at = c.after.find_first_of("<;");
            EXPECT_EQ(d.parser->getLineNumber(), d.errors[0].getLineNumber());
            EXPECT_EQ(d.parser->getColumnNumber() - static_cast<int>(c.after.size() - 1 - at),
                      d.errors[0].getColumnNumber());
        }
    }
}

} // namespace
