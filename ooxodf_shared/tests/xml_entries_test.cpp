// The entry family of the XML-based filter plug-ins, one matrix over the
// libraries: unsupported entries, storage entries and their error reports,
// the stream entries, embedded objects through the dispatcher.
#include "vyr_comm.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::TempDir;
using qftest::textInfo;

namespace {

// The build supplies the fixture folders as string macros, and each test joins a file name
// beginning with "/" onto one of these.
const std::string kOdf = QF_ODF_FIXTURES;
const std::string kDocx = QF_DOCX_FIXTURES;
const std::string kXlsx = QF_XLSX_FIXTURES;
const std::string kPptx = QF_PPTX_FIXTURES;
const std::string kVsdx = QF_VSDX_FIXTURES;
// These are the names plugin() is asked for, not always the tags the filters report: docx2016
// reports itself as "docx", so a test comparing tags has to map that one name.
const char* const kLibraries[] = {"docx2016", "odt", "ods", "odp"};

// The error callback is a plain function that is handed only the report, so what it records and
// what it answers live in globals. They outlast a test: one that passes recordReport and checks
// the result has to clear the list and set the answer first.
std::vector<LDVYR_OLEERR> g_reports;
int g_answer = 1;
int recordReport(LDVYR_OLEERR* e)
{
    // The report is copied whole because the assertions read it after the filter's call has
    // returned.
    g_reports.push_back(*e);
    // The return value matters to the filter: the storage test below shows that 0 turns a reported
    // 4003 into a status of 0, while 1 lets the code through.
    return g_answer;
}

// Builds the state a parent document passes down to an embedded one: the parent's output path and
// the nesting level that comes back in reports as LevNum.
FEN childFen(const std::string& outPath, int level)
{
    FEN fen;
    // Fields not set here, among them OutBytes and LogHandle, must start at zero: a test fills in
    // just the one it is about, and a leftover LogHandle would be taken for an open log.
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", outPath.c_str());
    fen.NestLevel = level;
    return fen;
}

// The page entries of these two filters must refuse with 2002 before they have any effect, so
// besides the status the test checks the page number, the output folder and the stream.
TEST(XmlEntries, DocxAndOdtPageEntriesAreUnsupported)
{
    for (const char* lib : {"docx2016", "odt"}) {
        const Plugin& p = plugin(lib);
        std::string src = std::string(lib) == "odt" ? kOdf + "/basic.odt" : kDocx + "/word.docx";
        TempDir dir;
        std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        int page = 0;
        EXPECT_EQ(2002, p.getPageText(src.c_str(), out.c_str(), &ti, &page, nullptr, nullptr));
        // A value other than 0 makes an overwritten page number show: if either later call reset
        // it, the check for 7 would fail.
        page = 7;
        EXPECT_EQ(2002,
                  p.getPageText1(src.c_str(), out.c_str(), &ti, &page, nullptr, "pw", nullptr));
        std::ostringstream os;
        EXPECT_EQ(2002, p.getPageTextStream(src.c_str(), &os, &ti, &page, nullptr, nullptr));
        EXPECT_EQ(7, page) << lib;
        EXPECT_EQ(0, dir.count()) << lib;
        EXPECT_TRUE(os.str().empty());
    }
}

// A storage holding no package must fail the same way in each library: status 4003 and exactly one
// report. One root serves all the calls, so a filter that closed or spoiled it would break the
// libraries after it.
TEST(XmlEntries, StorageWithoutPackageIs4003ReportedOnce)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen((kDocx + "/no_package.cfb").c_str());
    ASSERT_NE(nullptr, root);
    for (const char* lib : kLibraries) {
        const Plugin& p = plugin(lib);
        TempDir dir;
        // Level 2 is given so that the report's LevNum can be seen to come from here and not from
        // a default.
        FEN fen = childFen(dir.file("parent.txt"), 2);
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
        // The report is made either way, and the callback's answer decides the status: 1 gives
        // 4003, 0 gives 0.
        for (int answer : {1, 0}) {
            g_reports.clear();
            g_answer = answer;
            int status = p.getText2(root, nullptr, &ti, nullptr, &fen, recordReport);
            EXPECT_EQ(answer ? 4003 : 0, status) << lib;
            ASSERT_EQ(1u, g_reports.size()) << lib;
            EXPECT_EQ(4003, g_reports[0].ErrCode);
            EXPECT_EQ(2, g_reports[0].LevNum);
            std::string tag = std::string(lib) == "docx2016" ? "docx" : lib;
            EXPECT_EQ(tag, g_reports[0].DtctResult);
        }
        g_reports.clear();
        // The loop above ends with the answer 0, which has to be put back to 1 before a call that
        // is expected to return 4003.
        g_answer = 1;
        std::ostringstream os;
        EXPECT_EQ(4003, p.getText2Stream(root, &os, &ti, nullptr, &fen, recordReport)) << lib;
        EXPECT_EQ(1u, g_reports.size()) << lib;
    }
    VYR_2OLEclose(root);
}

TEST(XmlEntries, StorageWithPackage)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen((kDocx + "/in_storage.cfb").c_str());
    ASSERT_NE(nullptr, root);
    TempDir dir;
    FEN fen = childFen(dir.file("out.txt"), 1);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    // Cleared once for all the ODF calls that follow: their 4001 is a plain refusal, and none of
    // them may reach the callback.
    g_reports.clear();
    // The ODF filters do not convert packages held in a storage.
    for (const char* lib : {"odt", "ods", "odp"}) {
        EXPECT_EQ(4001, plugin(lib).getText2(root, nullptr, &ti, nullptr, &fen, recordReport));
        TempDir d2;
        // The file entry refuses too, although the odt filter converts this same basic.odt through
        // its password entries below, so the 4001 does not come from a damaged document.
        std::string out = d2.file("o.txt");
        EXPECT_EQ(4001, plugin(lib).getText5((kOdf + "/basic.odt").c_str(), out.c_str(), &ti,
                                             nullptr, &fen, recordReport));
    }
    EXPECT_TRUE(g_reports.empty());

    std::ostringstream os;
    EXPECT_EQ(0, plugin("docx2016").getText2Stream(root, &os, &ti, nullptr, &fen, recordReport));
    EXPECT_EQ(0u, plain(os.str()).find("a\tb\n"));

    // The file form writes a child output of its own beside the parent's.
    EXPECT_EQ(0, plugin("docx2016").getText2(root, nullptr, &ti, nullptr, &fen, recordReport));
    // No open file was passed, so the filter chose the child's name itself and the output has to
    // be looked up in the folder.
    std::string child = qftest::childOutput(dir.path());
    EXPECT_EQ(0u, plain(child).find("a\tb\n")) << child;
    VYR_2OLEclose(root);
}

TEST(XmlEntries, Text5ContinuesTheParentsByteCount)
{
    TempDir dir;
    std::string out = dir.file("child.txt");
    FEN fen = childFen(dir.file("parent.txt"), 1);
    // The count starts at a value other than zero to tell adding from overwriting: a child file of
    // 40 bytes must leave 140, not 40.
    fen.OutBytes = 100;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    ASSERT_EQ(0, plugin("docx2016")
                     .getText5((kDocx + "/fields.docx").c_str(), out.c_str(), &ti, nullptr, &fen,
                               nullptr));
    EXPECT_EQ(100 + static_cast<int64_t>(qftest::readFile(out).size()), fen.OutBytes);
}

// The fixtures open without a password, so giving one must change nothing: file output, stream
// output and property status have to match those of the entries without it.
TEST(XmlEntries, PasswordEntriesOfTheOdfFiltersRunTheDriver)
{
    for (const char* lib : {"odt", "ods", "odp"}) {
        const Plugin& p = plugin(lib);
        std::string src = kOdf + (std::string(lib) == "odt"   ? "/basic.odt"
                                  : std::string(lib) == "ods" ? "/sheets.ods"
                                                              : "/slides.odp");
        Result plainRun = extract(lib, src, textInfo());
        Result withPassword = extract(lib, src, textInfo(), "pw");
        EXPECT_EQ(0, withPassword.status) << lib;
        EXPECT_EQ(plainRun.bytes, withPassword.bytes) << lib;
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo();
        // The stream form takes the callback before the password.
        EXPECT_EQ(0, p.getText3Stream(src.c_str(), &os, &ti, nullptr, nullptr, "pw")) << lib;
        EXPECT_EQ(plainRun.bytes, os.str()) << lib;
        VYR_PROPERTY prop;
        // The plain entry's own status is the expected value, so the test asks for agreement
        // between the two entries and not for a particular code.
        int expected = p.getProperty(src.c_str(), &ti, &prop, nullptr);
        EXPECT_EQ(expected, p.getProperty1(src.c_str(), &ti, &prop, nullptr, "pw")) << lib;
    }
}

TEST(XmlEntries, ProtectedDocxIsPasswordProtected)
{
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile here.
    for (const char* password : {(const char*)nullptr, "secret", "wrong"}) {
        Result r = extract("docx2016", kDocx + "/protected.docx", textInfo(), password);
        EXPECT_EQ(3001, r.status);
        EXPECT_FALSE(r.exists);
    }
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(3001, plugin("docx2016")
                        .getProperty1((kDocx + "/protected.docx").c_str(), &ti, &prop, nullptr,
                                      "secret"));
}

TEST(XmlEntries, ProtectedDocxOpensWithItsPassword)
{
    // Encrypted (agile, password "pw") by another implementation from a
    // LibreOffice package.
    const std::string file = kDocx + "/../../../../ooxcommon/tests/fixtures/crypt/agile.docx";
    for (const char* password : {(const char*)nullptr, "", "wrong"}) {
        Result r = extract("docx2016", file, textInfo(), password);
        // Streaming a null char pointer is undefined, hence the substitute text for the case
        // without a password.
        EXPECT_EQ(3001, r.status) << (password ? password : "(none)");
        EXPECT_FALSE(r.exists);
    }
    Result r = extract("docx2016", file, textInfo(), "pw");
    EXPECT_EQ(0, r.status);
    // This looks at the raw bytes, so it also fixes the line ends as CR LF, and it searches
    // instead of comparing from the start, so bytes ahead of the heading do not matter.
    EXPECT_NE(std::string::npos, r.bytes.find("Heading one\r\nFirst paragraph.")) << r.bytes;
}

TEST(XmlEntries, ProtectedPackageCutOffMidwayFails)
{
    // The decryption breaks off after the package's first 4096 bytes: the
    // call fails and leaves no output.
    const std::string file = kDocx + "/../../../../ooxcommon/tests/fixtures/crypt/cut_midway.docx";
    Result r = extract("docx2016", file, textInfo(), "pw");
    EXPECT_EQ(3001, r.status);
    EXPECT_FALSE(r.exists);
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(3001, plugin("docx2016").getProperty1(file.c_str(), &ti, &prop, nullptr, "pw"));
}

// ---- embedded objects -----------------------------------------------------------------

class XmlEmbedded : public ::testing::Test
{
protected:
    // The variable belongs to the whole process, so TearDown removes it again; otherwise later
    // tests would load filters from this test's folder. setenv copies the string, so dir need not
    // outlive the call.
    void useFilters(const std::string& dir) { setenv("QUILLFRAME_FILTER_DIR", dir.c_str(), 1); }
    void TearDown() override { unsetenv("QUILLFRAME_FILTER_DIR"); }
};

TEST_F(XmlEmbedded, WorkbookPartReachesTheDispatcherAndIsAppended)
{
    useFilters(QF_XML_TEST_FILTERS);
    Result r = extract("docx2016", kDocx + "/embedded.docx",
                       textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
    ASSERT_EQ(0, r.status);
    std::string text = plain(r.bytes);
    // Body, the object's text (its byte-order mark dropped), the footnote
    // with the text box it holds.
    EXPECT_EQ("Before\n\nAfter\n[xlsx ", text.substr(0, 20)) << text;
    EXPECT_NE(std::string::npos, text.find(" bytes]\nNote\n\nNoteBox\n")) << text;
    // The object's text is joined in mid-document, where a byte-order mark of its own would end up
    // as a stray character.
    EXPECT_EQ(std::string::npos, text.find("\xEF\xBB\xBF")) << text;
}

// No embedding option is set here. With the same default options a file output leaves the object
// out, as RefusedOrIgnored shows, so the appending comes from the stream form itself.
TEST_F(XmlEmbedded, StreamOutputAlwaysAppendsObjects)
{
    useFilters(QF_XML_TEST_FILTERS);
    Result r = extractStream("docx2016", kDocx + "/embedded.docx", textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, plain(r.bytes).find("[xlsx ")) << r.bytes;
}

// An object that fails (here: no filter reads it, or nothing recognises
// it) is left out alone, with or without 0x8000: its code is reported once,
// with the engine tag, and answered by the call; the document's text stays,
// whether the objects' texts go into its output or into files of their own.
TEST_F(XmlEmbedded, FailingObjectFailsAlone)
{
    TempDir none; // no filter reads the workbook
    useFilters(none.path());
    const struct {
        const char* lib;
        std::string file;
        const char* tag;
        const char* text;
    } documents[] = {
        {"docx2016", kDocx + "/embedded.docx", "docx", "Before\n\nAfter\nNote\n\nNoteBox\n"},
        {"xlsx", kXlsx + "/ole.xlsx", "xlsx", "\"O\"\n1,2\n\n"},
        {"pptx2013", kPptx + "/ole.pptx", "pptx", "Body\n"},
        {"vsd2013", kVsdx + "/object.vsdx", "vsdx", "P\n\nText\n"},
    };
    for (const auto& d : documents) {
        // The four modes are 0x1000 with each combination of 0x4000 and 0x8000. The expected text
        // is the same in all of them because a failed object adds nothing to it.
        for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
            SCOPED_TRACE(std::string(d.lib) + " " + std::to_string(mode));
            g_reports.clear();
            g_answer = 1;
            Result r = extract(d.lib, d.file, textInfo("UTF-8", mode), nullptr, recordReport);
            // Only a caller that asked to go on after failures gets the
            // object's code back; any other gets the document's answer.
            EXPECT_EQ(mode & QF_OPT_GO_ON ? 4001 : 0, r.status);
            ASSERT_TRUE(r.exists);
            EXPECT_EQ(d.text, plain(r.bytes));
            ASSERT_EQ(1u, g_reports.size());
            EXPECT_EQ(4001, g_reports[0].ErrCode);
            // The tag names the format and not the library: pptx2013 reports "pptx" and vsd2013
            // reports "vsdx".
            EXPECT_STREQ(d.tag, g_reports[0].DtctResult);
        }
    }
}

// Two ways of not converting an object: refusing fails the whole document with 3004 and leaves no
// output, while the default options drop the object silently and still answer 0.
TEST_F(XmlEmbedded, RefusedOrIgnored)
{
    Result refused =
        extract("docx2016", kDocx + "/embedded.docx", textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(3004, refused.status);
    EXPECT_FALSE(refused.exists);
    Result ignored = extract("docx2016", kDocx + "/embedded.docx", textInfo());
    EXPECT_EQ(0, ignored.status);
    EXPECT_EQ("Before\n\nAfter\nNote\n\nNoteBox\n", plain(ignored.bytes));
}

} // namespace

namespace {

TEST(XmlEntries, StorageEntryWritesIntoTheParentsOpenFile)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen((kDocx + "/in_storage.cfb").c_str());
    ASSERT_NE(nullptr, root);
    TempDir dir;
    std::string parentOut = dir.file("out.txt");
    FILE* fp = std::fopen(parentOut.c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    // Seven bytes stand in for text the parent has already written; the offsets of 7 below depend
    // on the length of this string.
    std::fputs("parent;", fp);
    FEN fen = childFen(parentOut, 1);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(0, plugin("docx2016").getText2(root, fp, &ti, nullptr, &fen, nullptr));
    // The filter must leave the handle open, since the parent owns it. Closing it here also
    // flushes it, so that the file read back is complete.
    std::fclose(fp);
    VYR_2OLEclose(root);
    std::string bytes = qftest::readFile(parentOut);
    EXPECT_EQ(0u, bytes.find("parent;"));
    EXPECT_NE(std::string::npos, plain(bytes.substr(7)).find("a\tb\nP=7\n"));
    // Only the child's own bytes are counted: a file of 30 bytes in all must give 23.
    EXPECT_EQ(static_cast<int64_t>(bytes.size() - 7), fen.OutBytes);
}

TEST(XmlEntries, ChildLogsIntoTheParentsOpenLog)
{
    TempDir dir;
    std::string logPath = dir.file("parent.log");
    FILE* log = std::fopen(logPath.c_str(), "wb");
    ASSERT_NE(nullptr, log);
    FEN fen = childFen(dir.file("out.txt"), 1);
    // With a handle in the parent's state, the child has to write its log lines there, and the
    // test looks for its completion line in the parent's file.
    fen.LogHandle = log;
    std::string out = dir.file("child.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    EXPECT_EQ(0, plugin("docx2016")
                     .getText5((kDocx + "/fields.docx").c_str(), out.c_str(), &ti, nullptr, &fen,
                               nullptr));
    // The handle stays open: the parent still writes to it.
    EXPECT_EQ(0, std::fputs("parent goes on\n", log) < 0 ? 1 : 0);
    std::fclose(log);
    std::string text = qftest::readFile(logPath);
    EXPECT_NE(std::string::npos, text.find("Text extraction was completed normally.\r\n"));
    EXPECT_NE(std::string::npos, text.find("parent goes on"));
}

} // namespace
