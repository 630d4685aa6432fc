// A part whose XML breaks (a writer closed an element with another's tag),
// in every XML-based filter: the text read before the break is kept, the
// call answers 3002 (a damaged file), and the error callback and the log
// say which part broke and where.
#include "PackageBuilder.h"
#include "vyr_comm.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::TempDir;
using qftest::textInfo;

namespace {

const std::string kShared = QF_SHARED_FIXTURES;
const std::string kOdf = QF_ODF_FIXTURES;

struct Report {
    int code;
    int level;
    std::string tag;
    std::string message;
};

std::vector<Report> g_reports;

int record(LDVYR_OLEERR* e)
{
    g_reports.push_back({e->ErrCode, e->LevNum, e->DtctResult, VYR_TextCutMessage(e)});
    return 0;
}

struct Case {
    const char* lib;
    const char* file; // in ooxodf_shared/tests/fixtures (make_damaged.py)
    const char* tag;
    const char* part;
    const char* logTag;
    std::string text; // the document's text up to the break
};

// The break follows the first paragraph, row, shape or frame of one part
// (make_damaged.py); the documents' other parts are whole. Each text is
// its document's text without what comes after the break in that part.
const std::vector<Case>& cases()
{
    static const std::vector<Case> kCases = {
        {"docx2016", "damaged.docx", "docx", "word/document.xml", "dcx", "Document Title\n"},
        // The sheet's header and footer follow its cells in the part.
        {"xlsx", "damaged.xlsx", "xlsx", "xl/worksheets/sheet1.xml", "xlx",
         "\"Sales\"\n\"Item\",\"Amount\",\"Date\"\n\n\"Notes\"\n\"\"\n\"Page \"\n\"Second "
         "sheet\"\n\n"},
        // Slide 1 loses its body text; slide 2 and the notes are parts of
        // their own.
        {"pptx2013", "damaged.pptx", "pptx", "ppt/slides/slide1.xml", "ptx",
         "<footer>\n<header>\n<footer>\n<date/time>\nFirst slide title\nSecond slide "
         "text\nSpeaker note one\n"},
        // Page 1 keeps its first shape; the comments and the other pages are
        // parts of their own.
        {"vsd2013", "damaged.vsdx", "vsdx", "visio/pages/page1.xml", "vsdx",
         "Front\nHL\n\nHR\n\nPlain text\nA comment\nEarlier comment\n2024-01-02\n\nAA\nAnn "
         "AuthorLater comment\n\nAA\nAnn "
         "AuthorFC\n\nOther\nHL\n\nHR\n\nThirdFC\n\nBack\nHL\n\nHR\n\n"
         "BackgroundFC\n\n"},
        {"odt", "damaged.odt", "odt", "content.xml", "odt", "Heading One"},
        {"ods", "damaged.ods", "ods", "content.xml", "ods", "Q1\n\"a\",\"b\""},
        {"odp", "damaged.odp", "odp", "content.xml", "odp", "Slide one title\nSlide one body"},
    };
    return kCases;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(XmlDamage, TheTextBeforeTheBreakIsKeptAndTheDamageTold)
{
    for (const Case& c : cases()) {
        g_reports.clear();
        TempDir dir;
        const std::string out = dir.file("out.txt");
        const std::string src = kShared + "/" + c.file;
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
        EXPECT_EQ(3002, plugin(c.lib).getText(src.c_str(), out.c_str(), &ti, nullptr, record))
            << c.file;
        ASSERT_TRUE(qftest::fileExists(out)) << c.file;
        EXPECT_EQ(c.text, plain(qftest::readFile(out))) << c.file;
        const std::string where = std::string("Part ") + c.part + " is damaged at line 2, column ";
        ASSERT_EQ(1u, g_reports.size()) << c.file;
        const Report& r = g_reports[0];
        EXPECT_EQ(3002, r.code) << c.file;
        EXPECT_EQ(0, r.level) << c.file;
        EXPECT_EQ(c.tag, r.tag) << c.file;
        EXPECT_TRUE(startsWith(r.message, where)) << r.message;
        EXPECT_NE(std::string::npos,
                  r.message.find(": End tag 'broken' does not match the start tag '"))
            << r.message;
        EXPECT_NE(std::string::npos, r.message.find(". The text before the damage is kept."))
            << r.message;
        const std::string log = qftest::readFile(out + "." + c.logTag + ".log");
        EXPECT_NE(std::string::npos, log.find(r.message + "\r\n")) << c.file << "\n" << log;
    }
}

TEST(XmlDamage, AStreamKeepsTheTextBeforeTheBreakToo)
{
    for (const Case& c : cases()) {
        g_reports.clear();
        std::ostringstream os;
        const std::string src = kShared + "/" + c.file;
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(3002, plugin(c.lib).getTextStream(src.c_str(), &os, &ti, nullptr, record))
            << c.file;
        EXPECT_EQ(c.text, plain(os.str())) << c.file;
        EXPECT_EQ(1u, g_reports.size()) << c.file;
    }
}

TEST(XmlDamage, ABreakBeforeAnyTextLeavesNoOutput)
{
    // The content breaks before the first heading of the document.
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string src = kShared + "/first.odt";
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, record));
    EXPECT_FALSE(qftest::fileExists(out));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(3002, g_reports[0].code);
    EXPECT_TRUE(startsWith(g_reports[0].message, "Part content.xml is damaged at line 2, column "))
        << g_reports[0].message;
    EXPECT_NE(std::string::npos, g_reports[0].message.find(". No text comes before it."))
        << g_reports[0].message;
    // Without a callback the answer is the same.
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
}

TEST(XmlDamage, AnAbiWordTextWhoseCommentBreaksItsHeading)
{
    // AbiWord closes the comment it opened in a heading with the heading's
    // end tag (make_producers.py): the headings and paragraphs before it,
    // and the heading's own words and the comment's author and date, are
    // what was read.
    g_reports.clear();
    Result r = extract("odt", kOdf + "/abiword_damaged.odt", textInfo(), nullptr, record);
    EXPECT_EQ(3002, r.status);
    EXPECT_EQ("Minutes of the meeting\nThe committee met on Monday.\nThree members sent their "
              "apologies.\nBudget\nThe budget was approved without changes.\nNext steps Ann "
              "1900-00-00",
              plain(r.bytes));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ("Part content.xml is damaged at line 19, column 190: End tag 'text:h' does not "
              "match the start tag 'office:annotation'. The text before the damage is kept.",
              g_reports[0].message);
}

TEST(XmlDamage, TheReasonQuotesLittleOfTheDocument)
{
    // The parser's reason names what it met: a name of 20,000 characters
    // is quoted in part.
    const std::string content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:"
        "1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text><text:p>kept</text:p><text:p :" +
        std::string(20000, 'a') + "=\"1\"/></office:text></office:body></office:document-content>";
    TempDir dir;
    const std::string src =
        dir.write("long.odt", packagetest::PackageBuilder()
                                  .add("mimetype", "application/vnd.oasis.opendocument.text")
                                  .add("content.xml", content)
                                  .bytes());
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
    EXPECT_EQ("kept", plain(qftest::readFile(out)));
    const std::string log = qftest::readFile(out + ".odt.log");
    const size_t at = log.find("Part content.xml is damaged at line 1, column ");
    ASSERT_NE(std::string::npos, at) << log.substr(0, 1000);
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_LT(line.size(), 400u) << line;
    EXPECT_NE(std::string::npos, line.find("aaa... The text before the damage is kept.")) << line;
}

} // namespace
