#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// The events, names, namespaces, positions and reports of a document read
// through an input buffer of chunk bytes: S/E prefix:local{namespace}@line:
// column for tags (S/ for an empty one, with [attributes]), T for text,
// !code@line:column for a report.
std::string eventTrace(const std::string& bytes, size_t chunk)
{
    ChunkedBuf buf(bytes, chunk);
    std::istream in(&buf);
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    std::string out;
    p->setCallbackError(
        [](const ZtError& e, void* data) {
            *static_cast<std::string*>(data) += " !" + std::to_string(e.getErrorCode()) + "@" +
                                                std::to_string(e.getLineNumber()) + ":" +
                                                std::to_string(e.getColumnNumber());
        },
        &out);
    p->setInput(in, u(""), u(""));
    for (int i = 0; i < 100; ++i) {
        ZtXmlParser::EventType t = p->next();
        if (t == ZtXmlParser::END_DOCUMENT)
            break;
        const std::string at =
            "@" + std::to_string(p->getLineNumber()) + ":" + std::to_string(p->getColumnNumber());
        if (t == ZtXmlParser::TEXT) {
            out += " T(" + utf8(p->getText()) + ")" + at;
            continue;
        }
        if (t != ZtXmlParser::START_TAG && t != ZtXmlParser::END_TAG)
            continue;
        out += t == ZtXmlParser::START_TAG ? (p->isEmptyElementTag() ? " S/ " : " S ") : " E ";
        out += utf8(p->getPrefix().toString()) + ":" + utf8(p->getName().toString()) + "{" +
               utf8(p->getNamespace().toString()) + "}" + at;
        for (int a = 0; t == ZtXmlParser::START_TAG && a < p->getAttributeCount(); ++a)
            out += "[" + utf8(p->getAttributePrefix(a).toString()) + ":" +
                   utf8(p->getAttributeName(a).toString()) + "{" +
                   utf8(p->getAttributeNamespace(a).toString()) +
                   "}=" + utf8(p->getAttributeValue(a)) + "]";
    }
    return out;
}

// Tags and attribute names whose bytes are looked at in the input buffer:
// wherever the buffer ends (every place of these short documents), a name
// read again resolves through the declarations then in force, and a name
// or tag end that is broken reports what it reports read character by
// character, at the same place.
TEST(ZtXmlParserLexer, TagsAcrossEveryBufferEnd)
{
    const struct {
        const char* bytes;
        const char* expected;
    } cases[] = {
        // The same qualified names under a prefix bound anew inside.
        {"<a:r xmlns:a=\"urn:1\"><a:x a:y=\"1\"/><a:s xmlns:a=\"urn:2\"><a:x a:y=\"2\"/>"
         "<a:x></a:x></a:s><a:x/></a:r>",
         " S a:r{urn:1}@1:21[xmlns:a{http://www.w3.org/2000/xmlns/}=urn:1]"
         " S/ a:x{urn:1}@1:35[a:y{urn:1}=1] E a:x{urn:1}@1:35"
         " S a:s{urn:2}@1:56[xmlns:a{http://www.w3.org/2000/xmlns/}=urn:2]"
         " S/ a:x{urn:2}@1:70[a:y{urn:2}=2] E a:x{urn:2}@1:70 S a:x{urn:2}@1:75"
         " E a:x{urn:2}@1:81 E a:s{urn:2}@1:87 S/ a:x{urn:1}@1:93 E a:x{urn:1}@1:93"
         " E a:r{urn:1}@1:99"},
        // Broken names and tag ends, each followed by a sound tag.
        {"<r><a:/><b/><a:1/><b/><a:b:c/><b/><x/ ><b/><x/y><b/></r>",
         " S :r{}@1:3 !132@1:7 !135@1:8 S/ a:{}@1:8 E a:{}@1:8 S/ :b{}@1:12 E :b{}@1:12"
         " !132@1:16 !140@1:16 !135@1:16 S a:{}@1:16 T(/>)@1:20 S/ :b{}@1:22 E :b{}@1:22"
         " !139@1:27 !135@1:27 S a:b{}@1:27 T(c/>)@1:32 S/ :b{}@1:34 E :b{}@1:34 !141@1:38"
         " S/ :x{}@1:38 E :x{}@1:38 T(>)@1:41 S/ :b{}@1:43 E :b{}@1:43 !140@1:47"
         " S/ :x{}@1:47 E :x{}@1:47 T(>)@1:50 S/ :b{}@1:52 E :b{}@1:52 !134@1:56"
         " E a:b{}@1:56 !129@1:56"},
        {"<r><x a:=\"1\"/><p:x/><x a=\"1\" a=\"2\"/><x></y><b/></r>",
         " S :r{}@1:3 !137@1:9 !135@1:14 S/ :x{}@1:14[a:{}=1] E :x{}@1:14 !135@1:20"
         " S/ p:x{}@1:20 E p:x{}@1:20 !136@1:36 S/ :x{}@1:36[:a{}=1][:a{}=2] E :x{}@1:36"
         " S :x{}@1:39 !134@1:43 E :x{}@1:43 S/ :b{}@1:47 E :b{}@1:47 E :r{}@1:51"},
        {"<r>< x/><b/><x\ty=\"1\"\n/><x\n></x\t><b/></r>",
         " S :r{}@1:3 !141@1:5 !132@1:5 !138@1:7 !174@1:7 S/ :{}@1:8[:x{}=] E :{}@1:8"
         " S/ :b{}@1:12 E :b{}@1:12 S/ :x{}@2:2[:y{}=1] E :x{}@2:2 S :x{}@3:1 E :x{}@3:6"
         " S/ :b{}@3:10 E :b{}@3:10 E :r{}@3:14"},
        // Attribute values: references, "<", white space to fold, a value
        // longer than a short string holds, then short ones in its place,
        // and quotes of both kinds.
        {"<x><r a=\"x&amp;y\" b=\"1<2\" c=\"\t1\r\n2\" d='abcdefghijklmnopqrstuvwxyz0123456789'/>"
         "<r a='' b=\"it's\" c='say \"1\"' d=\"short\"/></x>",
         " S :x{}@1:3 !176@1:23"
         " S/ :r{}@2:45[:a{}=x&y][:b{}=1<2][:c{}= 1 2][:d{}=abcdefghijklmnopqrstuvwxyz0123456789]"
         " E :r{}@2:45 S/ :r{}@2:85[:a{}=][:b{}=it's][:c{}=say \"1\"][:d{}=short]"
         " E :r{}@2:85 E :x{}@2:89"},
        // Values kept as their bytes until asked, up to and past the
        // longest so kept, one declaring a prefix, and a long one after.
        {"<x><r a=\"123456789012345678901234\" b='1234567890123456789012345' c=\"x'y\"/>"
         "<p:r xmlns:p=\"urn:3\" p:d=\"z\" e=\"abcdefghijklmnopqrstuvwxyz0123456789\"/></x>",
         " S :x{}@1:3 S/ :r{}@1:74[:a{}=123456789012345678901234][:b{}=1234567890123456789012345]"
         "[:c{}=x'y] E :r{}@1:74 S/ p:r{urn:3}@1:145[xmlns:p{http://www.w3.org/2000/xmlns/}=urn:3]"
         "[p:d{urn:3}=z][:e{}=abcdefghijklmnopqrstuvwxyz0123456789] E p:r{urn:3}@1:145 E "
         ":x{}@1:149"},
        // Text: references, "]]>", line ends, tabs and runs of blanks.
        {"<r>ab cd&amp;e]]f]]>g\r\nh\ti  j<x/>k &#65;  l<y>  </y>]</r>",
         " S :r{}@1:3 !144@1:20 T(ab cd&e]]f]]>g\nh\ti  j)@2:8 S/ :x{}@2:10 E :x{}@2:10"
         " T(k A  l)@2:22 S :y{}@2:23 T(  )@2:27 E :y{}@2:29 T(])@2:32 E :r{}@2:34"},
        // End tags that match the open element but for a byte past the
        // first eight, a blank, a prefix, the name's end or its length (a
        // name too long to be cached), and sound ones after start tags
        // whose names went through the same cache slots since.
        {"<r><abcdefghi></abcdefghj><abcdefgh></abcdefgh ><x:abc xmlns:x=\"urn:1\"></y:abc>"
         "<abc></abcd><abcd></abc><n23456789012345678901234567890123456789>"
         "</n23456789012345678901234567890123456789><a:b xmlns:a=\"urn:2\"><c/><d><e/><f/>"
         "<g><h/></g></d></a:b></r>",
         " S :r{}@1:3 S :abcdefghi{}@1:14 !134@1:26 E :abcdefghi{}@1:26 S :abcdefgh{}@1:36 E "
         ":abcdefgh{}@1:48"
         " S x:abc{urn:1}@1:71[xmlns:x{http://www.w3.org/2000/xmlns/}=urn:1] !134@1:79 E "
         "x:abc{urn:1}@1:79"
         " S :abc{}@1:84 !134@1:91 E :abc{}@1:91 S :abcd{}@1:97 !134@1:103 E :abcd{}@1:103 S "
         ":n23456789012345678901234567890123456789{}@1:144"
         " E :n23456789012345678901234567890123456789{}@1:186 S "
         "a:b{urn:2}@1:207[xmlns:a{http://www.w3.org/2000/xmlns/}=urn:2]"
         " S/ :c{}@1:211 E :c{}@1:211 S :d{}@1:214 S/ :e{}@1:218 E :e{}@1:218 S/ :f{}@1:222 E "
         ":f{}@1:222"
         " S :g{}@1:225 S/ :h{}@1:229 E :h{}@1:229 E :g{}@1:233 E :d{}@1:237 E a:b{urn:2}@1:243"
         " E :r{}@1:247"},
        // The input ends inside a name, then inside a tag's end.
        {"<r><abc", " S :r{}@1:3 !140@1:7 S :abc{}@1:7 !129@1:7"},
        {"<r><abc/", " S :r{}@1:3 !140@1:8 S/ :abc{}@1:8 E :abc{}@1:8 !129@1:8"},
    };
    for (const auto& c : cases) {
        const std::string whole = eventTrace(c.bytes, 4096);
        EXPECT_EQ(c.expected, whole) << c.bytes;
        for (size_t chunk = 1; chunk <= std::strlen(c.bytes); ++chunk)
            EXPECT_EQ(whole, eventTrace(c.bytes, chunk)) << c.bytes << " chunk " << chunk;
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
    // Entity values keep entity references and expand character references;
    // an entity they name need not be declared yet (it is looked up where
    // the value is used).
    EXPECT_EQ("&x; A", literal("'&x; &#65;'", ZtXmlParserImpl::LITERAL_ENTITY, false, &codes));
    EXPECT_TRUE(codes.empty());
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
        {E, "'&#65;", "&e;'", "A" + blanks + "&e;", {}},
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
