// The text of the fixtures section by section, and the paragraph, note and
// text-box rules over records built as bytes.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

const char* const kClosing = "[AnchorObj]\n[PageHeader and PageFooter]\n[Postil]\n[Obj]\n";

TEST(KswpsText, BodyLayoutAndCharacterCases)
{
    Result r = extractFile(fixture("minimal.wps"));
    ASSERT_EQ(r.status, 0);
    // "a", three empty paragraphs (two line ends), "b"; 0x80 the euro sign,
    // 133 the letter e, 226 the registered sign, 128000 its low 16 bits
    // (U+F400); a run count with the extra-block flag reads both runs.
    EXPECT_EQ(r.text, lines(std::string("[WpsText]\nHello WPS\na\n\n\nb\n"
                                        "\xE2\x82\xAC"
                                        "e\xC2\xAE\xEF\x90\x80!\nxy\n[FootNote]\n\n") +
                            kClosing));
}

TEST(KswpsText, NotesCommentsFieldsHeadersAndFooters)
{
    Result r = extractFile(fixture("notes.wps"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, lines("[WpsText]\n"
                            "Body[1] after\n"    // kind 1: prefix 2, mark, suffix 2
                            "Odd\xE5\xA5\x98Z\n" // kind 9: the mark's cells read as text
                            "See[Ann] ok\n"      // a referenced comment's author
                            "Far[] ok\n"         // author number beyond the list
                            "Lost[]\n"           // no such comment: rest of the paragraph
                            "Next\n"             // passed over, the next one intact
                            "[FootNote]\nNote one\n\n"
                            "[AnchorObj]\n"
                            "[PageHeader and PageFooter]\nPage [PAGE]\nFooter text\n"
                            "[Postil]\nFirst comment\nSecond comment\n" // not the unanchored one
                            "[Obj]\n"));
}

TEST(KswpsText, TablesAndPageObjects)
{
    Result r = extractFile(fixture("tables.wps"), kCode2003);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, lines("[WpsText]\nTables\n[FootNote]\n\n"
                            "[AnchorObj]\nAnchored text\n\n"
                            "[PageHeader and PageFooter]\n[Postil]\n[Obj]\n"
                            "a,b\nc,d\n" // empty middle cells add no separator
                            "12,345%\n"  // number cells: 100 in the format cell is left out
                            "BC-123\n"   // bar code
                            "In group\n" // a text box inside a group
                            "Q1Q2Y\n")); // chart axes inside a chart frame
}

// ---- records built as bytes ------------------------------------------------------

Bytes run(const std::vector<uint32_t>& cells)
{
    Bytes b;
    b.u32(static_cast<uint32_t>(cells.size()));
    for (uint32_t c : cells)
        b.u32(c);
    return b;
}

Bytes paraHead(uint32_t rawCount, uint32_t noteStart = 0)
{
    Bytes b;
    b.zeros(8).u32(rawCount).u32(noteStart);
    return b;
}

TEST(KswpsText, RunCountFlags)
{
    const struct {
        uint32_t raw;
        bool extra;
        int runs;
        const char* text;
    } cases[] = {
        {0x20002, true, 2, "ab"},
        {0x10003, true, 3, "abc"},
        {0x20000, false, 3, "abc"}, // taken unchanged: 0x20000 runs, no extra block
        {2, false, 2, "ab"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.raw);
        Harness h;
        Bytes b = paraHead(k.raw);
        if (k.extra)
            b.zeros(24);
        for (int i = 0; i < k.runs; ++i)
            b.add(run({static_cast<uint32_t>('a' + i)}));
        b.u32(0xDEADBEEF); // what follows the paragraph
        MemSource s(b.v);
        Paragraph p;
        int64_t cells = 0;
        EXPECT_EQ(ReadParagraph(s, &p, &h.c, true, &cells), 0);
        EXPECT_EQ(h.text(), k.text);
        EXPECT_EQ(cells, k.runs);
        if (k.raw != 0x20000) {
            EXPECT_EQ(p.runCount, static_cast<uint32_t>(k.runs));
            EXPECT_EQ(s.u32(), 0xDEADBEEF);
        }
    }
}

TEST(KswpsText, ParagraphPropertyEntries)
{
    Bytes b;
    b.zeros(4).u8(2).zeros(2).u32(3).zeros(3); // one entry: 14 bytes
    b.zeros(4).u8(0).u32(0);
    MemSource s(b.v);
    ReadParagraphProperty(s, 0);
    EXPECT_EQ(s.tell(), 14u);
    MemSource all(b.v);
    ReadParagraphProperty(all, 1);
    EXPECT_EQ(all.tell(), b.v.size());
}

TEST(KswpsText, NoteCountInsideAndOutsideTheNoteSection)
{
    std::vector<uint32_t> kind9 = {'x', 27, 7, 0, 0, 9};
    kind9.resize(kind9.size() + 11, 0);
    std::vector<uint32_t> kind1 = {27, 7, 0, 0, 1};
    kind1.resize(kind1.size() + 11, 0);
    kind1[5] = '7';
    for (bool inNotes : {false, true}) {
        SCOPED_TRACE(inNotes);
        Harness h;
        h.c.inNotes = inNotes;
        h.c.notesPending = 3;
        Bytes b = paraHead(2, 0xFFFFFFFF).add(run(kind9)).add(run(kind1));
        MemSource s(b.v);
        EXPECT_EQ(ReadParagraph(s, nullptr, &h.c, true, nullptr), 0);
        EXPECT_EQ(h.c.notesPending, inNotes ? 3 : 4);
        EXPECT_EQ(h.text(), "x7");
    }
    // In the note section a head that starts a note counts one down; at
    // zero it ends the section without reading runs.
    Harness h;
    h.c.inNotes = true;
    h.c.notesPending = 1;
    Bytes b = paraHead(1, 0).add(run({'n'}));
    MemSource s(b.v);
    EXPECT_EQ(ReadParagraph(s, nullptr, &h.c, true, nullptr), 2);
    EXPECT_EQ(s.tell(), 16u);
    EXPECT_EQ(h.text(), "");
}

Bytes textBox(const std::vector<std::vector<uint32_t>>& paras)
{
    Bytes b;
    b.zeros(18).prop().prop().zeros(2).u16(12).zeros(4).zeros(12).zeros(60);
    b.u32(static_cast<uint32_t>(paras.size()));
    for (const auto& p : paras) {
        if (p.empty())
            b.add(paraHead(0));
        else
            b.add(paraHead(1)).add(run(p));
    }
    for (const auto& p : paras)
        for (size_t i = 0; i <= (p.empty() ? 0 : 1); ++i)
            b.zeros(4).u8(0).u32(0);
    b.zeros(4);
    return b;
}

TEST(KswpsText, TextBoxLineEnds)
{
    const std::vector<std::vector<uint32_t>> paras = {{}, {}, {}, {'x'}};
    for (bool lineEnds : {true, false}) {
        Harness h;
        Bytes b = textBox(paras);
        MemSource s(b.v);
        EXPECT_EQ(ReadTextBox(s, nullptr, &h.c, lineEnds), 0);
        EXPECT_EQ(s.tell(), b.v.size());
        EXPECT_EQ(h.text(), lineEnds ? "\r\n\r\nx\r\n" : "\r\n\r\nx");
    }
    // A kept box writes nothing until it is written as a stored flow.
    Harness h;
    Bytes b = textBox({{'a', 27, 99, 'b'}, {}, {'c'}});
    MemSource s(b.v);
    TextBox box;
    ReadTextBox(s, &box, &h.c, true);
    EXPECT_EQ(h.text(), "");
    ASSERT_EQ(box.paras.size(), 3u);
    WPSWriteTextBox(box, &h.c);
    EXPECT_EQ(h.text(), "ab\r\nc\r\n");
}

TEST(KswpsText, SequencesCutAtTheEndOfTheirRun)
{
    Harness h;
    // A field whose name has no NUL within the run, then a lone escape.
    Bytes b = paraHead(2).add(run({'a', 27, 13, 0x44434241})).add(run({'b', 27}));
    MemSource s(b.v);
    EXPECT_EQ(ReadParagraph(s, nullptr, &h.c, true, nullptr), 0);
    EXPECT_EQ(h.text(), "a[ABCD]b");
    EXPECT_EQ(s.tell(), b.v.size());
}

TEST(KswpsText, CountsBeyondTheRecordStopTheWalk)
{
    Harness h;
    Bytes b = paraHead(0xFFFF).u32(0x7FFFFFFF).u32('z');
    MemSource s(b.v);
    EXPECT_EQ(ReadParagraph(s, nullptr, &h.c, true, nullptr), 0);
    EXPECT_TRUE(s.ended());
    EXPECT_EQ(h.text(), "");
}

} // namespace
