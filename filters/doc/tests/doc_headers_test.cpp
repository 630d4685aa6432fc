// The header stories of documents that are not complex: the header-table
// conversion from characters to bytes with its gap totals (doc_walk.cpp,
// compiled into this test), and through the entry the stories tagged or
// left out in documents whose pieces mix 8-bit and 16-bit text, lie out of
// order or have no header table. And the story walk of a complex document
// with a macro count, which has no start of its own.
#include "doc_builder.h"
#include "doc_internal.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace doctest;

namespace {

const uint32_t kNone = 0xFFFFFFFF;

struct Piece {
    uint32_t length;
    bool wide;
};

// A context with the piece table (the first piece's text at byte 0x800,
// the others behind it), the story counts and the header lengths in
// characters.
struct Converted {
    std::vector<uint32_t> hdrLen, aux, textPos;
    uint32_t gapNarrow, gapWide;
    uint64_t hdrStart, hdrEnd;
};

Converted convert(const std::vector<Piece>& pieces, uint32_t ccpText, uint32_t ccpFtn,
                  uint32_t ccpHdd, const std::vector<uint32_t>& hdrLen, int32_t hdrCount = -1)
{
    vyrdoc::BIGBUS b;
    b.WordVersion = 97;
    b.ccpText = ccpText;
    b.ccpFtn = ccpFtn;
    b.ccpHdd = ccpHdd;
    uint32_t cp = 0, fc = 0x800;
    for (const Piece& p : pieces) {
        b.PieceCp.push_back(cp);
        b.PieceFc.push_back(p.wide ? fc : (2 * fc) | 0x40000000u);
        cp += p.length;
        fc += p.length * (p.wide ? 2 : 1);
    }
    b.PieceCp.push_back(cp);
    b.PieceCount = static_cast<uint32_t>(pieces.size());
    b.HdrLen = hdrLen;
    int32_t count = 0;
    while (count < static_cast<int32_t>(hdrLen.size()) && hdrLen[count] != kNone)
        ++count;
    b.HdrCount = hdrCount >= 0 ? hdrCount : count;
    count = b.HdrCount;
    b.HdrAuxCount = count ? count + 2 : 0;
    EXPECT_EQ(QF_OK, vyrdoc::GetHdftLong(&b));
    EXPECT_EQ(QF_OK, vyrdoc::GetHFOffset(&b));
    Converted c{b.HdrLen, b.HdrAux, {}, b.GapNarrow, b.GapWide, b.HdrTextStart, b.HdrTextEnd};
    for (uint64_t p : b.PieceTextPos)
        c.textPos.push_back(static_cast<uint32_t>(p));
    // Where the conversion lays them out, the header stories start behind
    // the bytes of the main text and the footnotes and the gaps.
    if (!pieces.empty() && b.HdrAux.size() >= 2) {
        EXPECT_EQ(0x800u + b.HdrAux[0] + b.HdrAux[1] + 2 * b.GapWide + b.GapNarrow, b.HdrTextStart);
    }
    return c;
}

TEST(DocHeaderConversion, LengthsInBytesAndGaps)
{
    // One 16-bit piece: every length doubles.
    Converted one = convert({{20, true}}, 10, 0, 8, {5, 0, 3, kNone});
    EXPECT_EQ((std::vector<uint32_t>{10, 0, 6, kNone}), one.hdrLen);
    EXPECT_EQ((std::vector<uint32_t>{20, 0, 10, 0, 6}), one.aux);
    EXPECT_EQ(0u, one.gapNarrow + one.gapWide);
    EXPECT_EQ(0x800u + 20, one.hdrStart);
    EXPECT_EQ(0x800u + 20 + 16, one.hdrEnd);

    // 300 8-bit characters, then 16-bit ones: the main text is 300 bytes
    // and 20 characters of two; the 8-bit piece leaves a gap of 256 - 44.
    Converted mixed = convert({{300, false}, {50, true}}, 320, 0, 30, {10, 20, kNone});
    EXPECT_EQ((std::vector<uint32_t>{20, 40, kNone}), mixed.hdrLen);
    EXPECT_EQ((std::vector<uint32_t>{340, 0, 20, 40}), mixed.aux);
    EXPECT_EQ(212u, mixed.gapNarrow);
    EXPECT_EQ(0u, mixed.gapWide);
    EXPECT_EQ((std::vector<uint32_t>{0x800, 0x800 + 300 + 212, 0x800 + 300 + 212 + 100}),
              mixed.textPos);
    EXPECT_EQ(0x800u + 300 + 212 + 40 + 60, mixed.hdrEnd);

    // A boundary at a piece end takes that piece's width; a piece ending
    // with the footnotes, and the last piece, leave no gap.
    Converted edge = convert({{100, true}, {40, false}, {10, true}}, 100, 40, 10, {4, 6, kNone});
    EXPECT_EQ((std::vector<uint32_t>{200, 40, 8, 12}), edge.aux);
    EXPECT_EQ(156u, edge.gapWide);
    EXPECT_EQ(0u, edge.gapNarrow);

    // Characters beyond the pieces count one byte each.
    Converted cut = convert({{12, true}}, 10, 0, 9, {2, 7, kNone});
    EXPECT_EQ((std::vector<uint32_t>{20, 0, 4, 7}), cut.aux);
    EXPECT_EQ((std::vector<uint32_t>{4, 7, kNone}), cut.hdrLen);

    // An end mark inside the table leaves it unfinished: it ends there.
    Converted unfinished = convert({{20, true}}, 10, 0, 8, {3, kNone, 5}, 3);
    EXPECT_EQ((std::vector<uint32_t>{20, 0, 6, kNone, 0}), unfinished.aux);
    EXPECT_EQ(kNone, unfinished.hdrLen[1]);

    // Without a header table the main text and footnotes are still
    // measured, and with them the header range.
    Converted none = convert({{300, false}, {30, true}}, 310, 0, 20, {});
    EXPECT_EQ((std::vector<uint32_t>{320, 0}), none.aux);
    EXPECT_EQ(212u, none.gapNarrow);
    EXPECT_EQ(0x800u + 300 + 212 + 20, none.hdrStart);
    EXPECT_EQ(0x800u + 300 + 212 + 20 + 40, none.hdrEnd);
}

// Header story CPs of a 56-byte PlcfHdd: a header "Top\r" (4), a footer
// "Bottom\r" (7) and the closing mark (1).
const std::vector<uint32_t> kHdd = {0, 0, 0, 0, 0, 0, 0, 4, 4, 11, 11, 11, 11, 12};

// Main text of 300 8-bit characters, then 16-bit text from "Main end." on.
WordDoc mixedDocument(bool storedInOrder)
{
    WordDoc doc;
    std::u16string eight(299, u'e');
    eight += u'\r';
    doc.pieces = {{eight, true}, {u16("Main end.\rTop\rBottom\r\r\r"), false}};
    doc.ccp[0] = 310;
    doc.ccp[2] = 12;
    doc.plcfHdd = kHdd;
    if (!storedInOrder)
        doc.streamOrder = {1, 0};
    return doc;
}

TEST(DocHeaderText, PiecesOfBothWidths)
{
    const std::string main = std::string(299, 'e') + "\nMain end.\n";
    struct Case {
        uint32_t option;
        std::string text;
    } cases[] = {
        {0, main + "Top\nBottom\n\n\n"},
        {0x40000, main + "<Header:Top\n>\n<Footer:Bottom\n>\n\n\n"},
        {0x80000, main + "\n"},
    };
    TempDir dir;
    for (bool inOrder : {true, false}) {
        const std::string path = dir.write("mixed.doc", buildWord97(mixedDocument(inOrder)));
        for (const Case& c : cases) {
            Extracted r = extract(path, textInfo("UTF-8", c.option));
            EXPECT_EQ(QF_OK, r.status);
            EXPECT_EQ(utf8Output(c.text), r.bytes) << c.option << " in order " << inOrder;
        }
    }
}

TEST(DocHeaderText, NoHeaderTableLeavesTheHeaderRangeOut)
{
    // ccpHdd without a PlcfHdd: nothing to tag, and with 0x80000 exactly the
    // header characters go.
    WordDoc doc = mixedDocument(true);
    doc.plcfHdd.clear();
    TempDir dir;
    const std::string path = dir.write("nohdd.doc", buildWord97(doc));
    const std::string main = std::string(299, 'e') + "\nMain end.\n";
    EXPECT_EQ(utf8Output(main + "Top\nBottom\n\n\n"),
              extract(path, textInfo("UTF-8", 0x40000)).bytes);
    EXPECT_EQ(utf8Output(main + "\n"), extract(path, textInfo("UTF-8", 0x80000)).bytes);
}

TEST(DocStoryWalk, TheMacroCountWritesNothingAgain)
{
    // A complex document with a macro count: the macro story has no start,
    // so nothing of the main text is written a second time for it, and the
    // annotations begin right behind the headers.
    WordDoc doc;
    doc.complex = true;
    doc.pieces = {{u16("Main text\r"), false}, {u16("Note\r"), true}};
    doc.ccp[0] = 10;
    doc.ccp[3] = 4;
    doc.ccp[4] = 5;
    TempDir dir;
    const std::string path = dir.write("macro.doc", buildWord97(doc));
    Extracted r = extract(path, textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Main text\nNote\n"), r.bytes);
}

} // namespace
