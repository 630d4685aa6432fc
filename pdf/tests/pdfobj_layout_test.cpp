// Cross-reference layouts built as bytes in the test (where the section
// is, what its rows hold, how the trailer chains), and the engine opening
// the PDFs the checker's tests use, LibreOffice-made ones among them.
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace DER_OVOZOZUZU;
using pdftest::be;
using pdftest::openFixture;
using pdftest::PdfDoc;
using pdftest::Writer;

namespace {

std::string text(PdfDoc& d, int num, int gen = 0)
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

const char* const kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* const kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>";

TEST(PdfLayouts, WhereTheSectionIs)
{
    // "startxref" 50 bytes before the real "xref": the table is searched for.
    {
        Writer w;
        w.obj(1, kCatalog);
        w.obj(2, kPages);
        w.obj(3, kPage);
        w.out += std::string(60, ' ') + "\n";
        const size_t pos = w.table(3, "/Root 1 0 R");
        w.startxref(pos - 50);
        PdfDoc d(w.out);
        EXPECT_EQ(d.xrefStatus, 0);
        EXPECT_EQ(text(d, 3), kPage);
        // Found, not rebuilt.
        EXPECT_NE(d.work.xrefTables[0].entries.begin()->second.objNumber, -1);
    }
    // "startxref" more than 200 bytes before the end: the whole file is
    // scanned and the last one is taken.
    {
        Writer w;
        w.obj(1, kCatalog);
        w.obj(2, kPages);
        w.obj(3, kPage);
        w.startxref(w.table(3, "/Root 1 0 R"));
        w.out += std::string(300, '%') + "\n";
        PdfDoc d(w.out);
        EXPECT_EQ(d.xrefStatus, 0);
        EXPECT_EQ(text(d, 1), kCatalog);
    }
}

TEST(PdfLayouts, GenerationsOfTableEntries)
{
    Writer w;
    w.obj(1, kCatalog);
    w.obj(2, kPages);
    w.obj(3, kPage);
    w.obj(7, "(seven)"); // the header says generation 0
    w.startxref(w.table(7, "/Root 1 0 R", {{7, 1}}));
    PdfDoc d(w.out);
    ASSERT_EQ(d.xrefStatus, 0);
    // The entry is kept under the table's generation; the header's own
    // generation is not compared.
    EXPECT_EQ(entry(d.work, 7), nullptr);
    EXPECT_EQ(text(d, 7, 1), "(seven)");
    EXPECT_EQ(d.stackDepth(), 1u);
}

TEST(PdfLayouts, CrossReferenceStreamRows)
{
    // /W [1 2 2], no /Index: objects 0 to /Size - 1. A row of type 3 is
    // dropped without moving the rows after it; the free head's generation
    // 65535 counts as 0, as in a classic table, and makes no table for it.
    Writer w;
    w.obj(1, kCatalog);
    w.obj(2, kPages);
    w.obj(3, kPage);
    w.obj(5, "(five)");
    const size_t pos = w.out.size();
    std::string rows = be(0, 1) + be(0, 2) + be(65535, 2);
    rows += be(1, 1) + be(w.at[1], 2) + be(0, 2);
    rows += be(1, 1) + be(w.at[2], 2) + be(0, 2);
    rows += be(1, 1) + be(w.at[3], 2) + be(0, 2);
    rows += be(3, 1) + be(0x4142, 2) + be(0x4344, 2);
    rows += be(1, 1) + be(w.at[5], 2) + be(0, 2);
    w.out += "6 0 obj\n<< /Type /XRef /Size 6 /W [1 2 2] /Root 1 0 R /Length " +
             std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    w.startxref(pos);
    PdfDoc d(w.out);
    ASSERT_EQ(d.xrefStatus, 0);
    EXPECT_EQ(entry(d.work, 4), nullptr);
    EXPECT_EQ(text(d, 5), "(five)");
    EXPECT_EQ(text(d, 3), kPage);
    EXPECT_EQ(d.work.xrefTables.size(), 1u);
    ASSERT_NE(entry(d.work, 0), nullptr);
    EXPECT_EQ(entry(d.work, 0)->inUse, 0);
}

TEST(PdfLayouts, HybridFileKeepsTheTableAndAddsTheStreamRows)
{
    // The classic table lists objects 1 to 3; its /XRefStm stream lists
    // object 3 elsewhere (the table's entry stands) and object 4, which
    // lies in an object stream.
    Writer w;
    w.obj(1, kCatalog);
    w.obj(2, kPages);
    w.obj(3, kPage);
    const std::string members = "4 0 ";
    const std::string objs = members + "(four, compressed)";
    w.obj(8, "<< /Type /ObjStm /N 1 /First " + std::to_string(members.size()) + " /Length " +
                 std::to_string(objs.size()) + " >>\nstream\n" + objs + "\nendstream");
    const size_t stmPos = w.out.size();
    std::string rows = be(1, 1) + be(5, 2) + be(0, 1); // object 3, wrong place
    rows += be(2, 1) + be(8, 2) + be(0, 1);            // object 4: stream 8, index 0
    w.out += "9 0 obj\n<< /Type /XRef /Size 10 /Index [3 2] /W [1 2 1] /Length " +
             std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    const size_t pos = w.table(3, "/Root 1 0 R /XRefStm " + std::to_string(stmPos));
    // The table lists object 8 too, so that its object stream can be found.
    const std::string line8 = [&] {
        char l[32];
        std::snprintf(l, sizeof l, "8 1\r\n%010zu 00000 n\r\n", w.at[8]);
        return std::string(l);
    }();
    w.out.insert(w.out.find("trailer", pos), line8);
    w.startxref(pos);
    PdfDoc d(w.out);
    ASSERT_EQ(d.xrefStatus, 0);
    EXPECT_EQ(text(d, 3), kPage);
    EXPECT_EQ(entry(d.work, 3)->entryType, 0);
    ASSERT_NE(entry(d.work, 4), nullptr);
    EXPECT_EQ(entry(d.work, 4)->entryType, 2);
    // Its object stream is first read while a page has spent the stream
    // bytes it may decode: the stream is the document's, kept for every
    // page, and that page's room neither holds it back nor pays for it.
    d.work.pageInfo.streamRoom = 0;
    EXPECT_EQ(text(d, 4), "(four, compressed)");
    EXPECT_EQ(d.work.pageInfo.streamRoom, 0);
    EXPECT_EQ(d.stackDepth(), 1u);
}

TEST(PdfLayouts, RebuiltMarkerKeepsTheKey)
{
    auto d = openFixture("shifted.pdf");
    ASSERT_EQ(d->xrefStatus, 0);
    ASSERT_EQ(text(*d, 3).rfind("<< /Type /Page", 0), 0u); // repairs
    // The table lists no object 0: the lowest entry carries the mark, and
    // its object is still found by its key.
    const auto& lowest = *d->work.xrefTables[0].entries.begin();
    EXPECT_EQ(lowest.first, 1);
    EXPECT_EQ(lowest.second.objNumber, -1);
    EXPECT_EQ(text(*d, 1), "<< /Type /Catalog /Pages 2 0 R >>");
}

// The checker's fixtures (LibreOffice-made and python-made) open through
// the engine, and every page object reads as a page dictionary.
TEST(PdfLayouts, CheckerFixturesOpenAndShowTheirPages)
{
    const struct {
        const char* file;
        size_t pages;
    } cases[] = {
        {"lo_text.pdf", 1},     {"lo_pages.pdf", 15}, {"sound.pdf", 1},
        {"incremental.pdf", 1}, {"objstm.pdf", 1},    {"obj_in_stream.pdf", 1},
        {"xrefstm_png.pdf", 1}, {"shifted.pdf", 1},   {"nostartxref.pdf", 1},
        {"ol_lo_text.pdf", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto d = openFixture(c.file);
        ASSERT_EQ(d->status(), 0);
        std::vector<objrTDEx> pages;
        ASSERT_EQ(d->pages(pages), 0);
        EXPECT_EQ(pages.size(), c.pages);
        for (const objrTDEx& p : pages) {
            const std::string t = text(*d, p.objNum, p.genNum);
            EXPECT_NE(t.find("/Type /Page"), std::string::npos) << t;
        }
        EXPECT_EQ(d->stackDepth(), 1u);
    }
}

} // namespace
