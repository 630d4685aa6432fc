// Blocks, inserts and dimensions: the records the readers keep for each
// case, and the texts the collection places through them, on the drawings
// that fixtures/gen_dwg.py writes (each as AC1021 and as AC1024).
#include "dwg_internal.h"
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace dwgtest;
using namespace vyrdwg;

namespace {

// A drawing read through the whole sequence into a string, the context
// kept for its tables.
struct Walked {
    std::unique_ptr<DwgContext> ctx{new DwgContext};
    TEXTINFO_V5 ti = textInfo();
    std::ostringstream out;
    int status = -2;
};

std::unique_ptr<Walked> walk(const char* name)
{
    std::unique_ptr<Walked> w(new Walked);
    DwgContext* ctx = w->ctx.get();
    w->status = Initial2(ctx, fixture(name).c_str(), &w->ti, nullptr);
    if (w->status != QF_OK)
        return w;
    ctx->StreamMode = 1;
    ctx->OutStream = &w->out;
    w->status = GetDwgText(ctx);
    return w;
}

const DwgBlockRec* block(const DwgContext* ctx, int32_t handle)
{
    for (const DwgBlockRec& b : ctx->Blocks)
        if (b.BlockHandle == handle)
            return &b;
    return nullptr;
}

const DwgInsertRec* insert(const DwgContext* ctx, int32_t handle)
{
    for (const DwgInsertRec& f : ctx->Inserts)
        if (f.InsertHandle == handle)
            return &f;
    return nullptr;
}

const DwgDimRec* dimension(const DwgContext* ctx, int32_t handle)
{
    for (const DwgDimRec& d : ctx->Dims)
        if (d.DimHandle == handle)
            return &d;
    return nullptr;
}

// The UTF-8 of the Xref texts, by the block they belong to.
std::string xrefText(const DwgContext* ctx, int32_t owner)
{
    for (const DwgTextItem& e : ctx->Items) {
        if (e.XrefText && e.OwnerHandle == owner) {
            std::string s;
            for (uint32_t i = 0; i < e.TextLen; i += 2)
                s += static_cast<char>(ctx->TextPool[e.TextOff + i]);
            return s;
        }
    }
    return "";
}

} // namespace

TEST(DwgCollect, BlocksInsertsAndDimensionsPlaceTheirTexts)
{
    // By position, top first: the dimension texts (found by reference, by
    // handle + 1 and by handle + 2), the external reference's text once,
    // the attribute value at its insert's point (the empty one not at all),
    // block A at each of its three inserts between the model-space texts,
    // the two-level nesting, the self-inserting block's copies (its inner
    // insert counts as a top-level one of its own, being in the block it
    // inserts), and the model-space attribute definition's tag. The block
    // nothing inserts is left out.
    const std::string want = bom8("DIM1DIM2DIM3Xref C:\\x.dwgVALinBinAm250inAm150inAinneroutersel"
                                  "fselfMTAGself");
    for (const char* name : {"collect.dwg", "collect2010.dwg"}) {
        SCOPED_TRACE(name);
        const Extracted e = extract(fixture(name), textInfo());
        EXPECT_EQ(e.status, QF_OK);
        EXPECT_EQ(e.bytes, want);
    }
}

// Paper-space inserts whose handles start with their layer, one with a line
// type of its own: the block they place and their attributes are read.
TEST(DwgCollect, TitleBlockInsertsOnPaperSpace)
{
    const Extracted e = extract(fixture("titleblock.dwg"), textInfo());
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8("ENGINEERSREVISEDJAN. 2003A-05"));
}

TEST(DwgCollect, PositionsOfThePlacedTexts)
{
    std::unique_ptr<Walked> w = walk("collect.dwg");
    ASSERT_EQ(w->status, QF_OK);
    const DwgContext* ctx = w->ctx.get();
    struct Want {
        const char* text;
        double x, y;
    } wants[] = {
        {"DIM1", 70, 700},  {"DIM2", 80, 650}, {"DIM3", 90, 640}, {"Xref C:\\x.dwg", 50, 500},
        {"VAL", 40, 400},   {"inB", 40, 399},  {"inA", 31, 302},  {"m250", 0, 250},
        {"inA", 21, 202},   {"m150", 0, 150},  {"inA", 11, 102},  {"inner", 101, 51},
        {"outer", 100, 50}, {"self", 0, 20},   {"self", 1, 20},   {"MTAG", 0, 10},
        {"self", 1, 0},
    };
    ASSERT_EQ(ctx->CompList.size(), sizeof wants / sizeof wants[0]);
    for (size_t i = 0; i < ctx->CompList.size(); ++i) {
        const DwgCompEntry& c = ctx->CompList[i];
        const DwgTextItem& e = ctx->Items[static_cast<size_t>(c.CompItem)];
        std::string s;
        for (uint32_t k = 0; k < e.TextLen; k += 2)
            s += static_cast<char>(ctx->TextPool[e.TextOff + k]);
        SCOPED_TRACE(i);
        EXPECT_EQ(s, wants[i].text);
        EXPECT_EQ(c.CompX, wants[i].x);
        EXPECT_EQ(c.CompY, wants[i].y);
    }
    // The nested insert's own record keeps its position.
    ASSERT_NE(insert(ctx, 0x306), nullptr);
    EXPECT_EQ(insert(ctx, 0x306)->InsX, 1.0);
}

TEST(DwgCollect, DimensionInABlockStandsAtEachInsert)
{
    std::unique_ptr<Walked> w = walk("dimblock.dwg");
    ASSERT_EQ(w->status, QF_OK);
    EXPECT_EQ(w->out.str(), bom8("dimtextdimtext"));
    const DwgContext* ctx = w->ctx.get();
    ASSERT_EQ(ctx->CompList.size(), 2u);
    EXPECT_EQ(ctx->CompList[0].CompX, 103.0);
    EXPECT_EQ(ctx->CompList[0].CompY, 204.0);
    EXPECT_EQ(ctx->CompList[1].CompX, 13.0);
    EXPECT_EQ(ctx->CompList[1].CompY, 24.0);
}

TEST(DwgCollect, BlocksInsertingEachOtherEnd)
{
    const Extracted e = extract(fixture("cycle.dwg"), textInfo());
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8("aba"));
}

TEST(DwgCollect, DamagedRecordsEndInAStatus)
{
    // Bytes all over the file changed in turn: a status, never a
    // crash or a hang (the sanitizers watch the reads).
    for (const char* name : {"collect.dwg", "collect2010.dwg"}) {
        SCOPED_TRACE(name);
        const std::string good = readFile(fixture(name));
        TempDir dir;
        for (size_t at = 0x80; at < good.size(); at += 19) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ (0x11 << (at % 4)));
            const std::string in = dir.write("in.dwg", bad);
            const std::string out = dir.file("out.txt");
            TEXTINFO_V5 ti = textInfo();
            VYR_DOCINFO di{};
            const int st = GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
            EXPECT_EQ(fileExists(out), st == QF_OK);
        }
    }
}

TEST(DwgCollect, TextsOnlyInBlocksNothingInsertsGoToTheFallback)
{
    // A model-space attribute definition is taken only beside other texts:
    // alone, nothing is ordered and the fallback writes every item.
    std::unique_ptr<Walked> w = walk("attributes.dwg");
    ASSERT_EQ(w->status, QF_OK);
    EXPECT_TRUE(w->ctx->CompList.empty());
    const Extracted e = extract(fixture("uninserted.dwg"), textInfo());
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8("b2b1"));
}

TEST(DwgReaders, RecordsOfEachCase)
{
    for (const char* name : {"readers.dwg", "readers2010.dwg"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Walked> w = walk(name);
        // The Xref texts belong to no insert: the fallback writes them.
        ASSERT_EQ(w->status, QF_OK);
        const DwgContext* ctx = w->ctx.get();
        // Model space, whatever the case of its name and however it goes
        // on, is no block (its layout follows) and has no name length: its
        // path becomes a text.
        EXPECT_EQ(block(ctx, 0x500), nullptr);
        EXPECT_EQ(xrefText(ctx, 0x500), "Xref ab");
        EXPECT_EQ(xrefText(ctx, 0x501), "Xref cd");
        // A path no longer than the name makes no text.
        EXPECT_EQ(xrefText(ctx, 0x506), "");
        // Paper space is kept, flagged.
        ASSERT_NE(block(ctx, 0x502), nullptr);
        EXPECT_EQ(block(ctx, 0x502)->PaperSpace, 1);
        EXPECT_EQ(block(ctx, 0x502)->EntityList, std::vector<uint32_t>{0x511});
        // Only the ENDBLK: no record. An external reference: no record,
        // but its text.
        EXPECT_EQ(block(ctx, 0x503), nullptr);
        EXPECT_EQ(block(ctx, 0x504), nullptr);
        EXPECT_EQ(xrefText(ctx, 0x504), "Xref C:\\long.dwg");
        ASSERT_NE(block(ctx, 0x505), nullptr);
        EXPECT_EQ(block(ctx, 0x505)->PaperSpace, 0);
        EXPECT_EQ(block(ctx, 0x505)->EntityList, (std::vector<uint32_t>{0x512, 0x513}));
        // An insert without its second hard pointer is dropped; one with
        // attributes keeps them without the SEQEND.
        EXPECT_EQ(insert(ctx, 0x520), nullptr);
        const DwgInsertRec* f = insert(ctx, 0x521);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->BlockRef, 0x505);
        EXPECT_EQ(f->InsX, 3.0);
        EXPECT_EQ(f->InsY, 4.0);
        EXPECT_EQ(f->HasAttribs, 1);
        EXPECT_EQ(f->AttribList, (std::vector<uint32_t>{0x522, 0x523}));
        // A linear dimension whose data end too near the object's end is
        // not kept; every other kind keeps its text midpoint and block.
        EXPECT_EQ(dimension(ctx, 0x530), nullptr);
        for (int32_t h : {0x532, 0x533, 0x534, 0x535, 0x536, 0x537, 0x540}) {
            SCOPED_TRACE(h);
            const DwgDimRec* d = dimension(ctx, h);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->DimBlockRef, 0x505);
        }
        const DwgDimRec* d = dimension(ctx, 0x540);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DimX, 4.0);
        EXPECT_EQ(d->DimY, 5.0);
        ASSERT_NE(dimension(ctx, 0x541), nullptr);
        EXPECT_EQ(dimension(ctx, 0x541)->DimBlockRef, 0x502);
        EXPECT_EQ(ctx->ArcDimClass, 500);
        EXPECT_EQ(ctx->RadialLargeClass, 501);
    }
}
