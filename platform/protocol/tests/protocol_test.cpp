/*
 * Checks the shared protocol helpers mostly through tables of input and expected result, with the
 * codes written as plain numbers so that a changed enum value shows up as a failure. The callback
 * tests go through the CallbackRule fixture: a recording callback copies each report into
 * g_reports and answers with g_answer, and the test then looks at both the returned code and the
 * number of reports.
 */
#include "vyr_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Options, LineEndKindLowestBitWins)
{
    struct Case { uint32_t option; int kind; };
    // The mixed values test precedence: 0x90 holds 0x10 and 0x80 and gives 2. 0xFFFFFF07 has every
    // bit set except the five line-end bits, so it falls to the default 1.
    const Case cases[] = {
        {0, 1},      {0x8, 1},  {0x10, 2},   {0x20, 3},     {0x40, 4},
        {0x80, 5},   {0x18, 1}, {0x30, 2},   {0xF0, 2},     {0xC0, 4},
        {0x1000, 1}, {0x90, 2}, {0xFFFFFF07u, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, GetSeparator(c.option)) << std::hex << c.option;
}

TEST(Options, EmbedBitsFollowTheSharedRule)
{
    struct Case {
        uint32_t option;
        int extract, refuse, cont, goOn;
    };
    // In 0x6000 the refuse bit stands because 0x1000 is absent, while the continue bit beside it
    // is dropped for the same reason.
    const Case cases[] = {
        {0x0000, 0, 0, 0, 0},
        {0x1000, 1, 0, 0, 0},
        {0x2000, 0, 1, 0, 0},
        {0x3000, 1, 0, 0, 0}, // 0x2000 is void beside 0x1000
        {0x4000, 0, 0, 0, 0}, // 0x4000 and 0x8000 are void without 0x1000
        {0x8000, 0, 0, 0, 0},
        {0xC000, 0, 0, 0, 0},
        {0x6000, 0, 1, 0, 0},
        {0x5000, 1, 0, 1, 0},
        {0x9000, 1, 0, 0, 1},
        {0xF000, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        QF_OPTIONS o;
        qf_DecodeOptions(c.option, &o);
        EXPECT_EQ(c.extract, o.ExtractObjects) << std::hex << c.option;
        EXPECT_EQ(c.refuse, o.RefuseObjects) << std::hex << c.option;
        EXPECT_EQ(c.cont, o.ContinueParent) << std::hex << c.option;
        EXPECT_EQ(c.goOn, o.GoOnAfterChildError) << std::hex << c.option;
    }
    QF_OPTIONS o;
    qf_DecodeOptions(0x400000 | 0x10000 | 0x20000 | 0x40, &o);
    EXPECT_EQ(1, o.LimitOn);
    EXPECT_EQ(1, o.Log);
    EXPECT_EQ(1, o.WalkLimit);
    EXPECT_EQ(4, o.LineEndKind);
}

TEST(Options, LimitIsComparedInSixtyFourBits)
{
    TEXTINFO_V5 ti = {};
    ti.Size = int64_t(1) << 32; // 4 GiB: its low 32 bits are 0
    // Size is already set here, yet the answer is 0 because the option bit is still clear.
    EXPECT_EQ(0, qf_LimitOn(&ti));
    ti.Option = QF_OPT_LIMIT;
    EXPECT_EQ(1, qf_LimitOn(&ti));
    EXPECT_EQ(int64_t(1) << 32, ti.Size);
    EXPECT_EQ(0, qf_LimitOn(nullptr));
}

// These are globals because OleErrCallback is a plain function pointer without a context argument
// through which a test could pass its own storage.
std::vector<LDVYR_OLEERR> g_reports;
int g_answer = 0;
int recordingCallback(LDVYR_OLEERR* e)
{
    // Stores a copy, since the record is gone once qf_ReportError returns.
    g_reports.push_back(*e);
    return g_answer;
}

class CallbackRule : public ::testing::Test {
protected:
    // Runs before each test, as the globals outlive a single one. The default answer 0 accepts the
    // failure, and level 2 lies just under the threshold for reporting 4005.
    void SetUp() override
    {
        g_reports.clear();
        g_answer = 0;
        std::memset(&fen, 0, sizeof fen);
        fen.NestLevel = 2;
    }
    FEN fen;
};

TEST_F(CallbackRule, ZeroAnswerTurnsFailureIntoSuccess)
{
    EXPECT_EQ(0, qf_ReportError(recordingCallback, &fen, "doc", 3003, 0));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(2, g_reports[0].LevNum);
    EXPECT_STREQ("doc", g_reports[0].DtctResult);
    EXPECT_EQ(3003, g_reports[0].ErrCode);
}

TEST_F(CallbackRule, LimitResultSurvivesAnyAnswer)
{
    // The answer is still 0 here, which would clear any other code.
    EXPECT_EQ(3005, qf_ReportError(recordingCallback, &fen, "doc", 3005, 0));
    EXPECT_EQ(1u, g_reports.size());
    g_answer = 1;
    EXPECT_EQ(3005, qf_ReportError(recordingCallback, &fen, "doc", 3005, 0));
}

TEST_F(CallbackRule, NonZeroAnswerKeepsTheCode)
{
    // 7 shows that any non-zero answer counts alike and that the answer itself is not returned.
    g_answer = 7;
    EXPECT_EQ(4003, qf_ReportError(recordingCallback, &fen, "xls", 4003, 0));
    EXPECT_EQ(1u, g_reports.size());
}

TEST_F(CallbackRule, CodeAlreadyReportedByTheChildIsNotReportedAgain)
{
    // The last argument equals the code, so the call returns before it reaches the callback.
    EXPECT_EQ(4002, qf_ReportError(recordingCallback, &fen, "doc", 4002, 4002));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(CallbackRule, NullCallbackReportsNothing)
{
    EXPECT_EQ(3002, qf_ReportError(nullptr, &fen, "doc", 3002, 0));
    // Success returns early even though a callback is given.
    EXPECT_EQ(0, qf_ReportError(recordingCallback, &fen, "doc", 0, 0));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(CallbackRule, ChildLimitReportedOnlyFromLevelThree)
{
    fen.NestLevel = 2;
    EXPECT_EQ(4005, qf_ReportError(recordingCallback, &fen, "doc", 4005, 0));
    EXPECT_TRUE(g_reports.empty());
    fen.NestLevel = 3;
    // At level 3 the report goes out, and the fixture's answer 0 then turns 4005 into 0.
    EXPECT_EQ(0, qf_ReportError(recordingCallback, &fen, "doc", 4005, 0));
    EXPECT_EQ(1u, g_reports.size());
}

TEST_F(CallbackRule, LongEngineTagIsCut)
{
    std::string tag(400, 't');
    qf_ReportError(recordingCallback, &fen, tag.c_str(), 3002, 0);
    ASSERT_EQ(1u, g_reports.size());
    // 255 characters plus the terminator fill the 256-byte field.
    EXPECT_EQ(255u, std::strlen(g_reports[0].DtctResult));
}

TEST(ChildStatus, MapsIntoTheEmbeddedRange)
{
    struct Case { int child, parent; };
    // Rows such as 3002, 12 and -1 have no case of their own and test the default.
    const Case cases[] = {
        {0, 0},       {3005, 3005}, {2001, 4000}, {4000, 4000}, {2002, 4001},
        {1002, 4001}, {22, 4001},   {4001, 4001}, {3001, 4002}, {4002, 4002},
        {5000, 4002}, {5001, 4002}, {5003, 4002}, {3003, 4004}, {4004, 4004},
        {4005, 4005}, {4006, 4006}, {3002, 4003}, {12, 4003},   {3000, 4003},
        {4003, 4003}, {24, 4003},   {-1, 4003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parent, qf_MapChildStatus(c.child)) << c.child;
}

TEST(StatusText, EveryCodeHasText)
{
    EXPECT_STREQ("success", qf_StatusText(0));
    EXPECT_STREQ("password protected (no or wrong password)", qf_StatusText(3001));
    // A number outside the enum must still yield a printable string.
    EXPECT_STREQ("unknown status", qf_StatusText(99999));
}

} // namespace
