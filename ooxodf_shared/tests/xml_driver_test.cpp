// The drivers of the XML-based filters as a host meets them: the status
// table, output removal, the size limit, the log and page counts.
#include "xml_plugin.h"

#include "ZipBuilder.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace xmltest;
using qftest::TempDir;
using qftest::textInfo;

namespace {

const std::string kOdf = QF_ODF_FIXTURES;
const std::string kDocx = QF_DOCX_FIXTURES;

// One document and the name of the driver that reads it; lib points to a string literal, so
// nothing has to free it.
struct Doc {
    const char* lib;
    std::string path;
};

// One document for each driver, used by the tests that loop over them all. A replacement must hold
// enough text to run into a ten-byte limit, and its first character must lie below U+0100, because
// the size-limit and UTF-16 tests depend on both.
std::vector<Doc> documents()
{
    return {{"docx2016", kDocx + "/word.docx"},
            {"odt", kOdf + "/basic.odt"},
            {"ods", kOdf + "/sheets.ods"},
            {"odp", kOdf + "/slides.odp"}};
}

// Logging is switched on so that the absence of a log means something: the path is refused before
// either file is created.
TEST(XmlDriver, EmptyInputPathIs21WithoutLogOrOutput)
{
    for (const Doc& d : documents()) {
        TempDir dir;
        std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
        EXPECT_EQ(21, plugin(d.lib).getText("", out.c_str(), &ti, nullptr, nullptr)) << d.lib;
        // A null input path gets the same answer as an empty one.
        EXPECT_EQ(21, plugin(d.lib).getText(nullptr, out.c_str(), &ti, nullptr, nullptr)) << d.lib;
        // The folder is new for each document, so a count of zero covers the output file and the
        // log in one check.
        EXPECT_EQ(0, dir.count()) << d.lib;
    }
}

TEST(XmlDriver, NoOutputPathAndNoStream)
{
    // The OOXML driver answers a missing stream as a failed write, the ODF
    // drivers as an output that cannot be opened.
    for (const Doc& d : documents()) {
        TEXTINFO_V5 ti = textInfo();
        // The two calls must agree within a driver: a null output path and a null stream give the
        // same status, 24 for docx2016 and 23 for the three ODF drivers.
        int expected = std::string(d.lib) == "docx2016" ? 24 : 23;
        EXPECT_EQ(expected, plugin(d.lib).getText(d.path.c_str(), nullptr, &ti, nullptr, nullptr))
            << d.lib;
        EXPECT_EQ(expected,
                  plugin(d.lib).getTextStream(d.path.c_str(), nullptr, &ti, nullptr, nullptr))
            << d.lib;
    }
}

// Text that turns out empty is a status of its own, and the caller finds no empty output file left
// behind. One OOXML and one ODF document stand for the two families.
TEST(XmlDriver, NoTextIs3003AndRemovesTheOutput)
{
    Result docx = extract("docx2016", kDocx + "/empty.docx", textInfo());
    EXPECT_EQ(3003, docx.status);
    EXPECT_FALSE(docx.exists);
    Result odt = extract("odt", kOdf + "/notext.odt", textInfo());
    EXPECT_EQ(3003, odt.status);
    EXPECT_FALSE(odt.exists);
}

TEST(XmlDriver, SizeLimitKeepsAtMostSizeBytes)
{
    for (const Doc& d : documents()) {
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
        // The limit counts bytes of output, not characters, which is why the result is measured
        // with bytes.size().
        ti.Size = 10;
        Result r = extract(d.lib, d.path, ti);
        // Reaching the limit has its own status, but unlike the no-text case the output file
        // stays. The lower bound of more than three bytes matters because a UTF-8 byte-order mark
        // alone is three bytes long: a file holding just that mark would not pass.
        EXPECT_EQ(3005, r.status) << d.lib;
        EXPECT_TRUE(r.exists) << d.lib;
        EXPECT_LE(r.bytes.size(), 10u) << d.lib;
        EXPECT_GT(r.bytes.size(), 3u) << d.lib;
    }
}

TEST(XmlDriver, UnknownOutputSetIs1003)
{
    for (const Doc& d : documents()) {
        // The document itself is good, so the status can come from the output set alone, and no
        // output file may remain.
        Result r = extract(d.lib, d.path, textInfo("BOGUS"));
        EXPECT_EQ(1003, r.status) << d.lib;
        EXPECT_FALSE(r.exists) << d.lib;
    }
}

TEST(XmlDriver, MalformedContentIsNamedInTheLog)
{
    // A damaged file: the log says where. The sheet (without a name) was
    // entered before the break: its label line is the text read. The
    // content ends after the break, inside its document element: the rest
    // of it is missing.
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    std::string src = kOdf + "/broken.ods";
    // The status reports the damage although the output file is kept, so a caller must not take
    // 3002 to mean that nothing was written.
    EXPECT_EQ(3002, plugin("ods").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
    EXPECT_EQ("\n", plain(qftest::readFile(out)));
    // The log lies beside the output: its name is the whole output path with a driver suffix
    // added, here out.txt.ods.log.
    std::string log = qftest::readFile(out + ".ods.log");
    EXPECT_NE(std::string::npos, log.find("Start GetTextContent(to File) in vyr_txods.dll.\r\n"));
    // The message is checked in two pieces around the column number, so the test fixes the part,
    // the line and the reason but not the exact column.
    EXPECT_NE(std::string::npos, log.find("Part content.xml is damaged at line 1, column ")) << log;
    EXPECT_NE(std::string::npos, log.find(": End tag 'office:body' does not match the start tag "
                                          "'table:table'. The text before the damage is "
                                          "kept.\r\n"))
        << log;
}

TEST(XmlDriver, SuccessfulRunLogsThreeLines)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    std::string src = kDocx + "/word.docx";
    ASSERT_EQ(0, plugin("docx2016").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
    // The suffix for docx2016 is .dcx.log, which cannot be derived from the driver name or the
    // file extension.
    std::string log = qftest::readFile(out + ".dcx.log");
    // The offsets of the three lines are kept so that their order can be compared: start, then
    // parse, then completion. The footnote line further down is looked for without regard to its
    // place.
    size_t start = log.find("Start GetTextContent(to File) in vyr_txdocx.\r\n");
    size_t parse = log.find("parse ");
    size_t done = log.find("Text extraction was completed normally.\r\n");
    EXPECT_NE(std::string::npos, start) << log;
    EXPECT_LT(start, parse);
    EXPECT_LT(parse, done);
    EXPECT_NE(std::string::npos, log.find("Get FootNote Text completed\r\n"));
}

TEST(XmlDriver, PageZeroReturnsTheCount)
{
    // The page number goes in and comes back through the same variable: zero going in asks for the
    // number of pages, which replaces it.
    int page = 0;
    Result ods = extractPage("ods", kOdf + "/sheets.ods", &page, textInfo());
    EXPECT_EQ(0, ods.status);
    EXPECT_EQ(2, page);
    // The first call left 2 here. Without the reset the next call would ask for page 2 instead of
    // the count.
    page = 0;
    Result odp = extractPage("odp", kOdf + "/slides.odp", &page, textInfo());
    EXPECT_EQ(0, odp.status);
    EXPECT_EQ(3, page);
    // A page number other than zero is a request for that page and comes back unchanged, not
    // replaced by the count of 3.
    page = 2;
    odp = extractPage("odp", kOdf + "/slides.odp", &page, textInfo());
    EXPECT_EQ(2, page);
}

TEST(XmlDriver, StreamOutputAndUtf16)
{
    for (const Doc& d : documents()) {
        Result file = extract(d.lib, d.path, textInfo());
        Result stream = extractStream(d.lib, d.path, textInfo());
        EXPECT_EQ(0, stream.status) << d.lib;
        // The comparison covers the raw bytes, so the file and stream routes must agree on
        // everything they write, not just on the text.
        EXPECT_EQ(file.bytes, stream.bytes) << d.lib;
        // UTF-16 names the output set while bBigEndian picks the byte order, so both have to be
        // set for this case.
        TEXTINFO_V5 ti = textInfo("UTF-16");
        ti.bBigEndian = 1;
        Result be = extract(d.lib, d.path, ti);
        ASSERT_EQ(0, be.status) << d.lib;
        // An assertion that ends the test, because the lines below index into the first bytes and
        // would read past the end of a shorter result.
        ASSERT_GE(be.bytes.size(), 4u);
        // A big-endian byte-order mark, then the first character.
        EXPECT_EQ("\xFE\xFF", be.bytes.substr(0, 2)) << d.lib;
        // Big-endian order puts the high byte first: the letter A, U+0041, is stored as 00 41, so
        // the byte after the two-byte mark is zero.
        EXPECT_EQ('\0', be.bytes[2]) << d.lib;
    }
}

TEST(XmlDriver, HostileXmlNeverReachesTheOutput)
{
    for (const Doc& d :
         std::vector<Doc>{{"docx2016", kDocx + "/hostile.docx"}, {"odt", kOdf + "/hostile.odt"}}) {
        Result r = extract(d.lib, d.path, textInfo());
        EXPECT_EQ(0, r.status) << d.lib;
        std::string text = plain(r.bytes);
        // The document's own text must come first, which also shows that the later checks do not
        // pass merely because the output is empty.
        EXPECT_EQ(0u, text.find("safe\n")) << d.lib;
        // A Unix password file usually has an entry beginning with root:, so this string in the
        // output would mean a local file had been read into the text.
        EXPECT_EQ(std::string::npos, text.find("root:")) << d.lib;
        std::string host = qftest::readFile("/etc/hostname");
        // The line end is stripped because the name could appear in the middle of a line, where a
        // search for the name plus its line end would miss it.
        while (!host.empty() && (host.back() == '\n' || host.back() == '\r'))
            host.pop_back();
        // Searching for an empty string succeeds at offset 0, so without this condition the check
        // would fail on a machine that gives no host name.
        if (!host.empty()) {
            EXPECT_EQ(std::string::npos, text.find(host)) << d.lib;
        }
    }
}

// A package whose main part is named in parts, each with data of its own,
// or all of them leading to one copy of it (shared).
std::string packageOf(const std::vector<std::pair<std::string, std::string>>& head,
                      const std::vector<std::string>& parts, const std::string& main, bool shared)
{
    ziptest::ZipBuilder builder;
    // The head members go in first and in the order given. The ODF package format wants mimetype
    // as the first member, so the order of the head list matters.
    for (const auto& member : head)
        builder.add(member.first, member.second);
    // Shared parts are handed over together with one body, while the others are added one by one,
    // each with its own copy. Both forms have the same member names and the same decoded content.
    if (shared) {
        builder.addShared(parts, main);
    } else {
        for (const std::string& name : parts)
            builder.add(name, main, true);
    }
    return builder.bytes();
}

TEST(XmlDriver, APartSharingItsDataWithAnotherIs3007AndRemovesTheOutput)
{
    // Members whose headers lead to one body decode the same bytes once per
    // member (a 3 MB presentation of 1,000 such slides decoded to
    // gigabytes): the package does not decode them and the call answers as
    // for a part that does not decode.
    const std::string docxMain =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>shared</w:t></w:r></w:p></w:body>"
        "</w:document>";
    const std::vector<std::pair<std::string, std::string>> docxHead = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
         "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"}};
    const std::string odtContent =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:"
        "opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:"
        "text:1.0\"><office:body><office:text><text:p>shared</text:p></office:text></office:body>"
        "</office:document-content>";
    // The ODF package needs no content types or relationships for this test; the driver finds
    // content.xml by its fixed name.
    const std::vector<std::pair<std::string, std::string>> odtHead = {
        {"mimetype", "application/vnd.oasis.opendocument.text"}};
    TempDir dir;
    // Both rounds build packages from the same names and markup and differ only in the sharing, so
    // the second round proves that 3007 is not caused by the content. The extra parts simply
    // repeat the main markup, because what counts is that several members exist.
    for (bool shared : {true, false}) {
        const std::string docx =
            packageOf(docxHead, {"word/document.xml", "word/header1.xml", "word/header2.xml"},
                      docxMain, shared);
        const std::string odt =
            packageOf(odtHead, {"content.xml", "styles.xml"}, odtContent, shared);
        for (const Doc& d : std::vector<Doc>{{"docx2016", dir.write("p.docx", docx)},
                                             {"odt", dir.write("p.odt", odt)}}) {
            Result r = extract(d.lib, d.path, textInfo());
            if (shared) {
                EXPECT_EQ(3007, r.status) << d.lib;
                EXPECT_FALSE(r.exists) << d.lib;
            } else {
                // The same parts, each with data of its own, read as ever.
                EXPECT_EQ(0, r.status) << d.lib;
                EXPECT_NE(std::string::npos, plain(r.bytes).find("shared")) << d.lib;
            }
        }
    }
}

// A content part cut where it inflates past its declared size keeps the
// text written before the cut: the call then ends as a finished one does,
// the page count handed back included (the sheets or slides begun).
TEST(XmlDriver, AContentPartCutInTheSecondPageKeepsTheTextAndCountsThePages)
{
    // Declares the prefixes of both kinds, table for sheets and draw for slides, so that the two
    // cases can share it. It leaves office:body open for tail to close.
    const std::string head =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:"
        "opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:"
        "text:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body>";
    const std::string tail = "</office:body></office:document-content>";
    // Each helper returns one complete page, so joining two of them gives a document whose page
    // count is known to be two.
    auto sheet = [](const char* name, const char* text) {
        return std::string("<table:table table:name=\"") + name +
               "\"><table:table-row><table:table-cell><text:p>" + text +
               "</text:p></table:table-cell></table:table-row></table:table>";
    };
    auto slide = [](const char* text) {
        return std::string("<draw:page><draw:frame><draw:text-box><text:p>") + text +
               "</text:p></draw:text-box></draw:frame></draw:page>";
    };
    const struct {
        const char* lib;
        const char* mime;
        std::string content;
    } cases[] = {
        {"ods", "spreadsheet",
         head + "<office:spreadsheet>" + sheet("S1", "Alpha") + sheet("S2", "Bravo") +
             "</office:spreadsheet>" + tail},
        {"odp", "presentation",
         head + "<office:presentation>" + slide("Alpha") + slide("Bravo") +
             "</office:presentation>" + tail},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // find gives the offset of the B, and adding 2 puts the declared end after "Br". The first
        // page is then complete, and the second has begun but is not closed.
        SCOPED_TRACE(c.lib);
        // Declared to end within the second page's text.
        const uint32_t declared = static_cast<uint32_t>(c.content.find("Bravo") + 2);
        // The compressed data holds the whole content and only the declared size is smaller, so
        // the cut happens while inflating and not because input is missing.
        ziptest::ZipBuilder zip;
        zip.add("mimetype", std::string("application/vnd.oasis.opendocument.") + c.mime)
            .addDeflated("content.xml", ziptest::deflateRaw(c.content), declared);
        const std::string path = dir.write(std::string("cut.") + c.lib, zip.bytes());
        // Zero asks for the page count, and the second page has to be counted although its end is
        // never reached.
        int page = 0;
        Result r = extractPage(c.lib, path, &page, textInfo());
        // Here the cut is not reported as damage, unlike the mismatched tag in broken.ods, which
        // gives 3002. The test requires the text of the first page and leaves open how much of the
        // second comes out.
        EXPECT_EQ(0, r.status);
        EXPECT_NE(std::string::npos, plain(r.bytes).find("Alpha")) << r.bytes;
        EXPECT_EQ(2, page);
    }
}

// The reports of text cut a call made: "tag code: message".
std::vector<std::string> g_cutReports;
// The callback receives nothing but the report, so what it learns goes into a list at file level.
// Each extraction that uses it must clear that list first, or reports from an earlier one would be
// counted again.
int recordCut(LDVYR_OLEERR* e)
{
    // The message is built for QF_TEXT_CUT alone. A report with another code is still recorded
    // with its number and an empty message, so it shows up as a difference in the comparison.
    g_cutReports.push_back(std::string(e->DtctResult) + " " + std::to_string(e->ErrCode) + ": " +
                           (e->ErrCode == QF_TEXT_CUT ? VYR_TextCutMessage(e) : ""));
    return 1;
}

// Markup past the parser's budgets (one start tag of more attributes than
// the open elements may keep, more new names than an input may add) is
// left out of the tree, but the text around it is read as ever, and the
// caller hears of the cut once per part.
TEST(XmlDriver, MarkupPastTheBudgetsIsToldAndTheTextAfterItComesOut)
{
    // The attributes are numbered because XML does not allow the same name twice in one tag. The
    // first string holds 40,000 for a single element. The second holds 20,000 and is put on two
    // nested elements, which again makes 40,000 open at once but with only 20,000 different names.
    std::string attributes, half;
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    for (int i = 0; i < 20000; ++i)
        half += " a" + std::to_string(i) + "=\"1\"";
    // Empty elements n0 to n69999, each with a new name and none with an attribute, so this shape
    // strains the budget for names and not the one for attributes.
    std::string names;
    for (int i = 0; i < 70000; ++i)
        names += "<n" + std::to_string(i) + "/>";
    // The start and end put a paragraph before and after the oversized markup, so the test can
    // tell whether reading goes on past it.
    const std::string docxStart =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>before</w:t></w:r></w:p>";
    const std::string docxEnd =
        "<w:p><w:r><w:t>after</w:t></w:r></w:p></w:body></w:document>";
    const std::string odtStart =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:"
        "opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:"
        "text:1.0\"><office:body><office:text><text:p>before</text:p>";
    const std::string odtEnd = "<text:p>after</text:p></office:text></office:body>"
                               "</office:document-content>";
    // Each shape is written once per format, with the word "within" in the paragraph that carries
    // the excess. The text must survive although part of the markup around it is dropped.
    const struct {
        const char* label;
        std::string docxMiddle, odtMiddle;
    } shapes[] = {
        {"attributes", "<w:p" + attributes + "><w:r><w:t>within</w:t></w:r></w:p>",
         "<text:p" + attributes + ">within</text:p>"},
        {"names", "<w:p><w:r><w:t>within</w:t></w:r>" + names + "</w:p>",
         "<text:p>within" + names + "</text:p>"},
        // The open elements keep their attributes together.
        {"attributes on the path",
         "<w:p" + half + "><w:r" +
             half + "><w:t>within</w:t></w:r></w:p>",
         "<text:p" + half + "><text:span" +
             half + ">within</text:span></text:p>"},
    };
    const std::vector<std::pair<std::string, std::string>> docxHead = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
         "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"}};
    TempDir dir;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.label);
        ziptest::ZipBuilder docx;
        for (const auto& member : docxHead)
            docx.add(member.first, member.second);
        // The package is built again for each shape, while the head members stay the same.
        docx.add("word/document.xml", docxStart + shape.docxMiddle + docxEnd, true);
        ziptest::ZipBuilder odt;
        odt.add("mimetype", "application/vnd.oasis.opendocument.text")
            .add("content.xml", odtStart + shape.odtMiddle + odtEnd, true);
        // The tag is the name the driver puts in its reports, and it can differ from lib: docx2016
        // reports as docx. The part is the member name expected in the message.
        const struct {
            const char* lib;
            const char* tag;
            std::string path;
            const char* part;
        } docs[] = {
            {"docx2016", "docx", dir.write("m.docx", docx.bytes()), "word/document.xml"},
            {"odt", "odt", dir.write("m.odt", odt.bytes()), "content.xml"},
        };
        for (const auto& d : docs) {
            SCOPED_TRACE(d.lib);
            // Cleared before each extraction, so the comparison below sees the reports of this
            // document alone.
            g_cutReports.clear();
            Result r = extract(d.lib, d.path, textInfo(), nullptr, recordCut);
            // Leaving markup out does not change the status: the call succeeds, and the callback
            // is the way the caller learns of the cut.
            EXPECT_EQ(0, r.status);
            const std::string text = plain(r.bytes);
            EXPECT_EQ(0u, text.find("before\n")) << text;
            EXPECT_NE(std::string::npos, text.find("within")) << text;
            EXPECT_NE(std::string::npos, text.find("after\n")) << text;
            // Comparing the whole list, not searching in it, fixes the number of reports as well:
            // exactly one, however many thousand attributes or names were left out.
            EXPECT_EQ(std::vector<std::string>{std::string(d.tag) + " 3008: Part " + d.part +
                                               " of the package holds more attributes or names "
                                               "than are kept: those past the budget were left "
                                               "out."},
                      g_cutReports);
        }
    }
    // A document within the budgets hears of nothing.
    g_cutReports.clear();
    Result r = extract("docx2016", kDocx + "/word.docx", textInfo(), nullptr, recordCut);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::vector<std::string>(), g_cutReports);
}

} // namespace
