// Part documents: loading, the handler-map walk, Strict packages,
// auto-remove, relationships of a part, and what a part may not reach.
#include "OoxDocument.h"
#include "PackageTestText.h"

#include "LoopbackHttpServer.h"
#include "PackageBuilder.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace OoxCommon;
using namespace ZtCommonNS;
using packagetest::PackageBuilder;
using packagetest::u;
using packagetest::utf8;

namespace {

std::string fixture(const char* name)
{
    return std::string(QF_OOX_FIXTURES) + "/" + name;
}

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kRelsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// A package whose main part is word/document.xml with the given text.
PackageBuilder wordPackage(const std::string& document, bool strict = false)
{
    std::string type =
        strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"
               : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "officeDocument";
    PackageBuilder b;
    b.add("_rels/.rels", kRelsHead + "<Relationship Id=\"rId1\" Type=\"" + type +
                             "\" Target=\"word/document.xml\"/></Relationships>")
        .add("word/document.xml", document);
    return b;
}

// A document class that records the events of its rows as "p", "/p".
class WalkDocument : public OoxDocument
{
public:
    std::vector<std::string> events;
    // Runs after an event is recorded.
    std::function<void(OoxElement*, bool)> hook;
    bool stopAfterFirst = false;

    const OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    bool isParseError() override { return stopAfterFirst && !events.empty(); }

    void onElement(OoxElement* e, bool end)
    {
        events.push_back((end ? "/" : "") + utf8(e->getLocalName().toString()));
        if (hook)
            hook(e, end);
    }
    void onDrawingText(OoxElement* e, bool end)
    {
        events.push_back((end ? "/a:" : "a:") + utf8(e->getLocalName().toString()));
    }

    std::string joined() const
    {
        std::string out;
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;
};

const OOX_HANDLERENTRY WalkDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_body, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_p, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_r, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_t, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_tbl, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_tc, WalkDocument::onElement),
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_t, WalkDocument::onDrawingText),
    // Shadowed by the first (24, p) row.
    OOX_HANDLER_ROW(OXNS_WML, OX_p, WalkDocument::onDrawingText), OOX_HANDLER_END};
const OOX_HANDLERMAP WalkDocument::handlerMap = {&OoxDocument::handlerMap,
                                                 WalkDocument::handlerEntries};

// A derived class: its own row for p wins over the inherited one.
class DerivedDocument : public WalkDocument
{
public:
    const OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void onParagraph(OoxElement*, bool end) { events.push_back(end ? "/P" : "P"); }

    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;
};

const OOX_HANDLERENTRY DerivedDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_p, DerivedDocument::onParagraph), OOX_HANDLER_END};
const OOX_HANDLERMAP DerivedDocument::handlerMap = {&WalkDocument::handlerMap,
                                                    DerivedDocument::handlerEntries};

std::string wordXml(const std::string& body, const std::string& ns = kW)
{
    return "<w:document xmlns:w=\"" + ns + "\" xmlns:a=\"" + kA + "\"><w:body>" + body +
           "</w:body></w:document>";
}

template <class Document> void openWord(Document& doc, const std::string& body, bool strict = false)
{
    doc.open(wordPackage(wordXml(body, strict ? kStrictW : kW), strict).openStream(), true);
}

// ---- The walk ----------------------------------------------------------------------------

TEST(OoxDocumentWalk, EmptyElementGetsStartThenEnd)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/>");
    doc->parseDocument();
    EXPECT_EQ("body p /p /body", doc->joined());
}

TEST(OoxDocumentWalk, ElementsWithoutRowsAreWalkedThrough)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    // x has no row; a:p is in another namespace than the (24, p) row; a:t
    // has a row of its own; the Dublin Core element is no OoxElement.
    openWord(*doc, "<w:x><w:p><w:r><w:t>1</w:t></w:r></w:p></w:x><a:p><a:t>2</a:t></a:p>"
                   "<dc:t xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>");
    doc->parseDocument();
    EXPECT_EQ("body p r t /t /r /p a:t /a:t /body", doc->joined());
}

TEST(OoxDocumentWalk, MostDerivedTableWins)
{
    ZtPtr<DerivedDocument> doc(new DerivedDocument());
    openWord(*doc, "<w:p><w:r/></w:p>");
    doc->parseDocument();
    EXPECT_EQ("body P r /r /P /body", doc->joined());
}

TEST(OoxDocumentWalk, SetNextElementToTheEndSkipsTheDescendants)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:tbl><w:tc><w:p/></w:tc><w:tc/></w:tbl><w:p/>");
    doc->hook = [&](OoxElement* e, bool end) {
        if (!end && e->getLocalName() == ZtName(OXName(OX_tbl)))
            doc->setNextElement(e, true);
    };
    doc->parseDocument();
    EXPECT_EQ("body tbl /tbl p /p /body", doc->joined());
}

TEST(OoxDocumentWalk, SetNextElementToTheStartRepeatsIt)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/><w:r/>");
    bool repeated = false;
    doc->hook = [&](OoxElement* e, bool end) {
        if (end && !repeated && e->getLocalName() == ZtName(OXName(OX_p))) {
            repeated = true;
            doc->setNextElement(e, false);
        }
    };
    doc->parseDocument();
    EXPECT_EQ("body p /p p /p r /r /body", doc->joined());
}

TEST(OoxDocumentWalk, NestedWalkStopsAtTheElementsEnd)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:tbl><w:tc><w:p/></w:tc></w:tbl><w:r/>");
    doc->hook = [&](OoxElement* e, bool end) {
        if (end || e->getLocalName() != ZtName(OXName(OX_tbl)))
            return;
        doc->events.push_back("[");
        while (doc->nextElement(e)) {
        }
        doc->events.push_back("]");
    };
    doc->parseDocument();
    // The table's end event is consumed by the nested walk.
    EXPECT_EQ("body tbl [ tc p /p /tc ] r /r /body", doc->joined());
}

TEST(OoxDocumentWalk, NextElementPeeksAndSavedWalksReplay)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/><w:r/>");
    bool end = true;
    OoxElement* next = doc->getNextElement(end);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ("document", utf8(next->getLocalName().toString()));
    EXPECT_FALSE(end);
    ASSERT_TRUE(doc->nextElement(nullptr)); // body
    doc->saveIterator();
    ASSERT_TRUE(doc->nextElement(nullptr)); // p
    ASSERT_TRUE(doc->nextElement(nullptr)); // /p
    doc->restoreIterator();
    doc->restoreIterator(); // nothing saved any more: no change
    doc->parseDocument();
    EXPECT_EQ("body p /p p /p r /r /body", doc->joined());
}

TEST(OoxDocumentWalk, SetCurrentElementContinuesAfterThatEvent)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p><w:r/></w:p><w:t/>");
    doc->hook = [&](OoxElement* e, bool end) {
        if (!end && e->getLocalName() == ZtName(OXName(OX_p)))
            doc->setCurrentElement(e, true);
    };
    doc->parseDocument();
    EXPECT_EQ("body p t /t /body", doc->joined());
}

TEST(OoxDocumentWalk, ParseErrorEndsTheWalk)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/><w:p/>");
    doc->stopAfterFirst = true;
    doc->parseDocument();
    EXPECT_EQ("body", doc->joined());
}

TEST(OoxDocumentWalk, StrictPackageFiresTheRowsThroughTheStrictNamespace)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    // A Strict package: the (24, ...) rows fire for namespace 47 only.
    std::string body = "<w:p><w:t>strict</w:t></w:p><old:p xmlns:old=\"" + kW + "\"/>";
    openWord(*doc, body, true);
    EXPECT_TRUE(doc->isStrict());
    doc->parseDocument();
    EXPECT_EQ("body p t /t /p /body", doc->joined());
    EXPECT_EQ(OXName(OXNS_STRICT_WML), doc->getStrictNS(OXName(OXNS_WML)));
    EXPECT_EQ(OXName(OXNS_VML_OFFICE), doc->getStrictNS(OXName(OXNS_VML_OFFICE)));

    // The same body in a transitional package fires only the old element.
    ZtPtr<WalkDocument> plain(new WalkDocument());
    plain->open(wordPackage(wordXml(body, kStrictW)).openStream(), true);
    plain->parseDocument();
    EXPECT_EQ("p /p", plain->joined());
}

TEST(OoxDocumentWalk, StrictFixturePackage)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(fixture("strict.docx").c_str());
    std::string text;
    doc->hook = [&](OoxElement* e, bool end) {
        if (end && e->getLocalName() == ZtName(OXName(OX_t)))
            text += utf8(e->getInnerText());
    };
    doc->parseDocument();
    EXPECT_EQ("Strict text", text);
    EXPECT_EQ("word/styles.xml", utf8(doc->getRelationshipFromName(u("styles"))));
    EXPECT_EQ(OXName(OXREL_STRICT_STYLES), doc->getStrictRelationshipNS(OXName(OXREL_STYLES)));
    EXPECT_EQ(OXName(OXREL_OFFICE_DOCUMENT),
              doc->getStrictRelationshipNS(OXName(OXREL_OFFICE_DOCUMENT)));
}

TEST(OoxDocumentWalk, OneDocumentFollowsTheStrictFlagOfEachPackageItOpens)
{
    // The handlers found for a name in one package must not carry over to
    // the next package of the other flavour.
    const std::string body = "<w:p/><old:p xmlns:old=\"" + kW + "\"/>";
    ZtPtr<WalkDocument> doc(new WalkDocument());
    const struct {
        bool strict;
        const char* events;
    } loads[] = {{true, "body p /p /body"}, {false, "p /p"}, {true, "body p /p /body"}};
    for (const auto& load : loads) {
        doc->events.clear();
        doc->open(wordPackage(wordXml(body, kStrictW), load.strict).openStream(), true);
        EXPECT_EQ(load.strict, doc->isStrict());
        doc->parseDocument();
        EXPECT_EQ(load.events, doc->joined()) << load.strict;
    }
}

// A walk whose table changes when a handler says so.
class SwitchingDocument : public WalkDocument
{
public:
    bool second = false;

    const OOX_HANDLERMAP* getHandlerMap() const override { return second ? &secondMap : &firstMap; }
    void onSwitch(OoxElement* e, bool end)
    {
        onElement(e, end);
        second = second || end;
    }

    static const OOX_HANDLERENTRY firstEntries[];
    static const OOX_HANDLERENTRY secondEntries[];
    static const OOX_HANDLERMAP firstMap;
    static const OOX_HANDLERMAP secondMap;
};

const OOX_HANDLERENTRY SwitchingDocument::firstEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_p, SwitchingDocument::onSwitch), OOX_HANDLER_END};
const OOX_HANDLERENTRY SwitchingDocument::secondEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_r, WalkDocument::onElement), OOX_HANDLER_END};
const OOX_HANDLERMAP SwitchingDocument::firstMap = {&OoxDocument::handlerMap,
                                                    SwitchingDocument::firstEntries};
const OOX_HANDLERMAP SwitchingDocument::secondMap = {&OoxDocument::handlerMap,
                                                     SwitchingDocument::secondEntries};

TEST(OoxDocumentWalk, ATableChangedByAHandlerRulesFromTheNextEvent)
{
    for (bool sparse : {false, true}) {
        ZtPtr<SwitchingDocument> doc(new SwitchingDocument());
        doc->setSparseTree(sparse);
        // With a sparse tree the builder passed over the first r under the
        // first table while it read on to the next element it keeps (the
        // second p); the second r comes after the switch.
        openWord(*doc, "<w:p/><w:r/><w:p/><w:r/>");
        doc->parseDocument();
        EXPECT_EQ(sparse ? "p /p r /r" : "p /p r /r r /r", doc->joined()) << sparse;
    }
}

TEST(OoxDocumentWalk, ManyNamesInTurnEachFindTheirOwnHandler)
{
    // Far more names than the walk remembers, in two namespaces, the same
    // local names in both, with and without rows; each element's events
    // still come from its own row.
    const char* locals[] = {"p",     "r",   "t",       "tbl",    "tc",   "tr",
                            "rPr",   "pPr", "b",       "i",      "u",    "sz",
                            "jc",    "ind", "tab",     "br",     "sym",  "lang",
                            "color", "shd", "spacing", "rFonts", "body", "hyperlink"};
    std::string body;
    std::string expected;
    int n = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* local : locals) {
            for (const char* prefix : {"w", "a", "x"}) {
                // x: a foreign namespace, and a name made up for each element.
                const std::string name = std::string(prefix) + ":" + local +
                                         (prefix[0] == 'x' ? std::to_string(n++) : "");
                body += "<" + name + "/>";
                const std::string l = local;
                if (prefix[0] == 'w' &&
                    (l == "p" || l == "r" || l == "t" || l == "tbl" || l == "tc" || l == "body"))
                    expected += " " + l + " /" + l;
                else if (prefix[0] == 'a' && l == "t")
                    expected += " a:t /a:t";
            }
        }
    }
    for (bool sparse : {false, true}) {
        ZtPtr<WalkDocument> doc(new WalkDocument());
        doc->setSparseTree(sparse);
        doc->open(wordPackage("<w:document xmlns:w=\"" + kW + "\" xmlns:a=\"" + kA +
                              "\" xmlns:x=\"urn:x\">" + body + "</w:document>")
                      .openStream(),
                  true);
        doc->parseDocument();
        EXPECT_EQ(expected.substr(1), doc->joined()) << sparse;
    }
}

// The element children of node as "p,#text,r".
std::string childNames(const ZtNode* node)
{
    std::string out;
    for (ZtNode* n = node->getFirstChild(); n; n = n->getNextSibling()) {
        if (!out.empty())
            out += ",";
        out += n->getNodeType() == ZtNode::TEXT_NODE ? "#" + utf8(n->getText())
                                                     : utf8(n->getLocalName().toString());
    }
    return out;
}

TEST(OoxDocumentWalk, AutoRemoveDropsWalkedSiblingsAtTheNextStart)
{
    for (bool autoRemove : {true, false}) {
        ZtPtr<WalkDocument> doc(new WalkDocument());
        doc->setAutoRemove(autoRemove);
        openWord(*doc, "<w:p n=\"1\"><w:r/></w:p>between<w:p n=\"2\"/><w:p n=\"3\"/>");
        std::string atThird;
        doc->hook = [&](OoxElement* e, bool end) {
            if (!end && e->getAttribute(ZtName(UnicodeString(u"n"))).toString() == u("3"))
                atThird = childNames(e->getParentNode());
        };
        doc->parseDocument();
        EXPECT_EQ(autoRemove ? "p" : "p,#between,p,p", atThird) << autoRemove;
        ZtNode* body = doc->getOoxDocumentElement()->getFirstChild();
        EXPECT_EQ(autoRemove ? "p" : "p,#between,p,p", childNames(body)) << autoRemove;
    }
}

TEST(OoxDocumentWalk, AutoRemoveKeepsTheLastChildAndTextUntilTheEnd)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p><w:r/><w:r><w:t>text</w:t></w:r></w:p>");
    std::vector<std::string> atEnd;
    doc->hook = [&](OoxElement* e, bool end) {
        if (end)
            atEnd.push_back(utf8(e->getLocalName().toString()) + "=" + childNames(e));
    };
    doc->parseDocument();
    // At p's end its last child is still there, the first r left when the
    // second started; the text node stays with t.
    EXPECT_EQ((std::vector<std::string>{"r=", "t=#text", "r=t", "p=r", "body=p"}), atEnd);
}

// A walk of paragraphs and texts only, counting the elements the builder
// makes; with a sparse tree it also keeps each "tabs" element and what
// stands directly inside one.
class SparseDocument : public OoxDocument
{
public:
    std::vector<std::string> events;
    int built = 0;

    const OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        ++built;
        return OoxDocument::createElementNS(ns, prefix, local);
    }
    bool keepsWithoutHandler(OXName, OXName local, const ZtNode* parent) const override
    {
        return local == OXName(OX_tabs) ||
               (parent && OXName(parent->getLocalName()) == OXName(OX_tabs));
    }
    void onElement(OoxElement* e, bool end)
    {
        const ZtNode* parent = e->getParentNode();
        std::string event = (end ? "/" : "") + utf8(e->getLocalName().toString());
        if (!end)
            event += "[" + utf8(e->getInnerText()) + "<" +
                     (parent ? utf8(parent->getLocalName().toString()) : "") + "]";
        events.push_back(event);
    }

    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;
};

const OOX_HANDLERENTRY SparseDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_p, SparseDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_t, SparseDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_tab, SparseDocument::onElement), OOX_HANDLER_END};
const OOX_HANDLERMAP SparseDocument::handlerMap = {&OoxDocument::handlerMap,
                                                   SparseDocument::handlerEntries};

TEST(OoxDocumentWalk, ASparseTreeBuildsOnlyTheElementsOfAHandler)
{
    // Property elements around the runs, a foreign element and a run inside
    // a text, white space between the elements, a tab stop and a tab below
    // a wrapper inside the tab stops.
    const std::string paragraph =
        "<w:p><w:pPr><w:jc w:val=\"both\"/><w:tabs><w:tab w:pos=\"1\"/><w:r><w:tab/></w:r>"
        "</w:tabs></w:pPr>\n <w:r><w:rPr><w:b/></w:rPr><w:t>a<x:y xmlns:x=\"urn:x\">b</x:y>"
        "<w:r>c</w:r></w:t></w:r><w:proofErr/><w:r><w:t>d</w:t><w:tab/></w:r></w:p>";
    std::string body;
    for (int i = 0; i < 50; ++i)
        body += paragraph;
    // The same events and texts either way; a sparse tree gives an element
    // the nearest element kept as its parent.
    const std::vector<std::string> fullEvents = {
        "p[\n abcd<body]", "tab[<tabs]", "/tab",    "tab[<r]", "/tab", "t[abc<r]", "/t",
        "t[d<r]",          "/t",         "tab[<r]", "/tab",    "/p"};
    const std::vector<std::string> sparseEvents = {"p[\n abcd<document]",
                                                   "tab[<tabs]",
                                                   "/tab",
                                                   "tab[<r]",
                                                   "/tab",
                                                   "t[abc<p]",
                                                   "/t",
                                                   "t[d<p]",
                                                   "/t",
                                                   "tab[<p]",
                                                   "/tab",
                                                   "/p"};
    for (bool sparse : {false, true}) {
        ZtPtr<SparseDocument> doc(new SparseDocument());
        doc->setSparseTree(sparse);
        openWord(*doc, body);
        doc->parseDocument();
        const std::vector<std::string>& expected = sparse ? sparseEvents : fullEvents;
        ASSERT_EQ(50 * expected.size(), doc->events.size()) << sparse;
        for (size_t i = 0; i < doc->events.size(); ++i)
            ASSERT_EQ(expected[i % expected.size()], doc->events[i]) << sparse << " " << i;
        // Full: the document element, body and 17 elements a paragraph.
        // Sparse: the document element, and of each paragraph p, tabs, its
        // two children, the tab below the run, the two texts and the last
        // tab.
        EXPECT_EQ(sparse ? 1 + 50 * 8 : 2 + 50 * 17, doc->built) << sparse;
    }
}

// The events of a walk whose handled empty elements may be taken as events
// without a node: what each handler sees (names, an attribute, the text
// below, the parent's name, the tree around it), and how many elements the
// builder made.
class EventDocument : public OoxDocument
{
public:
    std::vector<std::string> events;
    int built = 0;
    size_t stopAt = 0;     // isParseError once this many events are in
    bool skipRuns = false; // the handler of r skips its subtree

    explicit EventDocument(bool takes, bool sparse)
    {
        setTakesEmptyElements(takes);
        setSparseTree(sparse);
    }
    const OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    bool isParseError() override { return stopAt && events.size() >= stopAt; }
    ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        ++built;
        return OoxDocument::createElementNS(ns, prefix, local);
    }
    bool takesAsEvent(OOX_HANDLER) const override { return true; }
    void onElement(OoxElement* e, bool end)
    {
        const ZtNode* parent = e->getParentNode();
        std::string event = (end ? "/" : "") + utf8(e->getLocalName().toString());
        ZtValue n = e->getAttribute(ZtName(UnicodeString(u"n")));
        event += "[" + (n.isNull() ? std::string() : utf8(n.toString())) + "|" +
                 utf8(e->getInnerText()) + "<" +
                 (parent ? utf8(parent->getLocalName().toString()) : "") + "]";
        events.push_back(event);
        if (!end && skipRuns && e->getLocalName() == ZtName(OXName(OX_r)))
            setNextElement(e, true);
    }

    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;
};

const OOX_HANDLERENTRY EventDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_p, EventDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_r, EventDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_t, EventDocument::onElement),
    OOX_HANDLER_ROW(OXNS_WML, OX_tab, EventDocument::onElement), OOX_HANDLER_END};
const OOX_HANDLERMAP EventDocument::handlerMap = {&OoxDocument::handlerMap,
                                                  EventDocument::handlerEntries};

// Empty elements taken as events give every handler the same events in the
// same order as their nodes would, whatever surrounds them (text, nested
// elements, a skipped subtree, sparse trees, auto-remove, a walk that
// ends), without a node each; the walked text between them still leaves
// the tree.
TEST(OoxDocumentWalk, EmptyElementsTakenAsEventsGiveTheSameEventsWithoutNodes)
{
    const std::string group =
        "<w:p/>\n<w:p n=\"1\"/><w:p><w:r/><w:r n=\"2\"><w:t>a</w:t><w:tab/></w:r>"
        "<w:pPr><w:tabs><w:tab n=\"3\"/></w:tabs></w:pPr><w:r><w:t/><w:t n=\"4\"></w:t>"
        "</w:r></w:p>text<w:r><w:p/><w:t>b<w:p/></w:t></w:r><w:tbl><w:p/></w:tbl>";
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += group;
    for (bool sparse : {false, true}) {
        for (bool autoRemove : {true, false}) {
            for (bool skipRuns : {false, true}) {
                for (size_t stopAt : {size_t(0), size_t(7), size_t(301)}) {
                    SCOPED_TRACE(::testing::Message() << "sparse " << sparse << " autoRemove "
                                                      << autoRemove << " skip " << skipRuns
                                                      << " stop " << stopAt);
                    ZtPtr<EventDocument> nodes(new EventDocument(false, sparse));
                    ZtPtr<EventDocument> events(new EventDocument(true, sparse));
                    for (EventDocument* d : {nodes.get(), events.get()}) {
                        d->setAutoRemove(autoRemove);
                        d->skipRuns = skipRuns;
                        d->stopAt = stopAt;
                        openWord(*d, body);
                        d->parseDocument();
                    }
                    EXPECT_EQ(nodes->events, events->events);
                    ASSERT_FALSE(events->events.empty());
                    if (stopAt == 0) {
                        // Three a group: the subtrees their handlers read
                        // are built as nodes.
                        EXPECT_EQ(nodes->built - 40 * 3, events->built);
                        // What the walk passed left the tree all the same.
                        ZtNode* bodyOfNodes = nodes->getOoxDocumentElement()->getFirstChild();
                        ZtNode* bodyOfEvents = events->getOoxDocumentElement()->getFirstChild();
                        if (autoRemove) {
                            EXPECT_LE(childNames(bodyOfEvents).size(),
                                      childNames(bodyOfNodes).size() + 8);
                        }
                    }
                }
            }
        }
    }
}

TEST(OoxDocumentWalk, RemoveElementSparesTheCurrentNode)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/>");
    bool removedSelf = true;
    doc->hook = [&](OoxElement* e, bool end) {
        if (!end && e->getLocalName() == ZtName(OXName(OX_p)))
            removedSelf = doc->removeElement(e);
    };
    doc->parseDocument();
    EXPECT_FALSE(removedSelf);
    EXPECT_FALSE(doc->removeElement(nullptr));
}

// ---- Elements --------------------------------------------------------------------------

TEST(OoxDocument, OoxNamespacesMakeOoxElements)
{
    ZtPtr<OoxDocument> doc(new OoxDocument());
    const struct {
        int ns;
        bool ooxElement;
    } cases[] = {{1, true},    {24, true},   {32, true},    {33, false}, {36, false},
                 {37, true},   {39, true},   {40, false},   {41, false}, {42, true},
                 {47, true},   {48, false},  {49, false},   {50, true},  {56, true},
                 {1636, true}, {1638, true}, {1652, false}, {0, false}};
    for (const auto& c : cases) {
        ZtName ns = OXName(static_cast<OXNameEnum>(c.ns));
        ZtPtr<ZtElement> e = doc->createElementNS(ns, ZtName(), ZtName(UnicodeString(u"x")));
        EXPECT_EQ(c.ooxElement, e->isA(OoxElement::TYPE_ID)) << c.ns;
        EXPECT_EQ(ns, e->getNamespaceUri()) << c.ns;
    }
    EXPECT_EQ(OoxDocument::TYPE_ID, doc->getTypeID());
    EXPECT_TRUE(doc->isA(ZtDocument::TYPE_ID));
    EXPECT_EQ("OoxDocument", utf8(doc->getTypeName()));
}

TEST(OoxDocument, AttributesInAStrictPackageAreReadInTheStrictNamespace)
{
    ZtPtr<OoxDocument> doc(new OoxDocument());
    std::string rel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    doc->open(wordPackage("<w:document xmlns:w=\"" + kStrictW + "\" xmlns:r=\"" + rel +
                              "\"><w:body w:val=\"v\" r:id=\"rId7\"/></w:document>",
                          true)
                  .openStream(),
              true);
    OoxElement* body = static_cast<OoxElement*>(doc->getOoxDocumentElement()->getFirstChild());
    EXPECT_EQ("v", utf8(body->getAttributeNS(OXNS_WML, ZtName(UnicodeString(u"val"))).toString()));
    EXPECT_EQ("rId7",
              utf8(body->getAttributeNS(OXName(OXNS_RELATIONSHIPS), ZtName(UnicodeString(u"id")))
                       .toString()));
    EXPECT_TRUE(body->getAttributeNS(OXNS_SML, ZtName(UnicodeString(u"val"))).isNull());
}

// ---- Packages and parts ------------------------------------------------------------------

TEST(OoxDocument, PackageWithoutMainPartStaysEmpty)
{
    PackageBuilder b;
    b.add("word/document.xml", wordXml("<w:p/>"));
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(b.openStream(), true);
    EXPECT_EQ(nullptr, doc->getPartEntry());
    EXPECT_EQ(nullptr, doc->getOoxDocumentElement());
    doc->parseDocument();
    EXPECT_EQ("", doc->joined());
}

TEST(OoxDocument, ForeignRootIsNotWalked)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(
        wordPackage("<root xmlns=\"urn:other\"><w:p xmlns:w=\"" + kW + "\"/></root>").openStream(),
        true);
    EXPECT_EQ(nullptr, doc->getOoxDocumentElement());
    doc->parseDocument();
    EXPECT_EQ("", doc->joined());
}

TEST(OoxDocument, MalformedPartEndsTheWalkAtTheBreak)
{
    // The part reads as if it ended at the break: the elements still open
    // are closed, and the package names the part and the place.
    ZtPtr<WalkDocument> doc(new WalkDocument());
    openWord(*doc, "<w:p/><w:p></w:r><w:p/>");
    EXPECT_NO_THROW(doc->parseDocument());
    EXPECT_EQ("body p /p p /p /body", doc->joined());
    const OoxZipFile* package = doc->getPackage();
    ASSERT_TRUE(package->isDamaged());
    EXPECT_EQ("word/document.xml", utf8(package->getDamagedPart().name));
    EXPECT_EQ(1, package->getDamagedPart().line);
    EXPECT_GT(package->getDamagedPart().column, 0);
    EXPECT_EQ("End tag 'w:r' does not match the start tag 'w:p'.",
              utf8(package->getDamagedPart().reason));
}

TEST(OoxDocument, AHandlerTheBreakStoppedReadsAgainWhatWasRead)
{
    // The run's text is read by its handler, which meets the break inside
    // its element: once the part ends there it is given its element again,
    // whole as far as the part goes. (A break right after the elements the
    // handler's read closed waits for the walk's next step: the handler
    // reads its element whole and meets none.)
    const std::string body = "<w:p><w:r><w:t>one</w:x></w:r></w:p><w:p/>";
    ZtPtr<WalkDocument> doc(new WalkDocument());
    WalkDocument* d = doc.get();
    int broken = 0;
    doc->hook = [d, &broken](OoxElement* e, bool end) {
        if (end || utf8(e->getLocalName().toString()) != "t")
            return;
        try {
            d->events.push_back("'" + utf8(e->getInnerText()) + "'");
        } catch (const ZtError&) {
            ++broken;
            throw;
        }
    };
    openWord(*doc, body);
    EXPECT_NO_THROW(doc->parseDocument());
    EXPECT_EQ(1, broken);
    EXPECT_EQ("body p r t t 'one' /t /r /p /body", doc->joined());

    // One that wrote what it read before the break says so, and is not.
    ZtPtr<WalkDocument> wrote(new WalkDocument());
    WalkDocument* w = wrote.get();
    wrote->hook = [w](OoxElement* e, bool end) {
        if (end || utf8(e->getLocalName().toString()) != "t")
            return;
        try {
            (void)e->getInnerText();
        } catch (const ZtError&) {
            w->wroteBeforeBreak(e);
            throw;
        }
    };
    openWord(*wrote, body);
    EXPECT_NO_THROW(wrote->parseDocument());
    EXPECT_EQ("body p r t /t /r /p /body", wrote->joined());
}

// The archive only tells that some member was cut or refused; a part
// document that meets it in its own part names that part to the package, so
// that the filters can tell a cut in the document's own parts from one in
// the part of an embedded object.
TEST(OoxDocument, APartRefusedByTheDecodeBudgetIsNamedToThePackage)
{
    ziptest::ZipBuilder zip;
    zip.add("_rels/.rels", kRelsHead +
                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                               "org/officeDocument/2006/relationships/officeDocument\" "
                               "Target=\"word/document.xml\"/></Relationships>")
        .add("word/document.xml", wordXml("<w:p/>"))
        .add("word/whole.xml", wordXml("<w:p/>"))
        .addShared({"word/a.xml", "word/b.xml"}, wordXml("<w:p/>"));
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(new std::istringstream(zip.bytes()), true);
    doc->parseDocument();
    const OoxZipFile* package = doc->getPackage();
    ZtPtr<OoxDocument> whole(new OoxDocument(doc.get()));
    whole->loadRelationship(u("word/whole.xml"));
    whole->parseDocument();
    EXPECT_TRUE(package->getCutParts().empty());
    EXPECT_FALSE(package->isOwnPartCut());

    ZtPtr<OoxDocument> shared(new OoxDocument(doc.get()));
    shared->loadRelationship(u("word/a.xml"));
    ASSERT_EQ(1u, package->getCutParts().size());
    EXPECT_EQ("word/a.xml", utf8(package->getCutParts()[0].name));
    EXPECT_FALSE(package->getCutParts()[0].embedded);
    EXPECT_TRUE(package->isOwnPartCut());
}

// A cut that only embedded objects' parts account for is none of the
// document's own.
TEST(OoxDocument, ACutNamedOnlyForEmbeddedPartsIsNotTheDocuments)
{
    ziptest::ZipBuilder zip;
    zip.add("_rels/.rels", kRelsHead +
                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                               "org/officeDocument/2006/relationships/officeDocument\" "
                               "Target=\"word/document.xml\"/></Relationships>")
        .add("word/document.xml", wordXml("<w:p/>"))
        .addShared({"word/a.bin", "word/b.bin"}, "object");
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(new std::istringstream(zip.bytes()), true);
    const OoxZipFile* package = doc->getPackage();
    EXPECT_EQ(nullptr, doc->getRelationshipStream(u("word/a.bin")));
    ASSERT_TRUE(package->isDecodeCut());
    // Not named by anyone: taken for the document's own.
    EXPECT_TRUE(package->isOwnPartCut());
    package->noteCutPart(u("word/a.bin"), true);
    EXPECT_FALSE(package->isOwnPartCut());
}

// Each cut is a part's own: after the archive told of a cut in an embedded
// object's part (its data shared with another member, or inflating past the
// size it declares), one of the document's own parts that inflates past its
// declared size is named to the package all the same.
TEST(OoxDocument, AnOwnPartCutAfterAnEmbeddedOneIsNamedToo)
{
    const std::string content = wordXml("<w:p/><w:p/><w:p/><w:p/>");
    const struct {
        const char* what;
        bool shared;
    } cases[] = {{"shares its data", true}, {"inflates past its size", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ziptest::ZipBuilder zip;
        zip.add("_rels/.rels", kRelsHead +
                                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                                   "org/officeDocument/2006/relationships/officeDocument\" "
                                   "Target=\"word/document.xml\"/></Relationships>")
            .add("word/document.xml", wordXml("<w:p/>"))
            .addDeflated("word/c.xml", ziptest::deflateRaw(content), 40);
        if (c.shared)
            zip.addShared({"word/a.bin", "word/b.bin"}, "object");
        else
            zip.addDeflated("word/a.bin", ziptest::deflateRaw(std::string(4096, 'x')), 16);
        ZtPtr<WalkDocument> doc(new WalkDocument());
        doc->open(new std::istringstream(zip.bytes()), true);
        const OoxZipFile* package = doc->getPackage();
        if (std::istream* object = doc->getRelationshipStream(u("word/a.bin"))) {
            std::string sink((std::istreambuf_iterator<char>(*object)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(16u, sink.size());
        }
        ASSERT_TRUE(package->isDecodeCut());
        package->noteCutPart(u("word/a.bin"), true);
        ASSERT_FALSE(package->isOwnPartCut());

        ZtPtr<OoxDocument> own(new OoxDocument(doc.get()));
        try {
            own->loadRelationship(u("word/c.xml"));
            own->parseDocument();
        } catch (const ZtError&) {
            // What is left of the part is no whole document.
        }
        EXPECT_TRUE(package->isOwnPartCut());
        EXPECT_EQ(2u, package->getCutParts().size());
        if (package->getCutParts().size() == 2) {
            EXPECT_EQ("word/c.xml", utf8(package->getCutParts()[1].name));
            EXPECT_FALSE(package->getCutParts()[1].embedded);
        }
    }
}

// A document that says when it goes.
class CountedDocument : public WalkDocument
{
public:
    explicit CountedDocument(bool* gone) : m_gone(gone) {}
    ~CountedDocument() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST(OoxDocument, ReleasedWithItsLoadPendingOrFailedTheDocumentGoes)
{
    // The last release must delete the document however far its part was
    // read: not at all, up to a damaged first event, up to damage later on.
    const struct {
        const char* name;
        std::string part;
        bool walk;
    } cases[] = {
        {"never walked", wordXml("<w:p/>"), false},
        {"damaged at the first event", "<w:document", true},
        {"not XML", std::string("\x01\x02garbage", 9), true},
        {"damaged later", wordXml("<w:p></w:r>"), true},
    };
    for (const auto& c : cases) {
        bool gone = false;
        {
            ZtPtr<CountedDocument> doc(new CountedDocument(&gone));
            try {
                doc->open(wordPackage(c.part).openStream(), true);
                if (c.walk)
                    doc->parseDocument();
            } catch (const ZtError&) {
            }
        }
        EXPECT_TRUE(gone) << c.name;
    }
}

TEST(OoxDocument, RealWordDocument)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(fixture("office.docx").c_str());
    ASSERT_NE(nullptr, doc->getPartEntry());
    EXPECT_EQ("word/document.xml", utf8(doc->getPartEntry()->m_name));
    EXPECT_FALSE(doc->isStrict());
    std::vector<std::string> texts;
    doc->hook = [&](OoxElement* e, bool end) {
        if (end && e->getLocalName() == ZtName(OXName(OX_t)))
            texts.push_back(utf8(e->getInnerText()));
    };
    doc->parseDocument();
    EXPECT_EQ(
        (std::vector<std::string>{"Heading one", "First paragraph.",
                                  "Second paragraph with a span.", "A1", "B1", "Last paragraph."}),
        texts);
    EXPECT_EQ("word/styles.xml", utf8(doc->getRelationshipFromName(u("styles"))));
    EXPECT_EQ("word/styles.xml", utf8(doc->getRelationshipFromType(OXName(OXREL_STYLES))));
    EXPECT_EQ("word/fontTable.xml", utf8(doc->getRelationshipFromId(u("rId3"))));
    EXPECT_EQ(OXName(OX_Internal), doc->getRelationshipMode(u("word/styles.xml")));
    EXPECT_EQ("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",
              utf8(doc->getRelationshipContentType(u("word/styles.xml"))));
    EXPECT_NE(nullptr, doc->getRelationshipStream(u("word/styles.xml")));
    EXPECT_EQ(nullptr, doc->getRelationshipStream(u("word/none.xml")));
    EXPECT_EQ(doc->getPartEntry(), doc->getOfficeDocument());
    EXPECT_EQ(doc.get(), doc->getPackageDocument());
    EXPECT_TRUE(doc->isPackageDocument());
}

// Collects the text of every t element (any namespace) of a part.
class TextDocument : public OoxDocument
{
public:
    using OoxDocument::OoxDocument;
    std::vector<std::string> texts;
    const OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void onText(OoxElement* e, bool end)
    {
        if (end)
            texts.push_back(utf8(e->getInnerText()));
    }
    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;
};

const OOX_HANDLERENTRY TextDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_SML, OX_t, TextDocument::onText),
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_t, TextDocument::onText), OOX_HANDLER_END};
const OOX_HANDLERMAP TextDocument::handlerMap = {&OoxDocument::handlerMap,
                                                 TextDocument::handlerEntries};

TEST(OoxDocument, RealWorkbookPartsThroughRelationships)
{
    ZtPtr<TextDocument> workbook(new TextDocument());
    workbook->open(fixture("office.xlsx").c_str());
    EXPECT_EQ("xl/workbook.xml", utf8(workbook->getPartEntry()->m_name));
    std::vector<UnicodeString> sheets;
    workbook->getPackage()->getRelationshipListTargetFromType(
        u("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"),
        workbook->getPartEntry(), sheets);
    ASSERT_EQ(2u, sheets.size());
    EXPECT_EQ("worksheets/sheet1.xml", utf8(sheets[0]));
    EXPECT_EQ("worksheets/sheet2.xml", utf8(sheets[1]));

    const UnicodeString& target = workbook->getRelationshipFromType(OXName(OXREL_SHARED_STRINGS));
    EXPECT_EQ("xl/sharedStrings.xml", utf8(target));
    ZtPtr<TextDocument> strings(new TextDocument(workbook.get()));
    strings->loadRelationship(target);
    strings->parseDocument();
    EXPECT_EQ((std::vector<std::string>{"Name", "Other", "Second sheet"}), strings->texts);
    EXPECT_EQ(workbook.get(), strings->getPackageDocument());
    EXPECT_FALSE(strings->isPackageDocument());
    EXPECT_EQ(workbook->getPackage(), strings->getPackage());

    // A name the package does not hold: no part, and the walk stays.
    strings->loadRelationship(u("xl/none.xml"));
    EXPECT_EQ(nullptr, strings->getPartEntry());
}

TEST(OoxDocument, RealPresentationSlides)
{
    ZtPtr<TextDocument> presentation(new TextDocument());
    presentation->open(fixture("office.pptx").c_str());
    std::vector<UnicodeString> masters;
    presentation->getRelationshipListFromType(OXName(OXREL_SLIDE_MASTER), masters);
    ASSERT_EQ(1u, masters.size());
    EXPECT_EQ("slideMasters/slideMaster1.xml", utf8(masters[0]));
    std::vector<std::string> texts;
    for (const char* slide : {"rId3", "rId4"}) {
        ZtPtr<TextDocument> part(new TextDocument(presentation.get()));
        part->loadRelationship(presentation->getRelationshipFromId(u(slide)));
        ASSERT_NE(nullptr, part->getPartEntry()) << slide;
        part->parseDocument();
        texts.insert(texts.end(), part->texts.begin(), part->texts.end());
    }
    EXPECT_EQ((std::vector<std::string>{"Slide one text", "Slide two text"}), texts);
}

TEST(OoxDocument, ChildDocumentsOfTheSamePartReadIndependently)
{
    ZtPtr<TextDocument> workbook(new TextDocument());
    workbook->open(fixture("office.xlsx").c_str());
    UnicodeString target = workbook->getRelationshipFromType(OXName(OXREL_SHARED_STRINGS));
    ZtPtr<TextDocument> first(new TextDocument(workbook.get()));
    ZtPtr<TextDocument> second(new TextDocument(workbook.get()));
    first->loadRelationship(target);
    ASSERT_TRUE(first->nextElement(nullptr));
    // The second reader of the entry (and a stream query) must not rewind
    // the first one's input.
    second->loadRelationship(target);
    second->parseDocument();
    workbook->getRelationshipStream(target);
    first->parseDocument();
    EXPECT_EQ((std::vector<std::string>{"Name", "Other", "Second sheet"}), first->texts);
    EXPECT_EQ(first->texts, second->texts);
}

// ---- Nothing outside the package is read -------------------------------------------------

TEST(OoxDocument, IncludesAndExternalEntitiesReadNothing)
{
    char pattern[] = "/tmp/ooxdoc_XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(pattern) << "SECRET-FILE-CONTENT";

    LoopbackHttpServer server([](const std::string&, int) {
        return LoopbackHttpServer::Reply{
            "HTTP/1.0 200 OK\r\nContent-Length: 13\r\n\r\nSECRET-ENTITY"};
    });
    std::string document = "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"" + server.base() +
                           "/entity\">]>"
                           "<w:document xmlns:w=\"" +
                           kW +
                           "\" xmlns:xi=\"http://www.w3.org/2001/XInclude\"><w:body>"
                           "<w:p><w:r><w:t>before</w:t><xi:include href=\"" +
                           std::string(pattern) + "\" parse=\"text\"/><xi:include href=\"" +
                           server.base() +
                           "/include\" parse=\"text\"/>"
                           "<w:t>&ext;</w:t><w:t>after</w:t></w:r></w:p></w:body></w:document>";
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->setAutoRemove(false);
    doc->open(wordPackage(document).openStream(), true);
    doc->parseDocument();
    // The includes stay inert elements and the entity expands to nothing.
    EXPECT_EQ("beforeafter", utf8(doc->getOoxDocumentElement()->getInnerText()));
    EXPECT_EQ("body p r t /t t /t t /t /r /p /body", doc->joined());
    EXPECT_TRUE(server.requests().empty());
    ::unlink(pattern);
}

} // namespace
