// The dispatcher end to end, as hosts and filters call it, with the test
// double filter (testplugin.cpp) standing in for the real ones.
#include "vyr_property_slots.h"
#include "test_support.h"
#include "vyr_comm.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace txiftest;

namespace {

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST(Dispatcher, RecordsArriveIntact)
{
    TempDir dir;
    std::string src = dir.write("doc.txt", "RECORDS\n");
    TEXTINFO_V5 ti = textInfo(QF_OPT_LIMIT | 0x18);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "WINDOWS31J");
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "Japanese");
    ti.bBigEndian = 1;
    ti.Option1 = 0x5;
    ti.Size = (int64_t(5) << 30) + 7; // above 4 GiB: must not shrink to its low 32 bits
    ti.Csv_c = ';';
    const std::string expected = "group=WINDOWS31J\nlang=Japanese\nbigendian=1\noption=00400018\n"
                                 "option1=00000005\nsize=5368709127\ncsv=59\nformatcode=1100\n"
                                 "subformat=0\nlangcode=-1\nfen=own\n";
    std::string out = dir.file("out.txt");
    ASSERT_EQ(QF_OK, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
    EXPECT_EQ(expected, readFile(out));
    ASSERT_EQ(QF_OK, VYR_GetText_V4(src.c_str(), out.c_str(), &ti, nullptr));
    EXPECT_EQ(expected, readFile(out));
    std::ostringstream os;
    ASSERT_EQ(QF_OK, VYR_GetTextStream_V5(src.c_str(), &os, &ti, nullptr));
    EXPECT_EQ(expected, os.str());
    std::ostringstream os4;
    ASSERT_EQ(QF_OK, VYR_GetTextStream_V4(src.c_str(), &os4, &ti, nullptr));
    EXPECT_EQ(expected, os4.str());
}

// Filters compare the output set's name as it stands: an alias reaches them
// as the set's own name through every entry, so it converts and substitutes
// as the set does. A name no converter knows is handed on untouched.
TEST(Dispatcher, FiltersGetTheSetsOwnName)
{
    TempDir dir;
    std::string src = dir.write("doc.txt", "RECORDS\n");
    const struct {
        const char* given;
        const char* seen;
    } cases[] = {{"latin1", "ISO-8859-1"}, {"l1", "ISO-8859-1"},   {"ISO8859-1", "ISO-8859-1"},
                 {"utf8", "UTF-8"},        {"Shift_JIS", "WINDOWS31J"}, {"no-such-set", "no-such-set"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        TEXTINFO_V5 ti = textInfo();
        std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", c.given);
        const std::string seen = std::string("group=") + c.seen + "\n";
        std::string out = dir.file("out.txt");
        ASSERT_EQ(QF_OK, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
        EXPECT_EQ(1, countOf(readFile(out), seen)) << readFile(out);
        int page = 1;
        ASSERT_EQ(QF_OK, VYR_GetPageText_V4(src.c_str(), out.c_str(), &ti, &page, nullptr));
        EXPECT_EQ(1, countOf(readFile(out), seen)) << readFile(out);
        std::ostringstream os;
        ASSERT_EQ(QF_OK, VYR_GetTextStream_V5(src.c_str(), &os, &ti, nullptr));
        EXPECT_EQ(1, countOf(os.str(), seen)) << os.str();
        // The caller's record is left as it was.
        EXPECT_STREQ(c.given, ti.GroupName);
    }
}

TEST(Dispatcher, FilterStatusesComeBackUnchanged)
{
    TempDir dir;
    const int statuses[] = {3001, 3002, 3003, 3005, 4003, 4005, 5003, 12, 1002, 9999};
    for (int s : statuses) {
        SCOPED_TRACE(s);
        std::string src = dir.write("doc.txt", "ECHO before\nSTATUS " + std::to_string(s) + "\n");
        std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(s, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
        // The filter removed its output unless it was cut at the limit.
        EXPECT_EQ(s == QF_ERR_LIMIT, fileExists(out));
        std::ostringstream os;
        EXPECT_EQ(s, VYR_GetTextStream_V4(src.c_str(), &os, &ti, nullptr));
        std::remove(out.c_str());
    }
    std::string src = dir.write("doc.txt", "ECHO abcdef\n");
    std::string out = dir.file("cut.txt");
    TEXTINFO_V5 ti = textInfo(QF_OPT_LIMIT);
    ti.Size = 3;
    EXPECT_EQ(QF_ERR_LIMIT, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
    EXPECT_EQ("abc", readFile(out));
    EXPECT_EQ(QF_ERR_NO_TEXT,
              VYR_GetText_V5(dir.write("empty.txt", "").c_str(), out.c_str(), &ti, nullptr));
}

TEST(Dispatcher, NoFilterGives1001AndNoEntryGives2002)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    int page = 1;
    VYR_PROPERTY prop;
    std::ostringstream os;

    // No test double serves PDF, RTF or unrecognised bytes.
    for (const std::string& bytes : {std::string("%PDF-1.4\n"), std::string("{\\rtf1 x}"),
                                     binaryBytes(300)}) {
        std::string src = dir.write("nofilter", bytes);
        EXPECT_EQ(QF_ERR_NO_FILTER, VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr));
        EXPECT_EQ(QF_ERR_NO_FILTER, VYR_GetProperty_V4(src.c_str(), &ti, &prop));
        EXPECT_EQ(QF_ERR_NO_FILTER, VYR_GetTextStream_V5(src.c_str(), &os, &ti, nullptr));
    }
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              VYR_GetText_V5(dir.file("missing").c_str(), out.c_str(), &ti, nullptr));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, VYR_GetText_V5(dir.path().c_str(), out.c_str(), &ti, nullptr));

    // The text double lacks the password page entry, the page stream entry
    // and the password property entry.
    std::string text = dir.write("doc.txt", "TITLE t\nECHO hi\n");
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              VYR_GetPwdPageText_V5(text.c_str(), out.c_str(), &ti, &page, "pw", nullptr));
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              VYR_GetPageTextStream_V4(text.c_str(), &os, &ti, &page, nullptr));
    EXPECT_EQ(QF_ERR_NO_ENTRY, VYR_GetPwdProperty_V5(text.c_str(), &ti, &prop, "pw"));
    // Without a password the plain property entry serves.
    EXPECT_EQ(QF_OK, VYR_GetPwdProperty_V5(text.c_str(), &ti, &prop, ""));
    EXPECT_STREQ("t", prop.title);
    EXPECT_EQ(QF_OK, VYR_GetPwdProperty_V4(text.c_str(), &ti, &prop, nullptr));

    // The HTML double has only the three oldest entries: a call without a
    // password falls back to the plain text entry, one with a password must
    // not lose it.
    std::string html = dir.write("page.html", "<html>\nECHO from html\n");
    EXPECT_EQ(QF_OK, VYR_GetPwdText_V5(html.c_str(), out.c_str(), &ti, "", nullptr));
    EXPECT_EQ("from html\n", readFile(out));
    EXPECT_EQ(QF_OK, VYR_GetPwdText_V4(html.c_str(), out.c_str(), &ti, nullptr, nullptr));
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              VYR_GetPwdText_V5(html.c_str(), out.c_str(), &ti, "secret", nullptr));
    EXPECT_EQ(QF_ERR_NO_ENTRY,
              VYR_GetPageText_V5(html.c_str(), out.c_str(), &ti, &page, nullptr));
}

TEST(Dispatcher, NullArgumentsGive21)
{
    TempDir dir;
    std::string src = dir.write("doc.txt", "ECHO x\n");
    const char* s = src.c_str();
    std::string outPath = dir.file("out.txt");
    const char* o = outPath.c_str();
    TEXTINFO_V5 ti = textInfo();
    int page = 1;
    VYR_PROPERTY prop;
    std::ostringstream os;
    const int results[] = {
        VYR_GetText_V5(nullptr, o, &ti, nullptr),
        VYR_GetText_V5(s, nullptr, &ti, nullptr),
        VYR_GetText_V4(s, o, nullptr, nullptr),
        VYR_GetPwdText_V5(s, nullptr, &ti, "", nullptr),
        VYR_GetPageText_V5(s, o, &ti, nullptr, nullptr),
        VYR_GetPwdPageText_V4(s, o, nullptr, &page, "", nullptr),
        VYR_GetProperty_V5(s, &ti, nullptr),
        VYR_GetProperty_V4(nullptr, &ti, &prop),
        VYR_GetPwdProperty_V5(s, nullptr, &prop, ""),
        VYR_GetTextStream_V5(s, nullptr, &ti, nullptr),
        VYR_GetPageTextStream_V5(s, &os, &ti, nullptr, nullptr),
    };
    for (int r : results)
        EXPECT_EQ(QF_ERR_ARGUMENT, r);
    EXPECT_FALSE(fileExists(outPath));
}

TEST(Dispatcher, PasswordAndPagesReachTheFilter)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    std::string locked = dir.write("locked.txt", "PASSWORD secret\nECHO opened\n");
    EXPECT_EQ(QF_OK, VYR_GetPwdText_V5(locked.c_str(), out.c_str(), &ti, "secret", nullptr));
    EXPECT_EQ("opened\n", readFile(out));
    EXPECT_EQ(QF_ERR_PASSWORD,
              VYR_GetPwdText_V4(locked.c_str(), out.c_str(), &ti, "wrong", nullptr));
    EXPECT_FALSE(fileExists(out));
    EXPECT_EQ(QF_ERR_PASSWORD, VYR_GetText_V5(locked.c_str(), out.c_str(), &ti, nullptr));

    std::string paged = dir.write("paged.txt", "PAGES 3\n");
    int page = 0;
    EXPECT_EQ(QF_OK, VYR_GetPageText_V5(paged.c_str(), out.c_str(), &ti, &page, nullptr));
    EXPECT_EQ(3, page);
    page = 2;
    EXPECT_EQ(QF_OK, VYR_GetPageText_V4(paged.c_str(), out.c_str(), &ti, &page, nullptr));
    EXPECT_EQ(3, page);
    EXPECT_EQ("page 2\n", readFile(out));
    page = 5;
    EXPECT_EQ(QF_ERR_FORMAT, VYR_GetPageText_V5(paged.c_str(), out.c_str(), &ti, &page, nullptr));
}

void expectAllSlotsTerminated(const VYR_PROPERTY& prop)
{
#define QF_CHECK_SLOT(name)                                                                     \
    EXPECT_EQ('\0', prop.name[sizeof prop.name - 1]) << #name;
    QF_PROPERTY_SLOTS(QF_CHECK_SLOT)
#undef QF_CHECK_SLOT
}

TEST(Dispatcher, PropertySlotsAreAlwaysTerminated)
{
    TempDir dir;
    TEXTINFO_V5 ti = textInfo();
    static VYR_PROPERTY prop;

    std::string named = dir.write("named.txt", "TITLE My Title\nAUTHOR Me\n");
    ASSERT_EQ(QF_OK, VYR_GetProperty_V5(named.c_str(), &ti, &prop));
    EXPECT_STREQ("My Title", prop.title);
    EXPECT_STREQ("Me", prop.author);
    EXPECT_STREQ("", prop.keyword);

    // A filter that leaves no NUL anywhere, with success and with failure.
    for (const char* script : {"FILLPROPS\n", "FILLPROPS\nSTATUS 3002\n"}) {
        SCOPED_TRACE(script);
        std::string src = dir.write("filled.txt", script);
        int st = VYR_GetProperty_V4(src.c_str(), &ti, &prop);
        EXPECT_EQ(std::strstr(script, "STATUS") ? QF_ERR_FORMAT : QF_OK, st);
        expectAllSlotsTerminated(prop);
        EXPECT_EQ(sizeof prop.title - 1, std::strlen(prop.title));
        EXPECT_EQ(sizeof prop.version_number - 1, std::strlen(prop.version_number));
    }

    // Failures before any filter ran leave a zeroed record.
    for (const std::string& src : {dir.file("missing"), dir.write("bin", binaryBytes(100))}) {
        std::memset(&prop, 'y', sizeof prop);
        EXPECT_NE(QF_OK, VYR_GetPwdProperty_V5(src.c_str(), &ti, &prop, "pw"));
        const char* raw = reinterpret_cast<const char*>(&prop);
        EXPECT_EQ(sizeof prop, static_cast<size_t>(std::count(raw, raw + sizeof prop, '\0')));
    }
}

// ---- embedded files --------------------------------------------------------

// A parent document that embeds the file holding childBytes, converted at
// the top level; returns the parent's status and output.
struct Embedded {
    int status;
    std::string output;
};

Embedded runParent(const TempDir& dir, const std::string& childBytes, uint32_t option = 0,
                   OleErrCallback cb = nullptr, bool childMissing = false)
{
    std::string child = childMissing ? dir.file("no-such-child") : dir.write("child", childBytes);
    std::string parent = dir.write("parent.txt", "ECHO parent\nEMBED " + child + "\n");
    std::string out = dir.file("parent.out");
    TEXTINFO_V5 ti = textInfo(option);
    int st = VYR_GetText_V5(parent.c_str(), out.c_str(), &ti, cb);
    Embedded e{st, readFile(out)};
    std::remove(out.c_str());
    return e;
}

TEST(Embedding, ChildStatusesReachTheParentMapped)
{
    struct Case {
        const char* label;
        std::string child;
        int expected;
        bool missing;
    };
    const Case cases[] = {
        {"success", "ECHO child\n", QF_OK, false},
        {"damaged", "STATUS 3002\n", QF_CHILD_FAILED, false},
        {"no text", "STATUS 3003\n", QF_CHILD_NO_TEXT, false},
        {"empty file", "", QF_CHILD_NO_TEXT, false},
        {"password", "STATUS 3001\n", QF_CHILD_PASSWORD, false},
        {"rights", "STATUS 5003\n", QF_CHILD_PASSWORD, false},
        {"limit", "STATUS 3005\n", QF_ERR_LIMIT, false},
        {"limit of a grandchild", "STATUS 4005\n", QF_CHILD_LIMIT, false},
        {"unknown format", binaryBytes(500), QF_CHILD_UNKNOWN, false},
        {"no filter for the format", "{\\rtf1 x}", QF_CHILD_OPEN, false},
        {"filter library missing", "%PDF-1.5\n", QF_CHILD_OPEN, false},
        {"file missing", "", QF_CHILD_OPEN, true},
        // The HTML double has no FEN entry: the plain entry serves the child.
        {"filter without FEN entries", "<html>\nECHO in html\n", QF_OK, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Embedded e = runParent(dir, c.child, 0, nullptr, c.missing);
        EXPECT_EQ(c.expected, e.status);
        EXPECT_NE(std::string::npos, e.output.find("embed=" + std::to_string(c.expected) + " "))
            << e.output;
        EXPECT_EQ(0u, e.output.find("parent\n"));
    }
    EXPECT_NE(std::string::npos, runParent(dir, "ECHO child\n").output.find("parent\nchild\n"));
    EXPECT_NE(std::string::npos,
              runParent(dir, "<html>\nECHO in html\n").output.find("parent\nin html\n"));
}

TEST(Embedding, ChildHasItsOwnFenOneLevelDownAndTheCountFlowsBack)
{
    TempDir dir;
    std::string grandchild = dir.write("grandchild", "RECORDS\n");
    std::string child = dir.write("child", "RECORDS\nEMBED " + grandchild + "\n");
    std::string second = dir.write("second", "RECORDS\n");
    std::string parent = dir.write("parent.txt", "ECHO hello\nEMBED " + child + "\nEMBED " +
                                                     second + "\n");
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE);
    ASSERT_EQ(QF_OK, VYR_GetText_V5(parent.c_str(), out.c_str(), &ti, nullptr));
    std::string text = readFile(out);

    // The child starts from the parent's count (6 bytes of "hello\n") at
    // level 1, sees the parent's label and index; its own child is level 2.
    size_t first = text.find("nest=1\noutbytes=6\nlabel=TestLabel\nindex=0\nlog=(nil)\n");
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find("nest=2\n")) << text;
    EXPECT_NE(std::string::npos, text.find("nest=1\noutbytes=", first + 1)) << text;
    EXPECT_NE(std::string::npos, text.find("index=1\n")) << text;

    // Each "embed=" line reports the count the child left behind, which is
    // exactly where the parent's own next line starts.
    int checked = 0;
    for (size_t p = text.find("embed=0 outbytes="); p != std::string::npos;
         p = text.find("embed=0 outbytes=", p + 1)) {
        long long reported = std::stoll(text.substr(p + 17));
        EXPECT_EQ(static_cast<long long>(p), reported) << text;
        ++checked;
    }
    EXPECT_EQ(3, checked); // the grandchild's, then the parent's two
}

struct CallbackLog {
    std::atomic<int> calls{0};
    int level = -1;
    int code = 0;
    std::string engine;
    int answer = 1;
};
CallbackLog g_callbacks;

int recordingCallback(LDVYR_OLEERR* e)
{
    ++g_callbacks.calls;
    g_callbacks.level = e->LevNum;
    g_callbacks.code = e->ErrCode;
    g_callbacks.engine = e->DtctResult;
    return g_callbacks.answer;
}

TEST(Embedding, TheCallbackIsHandedToTheChild)
{
    TempDir dir;
    g_callbacks.answer = 1; // keep the code
    Embedded kept = runParent(dir, "STATUS 3002\n", 0, recordingCallback);
    EXPECT_EQ(1, g_callbacks.calls.load());
    EXPECT_EQ(1, g_callbacks.level);
    EXPECT_EQ(3002, g_callbacks.code);
    EXPECT_EQ("text", g_callbacks.engine);
    EXPECT_EQ(QF_CHILD_FAILED, kept.status);

    g_callbacks.calls = 0;
    g_callbacks.answer = 0; // forgive it
    Embedded forgiven = runParent(dir, "STATUS 3002\n", 0, recordingCallback);
    EXPECT_EQ(1, g_callbacks.calls.load());
    EXPECT_EQ(QF_OK, forgiven.status);
    EXPECT_NE(std::string::npos, forgiven.output.find("embed=0 "));
}

// Some filters report every child, those that went well with 0: the host
// hears the failures only, at every level, and its answer to them counts.
TEST(Embedding, TheHostHearsFailuresOnly)
{
    TempDir dir;
    const std::string grandchild = dir.write("grandchild", "REPORT 0\nREPORT 4001\nECHO gc\n");
    g_callbacks.calls = 0;
    g_callbacks.answer = 7;
    Embedded e =
        runParent(dir, "REPORT 0\nREPORT 3002\nEMBED " + grandchild + "\n", 0, recordingCallback);
    EXPECT_EQ(2, g_callbacks.calls.load());
    EXPECT_EQ(4001, g_callbacks.code);
    EXPECT_EQ(2, g_callbacks.level);
    // A report of success is answered as forgiven; a failure gets the
    // host's answer.
    EXPECT_EQ(2, countOf(e.output, "report=0\n")) << e.output;
    EXPECT_EQ(2, countOf(e.output, "report=7\n")) << e.output;
    // Without a callback the child has none either.
    Embedded none = runParent(dir, "REPORT 3002\n");
    EXPECT_EQ(1, countOf(none.output, "report=-1\n")) << none.output;
}

// A filter that writes an object out before handing it on charges it first:
// the object counts whether or not it is handed on, the hand-on of the file
// it charged costs nothing more, and past the budget both the charge and the
// hand-on are refused.
TEST(Embedding, FiltersChargeObjectsBeforeWritingThemOut)
{
    TempDir dir;
    const std::string child = dir.write("child", "ECHO child\n");
    std::string script;
    for (int k = 0; k < 999; ++k)
        script += "CHARGE " + dir.file("unrecognised") + "\n";
    script +=
        "CHARGE " + child + "\nEMBED " + child + "\nEMBED " + child + "\nCHARGE " + child + "\n";
    const std::string parent = dir.write("counts.txt", script);
    const std::string out = dir.file("counts.out");
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED | QF_OPT_GO_ON);
    VYR_GetText_V5(parent.c_str(), out.c_str(), &ti, nullptr);
    std::string text = readFile(out);
    EXPECT_EQ(1000, countOf(text, "charge=0\n"));
    EXPECT_NE(std::string::npos, text.find("child\nembed=0 ")) << text;
    EXPECT_EQ(1, countOf(text, "embed=4003 "));
    EXPECT_EQ(1, countOf(text, "charge=4003\n"));

    // The bytes: 1 GiB in all, a document that was not charged first
    // included.
    const std::string other = dir.write("other", "ECHO other\n");
    dir.write("bytes.txt",
              "CHARGE " + child + "\nCHARGEBYTES 1073741824\nCHARGEBYTES 1\nEMBED " + other + "\n");
    VYR_GetText_V5(dir.file("bytes.txt").c_str(), out.c_str(), &ti, nullptr);
    text = readFile(out);
    EXPECT_NE(std::string::npos, text.find("chargebytes=0\nchargebytes=4003\nembed=4003 ")) << text;

    // Outside a dispatcher call there is no budget.
    EXPECT_EQ(0, VYR_ChargeEmbeddedDocument(child.c_str(), nullptr, 0));
    EXPECT_EQ(0, VYR_ChargeEmbeddedBytes(int64_t(1) << 40, nullptr, 0));
}

TEST(Embedding, ADocumentThatEmbedsItselfStopsAtTheDepthLimit)
{
    TempDir dir;
    std::string self = dir.file("self.txt");
    dir.write("self.txt", "ECHO level\nEMBED " + self + "\n");
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(QF_CHILD_FAILED, VYR_GetText_V5(self.c_str(), out.c_str(), &ti, nullptr));
    // The top document and 32 nested copies ran; the 33rd was refused.
    std::string text = readFile(out);
    EXPECT_EQ(33, countOf(text, "level\n"));
    EXPECT_EQ(33, countOf(text, "embed=4003 "));
}

// Every level embeds the next level twice: 2^12 - 2 embedded documents if
// nothing but the depth stopped the walk. Each top-level call hands on at
// most 1,000 of them, whatever other calls on other threads do meanwhile;
// the rest are refused as failed children.
TEST(Embedding, EachCallHandsOnABoundedNumberOfDocuments)
{
    TempDir dir;
    const int levels = 11;
    for (int k = 0; k <= levels; ++k) {
        std::string next = dir.file("level" + std::to_string(k + 1));
        dir.write("level" + std::to_string(k),
                  "ECHO doc-line\n" +
                      (k < levels ? "EMBED " + next + "\nEMBED " + next + "\n" : std::string()));
    }
    const std::string top = dir.file("level0");
    struct Result {
        int status = -1;
        int documents = 0, refused = 0;
    } results[2];
    auto run = [&](int id) {
        const std::string out = dir.file("out" + std::to_string(id));
        TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED | QF_OPT_GO_ON);
        results[id].status = VYR_GetText_V5(top.c_str(), out.c_str(), &ti, nullptr);
        const std::string text = readFile(out);
        results[id].documents = countOf(text, "doc-line\n");
        results[id].refused = countOf(text, "embed=4003 ");
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (const Result& r : results) {
        EXPECT_EQ(QF_CHILD_FAILED, r.status);
        EXPECT_EQ(1 + 1000, r.documents);
        // Once the budget is spent, each parent on the way back up has its
        // remaining object refused at once.
        EXPECT_GT(r.refused, 0);
        EXPECT_LE(r.refused, 2 * levels);
    }
}

// A child inserted into an output that holds text already goes on without
// the byte-order mark its filter puts in front of its first output; one
// that starts the output keeps it, and a set without marks is left alone.
TEST(Embedding, InsertedChildGoesOnWithoutItsByteOrderMark)
{
    TempDir dir;
    struct {
        const char* set;
        std::string mark;
        bool parentWrote;
        std::string expected;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", true, "before|x\n"},
        {"UTF-8", "\xEF\xBB\xBF", false, "\xEF\xBB\xBFx\n"},
        {"utf_16", "\xFF\xFE", true, "before|x\n"},
        {"UTF-16", "\xFE\xFF", true, "before|x\n"},
        {"UTF-32", "\xFF\xFE", true, "before|\xFF\xFEx\n"},
        {"ISO-8859-1", "\xEF\xBB\xBF", true, "before|\xEF\xBB\xBFx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + (c.parentWrote ? " after text" : " at the start"));
        TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED);
        std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", c.set);
        FEN fen;
        std::memset(&fen, 0, sizeof fen);
        const std::string child = dir.write("child", "ECHO " + c.mark + "x\n");
        const std::string prefix = c.parentWrote ? "before|" : "";

        const std::string path = dir.file("parent.txt");
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fputs(prefix.c_str(), out);
        fen.OutBytes = static_cast<int64_t>(prefix.size());
        EXPECT_EQ(QF_OK,
                  VYR_GetInsertFileTextWithErrCallback(child.c_str(), out, &ti, &fen, nullptr));
        std::fclose(out);
        EXPECT_EQ(c.expected, readFile(path));

        std::ostringstream os;
        os << prefix;
        fen.OutBytes = static_cast<int64_t>(prefix.size());
        EXPECT_EQ(QF_OK, VYR_GetInsertFileTextStreamWithErrCallback(child.c_str(), &os, &ti, &fen,
                                                                    nullptr));
        EXPECT_EQ(c.expected, os.str());
    }
}

// The recursion entries called directly, as a filter calls them.
TEST(Embedding, RecursionEntriesCalledByAFilter)
{
    TempDir dir;
    TEXTINFO_V5 ti = textInfo(QF_OPT_EMBED | QF_OPT_CONTINUE);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", dir.file("parent.txt").c_str());
    std::snprintf(fen.EmbedLabel, sizeof fen.EmbedLabel, "emb");
    fen.EmbedIndex = 3;
    fen.OutBytes = 100;

    std::string child = dir.write("child", "ECHO streamed\n");
    std::ostringstream os;
    EXPECT_EQ(QF_OK,
              VYR_GetInsertFileTextStreamWithErrCallback(child.c_str(), &os, &ti, &fen, nullptr));
    EXPECT_EQ("streamed\n", os.str());
    EXPECT_EQ(0, fen.NestLevel);       // the parent's own FEN keeps its level
    EXPECT_EQ(109, fen.OutBytes);      // and takes the child's total

    // No open output: the child writes a file of its own named from the FEN.
    EXPECT_EQ(QF_OK, VYR_GetInsertFileTextWithErrCallback(child.c_str(), nullptr, &ti, &fen,
                                                          nullptr));
    EXPECT_EQ("streamed\n", readFile(dir.file("parent.txt.emb1-3.txt")));

    std::string dst = dir.file("converted.txt");
    EXPECT_EQ(QF_OK, VYR_GetOleTextFromFileToFileWithErrCallback(child.c_str(), dst.c_str(), &ti,
                                                                 &fen, nullptr));
    EXPECT_EQ("streamed\n", readFile(dst));

    // The depth limit counts from the caller's level.
    fen.NestLevel = 31;
    EXPECT_EQ(QF_OK, VYR_GetInsertFileTextStreamWithErrCallback(child.c_str(), &os, &ti, &fen,
                                                                nullptr));
    fen.NestLevel = 32;
    std::ostringstream refused;
    EXPECT_EQ(QF_CHILD_FAILED, VYR_GetInsertFileTextStreamWithErrCallback(
                                   child.c_str(), &refused, &ti, &fen, nullptr));
    EXPECT_EQ("", refused.str());
    fen.NestLevel = 0;

    // No storage: the object cannot be opened (storage_test.cpp routes real ones).
    EXPECT_EQ(QF_CHILD_OPEN, VYR_GetOleTextWithErrCallback(nullptr, stdout, &ti, &fen, nullptr));
    EXPECT_EQ(QF_CHILD_OPEN, VYR_GetOleTextStreamWithErrCallback(nullptr, &os, &ti, &fen, nullptr));

    // Bad arguments come back as child codes too.
    EXPECT_EQ(QF_CHILD_OPEN,
              VYR_GetInsertFileTextWithErrCallback(nullptr, nullptr, &ti, &fen, nullptr));
    EXPECT_EQ(QF_CHILD_FAILED,
              VYR_GetInsertFileTextWithErrCallback(child.c_str(), nullptr, nullptr, &fen, nullptr));

    // Every temporary output of the children is gone: only the name made
    // here to find the private folder is left in it.
    char probe[256];
    ASSERT_NE(nullptr, VYR_ASC_tmpnam(probe));
    std::string folder(probe, std::strrchr(probe, '/') - probe);
    int files = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            files += e->d_name[0] != '.';
        closedir(d);
    }
    VYR_ASC_remove(probe);
    EXPECT_EQ(1, files);
}

// Under the log option the routing of a child goes into the parent's log;
// without it nothing is written there.
TEST(Embedding, RoutingIsLoggedIntoTheParentsLog)
{
    TempDir dir;
    std::string logPath = dir.file("parent.log");
    FILE* log = std::fopen(logPath.c_str(), "wb");
    ASSERT_NE(nullptr, log);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.LogHandle = log;
    std::string child = dir.write("child", "ECHO x\n");
    std::string blob = dir.write("blob", binaryBytes(100));
    std::ostringstream os;
    TEXTINFO_V5 quiet = textInfo();
    TEXTINFO_V5 logging = textInfo(QF_OPT_LOG);
    EXPECT_EQ(QF_OK,
              VYR_GetInsertFileTextStreamWithErrCallback(child.c_str(), &os, &quiet, &fen, nullptr));
    EXPECT_EQ(QF_OK, VYR_GetInsertFileTextStreamWithErrCallback(child.c_str(), &os, &logging, &fen,
                                                                nullptr));
    EXPECT_EQ(QF_CHILD_UNKNOWN, VYR_GetInsertFileTextStreamWithErrCallback(blob.c_str(), &os,
                                                                           &logging, &fen, nullptr));
    std::fclose(log);
    EXPECT_EQ("dispatcher: embedded file at level 1 goes to filter text\r\n"
              "dispatcher: embedded file of unknown format at level 1\r\n",
              readFile(logPath));
}

TEST(Dispatcher, TwoThreadsConvertDifferentDocumentsAtOnce)
{
    TempDir dir;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        std::string body;
        for (int i = 0; i < 200; ++i)
            body += "ECHO doc" + std::to_string(id) + " line " + std::to_string(i) + "\n";
        std::string child = dir.write("child" + std::to_string(id),
                                      "ECHO child of " + std::to_string(id) + "\n");
        std::string src = dir.write("doc" + std::to_string(id) + ".txt",
                                    body + "EMBED " + child + "\n");
        std::string expected;
        for (int i = 0; i < 200; ++i)
            expected += "doc" + std::to_string(id) + " line " + std::to_string(i) + "\n";
        expected += "child of " + std::to_string(id) + "\n";
        ++ready;
        while (ready.load() < 2) {
        }
        for (int round = 0; round < 10; ++round) {
            std::string out = dir.file("out" + std::to_string(id));
            TEXTINFO_V5 ti = textInfo();
            if (VYR_GetText_V5(src.c_str(), out.c_str(), &ti, nullptr) != QF_OK ||
                readFile(out).compare(0, expected.size(), expected) != 0)
                ++failures;
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
