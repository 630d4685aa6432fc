// Embedded objects handed to the dispatcher, which routes a workbook's
// storage to the stand-in Excel filter (fake_xls_plugin.cpp): it writes
// "[xls: Workbook <size> bytes]" for the storage it was given, so the
// output records which objects arrived and in which order. The storage
// entries are called as a parent's dispatcher calls them.
#include "wpd_test_support.h"

#include "vyr_comm.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <libgen.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace wpdtest;
using namespace qftest;

namespace {

const std::string kObj100 = "[xls: Workbook 100 bytes]\r\n";
const std::string kObj200 = "[xls: Workbook 200 bytes]\r\n";
const std::string kObj300 = "[xls: Workbook 300 bytes]\r\n";

class WpdEmbedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("QUILLFRAME_FILTER_DIR");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("QUILLFRAME_FILTER_DIR", QF_WPD_TEST_FILTERS, 1);
    }
    void useBuiltFilters() { setenv("QUILLFRAME_FILTER_DIR", QF_WPD_PLUGIN_DIR, 1); }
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

constexpr uint32_t kShared = QF_OPT_EMBED | QF_OPT_CONTINUE;

TEST_F(WpdEmbedded, ObjectsFollowTheTextInIndexOrder)
{
    Extracted r = extract(fixture("objects.wpd"), textInfo("UTF-8", kShared), docInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Main text\n") + kObj100 + kObj200, r.bytes);
    Extracted s = extractStream(fixture("objects.wpd"), textInfo("UTF-8", kShared), docInfo());
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ(r.bytes, s.bytes);
    // Without any object bit the objects stay out.
    Extracted none = extract(fixture("objects.wpd"), textInfo(), docInfo());
    EXPECT_EQ(utf8Output("Main text\n"), none.bytes);
}

TEST_F(WpdEmbedded, ObjectsWrittenApartAreNumberedInIndexOrder)
{
    // objects.wpd: the 100-byte workbook, then the 200-byte one. Written
    // apart, FILE.wpd2-0.txt is the first and FILE.wpd2-1.txt the second,
    // as a host that lists them by name expects.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("objects.wpd").c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(utf8Output("Main text\n"), readFile(out));
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.wpd2-0.txt", "out.txt.wpd2-1.txt"}),
              filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(kObj100, readFile(dir.file("out.txt.wpd2-0.txt")));
    EXPECT_EQ(kObj200, readFile(dir.file("out.txt.wpd2-1.txt")));
}

TEST_F(WpdEmbedded, RefusedObjectsAre4001AndRemoveTheOutput)
{
    Extracted r =
        extract(fixture("objects.wpd"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED), docInfo());
    EXPECT_EQ(QF_CHILD_OPEN, r.status);
    EXPECT_FALSE(r.exists);
    // A document without objects is not affected.
    Extracted plain =
        extract(fixture("basic.wpd"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED), docInfo());
    EXPECT_EQ(QF_OK, plain.status);
    Extracted fromPlain =
        extract(fixture("plain_object.wpd"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED), docInfo());
    EXPECT_EQ(QF_CHILD_OPEN, fromPlain.status);
}

TEST_F(WpdEmbedded, ObjectNamedOutsideTheObjectStorageIsSkipped)
{
    Extracted r = extract(fixture("noname.wpd"), textInfo("UTF-8", kShared), docInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Main text\n"), r.bytes);
}

// The files of the runtime's private temporary folder.
int temporaries()
{
    char name[1024];
    if (!VYR_ASC_tmpnam(name))
        return -1;
    VYR_FileRemove(name);
    std::string dir = dirname(name);
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST_F(WpdEmbedded, PlainFileObjectsGoThroughATemporaryFileThatIsRemoved)
{
    const int before = temporaries();
    Extracted r = extract(fixture("plain_object.wpd"), textInfo("UTF-8", kShared), docInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Plain\n") + kObj300, r.bytes);
    Extracted named = extract(fixture("plain_object.wpd"),
                              textInfo("UTF-8", kShared, QF_OPT1_TMPNAM1), docInfo());
    EXPECT_EQ(r.bytes, named.bytes);
    // An object that is no compound file: 4001, remembered under 0x8000.
    std::string blob(200, 'z');
    std::string obj = std::string(72, '\0') + '\x03' + std::string(18, '\0') + blob;
    TempDir dir;
    std::string doc = buildDoc("Text", {{112, obj}});
    // The packet's size is the blob's.
    uint32_t size = static_cast<uint32_t>(blob.size());
    for (int i = 0; i < 4; ++i)
        doc[526 + 6 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    std::string path = dir.write("bad.wpd", doc);
    Extracted bad = extract(path, textInfo("UTF-8", kShared), docInfo());
    EXPECT_EQ(QF_OK, bad.status);
    EXPECT_EQ(utf8Output("Text\n"), bad.bytes);
    Extracted kept = extract(path, textInfo("UTF-8", kShared | QF_OPT_GO_ON), docInfo());
    EXPECT_EQ(QF_CHILD_OPEN, kept.status);
    EXPECT_EQ(utf8Output("Text\n"), kept.bytes);
    EXPECT_EQ(before, temporaries());
}

struct Reports {
    std::vector<LDVYR_OLEERR> seen;
    int answer = 1;
};
Reports* g_reports = nullptr;
int recordReport(LDVYR_OLEERR* e)
{
    g_reports->seen.push_back(*e);
    return g_reports->answer;
}

TEST_F(WpdEmbedded, StorageEntriesReportThroughTheCallback)
{
    Reports reports;
    g_reports = &reports;
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("compound.wpd").c_str());
    ASSERT_NE(nullptr, root);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.NestLevel = 2;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    std::ostringstream os;
    EXPECT_EQ(QF_OK, GetText2StreamWithErrCallback(root, &os, &ti, &di, &fen, recordReport));
    EXPECT_EQ(utf8Output("Box text\nHello World\nSecond\nCol\tA\tB\xEF\xBF\xBD\nshown\n"),
              os.str());
    ASSERT_EQ(1u, reports.seen.size()) << "success is reported too";
    EXPECT_EQ(0, reports.seen[0].ErrCode);
    EXPECT_EQ(2, reports.seen[0].LevNum);
    EXPECT_STREQ("wpd", reports.seen[0].DtctResult);
    EXPECT_EQ(QF_CHILD_UNKNOWN,
              GetText2StreamWithErrCallback(root, &os, &ti, &di, nullptr, nullptr));

    // Into a file of its own, named from the FEN beside the parent's output.
    TempDir dir;
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", dir.file("out.txt").c_str());
    EXPECT_EQ(QF_OK, GetText2WithErrCallback(root, nullptr, &ti, &di, &fen, recordReport));
    EXPECT_EQ(utf8Output("Box text\nHello World\nSecond\nCol\tA\tB\xEF\xBF\xBD\nshown\n"),
              readFile(fen.OutPath));
    VYR_2OLEclose(root);

    // A storage without the document stream: 22, forgiven by an answer of 0.
    tag_VYR_STORAGE* other = VYR_2OLEopen(fixture("../../../doc/tests/fixtures/basic.doc").c_str());
    ASSERT_NE(nullptr, other);
    reports.seen.clear();
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetText2StreamWithErrCallback(other, &os, &ti, &di, &fen, recordReport));
    ASSERT_EQ(1u, reports.seen.size());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, reports.seen[0].ErrCode);
    reports.answer = 0;
    EXPECT_EQ(QF_OK, GetText2StreamWithErrCallback(other, &os, &ti, &di, &fen, recordReport));
    VYR_2OLEclose(other);
    g_reports = nullptr;
}

TEST_F(WpdEmbedded, StatusAChildReportedIsNotReportedAgain)
{
    Reports reports;
    g_reports = &reports;
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("objects_fail.wpd").c_str());
    ASSERT_NE(nullptr, root);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    TEXTINFO_V5 ti = textInfo("UTF-8", kShared);
    VYR_DOCINFO di = docInfo();
    std::ostringstream os;
    // The object of no known format fails alone: it is reported once, by
    // the document that holds it, and not again as the document's status
    // (which the storage entry reports, 0 included).
    EXPECT_EQ(QF_OK, GetText2StreamWithErrCallback(root, &os, &ti, &di, &fen, recordReport));
    std::vector<int> codes;
    for (const LDVYR_OLEERR& e : reports.seen) {
        EXPECT_STREQ("wpd", e.DtctResult);
        codes.push_back(e.ErrCode);
    }
    EXPECT_EQ((std::vector<int>{QF_CHILD_UNKNOWN, QF_OK}), codes);
    VYR_2OLEclose(root);
    g_reports = nullptr;
}

} // namespace

namespace {

TEST_F(WpdEmbedded, DispatcherRoutesPlainAndCompoundDocuments)
{
    useBuiltFilters();
    for (const char* name : {"basic.wpd", "compound.wpd"}) {
        TempDir dir;
        std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(QF_OK, VYR_GetText_V5(fixture(name).c_str(), out.c_str(), &ti, nullptr)) << name;
        EXPECT_EQ(utf8Output("Box text\nHello World\nSecond\nCol\tA\tB\xEF\xBF\xBD\nshown\n"),
                  readFile(out))
            << name;
    }
}

// objects_fail.wpd: the first object is of no known format (4000), the
// second a workbook. Without 0x8000 the failing object is reported once
// and left out, and the document's text, its other object and its answer
// stand; with 0x8000 (with or without 0x1000) the call answers the
// object's code and reports nothing.
TEST_F(WpdEmbedded, FailingChildFailsAlone)
{
    Reports reports;
    g_reports = &reports;
    for (uint32_t option :
         {kShared, kShared | QF_OPT_GO_ON, unsigned(QF_OPT_GO_ON | QF_OPT_CONTINUE)}) {
        SCOPED_TRACE(option);
        const bool goOn = (option & QF_OPT_GO_ON) != 0;
        // Without 0x1000 the workbook writes a file of its own.
        const std::string text =
            utf8Output("Main text\n") + ((option & QF_OPT_EMBED) ? kObj200 : "");
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo("UTF-8", option);
        VYR_DOCINFO di = docInfo();
        reports.seen.clear();
        EXPECT_EQ(goOn ? QF_CHILD_UNKNOWN : QF_OK,
                  GetTextWithErrCallback(fixture("objects_fail.wpd").c_str(), out.c_str(), &ti, &di,
                                         recordReport));
        EXPECT_EQ(text, readFile(out));
        std::vector<std::pair<int, int>> seen;
        for (const LDVYR_OLEERR& e : reports.seen) {
            seen.emplace_back(e.LevNum, e.ErrCode);
            EXPECT_STREQ("wpd", e.DtctResult);
        }
        const std::vector<std::pair<int, int>> expected(goOn ? 0 : 1, {0, QF_CHILD_UNKNOWN});
        EXPECT_EQ(expected, seen);

        std::ostringstream os;
        reports.seen.clear();
        EXPECT_EQ(goOn ? QF_CHILD_UNKNOWN : QF_OK,
                  GetTextStreamWithErrCallback(fixture("objects_fail.wpd").c_str(), &os, &ti, &di,
                                               recordReport));
        // A stream is always shared.
        EXPECT_EQ(utf8Output("Main text\n") + kObj200, os.str());
        EXPECT_EQ(expected.size(), reports.seen.size());
    }
    g_reports = nullptr;
}

} // namespace
