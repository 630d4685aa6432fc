// A drawing held as the stream "Contents" of a parent's storage: the two
// storage entries, their callback reports and their outputs.
#include "dwg_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

using namespace dwgtest;

extern "C" int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                       OleErrCallback);
extern "C" int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*,
                                             VYR_DOCINFO*, FEN*, OleErrCallback);

namespace {

// Copies what one callback call reports. The tag becomes a string of its own, so it can be
// compared after the extraction has returned.
struct Report {
    int level;
    std::string tag;
    int code;
};
std::vector<Report> g_reports;
// What record answers. The tests share it, so one that changes it puts 1 back.
int g_answer = 1;

int record(LDVYR_OLEERR* e)
{
    g_reports.push_back({e->LevNum, e->DtctResult, e->ErrCode});
    return g_answer;
}

// Closes the storage when the scope ends, also when an ASSERT leaves the test early. s is null
// when the open fails, so each test checks it first.
struct Storage {
    tag_VYR_STORAGE* s;
    explicit Storage(const char* name) : s(VYR_2OLEopen(fixture(name).c_str())) {}
    ~Storage()
    {
        if (s)
            VYR_2OLEclose(s);
    }
};

} // namespace

TEST(DwgStorage, StreamEntry)
{
    Storage st("contents.cfb");
    ASSERT_NE(st.s, nullptr);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // Not 0, so that the level in the report is seen to come from here and not from a cleared
    // field.
    fen.NestLevel = 2;
    // The reports outlive a test, so they are emptied before a call whose reports are counted.
    g_reports.clear();
    std::ostringstream os;
    ASSERT_EQ(GetText2StreamWithErrCallback(st.s, &os, &ti, &di, &fen, record), QF_OK);
    EXPECT_EQ(os.str(), bom8("C2A0B5"));
    // A success is reported once, with code 0.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].level, 2);
    EXPECT_EQ(g_reports[0].tag, "dwg2007");
    EXPECT_EQ(g_reports[0].code, 0);
}

TEST(DwgStorage, ParentsOpenFile)
{
    Storage st("contents.cfb");
    ASSERT_NE(st.s, nullptr);
    TempDir dir;
    const std::string path = dir.file("parent.txt");
    FILE* parent = std::fopen(path.c_str(), "wb");
    ASSERT_NE(parent, nullptr);
    std::fputs("parent ", parent);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // The length of "parent ", which is already in the file. The six bytes of C2A0B5 bring the
    // count to 13; a mark of three bytes would make it 16.
    fen.OutBytes = 7;
    ASSERT_EQ(GetText2WithErrCallback(st.s, parent, &ti, &di, &fen, nullptr), QF_OK);
    // Closing flushes the parent's buffer, so it has to come before the file is read back.
    std::fclose(parent);
    // The parent's file stays open for the parent and has no second mark.
    EXPECT_EQ(readFile(path), "parent C2A0B5");
    EXPECT_EQ(fen.OutBytes, 13);
}

TEST(DwgStorage, FailuresAndTheCallback)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::ostringstream os;
    // No "Contents": 4003, not reported.
    {
        Storage st("nocontents.cfb");
        ASSERT_NE(st.s, nullptr);
        g_reports.clear();
        EXPECT_EQ(GetText2StreamWithErrCallback(st.s, &os, &ti, &di, &fen, record),
                  QF_CHILD_FAILED);
        EXPECT_TRUE(g_reports.empty());
    }
    EXPECT_EQ(GetText2StreamWithErrCallback(nullptr, &os, &ti, &di, &fen, record),
              QF_ERR_OPEN_INPUT);
    // A limit reached is reported and stays whatever the callback answers.
    Storage st("contents.cfb");
    ASSERT_NE(st.s, nullptr);
    ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // Five bytes hold the three of the byte-order mark and two of the text, hence the mark and C2
    // below.
    ti.Size = 5;
    g_reports.clear();
    g_answer = 0;
    std::ostringstream cut;
    EXPECT_EQ(GetText2StreamWithErrCallback(st.s, &cut, &ti, &di, &fen, record), QF_ERR_LIMIT);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].code, QF_ERR_LIMIT);
    EXPECT_EQ(cut.str(), bom8("C2"));
    g_answer = 1;
}
