// The error report of an embedded object a filter does not extract: what
// doDummyOleProcess answers for each option word, and what it reports.
#include "OoxOdfUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using OoxOdfUtil::OleErrorUtil;

namespace {

std::vector<LDVYR_OLEERR> g_reports;
int g_answer = 1;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return g_answer;
}

TEST(XmlOleError, DummyObjectProcess)
{
    const struct {
        uint32_t option;
        int answer; // the callback's
        bool withFen;
        int status;
        int reported; // 0: no report
    } cases[] = {
        // Extracting: an object that is not extracted is one that cannot be opened.
        {QF_OPT_EMBED, 1, true, QF_CHILD_OPEN, QF_CHILD_OPEN},
        {QF_OPT_EMBED | QF_OPT_REFUSE_EMBED, 1, true, QF_CHILD_OPEN, QF_CHILD_OPEN},
        // A callback answering 0 takes the failure back.
        {QF_OPT_EMBED, 0, true, 0, QF_CHILD_OPEN},
        // Refusing documents with objects.
        {QF_OPT_REFUSE_EMBED, 1, true, QF_ERR_EMBED_REFUSED, QF_ERR_EMBED_REFUSED},
        // Neither: nothing to report.
        {0, 1, true, 0, 0},
        // Without a FEN nothing is reported and the status stays.
        {QF_OPT_EMBED, 0, false, QF_CHILD_OPEN, 0},
    };
    for (const auto& c : cases) {
        g_reports.clear();
        g_answer = c.answer;
        TEXTINFO_V5 ti;
        std::memset(&ti, 0, sizeof ti);
        ti.Option = c.option;
        FEN fen;
        std::memset(&fen, 0, sizeof fen);
        fen.NestLevel = 2;
        EXPECT_EQ(c.status, OleErrorUtil::doDummyOleProcess(&ti, c.withFen ? &fen : nullptr,
                                                            recordReport, "pptx"))
            << c.option;
        if (!c.reported) {
            EXPECT_TRUE(g_reports.empty()) << c.option;
            continue;
        }
        ASSERT_EQ(1u, g_reports.size()) << c.option;
        EXPECT_EQ(2, g_reports[0].LevNum);
        EXPECT_STREQ("pptx", g_reports[0].DtctResult);
        EXPECT_EQ(c.reported, g_reports[0].ErrCode);
    }
    g_reports.clear();
    EXPECT_EQ(QF_ERR_IO, OleErrorUtil::doDummyOleProcess(nullptr, nullptr, recordReport, "pptx"));
    EXPECT_TRUE(g_reports.empty());
}

} // namespace
