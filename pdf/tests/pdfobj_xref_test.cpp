// Cross-reference data, object access and repair over LibreOffice-made and
// python-made PDFs, opened as the document code opens them.
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

using namespace DER_OVOZOZUZU;
using pdftest::MemInput;
using pdftest::openFixture;

namespace {

std::string text(pdftest::PdfDoc& d, int num, int gen = 0)
{
    std::string t;
    const int rc = d.objectText(objrTDEx{num, gen}, t);
    return rc ? "error " + std::to_string(rc) : t;
}

const XRefTD* entry(WorkInfoTD& w, int num, int gen = 0)
{
    if (gen >= static_cast<int>(w.xrefTables.size()))
        return nullptr;
    auto it = w.xrefTables[gen].entries.find(num);
    return it == w.xrefTables[gen].entries.end() ? nullptr : &it->second;
}

bool rebuilt(WorkInfoTD& w)
{
    return !w.xrefTables.empty() && !w.xrefTables[0].entries.empty() &&
           w.xrefTables[0].entries.begin()->second.objNumber == -1;
}

TEST(PdfXref, LibreOfficeDocumentOpensAndShowsItsPages)
{
    auto d = openFixture("ol_lo_text.pdf");
    ASSERT_EQ(d->checkStatus, 0);
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_STREQ(d->work.pageInfo.info.version, "1.6");
    EXPECT_GT(d->work.rootRef.objNum, 0);
    EXPECT_GT(d->work.infoRef.objNum, 0);
    EXPECT_FALSE(rebuilt(d->work));
    std::vector<objrTDEx> pages;
    ASSERT_EQ(d->pages(pages), 0);
    ASSERT_EQ(pages.size(), 2u);
    // The first page's content decodes to text operators.
    std::string contents;
    ASSERT_EQ(d->dictValue(pages[0], "/Contents", contents), 0);
    objrTDEx c;
    ASSERT_EQ(std::sscanf(contents.c_str(), "%d %d", &c.objNum, &c.genNum), 2);
    std::string data;
    ASSERT_EQ(d->streamData(c, data), 0);
    EXPECT_NE(data.find("BT"), std::string::npos);
    EXPECT_NE(data.find("ET"), std::string::npos);
    // The title is read through the Info reference as UTF-16.
    ASSERT_EQ(MovetoObj(&d->work, d->work.infoRef), 0);
    ASSERT_EQ(FindKey(d->work.stream, "Title", 1), 0);
    char title[514] = {};
    int len = 0;
    d->work.textInfo.bBigEndian = 1;
    ASSERT_EQ(GetContentInfo(&d->work, nullptr, "UTF-16", title, len, 1), 0);
    RestoreFileStatus(&d->work, std::streampos(0));
    std::string want;
    for (char ch : std::string("Object layer fixture")) {
        want += '\0';
        want += ch;
    }
    EXPECT_EQ(std::string(title, static_cast<size_t>(len)), want);
    EXPECT_EQ(d->stackDepth(), 1u);
}

TEST(PdfXref, IncrementalUpdateNewestEntryWinsAndFreeEntriesDoNotHide)
{
    auto d = openFixture("ol_incremental.pdf");
    ASSERT_EQ(d->status(), 0);
    EXPECT_EQ(d->xrefStatus, 0);
    EXPECT_EQ(text(*d, 5), "(new five)");
    EXPECT_EQ(text(*d, 6), "(six)");
}

TEST(PdfXref, PrevChains)
{
    // A loop of two sections: each is read once.
    auto loop = openFixture("ol_prevloop.pdf");
    EXPECT_EQ(loop->xrefStatus, 0);
    EXPECT_EQ(text(*loop, 5), "(new five)");
    // /Prev naming its own section: 1000, and the repair opens the file.
    auto self = openFixture("prev_loop.pdf");
    EXPECT_EQ(self->xrefStatus, 1000);
    EXPECT_EQ(self->repairStatus, 0);
    EXPECT_TRUE(rebuilt(self->work));
    EXPECT_EQ(text(*self, 1), "<< /Type /Catalog /Pages 2 0 R >>");
    // A cross-reference stream whose /Prev is its own offset.
    auto stm = openFixture("xrefstm_loop.pdf");
    EXPECT_EQ(stm->status(), 0);
}

TEST(PdfXref, SubsectionThatBeginsWithTheFreeHead)
{
    auto d = openFixture("ol_subsection.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_EQ(text(*d, 1), "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(text(*d, 2), "<< /Type /Pages /Kids [ ] /Count 0 >>");
    EXPECT_EQ(entry(d->work, 3), nullptr);
    EXPECT_FALSE(rebuilt(d->work));
}

TEST(PdfXref, StartxrefZeroRescansForTheFirstUsableOne)
{
    auto d = openFixture("ol_startxref0.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_EQ(text(*d, 6), "(six)"); // the original section, not the update
    EXPECT_FALSE(rebuilt(d->work));
}

TEST(PdfXref, JunkBeforeTheHeaderShiftsOffsetsOnce)
{
    auto d = openFixture("ol_junk.pdf");
    ASSERT_EQ(d->checkStatus, 0);
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_EQ(d->work.pageInfo.headerOffset, 0);
    const XRefTD* e = entry(d->work, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, 300 + 15); // junk, then the 15-byte header
    EXPECT_EQ(text(*d, 5), "(old five)");
    // A second finishing pass adds nothing.
    TideSourceXref(&d->work);
    EXPECT_EQ(entry(d->work, 1)->offset, 315);
}

TEST(PdfXref, JunkAndAMisplacedObjectRepairToFilePositions)
{
    auto d = openFixture("ol_junk_shifted.pdf");
    ASSERT_EQ(d->status(), 0);
    std::string t = text(*d, 3);
    EXPECT_EQ(t.rfind("<< /Type /Page ", 0), 0u) << t;
    EXPECT_TRUE(rebuilt(d->work));
    EXPECT_EQ(text(*d, 5), "(old five)");
}

TEST(PdfXref, CrossReferenceStreamWithIndex)
{
    auto d = openFixture("ol_xrefstm.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    // Object 0's free row carries generation 255: it goes to that map.
    ASSERT_NE(entry(d->work, 0, 255), nullptr);
    EXPECT_EQ(entry(d->work, 0, 255)->inUse, 0);
    ASSERT_NE(entry(d->work, 7), nullptr);
    ASSERT_NE(entry(d->work, 8), nullptr);
    EXPECT_EQ(entry(d->work, 1), nullptr);
    EXPECT_EQ(entry(d->work, 7)->entryType, 1);
    EXPECT_EQ(d->work.rootRef, (objrTDEx{7, 0}));
    EXPECT_EQ(text(*d, 7), "<< /Type /Catalog /Pages 8 0 R >>");
}

TEST(PdfXref, TheIdIsKeptAsWritten)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_STREQ(d->work.encrypt.idRaw, "<0123ABCD>");
    EXPECT_EQ(pdftest::str(d->work.secondId), "<4567EF01>");
    MemInput bad("[/Name (x)]");
    EXPECT_EQ(GetIDInfo(&bad.work), 6000);
    // An element longer than the field is cut at the field.
    MemInput big("[<" + std::string(600, 'A') + "> <00>]");
    EXPECT_EQ(GetIDInfo(&big.work), 0);
    EXPECT_EQ(std::strlen(big.work.encrypt.idRaw), sizeof big.work.encrypt.idRaw - 1);
}

TEST(PdfObjects, DirectAndIndirectValuesReadAlike)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    auto count = [&](int num) {
        EXPECT_EQ(MovetoObj(&d->work, objrTDEx{num, 0}), 0);
        EXPECT_EQ(FindKey(d->work.stream, "Count", 1), 0);
        d->work.streamLength = -1;
        const int rc = GetObj(&d->work, ProcLength); // reads one number
        const int value = d->work.streamLength;
        BinaryBuffer t;
        GetKey(d->work.stream, t); // the input is back behind the value
        RestoreFileStatus(&d->work, std::streampos(0));
        EXPECT_EQ(rc, 0);
        return std::make_pair(value, pdftest::str(t));
    };
    EXPECT_EQ(count(18), std::make_pair(2, std::string(">>")));
    EXPECT_EQ(count(19), std::make_pair(2, std::string(">>")));
    EXPECT_EQ(d->stackDepth(), 1u);
    // A page box given directly and through a reference.
    std::vector<objrTDEx> pages;
    ASSERT_EQ(d->pages(pages), 0);
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(MovetoObj(&d->work, pages[i]), 0);
        ASSERT_EQ(FindKey(d->work.stream, "MediaBox", 1), 0);
        float box[4] = {};
        ReadArray(&d->work, box, 4);
        BinaryBuffer t;
        GetKey(d->work.stream, t);
        RestoreFileStatus(&d->work, std::streampos(0));
        EXPECT_EQ(box[2], i == 0 ? 612 : 595);
        EXPECT_EQ(pdftest::str(t), i == 0 ? "]" : "Contents");
    }
}

TEST(PdfObjects, ObjectStreamMembersAreReadTheSameTwice)
{
    auto d = openFixture("ol_objstm.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    const size_t depth = d->stackDepth();
    const std::string first = text(*d, 12);
    EXPECT_EQ(first, "<< /Name (twelve) /Ref 1 0 R >>");
    EXPECT_EQ(text(*d, 12), first);
    EXPECT_EQ(d->stackDepth(), depth);
    EXPECT_EQ(d->work.objStmCache.size(), 1u); // decoded once
    EXPECT_EQ(text(*d, 13), "(thirteen, the last)");
    EXPECT_EQ(text(*d, 11), "<< /Name (eleven) >>");
    // Listed in the stream's row but not in the stream; a stream that does
    // not decode: 1002, nothing pushed.
    EXPECT_EQ(MovetoObj(&d->work, objrTDEx{14, 0}), 1002);
    EXPECT_EQ(MovetoObj(&d->work, objrTDEx{15, 0}), 1002);
    EXPECT_EQ(d->stackDepth(), depth);
    EXPECT_FALSE(rebuilt(d->work));
}

TEST(PdfObjects, ReferencesOutsideTheMaps)
{
    // A sound file: the checker runs once, finds nothing to repair; every
    // such reference gives 1002 and the maps stay as they were.
    auto sound = openFixture("ol_classic.pdf");
    ASSERT_EQ(sound->status(), 0);
    EXPECT_EQ(MovetoObj(&sound->work, objrTDEx{999, 0}), 1002);
    EXPECT_EQ(sound->work.proofSound, 1);
    EXPECT_FALSE(rebuilt(sound->work));
    EXPECT_EQ(MovetoObj(&sound->work, objrTDEx{999, 0}), 1002);
    // Generation 3 in a file of generation-0 entries: 1002 without repair.
    EXPECT_EQ(MovetoObj(&sound->work, objrTDEx{1, 3}), 1002);
    EXPECT_EQ(sound->stackDepth(), 1u);

    // A faulty file: the first out-of-range reference repairs, the next
    // ones find the mark and give 1002 at once.
    auto faulty = openFixture("shifted.pdf");
    ASSERT_EQ(faulty->xrefStatus, 0);
    auto moreGen = openFixture("shifted.pdf");
    EXPECT_EQ(MovetoObj(&moreGen->work, objrTDEx{1, 3}), 1002);
    EXPECT_FALSE(rebuilt(moreGen->work));
    EXPECT_EQ(MovetoObj(&faulty->work, objrTDEx{99, 0}), 1002);
    EXPECT_TRUE(rebuilt(faulty->work));
    EXPECT_EQ(MovetoObj(&faulty->work, objrTDEx{99, 0}), 1002);
    EXPECT_EQ(text(*faulty, 3).rfind("<< /Type /Page", 0), 0u);
    EXPECT_EQ(faulty->stackDepth(), 1u);
}

TEST(PdfRepair, ObjectTwentyBytesOffReadsAfterOneRepair)
{
    auto d = openFixture("shifted.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_FALSE(rebuilt(d->work));
    EXPECT_EQ(text(*d, 3).rfind("<< /Type /Page", 0), 0u);
    EXPECT_TRUE(rebuilt(d->work));
    // A later object with a wrong header does not run the checker again: a
    // second repair would have put it back in place.
    XRefTD* e = &d->work.xrefTables[0].entries.at(2);
    e->offset += 5;
    EXPECT_EQ(text(*d, 2), "error 1002");
    EXPECT_EQ(d->stackDepth(), 1u);
}

TEST(PdfRepair, StartxrefPointingNowhereOpens)
{
    auto d = openFixture("ol_nowhere.pdf");
    EXPECT_NE(d->xrefStatus, 0);
    ASSERT_EQ(d->repairStatus, 0);
    EXPECT_EQ(d->work.rootRef, (objrTDEx{1, 0}));
    EXPECT_EQ(text(*d, 5), "(old five)");
    std::vector<objrTDEx> pages;
    ASSERT_EQ(d->pages(pages), 0);
    EXPECT_EQ(pages.size(), 1u);
}

TEST(PdfRepair, HugeGenerationAllocatesNothing)
{
    auto d = openFixture("ol_biggen.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    EXPECT_LE(d->work.xrefTables.size(), 1u);
    EXPECT_EQ(entry(d->work, 5), nullptr);
    EXPECT_EQ(text(*d, 6), "(six)");
    EXPECT_EQ(MovetoObj(&d->work, objrTDEx{5, 2000000000}), 1002);
    EXPECT_LE(d->work.xrefTables.size(), 1u);
}

TEST(PdfRepair, LoopsAndSelfReferencesEnd)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    // A title that refers to itself: the nesting bound ends it.
    ASSERT_EQ(MovetoObj(&d->work, objrTDEx{30, 0}), 0);
    ASSERT_EQ(FindKey(d->work.stream, "Loop", 1), 0);
    char field[600] = {};
    int len = 0;
    EXPECT_EQ(GetContentInfo(&d->work, nullptr, "UTF-8", field, len, 0), 1002);
    RestoreFileStatus(&d->work, std::streampos(0));
    EXPECT_EQ(d->stackDepth(), 1u);
}

} // namespace
