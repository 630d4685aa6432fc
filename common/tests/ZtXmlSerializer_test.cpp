/*
 * Makes calls on an XML serializer and compares the exact bytes it writes, or the code and message
 * of the ZtError it throws. The calls follow one order: setOutput(), then optionally
 * startDocument(), then content, then endDocument(), which closes open elements and the output.
 * The helpers written() and thrownCode() supply a stream and a serializer around a given list of
 * calls, and tests that need features, a file or their own stream set these up themselves. One
 * test also reads the output back through the parser to compare content.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TestText.h"
#include "XmlParserTest.h"
#include "ZtError.h"
#include "ZtXmlSerializerImpl.h"
#include "ZtXmlUtil.h"

using namespace ZtCommonNS;

namespace {

ZtName nm(const char* text)
{
    return ZtName(u(text));
}

// Builds a string from single UTF-16 units, so that a test can hold a lone surrogate, which valid
// UTF-8 cannot express. The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
UnicodeString units(std::initializer_list<char16_t> list)
{
    UnicodeString text;
    for (char16_t c : list)
        text.append(static_cast<UChar>(c));
    return text;
}

typedef std::function<void(ZtXmlSerializer&)> Events;

// The bytes the events write into a stream set with the encoding, after
// startDocument when declare is set.
std::string written(const Events& events, const char* encoding = "", bool declare = false)
{
    // Declared before the serializer that writes to it, so it is destroyed after it.
    std::ostringstream out;
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    w->setOutput(out, u(encoding), UnicodeString());
    if (declare)
        w->startDocument(UnicodeString(), UnicodeString());
    events(*w);
    // Closes whatever the events left open, which is why many of them omit their end tags.
    w->endDocument();
    return out.str();
}

// Returns the code of the first error the events raise, or 0 if there is none, in which case the
// message stays untouched. endDocument() is not called, so the error can come only from the setup
// or the events.
int thrownCode(const Events& events, std::string* message = nullptr)
{
    std::ostringstream out;
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    w->setOutput(out, UnicodeString(), UnicodeString());
    try {
        events(*w);
    } catch (const ZtError& e) {
        if (message)
            *message = utf8(e.getRawMessage());
        return e.getErrorCode();
    }
    return 0;
}

TEST(ZtXmlSerializer, Types)
{
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    EXPECT_EQ(0x40058898u, w->getTypeID());
    EXPECT_EQ("ZtXmlSerializerImpl", utf8(w->getTypeName()));
    for (unsigned id : {0x40058898u, 0x5DCEE8F5u, 0xD18D040Au, 0xDF537371u})
        EXPECT_TRUE(w->isA(id)) << std::hex << id;
    // The parser answers to this number and the serializer must not, while 0xD18D040A and
    // 0xDF537371 are accepted by both.
    EXPECT_FALSE(w->isA(0x34A5686Cu));
    EXPECT_FALSE(w->getFeature(ZtXmlSerializer::FEATURE_OMIT_XML_DECLARATION));
    // Features can be set before there is any output.
    w->setFeature(ZtXmlSerializer::FEATURE_OMIT_XML_DECLARATION, true);
    EXPECT_TRUE(w->getFeature(ZtXmlSerializer::FEATURE_OMIT_XML_DECLARATION));
}

TEST(ZtXmlSerializer, EscapingAndEncodings)
{
    const UnicodeString accents = units({u'\u00E9', 0xD83D, 0xDE00}); // é and U+1F600
    // Control characters such as 0x01 and 0x1F are dropped, while 0x7F is kept. Under the ASCII
    // and Japanese names what lies outside ASCII becomes a decimal reference, with a surrogate
    // pair giving one: U+1F600 is 128512. Some literals are split because a hex escape takes in
    // the hex digits after it, so "\x01b" would be a single escape.
    const struct {
        const char* encoding;
        // Decides where the value goes, and so what is escaped. In an attribute, tab, line feed
        // and carriage return become references, since a reader would turn them into spaces, and
        // so does the double quote that ends the value. In text these stay as they are.
        bool attribute;
        UnicodeString value;
        const char* expected; // what stands between the tags or the quotes
    } cases[] = {
        {"", true, u(" \t\n\r\"<>&'"), " &#9;&#10;&#13;&quot;&lt;&gt;&amp;'"},
        {"", false, u("\t\n\r\"<>&'"), "\t\n\r\"&lt;&gt;&amp;'"},
        {"", false,
         u("a\x01"
           "b\x7F"
           "c\x1F"),
         "ab\x7F"
         "c"},
        {"", true,
         u("a\x01"
           "b\x7F"),
         "ab\x7F"},
        {"", false, u("]]>"), "]]&gt;"},
        {"", false, accents, "\xC3\xA9\xF0\x9F\x98\x80"},
        {"UTF-8", true, accents, "\xC3\xA9\xF0\x9F\x98\x80"},
        {"US-ASCII", false, accents, "&#233;&#128512;"},
        {"ASCII", true, accents, "&#233;&#128512;"},
        {"ANSI_X3.4-1968", false, accents, "&#233;&#128512;"},
        {"SHIFT_JIS", false, accents, "&#233;&#128512;"},
        {"WINDOWS31J", false, u("\xE3\x81\x82"), "&#12354;"},
        // Only the exact upper-case name selects a class without
        // startDocument.
        {"us-ascii", false, accents, "\xC3\xA9\xF0\x9F\x98\x80"},
        {"ISO-8859-1", false, accents, "\xC3\xA9\xF0\x9F\x98\x80"},
        // A lone surrogate has no encoding: the replacement character.
        {"", false, units({u'a', 0xD800, u'b', 0xDC00}),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"US-ASCII", false, units({0xDC00}), "&#65533;"},
    };
    for (const auto& c : cases) {
        std::string out = written(
            [&](ZtXmlSerializer& w) {
                w.startTag(ZtName(), nm("r"));
                if (c.attribute)
                    w.attribute(ZtName(), nm("a"), c.value);
                else
                    w.text(c.value);
            },
            c.encoding);
        // An element with just an attribute ends in the short form, while one that was given text
        // gets both tags.
        std::string expected = c.attribute ? std::string("<r a=\"") + c.expected + "\"/>"
                                           : std::string("<r>") + c.expected + "</r>";
        EXPECT_EQ(expected, out) << c.encoding << " " << utf8(c.value);
    }
    // The buffer form writes the units it is given.
    const UChar buffer[] = {u'x', u'<', u'y', u'z'};
    // The numbers are a start index and a length: from x<yz, 1 and 2 select "<" and "y", and the
    // escaping still applies.
    EXPECT_EQ("<r>&lt;y</r>", written([&](ZtXmlSerializer& w) {
                  w.startTag(ZtName(), nm("r")).text(buffer, 1, 2);
              }));
}

TEST(ZtXmlSerializer, Declarations)
{
    Events body = [](ZtXmlSerializer& w) {
        w.startTag(ZtName(), nm("r")).text(units({u'\u00E9'})).endTag(ZtName(), nm("r"));
    };
    // The name given to startDocument() is trimmed and matched without regard to case, and
    // shift-jis is also taken for SHIFT_JIS. For ISO-8859-1 and us-ascii the declaration names no
    // encoding. The content still follows the name for us-ascii, with a reference, whereas
    // ISO-8859-1 is written as UTF-8 bytes.
    const struct {
        const char* encoding;
        const char* standalone;
        const char* expected;
    } cases[] = {
        {"utf-8 ", "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>"},
        {"ISO-8859-1", "", "<?xml version=\"1.0\"?><r>\xC3\xA9</r>"},
        {"Shift_JIS", "", "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?><r>&#233;</r>"},
        {"shift-jis", "yes",
         "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\" standalone=\"yes\"?>"
         "<r>&#233;</r>"},
        {" us-ascii", "", "<?xml version=\"1.0\"?><r>&#233;</r>"},
        {"", "no", "<?xml version=\"1.0\" standalone=\"no\"?><r>\xC3\xA9</r>"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
        // The third argument is the standalone value used when startDocument() gives an empty one.
        // The word "ignored" then does appear in the declaration.
        w->setOutput(out, UnicodeString(), u("ignored"));
        w->startDocument(u(c.encoding), u(c.standalone));
        body(*w);
        w->endDocument();
        std::string expected = c.expected;
        // The table leaves that fallback out, so it is inserted here before the first "?>", which
        // is the end of the declaration.
        if (std::string(c.standalone).empty())
            expected.replace(expected.find("?>"), 0, " standalone=\"ignored\"");
        EXPECT_EQ(expected, out.str()) << c.encoding;
    }
    // The encoding of setOutput counts when startDocument names none.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>",
              written(body, "utf-8", true));
    // Without the declaration the generator comment is still written.
    std::ostringstream out;
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    // The feature and the generator are set ahead of startDocument(), the call that writes the
    // comment.
    w->setFeature(ZtXmlSerializer::FEATURE_OMIT_XML_DECLARATION, true);
    w->setGenerator(u("made by test"));
    w->setOutput(out, UnicodeString(), UnicodeString());
    w->startDocument(UnicodeString(), UnicodeString());
    w->startTag(ZtName(), nm("r"));
    w->endDocument();
    EXPECT_EQ("<!-- made by test --><r/>", out.str());
}

TEST(ZtXmlSerializer, ElementsAndOrder)
{
    // startTag followed by endTag is the empty form; empty text between
    // gives both tags.
    EXPECT_EQ("<a/>", written([](ZtXmlSerializer& w) {
                  // A start tag is left open until the next call shows what follows, and only so
                  // can it still end in "/>". Empty text is enough to close it.
                  w.startTag(ZtName(), nm("a")).endTag(ZtName(), nm("a"));
              }));
    EXPECT_EQ("<a></a>", written([](ZtXmlSerializer& w) {
                  w.startTag(ZtName(), nm("a")).text(UnicodeString()).endTag(ZtName(), nm("a"));
              }));
    // endDocument closes the open elements innermost first.
    EXPECT_EQ("<a><b><c>x</c></b></a>", written([](ZtXmlSerializer& w) {
                  w.startTag(ZtName(), nm("a")).startTag(ZtName(), nm("b"));
                  w.startTag(ZtName(), nm("c")).text(u("x"));
                  // Checked inside the events because endDocument() would already have closed the
                  // elements. The name is that of the innermost one.
                  EXPECT_EQ(3, w.getDepth());
                  EXPECT_EQ(nm("c"), w.getName());
              }));
    // Comments, instructions and the declaration after startDocument.
    EXPECT_EQ("<?xml version=\"1.0\"?><!--c--><?pi data?><!DOCTYPE r [<!ENTITY e 'x'>]>"
              "<!DOCTYPE\tq><r>&e;<![CDATA[<x>]]> </r>",
              written(
                  [](ZtXmlSerializer& w) {
                      w.comment(u("c"));
                      // White space around the data is removed, and one space is put after the
                      // target.
                      w.processingInstruction(nm("pi"), u("  data "));
                      w.docdecl(u("r [<!ENTITY e 'x'>]"));
                      // The text already begins with white space, so no space is added after
                      // DOCTYPE, unlike in the call above.
                      w.docdecl(u("\tq"));
                      w.startTag(ZtName(), nm("r"));
                      w.entityRef(u("e"));
                      w.cdsect(u("<x>"));
                      w.ignorableWhitespace(u(" "));
                  },
                  "", true));

    // The state errors, each before anything is written.
    const struct {
        int code;
        Events events;
        const char* message;
    } errors[] = {
        {12,
         [](ZtXmlSerializer& w) {
             // The first startDocument() itself ends the state just after setOutput(), so a second
             // one is refused.
             w.startDocument(UnicodeString(), UnicodeString());
             w.startDocument(UnicodeString(), UnicodeString());
         },
         "SYSTEM ERROR: startDocument() must be called just after setOutput()."},
        {13,
         [](ZtXmlSerializer& w) {
             // Text closes the start tag, after which an attribute has no place to go.
             w.startTag(ZtName(), nm("a")).text(u("t"));
             w.attribute(ZtName(), nm("x"), u("1"));
         },
         "SYSTEM ERROR: attribute() must be called just after startTag()."},
        {14, [](ZtXmlSerializer& w) { w.endTag(ZtName(), nm("a")); },
         "SYSTEM ERROR: Unexpected endTag()."},
        {15,
         [](ZtXmlSerializer& w) {
             // The message shows the bound prefix for a namespace in scope, as in p:b. For one
             // without a prefix, as in the next case, the URI stands in braces: {urn:m}:a.
             w.startTag(nm("urn:n"), nm("p"), nm("a")).endTag(nm("urn:n"), nm("b"));
         },
         "SYSTEM ERROR: End tag 'p:b' does not match the start tag 'p:a'."},
        {15,
         [](ZtXmlSerializer& w) {
             w.startTag(nm("urn:n"), nm("p"), nm("a")).endTag(nm("urn:m"), nm("a"));
         },
         "SYSTEM ERROR: End tag '{urn:m}:a' does not match the start tag 'p:a'."},
        {16,
         [](ZtXmlSerializer& w) {
             w.startDocument(UnicodeString(), UnicodeString());
             w.startTag(ZtName(), nm("a"));
             // A document type must come before the root element, so it is refused once a has
             // started.
             w.docdecl(u("a"));
         },
         "SYSTEM ERROR: Unexpected docdecl()."},
        {17, [](ZtXmlSerializer& w) { w.processingInstruction(nm("p"), u("a ?> b")); },
         "SYSTEM ERROR: Processing instruction data cannot contain '?>'."},
    };
    for (const auto& e : errors) {
        std::string message;
        EXPECT_EQ(e.code, thrownCode(e.events, &message)) << e.message;
        EXPECT_EQ(e.message, message);
    }
    // Without output, and on a failed stream.
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    // No output was set on this serializer, and the first write finds that out.
    try {
        w->text(u("x"));
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(69, e.getErrorCode());
        EXPECT_EQ("ZtCommonNS::ZtXmlSerializerImpl::checkStream", utf8(e.getSource()));
    }
    std::ostringstream failed;
    // A stream that has already failed is refused by setOutput() itself, before anything is
    // written to it.
    failed.setstate(std::ios_base::badbit);
    try {
        w->setOutput(failed, UnicodeString(), UnicodeString());
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(71, e.getErrorCode());
    }
}

TEST(ZtXmlSerializer, NeverIllFormed)
{
    // "]]>" in a CDATA section ends one section and starts another.
    EXPECT_EQ("<r><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></r>",
              written([](ZtXmlSerializer& w) {
                  // The split falls between "]]" and ">", so neither section holds the full
                  // terminator, and a reader that joins the sections gets the text back unchanged.
                  w.startTag(ZtName(), nm("r"));
                  w.cdsect(u("a]]>b]]>"));
              }));
    // A character the encoding lacks stands between two sections.
    EXPECT_EQ("<r><![CDATA[a]]>&#233;<![CDATA[b]]></r>",
              written(
                  [](ZtXmlSerializer& w) {
                      // References are not resolved inside CDATA, so the section must close before
                      // &#233; and open again after it.
                      w.startTag(ZtName(), nm("r"));
                      w.cdsect(units({u'a', 0xE9, u'b'}));
                  },
                  "US-ASCII"));
    // "--" and a final "-" are broken up.
    EXPECT_EQ("<!--a- -b- - - --><!---x-->", written([](ZtXmlSerializer& w) {
                  // A space goes after each hyphen that is followed by another one or ends the
                  // comment: "a--b---" becomes "a- -b- - - ". A single leading hyphen is left
                  // alone.
                  w.comment(u("a--b---"));
                  w.comment(u("-x"));
              }));
    // PI data holding "?>" is refused, and nothing is written.
    std::ostringstream out;
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    w->setOutput(out, UnicodeString(), UnicodeString());
    w->startTag(ZtName(), nm("r"));
    EXPECT_THROW(w->processingInstruction(nm("p"), u("x?>")), ZtError);
    // The start tag is still open in the stream, which shows that the refused call did not even
    // close it.
    EXPECT_EQ("<r", out.str());

    // What the writer makes of hostile content reads back as it was.
    UnicodeString hostile = u("a]]>b--c?>d<e>&f\"g'h\ti\r\nj");
    std::ostringstream doc;
    // New output starts a new document, although r was never ended in the one before.
    w->setOutput(doc, u("UTF-8"), UnicodeString());
    w->startDocument(UnicodeString(), UnicodeString());
    // This comment is not compared later, as its "--" is altered in writing. It is here to show
    // that the document around it still reads correctly.
    w->comment(hostile);
    w->startTag(ZtName(), nm("r")).attribute(ZtName(), nm("v"), hostile);
    w->text(hostile);
    w->cdsect(hostile);
    w->endDocument();
    xmltest::Doc back(doc.str());
    // If content had turned into an instruction, it would now appear as an event and break the
    // sequence checked below.
    back.parser->setFeature(ZtXmlParser::FEATURE_REPORT_PROCESSING_INSTRUCTIONS, true);
    back.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, back.parser->next());
    // The attribute comes back exactly, "\r\n" included, because the writer made references of
    // both characters.
    EXPECT_EQ(utf8(hostile), utf8(back.parser->getAttributeValue(0)));
    ASSERT_EQ(ZtXmlParser::TEXT, back.parser->next());
    // The text and the CDATA section next to it are read as one TEXT event, so the content is
    // expected twice in a row.
    std::string twice = utf8(hostile);
    twice.replace(twice.find("\r\n"), 2, "\n"); // line ends fold in content
    EXPECT_EQ(twice + twice, utf8(back.parser->getText()));
    EXPECT_EQ(ZtXmlParser::END_TAG, back.parser->next());
}

TEST(ZtXmlSerializer, Namespaces)
{
    const ZtName ns = nm("urn:a");
    const ZtName other = nm("urn:b");
    // A binding declared by setPrefix goes on the next start tag once; an
    // ancestor's binding is not repeated.
    EXPECT_EQ("<p:r xmlns:p=\"urn:a\"><p:c/></p:r>", written([&](ZtXmlSerializer& w) {
                  w.setPrefix(nm("p"), ns);
                  w.startTag(ns, nm("p"), nm("r"));
                  w.startTag(ns, nm("p"), nm("c"));
              }));
    // A default namespace in effect is undeclared by an element without
    // namespace.
    EXPECT_EQ("<r xmlns=\"urn:a\"><c xmlns=\"\"/><d/></r>", written([&](ZtXmlSerializer& w) {
                  w.startTag(ns, ZtName(), nm("r"));
                  EXPECT_EQ(ns, w.getDefaultNamespace());
                  w.startTag(ZtName(), nm("c")).endTag(ZtName(), nm("c"));
                  w.startTag(ns, nm("d"));
              }));
    // Declarations written as attributes become bindings; their URIs are
    // escaped like attribute values.
    EXPECT_EQ("<r a=\"1\" xmlns=\"urn:a\" xmlns:q=\"urn:&amp;&quot;\"/>",
              written([&](ZtXmlSerializer& w) {
                  // A declaration may be given by namespace URI with the name xmlns, or by the
                  // prefix xmlns. Both are held back until the start tag closes, so the attribute
                  // a, given last, is written first.
                  w.startTag(ZtName(), nm("r"));
                  w.attribute(nm("http://www.w3.org/2000/xmlns/"), ZtName(), nm("xmlns"),
                              u("urn:a"));
                  w.attribute(ZtName(), nm("xmlns"), nm("q"), u("urn:&\""));
                  w.attribute(ZtName(), nm("a"), u("1"));
              }));
    // Prefixes the writer chooses: the bound one, none for the default
    // namespace, a new one otherwise (also for an attribute in the default
    // namespace, which the default namespace does not reach).
    EXPECT_EQ("<r xmlns=\"urn:a\"><c ns1:x=\"1\" xmlns:ns1=\"urn:a\"/>"
              "<ns1:d ns1:y=\"2\" xmlns:ns1=\"urn:b\"/></r>",
              written([&](ZtXmlSerializer& w) {
                  w.startTag(ns, ZtName(), nm("r"));
                  w.startTag(ns, nm("c")).attribute(ns, nm("x"), u("1"));
                  // Ending c puts its ns1 out of scope, so the next element can bind ns1 again,
                  // this time to urn:b.
                  w.endTag(ns, nm("c"));
                  w.startTag(other, nm("d")).attribute(other, nm("y"), u("2"));
                  EXPECT_EQ(nm("ns1"), w.getPrefix(other, false));
              }));
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    // No namespace needs no prefix, so the answer is an empty name even before any output is set.
    EXPECT_EQ(ZtName(), w->getPrefix(ZtName(), true));
}

TEST(ZtXmlSerializer, FileOutput)
{
    // mkdtemp() writes the final name over the X characters, so this must be a modifiable array.
    char dir[] = "/tmp/zt-serializer-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/out.xml";
    {
        // The old content is longer than the new, so its tail would remain if the file were not
        // emptied on opening. The block closes this stream before the serializer opens the same
        // path.
        std::ofstream old(path);
        old << "old content that is longer than the new one";
    }
    ZtPtr<ZtXmlSerializer> w = ZtXmlUtil::createXmlSerializer();
    w->setOutput(u(path.c_str()), u("UTF-8"), UnicodeString());
    w->startDocument(UnicodeString(), UnicodeString());
    w->startTag(ZtName(), nm("r")).text(u("x"));
    // The file is read next, so this call must have brought the last bytes to disk.
    w->endDocument();
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>x</r>", content);
    // After endDocument the output is closed.
    EXPECT_THROW(w->text(u("y")), ZtError);

    // The parent directory does not exist, so opening fails within setOutput(), before any write.
    std::string missing = std::string(dir) + "/no/such/dir.xml";
    try {
        w->setOutput(u(missing.c_str()), UnicodeString(), UnicodeString());
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(67, e.getErrorCode());
        EXPECT_EQ("Cannot open file: " + missing, utf8(e.getRawMessage()));
        EXPECT_EQ("ZtCommonNS::ZtXmlSerializerImpl::setOutput", utf8(e.getSource()));
    }
    // rmdir() removes only an empty directory, so the file has to go first.
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
