// Content types and relationships of OOXML packages.
#include "OoxZipFile.h"
#include "PackageTestText.h"

#include "PackageBuilder.h"
#include "bytes_in_use.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OoxCommon;
using namespace ZtCommonNS;
using packagetest::PackageBuilder;
using packagetest::u;
using packagetest::utf8;

namespace {

// Checks how OoxZipFile answers questions about a package: the content type of an entry, the
// targets and modes of relationships, and which part is the main one. The first tests share one
// fixture that opens relationships.docx; the rest open another fixture file or an archive that
// PackageBuilder makes in memory. A relationship query takes its source entry, and a null entry
// stands for the package itself, whose relationships are in _rels/.rels. Parts are read at the
// first query that needs them and then remembered, so the order of the queries matters in the
// tests that watch a part's stream or the memory in use.
std::string fixture(const char* name)
{
    // The std::string has to come first: the macro and the "/" are plain character arrays, which +
    // cannot join.
    return std::string(QF_OOX_FIXTURES) + "/" + name;
}

// Ends in "/", so that a test appends the last word only: kT + "styles" is the full type of the
// styles relationship.
const char* const kT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Leaves the root element open: each body adds its own closing tag, or omits it to be malformed.
// As this is a plain pointer, the text joined to it must be a std::string.
const char* const kRelsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// GoogleTest makes a new object for each test, so the package is opened afresh and no test meets
// what another's queries have cached.
class RelationshipsPackage : public ::testing::Test
{
protected:
    void SetUp() override { package.open(fixture("relationships.docx").c_str()); }

    // Null when the package has no entry of that name, so tests that go through the pointer assert
    // it first.
    ZtZipFileEntry* entry(const char* name) { return package.getFileEntry(u(name)); }
    // Hands a null entry on unchecked; getContentType answers that with empty text, so a misspelt
    // name here looks like a part without a type.
    std::string contentType(const char* name) { return utf8(package.getContentType(entry(name))); }

    OoxZipFile package;
};

TEST_F(RelationshipsPackage, EntriesAreOoxEntries)
{
    // An ASSERT, as the lines below go through the pointer.
    ASSERT_NE(nullptr, entry("word/document.xml"));
    EXPECT_TRUE(entry("word/document.xml")->isA(OoxZipFileEntry::TYPE_ID));
    // The base class's id must match as well, so isA has to look past the entry's own type.
    EXPECT_TRUE(entry("word/document.xml")->isA(ZtZipFileEntry::TYPE_ID));
    EXPECT_EQ("OoxZipFileEntry", utf8(entry("README")->getTypeName()));
}

TEST_F(RelationshipsPackage, ContentTypes)
{
    // The Override wins over the Default of its extension.
    EXPECT_EQ("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
              contentType("word/document.xml"));
    // No Override applies here, so the Default for "xml" answers.
    EXPECT_EQ("application/xml", contentType("word/notes.xml"));
    // Extensions compare exactly: ".XML" is not ".xml".
    EXPECT_EQ("", contentType("word/UPPER.XML"));
    // A Default written with its dot is stored once, not with a second dot.
    EXPECT_EQ("image/png", contentType("xl/media/image1.png"));
    // The file name is nothing but ".rels"; what follows its dot still counts as the extension.
    EXPECT_EQ("application/vnd.openxmlformats-package.relationships+xml",
              contentType("_rels/.rels"));
    // Without a dot there is no extension for a Default to match, and the answer is empty text,
    // not an error.
    EXPECT_EQ("", contentType("README"));
    EXPECT_EQ("", utf8(package.getContentType(nullptr)));
}

// Watches the read position of the content types part: if a later query went back to the part, the
// position would move.
TEST_F(RelationshipsPackage, ContentTypesAreReadOnce)
{
    // This first query makes the package read the part. It must come before the stream is moved,
    // or the reading itself would change the position.
    EXPECT_EQ("", contentType("README"));
    // Move the part's own stream; a second reading would rewind and consume
    // it again.
    std::istream* in = entry("[Content_Types].xml")->getUncompressedStream(false);
    ASSERT_NE(nullptr, in);
    // A few bytes are enough to leave the start, where a stream that was rewound would be found.
    char head[5];
    in->read(head, sizeof head);
    std::streampos position = in->tellg();
    // Both names have no type. An empty answer must not be taken as a sign that the part is still
    // unread.
    EXPECT_EQ("", contentType("README"));
    EXPECT_EQ("", contentType("word/UPPER.XML"));
    EXPECT_EQ(position, in->tellg());
}

TEST_F(RelationshipsPackage, PartRelationshipsResolveAgainstTheirSource)
{
    ZtZipFileEntry* drawing = entry("xl/drawings/drawing1.xml");
    ASSERT_NE(nullptr, drawing);
    // With true as the last argument the answers in this test are whole part names without a
    // leading "/": "../media/image1.png" seen from xl/drawings/ becomes xl/media/image1.png.
    EXPECT_EQ("xl/media/image1.png",
              utf8(package.getRelationshipTargetFromId(u("rId1"), drawing, true)));
    // The mode is looked up by target, and the name handed in is the resolved one that the query
    // above gave.
    EXPECT_EQ("Internal",
              utf8(package.getRelationshipTargetMode(u("xl/media/image1.png"), drawing, false)));
    // External targets stay exactly as written.
    EXPECT_EQ("http://example.com/a%20b?c=d",
              utf8(package.getRelationshipTargetFromId(u("rId2"), drawing, true)));
    EXPECT_EQ("External", utf8(package.getRelationshipTargetMode(u("http://example.com/a%20b?c=d"),
                                                                 drawing, false)));
    // A bookmark in the source part is kept unchanged.
    EXPECT_EQ("#bookmark", utf8(package.getRelationshipTargetFromId(u("rId3"), drawing, true)));
    // The lookup by type must give the same target as the lookup by id.
    EXPECT_EQ("#bookmark", utf8(package.getRelationshipTargetFromType(u("urn:example:bookmark"),
                                                                      drawing, true)));
    // An absolute target loses its "/"; an explicit Internal mode is kept.
    EXPECT_EQ("xl/absolute.xml",
              utf8(package.getRelationshipTargetFromId(u("rId6"), drawing, true)));
    EXPECT_EQ("xl/charts/chart1.xml",
              utf8(package.getRelationshipTargetFromId(u("rId7"), drawing, true)));
    EXPECT_EQ("Internal",
              utf8(package.getRelationshipTargetMode(u("xl/charts/chart1.xml"), drawing, false)));
    // An unknown id gives empty text and does not throw.
    EXPECT_EQ("", utf8(package.getRelationshipTargetFromId(u("rId99"), drawing, true)));

    // A second source in the same package. rId2 was an external link for the drawing and is
    // customXml/item1.xml here: ids count only within their source part, so the relationships of
    // each part must be kept apart.
    ZtZipFileEntry* document = entry("word/document.xml");
    EXPECT_EQ("word/styles.xml", utf8(package.getRelationshipTargetFromType(
                                     u((std::string(kT) + "styles").c_str()), document, true)));
    EXPECT_EQ("customXml/item1.xml",
              utf8(package.getRelationshipTargetFromId(u("rId2"), document, true)));
}

TEST_F(RelationshipsPackage, DuplicateTypeFirstWinsInTheMapBothInTheList)
{
    ZtZipFileEntry* drawing = entry("xl/drawings/drawing1.xml");
    // The lookup by type has room for one target, so of the two relationships with this type the
    // first in the part answers.
    EXPECT_EQ("xl/drawings/first.xml",
              utf8(package.getRelationshipTargetFromType(u("urn:example:twice"), drawing, true)));
    std::vector<UnicodeString> list;
    package.getRelationshipListTargetFromType(u("urn:example:twice"), drawing, list);
    ASSERT_EQ(2u, list.size());
    // The list gives the targets as written.
    EXPECT_EQ("first.xml", utf8(list[0]));
    EXPECT_EQ("second.xml", utf8(list[1]));
    // Cleared so that the size below counts the targets of the second query alone.
    list.clear();
    package.getRelationshipListTargetFromType(u("urn:example:absolute"), drawing, list);
    ASSERT_EQ(1u, list.size());
    // The "/" stays here, while the lookup by id gives the same target as xl/absolute.xml.
    EXPECT_EQ("/xl/absolute.xml", utf8(list[0]));
}

TEST_F(RelationshipsPackage, PackageRelationshipsAndTheMainPart)
{
    // A null source asks for the relationships of the package itself.
    EXPECT_EQ("word/document.xml",
              utf8(package.getRelationshipTargetFromId(u("rId1"), nullptr, true)));
    std::vector<UnicodeString> list;
    package.getRelationshipListTargetFromType(u((std::string(kT) + "officeDocument").c_str()),
                                              nullptr, list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("/word/document.xml", utf8(list[0]));
    // Both flavours of main part: the transitional one wins.
    bool strict = true;
    // The flag starts as true, so the check below fails unless the call really writes false to it.
    EXPECT_EQ(entry("word/document.xml"), package.getOfficeDocument(&strict));
    EXPECT_FALSE(strict);
    // The flag is optional: null is accepted and the same part is found.
    EXPECT_EQ(entry("word/document.xml"), package.getOfficeDocument(nullptr));
}

// The rule is to put "_rels/" after the last "/" of the name and ".rels" at its end. A name
// without a folder starts with "_rels/", and the empty name gives the part of the package itself.
TEST(OoxZipFile, RelationshipPartNames)
{
    EXPECT_EQ("_rels/.rels", utf8(OoxZipFile::getRelationshipPartName(UnicodeString())));
    EXPECT_EQ("word/_rels/document.xml.rels",
              utf8(OoxZipFile::getRelationshipPartName(u("word/document.xml"))));
    EXPECT_EQ("_rels/top.xml.rels", utf8(OoxZipFile::getRelationshipPartName(u("top.xml"))));
}

// A target replaces the last segment of its source, and ".." takes one folder away:
// xl/drawings/drawing1.xml with ../media/image1.png drops drawing1.xml, then drawings, and gives
// /xl/media/image1.png. A ".." beyond the root is dropped, so three of them from word/ still end
// inside the package. "?q" alone keeps the source's file name, and a target with a scheme is
// returned as written.
TEST(OoxZipFile, TargetsResolveAsUriReferencesWithoutTheFileSystem)
{
    const struct {
        const char* source;
        const char* target;
        // Part names begin with "/" here, unlike the names that the relationship queries resolve.
        const char* resolved;
    } cases[] = {
        {"word/document.xml", "media/image1.png", "/word/media/image1.png"},
        {"word/document.xml", "../customXml/item1.xml", "/customXml/item1.xml"},
        {"xl/drawings/drawing1.xml", "../media/image1.png", "/xl/media/image1.png"},
        {"xl/drawings/drawing1.xml", "./a/../b.xml", "/xl/drawings/b.xml"},
        {"word/document.xml", "/word/x.xml", "/word/x.xml"},
        {"word/document.xml", "../../../etc/passwd", "/etc/passwd"},
        {"word/document.xml", "x y.xml", "/word/x y.xml"},
        {"word/document.xml", "a%20b.xml?q#f", "/word/a%20b.xml?q#f"},
        {"word/document.xml", "?q", "/word/document.xml?q"},
        {"top.xml", "sub/", "/sub/"},
        {"word/document.xml", "..", "/"},
        {"word/document.xml", "http://example.com/x", "http://example.com/x"},
        {"word/document.xml", "mailto:a@b", "mailto:a@b"},
    };
    // Both inputs are printed on failure, as the expected name alone would not tell which row
    // broke.
    for (const auto& c : cases)
        EXPECT_EQ(c.resolved, utf8(OoxZipFile::resolvePartTarget(u(c.source), u(c.target))))
            << c.source << " + " << c.target;
}

TEST(OoxZipFile, StrictMainPart)
{
    OoxZipFile package;
    package.open(fixture("strict.docx").c_str());
    // Starts as false, the opposite of the answer expected, so that a call leaving it alone is
    // noticed.
    bool strict = false;
    ZtZipFileEntry* main = package.getOfficeDocument(&strict);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ("word/document.xml", utf8(main->m_name));
    EXPECT_TRUE(strict);
}

// The main part is found through the relationships and so does not need the content types. The
// kind of document does: with no type to go by, detection answers OOX_UNKNOWN.
TEST(OoxZipFile, WithoutContentTypesEveryTypeIsEmpty)
{
    OoxZipFile package;
    package.open(fixture("no_content_types.docx").c_str());
    ZtZipFileEntry* main = package.getOfficeDocument(nullptr);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ("", utf8(package.getContentType(main)));
    EXPECT_EQ(OoxZipFile::OOX_UNKNOWN, package.detectOOXDocument());
}

TEST(OoxZipFile, DrawingDocumentRelationshipAfterAMissingOfficeDocument)
{
    OoxZipFile package;
    package.open(fixture("drawing.vsdx").c_str());
    // Starts as true to show that the flag is written on this path as well.
    bool strict = true;
    ZtZipFileEntry* main = package.getOfficeDocument(&strict);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ("visio/document.xml", utf8(main->m_name));
    EXPECT_FALSE(strict);
}

// ---- Parts that stop early, are missing or empty ---------------------------------------

std::string types(const std::string& rows)
{
    // Wraps the rows in a closed root element of the right namespace, so that a case can fail only
    // by its rows.
    return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" + rows +
           "</Types>";
}

// An Override takes effect as it is read, but the Defaults are applied only once the whole part
// has been read. With <Other/> as the last row, a.xml therefore keeps "o" while b.xml gets
// nothing, although its Default stood before the bad element.
TEST(OoxZipFile, ContentTypesStopAtTheFirstBadElementAndThenApplyNoDefault)
{
    const struct {
        const char* rows;
        const char* main;  // expected type of a.xml
        const char* other; // expected type of b.xml
    } cases[] = {
        {"<Default Extension=\"xml\" ContentType=\"d\"/><Override PartName=\"/a.xml\" "
         "ContentType=\"o\"/>",
         "o", "d"},
        // An Override naming no entry is passed over.
        {"<Override PartName=\"/nothing.xml\" ContentType=\"n\"/><Default Extension=\"xml\" "
         "ContentType=\"d\"/><Override PartName=\"/a.xml\" ContentType=\"o\"/>",
         "o", "d"},
        // An Override listed as often as there are entries still leaves the
        // other entries their defaults.
        {"<Default Extension=\"xml\" ContentType=\"d\"/><Override PartName=\"/a.xml\" "
         "ContentType=\"o\"/><Override PartName=\"/a.xml\" ContentType=\"o\"/><Override "
         "PartName=\"/a.xml\" ContentType=\"o\"/><Override PartName=\"/a.xml\" "
         "ContentType=\"o\"/>",
         "o", "d"},
        // An unknown element: what came before stays, no default.
        {"<Override PartName=\"/a.xml\" ContentType=\"o\"/><Default Extension=\"xml\" "
         "ContentType=\"d\"/>"
         "<Other/>",
         "o", ""},
        // A missing attribute stops the reading.
        {"<Default Extension=\"xml\" ContentType=\"d\"/><Override PartName=\"/a.xml\"/>", "", ""},
        {"<Default ContentType=\"d\"/><Override PartName=\"/a.xml\" ContentType=\"o\"/>", "", ""},
        // Deeper elements and other namespaces stop it too.
        {"<Override PartName=\"/a.xml\" ContentType=\"o\"><x/></Override>"
         "<Default Extension=\"xml\" ContentType=\"d\"/>",
         "o", ""},
        {"<Override PartName=\"/a.xml\" ContentType=\"o\"/><Default xmlns=\"urn:other\" "
         "Extension=\"xml\" "
         "ContentType=\"d\"/>",
         "o", ""},
    };
    for (const auto& c : cases) {
        PackageBuilder b;
        // Makes four entries, as many as the Overrides in the case that repeats a.xml. A change to
        // this number has to be matched there, or that case no longer tests what its comment says.
        b.add("[Content_Types].xml", types(c.rows))
            .add("a.xml", "<a/>")
            .add("b.xml", "<b/>")
            .add("c", "");
        // A new package for each case, so no types carry over. The true passed to open hands it
        // the stream, which it then deletes.
        OoxZipFile package;
        package.open(b.openStream(), true);
        EXPECT_EQ(c.main, utf8(package.getContentType(package.getFileEntry(u("a.xml"))))) << c.rows;
        EXPECT_EQ(c.other, utf8(package.getContentType(package.getFileEntry(u("b.xml")))))
            << c.rows;
    }
}

// Unlike the content types, unknown and nested elements do not stop this reading; a missing Id
// does, and what came before it stays. A root of another name or namespace yields nothing at all.
TEST(OoxZipFile, RelationshipsStopAtTheFirstBadElement)
{
    // Whole and placed first in every case, so r1 tells whether the root was accepted and r2 how
    // far the reading went.
    const std::string ok = "<Relationship Id=\"r1\" Type=\"t1\" Target=\"one.xml\"/>";
    const struct {
        std::string body;
        const char* r1;
        const char* r2;
    } cases[] = {
        {kRelsHead + ok +
             "<Relationship Id=\"r2\" Type=\"t2\" Target=\"two.xml\"/></Relationships>",
         "one.xml", "two.xml"},
        // Other names and deeper elements are passed over.
        {kRelsHead + ok +
             "<Note/><Relationship Id=\"r2\" Type=\"t2\" Target=\"two.xml\"><x/>"
             "</Relationship></Relationships>",
         "one.xml", "two.xml"},
        {kRelsHead + ok +
             "<Relationship Type=\"t2\" Target=\"two.xml\"/>"
             "<Relationship Id=\"r3\" Type=\"t3\" Target=\"three.xml\"/></Relationships>",
         "one.xml", ""},
        {"<Relationships xmlns=\"urn:wrong\">" + ok + "</Relationships>", "", ""},
        {std::string(
             "<Other xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
             ok + "</Other>",
         "", ""},
    };
    for (const auto& c : cases) {
        PackageBuilder b;
        // Queries with a null source read this part, so the archive needs no other entry.
        b.add("_rels/.rels", c.body);
        OoxZipFile package;
        package.open(b.openStream(), true);
        EXPECT_EQ(c.r1, utf8(package.getRelationshipTargetFromId(u("r1"), nullptr, false)))
            << c.body;
        EXPECT_EQ(c.r2, utf8(package.getRelationshipTargetFromId(u("r2"), nullptr, false)))
            << c.body;
    }
}

// Covers three sources: one whose relationship part has no bytes, one whose only relationship
// lacks its Id, and one with no such part.
TEST(OoxZipFile, MissingEmptyAndUnusableRelationshipPartsAreRememberedAsRead)
{
    PackageBuilder b;
    b.add("empty.xml", "<e/>")
        .add("_rels/empty.xml.rels", "")
        .add("bad.xml", "<b/>")
        .add("_rels/bad.xml.rels", kRelsHead + std::string("<Relationship Type=\"t\" Target=\"x\"/>"
                                                           "</Relationships>"))
        .add("lone.xml", "<l/>");
    OoxZipFile package;
    package.open(b.openStream(), true);
    // This first round makes the package look for each part and remember the outcome.
    for (const char* part : {"empty.xml", "bad.xml", "lone.xml"}) {
        ZtZipFileEntry* source = package.getFileEntry(u(part));
        EXPECT_EQ("", utf8(package.getRelationshipTargetFromType(u("t"), source, true))) << part;
        // A target that is not known counts as "Internal"; the answer is not empty text.
        EXPECT_EQ("Internal", utf8(package.getRelationshipTargetMode(u("x"), source, false)))
            << part;
    }
    // Leave each part's own stream in a state a new reading would reset; the
    // next queries must not read them again.
    std::istream* empty =
        package.getFileEntry(u("_rels/empty.xml.rels"))->getUncompressedStream(false);
    std::istream* bad = package.getFileEntry(u("_rels/bad.xml.rels"))->getUncompressedStream(false);
    // Reading from a stream without bytes sets its fail bit, which stays until someone clears it.
    empty->get();
    char head[4];
    bad->read(head, sizeof head);
    std::streampos badPosition = bad->tellg();
    // If the bit were not set now, the check at the end would prove nothing.
    ASSERT_TRUE(empty->fail());
    // lone.xml is left out, as it has no relationship part whose stream could be watched. The
    // queries differ from those of the first round, so these lookups must honour the memory too.
    for (const char* part : {"empty.xml", "bad.xml"}) {
        ZtZipFileEntry* source = package.getFileEntry(u(part));
        EXPECT_EQ("", utf8(package.getRelationshipTargetFromId(u("r"), source, true)));
        std::vector<UnicodeString> list;
        package.getRelationshipListTargetFromType(u("t"), source, list);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_TRUE(empty->fail());
    // An unmoved position shows that the part was not read again.
    EXPECT_EQ(badPosition, bad->tellg());
}

// r1 stands complete before the damage, yet the query throws instead of answering from what was
// read. Opening the package does not throw, as the part is not parsed until then.
TEST(OoxZipFile, MalformedRelationshipsRaiseTheParserError)
{
    PackageBuilder b;
    b.add("_rels/.rels",
          kRelsHead + std::string("<Relationship Id=\"r1\" Type=\"t\" Target=\"x\"/><oops"));
    OoxZipFile package;
    package.open(b.openStream(), true);
    EXPECT_THROW(package.getRelationshipTargetFromId(u("r1"), nullptr, false), ZtError);
}

// Both archives use the same source and id, so a relationship left over from the first would
// answer "one" after the second open.
TEST(OoxZipFile, ReopeningForgetsTheCaches)
{
    PackageBuilder first, second;
    first.add("_rels/.rels",
              kRelsHead + std::string("<Relationship Id=\"r1\" Type=\"t\" Target=\"one\"/>"
                                      "</Relationships>"));
    second.add("_rels/.rels",
               kRelsHead + std::string("<Relationship Id=\"r1\" Type=\"t\" Target=\"two\"/>"
                                       "</Relationships>"));
    OoxZipFile package;
    package.open(first.openStream(), true);
    // This query is needed: it fills the cache that the next open has to empty.
    EXPECT_EQ("one", utf8(package.getRelationshipTargetFromId(u("r1"), nullptr, false)));
    package.open(second.openStream(), true);
    EXPECT_EQ("two", utf8(package.getRelationshipTargetFromId(u("r1"), nullptr, false)));
}

// Parts named as cut: each once, in the order first named, as first named
// (an object naming a part the document read too does not make it one).
TEST(OoxZipFile, CutPartsAreNamedEachOnceAsFirstNamed)
{
    // Never opened: the notes do not depend on an archive.
    OoxZipFile package;
    const char* const notes[][2] = {{"word/a.xml", "own"},    {"word/o.bin", "object"},
                                    {"word/a.xml", "object"}, {"word/b.xml", "own"},
                                    {"word/o.bin", "own"},    {"word/b.xml", "own"}};
    for (const auto& n : notes)
        package.noteCutPart(u(n[0]), std::string(n[1]) == "object");
    // Turned into text so that one comparison checks names, flags and order, and a failure prints
    // them readably.
    std::vector<std::string> named;
    for (const OoxZipFile::CutPart& p : package.getCutParts())
        named.push_back(utf8(p.name) + (p.embedded ? " object" : " own"));
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((std::vector<std::string>{"word/a.xml own", "word/o.bin object", "word/b.xml own"}),
              named);
}

} // namespace

TEST(OoxZipFile, ARelationshipHoldsItsTextsOnceAndNoMore)
{
    // A package of 100,000 objects, each naming a part of its own, held
    // some 150 MB: each relationship kept its type apart, and every text
    // (type, target) in a string with room for a quarter and 128
    // characters more. Each type is now held once, and each target in a
    // string of its length.
    const int count = 20000;
    std::string rels = kRelsHead;
    // Ids and targets all differ while the type is the same throughout, so a type stored per
    // relationship would show in the total.
    for (int i = 0; i < count; ++i)
        rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kT +
                "oleObject\" Target=\"embeddings/oleObject" + std::to_string(i) + ".bin\"/>";
    rels += "</Relationships>";
    PackageBuilder b;
    b.add("word/document.xml", "<w:document/>");
    b.add("word/_rels/document.xml.rels", rels);
    OoxZipFile package;
    package.open(b.openStream(), true);
    ZtZipFileEntry* document = package.getFileEntry(u("word/document.xml"));
    ASSERT_NE(nullptr, document);
    // Taken after the package is open and the entry found, so the archive itself is not counted.
    // The query below is the first for this source and parses the whole part.
    const int64_t before = qftest::bytesInUse();
    EXPECT_EQ("word/embeddings/oleObject0.bin",
              utf8(package.getRelationshipTargetFromId(u("rId0"), document, true)));
    // An average over all relationships: the limit of 640 bytes allows 12,800,000 for the 20,000.
    const int64_t each = (qftest::bytesInUse() - before) / count;
    // Its two map entries and the target twice (as written and resolved).
    EXPECT_LT(each, 640);
    // The last one is asked for to show that the measured reading reached the end of the part.
    EXPECT_EQ("word/embeddings/oleObject19999.bin",
              utf8(package.getRelationshipTargetFromId(u("rId19999"), document, true)));
    std::vector<UnicodeString> list;
    package.getRelationshipListTargetFromType(u((std::string(kT) + "oleObject").c_str()), document,
                                              list);
    ASSERT_EQ(static_cast<size_t>(count), list.size());
    // The list keeps the order of the part, so index 7 holds the target of rId7, as written and
    // without "word/".
    EXPECT_EQ("embeddings/oleObject7.bin", utf8(list[7]));
}
