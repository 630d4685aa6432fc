// The three Works plug-ins through their exported entries, each loaded as
// the dispatcher loads it: cells and their layout, records, the limits,
// the statuses and the output rule, embedded objects (routed by the
// dispatcher to the stand-in Excel filter, which writes
// "[xls: Workbook <size> bytes]").
#include "filter_test_support.h"
#include "vyr_comm.h"
#include "vyr_txif.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace qftest;

namespace {

using Plugin = LoadedPlugin;

// Loaded on first use and kept for the rest of the run, so the tests share one handle instead of
// loading the plug-in again.
const Plugin& wks()
{
    static Plugin p(QF_WKS_PLUGIN);
    return p;
}
const Plugin& wdb()
{
    static Plugin p(QF_WDB_PLUGIN);
    return p;
}
const Plugin& wps()
{
    static Plugin p(QF_WPS_PLUGIN);
    return p;
}

std::string fixture(const char* name)
{
    return std::string(QF_WORKS_FIXTURES) + "/" + name;
}

// The braces build a string of exactly two characters, low byte first, so a zero byte is kept
// where a C string would end: le16(15) is 0F 00.
std::string le16(uint16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// A record is its type, the length of its body and the body; the length leaves out the four header
// bytes. The body must stay under 65,536 bytes, since the cast keeps only the low 16 bits of its
// size.
std::string rec(uint16_t type, const std::string& body)
{
    return le16(type) + le16(static_cast<uint16_t>(body.size())) + body;
}
// Column, row, a zero word, the text and its closing NUL. textCell(2, 0, "ab") has a body of 2 + 2
// + 2 + 2 + 1 = 9 bytes, so the record starts 0F 00 09 00.
std::string textCell(uint16_t col, uint16_t row, const std::string& s)
{
    return rec(15, le16(col) + le16(row) + le16(0) + s + std::string(1, '\0'));
}
const std::string kBof = rec(0xFF, std::string(2, '\0'));
// The end mark is the bare type word with no length after it, which is why rec() does not build
// it.
const std::string kEnd = le16(1);

TEST(WorksPlugins, EachExportsItsEntries)
{
    for (const Plugin* p : {&wks(), &wdb(), &wps()}) {
        // Without a handle the entry pointers below mean nothing, so the test stops here with the
        // loader's own message.
        ASSERT_NE(nullptr, p->handle) << dlerror();
        EXPECT_NE(nullptr, p->text);
        EXPECT_NE(nullptr, p->stream2);
    }
    EXPECT_EQ(nullptr, wks().property);
    EXPECT_NE(nullptr, wdb().property);
}

TEST(WorksSheet, CellsRowsAndPageTexts)
{
    // Row 2 is empty: going from row 1 to row 3 writes two line ends, then two separators bring
    // "ab" to column 2. The file and the stream call must give the same bytes.
    const std::string expected = utf8Output(
        "\"Name joined\",\"42.5\",\"\\-1,234.50\",\"calc\"\n\"100\",\"1\",\"2 1/4\"\n\n,,\"ab\"\n"
        "Header\nFooter\n");
    Extracted r = wks().file(fixture("sheet.wks"), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(expected, r.bytes);
    Extracted s = wks().toStream(fixture("sheet.wks"), textInfo());
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ(expected, s.bytes);
}

TEST(WorksSheet, LayoutCases)
{
    TempDir dir;
    // Going back from row 1 to row 0, as in the third case, writes no line end, only the
    // separators of the new column: one for column 1. 0x200000 drops the padding, so a jump from
    // column 0 to column 4 gives a single separator; 0x1000000 drops the quotes.
    struct Case {
        // The two eight-byte values below are doubles, low byte first: 7FF0FFFFFFFFFFFF is a NaN
        // and, with record 51 after it, comes out as one space; 7FF0000000000000 is infinity and
        // comes out as ERR. Record 54 adds its text to the cell before it, so "ab" and "cd" share
        // one pair of quotes.
        std::string records;
        uint32_t option;
        const char* text;
    } cases[] = {
        {textCell(2, 0, "ab"), 0, ",,\"ab\""},
        {textCell(0, 0, "a") + textCell(0, 2, "b"), 0, "\"a\"\n\n\"b\""},
        {textCell(3, 1, "a") + textCell(1, 0, "b"), 0, ",,,\"a\",\"b\""},
        {textCell(0, 0, "a") + textCell(5, 1, "b"), 0x200000, "\"a\"\n\"b\""},
        {textCell(0, 0, "a") + textCell(4, 0, "b"), 0x200000 | 0x1000000, "a,b"},
        {textCell(0, 0, "a") + textCell(2, 0, "b"), 0, "\"a\",,\"b\""},
        {textCell(0, 0, "ab") + rec(54, std::string(6, '\0') + "cd" + std::string(1, '\0')), 0,
         "\"abcd\""},
        {rec(16, std::string(6, '\0') + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xF0\x7F", 8) +
                     std::string(4, '\0')) +
             rec(51, std::string(7, '\0')),
         0, "\" \""},
        {rec(14, std::string(6, '\0') + std::string("\0\0\0\0\0\0\xF0\x7F", 8)), 0, "\"ERR\""},
        // Records longer than the record buffer are passed over whole.
        {rec(0x99, std::string(9000, 'x')) + textCell(0, 0, "after"), 0, "\"after\""},
        {rec(0x99, std::string()) + textCell(0, 0, "z"), 0, "\"z\""},
    };
    for (const Case& c : cases) {
        TEXTINFO_V5 ti = textInfo("UTF-8", c.option);
        if (c.option & QF_OPT_CSV_CHAR)
            ti.Csv_c = ';';
        Extracted r = wks().file(dir.write("c.wks", kBof + c.records + kEnd), ti);
        EXPECT_EQ(QF_OK, r.status) << c.text;
        EXPECT_EQ(utf8Output(c.text), r.bytes);
    }
    // The padding uses the chosen separator too, so a cell in column 1 starts with one semicolon.
    TEXTINFO_V5 semi = textInfo("UTF-8", QF_OPT_CSV_CHAR);
    semi.Csv_c = 0x3B;
    Extracted r = wks().file(dir.write("s.wks", kBof + textCell(1, 0, "x") + kEnd), semi);
    EXPECT_EQ(utf8Output(";\"x\""), r.bytes);
}

TEST(WorksSheet, StatusesAndOutputRule)
{
    TempDir dir;
    // The existence checks matter as much as the codes: a call that fails for lack of text or for
    // a missing end record must not leave an output file behind.
    Extracted empty = wks().file(fixture("empty.wks"), textInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, empty.status);
    EXPECT_FALSE(empty.exists);
    Extracted emptyStream = wks().toStream(fixture("empty.wks"), textInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, emptyStream.status);
    Extracted missing = wks().file(dir.file("missing.wks"), textInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, missing.status);
    EXPECT_FALSE(missing.exists);
    Extracted noEnd = wks().file(fixture("noend.wks"), textInfo());
    EXPECT_EQ(QF_ERR_IO, noEnd.status);
    EXPECT_FALSE(noEnd.exists);
    // A number cell of the wrong length, a column beyond the sheet.
    Extracted badNumber =
        wks().file(dir.write("n.wks", kBof + rec(14, std::string(10, '\0')) + kEnd), textInfo());
    // Ten bytes cannot hold the six leading bytes and the eight of the double that a type 14
    // record carries.
    EXPECT_EQ(QF_ERR_IO, badNumber.status);
    // Column 300 is past 257, the last one writeCell accepts for a sheet.
    Extracted far = wks().file(dir.write("f.wks", kBof + textCell(300, 0, "x") + kEnd), textInfo());
    EXPECT_EQ(QF_ERR_IO, far.status);

    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(-1, 0);
    // The input is good here; only the output cannot be created, because its directory does not
    // exist.
    std::string out = dir.path() + "/no/such/dir/out.txt";
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              wks().text(fixture("sheet.wks").c_str(), out.c_str(), &ti, &di, nullptr));
    FailingStream bad;
    EXPECT_EQ(QF_ERR_WRITE, wks().stream(fixture("sheet.wks").c_str(), &bad, &ti, &di, nullptr));
}

TEST(WorksSheet, LimitStopsExactlyAtSizeWithStatus0)
{
    // With quotes off and no byte-order mark in ISO-8859-1, the output holds only text and line
    // ends, so the sizes below can be counted by hand.
    TEXTINFO_V5 ti = textInfo("ISO-8859-1", QF_OPT_LIMIT | 0x1000000);
    TempDir dir;
    std::string path =
        dir.write("l.wks", kBof + textCell(0, 0, "abc") + textCell(0, 1, "def") + kEnd);
    // The first cell brings the total to 3, which for a sheet already counts as reached. The
    // second cell is not written, and as nothing was cut the status is 0.
    ti.Size = 3;
    Extracted exact = wks().file(path, ti);
    EXPECT_EQ(QF_OK, exact.status);
    EXPECT_EQ("abc", exact.bytes);
    ti.Size = 5; // the line end of the second row fills it exactly
    Extracted atLineEnd = wks().file(path, ti);
    EXPECT_EQ(QF_OK, atLineEnd.status);
    EXPECT_EQ("abc\r\n", atLineEnd.bytes);
    // "abc" and the line end take 5 bytes, so one byte of "def" fits. comm_write still adds all
    // three, and a total of 8 against a size of 6 is what tells a cut from an exact fit.
    ti.Size = 6;
    Extracted cut = wks().file(path, ti);
    EXPECT_EQ(QF_ERR_LIMIT, cut.status);
    EXPECT_EQ("abc\r\nd", cut.bytes);
}

TEST(WorksSheet, StorageEntryReadsTheRecordStreamOfAStorage)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("names.wdb").c_str());
    ASSERT_NE(nullptr, root);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo(-1, 0);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // A count above zero stands for output already written by an enclosing document; passObject
    // hands over its total in this field when the output is shared under a limit.
    fen.OutBytes = 5;
    std::ostringstream os;
    EXPECT_EQ(QF_OK, wks().stream2(root, &os, &ti, &di, &fen, nullptr));
    EXPECT_EQ("", os.str()) << "field names are no spreadsheet records";
    // The test opened the storage and closes it itself; the entry only borrows it.
    VYR_2OLEclose(root);
}

// Points the dispatcher at the test filters for one test and then puts the old state back. The
// environment belongs to the whole process, so a value left behind would reach later tests.
class WorksEmbedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("QUILLFRAME_FILTER_DIR");
        had_ = old != nullptr;
        // Copied at once, because setenv may invalidate the pointer that getenv returned. had_
        // keeps an unset variable apart from an empty one, which TearDown restores differently.
        saved_ = old ? old : "";
        setenv("QUILLFRAME_FILTER_DIR", QF_WORKS_TEST_FILTERS, 1);
    }
    void TearDown() override
    {
        if (had_)
            setenv("QUILLFRAME_FILTER_DIR", saved_.c_str(), 1);
        else
            unsetenv("QUILLFRAME_FILTER_DIR");
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(WorksEmbedded, DatabaseHeaderRecordsAndObjects)
{
    Extracted r = wdb().file(fixture("db.wdb"), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"Name\",\"Age\"\n\"Ann\",\"30\""), r.bytes);
    Extracted names = wdb().file(fixture("names.wdb"), textInfo());
    EXPECT_EQ(QF_OK, names.status);
    // A database without records still has its line of field names, which counts as text: the
    // status is 0, and the line end after the names stays.
    EXPECT_EQ(utf8Output("\"Name\",\"Age\"\n"), names.bytes);
    Extracted objects =
        wdb().file(fixture("db.wdb"), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
    EXPECT_EQ(QF_OK, objects.status);
    // walkDatabase writes the cells before it opens the object storage, so the object's text
    // follows the unchanged bytes of the document.
    EXPECT_EQ(r.bytes + "[xls: Workbook 100 bytes]\r\n", objects.bytes);
    // Refusal works without QF_OPT_EMBED, as passObject tests it first. The cells have been walked
    // by then, yet no output file may remain.
    Extracted refused = wdb().file(fixture("db.wdb"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    EXPECT_FALSE(refused.exists);
    // Not a compound file, or one without the record stream.
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, wdb().file(dir.write("x.wdb", "plain"), textInfo()).status);
    // A word-processor file is a compound file and opens, but it has no "MN0" stream, so the
    // answer is a read error instead of an open error.
    Extracted noStream = wdb().file(fixture("doc.wps"), textInfo());
    EXPECT_EQ(QF_ERR_IO, noStream.status);
    EXPECT_FALSE(noStream.exists);
}

TEST_F(WorksEmbedded, WordProcessorTextAndObjects)
{
    const std::string text = utf8Output("Hello Works\nPage two end");
    Extracted r = wps().file(fixture("doc.wps"), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(text, r.bytes);
    Extracted objects =
        wps().toStream(fixture("doc.wps"), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
    EXPECT_EQ(QF_OK, objects.status);
    EXPECT_EQ(text + "[xls: Workbook 200 bytes]\r\n", objects.bytes);
    // With both bits set the refusal wins, because passObject looks at it before QF_OPT_EMBED.
    Extracted refused =
        wps().file(fixture("doc.wps"), textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    Extracted none = wps().file(fixture("notext.wps"), textInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, none.status);
    EXPECT_FALSE(none.exists);
}

// The reports the error callback received, as {nesting level, code}.
std::vector<std::pair<int, int>> g_objectReports;
std::string g_tag;

// Set g_tag before a call that may report: it is compared with the tag in each report received
// here.
int recordObjectReport(LDVYR_OLEERR* e)
{
    g_objectReports.emplace_back(e->LevNum, e->ErrCode);
    EXPECT_EQ(g_tag, e->DtctResult);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST_F(WorksEmbedded, FailingObjectFailsAlone)
{
    // With no filter in the plug-in folder the workbook objects cannot be
    // opened (4001). Without 0x8000 the object is reported once and left
    // out, and the document's text and answer stand; with 0x8000 the call
    // answers the object's code and reports nothing.
    TempDir empty;
    // Overrides the folder that SetUp chose.
    FilterDirScope folder(empty.path().c_str());
    struct Case {
        const Plugin& plugin;
        const char* file;
        const char* tag;
        std::string text;
    } cases[] = {
        {wdb(), "db.wdb", "wdb", utf8Output("\"Name\",\"Age\"\n\"Ann\",\"30\"")},
        {wps(), "doc.wps", "wps", utf8Output("Hello Works\nPage two end")},
    };
    for (const Case& c : cases) {
        for (uint32_t option : {unsigned(QF_OPT_EMBED | QF_OPT_CONTINUE), unsigned(QF_OPT_EMBED),
                                unsigned(QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON)}) {
            SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(option));
            const bool goOn = (option & QF_OPT_GO_ON) != 0;
            // This is the count constructor: no entry under QF_OPT_GO_ON, otherwise one pair of
            // nesting level 0 and code 4001.
            const std::vector<std::pair<int, int>> expected(goOn ? 0 : 1, {0, QF_CHILD_OPEN});
            g_tag = c.tag;
            TempDir dir;
            const std::string out = dir.file("out.txt");
            TEXTINFO_V5 ti = textInfo("UTF-8", option);
            VYR_DOCINFO di = docInfo(-1, 0);
            g_objectReports.clear();
            EXPECT_EQ(
                goOn ? QF_CHILD_OPEN : QF_OK,
                c.plugin.text(fixture(c.file).c_str(), out.c_str(), &ti, &di, recordObjectReport));
            // The text is expected in both outcomes: an answer of 4001 does not remove the output.
            EXPECT_EQ(c.text, readFile(out));
            EXPECT_EQ(expected, g_objectReports);

            std::ostringstream os;
            // Emptied again, since the stream call reports the same object anew.
            g_objectReports.clear();
            EXPECT_EQ(goOn ? QF_CHILD_OPEN : QF_OK,
                      c.plugin.stream(fixture(c.file).c_str(), &os, &ti, &di, recordObjectReport));
            EXPECT_EQ(c.text, os.str());
            EXPECT_EQ(expected, g_objectReports);
        }
    }
}

TEST_F(WorksEmbedded, WordProcessorLimitCutsAndReports3005)
{
    TempDir dir;
    // ISO-8859-1 output: no byte-order mark before the text.
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("doc.wps").c_str());
    ASSERT_NE(nullptr, root);
    // Word-processor runs go to comm_write without writeCell, so no quotes take up room and a size
    // of 3 leaves "Hel".
    TEXTINFO_V5 ti = textInfo("ISO-8859-1", QF_OPT_LIMIT);
    ti.Size = 3;
    VYR_DOCINFO di = docInfo(-1, 0);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::ostringstream os;
    EXPECT_EQ(QF_ERR_LIMIT, wps().stream2(root, &os, &ti, &di, &fen, nullptr));
    EXPECT_EQ("Hel", os.str());
    VYR_2OLEclose(root);
    // A limit, unlike the failures above, keeps the output file with the part that fitted.
    Extracted cut = wps().file(fixture("doc.wps"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, cut.status);
    EXPECT_EQ("Hel", cut.bytes);
}

TEST(WorksPlugins, OpenFailuresOfEveryPlugin)
{
    TempDir dir;
    struct Case {
        const Plugin* plugin;
        const char* fixture;
    } cases[] = {{&wks(), "sheet.wks"}, {&wdb(), "db.wdb"}, {&wps(), "doc.wps"}};
    // An absent input and an output that cannot be created must give different codes, the same
    // ones for each plug-in.
    for (const Case& c : cases) {
        Extracted missing = c.plugin->file(dir.file("missing"), textInfo());
        EXPECT_EQ(QF_ERR_OPEN_INPUT, missing.status) << c.fixture;
        EXPECT_FALSE(missing.exists);
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo(-1, 0);
        std::string out = dir.path() + "/no/such/dir/out.txt";
        EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
                  c.plugin->text(fixture(c.fixture).c_str(), out.c_str(), &ti, &di, nullptr))
            << c.fixture;
    }
}

// Holds a copy, because the report need not outlive the callback; in passObject it is a local
// variable.
LDVYR_OLEERR g_lastReport;
int g_reports = 0;
// An answer of 1 lets the status stand; the 0 of forgive turns a failure into QF_OK.
int keepFailure(LDVYR_OLEERR* e)
{
    g_lastReport = *e;
    ++g_reports;
    return 1;
}
int forgive(LDVYR_OLEERR* e)
{
    g_lastReport = *e;
    ++g_reports;
    return 0;
}

TEST(WorksPlugins, StorageEntriesReportThroughTheCallback)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("doc.wps").c_str());
    ASSERT_NE(nullptr, root);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(-1, 0);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // The level handed in must come back as LevNum in the report.
    fen.NestLevel = 1;
    std::ostringstream os;
    g_reports = 0;
    // The same storage serves the three calls of this test, so an entry must leave it open and
    // usable.
    EXPECT_EQ(QF_OK, wps().stream2(root, &os, &ti, &di, &fen, keepFailure));
    EXPECT_EQ(utf8Output("Hello Works\nPage two end"), os.str());
    ASSERT_EQ(1, g_reports) << "success is reported too";
    EXPECT_EQ(0, g_lastReport.ErrCode);
    EXPECT_STREQ("wps", g_lastReport.DtctResult);
    EXPECT_EQ(1, g_lastReport.LevNum);
    // The database filter finds no record stream in it: 3000, forgiven by
    // an answer of 0.
    g_reports = 0;
    EXPECT_EQ(QF_ERR_IO, wdb().stream2(root, &os, &ti, &di, &fen, keepFailure));
    EXPECT_STREQ("wdb", g_lastReport.DtctResult);
    EXPECT_EQ(QF_OK, wdb().stream2(root, &os, &ti, &di, &fen, forgive));
    // One report for each of the two database calls, whether forgiven or not.
    EXPECT_EQ(2, g_reports);
    VYR_2OLEclose(root);
}

TEST(WorksPlugins, DispatcherRoutesEachKind)
{
    const char* old = getenv("QUILLFRAME_FILTER_DIR");
    std::string saved = old ? old : "";
    // The folder is cut from the path of the word-processor plug-in, so the other two must lie
    // beside it for the dispatcher to find them.
    std::string dir = QF_WPS_PLUGIN;
    setenv("QUILLFRAME_FILTER_DIR", dir.substr(0, dir.rfind('/')).c_str(), 1);
    struct Case {
        const char* fixture;
        const char* text;
    } cases[] = {{"db.wdb", "\"Name\",\"Age\"\n\"Ann\",\"30\""},
                 {"doc.wps", "Hello Works\nPage two end"},
                 {"empty.wks", nullptr}};
    for (const Case& c : cases) {
        TempDir out;
        TEXTINFO_V5 ti = textInfo();
        int st =
            VYR_GetText_V5(fixture(c.fixture).c_str(), out.file("o.txt").c_str(), &ti, nullptr);
        // A null text marks the case that must end without text.
        if (c.text) {
            EXPECT_EQ(QF_OK, st) << c.fixture;
            EXPECT_EQ(utf8Output(c.text), readFile(out.file("o.txt")));
        } else {
            EXPECT_EQ(QF_ERR_NO_TEXT, st) << c.fixture;
        }
    }
    // The checks above are EXPECT and not ASSERT, so this restore is reached after a mismatch too.
    if (old)
        setenv("QUILLFRAME_FILTER_DIR", saved.c_str(), 1);
    else
        unsetenv("QUILLFRAME_FILTER_DIR");
}

TEST(WorksDamage, CraftedRecordsEndInAStatus)
{
    std::string base = readFile(fixture("sheet.wks"));
    // The fixed seed repeats the same damage in each run, so a failing round can be run again.
    Random rnd{11};
    TempDir dir;
    for (int round = 0; round < 200; ++round) {
        // Each round starts from the intact sheet; damage does not add up.
        std::string d = base;
        for (int k = 0; k < 5; ++k)
            d[rnd.next() % d.size()] = static_cast<char>(rnd.next());
        // Every fourth round also cuts the file to between 0 and size - 1 bytes, so an empty input
        // can occur.
        if (round % 4 == 0)
            d.resize(rnd.next() % d.size());
        Extracted r = wks().file(dir.write("d.wks", d), textInfo());
        // Any known status will do, success included; a crash, a hang or an unknown code is the
        // failure looked for.
        EXPECT_TRUE(filterStatuses().count(r.status)) << round << " " << r.status;
    }
}

TEST_F(WorksEmbedded, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // objects_order.wps: "Object 1" holds a workbook of 1,768 bytes,
    // "Object 2" one of 1,968. Shared, the texts follow in that order;
    // written apart, FILE.wps2-0.txt is the first and FILE.wps2-1.txt the
    // second, as a host that lists them by name expects.
    const std::string first = "[xls: Workbook 1768 bytes]\r\n",
                      second = "[xls: Workbook 1968 bytes]\r\n";
    const std::string text = utf8Output("Two objects");
    EXPECT_EQ(text + first + second,
              wps().file(fixture("objects_order.wps"),
                         textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE))
                  .bytes);
    TempDir dir;
    const std::string out = dir.file("out.txt");
    // Without QF_OPT_CONTINUE each object gets a file of its own, numbered from the ChildNo that
    // passObject counts up from 0.
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo(-1, 0);
    ASSERT_EQ(QF_OK, wps().text(fixture("objects_order.wps").c_str(), out.c_str(), &ti, &di,
                                nullptr));
    EXPECT_EQ(text, readFile(out));
    // The extra parentheses keep the macro from splitting the list at its commas. Comparing the
    // whole list also catches a stray third object file.
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.wps2-0.txt", "out.txt.wps2-1.txt"}),
              filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(first, readFile(dir.file("out.txt.wps2-0.txt")));
    EXPECT_EQ(second, readFile(dir.file("out.txt.wps2-1.txt")));
}

} // namespace
