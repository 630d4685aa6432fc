// The entries of both plug-ins as a host calls them: statuses, output
// removal, logs, properties, header searches, skipped data sets and
// embedded documents.
#include "awj_test_support.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace awjtest;

namespace {

class BothBuilds : public ::testing::TestWithParam<const char*>
{
protected:
    const Plugin& p() const { return plugin(GetParam()); }
    std::string file(const std::string& stem) const { return fixture(stem + "." + GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Awj, BothBuilds, ::testing::Values("awj", "cwj"));

TEST_P(BothBuilds, WordProcessingThroughFileAndStream)
{
    const std::string want = utf8("Hello, world\nsecond line\n");
    Extracted f = extract(p(), file("wp"), textInfo(), docInfo(p()));
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.bytes, want);
    Extracted s = extractStream(p(), file("wp"), textInfo(), docInfo(p()));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.bytes, want);
}

TEST_P(BothBuilds, LogThatCannotBeOpenedGives22AndNoOutput)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    // A folder where the log file would go.
    const std::string log = out + (std::strcmp(GetParam(), "cwj") == 0 ? ".CWJ.log" : ".log.log");
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    TEXTINFO_V5 ti = textInfo(QF_OPT_LOG);
    VYR_DOCINFO di = docInfo(p());
    EXPECT_EQ(p().text(file("wp").c_str(), out.c_str(), &ti, &di, nullptr), 22);
    EXPECT_FALSE(fileExists(out));
}

TEST_P(BothBuilds, LogIsWrittenWhenAskedFor)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo(QF_OPT_LOG);
    VYR_DOCINFO di = docInfo(p());
    ASSERT_EQ(p().text(file("wp").c_str(), out.c_str(), &ti, &di, nullptr), 0);
    const bool cwjBuild = std::strcmp(GetParam(), "cwj") == 0;
    const std::string log = readFile(out + (cwjBuild ? ".CWJ.log" : ".log.log"));
    EXPECT_NE(log.find(cwjBuild ? "VYR_CWJ FILE BEGIN" : "VYR_AWJ FILE BEGIN"), std::string::npos);
    EXPECT_NE(log.find("FILE CLOSED."), std::string::npos);
}

TEST_P(BothBuilds, MissingInputs)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(p());
    EXPECT_EQ(p().property(fixture("missing.awj").c_str(), &ti, &prop, &di), 3000);
    EXPECT_EQ(extract(p(), fixture("missing.awj"), ti, di).status, 22);
    EXPECT_EQ(extractStream(p(), fixture("missing.awj"), ti, di).status, 22);
}

TEST_P(BothBuilds, Properties)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(p());
    ASSERT_EQ(p().property(file("wp").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Report");
    EXPECT_STREQ(prop.category, "Memo");
    EXPECT_STREQ(prop.comment, "About tests");
    EXPECT_STREQ(prop.author, "Kim");
    EXPECT_STREQ(prop.revision, "2");
    EXPECT_STREQ(prop.keyword, "alpha beta");
    EXPECT_STREQ(prop.subject, "");
    // A Shift_JIS title grows when converted to UTF-8 and stays whole.
    ASSERT_EQ(p().property(file("japanese").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    ASSERT_EQ(p().property(file("no_summary").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "");
    EXPECT_STREQ(prop.author, "");
}

TEST(AwjEntry, FirstTitleRecordIsPassedOver)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(awj());
    ASSERT_EQ(awj().property(fixture("first_title.awj").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Second");
    EXPECT_EQ(extract(awj(), fixture("first_title.awj"), ti, di).bytes, utf8("t\n"));
}

TEST_P(BothBuilds, NothingWrittenGives3003AndNoFile)
{
    for (const char* stem : {"empty_sheet", "count0"}) {
        Extracted e = extract(p(), file(stem), textInfo(), docInfo(p()));
        EXPECT_EQ(e.status, 3003) << stem;
        EXPECT_FALSE(e.exists) << stem;
        EXPECT_EQ(extractStream(p(), file(stem), textInfo(), docInfo(p())).status, 3003) << stem;
    }
}

TEST(AwjEntry, ChildOutputAloneKeepsTheFile)
{
    Extracted e = extract(awj(), fixture("embedded_draw.awj"),
                          textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE), docInfo(awj()));
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.exists);
    EXPECT_NE(e.bytes.find("embedded words"), std::string::npos);
}

TEST_P(BothBuilds, SizeBelowFirstPieceCutsAndGives3005)
{
    TEXTINFO_V5 ti = textInfo(QF_OPT_LIMIT);
    ti.Size = 5;
    Extracted e = extract(p(), file("wp"), ti, docInfo(p()));
    EXPECT_EQ(e.status, 3005);
    EXPECT_TRUE(e.exists);
    EXPECT_EQ(e.bytes, utf8("Hello, world").substr(0, 5));
}

TEST_P(BothBuilds, FailingStreamWriteGives3000)
{
    FailingStream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(p());
    EXPECT_EQ(p().stream(file("wp").c_str(), &os, &ti, &di, nullptr), 3000);
}

TEST(AwjEntry, HeaderSearch)
{
    // A wrong signature after a mark the header trusts: the directory is
    // searched for and its text written; the document kind was not read, so
    // the walk goes on as for a drawing (which CWJ does not write: 3000).
    Extracted a = extract(awj(), fixture("bad_sig.awj"), textInfo(), docInfo(awj()));
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.bytes, utf8("found\n"));
    // The search slides over every byte: a tag right after a 'D' is found.
    Extracted dd = extract(awj(), fixture("dd_tag.awj"), textInfo(), docInfo(awj()));
    EXPECT_EQ(dd.status, 0);
    EXPECT_EQ(dd.bytes, utf8("found\n"));
    Extracted c = extractStream(cwj(), fixture("mark0400.cwj"), textInfo(), docInfo(cwj()));
    EXPECT_EQ(c.status, 3000);
    EXPECT_EQ(c.bytes, utf8("found\n"));
    // The mark 0x0402 is not trusted: the wrong signature ends the walk.
    Extracted d = extractStream(cwj(), fixture("mark0402.cwj"), textInfo(), docInfo(cwj()));
    EXPECT_EQ(d.status, 3000);
    EXPECT_EQ(d.bytes, "");
}

TEST(AwjEntry, SkippedKinds)
{
    struct Case {
        const Plugin& p;
        const char* name;
        int status;
        const char* text;
    } cases[] = {
        {awj(), "skip_kind.awj", 0, "kept\n"},    // painting walked
        {cwj(), "skip_kind.cwj", 0, "kept\n"},    // painting skipped
        {awj(), "db_wp_skip.awj", 3003, nullptr}, // sub-kind 0x10 of a database
        {awj(), "db_wp_read.awj", 0, "note\n"},   // sub-kind 0x20 is read
    };
    for (const Case& c : cases) {
        Extracted e = extract(c.p, fixture(c.name), textInfo(), docInfo(c.p));
        EXPECT_EQ(e.status, c.status) << c.name;
        if (c.text) {
            EXPECT_EQ(e.bytes, utf8(c.text)) << c.name;
        }
    }
}

TEST_P(BothBuilds, EmbeddedObjects)
{
    struct Case {
        uint32_t option;
        int status;
        bool child;
    } cases[] = {
        {0, 0, false},                                     // passed over
        {QF_OPT_EMBED | QF_OPT_CONTINUE, 0, true},         // extracted
        {QF_OPT_REFUSE_EMBED, 3004, false},                // refused
        {QF_OPT_REFUSE_EMBED | QF_OPT_EMBED, 3004, false}, // refused all the same
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.file("out.txt");
        // Temporary names from the output path: they must be gone after.
        TEXTINFO_V5 ti = textInfo(c.option, QF_OPT1_TMPNAM1);
        VYR_DOCINFO di = docInfo(p());
        const int st = p().text(file("embedded").c_str(), out.c_str(), &ti, &di, nullptr);
        EXPECT_EQ(st, c.status) << c.option;
        const std::string text = fileExists(out) ? readFile(out) : "";
        EXPECT_EQ(text.find("embedded words") != std::string::npos, c.child) << c.option;
        if (st == 0) {
            EXPECT_NE(text.find("before"), std::string::npos);
            // One byte-order mark, at the start, however the texts of the
            // document and of its objects follow one another.
            EXPECT_EQ(text.rfind("\xEF\xBB\xBF"), 0u) << c.option;
        } else {
            EXPECT_FALSE(fileExists(out));
        }
        EXPECT_LE(dir.count(), 1) << "temporary files left behind";
    }
}

std::vector<int> g_codes;
int recordCode(LDVYR_OLEERR* e)
{
    g_codes.push_back(e->ErrCode);
    return 1;
}

// As a host calls the dispatcher: the embedded document's text reaches the
// caller, inside the output (0x4000) or in a file of its own beside it,
// named after it; no temporary file outlives the call, and the callback
// hears no report of success.
TEST_P(BothBuilds, EmbeddedTextReachesTheCallerThroughTheDispatcher)
{
    for (uint32_t option : {0x1000u, 0x5000u}) {
        SCOPED_TRACE(option);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        const std::set<std::string> before = qftest::privateTempFiles();
        TEXTINFO_V5 ti = textInfo(option);
        g_codes.clear();
        ASSERT_EQ(VYR_GetText_V5(file("embedded").c_str(), out.c_str(), &ti, recordCode), 0);
        const std::string text = readFile(out);
        EXPECT_NE(text.find("before"), std::string::npos);
        const bool inOutput = (option & QF_OPT_CONTINUE) != 0;
        EXPECT_EQ(text.find("embedded words") != std::string::npos, inOutput) << text;
        EXPECT_EQ(qftest::privateTempFiles(), before);
        if (!inOutput) {
            EXPECT_NE(qftest::childOutput(dir.path()).find("embedded words"), std::string::npos);
            EXPECT_TRUE(fileExists(dir.file("out.txt.emb2-0.txt")));
        }
        for (int code : g_codes)
            EXPECT_NE(code, 0);
    }
}

// Two embedded documents, "first words" before "second words": shared,
// their texts follow in that order; written apart, FILE.emb2-0.txt is the
// first and FILE.emb2-1.txt the second, as a host that lists them by name
// expects.
TEST_P(BothBuilds, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    TempDir shared;
    TEXTINFO_V5 both = textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE);
    ASSERT_EQ(VYR_GetText_V5(file("objects_order").c_str(), shared.file("out.txt").c_str(), &both,
                             nullptr),
              0);
    const std::string text = readFile(shared.file("out.txt"));
    const size_t first = text.find("first words"), second = text.find("second words");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);

    TempDir dir;
    TEXTINFO_V5 apart = textInfo(QF_OPT_EMBED);
    ASSERT_EQ(
        VYR_GetText_V5(file("objects_order").c_str(), dir.file("out.txt").c_str(), &apart, nullptr),
        0);
    EXPECT_EQ(qftest::filesWithExtension(dir.path(), ".txt"),
              (std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}));
    EXPECT_NE(readFile(dir.file("out.txt.emb2-0.txt")).find("first words"), std::string::npos);
    EXPECT_NE(readFile(dir.file("out.txt.emb2-1.txt")).find("second words"), std::string::npos);
}

// An object no filter reads (none is in the plug-in folder) is left out
// alone: the document's text and answer stay and the callback hears of the
// object once; 0x8000 keeps what the walk did before (the object passed
// over, no report of its own).
TEST_P(BothBuilds, AnObjectNoFilterReadsFailsAlone)
{
    TempDir none;
    qftest::FilterDirScope filters(none.path().c_str());
    for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (stream ? " stream" : " file"));
            TempDir dir;
            const std::string out = dir.file("out.txt");
            TEXTINFO_V5 ti = textInfo(mode);
            VYR_DOCINFO di = docInfo(p());
            g_codes.clear();
            std::ostringstream os;
            const int st =
                stream ? p().stream(file("embedded").c_str(), &os, &ti, &di, recordCode)
                       : p().text(file("embedded").c_str(), out.c_str(), &ti, &di, recordCode);
            EXPECT_EQ(st, 0);
            const std::string text = stream ? os.str() : readFile(out);
            EXPECT_NE(text.find("before"), std::string::npos) << text;
            EXPECT_EQ(g_codes,
                      mode & QF_OPT_GO_ON ? std::vector<int>{} : std::vector<int>{QF_CHILD_OPEN});
        }
    }
}

TEST_P(BothBuilds, EmbeddedObjectsThroughTheStream)
{
    Extracted e = extractStream(p(), file("embedded"), textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE),
                                docInfo(p()));
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.bytes.find("embedded words"), std::string::npos);
    EXPECT_NE(e.bytes.find("before"), std::string::npos);
    EXPECT_EQ(e.bytes.rfind("\xEF\xBB\xBF"), 0u);
}

} // namespace
