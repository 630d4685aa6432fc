// ODF package documents: kind, the walk of content.xml, meta.xml properties.
#include "OdfDocument.h"
#include "PackageTestText.h"

#include "PackageBuilder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace OdfCommon;
using namespace ZtCommonNS;
using OoxCommon::OoxZipFile;
using packagetest::name;
using packagetest::PackageBuilder;
using packagetest::u;
using packagetest::utf8;

namespace {

// The parameter hides packagetest::name, brought in by the using declaration above, so inside this
// body name is the file name.
std::string fixture(const char* name)
{
    return std::string(QF_ODF_FIXTURES) + "/" + name;
}

// The xlink namespace is bound to the short prefix xl, so a row for it can match only by namespace
// URI, not by a customary prefix. The ext namespace stands for elements that no handler row
// covers.
const std::string kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:xl=\"http://www.w3.org/1999/xlink\" xmlns:ext=\"urn:example:extension\"";

// Puts the text inside office:text unescaped, so callers can pass markup, even broken markup. The
// office:text element has a row of its own in WalkDocument, which is why the walks below begin and
// end with it.
std::string content(const std::string& text)
{
    return "<office:document-content" + kNamespaces + "><office:body><office:text>" + text +
           "</office:text></office:body></office:document-content>";
}

// ---- Package kind ------------------------------------------------------------------------

OdfDocument::ODFDOCUMENT_TYPE kindOf(const std::string& mimetype)
{
    PackageBuilder b;
    b.add("mimetype", mimetype);
    OoxZipFile package;
    package.open(b.openStream(), true);
    return OdfDocument::detectOdfDocument(&package);
}

// The answer is the position of the media type in the table plus one, and the comparison is exact:
// case, trailing blanks and a carriage return all count. Only a line feed ends the line, and text
// after it is ignored.
TEST(OdfPackageKind, TheFirstLineOfTheMimetypeEntry)
{
    const std::string sheet = "application/vnd.oasis.opendocument.spreadsheet";
    // The bounds come from the 100-byte line buffer. The spreadsheet type has 46 characters, so 53
    // blanks make a line of 99, which is read whole but matches nothing, while 100 letters fail
    // the read. The length 42 takes in 39 characters of type, the embedded null, the x and the
    // literal's own terminator; a comparison that stopped at the first null would wrongly answer
    // 1. An empty entry gives 0 because a getline that extracts nothing fails.
    const struct {
        std::string mimetype;
        int kind;
    } cases[] = {
        {"application/vnd.oasis.opendocument.text", 1},
        {sheet, 2},
        {sheet + "\n", 2},
        {sheet + "\nsecond line", 2},
        {"application/vnd.oasis.opendocument.presentation", 3},
        {"application/vnd.oasis.opendocument.graphics", 4},
        {"application/vnd.oasis.opendocument.base", 5},
        {"application/vnd.oasis.opendocument.formula", 6},
        {sheet + " ", 0},
        {sheet + "\r\n", 0},
        {sheet + "\r", 0},
        {"Application/vnd.oasis.opendocument.spreadsheet", 0},
        {"application/vnd.oasis.opendocument.text-template", 0},
        {std::string("application/vnd.oasis.opendocument.text\0x", 42), 0},
        {sheet + std::string(99 - sheet.size(), ' '), 0},
        {std::string(100, 'a'), 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, kindOf(c.mimetype)) << c.mimetype;

    // Without the mimetype entry the kind stays unknown, even though content.xml is there: the
    // content is not used to guess it.
    PackageBuilder noMimetype;
    noMimetype.add("content.xml", content(""));
    OoxZipFile package;
    package.open(noMimetype.openStream(), true);
    EXPECT_EQ(OdfDocument::ODF_UNKNOWN, OdfDocument::detectOdfDocument(&package));
    // The cast picks the package overload; a bare nullptr would be ambiguous between the pointer
    // overloads.
    EXPECT_EQ(OdfDocument::ODF_UNKNOWN,
              OdfDocument::detectOdfDocument(static_cast<OoxZipFile*>(nullptr)));
}

// The argument type chooses the overload: c_str() opens the file at that path, whereas a
// UnicodeString gets ODF_UNKNOWN at once, even for the path of a real text document.
TEST(OdfPackageKind, FixturesAndTheStaticForms)
{
    EXPECT_EQ(OdfDocument::ODF_TEXT, OdfDocument::detectOdfDocument(fixture("office.odt").c_str()));
    EXPECT_EQ(OdfDocument::ODF_SPREADSHEET,
              OdfDocument::detectOdfDocument(fixture("office.ods").c_str()));
    EXPECT_EQ(OdfDocument::ODF_PRESENTATION,
              OdfDocument::detectOdfDocument(fixture("office.odp").c_str()));
    EXPECT_EQ(OdfDocument::ODF_UNKNOWN,
              OdfDocument::detectOdfDocument(fixture("office.fodt").c_str()));
    // The text form reads nothing.
    EXPECT_EQ(OdfDocument::ODF_UNKNOWN, OdfDocument::detectOdfDocument(u(fixture("office.odt"))));

    // The stream form must leave the caller's stream as it found it. Both the state flags and the
    // position are checked, since reading a package moves about in the stream and a leftover end
    // or fail flag would spoil the caller's next read.
    std::ifstream in(fixture("office.ods"), std::ios::binary);
    EXPECT_EQ(OdfDocument::ODF_SPREADSHEET, OdfDocument::detectOdfDocument(&in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(0, in.tellg());
}

// ---- The walk ------------------------------------------------------------------------------

class WalkDocument : public OdfDocument
{
public:
    // One entry per handler call, in order: the element's name at its start and the name with a
    // leading slash at its end, with the prefix as the document writes it.
    std::vector<std::string> events;
    // Called after the event is recorded, so a hook can extend events.back() with what it sees. An
    // empty hook is skipped.
    std::function<void(OdfElement*, bool)> hook;

    // The walk takes its rows from here. A derived class that adds rows needs this override as
    // well as its own table, or the inherited map is used.
    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void onElement(OdfElement* e, bool end)
    {
        events.push_back((end ? "/" : "") + utf8(e->getNodeName().toString()));
        if (hook)
            hook(e, end);
    }
    std::string joined() const
    {
        std::string out;
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;
};

// A row matches on namespace and local name together. The title row is under xlink, so xl:title is
// dispatched but xl:p is not, although both parts of that name occur in the table. ODF_HANDLER_END
// closes the list and has to stay last.
const ODF_HANDLERENTRY WalkDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, WalkDocument::onElement),
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_h, WalkDocument::onElement),
    ODF_HANDLER_ROW(ODFNS_XLINK, ODF_title, WalkDocument::onElement),
    ODF_HANDLER_ROW(ODFNS_OFFICE, ODF_text, WalkDocument::onElement), ODF_HANDLER_END};
// The first member links to the map of the base class, the second holds this class's rows.
const ODF_HANDLERMAP WalkDocument::handlerMap = {&OdfDocument::handlerMap,
                                                 WalkDocument::handlerEntries};

std::istream* textPackage(const std::string& text)
{
    PackageBuilder b;
    b.add("mimetype", "application/vnd.oasis.opendocument.text").add("content.xml", content(text));
    return b.openStream();
}

// Lists the children still attached to the node, comma separated, with text nodes shown as # and
// their text. A paragraph followed by the text t gives "text:p,#t".
std::string childNames(const ZtNode* node)
{
    std::string out;
    for (ZtNode* n = node->getFirstChild(); n; n = n->getNextSibling())
        out += (out.empty() ? "" : ",") + (n->getNodeType() == ZtNode::TEXT_NODE
                                               ? "#" + utf8(n->getText())
                                               : utf8(n->getNodeName().toString()));
    return out;
}

// Having no row does not stop the descent: ext:p gives no event, yet the text:p inside it does. An
// empty element still gives both a start and an end.
TEST(OdfDocumentWalk, DispatchesTheRowsOfTheTableNamespacesOnly)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(textPackage("<text:h>H</text:h><text:p/><ext:p><text:p>in</text:p></ext:p>"
                          "<xl:title/><xl:p/><text:span/>"),
              true);
    // Asking for the root before the walk must not use up any events: parseDocument still starts
    // at office:text.
    EXPECT_TRUE(doc->getOdfDocumentElement() != nullptr);
    doc->parseDocument();
    EXPECT_EQ("office:text text:h /text:h text:p /text:p text:p /text:p xl:title /xl:title "
              "/office:text",
              doc->joined());
}

// Looks at the tree from inside the walk, at the start of the third paragraph. With removal on,
// that paragraph is the only child left; the two before it, the foreign element and the loose text
// have gone. With removal off all five children remain.
TEST(OdfDocumentWalk, AutoRemoveFreesWalkedSiblingsAndForeignElements)
{
    for (bool autoRemove : {true, false}) {
        ZtPtr<WalkDocument> doc(new WalkDocument());
        doc->setAutoRemove(autoRemove);
        doc->open(textPackage("<text:p>1</text:p><ext:x/>t<text:p>2</text:p><text:p>3</text:p>"),
                  true);
        std::string atThird;
        doc->hook = [&](OdfElement* e, bool end) {
            // Only the third paragraph has exactly this text; the body's own text is "1t23".
            // Asking the body for its text at its start loads all of its children, so the removal
            // is tested on nodes that were already built.
            if (!end && e->getInnerText() == u("3"))
                atThird = childNames(e->getParentNode());
        };
        doc->parseDocument();
        EXPECT_EQ(autoRemove ? "text:p" : "text:p,ext:x,#t,text:p,text:p", atThird);
    }
}

// Calling setNextElement at the start of the heading leaves out the paragraph inside it, but the
// heading still gets its end event and the walk goes on with the next sibling.
TEST(OdfDocumentWalk, SetNextElementSkipsTheSubtree)
{
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(textPackage("<text:h><text:p/></text:h><text:p/>"), true);
    doc->hook = [&](OdfElement* e, bool end) {
        if (!end && e->getLocalName() == ZtName(ODFName(ODF_h)))
            doc->setNextElement(e, true);
    };
    doc->parseDocument();
    EXPECT_EQ("office:text text:h /text:h text:p /text:p /office:text", doc->joined());
}

// A walk that may take the empty elements of its rows as events, without
// nodes, recording what each handler sees and the elements made.
class EventWalkDocument : public WalkDocument
{
public:
    // Counts the elements made through createElementNS, which is how the test tells events without
    // nodes from events with them.
    int built = 0;
    // Number of events after which the document reports a parse error; 0 means it never does.
    size_t stopAt = 0;

    explicit EventWalkDocument(bool takes) { setTakesEmptyElements(takes); }
    // Serves as a brake for the walk: it turns true once stopAt events are recorded and stays
    // true, because events only grows.
    bool isParseError() override { return stopAt && events.size() >= stopAt; }
    ZtPtr<ZtElement> createElementNS(ZtName ns, ZtName prefix, ZtName local) override
    {
        ++built;
        return OdfDocument::createElementNS(ns, prefix, local);
    }
    // Accepts whatever handler is asked about, so the constructor's flag alone decides between the
    // two modes.
    bool takesAsEvent(ODF_HANDLER) const override { return true; }
};

// The same events as the nodes give, in the same order, with what each
// handler reads (its name, its text, its parent's name), and no node for
// each empty paragraph.
TEST(OdfDocumentWalk, EmptyElementsTakenAsEventsGiveTheSameEventsWithoutNodes)
{
    // Each round mixes the cases that could differ: an empty paragraph beside white space, inside
    // a heading and inside a foreign element, a paragraph with content, an empty element with an
    // attribute, and a paragraph written as a start and an end tag. A round gives 14 events.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "<text:p/>\n<text:h>H<text:p/></text:h><text:p>a<text:s/>b</text:p>"
                "<ext:x><text:p/></ext:x><xl:title xl:n=\"1\"/><text:p></text:p>";
    // The stops fall at different places in a round. Event 5 is the start of the empty paragraph
    // inside the first heading, so the walk breaks off between the start and the end of one empty
    // element. Event 99 is 1 + 7 * 14, the last event of the seventh round. With 0 the walk runs
    // to its end.
    for (size_t stopAt : {size_t(0), size_t(5), size_t(99)}) {
        SCOPED_TRACE(stopAt);
        ZtPtr<EventWalkDocument> nodes(new EventWalkDocument(false));
        ZtPtr<EventWalkDocument> events(new EventWalkDocument(true));
        for (EventWalkDocument* d : {nodes.get(), events.get()}) {
            d->stopAt = stopAt;
            d->hook = [d](OdfElement* e, bool end) {
                // (The body's text would load the whole body at its start.)
                if (e->getLocalName() == ZtName(ODFName(ODF_text)))
                    return;
                const ZtNode* parent = e->getParentNode();
                // Adds the text, the parent's name and, at a start only, the attribute state. The
                // first heading's start becomes "text:h[H<office:text|0]", and its end the same
                // with a leading slash and without "|0".
                d->events.back() += "[" + utf8(e->getInnerText()) + "<" +
                                    (parent ? utf8(parent->getNodeName().toString()) : "") +
                                    (end ? "" : "|" + std::to_string(e->hasAttributes())) + "]";
            };
            d->open(textPackage(text), true);
            d->parseDocument();
        }
        EXPECT_EQ(nodes->events, events->events);
        // Checked for the full walk only, where the number of elements is known. A round has five
        // empty elements that match a row and saves three nodes, 90 over the 30 rounds, so the
        // other two still get one.
        if (stopAt == 0) {
            EXPECT_EQ(nodes->built - 30 * 3, events->built);
        }
    }
}

// A missing content.xml is not an error: the part entry is null, and parseDocument returns without
// a single event.
TEST(OdfDocumentWalk, PackageWithoutContentWalksNothing)
{
    PackageBuilder b;
    b.add("mimetype", "application/vnd.oasis.opendocument.text");
    ZtPtr<WalkDocument> doc(new WalkDocument());
    doc->open(b.openStream(), true);
    EXPECT_EQ(nullptr, doc->getPartEntry());
    doc->parseDocument();
    EXPECT_EQ("", doc->joined());
}

TEST(OdfDocumentWalk, MalformedContentEndsTheWalkAtTheBreak)
{
    // The content reads as if it ended at the break: the elements still
    // open are closed, and the package names the part and the place.
    ZtPtr<WalkDocument> doc(new WalkDocument());
    // The second paragraph is closed by the wrong tag. It still gets its end event, as does the
    // body, but the paragraph after the break is never seen.
    doc->open(textPackage("<text:p/><text:p></text:h><text:p/>"), true);
    EXPECT_NO_THROW(doc->parseDocument());
    EXPECT_EQ("office:text text:p /text:p text:p /text:p /office:text", doc->joined());
    // Since nothing is thrown, a caller learns of the break only by asking the package after the
    // walk.
    const OoxCommon::OoxZipFile* package = doc->getPackage();
    ASSERT_TRUE(package->isDamaged());
    EXPECT_EQ("content.xml", utf8(package->getDamagedPart().name));
    EXPECT_EQ("End tag 'text:h' does not match the start tag 'text:p'.",
              utf8(package->getDamagedPart().reason));
}

TEST(OdfDocumentWalk, IncludesAndExternalEntitiesReadNothing)
{
    // Has to be a writable array, because mkstemp replaces the six X characters in place with the
    // name it chose.
    char pattern[] = "/tmp/odfdoc_XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The file really exists and has text, so an include or entity that was followed would show up
    // in the result instead of failing quietly.
    std::ofstream(pattern) << "SECRET-FILE-CONTENT";
    std::string xml =
        "<!DOCTYPE office:document-content [<!ENTITY ext SYSTEM \"file://" + std::string(pattern) +
        "\">]>" +
        content("<text:p>a<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" +
                std::string(pattern) + "\" parse=\"text\"/>&ext;b</text:p>");
    PackageBuilder b;
    b.add("content.xml", xml);
    ZtPtr<WalkDocument> doc(new WalkDocument());
    // The text is read from the root after the walk, so the walked nodes have to stay in the tree.
    doc->setAutoRemove(false);
    doc->open(b.openStream(), true);
    doc->parseDocument();
    // The include element and the entity reference each contribute nothing, and the text on both
    // sides of them is kept.
    EXPECT_EQ("ab", utf8(doc->getOdfDocumentElement()->getInnerText()));
    ::unlink(pattern);
}

// Collects the text of every text:p.
class TextDocument : public OdfDocument
{
public:
    using OdfDocument::OdfDocument;
    std::vector<std::string> texts;
    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void onParagraph(OdfElement* e, bool end)
    {
        // Taken at the end event, so each paragraph is added once and a nested one comes before
        // the one around it.
        if (end)
            texts.push_back(utf8(e->getInnerText()));
    }
    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;
};

// Headings share the handler, which is why "Heading one" is among the expected texts of
// office.odt.
const ODF_HANDLERENTRY TextDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, TextDocument::onParagraph),
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_h, TextDocument::onParagraph), ODF_HANDLER_END};
const ODF_HANDLERMAP TextDocument::handlerMap = {&OdfDocument::handlerMap,
                                                 TextDocument::handlerEntries};

TEST(OdfDocumentWalk, RealDocuments)
{
    // The texts are expected in document order. Table and sheet cells appear because their text
    // sits in paragraphs too, so a number such as 12 arrives as the text shown.
    const struct {
        const char* file;
        std::vector<std::string> texts;
    } cases[] = {
        {"office.odt",
         {"Heading one", "First paragraph.", "Second paragraph with a span.", "A1", "B1",
          "Last paragraph."}},
        {"office.ods", {"Name", "12", "Other", "7", "Second sheet"}},
        {"office.odp", {"Slide one text", "Slide two text"}},
    };
    for (const auto& c : cases) {
        ZtPtr<TextDocument> doc(new TextDocument());
        doc->open(fixture(c.file).c_str());
        ASSERT_NE(nullptr, doc->getPartEntry()) << c.file;
        EXPECT_EQ("content.xml", utf8(doc->getPartEntry()->m_name));
        doc->parseDocument();
        EXPECT_EQ(c.texts, doc->texts) << c.file;
        // TextDocument does not override the type members, so it answers with the id and name of
        // OdfDocument.
        EXPECT_EQ(OdfDocument::TYPE_ID, doc->getTypeID());
        EXPECT_EQ("OdfDocument", utf8(doc->getTypeName()));
    }
}

// A document built on another one does not open a package. loadRelationship names the part to
// read, and the package and package document are those of the root.
TEST(OdfDocument, ChildDocumentReadsAnotherPartOfThePackage)
{
    ZtPtr<TextDocument> root(new TextDocument());
    root->open(fixture("office.odt").c_str());
    ZtPtr<TextDocument> styles(new TextDocument(root.get()));
    styles->loadRelationship(u("styles.xml"));
    ASSERT_NE(nullptr, styles->getPartEntry());
    EXPECT_EQ(root.get(), styles->getPackageDocument());
    EXPECT_EQ(root->getPackage(), styles->getPackage());
    EXPECT_NE(nullptr, styles->getOdfDocumentElement());
    // Parts are looked up by their name in the package, whichever part the document itself reads;
    // an unknown name gives null.
    EXPECT_NE(nullptr, styles->getRelationshipStream(u("meta.xml")));
    EXPECT_EQ(nullptr, styles->getRelationshipStream(u("none.xml")));
    EXPECT_EQ(0, styles->getRelationshipMode(u("styles.xml")).getID());
    EXPECT_EQ(nullptr, styles->getOfficeDocument());
}

// ---- Encrypted entries --------------------------------------------------------------------

TEST(OdfEncryptedEntries, TheManifestGivesTheEntryEncryptionData)
{
    // Left without its end tag, which each case adds. The entry for "/" means that every manifest
    // here starts with an entry that matches neither part asked for.
    const std::string open =
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"x\"/>";
    const std::string data = "<manifest:encryption-data manifest:checksum=\"AA\">"
                             "<manifest:algorithm manifest:algorithm-name=\"x\"/>"
                             "</manifest:encryption-data>";
    // Places the inside directly below the file-entry element, at depth 3, the only depth where
    // encryption data counts.
    auto entry = [](const std::string& path, const std::string& inside) {
        return "<manifest:file-entry manifest:full-path=\"" + path + "\">" + inside +
               "</manifest:file-entry>";
    };
    const struct {
        const char* what;
        // The cases pair a part with data that is not its own. In "meta only" the data comes
        // first, in the entry of meta.xml, and must not be credited to content.xml. Data after a
        // closed entry sits at depth 2 and belongs to no entry.
        std::string manifest; // empty: no manifest entry
        bool content, meta;
    } cases[] = {
        {"no manifest", "", false, false},
        {"plain entries", open + entry("content.xml", "") + "</manifest:manifest>", false, false},
        {"content and meta",
         open + entry("meta.xml", data) + entry("content.xml", data) + "</manifest:manifest>", true,
         true},
        {"another entry only", open + entry("Pictures/a.png", data) + "</manifest:manifest>", false,
         false},
        // The data belongs to the entry whose element holds it, directly.
        {"data after the entry", open + entry("content.xml", "") + data + "</manifest:manifest>",
         false, false},
        {"data of a foreign namespace",
         open + entry("content.xml", "<x:encryption-data xmlns:x=\"urn:x\"/>") +
             "</manifest:manifest>",
         false, false},
        {"meta only",
         open + entry("meta.xml", data) + entry("content.xml", "") + "</manifest:manifest>", false,
         true},
    };
    for (const auto& c : cases) {
        PackageBuilder b;
        b.add("mimetype", "application/vnd.oasis.opendocument.text");
        if (!c.manifest.empty())
            b.add("META-INF/manifest.xml", c.manifest);
        OoxZipFile package;
        package.open(b.openStream(), true);
        // Each call parses the manifest again from the start, so asking for one part must not
        // affect the answer for the next.
        EXPECT_EQ(c.content, OdfDocument::isEncryptedEntry(&package, u("content.xml"))) << c.what;
        EXPECT_EQ(c.meta, OdfDocument::isEncryptedEntry(&package, u("meta.xml"))) << c.what;
    }
    EXPECT_FALSE(OdfDocument::isEncryptedEntry(nullptr, u("content.xml")));
}

// ---- Properties ---------------------------------------------------------------------------

TEST(OdfProperties, MetaOfARealDocument)
{
    ZtPtr<OdfDocument> doc(new OdfDocument());
    doc->open(fixture("office.odt").c_str());
    const ZtValue& properties = doc->getOdfProperties();
    ASSERT_TRUE(properties.isCompound());
    EXPECT_EQ("Package test document", utf8(properties.getNamedItem(name("title")).toString()));
    EXPECT_EQ("Fixtures", utf8(properties.getNamedItem(name("subject")).toString()));
    EXPECT_EQ("A small text document.",
              utf8(properties.getNamedItem(name("description")).toString()));
    EXPECT_EQ("Fixture Script", utf8(properties.getNamedItem(name("creator")).toString()));
    EXPECT_EQ("alpha", utf8(properties.getNamedItem(name("keyword")).toString()));
    // Every property is stored twice: directly under its local name, and in a group under its
    // namespace URI. The keyword belongs to the meta namespace, so the dc group has none.
    ZtValue dc = properties.getNamedItem(name("http://purl.org/dc/elements/1.1/"));
    EXPECT_EQ("Package test document", utf8(dc.getNamedItem(name("title")).toString()));
    EXPECT_TRUE(dc.getNamedItem(name("keyword")).isNull());
    ZtValue meta = properties.getNamedItem(name("urn:oasis:names:tc:opendocument:xmlns:meta:1.0"));
    EXPECT_EQ("alpha", utf8(meta.getNamedItem(name("keyword")).toString()));
}

// A document whose meta.xml holds the properties given.
ZtPtr<OdfDocument> withMeta(const std::string& properties)
{
    // The properties land at depth 3, below the root and office:meta, which is the depth
    // loadProperty reads. No mimetype or content entry is needed for that.
    PackageBuilder b;
    b.add("meta.xml",
          "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
          " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
          " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"><office:meta>" +
              properties + "</office:meta></office:document-meta>");
    ZtPtr<OdfDocument> doc(new OdfDocument());
    doc->open(b.openStream(), true);
    return doc;
}

// The empty third title does not replace "Second". The dc:keyword is dropped, as keyword counts
// only in the meta namespace, and the text of a nested element is joined on, giving "k1".
TEST(OdfProperties, TheLastTitleWinsAndMetaIsReadOnce)
{
    ZtPtr<OdfDocument> doc =
        withMeta("<dc:title>First</dc:title><dc:title>Second</dc:title><dc:title/>"
                 "<dc:keyword>dc keyword</dc:keyword><meta:keyword>k<x>1</x></meta:keyword>"
                 "<dc:subject>S</dc:subject>");
    const ZtValue& properties = doc->getOdfProperties();
    EXPECT_EQ("Second", utf8(properties.getNamedItem(name("title")).toString()));
    EXPECT_EQ("k1", utf8(properties.getNamedItem(name("keyword")).toString()));
    EXPECT_EQ("S", utf8(properties.getNamedItem(name("subject")).toString()));

    // Reading four bytes leaves the stream at a spot that another pass over meta.xml would
    // disturb. The second call must return the same object and leave the position alone.
    std::istream* in = doc->getRelationshipStream(u("meta.xml"));
    char head[4];
    in->read(head, sizeof head);
    std::streampos position = in->tellg();
    EXPECT_EQ(&properties, &doc->getOdfProperties());
    EXPECT_EQ(position, in->tellg());
}

// Keywords are joined with a comma and a blank, and the empty one between alpha and beta adds no
// separator of its own. The generator and the language are on neither list of kept properties, so
// they have no member.
TEST(OdfProperties, EveryKeywordAndTheDocumentsHistory)
{
    ZtPtr<OdfDocument> doc = withMeta(
        "<meta:keyword>alpha</meta:keyword><meta:keyword/><meta:keyword>beta</meta:keyword>"
        "<meta:initial-creator>Ann</meta:initial-creator><dc:creator>Bob</dc:creator>"
        "<meta:creation-date>2024-01-02T03:04:05</meta:creation-date>"
        "<dc:date>2024-02-03T04:05:06</dc:date><meta:print-date>2024-02-04</meta:print-date>"
        "<meta:editing-cycles>7</meta:editing-cycles>"
        "<meta:editing-duration>PT1M</meta:editing-duration>"
        "<meta:generator>Office</meta:generator><dc:language>en</dc:language>");
    const ZtValue& properties = doc->getOdfProperties();
    const struct {
        const char* name;
        const char* value; // null: no member
    } members[] = {
        {"keyword", "alpha, beta"},
        {"initial-creator", "Ann"},
        {"creator", "Bob"},
        {"creation-date", "2024-01-02T03:04:05"},
        {"date", "2024-02-03T04:05:06"},
        {"print-date", "2024-02-04"},
        {"editing-cycles", "7"},
        {"editing-duration", "PT1M"},
        {"generator", nullptr},
        {"language", nullptr},
    };
    for (const auto& m : members) {
        ZtValue v = properties.getNamedItem(name(m.name));
        if (m.value)
            EXPECT_EQ(m.value, utf8(v.toString())) << m.name;
        else
            EXPECT_TRUE(v.isNull()) << m.name;
    }
    ZtValue metaNs =
        properties.getNamedItem(name("urn:oasis:names:tc:opendocument:xmlns:meta:1.0"));
    // The history properties, whose names are not in the name table, are grouped by namespace just
    // like the others.
    EXPECT_EQ("Ann", utf8(metaNs.getNamedItem(name("initial-creator")).toString()));
    ZtValue dc = properties.getNamedItem(name("http://purl.org/dc/elements/1.1/"));
    EXPECT_EQ("2024-02-03T04:05:06", utf8(dc.getNamedItem(name("date")).toString()));
}

// With no meta.xml entry nothing is stored, so the value stays null rather than becoming an empty
// compound.
TEST(OdfProperties, NoMetaGivesNull)
{
    ZtPtr<OdfDocument> doc(new OdfDocument());
    doc->open(textPackage("<text:p/>"), true);
    EXPECT_TRUE(doc->getOdfProperties().isNull());
}

} // namespace
