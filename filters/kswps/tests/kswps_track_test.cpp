// Revision tracking (Option1 0x2000) in the WPS 2001 and 2002/2003
// layouts: runs of revision kind 2 are left out, each run read together
// with its property record.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

Bytes run(const std::vector<uint32_t>& cells)
{
    Bytes b;
    b.u32(static_cast<uint32_t>(cells.size()));
    for (uint32_t c : cells)
        b.u32(c);
    return b;
}

TEST(KswpsTrack, DocumentsWithAndWithoutTracking)
{
    const struct {
        const char* file;
        uint16_t code;
        uint32_t option1;
        const char* text;
    } cases[] = {
        {"w2001_track.wps", kCode2001, 0,
         "[WpsText]\nAB\nCD\nEF\nGH\nn1\n"
         "Box\n"            // objects of the body follow all its text
         "[FootNote]\nN1\n" // the next note head ends the section
         "[AnchorObj]\n[PageHeader and PageFooter]\nTop\n[Postil]\n[Obj]\nH1H2\n\n"},
        {"w2001_track.wps", kCode2001, kOpt1Track,
         "[WpsText]\n"
         "A\n"       // the second run's record holds kind 2
         "D\n"       // the paragraph's own record: its first run goes
         "EF\n"      // kind 1 changes nothing
         "GBox\nH\n" // a box anchored to the second run comes before its text
         "n1\n"
         "[FootNote]\nN1\nN2\n" // exactly the section's count of note paragraphs
         "[AnchorObj]\n[PageHeader and PageFooter]\nTop\n[Postil]\n[Obj]\n"
         "H1\n\n"}, // a page's text box drops its run of kind 2
        {"track2002.wps", kCode2002, 0,
         "[WpsText]\nAB\nCD\nn1\n[FootNote]\nN1\n\n"
         "[AnchorObj]\n[PageHeader and PageFooter]\nHX\n[Postil]\n[Obj]\nPQ\nPQ\n"},
        {"track2002.wps", kCode2002, kOpt1Track,
         "[WpsText]\nA\nCD\nn1\n"
         "[FootNote]\nN1\nN2\n" // the note head's count
         "[AnchorObj]\n[PageHeader and PageFooter]\nHX\n[Postil]\n[Obj]\n"
         "P\n"    // a page's text box drops the run
         "PQ\n"}, // the same box inside a group keeps it
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        SCOPED_TRACE(k.option1);
        Result r = extractFile(fixture(k.file), k.code, 0, k.option1);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.text, lines(k.text));
    }
}

// A 2001 text box whose one paragraph has runs "H1" and "H2", the second
// marked with a revision of the given kind in its property record.
Bytes box2001(uint16_t kind)
{
    Bytes rev;
    rev.newClass(1568).zeros(6).u16(kind).zeros(18);
    Bytes b;
    b.zeros(92).u8(0).zeros(177).u32(0).zeros(52).u16(0).zeros(60).u32(1);
    b.zeros(8).u32(2).u32(0xFFFFFFFF).add(run({'H', '1'})).add(run({'H', '2'}));
    b.zeros(4).u8(0).u16(0);                         // the paragraph's record
    b.zeros(4).u8(0).u16(0);                         // the first run's
    b.zeros(4).u8(0).newClass(1000).u16(1).add(rev); // the second run's
    return b.u32(0).zeros(2).u32(0xC0FFEE);
}

TEST(KswpsTrack, Wps2001StoredBoxKeepsDroppedRunsAsZeroCells)
{
    for (uint16_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Harness h;
        h.c.version = 2001;
        h.c.track = true;
        Bytes b = box2001(kind);
        MemSource s(b.v);
        TextBox box;
        ReadTextBox_2001(s, &box, &h.c);
        EXPECT_EQ(s.u32(), 0xC0FFEEu);
        ASSERT_EQ(box.paras.size(), 1u);
        ASSERT_EQ(box.paras[0].runs.size(), 2u);
        EXPECT_EQ(box.paras[0].runs[1].chars,
                  kind == 2 ? std::vector<uint32_t>(2, 0) : std::vector<uint32_t>({'H', '2'}));
        EXPECT_EQ(h.text(), "");
    }
}

// ---- WPS 2002/2003 -----------------------------------------------------------------

Bytes entry(const std::vector<uint8_t>& data)
{
    Bytes b;
    b.zeros(4).u8(0).u32(static_cast<uint32_t>(data.size()));
    b.v.insert(b.v.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> revisionData(size_t n, std::vector<std::pair<size_t, uint8_t>> marks)
{
    std::vector<uint8_t> d(n, 0);
    for (auto [at, kind] : marks) {
        const uint8_t m[4] = {0x12, 0xC2, 0x13, 0x00};
        for (size_t i = 0; i < 4 && at + i < n; ++i)
            d[at + i] = m[i];
        if (at + 16 < n)
            d[at + 16] = kind;
    }
    return d;
}

TEST(KswpsTrack, RevisionEntrySearch)
{
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int kind;
    } cases[] = {
        {"60 bytes, kind 2 at 26", revisionData(60, {{10, 2}}), 2},
        {"kind 1", revisionData(60, {{10, 1}}), 1},
        {"41 bytes are not searched", revisionData(41, {{10, 2}}), -1},
        {"42 bytes are", revisionData(42, {{10, 2}}), 2},
        {"the first mark counts", revisionData(60, {{5, 1}, {30, 2}}), 1},
        {"a kind byte past the end", revisionData(50, {{40, 2}}), -1},
        {"no mark", std::vector<uint8_t>(60, 0x12), -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(RevisionKindOf(k.data.data(), k.data.size()), k.kind);
    }
}

// A 2002/2003 body text of one paragraph with runs "A" and "B" (the second
// run's property data given), then a note section of two note paragraphs
// whose note-start words would have ended the plain reader's walk early.
Bytes body2002(const std::vector<uint8_t>& secondRun)
{
    Bytes b;
    b.zeros(9).zeros(24).u32(1);
    b.zeros(8).u32(2).u32(0).add(run({'A'})).add(run({'B'}));
    b.add(entry({})).add(entry({})).add(entry(secondRun));
    b.zeros(24).u32(2); // note head: two note paragraphs
    b.zeros(8).u32(1).u32(0).add(run({'n', '1'}));
    b.zeros(8).u32(1).u32(0).add(run({'n', '2'}));
    b.add(entry({})).add(entry({}));
    b.add(entry({})).add(entry({}));
    return b;
}

TEST(KswpsTrack, Wps2002BodyAndNotes)
{
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        const char* body;
    } cases[] = {
        {"kind 2", revisionData(60, {{10, 2}}), "A\r\n"}, // still a paragraph with cells
        {"kind 1", revisionData(60, {{10, 1}}), "AB\r\n"},
        {"41 bytes", revisionData(41, {{10, 2}}), "AB\r\n"},
        {"first mark kind 1", revisionData(60, {{5, 1}, {30, 2}}), "AB\r\n"},
        {"kind byte past the end", revisionData(50, {{40, 2}}), "AB\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Harness h(0, kOpt1Track);
        h.c.textPos = 0;
        Bytes b = body2002(k.data);
        MemSource s(b.v);
        EXPECT_EQ(ReadWpsText_Tr(s, &h.c), 0);
        EXPECT_EQ(h.text(), std::string("[WpsText]\r\n") + k.body +
                                "[FootNote]\r\nn1\r\nn2\r\n"); // exactly the two notes
        EXPECT_FALSE(h.c.inNotes);
    }
}

TEST(KswpsTrack, Wps2002TextBoxAnswersThePositionAfterIt)
{
    // Head h = 118 bytes, paragraphs s = 16 + 8 + 8, entries e: three, the
    // third with 60 bytes of revision data; the box starts at x = 7.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        Bytes b;
        b.raw("prefix!");
        b.zeros(16).zeros(2).prop().prop().zeros(2).u16(12).zeros(4).zeros(12);
        b.zeros(60).u32(1);
        b.zeros(8).u32(2).u32(0).add(run({'A'})).add(run({'B'}));
        b.add(entry({})).add(entry({})).add(entry(revisionData(60, {{10, 2}})));
        b.zeros(4);
        const uint64_t end = b.v.size();
        b.u32(0xC0FFEE);
        Harness h(0, kOpt1Track);
        MemSource s(b.v);
        s.seek(7);
        TextBox box;
        EXPECT_EQ(ReadTextBox_track(s, stored ? &box : nullptr, &h.c, true), end);
        EXPECT_EQ(end, 7u + 118 + 32 + (9 + 9 + 69) + 4);
        EXPECT_EQ(s.u32(), 0xC0FFEEu);
        if (stored) {
            EXPECT_EQ(h.text(), "");
            ASSERT_EQ(box.paras.size(), 1u);
            EXPECT_EQ(box.paras[0].runs[1].chars, std::vector<uint32_t>(1, 0));
        } else {
            EXPECT_EQ(h.text(), "A\r\n");
        }
    }
}

} // namespace
