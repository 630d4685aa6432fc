// The PageMaker filter through its exported entries, as a host calls them:
// whole publications, single pages and the page count, embedded objects
// routed by the dispatcher to the stand-in Excel filter (which writes
// "[xls: Workbook <size> bytes]"), properties, the trace log, the output
// limit, and damaged streams.
#include "filter_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace qftest;

namespace {

std::string fixture(const char* name)
{
    return std::string(QF_PM_FIXTURES) + "/" + name;
}

// A Windows publication (sub-format 10) or a Mac one (20, 21).
VYR_DOCINFO pmInfo(uint16_t sub = 10, int16_t lang = -1)
{
    VYR_DOCINFO di = docInfo(lang, 16000);
    di.SubFormat = sub;
    return di;
}

Extracted page(const std::string& src, int* p, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    return extractPage(src, p, ti, di);
}

Extracted pageStream(const std::string& src, int* p, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    Extracted r;
    r.status = GetPageTextStreamWithErrCallback(src.c_str(), &os, &ti, p, &di, nullptr);
    r.exists = true;
    r.bytes = os.str();
    return r;
}

const char* const kPub = "Pub text\nMaster text\n";
const char* const kPage1 = "Hello FIELD world more\n";
const char* const kPage2 = "Page two \nsecond piece\nHello FIELD world more\n";

TEST(PmText, WholePublicationInWalkOrder)
{
    const std::string want = utf8Output(std::string(kPub) + kPage1 + kPage2);
    Extracted r = extract(fixture("basic.pmd"), textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(want, r.bytes);
    Extracted s = extractStream(fixture("basic.pmd"), textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ(want, s.bytes);
    // Mac order, 258-byte items, an index of two blocks through its
    // directory: the same text.
    for (uint16_t sub : {20, 21}) {
        Extracted mac = extract(fixture("mac.pmd"), textInfo(), pmInfo(sub));
        EXPECT_EQ(QF_OK, mac.status) << sub;
        EXPECT_EQ(want, mac.bytes) << sub;
    }
    // The wrong byte order finds no root record.
    EXPECT_EQ(QF_ERR_FORMAT, extract(fixture("mac.pmd"), textInfo(), pmInfo(10)).status);
}

TEST(PmText, TheLastRecordOfTheStreamIsRead)
{
    // "Pub text" is the last chunk of basic.pmd's stream: it ends exactly at
    // the end of the stream.
    Extracted r = extract(fixture("basic.pmd"), textInfo("ISO-8859-1"), pmInfo());
    ASSERT_EQ(QF_OK, r.status);
    EXPECT_EQ(0u, r.bytes.find("Pub text\r\n"));
}

TEST(PmPages, OnePageAndTheCount)
{
    int p = 1;
    Extracted one = page(fixture("basic.pmd"), &p, textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, one.status);
    EXPECT_EQ(utf8Output(std::string(kPub) + kPage1), one.bytes);
    EXPECT_EQ(1, p);
    p = 2;
    Extracted two = page(fixture("basic.pmd"), &p, textInfo(), pmInfo());
    EXPECT_EQ(utf8Output(std::string(kPub) + kPage2), two.bytes);

    // Page 0: the count through the argument, no output file.
    p = 0;
    Extracted count = page(fixture("basic.pmd"), &p, textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, count.status);
    EXPECT_EQ(2, p);
    EXPECT_FALSE(count.exists);
    p = 0;
    Extracted countStream = pageStream(fixture("basic.pmd"), &p, textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, countStream.status);
    EXPECT_EQ(2, p);

    // Beyond the last page: the argument stays, only the publication's own
    // and the master pages' text comes out.
    p = 3;
    Extracted beyond = page(fixture("basic.pmd"), &p, textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, beyond.status);
    EXPECT_EQ(3, p);
    EXPECT_EQ(utf8Output(kPub), beyond.bytes);
}

TEST(PmPages, FacingPagesInBothListForms)
{
    struct Case {
        const char* file;
        int page;
        int status;
        const char* text;
    } cases[] = {
        // six records are four facing pages; the last page is the last record
        {"facing.pmd", 4, QF_OK, "R6\r\n"},
        {"facing.pmd", 2, QF_OK, "R3\r\n"},
        {"facing.pmd", 1, QF_OK, "R1\r\n"},
        {"facing.pmd", 5, QF_ERR_NO_TEXT, ""},
        // in the list form page 4 is record 7, which no run holds
        {"facing_list.pmd", 4, QF_ERR_NO_TEXT, ""},
        {"facing_list.pmd", 2, QF_OK, "R3\r\n"},
        {"facing_list.pmd", 3, QF_OK, "R5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
        int p = c.page;
        Extracted r = page(fixture(c.file), &p, textInfo("ISO-8859-1"), pmInfo());
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.text, r.bytes);
        EXPECT_EQ(c.status == QF_OK, r.exists);
    }
    for (const char* file : {"facing.pmd", "facing_list.pmd"}) {
        int p = 0;
        EXPECT_EQ(QF_OK, page(fixture(file), &p, textInfo("ISO-8859-1"), pmInfo()).status);
        EXPECT_EQ(4, p) << file;
    }
}

class PmObjects : public ::testing::Test
{
protected:
    FilterDirScope filters_{QF_PM_TEST_FILTERS};
};

const std::string kObject = "[xls: Workbook 300 bytes]\r\n";

TEST_F(PmObjects, ObjectsFollowTheStoriesOfTheirPage)
{
    const uint32_t shared = QF_OPT_EMBED | QF_OPT_CONTINUE;
    const std::string want =
        utf8Output(std::string(kPub) + kPage1) + kObject + withoutUtf8Bom(utf8Output(kPage2));
    Extracted r = extract(fixture("basic.pmd"), textInfo("UTF-8", shared), pmInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(want, r.bytes);
    Extracted s = extractStream(fixture("basic.pmd"), textInfo("UTF-8", shared), pmInfo());
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ(want, s.bytes);

    // The count goes on from the output's real size: the limit then cuts
    // inside the text after the object.
    TEXTINFO_V5 limited = textInfo("UTF-8", shared | QF_OPT_LIMIT);
    limited.Size = static_cast<int64_t>(want.size()) - 5;
    Extracted cut = extractStream(fixture("basic.pmd"), limited, pmInfo());
    EXPECT_EQ(QF_ERR_LIMIT, cut.status);
    EXPECT_EQ(want.substr(0, want.size() - 5), cut.bytes);

    // Without the object bits the object stays out; refused, the call
    // fails with 4001 and leaves no output.
    Extracted none = extract(fixture("basic.pmd"), textInfo(), pmInfo());
    EXPECT_EQ(std::string::npos, none.bytes.find("[xls"));
    Extracted refused =
        extract(fixture("basic.pmd"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED), pmInfo());
    EXPECT_EQ(QF_CHILD_OPEN, refused.status);
    EXPECT_FALSE(refused.exists);
}

// The reports the error callback received, as {nesting level, code}.
std::vector<std::pair<int, int>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->LevNum, e->ErrCode);
    EXPECT_STREQ("pm", e->DtctResult);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST_F(PmObjects, FailingObjectFailsAlone)
{
    // noobjects.pmd names an object its compound file does not hold
    // (3002); basic.pmd read with no filter in the plug-in folder holds a
    // workbook that cannot be opened (4001). Without 0x8000 the object is
    // reported once and left out, and the publication's text and answer
    // stand; with 0x8000 the object is dropped without a report.
    TempDir empty;
    const std::string text = utf8Output(std::string(kPub) + kPage1 + kPage2);
    struct Case {
        const char* file;
        bool noFilters;
        uint32_t option;
        std::vector<std::pair<int, int>> reports;
    } cases[] = {
        {"noobjects.pmd", false, QF_OPT_EMBED | QF_OPT_CONTINUE, {{0, QF_ERR_FORMAT}}},
        {"noobjects.pmd", false, QF_OPT_EMBED, {{0, QF_ERR_FORMAT}}},
        {"noobjects.pmd", false, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, {}},
        {"basic.pmd", true, QF_OPT_EMBED | QF_OPT_CONTINUE, {{0, QF_CHILD_OPEN}}},
        {"basic.pmd", true, QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(c.option));
        FilterDirScope folder(c.noFilters ? empty.path().c_str() : QF_PM_TEST_FILTERS);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo("UTF-8", c.option);
        VYR_DOCINFO di = pmInfo();
        g_reports.clear();
        EXPECT_EQ(QF_OK, GetTextWithErrCallback(fixture(c.file).c_str(), out.c_str(), &ti, &di,
                                                recordReport));
        EXPECT_EQ(text, readFile(out));
        EXPECT_EQ(c.reports, g_reports);

        std::ostringstream os;
        g_reports.clear();
        EXPECT_EQ(QF_OK, GetTextStreamWithErrCallback(fixture(c.file).c_str(), &os, &ti, &di,
                                                      recordReport));
        EXPECT_EQ(text, os.str());
        EXPECT_EQ(c.reports, g_reports);
    }
}

TEST(PmLimit, CutsOnACharacterBoundaryAndReports3005)
{
    // WINDOWS31J output has no byte-order mark: "ABCD" CR LF is 6 bytes; the
    // next piece "a", two kana, "b", CR LF is 8, cut at 4 bytes before the
    // second kana.
    TEXTINFO_V5 ti = textInfo("WINDOWS31J", QF_OPT_LIMIT);
    ti.Size = 10;
    Extracted r = extract(fixture("sjis.pmd"), ti, pmInfo(10, 2000));
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ("ABCD\r\na\x82\xA0", r.bytes);
    // The limit counts over all pieces of the call.
    ti.Size = 8;
    Extracted s = extractStream(fixture("sjis.pmd"), ti, pmInfo(10, 2000));
    EXPECT_EQ(QF_ERR_LIMIT, s.status);
    EXPECT_EQ("ABCD\r\na", s.bytes);
    // Size 0: 3005 before any file is made.
    ti.Size = 0;
    Extracted zero = extract(fixture("sjis.pmd"), ti, pmInfo(10, 2000));
    EXPECT_EQ(QF_ERR_LIMIT, zero.status);
    EXPECT_FALSE(zero.exists);
    // The byte-order mark counts as output.
    TEXTINFO_V5 u8 = textInfo("UTF-8", QF_OPT_LIMIT);
    u8.Size = 5;
    Extracted mark = extractStream(fixture("sjis.pmd"), u8, pmInfo(10, 2000));
    EXPECT_EQ(QF_ERR_LIMIT, mark.status);
    EXPECT_EQ("\xEF\xBB\xBF"
              "AB",
              mark.bytes);
}

TEST(PmText, LeadByteCarriedIntoTheNextPiece)
{
    Extracted r = extract(fixture("sjis.pmd"), textInfo(), pmInfo(10, 2000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("ABCD\na\xE3\x81\x82\xE3\x81\x82"
                         "b\nx\n\xE3\x81\x82y\n"),
              r.bytes);
}

TEST(PmProperties, SummaryPropertiesOfTheCompoundFile)
{
    VYR_PROPERTY prop;
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = pmInfo();
    EXPECT_EQ(QF_OK, GetProperty(fixture("basic.pmd").c_str(), &ti, &prop, &di));
    EXPECT_STREQ("Pub title", prop.title);
    EXPECT_STREQ("Pub author", prop.author);
    EXPECT_STREQ("", prop.subject);
    EXPECT_EQ(QF_OK, GetProperty(fixture("facing.pmd").c_str(), &ti, &prop, &di));
    EXPECT_STREQ("", prop.title);
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, GetProperty(dir.file("missing.pmd").c_str(), &ti, &prop, &di));
}

TEST(PmLog, TraceLogOfACall)
{
    TempDir dir;
    const std::string src = dir.write("in.pmd", readFile(fixture("basic.pmd")));
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di = pmInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr));
    const std::string log = readFile(out + ".pm.log");
    for (const char* line :
         {"engine:vyr_txpm\r\n", "PMInit begins\r\n", "open stream:PageMaker\r\n",
          "function: PMProcess return 0\r\n", "pmGetPageText_1:loop begins\r\n",
          "variable pPm->pBufferIn:8192 Bytes is alloced\r\n", "PMEnd ends\r\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_NE(std::string::npos, log.find("filename:" + src + "\r\n"));
    // The stream entry names its log after the source; without the option
    // no log is written.
    std::ostringstream os;
    ASSERT_EQ(QF_OK, GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr));
    EXPECT_TRUE(fileExists(src + ".pm.log"));
    TEXTINFO_V5 quiet = textInfo();
    std::remove((out + ".pm.log").c_str());
    GetTextWithErrCallback(src.c_str(), out.c_str(), &quiet, &di, nullptr);
    EXPECT_FALSE(fileExists(out + ".pm.log"));
}

// The offset of the stream "PageMaker" inside a fixture's bytes (the
// stream is stored in one run of sectors).
size_t streamAt(const std::string& file)
{
    for (size_t i = 0; i + 112 <= file.size(); i += 512)
        if (file.compare(i + 6, 2, "\xFF\x99") == 0 && file.compare(i + 108, 2, "MP") == 0)
            return i;
    return std::string::npos;
}

void putLe32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(PmDamage, CraftedHeadersAndRecords)
{
    TempDir dir;
    const std::string good = readFile(fixture("basic.pmd"));
    const size_t base = streamAt(good);
    ASSERT_NE(std::string::npos, base);
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
        int status;
    } patches[] = {
        {"index beyond the stream", 48, 0xFFFFFFF0u, 4, QF_ERR_FORMAT},
        {"unknown version tag", 108, 0x00005858u, 4, QF_ERR_FORMAT},
        {"a directory of 65535 blocks at the header", 45, 0xFFFF01u, 3, QF_ERR_FORMAT},
    };
    for (const Patch& p : patches) {
        std::string bad = good;
        for (int i = 0; i < p.bytes; ++i)
            bad[base + p.at + static_cast<size_t>(i)] = static_cast<char>(p.value >> (8 * i));
        Extracted r = extract(dir.write("bad.pmd", bad), textInfo(), pmInfo());
        EXPECT_EQ(p.status, r.status) << p.what;
        EXPECT_FALSE(r.exists) << p.what;
    }
    // Counts and offsets of every index record made huge: every walk stays
    // inside the stream and ends.
    const uint32_t indexAt =
        static_cast<uint8_t>(good[base + 48]) | (static_cast<uint8_t>(good[base + 49]) << 8);
    for (uint32_t n = 1; n < 16; ++n) {
        for (uint32_t value : {0xFFFFu, 0xFFFFFFFFu}) {
            std::string bad = good;
            const size_t rec = base + indexAt + 16 * n;
            if (value == 0xFFFFu) {
                bad[rec + 2] = '\xFF';
                bad[rec + 3] = '\xFF';
            } else {
                putLe32(bad, rec + 4, value);
            }
            Extracted r = extract(dir.write("bad.pmd", bad), textInfo(), pmInfo());
            EXPECT_TRUE(filterStatuses().count(r.status)) << n << " " << r.status;
        }
    }
    Extracted attr = extract(fixture("long_attr.pmd"), textInfo(), pmInfo());
    EXPECT_EQ(QF_ERR_FORMAT, attr.status);
    EXPECT_FALSE(attr.exists);

    // A length of 60 is allowed, yet the entry holds only 58 bytes of text:
    // the copy stays inside the entry.
    std::string sixty = readFile(fixture("long_attr.pmd"));
    const size_t at = sixty.find(std::string("\x3d\x00", 2) + std::string(58, 'x'));
    ASSERT_NE(std::string::npos, at);
    sixty[at] = '\x3c';
    Extracted kept = extract(dir.write("sixty.pmd", sixty), textInfo(), pmInfo());
    EXPECT_EQ(QF_OK, kept.status);
    EXPECT_NE(std::string::npos, kept.bytes.find(std::string(58, 'x')));
}

TEST(PmDamage, RandomBytesEndInAStatus)
{
    TempDir dir;
    const std::string good = readFile(fixture("basic.pmd"));
    const size_t base = streamAt(good);
    ASSERT_NE(std::string::npos, base);
    Random rnd{46};
    for (int round = 0; round < 150; ++round) {
        std::string bad = good;
        for (int k = 0; k < 6; ++k)
            bad[base + rnd.next() % 4600] = static_cast<char>(rnd.next());
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON);
        VYR_DOCINFO di = pmInfo();
        const std::string path = dir.write("r.pmd", bad);
        int st = GetTextStreamWithErrCallback(path.c_str(), &os, &ti, &di, nullptr);
        EXPECT_TRUE(filterStatuses().count(st)) << round << " " << st;
        int p = 0;
        st = GetPageTextStreamWithErrCallback(path.c_str(), &os, &ti, &p, &di, nullptr);
        EXPECT_TRUE(filterStatuses().count(st)) << round << " " << st;
    }
}

TEST(PmEntries, OpenFailuresAndArguments)
{
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, extract(dir.file("missing.pmd"), textInfo(), pmInfo()).status);
    EXPECT_EQ(QF_ERR_OPEN_INPUT,
              extract(dir.write("plain.pmd", "not a compound file"), textInfo(), pmInfo()).status);
    // A compound file without the stream "PageMaker".
    const std::string other = std::string(QF_PM_FIXTURES) + "/../../../works/tests/fixtures/db.wdb";
    Extracted noStream = extract(other, textInfo(), pmInfo());
    EXPECT_EQ(QF_ERR_FORMAT, noStream.status);
    EXPECT_FALSE(noStream.exists);
    // An output that cannot be created.
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = pmInfo();
    const std::string out = dir.file("no/such/folder/out.txt");
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("basic.pmd").c_str(), out.c_str(), &ti, &di, nullptr));
    // Paths longer than their fields are refused, not cut.
    const std::string longPath = dir.path() + "/" + std::string(1100, 'x');
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(fixture("basic.pmd").c_str(),
                                                      longPath.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextWithErrCallback(longPath.c_str(), dir.file("o").c_str(), &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextWithErrCallback(nullptr, dir.file("o").c_str(), &ti, &di, nullptr));
    EXPECT_FALSE(fileExists(dir.file("o")));
}

TEST_F(PmObjects, ObjectsWrittenApartAreNumberedInTheirOrder)
{
    // objects_order.pmd: object 20 (a workbook of 1,768 bytes), then object
    // 3 (1,968 bytes) on one page. Shared, the texts follow in that order;
    // written apart, FILE.emb2-0.txt is the first and FILE.emb2-1.txt the
    // second, as a host that lists them by name expects.
    const std::string first = "[xls: Workbook 1768 bytes]\r\n",
                      second = "[xls: Workbook 1968 bytes]\r\n";
    EXPECT_EQ(utf8Output("Two objects\n") + first + second,
              extract(fixture("objects_order.pmd"),
                      textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE), pmInfo())
                  .bytes);
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED);
    VYR_DOCINFO di = pmInfo();
    ASSERT_EQ(QF_OK, GetTextWithErrCallback(fixture("objects_order.pmd").c_str(), out.c_str(), &ti,
                                            &di, nullptr));
    EXPECT_EQ(utf8Output("Two objects\n"), readFile(out));
    EXPECT_EQ((std::vector<std::string>{"out.txt", "out.txt.emb2-0.txt", "out.txt.emb2-1.txt"}),
              filesWithExtension(dir.path(), ".txt"));
    EXPECT_EQ(first, readFile(dir.file("out.txt.emb2-0.txt")));
    EXPECT_EQ(second, readFile(dir.file("out.txt.emb2-1.txt")));
}

} // namespace
