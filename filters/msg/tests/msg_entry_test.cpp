// The entries as a host calls them: status codes, the stream entry, the
// attached-message entries with their options and error callback.
#include "msg_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <csignal>

#include <cstring>

#include <sstream>

using namespace msgtest;

namespace {

// Drives the filter's exported entry points and checks the status, the text and the error reports
// they give. Inputs are fixtures or files written into a temporary directory, up to a compound
// file of 4002 entries built in memory. recordError is the callback handed to the engine: it
// stores each report in g_reports and answers with g_answer, so a test can choose how a failure
// ends. Both globals outlive a test, so the later tests reset them before the call whose reports
// they count.
std::vector<LDVYR_OLEERR> g_reports;
int g_answer = 1;

int recordError(LDVYR_OLEERR* e)
{
    // Stored by value, so a test can still read the report once the entry has returned.
    g_reports.push_back(*e);
    return g_answer;
}

TEST(Entries, FilesThatCannotBeOpened)
{
    mailtest::TempDir dir;
    Extracted r = extract(dir.file("missing.msg"), mailtest::textInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, r.status);
    // A failed open of the input must not leave an output file behind.
    EXPECT_FALSE(r.exists);
    Extracted notCfb = extract(dir.write("plain.msg", "not a compound file"), mailtest::textInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, notCfb.status);
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di = {};
    // Here the input is good and the output's directory does not exist; the status is the same as
    // for an unreadable input.
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetTextWithErrCallback(fixture("bare.msg").c_str(),
                                     dir.file("no/such/out.txt").c_str(), &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(nullptr, "x", &ti, &di, nullptr));
}

TEST(Entries, FailedWritesGive24)
{
    TEXTINFO_V5 ti = mailtest::textInfo();
    VYR_DOCINFO di = {};
    std::ostringstream bad;
    // With badbit set before the call, every write to the stream fails from the first byte on.
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(QF_ERR_WRITE, GetTextStreamWithErrCallback(fixture("unicode.msg").c_str(), &bad, &ti,
                                                         &di, nullptr));
}

TEST(Entries, StreamEntryWritesTheSameText)
{
    for (const char* name : {"unicode.msg", "cp1252.msg", "attached_msg.msg", "rtf_plain.msg"}) {
        // Both sides need the same option bits: 0x2 extracts attachments and 0x8 puts their text
        // into the parent's output, so the comparison covers child text too.
        Extracted f = extractFixture(name, 0, 0x2 | 0x8);
        Extracted s = extractStream(fixture(name), mailtest::textInfo("UTF-8", 0, 0x2 | 0x8));
        ASSERT_EQ(0, s.status) << name;
        EXPECT_EQ(f.bytes, s.bytes) << name;
    }
}

TEST(Entries, AttachedMessageEntries)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("cp1252.msg").c_str());
    ASSERT_NE(nullptr, root);
    mailtest::TempDir dir;
    VYR_DOCINFO di = {};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", dir.file("parent.txt").c_str());
    fen.NestLevel = 2;

    // Option1 0x4: refused at once.
    TEXTINFO_V5 refuse = mailtest::textInfo("UTF-8", 0, 0x4);
    EXPECT_EQ(1, GetText2WithErrCallback(root, nullptr, &refuse, &di, &fen, recordError));

    // Option1 0x8: appended to the parent's output, count continued.
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0, 0x8);
    FILE* parent = std::fopen(dir.file("parent.txt").c_str(), "wb");
    std::fputs("parent text", parent);
    // The text above was written behind the engine's back, so the count must be set to its length,
    // 11 bytes, for the total checked below to match the file.
    fen.OutBytes = 11;
    EXPECT_EQ(0, GetText2WithErrCallback(root, parent, &ti, &di, &fen, recordError));
    // Closing flushes the buffered text; the file is read back only after that.
    std::fclose(parent);
    std::string joined = mailtest::readFile(dir.file("parent.txt"));
    Extracted alone = extractFixture("cp1252.msg");
    // The whole remainder is compared, so the attached message may add no separator of its own
    // after the parent's text.
    EXPECT_EQ("parent text" + alone.bytes, joined);
    EXPECT_EQ(static_cast<int64_t>(joined.size()), fen.OutBytes);
    EXPECT_EQ(dir.file("parent.txt"), std::string(fen.OutPath));

    // Without 0x8: an output of its own, named from the FEN.
    TEXTINFO_V5 own = mailtest::textInfo("UTF-8");
    EXPECT_EQ(0, GetText2WithErrCallback(root, nullptr, &own, &di, &fen, recordError));
    // The child's own output name must not replace the parent's path in the FEN, which later
    // attachments are named from.
    EXPECT_EQ(dir.file("parent.txt"), std::string(fen.OutPath));

    // The stream entry.
    std::ostringstream os;
    EXPECT_EQ(0, GetText2StreamWithErrCallback(root, &os, &own, &di, &fen, recordError));
    EXPECT_EQ(alone.bytes, os.str());
    // recordError went to every GetText2 call above, so this also shows that the refusal with
    // status 1 is not reported.
    EXPECT_TRUE(g_reports.empty());
    VYR_2OLEclose(root);
}

TEST(Entries, AttachedMessageErrorCallback)
{
    VYR_DOCINFO di = {};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.NestLevel = 3;
    // An output of its own that cannot be named: reported once with the
    // engine tag; the callback's answer 0 turns the failure into 0.
    std::string longPath(1020, 'p');
    longPath[0] = '/';
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", longPath.c_str());
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("bare.msg").c_str());
    ASSERT_NE(nullptr, root);
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8");
    g_reports.clear();
    g_answer = 1;
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              GetText2WithErrCallback(root, nullptr, &ti, &di, &fen, recordError));
    ASSERT_EQ(1u, g_reports.size());
    // The level is the NestLevel set in the FEN above, passed through to the report.
    EXPECT_EQ(3, g_reports[0].LevNum);
    EXPECT_STREQ("msg", g_reports[0].DtctResult);
    EXPECT_EQ(QF_ERR_OPEN_INPUT, g_reports[0].ErrCode);
    g_answer = 0;
    EXPECT_EQ(0, GetText2WithErrCallback(root, nullptr, &ti, &di, &fen, recordError));
    VYR_2OLEclose(root);

    // A failure a child reported already is returned without a report.
    root = VYR_2OLEopen(fixture("html_fails.msg").c_str());
    ASSERT_NE(nullptr, root);
    // Clears the overlong path, so that it cannot be the cause of the failure expected next.
    std::memset(fen.OutPath, 0, sizeof fen.OutPath);
    g_reports.clear();
    g_answer = 1;
    std::ostringstream os;
    EXPECT_EQ(QF_CHILD_FAILED,
              GetText2StreamWithErrCallback(root, &os, &ti, &di, &fen, recordError));
    EXPECT_TRUE(g_reports.empty());
    VYR_2OLEclose(root);
}

// A message of a subject and many attachments, each with one stream. In
// the damaged one each attachment's sibling tree runs on into the next
// one's: walking them all would visit the entries over and over, and the
// reader stops its walks at its budget. The caller and the log hear of
// that once; an intact directory cuts nothing.
TEST(Entries, ADirectoryWhoseWalksWereCutIsReportedOnce)
{
    const int kAttachments = 2000;
    mailtest::TempDir dir;
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "intact");
        std::vector<CfbEntry> entries{{"Root Entry", 5}};
        // Index 1 is the subject stream pushed next; the root holds index 0.
        std::vector<int32_t> top{1};
        entries.push_back({"__substg1.0_0037001F", 2, -1, -1, -1, utf16le("Walked directory")});
        std::vector<int32_t> storages, streams;
        for (int i = 0; i < kAttachments; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", i);
            // Taken before the push, the size is the index the new entry will get: storages become
            // 2 to 2001, and the streams of the second loop 2002 to 4001.
            storages.push_back(static_cast<int32_t>(entries.size()));
            top.push_back(storages.back());
            entries.push_back({name, 1});
        }
        for (int i = 0; i < kAttachments; ++i) {
            streams.push_back(static_cast<int32_t>(entries.size()));
            entries.push_back({"__substg1.0_3707001F", 2, -1, -1, -1, ""});
        }
        for (int i = 0; i < kAttachments; ++i) {
            entries[static_cast<size_t>(storages[i])].child = streams[i];
            // Attachment i then reaches its own stream and all later ones, 2000 - i in total,
            // which sums to 2,001,000 visits instead of 2000. The chain ends at the last stream
            // and has no cycle, so no single walk is endless; only the sum is excessive.
            if (damaged && i + 1 < kAttachments)
                entries[static_cast<size_t>(streams[i])].right = streams[i + 1];
        }
        // top already stands in compound file sibling order: shorter names first, the 20
        // characters of the subject before the 29 of an attachment, then by character, which for
        // eight hex digits is number order.
        entries[0].child = siblingTree(entries, top, 0, top.size());
        const std::string src =
            dir.write(damaged ? "damaged.msg" : "intact.msg", compoundFile(entries));
        for (bool toStream : {false, true}) {
            SCOPED_TRACE(toStream ? "stream" : "file");
            TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_LOG);
            VYR_DOCINFO di = {};
            // Cleared for each entry, so "once" is counted per call and not over both.
            g_reports.clear();
            g_answer = 1;
            std::ostringstream os;
            const std::string out = dir.file("out.txt");
            const int st =
                toStream ? GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, recordError)
                         : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, recordError);
            // A cut walk is a warning: the call still succeeds, even though the callback answers
            // 1.
            EXPECT_EQ(0, st);
            std::vector<std::string> cuts;
            for (const LDVYR_OLEERR& e : g_reports)
                if (e.ErrCode == QF_TEXT_CUT)
                    cuts.push_back(std::string(e.DtctResult) + ": " + VYR_TextCutMessage(&e));
            if (!damaged) {
                EXPECT_TRUE(cuts.empty());
                continue;
            }
            EXPECT_EQ(cuts, std::vector<std::string>{
                                "msg: The directory of the compound file is damaged: the walk of "
                                "its entries stopped at its budget, and some streams or storages "
                                "were not read."});
        }
    }
}

TEST(Entries, ExportsOfBothBuilds)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this tests the
    // copy the program itself uses.
    void* first = dlopen("libvyr_txmsg.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, first);
    for (const char* name :
         {"GetTextWithErrCallback", "GetTextStreamWithErrCallback", "GetText2WithErrCallback",
          "GetText2StreamWithErrCallback", "FarCaLL", "sGetMSGFileType", "GetTextFromStorageMSG"})
        EXPECT_NE(nullptr, dlsym(first, name)) << name;
    EXPECT_EQ(1, reinterpret_cast<int (*)()>(dlsym(first, "FarCaLL"))());
    // An internal C++ function must stay hidden. The mangled name encodes the parameter types, so
    // a changed signature needs a new string here, or the check passes without testing anything.
    EXPECT_EQ(nullptr,
              dlsym(first, "_ZN6vyrmsg10GetTextzqzEPNS_6MsgCtxEP15tag_VYR_STORAGEP8_IO_FILE"));
    dlclose(first);
    // RTLD_LOCAL keeps this build's symbols, some named like the first one's, out of the global
    // lookup.
    void* second = dlopen(QF_MSG2007_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(nullptr, dlsym(second, "GetText2StreamWithErrCallback"));
    EXPECT_EQ(nullptr, dlsym(second, "FarCaLL"));
    dlclose(second);
}

} // namespace
