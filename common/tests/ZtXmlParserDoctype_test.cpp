#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "ZtUri.h"

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// Records every resource the URI layer is asked for and lets the layer
// open it itself (files only in these tests).
class RecordingResolver : public ZtUriReferenceResolver2
{
public:
    RecordingResolver() : m_previous(ZtUri::setUriReferenceResolver2(this)) {}
    ~RecordingResolver() override { ZtUri::setUriReferenceResolver2(m_previous); }

    int resolve(const UChar* uri, int (*)(int, const char*, void*), void*) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_requests.push_back(utf8(UnicodeString(uri)));
        return 0;
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requests;
    }
    size_t count(const std::string& uri)
    {
        size_t n = 0;
        for (const std::string& r : requests())
            n += r == uri;
        return n;
    }

private:
    ZtUriReferenceResolver2* m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// A private folder of DTD files. Its name is new for each test, so the
// process-wide cache of DTDs never holds one of its files beforehand.
class DtdFolder
{
public:
    DtdFolder()
    {
        char name[] = "/tmp/zt-dtd-XXXXXX";
        if (mkdtemp(name))
            m_path = name;
    }
    ~DtdFolder()
    {
        for (const std::string& f : m_files)
            unlink((m_path + "/" + f).c_str());
        rmdir(m_path.c_str());
    }
    // Writes the file and answers its file URI.
    std::string write(const std::string& name, const std::string& content)
    {
        std::ofstream out(m_path + "/" + name, std::ios::binary | std::ios::trunc);
        out << content;
        m_files.push_back(name);
        return uri(name);
    }
    std::string uri(const std::string& name) const { return "file://" + m_path + "/" + name; }
    std::string base() const { return "file://" + m_path + "/"; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

Recorded parse(const std::string& doc, const std::string& base = std::string(),
               std::initializer_list<ZtXmlParser::Feature> features = {})
{
    Doc d(doc);
    for (ZtXmlParser::Feature f : features)
        d.parser->setFeature(f, true);
    return traceRecorded(d, base);
}

int thrownCode(const std::string& doc)
{
    Doc d(doc);
    return xmltest::thrownCode(d);
}

TEST(ZtXmlParserDoctype, KnownIdentifiersReadNothing)
{
    RecordingResolver resolver;
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        // HTML 4.01 selects the XHTML table, with or without its URL.
        {"<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01//EN'><html><p>&nbsp;</p></html>",
         "S(html) S(body) S(p) T(\xC2\xA0) E(p) E(body) E(html) END"},
        {"<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN' "
         "'http://www.w3.org/TR/html4/strict.dtd'><html><p>&nbsp;</p></html>",
         "S(html) S(body) S(p) T(\xC2\xA0) E(p) E(body) E(html) END"},
        // XHTML 1.0 Strict: the W3C URL is never fetched.
        {"<?xml version='1.0'?><!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
         "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>"
         "<html xmlns='http://www.w3.org/1999/xhtml'><p>&nbsp;&eacute;</p></html>",
         "S(html) S(p) T(\xC2\xA0\xC3\xA9) E(p) E(html) END"},
        {"<!DOCTYPE math PUBLIC '-//W3C//DTD MathML 2.0//EN' "
         "'http://www.w3.org/Math/DTD/mathml2/mathml2.dtd'><math>&alpha;</math>",
         "S(math) T(\xCE\xB1) E(math) END"},
    };
    for (const auto& c : cases) {
        Recorded r = parse(c.doc);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_TRUE(r.codes.empty()) << c.doc;
    }
    EXPECT_TRUE(resolver.requests().empty());

    // The SVG public identifier declares the SVG and XLink namespaces for
    // a document that declares neither; with external resources refused its
    // DTD is not read.
    Doc svg("<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
            "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
            "<svg><g><a xlink:href='#x'/></g></svg>");
    svg.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    svg.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/2000/svg", utf8(svg.parser->getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/2000/svg", utf8(svg.parser->getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::START_TAG, svg.parser->next());
    EXPECT_EQ("http://www.w3.org/1999/xlink",
              utf8(svg.parser->getAttributeNamespace(0).toString()));
    EXPECT_TRUE(resolver.requests().empty());
}

TEST(ZtXmlParserDoctype, KeywordAndSubsetErrors)
{
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned short> codes;
    } cases[] = {
        {"<!doctype html><p/>", "S(p/) E(p) END", {}},
        {"<!doctype HTML><p/>", "S(p/) E(p) END", {}},
        {"<!doctype svg><r/>", "T(>) S(r/) E(r) END", {170, 142}},
        // A ">" inside a comment, a processing instruction or a quoted
        // value of the internal subset does not end the declaration.
        {"<!DOCTYPE r [<!-- a > b --><?pi a > b?><!ENTITY a 'x>y'>]><r>&a;</r>",
         "S(r) T(x>y) E(r) END",
         {}},
        {"<!DOCTYPE r [%undefined;]><r/>", "S(r/) E(r) END", {514}},
        // The first declaration of a name counts.
        {"<!DOCTYPE r [<!ENTITY a 'one'><!ENTITY a 'two'>]><r>&a;</r>", "S(r) T(one) E(r) END", {}},
    };
    for (const auto& c : cases) {
        Recorded r = parse(c.doc);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_EQ(c.codes, r.codes) << c.doc;
    }
    EXPECT_EQ(157, thrownCode("<!DOCTYPE r [%undefined;]><r/>"));
    // With the DTD ignored no table is added, but the internal subset
    // still counts.
    Recorded ignored = parse("<!DOCTYPE math PUBLIC '-//W3C//DTD MathML 2.0//EN' "
                             "'http://www.w3.org/Math/DTD/mathml2/mathml2.dtd' "
                             "[<!ENTITY own 'mine'>]><math>&own;&alpha;</math>",
                             std::string(), {ZtXmlParser::FEATURE_IGNORE_DTD});
    EXPECT_EQ("S(math) T(mine) E(math) END", ignored.events);
    EXPECT_EQ(std::vector<unsigned short>{515}, ignored.codes);
}

TEST(ZtXmlParserDoctype, ExternalDtdOnOptIn)
{
    DtdFolder folder;
    RecordingResolver resolver;
    std::string dtd =
        folder.write("ents.dtd", "<?xml version='1.0' encoding='UTF-8'?>\n"
                                 "<!-- entities > of the test -->\n"
                                 "<!ENTITY a 'external a'>\n<!ENTITY b 'external b'>\n"
                                 "<!ENTITY % local 'INCLUDE'>\n"
                                 "<![IGNORE[ <!ENTITY h 'hidden'> ]]>\n"
                                 "<![ IGNORE [ <!ENTITY h2 'hidden'> ]]>\n"
                                 "<![%local;[ <!ENTITY i 'included'> ]]>\n"
                                 "<!ELEMENT r ANY><!ATTLIST r v CDATA #IMPLIED>\n"
                                 "%undefined;\n"
                                 "<!ENTITY % more SYSTEM 'more.dtd'>\n%more;\n");
    folder.write("more.dtd", "<!ENTITY m 'from more'>");
    const std::string doc =
        "<!DOCTYPE r SYSTEM '" + dtd + "' [<!ENTITY a 'internal a'>]><r>&a;|&b;|&i;|&m;</r>";
    // Internal declarations beat the external ones; the IGNORE sections
    // hide theirs, the INCLUDE section does not; the DTD's own external
    // parameter entity is read relative to the DTD.
    Recorded r = parse(doc);
    EXPECT_EQ("S(r) T(internal a|external b|included|from more) E(r) END", r.events);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_EQ(1u, resolver.count(dtd));
    EXPECT_EQ(1u, resolver.count(folder.uri("more.dtd")));
    Recorded hidden = parse("<!DOCTYPE r SYSTEM '" + dtd + "'><r>&h;&h2;</r>");
    EXPECT_EQ((std::vector<unsigned short>{515, 515}), hidden.codes);

    // The same DTD is not fetched again, by this document or another that
    // names it relative to its base.
    EXPECT_EQ("S(r) T(external a) E(r) END",
              parse("<!DOCTYPE r SYSTEM 'ents.dtd'><r>&a;</r>", folder.base()).events);
    EXPECT_EQ(1u, resolver.count(dtd));
    EXPECT_EQ(1u, resolver.count(folder.uri("more.dtd")));

    // Refused: nothing is read, the internal subset still counts.
    std::string unread = folder.write("unread.dtd", "<!ENTITY u 'read'>");
    for (ZtXmlParser::Feature f :
         {ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, ZtXmlParser::FEATURE_IGNORE_DTD}) {
        Recorded refused =
            parse("<!DOCTYPE r SYSTEM '" + unread + "' [<!ENTITY i 'in'><!ENTITY % p SYSTEM '" +
                      unread + "'>%p;]><r>&i;&u;</r>",
                  std::string(), {f});
        EXPECT_EQ("S(r) T(in) E(r) END", refused.events);
        EXPECT_EQ(std::vector<unsigned short>{515}, refused.codes);
    }
    EXPECT_EQ(0u, resolver.count(unread));
}

TEST(ZtXmlParserDoctype, ExternalDtdErrors)
{
    DtdFolder folder;
    std::string missing = folder.uri("missing.dtd");
    const std::string doc = "<!DOCTYPE r SYSTEM '" + missing + "' [<!ENTITY i 'in'>]><r>&i;</r>";
    // Without feature 3 the error leaves the call that read the
    // declaration, even with a callback installed; the callback then takes
    // the later reports again.
    Doc d(doc + "<late/>");
    d.recordErrors();
    d.open();
    try {
        d.parser->nextToken();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(67, e.getErrorCode());
    }
    EXPECT_TRUE(d.errors.empty());
    trace(*d.parser, true);
    EXPECT_FALSE(d.errors.empty());
    // With it the declaration completes without the DTD.
    Recorded ignored = parse(doc, std::string(), {ZtXmlParser::FEATURE_IGNORE_EXTERNAL_DTD_ERRORS});
    EXPECT_EQ("S(r) T(in) E(r) END", ignored.events);
    EXPECT_TRUE(ignored.codes.empty());

    // A text declaration without version is an error of the DTD: it is not
    // used, and a DTD that failed is not cached.
    std::string broken = folder.write("broken.dtd", "<?xml encoding='UTF-8'?><!ENTITY e 'e'>");
    const std::string uses = "<!DOCTYPE r SYSTEM '" + broken + "'><r>&e;</r>";
    EXPECT_EQ(162, thrownCode(uses));
    Recorded dropped =
        parse(uses, std::string(), {ZtXmlParser::FEATURE_IGNORE_EXTERNAL_DTD_ERRORS});
    EXPECT_EQ(std::vector<unsigned short>{515}, dropped.codes);
    folder.write("broken.dtd", "<?xml version='1.0' encoding='UTF-8'?><!ENTITY e 'mended'>");
    EXPECT_EQ("S(r) T(mended) E(r) END", parse(uses).events);

    // A fatal error inside the DTD ends its reading the same way; so do
    // parameter entities that expand themselves, or name their own DTD.
    std::string bad = folder.write("bad.dtd", "<!ENTITY x 'unterminated");
    EXPECT_EQ(154, thrownCode("<!DOCTYPE r SYSTEM '" + bad + "'><r/>"));
    std::string loop = folder.write("loop.dtd", "<!ENTITY % a '%b;'><!ENTITY % b '%a;'>%a;");
    EXPECT_EQ(184, thrownCode("<!DOCTYPE r SYSTEM '" + loop + "'><r/>"));
    std::string self = folder.write("self.dtd", "<!ENTITY % s SYSTEM 'self.dtd'>%s;");
    EXPECT_EQ(184, thrownCode("<!DOCTYPE r SYSTEM '" + self + "'><r/>"));
}

TEST(ZtXmlParserDoctype, SharedCacheAcrossThreads)
{
    DtdFolder folder;
    RecordingResolver resolver;
    std::string dtd = folder.write("shared.dtd", "<!ENTITY s 'shared'><!ENTITY % p 'x'>");
    const std::string doc = "<!DOCTYPE r SYSTEM '" + dtd + "'><r>&s;</r>";
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                Doc d(doc);
                d.open();
                seen[i] += trace(*d.parser, false) + ";";
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    const std::string expected = "S(r) T(shared) E(r) END;";
    for (const std::string& s : seen)
        EXPECT_EQ(expected + expected + expected + expected + expected, s);
    // Concurrent first readers may each read it; every later one takes the
    // cache.
    EXPECT_LE(resolver.count(dtd), seen.size());
    size_t before = resolver.count(dtd);
    parse(doc);
    EXPECT_EQ(before, resolver.count(dtd));
}

} // namespace
