// The AC1021-only build (libvyr_txdwg2007) through its exported entries:
// AC1024 drawings refused, the separator converted with each text, and the
// storage entries' callback.
#include "dwg_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

using namespace dwgtest;

extern "C" {
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
}

namespace {

// Holds one callback call; the tag is copied into a std::string, so the test can still check it
// after the storage is closed.
struct Report {
    std::string tag;
    int code;
};
// Filled by record and shared by the whole file, so a test clears it just before the call whose
// reports it counts.
std::vector<Report> g_reports;
// What record returns to the converter; a test that changes it puts 1 back for those that follow.
int g_answer = 1;

int record(LDVYR_OLEERR* e)
{
    g_reports.push_back({e->DtctResult, e->ErrCode});
    return g_answer;
}

} // namespace

TEST(Dwg2007, Ac1024IsRefusedByEveryEntry)
{
    const std::string file = fixture("simple2010.dwg");
    // The path entry must fail without leaving an output file behind; the stream, property and
    // storage entries are then tried on AC1024 input too.
    const Extracted e = extract(file, textInfo());
    EXPECT_EQ(e.status, -1);
    EXPECT_FALSE(e.exists);
    EXPECT_EQ(extractStream(file, textInfo()).status, -1);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    std::unique_ptr<VYR_PROPERTY> p(new VYR_PROPERTY);
    EXPECT_EQ(GetProperty(fixture("props2010.dwg").c_str(), &ti, p.get(), &di), -1);
    tag_VYR_STORAGE* s = VYR_2OLEopen(fixture("contents2010.cfb").c_str());
    ASSERT_NE(s, nullptr);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::ostringstream os;
    EXPECT_EQ(GetText2StreamWithErrCallback(s, &os, &ti, &di, &fen, nullptr), -1);
    VYR_2OLEclose(s);
    // AC1021 drawings are read as by the R2007/R2010 build.
    EXPECT_EQ(extract(fixture("collect.dwg"), textInfo()).status, QF_OK);
    // The record that the refused call above was given is used again, so the title checked next
    // has to come from this successful read.
    EXPECT_EQ(GetProperty(fixture("props.dwg").c_str(), &ti, p.get(), &di), QF_OK);
    EXPECT_STREQ(p->title, "Title");
}

TEST(Dwg2007, SeparatorIsConvertedWithEachText)
{
    // U+3001 behind each non-empty text, in the output set.
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_CSV_CHAR);
    // writeItem appends this as the UTF-16 unit 01 30, low byte first, before conversion, so it
    // comes out as the three UTF-8 bytes E3 80 81.
    ti.Csv_c = 0x3001;
    Extracted e = extract(fixture("empty_first.dwg"), ti);
    EXPECT_EQ(e.status, QF_OK);
    // The literal is split because a hex escape takes in every hex digit after it: joined, \x81de
    // would be read as one escape.
    EXPECT_EQ(e.bytes, bom8("abc\xE3\x80\x81"
                            "de\xE3\x80\x81"));
    // 0: a blank, and the caller's record keeps its 0.
    ti.Csv_c = 0;
    TempDir dir;
    const std::string out = dir.file("out.txt");
    VYR_DOCINFO di{};
    // The entry is called directly with the address of ti, so the last check sees any change made
    // to the caller's own record.
    ASSERT_EQ(
        GetTextWithErrCallback(fixture("empty_first.dwg").c_str(), out.c_str(), &ti, &di, nullptr),
        QF_OK);
    EXPECT_EQ(readFile(out), bom8("abc de "));
    EXPECT_EQ(ti.Csv_c, 0);
}

TEST(Dwg2007, StorageEntriesReportToTheCallback)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // Success: one report with code 0 and the engine tag.
    {
        tag_VYR_STORAGE* s = VYR_2OLEopen(fixture("contents.cfb").c_str());
        ASSERT_NE(s, nullptr);
        g_reports.clear();
        std::ostringstream os;
        EXPECT_EQ(GetText2StreamWithErrCallback(s, &os, &ti, &di, &fen, record), QF_OK);
        EXPECT_EQ(os.str(), bom8("C2A0B5"));
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].tag, "dwg2007");
        EXPECT_EQ(g_reports[0].code, 0);
        VYR_2OLEclose(s);
    }
    // No "Contents": 4003, the callback not called.
    {
        tag_VYR_STORAGE* s = VYR_2OLEopen(fixture("nocontents.cfb").c_str());
        ASSERT_NE(s, nullptr);
        g_reports.clear();
        std::ostringstream os;
        EXPECT_EQ(GetText2StreamWithErrCallback(s, &os, &ti, &di, &fen, record), QF_CHILD_FAILED);
        EXPECT_TRUE(g_reports.empty());
        VYR_2OLEclose(s);
    }
    // 3005 stays 3005 whatever the callback answers.
    {
        tag_VYR_STORAGE* s = VYR_2OLEopen(fixture("contents.cfb").c_str());
        ASSERT_NE(s, nullptr);
        TEXTINFO_V5 lim = textInfo("UTF-8", QF_OPT_LIMIT);
        // The three-byte mark counts towards the limit, which leaves 2 bytes for the six
        // characters of text, so the limit must be hit.
        lim.Size = 5;
        g_reports.clear();
        g_answer = 0;
        std::ostringstream os;
        EXPECT_EQ(GetText2StreamWithErrCallback(s, &os, &lim, &di, &fen, record), QF_ERR_LIMIT);
        // Restored before the ASSERT below, which would leave the test on failure and let the 0
        // reach later tests.
        g_answer = 1;
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].code, QF_ERR_LIMIT);
        VYR_2OLEclose(s);
    }
}
