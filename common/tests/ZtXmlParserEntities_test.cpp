/*
 * Checks how the XML parser resolves entity and character references, from the built-in name
 * tables to declarations in a document's DTD. Most cases wrap a document string in a Doc, set
 * features and error recording before open(), then compare the event string from trace() and the
 * recorded codes. Where no callback is installed, errors arrive as a thrown ZtError instead. Other
 * cases drive ZtXmlParserImpl directly to reuse one parser for several inputs or to save and
 * restore its entity maps. The last group replaces the process-wide URI resolver, so it must be
 * put back when the test ends.
 */
#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ZtMemStream.h"
#include "ZtUri.h"
#include "ZtXmlTables.h"

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

TEST(ZtXmlParserEntities, TableCounts)
{
    EXPECT_EQ(253, kXhtmlEntityRowCount);
    EXPECT_EQ(2125, kHtml5EntityRowCount);
    // The MathML size checked below agrees with the HTML5 rows less these names plus the empty
    // one: 2125 - 38 + 1 = 2088. A change to either table has to keep the three numbers in step.
    EXPECT_EQ(38, kMathMLExcludedNameCount);
    EXPECT_EQ(61, kXmlParserMessageCount);
    int two = 0;
    // A row whose second value is zero stands for one code point, so only the nonzero ones are
    // pairs.
    for (int i = 0; i < kHtml5EntityRowCount; ++i)
        two += kHtml5EntityRows[i].second != 0;
    EXPECT_EQ(93, two);
    // Map size equal to row count also proves that no name occurs twice, since a duplicate key
    // would leave the map smaller than its table.
    EXPECT_EQ(253u, ZtXmlParserImpl::initXhtmlEntityMap()->size());
    EXPECT_EQ(2125u, ZtXmlParserImpl::initHtml5EntityMap()->size());
    // The MathML table also has one entry with an empty name.
    EXPECT_EQ(2088u, ZtXmlParserImpl::initMathMLEntityMap()->size());
    EXPECT_EQ(0u, ZtXmlParserImpl::initMathMLEntityMap()->count(u("AMP")));
    EXPECT_EQ(1u, ZtXmlParserImpl::initHtml5EntityMap()->count(u("AMP")));
    // One code point, or two.
    EXPECT_EQ("\xC2\xA0", utf8(ZtXmlParserImpl::initXhtmlEntityMap()->at(u("nbsp"))));
    // The same name differs by table: lang is U+2329 in the XHTML map but U+27E8 in the HTML5 map,
    // so one cannot stand in for the other.
    EXPECT_EQ("\xE2\x8C\xA9", utf8(ZtXmlParserImpl::initXhtmlEntityMap()->at(u("lang"))));
    EXPECT_EQ("\xE2\x9F\xA8", utf8(ZtXmlParserImpl::initHtml5EntityMap()->at(u("lang"))));
    // A pair: a plain "<" followed by the combining character U+20D2.
    EXPECT_EQ("<\xE2\x83\x92", utf8(ZtXmlParserImpl::initHtml5EntityMap()->at(u("nvlt"))));
    EXPECT_EQ(ZtXmlParserImpl::initHtml5EntityMap()->at(u("nvlt")),
              ZtXmlParserImpl::initMathMLEntityMap()->at(u("nvlt")));
}

// Eight threads ask for the map at the same time and must all receive the same address. The
// pointers are compared only after every join, when each slot has been stored.
TEST(ZtXmlParserEntities, TablesAreBuiltOnce)
{
    std::vector<std::thread> threads;
    std::atomic<const void*> seen[8];
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = ZtXmlParserImpl::initHtml5EntityMap(); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(seen[0].load(), seen[i].load());
}

// Adjacent replacement texts join into one text event, so three references give T(&<x). Markup
// inside an entity splits them again: T(1) comes before S(b).
TEST(ZtXmlParserEntities, PredefinedAndDeclared)
{
    // The document's own amp does not replace the predefined one.
    EXPECT_EQ("S(r) T(&<x) E(r) END",
              traceOf("<!DOCTYPE r [<!ENTITY amp 'AMP'><!ENTITY e 'x'>]><r>&amp;&lt;&e;</r>"));
    // The first declaration counts; an entity's markup is parsed in place.
    EXPECT_EQ(
        "S(r) T(1) S(b) T(z) E(b) E(r) END",
        traceOf(
            "<!DOCTYPE r [<!ENTITY e '1'><!ENTITY e '2'><!ENTITY m '<b>z</b>'>]><r>&e;&m;</r>"));
}

TEST(ZtXmlParserEntities, DefineReplacementText)
{
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    std::istringstream a("<r>&gt;</r>");
    p->setInput(a, UnicodeString(), UnicodeString());
    // The definition has to follow setInput, which can rebuild the entity map and would then drop
    // it.
    p->defineEntityReplacementText(ZtName(ZtNAME_gt), u("G"));
    EXPECT_EQ("S(r) T(G) E(r) END", trace(*p, false));
    // A redefined predefined entity survives the reset (the map still has
    // five entries), an added one does not.
    std::istringstream b("<r>&gt;</r>");
    p->setInput(b, UnicodeString(), UnicodeString());
    EXPECT_EQ("S(r) T(G) E(r) END", trace(*p, false));
    std::istringstream c("<r>&x;&gt;</r>");
    p->setInput(c, UnicodeString(), UnicodeString());
    p->defineEntityReplacementText(ZtName(u("x")), u("X"));
    EXPECT_EQ("S(r) T(XG) E(r) END", trace(*p, false));
    // The added x made six entries, so this setInput goes back to the five predefined ones. That
    // also undoes the earlier change of gt, which gives ">" again instead of "G".
    std::istringstream e("<r>&gt;</r>");
    p->setInput(e, UnicodeString(), UnicodeString());
    EXPECT_EQ("S(r) T(>) E(r) END", trace(*p, false));
    EXPECT_EQ(5u, p->getEntityMaps().generalEntities.size());
}

TEST(ZtXmlParserEntities, TablesOfDocumentKinds)
{
    Doc xhtml("<html xmlns='http://www.w3.org/1999/xhtml'>&nbsp;</html>");
    // The parser type is set before open() so that nbsp is known in this document; the plain XML
    // document after it gets error 515 for the same reference.
    xhtml.parser->setParserType(ZtName(ZtNAME_xhtml), ZtName(ZtNAME_html));
    xhtml.open();
    EXPECT_EQ("S(html) T(\xC2\xA0) E(html) END", trace(*xhtml.parser, false));
    Doc xml("<r>&nbsp;</r>");
    xml.recordErrors();
    xml.open();
    trace(*xml.parser, false);
    EXPECT_EQ(std::vector<unsigned short>{515}, xml.codes());
    // A MathML island brings its entities and takes them away again.
    Doc math("<r><m:math xmlns:m='http://www.w3.org/1998/Math/MathML'>&alpha;</m:math>&alpha;</r>");
    math.recordErrors();
    math.open();
    EXPECT_EQ("S(r) S(math) T(\xCE\xB1) E(math) E(r) END", trace(*math.parser, false));
    // Exactly one error: the alpha inside the island resolves, the one after its end tag does not.
    EXPECT_EQ(std::vector<unsigned short>{515}, math.codes());
    EXPECT_FALSE(math.parser->getEntityMaps().mathMLEntitiesAdded);
    // ... unless DTDs are ignored.
    Doc ignored("<r><m:math xmlns:m='http://www.w3.org/1998/Math/MathML'>&alpha;</m:math></r>");
    ignored.parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, true);
    ignored.recordErrors();
    ignored.open();
    trace(*ignored.parser, false);
    EXPECT_EQ(std::vector<unsigned short>{515}, ignored.codes());
    // A MathML document element.
    EXPECT_EQ("S(math) T(\xCE\xB1) E(math) END",
              traceOf("<math xmlns='http://www.w3.org/1998/Math/MathML'>&alpha;</math>"));
}

// A snapshot is restored through a reference to the caller's pointer, which is set to null
// afterwards, so it cannot be restored twice by way of that variable. Restoring from a null
// pointer is accepted and does nothing visible.
TEST(ZtXmlParserEntities, Snapshots)
{
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    const void* none = nullptr;
    p->recoverEntityMaps(none);
    EXPECT_EQ(nullptr, none);
    const void* saved = p->saveEntityMaps();
    p->addMathMLEntities();
    EXPECT_TRUE(p->getEntityMaps().mathMLEntitiesAdded);
    EXPECT_GT(p->getEntityMaps().generalEntities.size(), 2000u);
    p->recoverEntityMaps(saved);
    EXPECT_EQ(nullptr, saved);
    EXPECT_FALSE(p->getEntityMaps().mathMLEntitiesAdded);
    EXPECT_EQ(5u, p->getEntityMaps().generalEntities.size());
}

// ---- Safety ------------------------------------------------------------------------------

double secondsOf(const std::function<void()>& f)
{
    // A steady clock keeps the measured span independent of changes to the system time.
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds a short document whose full expansion would be enormous. Each entity from l1 to l9 names
// the one before it ten times, so l9 stands for 10^9 copies of "lol", or three billion characters.
// Declaring from l0 upwards means that each reference names an entity already declared.
std::string billionLaughs()
{
    std::string doc = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
    for (int i = 1; i < 10; ++i) {
        doc += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            doc += "&l" + std::to_string(i - 1) + ";";
        doc += "'>";
    }
    return doc + "]><r>&l9;</r>";
}

// Returns the code of the error that ended the parse, or 0 if the document ended normally. The
// result 1 means that a million events passed with neither, which keeps a runaway parse from
// hanging the test.
unsigned short thrownCode(const std::string& doc, bool tokens = false)
{
    Doc d(doc);
    d.open();
    try {
        for (int i = 0; i < 1000000; ++i) {
            if ((tokens ? d.parser->nextToken() : d.parser->next()) == ZtXmlParser::END_DOCUMENT)
                return 0;
        }
    } catch (const ZtError& e) {
        return e.getErrorCode();
    }
    return 1;
}

TEST(ZtXmlParserEntities, ExpansionIsBounded)
{
    // Each case ends with the bound's error, without a callback and with one
    // that lets parsing go on. (Bounds on time are the benchmark's business;
    // these only must not hang.)
    const std::string cases[] = {
        billionLaughs(),
        "<!DOCTYPE r [<!ENTITY a '&a;'>]><r>&a;</r>",
        "<!DOCTYPE r [<!ENTITY a 'x&b;'><!ENTITY b '&a;y'>]><r>&a;</r>",
        "<!DOCTYPE r [<!ENTITY a '&a;'>]><r v='&a;'/>",
        "<!DOCTYPE r [<!ENTITY % p '%p;'> %p;]><r/>",
    };
    for (const std::string& doc : cases) {
        // Without a callback a reference to an entity not declared yet
        // already ends the parse at the declaration.
        unsigned short code = thrownCode(doc);
        EXPECT_TRUE(code == 184 || code == 158) << doc;
        Doc d(doc);
        d.recordErrors();
        d.open();
        double s = secondsOf([&] { trace(*d.parser, false, 100000); });
        // With a callback the bound must still be reported, and the parser must then reach the end
        // of the document rather than keep expanding.
        EXPECT_TRUE(d.hasCode(184)) << doc;
        EXPECT_LT(s, 60.0);
        EXPECT_EQ(ZtXmlParser::END_DOCUMENT, d.parser->getEventType()) << doc;
    }
    // Deep but finite nesting of distinct entities is fine up to the cap.
    std::string deep = "<!DOCTYPE r [<!ENTITY e0 'x'>";
    // Each entity names only its predecessor, so e19 passes through twenty entities to reach a
    // single "x". The second reference shows that the first one's nesting has been released.
    for (int i = 1; i < 20; ++i)
        deep += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    EXPECT_EQ("S(r) T(xx) E(r) END", traceOf(deep + "]><r>&e19;&e19;</r>"));
    // Many references one after the other are no nesting.
    std::string many = "<r>";
    for (int i = 0; i < 100; ++i)
        many += "&amp;";
    EXPECT_EQ("S(r) T(" + std::string(100, '&') + ") E(r) END", traceOf(many + "</r>"));
    // The same holds inside an attribute value. The hundred decoded "<" characters are data there
    // and open no tag.
    std::string attribute = "<r v='";
    for (int i = 0; i < 100; ++i)
        attribute += "&lt;";
    Doc a(attribute + "'/>");
    a.open();
    a.parser->next();
    EXPECT_EQ(std::string(100, '<'), utf8(a.parser->getAttributeValue(0)));
}

TEST(ZtXmlParserEntities, AReferenceInTextIsOverBeforeTheSameInAnAttributeAfterIt)
{
    // A spreadsheet writer that spells every quote as &quot; names it in
    // a cell's text and again in a formula attribute further on; an
    // expansion read to its end is no nesting for the next one.
    const struct {
        const char* doc;
        const char* value;
    } cases[] = {
        {"<r>say &quot;hi&quot;<x v='of:=&quot;q&quot;'/></r>", "of:=\"q\""},
        {"<r>&apos;<x v='&apos;'/></r>", "'"},
        {"<r>&amp;<x v='a&amp;b'/></r>", "a&b"},
        {"<r>&lt;<x v='&lt;'/></r>", "<"},
        {"<!DOCTYPE r [<!ENTITY co 'ACME'>]><r>&co;<x v='&co; Ltd'/></r>", "ACME Ltd"},
        {"<r><x v='&quot;'/>&quot;<x v='&quot;&quot;'/></r>", "\"\""},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        d.open();
        std::string value;
        try {
            // Twenty events are more than these documents need; the limit only stops a parser that
            // never reports the end.
            for (int i = 0; i < 20; ++i) {
                ZtXmlParser::EventType t = d.parser->next();
                if (t == ZtXmlParser::END_DOCUMENT)
                    break;
                // A later attribute overwrites an earlier one, so the last case expects the value
                // of its second x element, two quotes, and not the single quote of the first.
                if (t == ZtXmlParser::START_TAG && d.parser->getAttributeCount() > 0)
                    value = utf8(d.parser->getAttributeValue(0));
            }
        } catch (const ZtError& e) {
            // The error is noted as a failure instead of leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << c.doc << ": error " << e.getErrorCode();
        }
        EXPECT_EQ(c.value, value) << c.doc;
    }
}

TEST(ZtXmlParserEntities, CharacterReferencesSaturate)
{
    // In 32 bits 0x100000041 would wrap to 0x41, the letter A, which is why T(A) is ruled out
    // below. The decimal number exceeds 64 bits as well, 0x110000 is one past the last code point,
    // and XML does not allow character 0.
    const char* cases[] = {"<r>&#x100000041;</r>",
                           "<r>&#1234567890123456789012345678901234567890;</r>",
                           "<r>&#x110000;</r>", "<r>&#0;</r>", "<r v='&#x100000041;'/>"};
    for (const char* doc : cases) {
        Doc d(doc);
        d.recordErrors();
        d.open();
        std::string t = trace(*d.parser, false);
        EXPECT_EQ(std::vector<unsigned short>{179}, d.codes()) << doc;
        EXPECT_EQ(std::string::npos, t.find("T(A)")) << doc;
        EXPECT_EQ(179, thrownCode(doc)) << doc;
    }
    Doc d("<r>&#x100000041;</r>");
    d.recordErrors();
    d.open();
    trace(*d.parser, false);
    // The message quotes the reference as it was written, not the number it was reduced to.
    EXPECT_EQ("Invalid Unicode character: &#x100000041;", utf8(d.errors[0].getRawMessage()));
}

// Records every resource the URI layer is asked for.
class RecordingResolver : public ZtUriReferenceResolver2
{
public:
    // Answers each request itself with the same eight letters, so no network is touched; returning
    // 1 tells the URI layer that the content has been supplied. The length leaves out the
    // terminating null.
    int resolve(const UChar* uri, int (*write)(int, const char*, void*), void* context) override
    {
        requests.push_back(utf8(UnicodeString(uri)));
        const char text[] = "EXTERNAL";
        write(static_cast<int>(sizeof text - 1), text, context);
        return 1;
    }
    std::vector<std::string> requests;
};

// Restores the previous resolver in its destructor, so a failed ASSERT that returns early from the
// test still puts it back.
struct ResolverScope {
    explicit ResolverScope(RecordingResolver* r) : previous(ZtUri::setUriReferenceResolver2(r)) {}
    ~ResolverScope() { ZtUri::setUriReferenceResolver2(previous); }
    ZtUriReferenceResolver2* previous;
};

TEST(ZtXmlParserEntities, ExternalEntitiesNeedOptIn)
{
    const std::string doc = "<!DOCTYPE r [<!ENTITY e SYSTEM 'http://example.invalid/e.xml'>"
                            "<!ENTITY % p SYSTEM 'http://example.invalid/p.dtd'> %p;"
                            "<!ENTITY i 'in'>]><r>&e;&i;</r>";
    RecordingResolver resolver;
    // Declared after the resolver and therefore destroyed before it, so the URI layer is never
    // left holding a pointer to a dead object.
    ResolverScope scope(&resolver);
    {
        // The package libraries' features: nothing outside is read.
        Doc d(doc);
        d.parser->setFeature(ZtXmlParser::FEATURE_IGNORE_DTD, true);
        d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
        d.open();
        EXPECT_EQ("S(r) T(in) E(r) END", trace(*d.parser, false));
        EXPECT_TRUE(resolver.requests.empty());
        // The refused entity expands to nothing and does not stop the parse; it leaves one warning
        // in the queue. The second popError shows that skipping the parameter entity queued none.
        ZtError warning;
        ASSERT_TRUE(d.parser->popError(warning));
        EXPECT_EQ(516, warning.getErrorCode());
        EXPECT_EQ(0, utf8(warning.getRawMessage())
                         .find("External entity is not allowed: '<!ENTITY e ... "
                               "\"http://example.invalid/e.xml\"'."));
        EXPECT_FALSE(d.parser->popError(warning));
    }
    {
        // Feature 9 alone keeps the external parameter entity out as well.
        Doc d(doc);
        d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
        d.open();
        EXPECT_EQ("S(r) T(in) E(r) END", trace(*d.parser, false));
        EXPECT_TRUE(resolver.requests.empty());
    }
    {
        // A caller that opts in gets them read.
        Doc d(doc);
        d.open();
        EXPECT_EQ("S(r) T(EXTERNALin) E(r) END", trace(*d.parser, false));
        // The parameter entity is fetched while the DTD is read, but e only when the text refers
        // to it, so p.dtd comes first although e is declared first. The letters returned for p.dtd
        // declare nothing and do not show in the text.
        EXPECT_EQ((std::vector<std::string>{"http://example.invalid/p.dtd",
                                            "http://example.invalid/e.xml"}),
                  resolver.requests);
    }
}

} // namespace
