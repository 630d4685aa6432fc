// Damaged presentations: every structure read from the file is bounded by
// what is really there. Truncations and byte flips of every fixture end in
// a status code (the sanitizer build turns any memory fault into a
// failure), and a failure leaves no output behind; a few hand-made faults
// end in the exact status.
#include "ppt_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace ppttest;

namespace {

using qftest::Random;

const std::set<int>& kStatuses = qftest::filterStatuses();

std::vector<std::string> fixtureFiles()
{
    return qftest::filesWithExtension(QF_PPT_FIXTURES, ".ppt");
}

// Options that take the walk through tags, page marks, objects and the limit.
const uint32_t kOptions[] = {
    0,
    0x40002,
    QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_GO_ON,
    0x80000 | QF_OPT_LIMIT | QF_OPT_WALK_LIMIT,
};

void check(const std::string& path, int round, const std::string& what)
{
    TEXTINFO_V5 ti = textInfo((round & 4) ? "UTF-16" : "UTF-8", kOptions[round % 4]);
    ti.Size = 300;
    VYR_DOCINFO di = docInfo((round & 8) ? 1000 : -1);
    Extracted r = (round & 16) ? extract(path, ti, di, "fixture") : extract(path, ti, di);
    EXPECT_TRUE(kStatuses.count(r.status)) << what << ": status " << r.status;
    // Under 0x8000 an object's failure is kept with the output: the codes of
    // its filter, and the 3002 of bad_object.ppt's damaged object record.
    const bool objectFailed = (r.status >= QF_CHILD_UNKNOWN && r.status <= QF_CHILD_NO_TEXT) ||
                              (r.status == QF_ERR_FORMAT && (kOptions[round % 4] & QF_OPT_GO_ON) &&
                               what.rfind("bad_object.ppt", 0) == 0);
    const bool kept = r.status == QF_OK || r.status == QF_ERR_LIMIT || objectFailed;
    if (!kept) {
        EXPECT_FALSE(r.exists) << what << ": status " << r.status;
    }
    if (round % 3 == 0) {
        int page = round % 2;
        Extracted p = extractPage(path, &page, ti, di);
        EXPECT_TRUE(kStatuses.count(p.status)) << what << " (page): status " << p.status;
    }
}

TEST(PptDamage, TruncationsAndFlipsEndInAStatus)
{
    TempDir dir;
    Random rnd{20240601};
    for (const std::string& name : fixtureFiles()) {
        const std::string bytes = readFile(fixture(name));
        if (bytes.empty())
            continue;
        int round = 0;
        for (size_t cut :
             {bytes.size() / 2, bytes.size() - 1, bytes.size() - 512, bytes.size() * 3 / 4}) {
            if (cut >= bytes.size())
                continue;
            const std::string path = dir.write("cut.ppt", bytes.substr(0, cut));
            check(path, round++, name + " cut at " + std::to_string(cut));
        }
        // Flips in the second half, where the document stream and the
        // directory usually lie, and anywhere.
        for (int i = 0; i < 24; ++i) {
            std::string damaged = bytes;
            const int n = 1 + static_cast<int>(rnd.next() % 4);
            for (int k = 0; k < n; ++k) {
                size_t at = (i & 1) ? rnd.next() % damaged.size()
                                    : damaged.size() / 2 + rnd.next() % (damaged.size() / 2);
                damaged[at] = static_cast<char>(damaged[at] ^ (1u << (rnd.next() % 8)));
            }
            const std::string path = dir.write("flip.ppt", damaged);
            check(path, round++, name + " flip " + std::to_string(i));
        }
    }
}

// What the error callback heard: {code, message}.
std::vector<std::pair<int, std::string>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->ErrCode, VYR_TextCutMessage(e));
    EXPECT_STREQ("ppt", e->DtctResult);
    return 1;
}

// The whole text through GetTextWithErrCallback with the recorder, UTF-8,
// and the log of the call when asked for.
Extracted extractReported(const std::string& src, uint32_t option = 0, std::string* log = nullptr)
{
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", option);
    VYR_DOCINFO di = docInfo();
    const int st = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, recordReport);
    if (log)
        *log = readFile(out + ".ppt.log");
    return Extracted{st, fileExists(out), readFile(out)};
}

void putLength(std::string& bytes, size_t at, uint32_t len)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(len >> (8 * k));
}

uint32_t lengthAt(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
    return v;
}

const char kPoiText[] = "First POI title\nText box after the title\n"
                        "Second POI title\nAnother box of the second slide\n";

TEST(PptDamage, PoiPlaceholderAtomsCostNoShape)
{
    // Apache POI states 8 bytes for the one-byte round-trip placeholder
    // atom of each title placeholder, so the atom runs seven bytes past its
    // client data into the text box behind it. Only that atom is left out
    // (the log names it); it holds no text, so the caller hears nothing.
    std::string log;
    Extracted r = extractReported(fixture("poi_placeholders.ppt"), QF_OPT_LOG, &log);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kPoiText), r.bytes);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_NE(std::string::npos, log.find("The record of type 0x0420 at offset "));
    EXPECT_NE(std::string::npos, log.find(" runs 7 bytes past the end of its container"));
}

TEST(PptDamage, AChildEndsWhereItsContainerEnds)
{
    // poi_placeholders.ppt with one length made longer (or shorter) than its
    // container holds, the stream still holding it: the record is read up
    // to its container's end and the walk goes on after the container; the
    // caller hears of it once when the record is one text is read from. A
    // presentation whose every slide is lost so is damaged.
    const std::string intact = readFile(fixture("poi_placeholders.ppt"));
    const size_t title = intact.find("First POI title");
    const size_t box = intact.find("Another box of the second slide");
    const size_t list = intact.find(std::string("\x0F\x00\xF0\x0F", 4));
    ASSERT_NE(std::string::npos, title);
    ASSERT_NE(std::string::npos, box);
    ASSERT_NE(std::string::npos, list);
    // The title's TextBytesAtom header ends where its text begins; the
    // second box's ClientTextbox header stands before its TextHeaderAtom
    // (12 bytes) and TextBytesAtom header; the slide list (instance 0)
    // begins with the first slide's SlidePersistAtom.
    ASSERT_EQ(std::string("\x00\x00\xA8\x0F", 4), intact.substr(title - 8, 4));
    ASSERT_EQ(std::string("\x0F\x00\x0D\xF0", 4), intact.substr(box - 28, 4));
    ASSERT_EQ(std::string("\x00\x00\xF3\x03", 4), intact.substr(list + 8, 4));
    const struct {
        const char* name;
        size_t lengthAt;
        uint32_t longer;
        int status;
        std::string text;
        const char* told; // the start of the report, or null for none
    } cases[] = {
        // The title's text takes in the StyleTextPropAtom behind it, whose
        // bytes are control characters but for the 0xA1 of its type.
        {"text atom", title - 4, 40, QF_OK,
         "First POI title\xC2\xA1\nText box after the title\nSecond POI title\n"
         "Another box of the second slide\n",
         "The record of type 0x0FA8 at offset "},
        {"text box container", box - 24, 100, QF_OK, kPoiText, nullptr},
        // The first slide's SlidePersistAtom swallows the second's.
        {"slide persist atom", list + 12, 4096, QF_OK,
         "First POI title\nText box after the title\n", "The record of type 0x03F3 at offset "},
        // A slide list that ends with its first SlidePersistAtom's header:
        // the atom names no slide.
        {"slide list", list + 4, 8, QF_ERR_FORMAT, "", "The record of type 0x03F3 at offset "},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = intact;
        putLength(bytes, c.lengthAt,
                  c.lengthAt == list + 4 ? c.longer : lengthAt(bytes, c.lengthAt) + c.longer);
        Extracted r = extractReported(dir.write("long.ppt", bytes));
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.status == QF_OK, r.exists);
        if (r.exists)
            EXPECT_EQ(utf8Output(c.text), r.bytes);
        ASSERT_EQ(c.told ? 1u : 0u, g_reports.size());
        if (c.told) {
            EXPECT_EQ(QF_ERR_FORMAT, g_reports[0].first);
            EXPECT_EQ(0u, g_reports[0].second.find(c.told)) << g_reports[0].second;
        }
    }
}

TEST(PptDamage, RecordsLongerThanTheirStream)
{
    // A text atom of writer.ppt claiming more bytes than the stream holds:
    // the length is refused before anything is allocated for it, and the
    // atom, the last record of its text box, is read up to the box's end,
    // which is where its text ends; the caller hears of it.
    const std::string bytes = readFile(fixture("writer.ppt"));
    const std::string whole = extractReported(fixture("writer.ppt")).bytes;
    ASSERT_EQ(utf8Output("A\nB\nAB\nx y\nxy\nA\nB\ncaf\xC3\xA9\n\xC3\xA9\xC3\xA9\xC3\xA9\n"
                         "tab\there ctl\n"),
              whole);
    TempDir dir;
    Random rnd{7};
    int damaged = 0, seen = 0;
    for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
        // text atoms of writer.ppt: TextCharsAtom type 0x0FA0, version 0;
        // the first is the master's placeholder, whose walk writes nothing
        if (bytes.compare(at, 4, std::string("\x00\x00\xA0\x0F", 4)) != 0 || seen++ == 0)
            continue;
        std::string copy = bytes;
        putLength(copy, at + 4, 0x7FFFFF00u + (rnd.next() & 0xFF));
        Extracted r = extractReported(dir.write("long.ppt", copy));
        EXPECT_EQ(QF_OK, r.status) << at;
        EXPECT_EQ(whole, r.bytes) << at;
        ASSERT_EQ(1u, g_reports.size()) << at;
        EXPECT_EQ(QF_ERR_FORMAT, g_reports[0].first);
        ++damaged;
    }
    EXPECT_EQ(7, damaged);
}

} // namespace
