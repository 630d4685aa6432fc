// xml_nesting_bench: the XML parser (next()) and the tree builder
// (ZtDocument::loadXml) over a document whose elements all nest inside one
// another, beside a flat document of the same elements and the same bytes.
// Parsing should be linear in the input whatever the nesting, so the nested
// times should stay within a small factor (3) of the flat ones. The same
// holds for one element carrying as many distinct attributes as the flat
// document has elements (each of those with one attribute).
//
//   xml_nesting_bench [ELEMENTS] [RUNS] [--plain]
//
// ELEMENTS (default 1,000,000) elements below the root; the best of RUNS
// (default 3) wall-clock times is reported. By default every element has
// a prefix and an attribute with a second prefix, both declared on the
// root, and every 1,000th level rebinds the first prefix and the default
// namespace; the attribute's prefix is resolved at the root however deep
// the element is. With --plain the elements are bare "<a>" without any
// namespace, the smallest nested document per level.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZtDocument.h"
#include "ZtError.h"
#include "ZtStreamBuf.h"
#include "ZtXmlParser.h"
#include "ZtXmlUtil.h"
#include "bench_timing.h"

using namespace ZtCommonNS;

using qfbench::bestSeconds;

namespace {

struct Shape {
    std::string root;   // the root's start tag
    std::string open;   // an element's start tag
    std::string close;  // its end tag
    std::string rebind; // an element's start tag that redeclares the bindings
};

Shape shapeOf(bool plain)
{
    if (plain)
        return {"<r>", "<a>", "</a>", "<a>"};
    return {"<r xmlns:p=\"urn:qf:bench:1\" xmlns:q=\"urn:qf:bench:q\" xmlns=\"urn:qf:bench:d\">",
            "<p:e q:a=\"1\">", "</p:e>",
            "<p:e xmlns:p=\"urn:qf:bench:2\" xmlns=\"urn:qf:bench:d2\" q:a=\"1\">"};
}

std::string makeNested(const Shape& s, long n)
{
    std::string doc = s.root;
    doc.reserve(s.root.size() + static_cast<size_t>(n) * (s.rebind.size() + s.close.size()) + 16);
    for (long i = 0; i < n; ++i)
        doc += i % 1000 == 999 ? s.rebind : s.open;
    doc += "x";
    for (long i = 0; i < n; ++i)
        doc += s.close;
    doc += "</r>";
    return doc;
}

// The same start and end tags and the same text, each element closed at once.
std::string makeFlat(const Shape& s, long n)
{
    std::string doc = s.root;
    doc.reserve(s.root.size() + static_cast<size_t>(n) * (s.rebind.size() + s.close.size()) + 16);
    for (long i = 0; i < n; ++i) {
        doc += i % 1000 == 999 ? s.rebind : s.open;
        doc += s.close;
    }
    doc += "x</r>";
    return doc;
}

// One element with n distinct attributes, beside makeFlatAttributes.
std::string makeWide(long n)
{
    std::string doc = "<r xmlns=\"urn:qf:bench:d\" xmlns:q=\"urn:qf:bench:q\"><e";
    for (long i = 0; i < n; ++i)
        doc += " q:a" + std::to_string(i) + "=\"1\"";
    return doc + "/></r>";
}

// n elements of one attribute each, named as the wide element's are.
std::string makeFlatAttributes(long n)
{
    std::string doc = "<r xmlns=\"urn:qf:bench:d\" xmlns:q=\"urn:qf:bench:q\">";
    for (long i = 0; i < n; ++i)
        doc += "<e q:a" + std::to_string(i) + "=\"1\"/>";
    return doc + "</r>";
}

long parseOnce(const std::string& doc)
{
    ZtStrStream in(doc.data(), doc.data() + doc.size());
    ZtPtr<ZtXmlParser> parser = ZtXmlUtil::createXmlParser();
    ZtXmlUtil::denyOutsideResources(parser.get());
    parser->setInput(in, UnicodeString(), UnicodeString());
    long starts = 0;
    for (;;) {
        ZtXmlParser::EventType t = parser->next();
        if (t == ZtXmlParser::END_DOCUMENT)
            break;
        if (t == ZtXmlParser::START_TAG) {
            ++starts;
            // What a reader asks of every element.
            if (parser->getNamespace().isEmpty() && parser->getAttributeCount() > 0)
                std::abort();
        }
    }
    return starts;
}

// The build alone, then the teardown of the tree with the document.
void buildOnce(const UnicodeString& doc, double& build, double& teardown)
{
    typedef std::chrono::steady_clock Clock;
    Clock::time_point t0 = Clock::now();
    ZtPtr<ZtDocument> document(new ZtDocument());
    ZtXmlUtil::denyOutsideResources(document.get());
    document->loadXml(doc, nullptr);
    Clock::time_point t1 = Clock::now();
    document = nullptr;
    Clock::time_point t2 = Clock::now();
    build = std::chrono::duration<double>(t1 - t0).count();
    teardown = std::chrono::duration<double>(t2 - t1).count();
}

struct Figures {
    double parse;
    double build;
    double teardown;
};

Figures measure(const std::string& doc, int runs)
{
    Figures f = {1e30, 1e30, 1e30};
    f.parse = bestSeconds(runs, [&] { parseOnce(doc); });
    UnicodeString text = UnicodeString::fromUTF8(doc);
    for (int i = 0; i < runs; ++i) {
        double build = 0, teardown = 0;
        buildOnce(text, build, teardown);
        f.build = std::min(f.build, build);
        f.teardown = std::min(f.teardown, teardown);
    }
    return f;
}

// Prints the figures of shape beside the flat ones; whether parsing and
// building stay within 3x of them.
bool report(const char* shape, const Figures& flat, const Figures& f)
{
    std::printf("                 flat       %-10s ratio\n", shape);
    std::printf("parser next():   %8.3f s %8.3f s %6.2f\n", flat.parse, f.parse,
                f.parse / flat.parse);
    std::printf("loadXml():       %8.3f s %8.3f s %6.2f\n", flat.build, f.build,
                f.build / flat.build);
    std::printf("tree teardown:   %8.3f s %8.3f s %6.2f\n", flat.teardown, f.teardown,
                f.teardown / flat.teardown);
    bool within = f.parse <= 3 * flat.parse && f.build <= 3 * flat.build;
    std::printf("%s within 3x of flat: %s\n", shape, within ? "yes" : "NO");
    return within;
}

} // namespace

int main(int argc, char** argv)
{
    long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bool plain = argc > 3 && std::strcmp(argv[3], "--plain") == 0;
    if (n < 1)
        n = 1;
    Shape shape = shapeOf(plain);
    std::string nested = makeNested(shape, n);
    std::string flat = makeFlat(shape, n);
    std::string wide = makeWide(n);
    std::string flatAttributes = makeFlatAttributes(n);
    Figures fn, ff, fw, fa;
    try {
        if (parseOnce(nested) != n + 1 || parseOnce(flat) != n + 1 || parseOnce(wide) != 2 ||
            parseOnce(flatAttributes) != n + 1) {
            std::fprintf(stderr, "unexpected element count\n");
            return 1;
        }
        ff = measure(flat, runs);
        fn = measure(nested, runs);
        fa = measure(flatAttributes, runs);
        fw = measure(wide, runs);
    } catch (const ZtError& e) {
        std::string message;
        e.getMessage().toUTF8String(message);
        std::fprintf(stderr, "parse error: %s\n", message.c_str());
        return 1;
    }
    std::printf("%ld elements (%s), %.1f MB each, best of %d\n", n,
                plain ? "plain" : "prefixed, rebound every 1,000 levels",
                static_cast<double>(nested.size()) / 1e6, runs);
    bool within = report("nested", ff, fn);
    std::printf("\n%ld attributes on one element beside %ld elements of one each, %.1f MB\n", n, n,
                static_cast<double>(wide.size()) / 1e6);
    bool wideWithin = report("attributes", fa, fw);
    return within && wideWithin ? 0 : 2;
}
