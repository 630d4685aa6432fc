// The tree builder: eager and lazy loading, refused elements, XInclude,
// abort, and the ends of loading.
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtError.h"
#include "ZtNamedNodeMap.h"
#include "ZtProcessingInstruction.h"
#include "ZtStreamBuf.h"
#include "ZtTextNode.h"
#include "ZtXmlUtil.h"

#include "DomTestUtil.h"
#include "ZtXmlParserImpl.h"
#include "bytes_in_use.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

using namespace ZtCommonNS;
using namespace domtest;

namespace {

// A document that loads lazily and refuses the elements named "skip".
class LazyDocument : public TestDocument
{
public:
    explicit LazyDocument(bool lazy = true) { m_lazyLoad = lazy; }

    using TestDocument::createElementNS;
    ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        if (local == nm("skip"))
            return ZtPtr<ZtElement>();
        return TestDocument::createElementNS(ns, prefix, local);
    }
    bool xincludeSeen() const { return m_xincludeSeen; }
};

// Input that hands out one byte per refill and counts the refills, so a
// test sees whether anything more was read.
class CountingBuf : public std::streambuf
{
public:
    explicit CountingBuf(std::string data) : m_data(std::move(data)) {}
    int reads = 0;

protected:
    int_type underflow() override
    {
        if (m_pos >= m_data.size())
            return traits_type::eof();
        ++reads;
        m_byte = m_data[m_pos++];
        setg(&m_byte, &m_byte, &m_byte + 1);
        return traits_type::to_int_type(m_byte);
    }

private:
    std::string m_data;
    size_t m_pos = 0;
    char m_byte = 0;
};

// A temporary folder with files, removed at the end.
class TempFiles
{
public:
    TempFiles()
    {
        char pattern[] = "/tmp/ztdocload_XXXXXX";
        const char* made = mkdtemp(pattern);
        m_dir = made ? made : "";
    }
    ~TempFiles()
    {
        for (const std::string& f : m_files)
            ::unlink(f.c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }

private:
    std::string m_dir;
    std::vector<std::string> m_files;
};

// The element children of node as "a,b,c".
std::string childNames(const ZtNode* node)
{
    std::string out;
    for (ZtNode* n = node->getFirstChild(); n; n = n->getNextSibling()) {
        if (!out.empty())
            out += ",";
        out += n->getNodeType() == ZtNode::TEXT_NODE ? "#" + utf8(n->getText()) : nameOf(n);
    }
    return out;
}

const char* const kXi = "xmlns:xi=\"http://www.w3.org/2001/XInclude\"";

// Attributes that count how often anybody asks their local name: what a
// look-up walking an element's attributes asks of each one it passes.
class CountingAttr : public AttrNS
{
public:
    static long& asked()
    {
        static long count = 0;
        return count;
    }
    CountingAttr(ZtDocument* doc, ZtName ns, ZtName prefix, ZtName local)
        : AttrNS(doc, ns, prefix, local)
    {}
    ZtName getLocalName() const override
    {
        ++asked();
        return AttrNS::getLocalName();
    }
};

class CountingAttrDocument : public TestDocument
{
public:
    using TestDocument::createAttributeNS;
    ZtPtr<ZtAttr> createAttributeNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        return ZtPtr<ZtAttr>(new CountingAttr(this, ns, prefix, local));
    }
};

// "<r" + count attributes a0="0" a1="1" ... + extra + "/>".
std::string manyAttributes(int count, const std::string& extra = std::string())
{
    std::string xml = "<r xmlns:p=\"urn:p\"";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return xml + extra + "/>";
}

// ---- Eager loading -------------------------------------------------------------------

TEST(ZtDocumentLoad, LoadXmlReadsEverythingWithPositionsAndAttributes)
{
    ZtPtr<LazyDocument> doc(new LazyDocument());
    doc->loadXml(
        u("<r a=\"1\" xmlns:p=\"urn:p\">\n <p:b p:c=\"2\">t\u00e9\u20ac\U0001D11E</p:b><d/></r>"),
        nullptr);
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    // Everything was read within loadXml although the document is lazy.
    EXPECT_EQ(0u, r->getFlags() & ZtNode::FLAG_LOADING);
    EXPECT_NE(0u, r->getFlags() & ZtNode::FLAG_CLOSED);
    EXPECT_NE(nullptr, asTest(r)->rawLast());
    EXPECT_EQ("1", utf8(r->getAttribute(nm("a")).toString()));
    EXPECT_EQ("#\n ,p:b,d", childNames(r));
    ZtElement* b = static_cast<ZtElement*>(r->getFirstChild()->getNextSibling());
    EXPECT_EQ("urn:p", utf8(b->getNamespaceUri().toString()));
    EXPECT_EQ("2", utf8(b->getAttributeNS(nm("urn:p"), nm("c")).toString()));
    EXPECT_EQ("t\u00e9\u20ac\U0001D11E", utf8(b->getInnerText()));
    EXPECT_EQ(2, b->getSourceLineNumber());
    EXPECT_TRUE(doc->getDocumentUri().isEmpty());
}

TEST(ZtDocumentLoad, LoadIntoAnElementReplacesItsChildrenOnly)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->loadXml(u("<r><a/><b/></r>"), nullptr);
    ZtElement* r = doc->getDocumentElement();
    doc->loadXml(u("<x>1</x>"), r);
    EXPECT_EQ("x", childNames(r));
    EXPECT_EQ("r", childNames(doc.get()));
}

TEST(ZtDocumentLoad, FailedLoadXmlLeavesNothingReadingTheDeadString)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    ZtError e = catchError([&] { doc->loadXml(u("<r><a/><b>&undefined;</b><c/></r>"), nullptr); });
    EXPECT_NE(0, e.getErrorCode());
    // The nodes read before the error stay; navigation reads nothing more
    // (the sanitizers would see a read of the freed text).
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("a,b", childNames(r));
    EXPECT_EQ(nullptr, doc->loadNextNode());
}

// A document that says when it goes.
class CountedDocument : public TestDocument
{
public:
    CountedDocument(bool lazy, bool* gone) : m_gone(gone) { m_lazyLoad = lazy; }
    ~CountedDocument() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST(ZtDocumentLoad, ADocumentWhoseLoadFailedGoesWithItsLastRelease)
{
    // Damage at the first event used to leave the load position on the
    // document itself, a reference that kept it alive.
    const struct {
        const char* name;
        std::string xml;
        bool lazy;
    } cases[] = {
        {"damaged at the first event", "<r", false},
        {"not XML", std::string("\x01\x02garbage", 9), false},
        {"damaged later", "<r><a></b></r>", false},
        {"lazy, damaged at the first event", "<r", true},
    };
    for (const auto& c : cases) {
        bool gone = false;
        {
            ZtPtr<CountedDocument> doc(new CountedDocument(c.lazy, &gone));
            std::istringstream in(c.xml);
            ZtError e = catchError([&] {
                doc->load(in, nullptr, UnicodeString());
                while (doc->loadNextNode()) {
                }
            });
            EXPECT_NE(0, e.getErrorCode()) << c.name;
        }
        EXPECT_TRUE(gone) << c.name;
    }
}

// Every node from the document down, as a reader navigating the tree (the
// steps of loading left after a failed load come from the navigation).
void visitAll(ZtNode* root)
{
    ZtNode* node = root;
    while (node) {
        if (ZtNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node && node != root && !node->getNextSibling())
            node = node->getParentNode();
        if (!node || node == root)
            break;
        node = node->getNextSibling();
    }
}

TEST(ZtDocumentLoad, ADocumentClosedAtTheTopLevelGoesWithItsLastRelease)
{
    // The HTML rules let end tags through at the top level: after a break,
    // the steps the navigation makes close the document node itself, and
    // the next event's error waits for a step after that. The load position
    // was set to the document then, which kept itself (and its parser)
    // alive.
    const std::string inputs[] = {
        "&amp;<a b=1 b=2><x>",
        "&amp;<a b=1 b=2></x>",
        "&amp;<br>\x01</b>",
    };
    for (const std::string& input : inputs) {
        bool gone = false;
        {
            ZtPtr<CountedDocument> doc(new CountedDocument(false, &gone));
            doc->getParser()->setStreamType(nullptr, UnicodeString(u".html"));
            std::istringstream in(input);
            EXPECT_NE(0, catchError([&] { doc->load(in, nullptr, UnicodeString()); })
                             .getErrorCode())
                << input;
            try {
                visitAll(doc.get());
            } catch (const ZtError&) {
                // The damage told again: what counts is what is left.
            }
        }
        EXPECT_TRUE(gone) << input;
    }
}

// ---- Lazy loading ----------------------------------------------------------------------

TEST(ZtDocumentLoad, DocumentElementOfALazyDocumentReadsOnlyUpToTheRootStartTag)
{
    ZtPtr<LazyDocument> doc(new LazyDocument());
    // Reading past the root's start tag would meet the undefined entity.
    std::istringstream in("<?xml version=\"1.0\"?>\n<r><a/><b>&undefined;</b></r>");
    doc->load(in, nullptr, u("doc.xml"));
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("r", nameOf(r));
    EXPECT_NE(0u, r->getFlags() & ZtNode::FLAG_LOADING);
    EXPECT_EQ(nullptr, asTest(r)->rawLast());
    EXPECT_EQ("doc.xml", utf8(doc->getDocumentUri()));

    // One navigation step adds exactly one node.
    ZtNode* a = r->getFirstChild();
    EXPECT_EQ("a", nameOf(a));
    EXPECT_EQ(a, asTest(r)->rawLast());

    // The rest fails where the damage is; what was read stays (navigation
    // would meet the error again, so the links are looked at directly).
    ZtError e = catchError([&] { r->getLastChild(); });
    EXPECT_EQ(158, e.getErrorCode());
    EXPECT_EQ("b", nameOf(asTest(r)->rawLast()));
    EXPECT_EQ(a, asTest(r)->rawLast()->getPreviousSibling());
    // The parser ended that input: the next step reports it again.
    EXPECT_NE(0, catchError([&] { r->getLastChild(); }).getErrorCode());
}

TEST(ZtDocumentLoad, LastChildReadsTheWholeElement)
{
    ZtPtr<LazyDocument> doc(new LazyDocument());
    std::istringstream in("<r><a><x/><y>t</y></a><b/></r>tail-ignored");
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    ZtNode* a = r->getFirstChild();
    ZtNode* y = a->getLastChild();
    EXPECT_EQ("y", nameOf(y));
    EXPECT_EQ(0u, a->getFlags() & ZtNode::FLAG_LOADING);
    EXPECT_NE(0u, a->getFlags() & ZtNode::FLAG_CLOSED);
    // a is known complete only once the node after its end is in: b, which
    // is still open, as is r.
    ZtNode* b = asTest(r)->rawLast();
    EXPECT_EQ("b", nameOf(b));
    EXPECT_NE(0u, b->getFlags() & ZtNode::FLAG_LOADING);
    EXPECT_NE(0u, r->getFlags() & ZtNode::FLAG_LOADING);
}

TEST(ZtDocumentLoad, RefusedElementVanishesWithItsContent)
{
    for (bool lazy : {false, true}) {
        ZtPtr<LazyDocument> doc(new LazyDocument(lazy));
        std::istringstream in("<r><x/><skip a=\"1\"><y/><skip>inner</skip>text<z/></skip>"
                              "after<w/></r>");
        doc->load(in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        EXPECT_EQ("x,#after,w", childNames(r)) << lazy;
        EXPECT_NE(0u, r->getFlags() & ZtNode::FLAG_CLOSED);
    }
}

TEST(ZtDocumentLoad, AbortEndsLoadingWithoutReadingMore)
{
    CountingBuf buf("<r><a/><b/><c/></r>");
    std::istream in(&buf);
    ZtPtr<LazyDocument> doc(new LazyDocument());
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    ASSERT_EQ("a", nameOf(r->getFirstChild()));
    doc->abort();
    int reads = buf.reads;
    // Navigation answers what has been read and never waits for input.
    EXPECT_EQ("a", childNames(r));
    EXPECT_EQ("a", nameOf(r->getLastChild()));
    EXPECT_EQ(nullptr, doc->loadNextNode());
    EXPECT_EQ(reads, buf.reads);
}

// Steps asked from several threads at once take turns: every node is added
// once, in order.
TEST(ZtDocumentLoad, StepsFromSeveralThreadsTakeTurns)
{
    for (int round = 0; round < 4; ++round) {
        ZtPtr<LazyDocument> doc(new LazyDocument());
        std::string xml = "<r>";
        for (int i = 0; i < 400; ++i)
            xml += "<a n='" + std::to_string(i) + "'/>";
        xml += "</r>";
        std::istringstream in(xml);
        doc->load(in, nullptr, UnicodeString());
        std::vector<int> added(4, 0);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < added.size(); ++t)
            threads.emplace_back([&, t] {
                while (doc->loadNextNode())
                    ++added[t];
                // A thread that finds the load over may still end it.
                doc->abort();
            });
        for (std::thread& t : threads)
            t.join();
        int total = 0;
        for (int n : added)
            total += n;
        EXPECT_EQ(401, total);
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        int i = 0;
        for (ZtNode* n = r->getFirstChild(); n; n = n->getNextSibling(), ++i)
            EXPECT_EQ(std::to_string(i),
                      utf8(static_cast<ZtElement*>(n)->getAttribute(nm("n")).toString()));
        EXPECT_EQ(400, i);
    }
}

// A document whose factory ends the loading from inside a step: the step
// already holds the loading lock, and the abort passes it.
TEST(ZtDocumentLoad, AnAbortFromInsideAStepPassesTheLock)
{
    class AbortingDocument : public LazyDocument
    {
    public:
        using LazyDocument::createElementNS;
        ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
        {
            if (local == nm("stop"))
                abort();
            return LazyDocument::createElementNS(ns, prefix, local);
        }
    };
    ZtPtr<AbortingDocument> doc(new AbortingDocument());
    std::istringstream in("<r><a/><stop/><b/></r>");
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("a", nameOf(r->getFirstChild()));
    EXPECT_EQ("stop", nameOf(r->getFirstChild()->getNextSibling()));
}

TEST(ZtDocumentLoad, DestroyingADocumentMidLoadReadsNothingMore)
{
    CountingBuf buf("<r><a><b/></a><c/></r>");
    std::istream in(&buf);
    {
        ZtPtr<LazyDocument> doc(new LazyDocument());
        doc->load(in, nullptr, UnicodeString());
        doc->getDocumentElement()->getFirstChild();
        int reads = buf.reads;
        doc = nullptr;
        EXPECT_EQ(reads, buf.reads);
    }
}

TEST(ZtDocumentLoad, RemovingTheSubtreeBeingLoadedEndsLoadingSafely)
{
    ZtPtr<LazyDocument> doc(new LazyDocument());
    std::istringstream in("<r><a><b><c/></b></a><d/></r>");
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    ZtNode* a = r->getFirstChild();
    ZtNode* b = a->getFirstChild();
    ASSERT_EQ("b", nameOf(b));
    // The builder stands inside b; a goes, with nobody else holding it.
    r->removeChild(a);
    // Loading goes on into the detached subtree and ends when the end tags
    // climb above it; the sanitizers watch for a freed builder position.
    while (doc->loadNextNode()) {
    }
    EXPECT_EQ(nullptr, r->getFirstChild());
}

TEST(ZtDocumentLoad, SetParserForgetsTheDocumentUri)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    std::istringstream in("<r/>");
    doc->load(in, nullptr, u("first.xml"));
    EXPECT_EQ("first.xml", utf8(doc->getDocumentUri()));
    ZtPtr<ZtXmlParser> parser = ZtXmlUtil::createXmlParser();
    doc->setParser(parser.get());
    EXPECT_EQ(parser.get(), doc->getParser());
    EXPECT_TRUE(doc->getDocumentUri().isEmpty());
    std::istringstream again("<s/>");
    parser->setInput(again, UnicodeString(), UnicodeString());
    doc->load();
    EXPECT_EQ("s", nameOf(doc->getDocumentElement()));
}

TEST(ZtDocumentLoad, BaseUriOfNodesIsTheStoredOneElseTheDocumentUri)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    std::istringstream in("<r><a/></r>");
    doc->load(in, nullptr, u("http://example.com/dir/doc.xml"));
    ZtNode* a = doc->getDocumentElement()->getFirstChild();
    EXPECT_EQ("http://example.com/dir/doc.xml", utf8(a->getBaseUri()));
    doc->setBaseUri(u("http://example.com/other/"));
    EXPECT_EQ("http://example.com/other/", utf8(a->getBaseUri()));
    EXPECT_EQ("http://example.com/dir/doc.xml", utf8(doc->getDocumentUri()));
}

// ---- XInclude --------------------------------------------------------------------------

TEST(ZtDocumentLoad, IncludeTextInsertsTheFileWhereTheElementStood)
{
    TempFiles files;
    std::string path = files.write("inc.txt", "included <text> & more");
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->loadXml(u(("<r " + std::string(kXi) + ">a<xi:include href=\"" + path +
                    "\" parse=\"text\"><xi:fallback><f/></xi:fallback></xi:include>b</r>")
                       .c_str()),
                 nullptr);
    ZtElement* r = doc->getDocumentElement();
    EXPECT_EQ("aincluded <text> & moreb", utf8(r->getInnerText()));
    EXPECT_EQ(nullptr, r->getElementsByTagName(nm("include"))->item(0));
    EXPECT_EQ(nullptr, r->getElementsByTagName(nm("f"))->item(0));
    EXPECT_TRUE(doc->xincludeSeen());
}

TEST(ZtDocumentLoad, IncludeXmlInsertsTheFilesElements)
{
    TempFiles files;
    std::string path = files.write("inc.xml", "<?xml version=\"1.0\"?><inc k=\"v\">x</inc>");
    ZtPtr<LazyDocument> doc(new LazyDocument());
    std::istringstream in("<r " + std::string(kXi) + "><xi:include href=\"" + path +
                          "\"/><after/></r>");
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    EXPECT_EQ("inc,after", childNames(r));
    EXPECT_EQ("x", utf8(r->getFirstChild()->getInnerText()));
}

TEST(ZtDocumentLoad, IncludeWithParseHtmlRaises187)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    ZtError e = catchError([&] {
        doc->loadXml(
            u(("<r " + std::string(kXi) + "><xi:include href=\"x.html\" parse=\"html\"/></r>")
                  .c_str()),
            nullptr);
    });
    EXPECT_EQ(187, e.getErrorCode());
    EXPECT_NE(std::string::npos, utf8(e.getRawMessage()).find("parse=\"html\""));
}

TEST(ZtDocumentLoad, IncludeWithoutHrefVanishesWithItsFallback)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->loadXml(u(("<r " + std::string(kXi) +
                    ">a<xi:include><xi:fallback><f>fb</f></xi:fallback></xi:include>b</r>")
                       .c_str()),
                 nullptr);
    EXPECT_EQ("#a,#b", childNames(doc->getDocumentElement()));
}

TEST(ZtDocumentLoad, FallbackOutsideAnIncludeRaises186)
{
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    ZtError e = catchError([&] {
        doc->loadXml(u(("<r " + std::string(kXi) + "><xi:fallback/></r>").c_str()), nullptr);
    });
    EXPECT_EQ(186, e.getErrorCode());
    EXPECT_NE(std::string::npos, utf8(e.getRawMessage()).find("xi:fallback"));
}

void swallow(const ZtError&, void* count)
{
    ++*static_cast<int*>(count);
}

TEST(ZtDocumentLoad, WithACallbackAStrayXIncludeElementGoesWithItsContent)
{
    int errors = 0;
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->getParser()->setCallbackError(swallow, &errors);
    doc->loadXml(
        u(("<r " + std::string(kXi) + "><a><xi:fallback><f/></xi:fallback></a><b/></r>").c_str()),
        nullptr);
    EXPECT_EQ(1, errors);
    // The fallback's end tag closed nothing else: b is still r's child.
    EXPECT_EQ("a,b", childNames(doc->getDocumentElement()));
}

TEST(ZtDocumentLoad, AStartTagOfManyAttributesLoadsInLinearTime)
{
    // Each attribute used to be added after a look-up through all those
    // before it: n * n / 2 questions (two million here).
    const int n = 2000;
    ZtPtr<CountingAttrDocument> doc(new CountingAttrDocument());
    CountingAttr::asked() = 0;
    doc->loadXml(u(manyAttributes(n).c_str()), nullptr);
    EXPECT_LT(CountingAttr::asked(), 4L * n);
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(n + 1, static_cast<int>(r->getAttributes()->getCount()));
    EXPECT_EQ("a0", nameOf(r->getAttributes()->item(1)));
    EXPECT_EQ("1999", utf8(r->getAttribute(nm("a1999")).toString()));
    EXPECT_EQ("a1999", nameOf(r->getAttributes()->getLastNode()));
}

TEST(ZtDocumentLoad, ManyAttributesWithRepeatsLoadAsOneByOne)
{
    // With a callback the parser keeps a repeated attribute; the builder
    // then sets it again in the first one's place, for a tag of a few
    // attributes as for one of many.
    for (int count : {2, 40}) {
        int errors = 0;
        ZtPtr<LazyDocument> doc(new LazyDocument(false));
        doc->getParser()->setCallbackError(swallow, &errors);
        doc->loadXml(u(manyAttributes(count, " p:z=\"1\" a1=\"again\" p:z=\"2\"").c_str()),
                     nullptr);
        EXPECT_EQ(2, errors) << count;
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        ZtNamedNodeMap* map = r->getAttributes();
        EXPECT_EQ(count + 2, static_cast<int>(map->getCount())) << count;
        EXPECT_EQ("a1", nameOf(map->item(2))) << count;
        EXPECT_EQ("again", utf8(r->getAttribute(nm("a1")).toString())) << count;
        EXPECT_EQ("p:z", nameOf(map->getLastNode())) << count;
        EXPECT_EQ("2", utf8(r->getAttributeNS(nm("urn:p"), nm("z")).toString())) << count;
    }
}

TEST(ZtDocumentLoad, AnIncludeCutOffByTheEndOfInputEndsLoading)
{
    int errors = 0;
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->getParser()->setCallbackError(swallow, &errors);
    // With a callback the parser goes on past the missing end tags; the
    // skip over the include's content must stop at the end of the input.
    doc->loadXml(u(("<r " + std::string(kXi) + "><a/><xi:include href=\"x\"><x><y>").c_str()),
                 nullptr);
    EXPECT_GT(errors, 0);
    EXPECT_EQ("a", childNames(doc->getDocumentElement()));
    EXPECT_EQ(nullptr, doc->loadNextNode());
}

TEST(ZtDocumentLoad, WithXIncludeOffAnIncludeIsAnOrdinaryElementAndNothingIsRead)
{
    TempFiles files;
    std::string path = files.write("secret.txt", "SECRET-CONTENT");
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->setXIncludeEnabled(false);
    EXPECT_FALSE(doc->isXIncludeEnabled());
    doc->loadXml(
        u(("<r " + std::string(kXi) + "><xi:include href=\"" + path + "\" parse=\"text\"/></r>")
              .c_str()),
        nullptr);
    ZtElement* r = doc->getDocumentElement();
    EXPECT_EQ("xi:include", childNames(r));
    EXPECT_EQ(std::string::npos, utf8(r->getInnerText()).find("SECRET"));
    EXPECT_FALSE(doc->xincludeSeen());
}

} // namespace

TEST(ZtDocumentLoad, ALongRunOfWhiteSpaceBetweenElementsHoldsLittle)
{
    // 200 MB of white space between two paragraphs of a package took 800 MB
    // to load: the parser's buffer, the copy it handed out and the text
    // node. Now the run costs the same whatever its length until somebody
    // reads its text, which is then the run exactly; so does a run that a
    // character other than its pattern follows, and runs with such breaks
    // between them.
    const size_t n = 4u << 20;
    struct Piece {
        const char* unit; // repeated up to n characters
        const char* once; // then this, as it is
    };
    const std::vector<std::vector<Piece>> bodies = {
        {{" ", ""}},
        {{"\r\n\t", ""}},
        {{"\n      ", ""}},
        {{" ", "x"}},
        {{" ", "\n"}},
        {{"\t", "x "}},
        {{" ", "\n"}, {"\t", "x"}, {" ", "\t"}, {"\r\n ", "y"}, {" ", ""}},
    };
    for (const std::vector<Piece>& body : bodies) {
        std::string run;
        for (const Piece& piece : body) {
            const std::string unit = piece.unit;
            const size_t end = run.size() + n;
            while (run.size() < end)
                run += unit;
            run += piece.once;
        }
        std::istringstream in("<r><p>one</p>" + run + "<p>two</p></r>");
        ZtPtr<LazyDocument> doc(new LazyDocument());
        doc->load(in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        const int64_t before = qftest::bytesInUse();
        ZtNode* first = r->getFirstChild();
        ASSERT_EQ("p", nameOf(first));
        ZtNode* blank = first->getNextSibling();
        const int64_t held = qftest::bytesInUse() - before;
        ASSERT_NE(nullptr, blank);
        ASSERT_TRUE(blank->isText());
        EXPECT_LT(held, int64_t(body.size()) << 20) << run.size() << " characters";
        ZtXmlParserImpl* parser = dynamic_cast<ZtXmlParserImpl*>(doc->getParser());
        ASSERT_NE(nullptr, parser);
        EXPECT_LT(parser->getTextBuffer().capacity(), size_t(1) << 18);

        // Line ends read as line feeds.
        std::string text;
        for (size_t i = 0; i < run.size(); ++i) {
            if (run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n')
                continue;
            text += run[i] == '\r' ? '\n' : run[i];
        }
        EXPECT_EQ(static_cast<int>(text.size()), static_cast<ZtTextNode*>(blank)->getLength());
        EXPECT_TRUE(utf8(blank->getText()) == text);
        EXPECT_TRUE(utf8(r->getInnerText()) == "one" + text + "two");
        ZtNode* second = blank->getNextSibling();
        ASSERT_EQ("p", nameOf(second));
        EXPECT_EQ("two", utf8(second->getInnerText()));
    }
}

namespace {

// n characters of white space of a shape that repeats no short pattern.
std::string shapelessWhiteSpace(const std::string& shape, size_t n)
{
    static const char* const kBlanks[] = {" ", "\t", "\n", "\r\n"};
    uint64_t x = 12345;
    auto random = [&x](uint32_t bound) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((x >> 33) % bound);
    };
    std::string out;
    out.reserve(n + 300);
    if (shape == "blocks") {
        // Blocks of random length, each of one character.
        while (out.size() < n) {
            const std::string unit = kBlanks[random(4)];
            for (uint32_t k = 1 + random(2000); k > 0; --k)
                out += unit;
        }
    } else if (shape == "copies") {
        // As deflate makes it: copies of 3 to 258 bytes from up to 32 KB
        // back, and now and then a character of its own.
        while (out.size() < 300)
            out += kBlanks[random(4)];
        while (out.size() < n) {
            if (random(8) == 0) {
                out += kBlanks[random(4)];
                continue;
            }
            const size_t distance =
                1 + random(static_cast<uint32_t>(std::min<size_t>(out.size(), 32768)));
            const size_t from = out.size() - distance;
            for (uint32_t k = 3 + random(256), i = 0; i < k; ++i)
                out += out[from + i];
        }
    } else {
        while (out.size() < n)
            out += kBlanks[random(4)];
    }
    return out;
}

std::string foldedLineEnds(const std::string& run)
{
    std::string text;
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n')
            continue;
        text += run[i] == '\r' ? '\n' : run[i];
    }
    return text;
}

} // namespace

TEST(ZtDocumentLoad, WhiteSpaceOfAnyShapeHoldsAQuarterOfItsLength)
{
    // White space with no short period (blocks of random length, copies
    // from random distances as deflate makes them) was held as UTF-16 and
    // copied: 200 MB of it between two paragraphs of a package peaked at
    // 810 MB. Whatever its shape, a run takes two bits a character until
    // its text is read, between elements and inside a text element alike;
    // the text read is the run exactly.
    const size_t n = 4u << 20;
    struct Case {
        const char* shape;
        const char* before;
        const char* after;
    } cases[] = {
        {"blocks", "<r><p>one</p>", "<p>two</p></r>"},
        {"copies", "<r><p>one</p>", "<p>two</p></r>"},
        {"random", "<r><p>one</p>", "<p>two</p></r>"},
        {"copies", "<r><p>one</p><t xml:space=\"preserve\">x", "y</t><p>two</p></r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.before);
        const std::string run = shapelessWhiteSpace(c.shape, n);
        std::istringstream in(c.before + run + c.after);
        ZtPtr<LazyDocument> doc(new LazyDocument());
        doc->load(in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        const int64_t before = qftest::bytesInUse();
        ZtNode* first = r->getFirstChild();
        ASSERT_EQ("p", nameOf(first));
        ZtNode* node = first->getNextSibling();
        ASSERT_NE(nullptr, node);
        ZtNode* blank = node->isText() ? node : node->getFirstChild();
        ASSERT_NE(nullptr, blank);
        ASSERT_TRUE(blank->isText());
        // Loaded, with the parser's buffers and the text node.
        const int64_t held = qftest::bytesInUse() - before;
        EXPECT_LT(held, int64_t(run.size() / 2)) << run.size() << " characters";

        const bool inText = !node->isText();
        const std::string text = (inText ? "x" : "") + foldedLineEnds(run) + (inText ? "y" : "");
        EXPECT_EQ(static_cast<int>(text.size()), static_cast<ZtTextNode*>(blank)->getLength());
        EXPECT_TRUE(utf8(blank->getText()) == text);
        std::string pieces;
        size_t count = 0;
        static_cast<ZtTextNode*>(blank)->forEachTextPiece([&](const UnicodeString& piece) {
            EXPECT_LE(piece.length(), 65536);
            pieces += utf8(piece);
            ++count;
        });
        EXPECT_TRUE(pieces == text);
        EXPECT_GT(count, 1u);
        ZtNode* second = node->getNextSibling();
        ASSERT_EQ("p", nameOf(second));
        EXPECT_EQ("two", utf8(second->getInnerText()));
    }
}

TEST(ZtDocumentLoad, AnAttributeOfWhiteSpaceHoldsLessThanTwiceItsLength)
{
    // White space inside an attribute value was held raw, again normalised
    // and once more as the value, each in a buffer grown by doubling: 200
    // MB of it peaked at 1.35 GB. Normalised, every white-space character
    // is a blank, so a long run of them is held as a count until the value
    // is read; the value read is the normalised text exactly, and what the
    // parser counts (lines behind the value) is as before.
    const size_t n = 4u << 20;
    struct Case {
        const char* shape;
        const char* before; // the value's text before the run
        const char* after;
        const char* beforeText; // what those give in the value
        const char* afterText;
        char quote;
    } cases[] = {
        {"blocks", "", "", "", "", '"'},
        {"copies", "", "", "", "", '"'},
        {"random", "", "", "", "", '\''},
        {"copies", "x ", " y", "x ", " y", '"'},
        // References before and after the run, and a character reference
        // for a tab that stays a tab.
        {"blocks", "&amp;", "&#9;&lt;z", "&", "\t<z", '"'},
        {"copies", "a&#10;", "&quot;", "a\n", "\"", '\''},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.before);
        const std::string run = shapelessWhiteSpace(c.shape, n);
        const std::string xml = std::string("<r><p a=") + c.quote + c.before + run + c.after +
                                c.quote + " b='1'/>\n<p>two</p></r>";
        std::string expected = c.beforeText;
        const std::string folded = foldedLineEnds(run);
        expected.append(folded.size(), ' ');
        expected += c.afterText;
        const int lines = static_cast<int>(std::count(folded.begin(), folded.end(), '\n'));

        const int64_t before = qftest::bytesInUse();
        std::unique_ptr<std::istringstream> in(new std::istringstream(xml));
        ZtPtr<LazyDocument> doc(new LazyDocument());
        doc->load(*in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        ZtNode* first = r->getFirstChild();
        ASSERT_EQ("p", nameOf(first));
        ASSERT_TRUE(first->isA(ZtElement::TYPE_ID));
        ZtElement* p = static_cast<ZtElement*>(first);
        // Loaded, with the parser's buffers and the attribute; the input
        // itself (one byte a character) is not counted.
        const int64_t held = qftest::bytesInUse() - before - int64_t(xml.size());
        EXPECT_LT(held, 2 * int64_t(run.size()) + (256 << 10)) << run.size() << " characters";
        EXPECT_LT(held, int64_t(run.size()) / 8) << run.size() << " characters";

        const UnicodeString value = p->getAttribute(nm("a")).toString();
        EXPECT_EQ(static_cast<int32_t>(expected.size()), value.length());
        EXPECT_TRUE(utf8(value) == expected);
        EXPECT_EQ("1", utf8(p->getAttribute(nm("b")).toString()));
        ZtNode* second = first->getNextSibling();
        while (second && second->isText())
            second = second->getNextSibling();
        ASSERT_EQ("p", nameOf(second));
        EXPECT_EQ(2 + lines, second->getSourceLineNumber());
        EXPECT_EQ("two", utf8(second->getInnerText()));
    }
}

TEST(ZtDocumentLoad, TheInnerTextOfOneLongTextIsThatText)
{
    // A preserved text of 200 MB was held three times over as a reader
    // asked for its element's text: the node's text, and a copy grown by
    // appending (a quarter larger). An element whose text is one node
    // answers that text: what is held is the text once, at its length.
    const std::string run = shapelessWhiteSpace("copies", 4u << 20);
    std::istringstream in("<r><t xml:space=\"preserve\">x" + run + "</t><u>a<v>b</v>c</u></r>");
    ZtPtr<LazyDocument> doc(new LazyDocument(false));
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    ZtNode* t = r->getFirstChild();
    ASSERT_EQ("t", nameOf(t));
    const UnicodeString whole = t->getFirstChild()->getText();
    const int64_t before = qftest::bytesInUse();
    const UnicodeString inner = t->getInnerText();
    EXPECT_LE(qftest::bytesInUse() - before, 2 * int64_t(whole.length()) + 4096);
    EXPECT_TRUE(inner == whole);
    EXPECT_EQ("abc", utf8(t->getNextSibling()->getInnerText()));
}

namespace {

// Takes the empty elements named "s" whose parent is container, writing
// each into the log with its attribute n, as a reader of a paragraph's text
// takes its space elements.
struct SpaceReader final : ZtDocument::EmptyElementReader {
    const ZtNode* container = nullptr;
    std::string* log = nullptr;
    bool throwAtNext = false;
    bool takeEmptyElement(ZtName, ZtName localName, ZtNode* parent, ZtXmlParser& parser) override
    {
        if (parent != container || localName != nm("s"))
            return false;
        if (throwAtNext) {
            throwAtNext = false;
            throw std::runtime_error("reader");
        }
        *log += "(s" + utf8(parser.getAttributeValue(ZtName(), nm("n"))) + ")";
        return true;
    }
    bool readsEmptyElement(ZtName, ZtName localName) const override
    {
        return container && localName == nm("s");
    }
};

// Walks the children of r as a reader does, node by node, with the
// reader's container kept to r; the log holds the texts, the element
// names and what the reader took, in the order they came.
std::string walkTaking(const char* xml, bool throwOnce = false)
{
    ZtPtr<LazyDocument> doc(new LazyDocument());
    std::istringstream in(xml);
    doc->load(in, nullptr, UnicodeString());
    ZtElement* r = doc->getDocumentElement();
    std::string log;
    SpaceReader reader;
    reader.log = &log;
    reader.throwAtNext = throwOnce;
    EXPECT_EQ(nullptr, doc->setEmptyElementReader(&reader));
    reader.container = r;
    ZtNode* node = nullptr;
    for (;;) {
        try {
            node = node ? node->getNextSibling() : r->getFirstChild();
        } catch (const std::runtime_error&) {
            log += "!";
            continue;
        }
        if (!node)
            break;
        if (node->isText())
            log += utf8(node->getText());
        else
            log += "<" + nameOf(node) + ":" + utf8(node->getInnerText()) + ">";
    }
    EXPECT_EQ(&reader, doc->setEmptyElementReader(nullptr));
    return log;
}

} // namespace

// A reader of the tree as it loads takes the empty elements it asks for in
// their place among the nodes around them, and no node is made for them.
// Not taken: those of another parent, and a start tag with its own end
// tag. One met after the step closed an element the reader has not left
// yet waits for the next step, and is taken there.
TEST(ZtDocumentLoad, AReaderTakesEmptyElementsInTheirPlace)
{
    EXPECT_EQ("a(s1)b(s2)(s3)c", walkTaking("<r>a<s n=\"1\"/>b<s n=\"2\"/><s n=\"3\"/>c</r>"));
    EXPECT_EQ("(s1)<b:x>(s2)y",
              walkTaking("<r><s n=\"1\"/><b><s n=\"9\"/>x</b><s n=\"2\"/>y</r>"));
    EXPECT_EQ("<s:>(s2)", walkTaking("<r><s n=\"1\"></s><s n=\"2\"/></r>"));
    EXPECT_EQ("<t:>(s1)<u:y>(s2)", walkTaking("<r><t/><s n=\"1\"/><u>y</u><s n=\"2\"/></r>"));
}

// A reader that throws leaves the load where a taken element would: its
// end tag closes nothing, and the next step goes on after it.
TEST(ZtDocumentLoad, AReaderThatThrowsLeavesTheLoadWhole)
{
    EXPECT_EQ("a!b(s2)c", walkTaking("<r>a<s n=\"1\"/>b<s n=\"2\"/>c</r>", true));
}
