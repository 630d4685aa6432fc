// Embedded objects handed to the dispatcher, which routes an embedded
// workbook's storage to the Excel filter: here the stand-in of
// filters/testsupport, which names the storage it was given. Also the
// storage entries, through which a parent document hands a presentation
// to this filter.
#include "ScopedEnv.h"
#include "ppt_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace ppttest;

namespace {

const char kChildText[] = "[xls: Workbook 1668 bytes]\r\n";

class PptEmbedded : public ::testing::Test
{
protected:
    // the dispatcher loads the stand-in filters of filters/testsupport
    ScopedEnv filters_{"QUILLFRAME_FILTER_DIR", QF_PPT_TEST_FILTERS};
};

TEST_F(PptEmbedded, CompressedObjectReachesTheDispatcherInTheSharedOutput)
{
    // 0x5000: the child's text lands where the walk meets the object
    Extracted r = extractFixture("embedded.ppt", QF_OPT_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Before the sheet\n") + kChildText + "After the sheet\r\n", r.bytes);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture("embedded.ppt").c_str(), &os, &ti, &di,
                                                  nullptr));
    EXPECT_EQ(r.bytes, os.str());
}

TEST_F(PptEmbedded, SharedCountContinuesTheParents)
{
    // A parent that wrote 100 bytes already: no second mark, and the count
    // in the FEN goes on from there through the child.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", out.c_str());
    fen.OutBytes = 100;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetText5WithErrCallback(fixture("embedded.ppt").c_str(), out.c_str(), &ti, &di,
                                             &fen, nullptr));
    const std::string text = readFile(out);
    EXPECT_EQ(std::string("Before the sheet\r\n") + kChildText + "After the sheet\r\n", text);
    EXPECT_EQ(100 + static_cast<int64_t>(text.size()), fen.OutBytes);
}

TEST_F(PptEmbedded, WithoutContinuationTheChildWritesItsOwnFile)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("embedded.ppt").c_str(), out.c_str(), &ti, &di,
                                            nullptr));
    EXPECT_EQ(utf8Output("Before the sheet\nAfter the sheet\n"), readFile(out));
    EXPECT_EQ(kChildText, childOutput(dir.path()));
}

TEST_F(PptEmbedded, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // objects_order.ppt: two objects on one slide, holding workbooks of
    // 1,768 and 1,968 bytes in that order. Shared, the texts follow in that
    // order; written apart, FILE.emb2-0.txt is the first and
    // FILE.emb2-1.txt the second, as a host that lists them by name expects.
    const std::string first = "[xls: Workbook 1768 bytes]\r\n",
                      second = "[xls: Workbook 1968 bytes]\r\n";
    EXPECT_EQ(utf8Output("Two objects\n") + first + second,
              extractFixture("objects_order.ppt", QF_OPT_EMBED | QF_OPT_CONTINUE).bytes);
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("objects_order.ppt").c_str(), out.c_str(), &ti,
                                            &di, nullptr));
    EXPECT_EQ(utf8Output("Two objects\n"), readFile(out));
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}),
              qftest::filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(first, readFile(dir.file("out.txt.emb2-0.txt")));
    EXPECT_EQ(second, readFile(dir.file("out.txt.emb2-1.txt")));
}

// The reports the error callback received, as {nesting level, code}.
std::vector<std::pair<int, int>> g_objectReports;

int recordObjectReport(LDVYR_OLEERR* e)
{
    g_objectReports.emplace_back(e->LevNum, e->ErrCode);
    EXPECT_STREQ("ppt", e->DtctResult);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST_F(PptEmbedded, FailingObjectFailsAlone)
{
    // objects.ppt: object 1 stored uncompressed (4001), object 2 a
    // workbook; bad_object.ppt: object 1's record is no object storage
    // (3002), object 2 the workbook. embedded.ppt and ppt95_object.ppt, read with no filter in
    // the plug-in folder: their workbooks cannot be opened (4001). Without
    // 0x8000 each failing object is reported once and left out, and the
    // presentation's text, its other objects and its answer stand; with
    // 0x8000 the call answers the object's code and reports nothing.
    TempDir empty;
    struct Case {
        const char* file;
        bool noFilters;
        uint32_t option;
        int status;
        size_t reports;
        std::string text;
        int code = QF_CHILD_OPEN;
    } cases[] = {
        {"objects.ppt", false, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, 1,
         utf8Output("Before objects\nAfter objects\n") + kChildText},
        {"objects.ppt", false, QF_OPT_EMBED, QF_OK, 1,
         utf8Output("Before objects\nAfter objects\n")},
        {"objects.ppt", false, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_OPEN, 0,
         utf8Output("Before objects\nAfter objects\n") + kChildText},
        {"bad_object.ppt", false, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, 1,
         utf8Output("Before objects\nAfter objects\n") + kChildText, QF_ERR_FORMAT},
        {"bad_object.ppt", false, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_ERR_FORMAT, 0,
         utf8Output("Before objects\nAfter objects\n") + kChildText, QF_ERR_FORMAT},
        {"embedded.ppt", true, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, 1,
         utf8Output("Before the sheet\nAfter the sheet\n")},
        {"embedded.ppt", true, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_OPEN, 0,
         utf8Output("Before the sheet\nAfter the sheet\n")},
        {"ppt95_object.ppt", true, QF_OPT_EMBED | QF_OPT_CONTINUE, QF_OK, 1,
         utf8Output("Before 95 object\nAfter 95 object\nSecond 95 slide\nThird 95 slide\n")},
        {"ppt95_object.ppt", true, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, QF_CHILD_OPEN, 0,
         utf8Output("Before 95 object\nAfter 95 object\nSecond 95 slide\nThird 95 slide\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(c.option));
        ScopedEnv folder("QUILLFRAME_FILTER_DIR",
                         c.noFilters ? empty.path().c_str() : QF_PPT_TEST_FILTERS);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo("UTF-8", c.option);
        VYR_DOCINFO di = docInfo();
        g_objectReports.clear();
        EXPECT_EQ(c.status, GetTextWithErrCallback(fixture(c.file).c_str(), out.c_str(), &ti, &di,
                                                   recordObjectReport));
        EXPECT_EQ(c.text, readFile(out));
        const std::vector<std::pair<int, int>> expected(c.reports, {0, c.code});
        EXPECT_EQ(expected, g_objectReports);
        if (!(c.option & QF_OPT_CONTINUE))
            continue;
        std::ostringstream os;
        g_objectReports.clear();
        EXPECT_EQ(c.status, GetTextStreamWithErrCallback(fixture(c.file).c_str(), &os, &ti, &di,
                                                         recordObjectReport));
        EXPECT_EQ(c.text, os.str());
        EXPECT_EQ(expected, g_objectReports);
    }
}

TEST_F(PptEmbedded, ObjectsLeftAloneWithoutTheOption)
{
    EXPECT_EQ(utf8Output("Before the sheet\nAfter the sheet\n"),
              extractFixture("embedded.ppt").bytes);
    // 0x2000 is void with 0x1000
    Extracted both =
        extractFixture("embedded.ppt", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, both.status);
    EXPECT_EQ(QF_OK, extractFixture("deck.ppt", QF_OPT_REFUSE_EMBED).status);
}

TEST_F(PptEmbedded, PowerPoint95ObjectsAreStoragesOfTheFile)
{
    // Slide 1 names the storage "Obj1"; slide 2 a storage the file lacks,
    // which ends that slide (its last text is not read), not the document.
    Extracted r = extractFixture("ppt95_object.ppt", QF_OPT_EMBED | QF_OPT_CONTINUE);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Before 95 object\n") + kChildText +
                  "After 95 object\r\nSecond 95 slide\r\nThird 95 slide\r\n",
              r.bytes);
    // without 0x1000 objects are passed over; with 0x2000 refused
    EXPECT_EQ(utf8Output("Before 95 object\nAfter 95 object\nSecond 95 slide\nNever read\n"
                         "Third 95 slide\n"),
              extractFixture("ppt95_object.ppt").bytes);
    Extracted refused = extractFixture("ppt95_object.ppt", QF_OPT_REFUSE_EMBED);
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, refused.status);
    EXPECT_FALSE(refused.exists);
}

TEST_F(PptEmbedded, NoTemporaryFileIsLeftBehind)
{
    // objects unpacked on every path: a failing and a succeeding object
    extractFixture("objects.ppt", QF_OPT_EMBED | QF_OPT_GO_ON);
    extractFixture("objects.ppt", QF_OPT_EMBED);
    // the runtime's private folder of this process holds no temporary file
    char name[1024];
    ASSERT_NE(nullptr, VYR_ASC_tmpnam(name));
    std::string folder(name);
    folder.resize(folder.rfind('/'));
    VYR_ASC_remove(name);
    int files = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++files;
        closedir(d);
    }
    EXPECT_EQ(0, files);
}

// ---- a presentation in a parent's storage ----

class PptStorage : public PptEmbedded
{
protected:
    int run(const std::string& file, uint32_t option, FILE* parentOut, std::ostream* os, FEN* fen,
            OleErrCallback cb = nullptr)
    {
        tag_VYR_STORAGE* root = VYR_2OLEopen(fixture(file).c_str());
        EXPECT_NE(nullptr, root);
        TEXTINFO_V5 ti = textInfo("UTF-8", option);
        VYR_DOCINFO di = docInfo();
        int st = os ? GetText2StreamWithErrCallback(root, os, &ti, &di, fen, cb)
                    : GetText2WithErrCallback(root, parentOut, &ti, &di, fen, cb);
        VYR_2OLEclose(root);
        return st;
    }
};

FEN parentFen(const std::string& out, int nestLevel)
{
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", out.c_str());
    fen.NestLevel = nestLevel;
    return fen;
}

TEST_F(PptStorage, SharedOutputOfTheParent)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    FEN fen = parentFen(out, 1);
    fen.OutBytes = 7;
    FILE* f = std::fopen(out.c_str(), "wb");
    ASSERT_EQ(QF_OK, run("deck.ppt", QF_OPT_EMBED | QF_OPT_CONTINUE, f, nullptr, &fen));
    std::fclose(f);
    const std::string text = readFile(out);
    // no mark in the parent's output
    EXPECT_EQ(utf8Output("Master box text\n").substr(3), text.substr(0, 17));
    EXPECT_EQ(7 + static_cast<int64_t>(text.size()), fen.OutBytes);

    std::ostringstream os;
    FEN streamFen = parentFen(out, 1);
    ASSERT_EQ(QF_OK, run("deck.ppt", 0, nullptr, &os, &streamFen));
    EXPECT_EQ(text, os.str());
}

TEST_F(PptStorage, OwnOutputNamedFromTheParent)
{
    TempDir dir;
    FEN fen = parentFen(dir.file("out.txt"), 1);
    ASSERT_EQ(QF_OK, run("walk.ppt", 0, nullptr, nullptr, &fen));
    // an output of its own starts with the mark of its set
    EXPECT_EQ(0u, childOutput(dir.path()).find(utf8Output("Master words\n")));
}

int g_reports = 0;
LDVYR_OLEERR g_last;
int answerZero(LDVYR_OLEERR* e)
{
    ++g_reports;
    g_last = *e;
    return 0;
}

TEST_F(PptStorage, FailuresGoThroughTheCallback)
{
    TempDir dir;
    FEN fen = parentFen(dir.file("out.txt"), 2);
    g_reports = 0;
    EXPECT_EQ(QF_ERR_EMBED_REFUSED,
              run("embedded.ppt", QF_OPT_REFUSE_EMBED, nullptr, nullptr, &fen));
    EXPECT_EQ(0, g_reports);
    // a callback answering 0 turns the failure into success
    EXPECT_EQ(QF_OK, run("embedded.ppt", QF_OPT_REFUSE_EMBED, nullptr, nullptr, &fen, answerZero));
    EXPECT_EQ(1, g_reports);
    EXPECT_EQ(2, g_last.LevNum);
    EXPECT_STREQ("ppt", g_last.DtctResult);
    EXPECT_EQ(QF_ERR_EMBED_REFUSED, g_last.ErrCode);
}

TEST_F(PptStorage, PowerPoint95WithoutTextIs4004)
{
    TempDir dir;
    FEN fen = parentFen(dir.file("out.txt"), 1);
    EXPECT_EQ(QF_CHILD_NO_TEXT, run("ppt95_empty.ppt", 0, nullptr, nullptr, &fen));
    std::ostringstream os;
    EXPECT_EQ(QF_CHILD_NO_TEXT, run("ppt95_empty.ppt", 0, nullptr, &os, &fen));
    EXPECT_EQ(QF_OK, run("ppt95.ppt", 0, nullptr, &os, &fen));
    EXPECT_NE(std::string::npos, os.str().find("First 95 slide\r\n"));
}

} // namespace
