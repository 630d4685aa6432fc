// xml_parser_bench: pull-parsing throughput of the XML parser with next(),
// as the package readers use it (every text and attribute value fetched).
//
//   xml_parser_bench [FILE.xml] [RUNS]
//
// Without a file, a spreadsheet content part of about 20 MB is built in
// memory, row for row in the form LibreOffice writes (namespace
// declarations on the root, rows of cells with value attributes and text
// paragraphs). A real one is made with, for example,
//   soffice --headless --convert-to ods big.csv && unzip big.ods content.xml
// The document is parsed from memory through a ZtStrStream; the best
// of RUNS (default 5) wall-clock times is reported, beside a plain pass over
// the same bytes through the stream buffer for scale.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ZtStreamBuf.h"
#include "ZtXmlParser.h"
#include "ZtXmlUtil.h"
#include "bench_timing.h"

using namespace ZtCommonNS;

using qfbench::bestSeconds;

namespace {

const char* const kNamespaces[][2] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
    {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
};

std::string makeSpreadsheet(size_t bytes)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
    for (const auto& ns : kNamespaces)
        doc += std::string(" xmlns:") + ns[0] + "=\"" + ns[1] + "\"";
    doc += " office:version=\"1.3\"><office:body><office:spreadsheet><table:table "
           "table:name=\"Sheet1\">";
    unsigned seed = 1;
    for (int row = 0; doc.size() < bytes; ++row) {
        seed = seed * 1103515245u + 12345u;
        std::string n = std::to_string(seed % 100000);
        std::string r = std::to_string(row);
        std::string day = std::to_string(10 + row % 18);
        doc += "<table:table-row table:style-name=\"ro1\">";
        doc += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
               "\" calcext:value-type=\"float\"><text:p>" + n + "</text:p></table:table-cell>";
        doc += "<table:table-cell office:value-type=\"string\" "
               "calcext:value-type=\"string\"><text:p>text " +
               r + "</text:p></table:table-cell>";
        doc += "<table:table-cell office:value-type=\"float\" office:value=\"0.5" + r.substr(0, 2) +
               "\" calcext:value-type=\"float\"><text:p>0.5" + r.substr(0, 2) +
               "</text:p></table:table-cell>";
        doc += "<table:table-cell office:value-type=\"string\" "
               "calcext:value-type=\"string\"><text:p>Stra\xC3\x9F"
               "e \xC3\xBC &amp; " +
               r + "</text:p></table:table-cell>";
        doc += "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-" + day +
               "\" calcext:value-type=\"date\"><text:p>2024-01-" + day +
               "</text:p></table:table-cell>";
        doc += "</table:table-row>\n";
    }
    doc += "</table:table></office:spreadsheet></office:body></office:document-content>";
    return doc;
}

struct Counts {
    long events = 0;
    long textUnits = 0;
    long attributeUnits = 0;
};

Counts parseOnce(const std::string& doc)
{
    ZtStrStream in(doc.data(), doc.data() + doc.size());
    ZtPtr<ZtXmlParser> parser = ZtXmlUtil::createXmlParser();
    parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    parser->setInput(in, UnicodeString(), UnicodeString());
    Counts c;
    for (;;) {
        ZtXmlParser::EventType t = parser->next();
        ++c.events;
        if (t == ZtXmlParser::END_DOCUMENT)
            break;
        if (t == ZtXmlParser::TEXT) {
            c.textUnits += parser->getText().length();
        } else if (t == ZtXmlParser::START_TAG) {
            int n = parser->getAttributeCount();
            for (int i = 0; i < n; ++i)
                c.attributeUnits += parser->getAttributeValue(i).length();
        }
    }
    return c;
}

long streamOnce(const std::string& doc)
{
    ZtStrStream in(doc.data(), doc.data() + doc.size());
    std::streambuf* sb = in.rdbuf();
    long sum = 0;
    for (int b = sb->sbumpc(); b != std::char_traits<char>::eof(); b = sb->sbumpc())
        sum += b;
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    std::string doc;
    if (argc > 1 && std::string(argv[1]) != "-") {
        std::ifstream f(argv[1], std::ios_base::binary);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        std::ostringstream s;
        s << f.rdbuf();
        doc = s.str();
    } else {
        doc = makeSpreadsheet(20 * 1000 * 1000);
    }
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    double mb = static_cast<double>(doc.size()) / 1e6;
    Counts counts;
    try {
        counts = parseOnce(doc); // warm-up, and the figures to print
    } catch (const ZtError& e) {
        std::string message;
        e.getMessage().toUTF8String(message);
        std::fprintf(stderr, "parse error: %s\n", message.c_str());
        return 1;
    }
    double parse = bestSeconds(runs, [&] { parseOnce(doc); });
    volatile long sink = 0;
    double plain = bestSeconds(runs, [&] { sink = sink + streamOnce(doc); });
    std::printf("document: %.1f MB, %ld events, %ld text units, %ld attribute units\n", mb,
                counts.events, counts.textUnits, counts.attributeUnits);
    std::printf("next():        %.3f s  %.1f MB/s\n", parse, mb / parse);
    std::printf("sbumpc() only: %.3f s  %.1f MB/s\n", plain, mb / plain);
    return 0;
}
