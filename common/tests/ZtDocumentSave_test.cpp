/*
 * Checks how a document tree is written out as XML: into a string with saveXml, to streams and
 * files with save, and piece by piece with saveDocumentElement, saveChildElement and
 * closeDocumentElement. Trees are put together by hand or come from parseToTree, which turns
 * parser events into nodes; parsed trees are saved and traced through the parser again to compare
 * the events. A document keeps one writer between saves, so several tests follow a failed save
 * with a good one to show that nothing is left over from the failure. Small helper classes give a
 * text-like element, a stream that fills up and a parser that counts its entity-map calls.
 */
#include "DomTestUtil.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "XmlParserTest.h"
#include "ZtColor.h"
#include "ZtDocumentFragment.h"
#include "ZtNamedNodeMap.h"
#include "ZtProcessingInstruction.h"
#include "ZtValue.h"
#include "ZtXmlUtil.h"

using namespace ZtCommonNS;
using namespace domtest;

namespace {

// An element that stands for a run of text, as format libraries make them.
class TextElement : public ElementNS
{
public:
    // The element name is text, without namespace or prefix, so a tagged instance is written with
    // text tags around its string and an untagged one as the bare string.
    TextElement(ZtDocument* doc, const char* text, bool tag)
        : ElementNS(doc, ZtName(), ZtName(), ZtName(ZtNAME_HASH_text)), m_text(u(text)), m_tag(tag)
    {}
    bool isText() const override { return true; }
    // The writer chooses by this answer whether the tags go around the text; isText being true is
    // what makes it take getText() in place of the children.
    bool saveTextTag() const override { return m_tag; }
    UnicodeString getText() const override { return m_text; }

private:
    UnicodeString m_text;
    bool m_tag;
};

// A tree made of what the parser reports: elements with their attributes
// (namespace declarations among them, as the parser lists them), texts and
// processing instructions, appended under the document.
void buildFromParser(ZtXmlParser& parser, ZtDocument* doc)
{
    // The stack of open nodes starts with the document, so the first element is appended to the
    // document itself and back() is the parent for the next node. Raw pointers do here because a
    // node is appended before its local ZtPtr goes away, which leaves the tree holding it.
    std::vector<ZtNode*> open{doc};
    for (;;) {
        switch (parser.next()) {
        case ZtXmlParser::START_TAG: {
            ZtPtr<ZtElement> e =
                doc->createElementNS(parser.getNamespace(), parser.getPrefix(), parser.getName());
            // Namespace, prefix and local name go in separately, so no name has to be split again.
            // A declaration such as xmlns:p becomes an ordinary attribute, and the writer must
            // then not declare the same prefix a second time.
            for (int i = 0; i < parser.getAttributeCount(); ++i)
                e->setAttributeNS(parser.getAttributeNamespace(i), parser.getAttributePrefix(i),
                                  parser.getAttributeName(i), ZtValue(parser.getAttributeValue(i)));
            open.back()->appendChild(e.get());
            open.push_back(e.get());
            break;
        }
        case ZtXmlParser::END_TAG:
            // Takes off the element that the matching START_TAG pushed. As long as the events are
            // balanced, the document at the bottom stays.
            open.pop_back();
            break;
        case ZtXmlParser::TEXT: {
            ZtPtr<ZtTextNode> t = doc->createTextNode(parser.getText());
            open.back()->appendChild(t.get());
            break;
        }
        case ZtXmlParser::PROCESSING_INSTRUCTION: {
            ZtPtr<ZtProcessingInstruction> pi =
                doc->createProcessingInstruction(parser.getTarget(), parser.getText());
            open.back()->appendChild(pi.get());
            break;
        }
        // The normal way out of the loop. Kinds of event without a case of their own go to the
        // default and leave nothing in the tree.
        case ZtXmlParser::END_DOCUMENT:
            return;
        default:
            break;
        }
    }
}

ZtPtr<TestDocument> parseToTree(const std::string& bytes, ZtName type = ZtName())
{
    xmltest::Doc d(bytes);
    // The options are set before open(). This one asks for the PROCESSING_INSTRUCTION events that
    // buildFromParser turns into nodes, and ParsedTrees expects such a node in its saved text.
    d.parser->setFeature(ZtXmlParser::FEATURE_REPORT_PROCESSING_INSTRUCTIONS, true);
    d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    // An empty type leaves the parser as it comes; the HTML part of ParsedTrees passes html.
    if (!type.isEmpty())
        d.parser->setParserType(type, type);
    d.open();
    ZtPtr<TestDocument> doc(new TestDocument());
    buildFromParser(*d.parser, doc.get());
    return doc;
}

// A stream that takes limit bytes and then fails, as a full disk does.
class FailingBuf : public std::streambuf
{
public:
    explicit FailingBuf(size_t limit) : m_limit(limit) {}
    // What the stream has accepted so far, for comparing the part written before the failure. It
    // stays readable afterwards because the buffer belongs to the test and not to the ostream.
    std::string bytes;

protected:
    // No put area is set up, so std::streambuf hands over the characters one at a time and the
    // limit is exact to the byte. With a limit of 30 the thirty-first character gets eof, which
    // the ostream turns into its bad state.
    int overflow(int c) override
    {
        if (c == traits_type::eof() || bytes.size() >= m_limit)
            return traits_type::eof();
        bytes.push_back(static_cast<char>(c));
        return c;
    }

private:
    size_t m_limit;
};

// R holding a text and an empty element E.
ZtPtr<TestDocument> makeRE()
{
    // The less-than sign in the text shows whether escaping takes place, and the empty E shows the
    // short form of an element without children.
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "R");
    addText(doc.get(), r, "t<");
    addElement(doc.get(), r, "E");
    return doc;
}

// A null node and the document itself both stand for the whole document and bring an XML
// declaration naming UTF-8. The element, the text and the fragment saved here come out without
// one.
TEST(ZtDocumentSave, SaveXml)
{
    ZtPtr<TestDocument> doc = makeRE();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>t&lt;<E/></R>",
              utf8(doc->saveXml(nullptr)));
    EXPECT_EQ(utf8(doc->saveXml(nullptr)), utf8(doc->saveXml(doc.get())));
    ZtNode* r = doc->getDocumentElement();
    EXPECT_EQ("<R>t&lt;<E/></R>", utf8(doc->saveXml(r)));
    EXPECT_EQ("<E/>", utf8(doc->saveXml(r->getLastChild())));
    EXPECT_EQ("t&lt;", utf8(doc->saveXml(r->getFirstChild())));
    // The writer is made once and kept.
    ZtXmlSerializer* writer = doc->getSerializer();
    doc->saveXml(r);
    EXPECT_EQ(writer, doc->getSerializer());

    // Processing instructions and fragments.
    ZtPtr<ZtDocumentFragment> fragment = doc->createDocumentFragment();
    ZtPtr<ZtProcessingInstruction> pi = doc->createProcessingInstruction(nm("pi"), u("a b"));
    // A fragment has no tags of its own, so its children are written one after the other with
    // nothing around them.
    fragment->appendChild(pi.get());
    addElement(doc.get(), fragment.get(), "F");
    EXPECT_EQ("<?pi a b?><F/>", utf8(doc->saveXml(fragment.get())));
}

TEST(ZtDocumentSave, Attributes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    // A compound value is spread over one attribute per member, named with a dot: s with the
    // members a and b becomes s.a and s.b, and the quote inside b is escaped.
    ZtValue compound;
    compound.setNamedItem(ZtName(ZtNAME_a), ZtValue(1));
    compound.setNamedItem(ZtName(ZtNAME_b), ZtValue(u("x\"y")));
    ZtValue emptyArray;
    emptyArray.makeArray();
    ZtValue array;
    array.addItem(ZtValue(1));
    array.addItem(ZtValue(2));
    ZtPtr<TestDocument> object(new TestDocument());
    const ZtValue colour{ZtColor(0x336699u)};
    // The attributes come out in the order they are set here, and the expected string depends on
    // it. Three of them do not appear there: none holds null, list a filled array and obj an
    // object. The empty array is written, as its value text.
    r->setAttribute(nm("s"), compound);
    r->setAttribute(nm("n"), ZtValue(5));
    r->setAttribute(nm("name"), ZtValue(nm("word")));
    r->setAttribute(nm("none"), ZtValue());
    r->setAttribute(nm("list"), array);
    r->setAttribute(nm("empty"), emptyArray);
    r->setAttribute(nm("obj"), ZtValue(object.get()));
    r->setAttribute(nm("c"), colour);
    r->setAttributeNS(nm("urn:x"), nm("x"), nm("q"), ZtValue(u("v")));
    // The test sets no declaration for the prefix x. The writer adds it after the attributes
    // because x:q needs it.
    std::string expected = "<r s.a=\"1\" s.b=\"x&quot;y\" n=\"5\" name=\"word\" empty=\"" +
                           utf8(emptyArray.toValueText()) + "\" c=\"" +
                           utf8(colour.getColorValue().toString(false)) +
                           "\" x:q=\"v\" xmlns:x=\"urn:x\"/>";
    EXPECT_EQ(expected, utf8(doc->saveXml(r)));

    // The SVG form of the colour when the document element is SVG.
    ZtPtr<TestDocument> svg(new TestDocument());
    ZtPtr<ZtElement> root = svg->createElementNS(ZtName(ZtNAME_NS_SVG), ZtName(), nm("svg"));
    svg->appendChild(root.get());
    // The value is the same as above and the attribute is again a plain one; the namespace of the
    // document element alone switches the expected text from toString(false) to toString(true).
    root->setAttribute(nm("fill"), colour);
    EXPECT_EQ("<svg fill=\"" + utf8(colour.getColorValue().toString(true)) +
                  "\" xmlns=\"http://www.w3.org/2000/svg\"/>",
              utf8(svg->saveXml(root.get())));
}

TEST(ZtDocumentSave, TextElementsAndNamespaces)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> r = doc->createElementNS(nm("urn:d"), ZtName(), nm("r"));
    doc->appendChild(r.get());
    ZtPtr<ZtElement> p = doc->createElementNS(nm("urn:p"), nm("p"), nm("c"));
    r->appendChild(p.get());
    // A declaration kept as an attribute, as the parser leaves it.
    p->setAttributeNS(nm("http://www.w3.org/2000/xmlns/"), nm("xmlns"), nm("p"),
                      ZtValue(u("urn:p")));
    ZtPtr<ZtNode> tagged(new TextElement(doc.get(), "one", true));
    ZtPtr<ZtNode> bare(new TextElement(doc.get(), "two", false));
    p->appendChild(tagged.get());
    p->appendChild(bare.get());
    // Children of a text element are not written.
    addElement(doc.get(), tagged.get(), "hidden");
    EXPECT_EQ("<r xmlns=\"urn:d\"><p:c xmlns:p=\"urn:p\"><text>one</text>two</p:c></r>",
              utf8(doc->saveXml(r.get())));
}

TEST(ZtDocumentSave, SaveWithDeclarationsAndToFiles)
{
    ZtPtr<TestDocument> doc = makeRE();
    std::ostringstream out;
    // The arguments are the comment, the doctype text, the stream, the node (null for the whole
    // document), the encoding and the standalone value. Comment and doctype go between the
    // declaration and the root. US-ASCII does not appear in the declaration; the text still reads
    // correctly without it, because ASCII bytes are also valid UTF-8.
    doc->save(u("made by a test"), u("R SYSTEM 'r.dtd'"), out, nullptr, u("US-ASCII"), u("yes"));
    EXPECT_EQ("<?xml version=\"1.0\" standalone=\"yes\"?><!--made by a test-->"
              "<!DOCTYPE R SYSTEM 'r.dtd'><R>t&lt;<E/></R>",
              out.str());
    std::ostringstream plain;
    // Empty strings leave both the encoding and standalone out of the declaration. Unlike saveXml,
    // save writes the declaration even when the node is an element.
    doc->save(plain, doc->getDocumentElement(), UnicodeString(), UnicodeString());
    EXPECT_EQ("<?xml version=\"1.0\"?><R>t&lt;<E/></R>", plain.str());

    // mkdtemp writes the final name over the X characters, so this has to be an array of its own
    // and not a pointer to a literal.
    char dir[] = "/tmp/zt-save-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/doc.xml";
    doc->save(u(path.c_str()), nullptr, u("UTF-8"), UnicodeString());
    // The test closes nothing itself, so save must have brought the whole text to the file by the
    // time it returns.
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>t&lt;<E/></R>", content);
    // The file goes first because rmdir removes a directory only when it is empty.
    unlink(path.c_str());
    rmdir(dir);
}

TEST(ZtDocumentSave, Incremental)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* root = addElement(doc.get(), doc.get(), "root");
    root->setAttribute(nm("a"), ZtValue(1));
    // Children that stay out of the tree until they are written.
    addElement(doc.get(), root, "not-written");
    ZtPtr<ZtElement> first = doc->createElementNS(ZtName(), ZtName(), nm("c1"));
    ZtPtr<ZtElement> second = doc->createElementNS(ZtName(), ZtName(), nm("c2"));
    addText(doc.get(), second.get(), "x");
    std::ostringstream out;
    // The order of calls matters: this one writes the declaration and the start tag with its
    // attributes, saveChildElement adds one complete child at a time, and closeDocumentElement
    // writes the end tag. The stream has to stay alive until the last of them.
    doc->saveDocumentElement(out);
    doc->saveChildElement(first.get());
    doc->saveChildElement(second.get());
    doc->closeDocumentElement();
    // The child not-written is missing although it sits in the tree under root, since what goes
    // inside the element is what was passed to saveChildElement.
    EXPECT_EQ("<?xml version=\"1.0\"?><root a=\"1\"><c1/><c2>x</c2></root>", out.str());

    // The same into a file, which is complete once the element is closed.
    char dir[] = "/tmp/zt-save-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/incremental.xml";
    // The same document can start over because the first run was closed. Writing a child does not
    // use it up, so second serves again.
    doc->saveDocumentElement(u(path.c_str()));
    doc->saveChildElement(second.get());
    doc->closeDocumentElement();
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("<?xml version=\"1.0\"?><root a=\"1\"><c2>x</c2></root>", content);
    unlink(path.c_str());
    rmdir(dir);

    // Without a document element there is nothing to write around.
    ZtPtr<TestDocument> empty(new TestDocument());
    std::ostringstream none;
    // Opening and closing both need a document element and answer error 3 when there is none.
    EXPECT_EQ(3, catchError([&] { empty->saveDocumentElement(none); }).getErrorCode());
    EXPECT_EQ(3, catchError([&] { empty->closeDocumentElement(); }).getErrorCode());
}

TEST(ZtDocumentSave, Errors)
{
    ZtPtr<TestDocument> doc = makeRE();
    ZtElement* r = doc->getDocumentElement();
    r->setAttribute(nm("a"), ZtValue(1));
    // An attribute belongs to its element's map and not to the tree, and doSave has no form for
    // writing it alone.
    ZtNode* attr = r->getAttributes()->getFirstNode();
    ZtError e = catchError([&] { doc->saveXml(attr); });
    EXPECT_EQ(18, e.getErrorCode());
    EXPECT_EQ("SYSTEM ERROR: Unsupported node type.", utf8(e.getRawMessage()));
    EXPECT_EQ("ZtCommonNS::ZtDocument::doSave", utf8(e.getSource()));
    // The failed save left the writer without the stream it wrote to.
    EXPECT_EQ("<E/>", utf8(doc->saveXml(r->getLastChild())));

    // Writer errors come through, and the next save works.
    std::ostringstream out;
    doc->save(u("a"), u("R"), out, nullptr, UnicodeString(), UnicodeString());
    EXPECT_EQ(16, catchError([&] {
                      // The writer is driven by hand here: a doctype after a start tag is out of
                      // order and gives error 16. The element x is left open, and the save that
                      // follows must not be affected by it.
                      doc->getSerializer()->setOutput(out, UnicodeString(), UnicodeString());
                      doc->getSerializer()->startTag(ZtName(), nm("x"));
                      doc->getSerializer()->docdecl(u("x"));
                  }).getErrorCode());
    std::ostringstream again;
    doc->save(again, nullptr, UnicodeString(), UnicodeString());
    EXPECT_EQ("<?xml version=\"1.0\"?><R a=\"1\">t&lt;<E/></R>", again.str());

    // A file that cannot be made, and a stream that fails half-way: the
    // error comes out, the part written stays, and the next save works.
    const std::string missing = "/nonexistent-dir/zt-save/doc.xml";
    // The directory does not exist, so the file cannot be created. The message has to carry the
    // path as it was given.
    ZtError open = catchError(
        [&] { doc->save(u(missing.c_str()), nullptr, UnicodeString(), UnicodeString()); });
    EXPECT_EQ(67, open.getErrorCode());
    EXPECT_EQ("Cannot open file: " + missing, utf8(open.getRawMessage()));
    // The declaration takes 21 bytes and the start tag of R with its attribute 9, so a limit of 30
    // cuts the output right after that start tag.
    FailingBuf full(30);
    std::ostream failing(&full);
    EXPECT_EQ(71, catchError([&] {
                      doc->save(failing, nullptr, UnicodeString(), UnicodeString());
                  }).getErrorCode());
    // The accepted bytes must be an exact prefix of the full text, with nothing dropped or out of
    // order.
    EXPECT_EQ(std::string("<?xml version=\"1.0\"?><R a=\"1\">t&lt;<E/></R>").substr(0, 30),
              full.bytes);
    EXPECT_EQ("<E/>", utf8(doc->saveXml(r->getLastChild())));
    // A writer of the caller's own.
    ZtPtr<ZtXmlSerializer> own = ZtXmlUtil::createXmlSerializer();
    doc->setSerializer(own.get());
    EXPECT_EQ(own.get(), doc->getSerializer());
    // Null takes the caller's writer away, and getSerializer then answers a different one. The
    // local ZtPtr still holds own, so its address cannot be reused and the comparison means
    // something.
    doc->setSerializer(nullptr);
    EXPECT_NE(own.get(), doc->getSerializer());
}

// A parser that counts the entity-map calls a save makes.
class CountingParser : public ZtXmlParserImpl
{
public:
    // The three overrides count and then pass the call on, so the parser behaves as it would
    // without the counting.
    void addMathMLEntities() override
    {
        ++mathml;
        ZtXmlParserImpl::addMathMLEntities();
    }
    const void* saveEntityMaps() const override
    {
        ++saves;
        return ZtXmlParserImpl::saveEntityMaps();
    }
    void recoverEntityMaps(const void*& maps) override
    {
        // The test comes before the base call because maps is passed by reference and that call
        // may change it. A null pointer carries no maps to give back and is not counted.
        if (maps)
            ++recovers;
        ZtXmlParserImpl::recoverEntityMaps(maps);
    }
    int mathml = 0;
    // This one is mutable because saveEntityMaps is const.
    mutable int saves = 0;
    int recovers = 0;
};

TEST(ZtDocumentSave, EntityMapsComeBackAfterEverySave)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* math = addElement(doc.get(), doc.get(), "math");
    addText(doc.get(), math, "x");
    ZtPtr<CountingParser> parser(new CountingParser());
    doc->setParser(parser.get());

    EXPECT_EQ("<math>x</math>", utf8(doc->saveXml(math)));
    // A save of a math element takes the maps once, adds the MathML entities once and gives the
    // maps back once. Without the last step the added entities would stay in the parser after the
    // save.
    EXPECT_EQ(1, parser->mathml);
    EXPECT_EQ(1, parser->saves);
    EXPECT_EQ(1, parser->recovers);
    // Other elements bring no MathML entities.
    EXPECT_EQ("x", utf8(doc->saveXml(math->getFirstChild())));
    // The node is a text this time, so no entities are added, but the maps are still saved and
    // given back.
    EXPECT_EQ(1, parser->mathml);
    EXPECT_EQ(2, parser->recovers);

    // A failed save gives the maps back too.
    math->setAttribute(nm("a"), ZtValue(1));
    ZtNode* attr = math->getAttributes()->getFirstNode();
    // The save ends with an exception here. Equal counts of 3 show that the maps are given back on
    // that way out as well.
    EXPECT_EQ(18, catchError([&] { doc->saveXml(attr); }).getErrorCode());
    EXPECT_EQ(3, parser->saves);
    EXPECT_EQ(3, parser->recovers);
}

TEST(ZtDocumentSave, ParsedTrees)
{
    // A document read by the parser is written back with its namespaces,
    // entities resolved, and every special character escaped, and reads
    // back to the same events.
    const std::string source =
        "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'an entity'>]>"
        "<r xmlns='urn:d' xmlns:p='urn:p'><p:c p:a='1 &lt; 2' b='x&#9;y&quot;'>&e; &amp; more"
        "</p:c><?pi  some data ?><e/>\xC3\xA9<![CDATA[<cdata>]]></r>";
    ZtPtr<TestDocument> doc = parseToTree(source);
    // The differences from the source are deliberate: the entity e becomes its text, the CDATA
    // section becomes escaped text, and the blanks around the data of the processing instruction
    // are reduced to one separating space. The tab stays a character reference, because a plain
    // tab in an attribute value would be read back as a space.
    const std::string body =
        "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c p:a=\"1 &lt; 2\" b=\"x&#9;y&quot;\">"
        "an entity &amp; more</p:c><?pi some data?><e/>\xC3\xA9&lt;cdata&gt;</r>";
    const std::string saved = utf8(doc->saveXml(nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, saved);
    EXPECT_EQ(body, utf8(doc->saveXml(doc->getDocumentElement())));
    // The trace shows local names, so p:c appears as c. It lists no processing instruction, and
    // the accented letter and the CDATA text after it form a single text event.
    const std::string sourceEvents =
        "S(r) S(c) T(an entity & more) E(c) S(e/) E(e) T(\xC3\xA9<cdata>) E(r) END";
    EXPECT_EQ(sourceEvents, xmltest::traceOf(source));
    EXPECT_EQ(sourceEvents, xmltest::traceOf(saved));

    // A subtree of the parsed document keeps the namespace it had there.
    ZtNode* c = doc->getDocumentElement()->getFirstChild();
    EXPECT_EQ("<p:c p:a=\"1 &lt; 2\" b=\"x&#9;y&quot;\" xmlns:p=\"urn:p\">an entity &amp; more"
              "</p:c>",
              utf8(doc->saveXml(c)));

    // In ASCII the characters above U+007F become references, in a file
    // that reads back as the same document.
    char dir[] = "/tmp/zt-save-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/ascii.xml";
    doc->save(u(path.c_str()), nullptr, u("US-ASCII"), UnicodeString());
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ascii = "<?xml version=\"1.0\"?>" + body;
    // The two bytes C3 A9 are the UTF-8 form of the one character U+00E9, which is 233 in decimal,
    // so both are replaced by a single reference.
    ascii.replace(ascii.find("\xC3\xA9"), 2, "&#233;");
    EXPECT_EQ(ascii, content);
    EXPECT_EQ(sourceEvents, xmltest::traceOf(content));
    unlink(path.c_str());
    rmdir(dir);

    // An HTML document read with its implied and void elements is written
    // as well-formed XML.
    ZtPtr<TestDocument> html =
        parseToTree("<!DOCTYPE html><title>T</title><p>a<br>b<p>c", ZtName(ZtNAME_html));
    // The source has no html, head or body tag and leaves its paragraphs open. The parser supplies
    // the missing elements and ends the first paragraph where the second begins, so the two come
    // out side by side.
    const std::string xhtml = utf8(html->saveXml(html->getDocumentElement()));
    EXPECT_EQ("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head><body>"
              "<p>a<br/>b</p><p>c</p></body></html>",
              xhtml);
    // Nothing tells traceOf that this was HTML, so equal events also show that the text stands as
    // plain XML.
    EXPECT_EQ("S(html) S(head) S(title) T(T) E(title) E(head) S(body) S(p) T(a) S(br/) E(br) "
              "T(b) E(p) S(p) T(c) E(p) E(body) E(html) END",
              xmltest::traceOf(xhtml));
}

} // namespace
