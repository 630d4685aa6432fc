// The document interface and the page road: open and security results,
// the page tree and its walks, page boxes, the page loop's end items, the
// content scanner with its refills, the graphics-state stack, Form
// XObjects and their bounds, and the matrix functions.
#include "PdfInterface.h"
#include "PdfPage.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace DER_OVOZOZUZU;
using pdftest::Writer;

namespace {

// A document opened as the PDF filter opens it.
struct Doc {
    explicit Doc(const std::string& bytes, uint32_t version = 1, uint32_t option = 0) : in(bytes)
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = version;
        ti.Option = option;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, "English");
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
    }
    ~Doc()
    {
        if (h) {
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    int begin(const char* password = nullptr) { return Pdf_FileBegin(h, password); }
    WorkInfoTD& w() { return *h; }

    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int encrypted = -77;
};

std::string fixtureBytes(const char* name)
{
    return pdftest::fixtureText(name);
}

// The CTM the page's content left behind (read before the page ends).
CmTD pageCtm(Doc& d)
{
    return d.w().pageInfo.grpStack.states.at(0).ctm;
}

// Runs the page loop of one page: the kinds handed out, the paper record
// of the first item.
std::vector<int> pageKinds(Doc& d, int page, PaperTD* paper = nullptr)
{
    std::vector<int> kinds;
    int p = page;
    if (Pdf_PageBegin(d.h, &p, 0x330) != 0)
        return {-1};
    PageTD item;
    int index = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        if (Pdf_GetContent(d.h, &item, &index) != 0)
            return {-2};
        if (guard == 0 && paper)
            *paper = item.paper;
        kinds.push_back(item.kind);
        if (item.kind == 254 || item.kind == 255)
            break;
    }
    Pdf_PageEnd(d.h);
    return kinds;
}

std::string minimalPdf(const std::string& header)
{
    std::string body = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
                       "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
    std::string out = header + "\n" + body;
    out += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return out;
}

// ---- open and security ----------------------------------------------------------------

TEST(PdfOpen, ResultTable)
{
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        int flag; // -77: left as it was
    };
    const Case cases[] = {
        {"plain", fixtureBytes("doc_plain.pdf"), 0, -77},
        {"header beyond 1024 bytes", std::string(1100, ' ') + fixtureBytes("doc_plain.pdf"), 1000,
         -77},
        {"version 2.0", minimalPdf("%PDF-2.0"), 0, -77},
        {"version 3.0", minimalPdf("%PDF-3.0"), 1001, -77},
        {"wrong offsets rebuilt", fixtureBytes("doc_bad_offsets.pdf"), 0, -77},
        {"no startxref, no objects", "%PDF-1.4\nnothing here at all\n", 1002, -77},
        {"all granted", fixtureBytes("doc_perm_all.pdf"), 0, 1},
        {"no copy", fixtureBytes("doc_perm_noextract.pdf"), 3116, 1},
        {"no print, no copy", fixtureBytes("doc_perm_noprint_noextract.pdf"), 3120, 1},
        {"no accessibility", fixtureBytes("doc_perm_noaccess.pdf"), 3100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d(c.bytes);
        ASSERT_NE(d.h, nullptr); // every failure still hands out the handle
        EXPECT_EQ(d.open, c.result);
        if (c.flag == -77) {
            EXPECT_EQ(d.encrypted, -77);
        } else {
            EXPECT_GT(d.encrypted, 0);
        }
    }
}

TEST(PdfOpen, PermissionWordAndNullHandles)
{
    Doc d(fixtureBytes("doc_perm_noextract.pdf"));
    int p = 0;
    EXPECT_EQ(Pdf_CheckPermission(d.h, &p), 0);
    EXPECT_EQ(p, -20);
    Doc plain(fixtureBytes("doc_plain.pdf"));
    p = 99;
    EXPECT_EQ(Pdf_CheckPermission(plain.h, &p), 0);
    EXPECT_EQ(p, 0);

    int n = 0;
    PageTD item;
    EXPECT_EQ(Pdf_CheckPermission(nullptr, &p), 5001);
    EXPECT_EQ(Pdf_SetSourcePassword(nullptr, "x"), 1);
    EXPECT_EQ(Pdf_FileBegin(nullptr, nullptr), 5001);
    EXPECT_EQ(Pdf_GetPagesNumber(nullptr, &n), 5001);
    EXPECT_EQ(Pdf_GetPageCount(nullptr, &n), 5001);
    EXPECT_EQ(Pdf_PageBegin(nullptr, &n, 0), 5001);
    EXPECT_EQ(Pdf_GetContent(nullptr, &item, &n), 5001);
    EXPECT_EQ(Pdf_PageEnd(nullptr), 5001);
    EXPECT_EQ(Pdf_FileEnd(nullptr), 5001);
    EXPECT_EQ(Pdf_FileClose(nullptr), 5001);
    EXPECT_EQ(Pdf_FileOpen(nullptr, nullptr, nullptr, nullptr), 5001);
}

TEST(PdfOpen, PasswordsAtBegin)
{
    {
        Doc d(fixtureBytes("doc_perm_userpw.pdf"));
        ASSERT_EQ(d.open, 0);
        EXPECT_EQ(d.begin(nullptr), 5002);
    }
    {
        Doc d(fixtureBytes("doc_perm_userpw.pdf"));
        EXPECT_EQ(d.begin("user"), 0);
        int n = 0;
        EXPECT_EQ(Pdf_GetPageCount(d.h, &n), 0);
        EXPECT_EQ(n, 1);
    }
    {
        // An empty user password derives the key without one.
        Doc d(fixtureBytes("doc_perm_all.pdf"));
        EXPECT_EQ(d.begin(nullptr), 0);
        EXPECT_EQ(pageKinds(d, 1), std::vector<int>{255});
    }
    {
        // A password beyond the buffer counts as its first 254 bytes.
        Doc d(fixtureBytes("doc_perm_userpw.pdf"));
        const std::string longPw(4000, 'x');
        EXPECT_EQ(d.begin(longPw.c_str()), 5002);
        EXPECT_EQ(d.w().encrypt.password[254], 0);
    }
}

TEST(PdfOpen, SourcePasswordCountsItsFirst32Bytes)
{
    Doc d(fixtureBytes("doc_perm_pw32.pdf"));
    ASSERT_EQ(d.open, 0);
    const int wrong = Pdf_SetSourcePassword(d.h, "nothing");
    const int right = Pdf_SetSourcePassword(d.h, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_NE(right, wrong);
    EXPECT_EQ(Pdf_SetSourcePassword(d.h, "abcdefghijklmnopqrstuvwxyz012345EXTRA678"), right);
    EXPECT_EQ(Pdf_SetSourcePassword(d.h, nullptr), Pdf_SetSourcePassword(d.h, ""));
}

TEST(PdfOpen, CatalogEntries)
{
    Doc d(fixtureBytes("doc_catalog.pdf"));
    ASSERT_EQ(d.begin(), 0);
    const auto& m = d.w().catalogMap;
    ASSERT_EQ(m.count(BinaryBuffer("Outlines")), 1u);
    EXPECT_EQ(m.at(BinaryBuffer("Outlines")), d.w().rootRef); // given directly
    EXPECT_EQ(m.count(BinaryBuffer("AcroForm")), 0u);         // after a direct /Metadata
    EXPECT_EQ(d.w().pageCount, 1);

    // Version word 0: the page count, but no page map.
    Doc bare(fixtureBytes("doc_two_level.pdf"), 0);
    ASSERT_EQ(bare.begin(), 0);
    EXPECT_EQ(bare.w().pageCount, 4);
    EXPECT_TRUE(bare.w().pageMap.empty());
}

TEST(PdfOpen, FailedOpensEndAndClose)
{
    Doc d("%PDF-1.4\n");
    EXPECT_EQ(d.open, 1002);
    // The destructor ends and closes; a second end on the same handle too.
    EXPECT_EQ(Pdf_FileEnd(d.h), 0);
}

TEST(PdfOpen, OpenByFileName)
{
    PDFHANDLE h = nullptr;
    PDF_TEXTINFO ti{};
    ti.version = 1;
    int flag = -1;
    ASSERT_EQ(Pdf_FileOpenFilename(pdftest::fixturePath("lo_pages.pdf").c_str(), &h, &ti, &flag),
              0);
    ASSERT_EQ(Pdf_FileBegin(h, nullptr), 0);
    int n = 0;
    EXPECT_EQ(Pdf_GetPageCount(h, &n), 0);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(Pdf_FileEnd(h), 0);
    EXPECT_EQ(Pdf_FileClose(h), 0);
    h = nullptr;
    EXPECT_NE(Pdf_FileOpenFilename("/nonexistent/none.pdf", &h, &ti, &flag), 0);
    if (h) {
        Pdf_FileEnd(h);
        Pdf_FileClose(h);
    }
}

// ---- page count, page map and the page loop -------------------------------------------------

TEST(PdfPages, CountBeforeBeginAndStored)
{
    Doc d(fixtureBytes("doc_balanced.pdf"));
    int n = 0;
    EXPECT_EQ(Pdf_GetPagesNumber(d.h, &n), 0);
    EXPECT_EQ(n, 100);
    n = 0;
    EXPECT_EQ(Pdf_GetPagesNumber(d.h, &n), 0);
    EXPECT_EQ(n, 100);
}

TEST(PdfPages, BalancedTreeReachesPage75WithoutOpeningTheFirstKid)
{
    Doc d(fixtureBytes("doc_balanced.pdf"), 0); // no page map at begin
    ASSERT_EQ(d.begin(), 0);
    EXPECT_TRUE(d.w().pageMap.empty());
    int p = 75;
    ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 0);
    ASSERT_EQ(d.w().pageMap.count(75), 1u);
    EXPECT_EQ(d.w().pageMap[75].objNum, 84);
    EXPECT_EQ(d.w().pageMap.begin()->first, 51); // pages of the first kid counted, not read
    Pdf_PageEnd(d.h);
}

TEST(PdfPages, TwoLevelsNumberedDepthFirst)
{
    for (const char* name : {"doc_two_level.pdf", "doc_two_level_objstm.pdf"}) {
        SCOPED_TRACE(name);
        Doc d(fixtureBytes(name));
        ASSERT_EQ(d.open, 0);
        ASSERT_EQ(d.begin(), 0);
        ASSERT_EQ(d.w().pageCount, 4);
        std::vector<int> objs;
        for (auto& kv : d.w().pageMap)
            objs.push_back(kv.second.objNum);
        // The object layer's own walk of the tree gives the document order
        // (qpdf renumbers the objects of the object-stream copy).
        std::vector<objrTDEx> order;
        ASSERT_EQ(pdftest::openFixture(name)->pages(order), 0);
        std::vector<int> want;
        for (const objrTDEx& r : order)
            want.push_back(r.objNum);
        if (std::string(name) == "doc_two_level.pdf") {
            EXPECT_EQ(want, (std::vector<int>{10, 11, 12, 13}));
        }
        EXPECT_EQ(objs, want);
        EXPECT_EQ(d.w().pageNumberMap[want[2]], 3);

        // The same order found by the walk, without a page map.
        Doc walk(fixtureBytes(name), 0);
        ASSERT_EQ(walk.begin(), 0);
        int p = 3;
        ASSERT_EQ(Pdf_PageBegin(walk.h, &p, 0), 0);
        EXPECT_EQ(walk.w().pageMap[3].objNum, want[2]);
        Pdf_PageEnd(walk.h);
    }
}

TEST(PdfPages, LoopEndsWithTheLastPageKindAndRotation)
{
    Doc d(fixtureBytes("doc_two_level.pdf"));
    ASSERT_EQ(d.begin(), 0);
    for (int page = 1; page <= 4; ++page) {
        PaperTD paper;
        const std::vector<int> kinds = pageKinds(d, page, &paper);
        EXPECT_EQ(kinds, std::vector<int>{page == 4 ? 255 : 254}) << page;
        if (page == 4) {
            EXPECT_EQ(paper.rotation, 270); // /Rotate -90
            EXPECT_EQ(paper.orientation, 0);
            // Width and height exchanged for the turned page.
            EXPECT_FLOAT_EQ(paper.pageRect[2], 792);
            EXPECT_FLOAT_EQ(paper.pageRect[3], 612);
        }
        if (page == 2) {
            // Boxes inherited from the nearest node that has them, the
            // page's own CropBox over them.
            EXPECT_FLOAT_EQ(paper.MediaBox[2], 300);
            EXPECT_FLOAT_EQ(paper.CropBox[0], 10);
            // The rectangle moved to the origin: 300 - 20.
            EXPECT_FLOAT_EQ(paper.pageRect[3], 280);
        }
    }
    int p = 5;
    EXPECT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 6000);
    p = 0;
    EXPECT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 6000);
    p = -3;
    EXPECT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 6000);
}

TEST(PdfPages, CyclesEnd)
{
    for (uint32_t version : {1u, 0u}) {
        SCOPED_TRACE(version);
        Doc d(fixtureBytes("doc_cycles.pdf"), version);
        ASSERT_EQ(d.begin(), 0);
        ASSERT_EQ(d.w().pageCount, 3);
        for (int page = 1; page <= 3; ++page) {
            const std::vector<int> kinds = pageKinds(d, page);
            ASSERT_EQ(kinds.size(), 1u);
            EXPECT_TRUE(kinds[0] == 254 || kinds[0] == 255);
        }
        EXPECT_EQ(d.w().pageMap[1].objNum, 10);
        EXPECT_EQ(d.w().pageMap[2].objNum, 11);
        // Page 12 lies behind the cycle: the walk reaches it or stops, but
        // never loops; its /Parent chain loops too.
        if (d.w().pageMap.count(3)) {
            EXPECT_EQ(d.w().pageMap[3].objNum, 12);
        }
    }
}

TEST(PdfPages, Boxes)
{
    Doc d(fixtureBytes("doc_boxes.pdf"));
    ASSERT_EQ(d.begin(), 0);
    struct Want {
        float media[4];
        float crop[4];
        float rect[4];
        int rotation;
    };
    const Want want[] = {
        {{0, 0, 612, 792}, {0, 0, 612, 792}, {0, 0, 612, 792}, 0},
        // The page rectangle handed out starts at the origin.
        {{100, 100, 612, 792}, {100, 100, 612, 792}, {0, 0, 512, 692}, 0},
        // Given upside down: the y values are swapped when read.
        {{0, 0, 612, 792}, {300, 20, 10, 400}, {0, 0, 290, 380}, 0},
        {{0, 0, 612, 792}, {10, 20, 300, 400}, {10, 20, 300, 400}, 90},
    };
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        PaperTD paper;
        pageKinds(d, page, &paper);
        const Want& w = want[page - 1];
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(paper.MediaBox[i], w.media[i]) << i;
            EXPECT_FLOAT_EQ(paper.CropBox[i], w.crop[i]) << i;
            EXPECT_FLOAT_EQ(paper.BleedBox[i], w.crop[i]) << i;
            EXPECT_FLOAT_EQ(paper.TrimBox[i], w.crop[i]) << i;
            EXPECT_FLOAT_EQ(paper.ArtBox[i], w.crop[i]) << i;
            if (w.rotation == 0) {
                EXPECT_FLOAT_EQ(paper.pageRect[i], w.rect[i]) << i;
            }
        }
        EXPECT_EQ(paper.rotation, w.rotation);
        if (page <= 2) {
            EXPECT_EQ(paper.orientation, 1);
        }
    }
}

// Text items (kind 1), then the end item.
void expectTextThenEnd(const std::vector<int>& kinds, int end)
{
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), end);
    for (size_t i = 0; i + 1 < kinds.size(); ++i)
        EXPECT_EQ(kinds[i], 1) << i;
}

TEST(PdfPages, LibreOfficePagesWalkAndObjectStreams)
{
    for (const char* name : {"lo_pages.pdf", "doc_lo_pages_objstm.pdf"}) {
        SCOPED_TRACE(name);
        Doc d(fixtureBytes(name));
        ASSERT_EQ(d.open, 0);
        ASSERT_EQ(d.begin(), 0);
        int n = 0;
        Pdf_GetPageCount(d.h, &n);
        ASSERT_EQ(n, 15);
        for (int page = 1; page <= n; ++page) {
            PaperTD paper;
            expectTextThenEnd(pageKinds(d, page, &paper), page == n ? 255 : 254);
            EXPECT_GT(paper.pageRect[2], 500);
            EXPECT_GT(d.w().pageInfo.btCount, 0) << page; // its text objects were met
        }
    }
}

TEST(PdfPages, LibreOfficeLandscapePage)
{
    Doc d(fixtureBytes("doc_lo_landscape.pdf"));
    ASSERT_EQ(d.begin(), 0);
    ASSERT_EQ(d.w().pageCount, 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        PaperTD paper;
        expectTextThenEnd(pageKinds(d, page, &paper), page == 3 ? 255 : 254);
        const float w = paper.pageRect[2] - paper.pageRect[0];
        const float h = paper.pageRect[3] - paper.pageRect[1];
        EXPECT_NEAR(page == 2 ? h : w, 595.3, 0.1);
        EXPECT_NEAR(page == 2 ? w : h, 841.9, 0.1);
    }
}

// The texts of a page's items joined, and the kind of its end item; the
// page's status in place of the kind when it does not begin.
std::pair<std::string, int> pageText(Doc& d, int page)
{
    int p = page;
    if (int rc = Pdf_PageBegin(d.h, &p, 0x330))
        return {"", rc};
    std::string text;
    PageTD item;
    int index = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        if (Pdf_GetContent(d.h, &item, &index) != 0)
            break;
        if (item.kind == 254 || item.kind == 255)
            break;
        const TxtTD& t = item.content.text;
        if (item.kind == 1 && t.codes.data)
            text.append(reinterpret_cast<const char*>(t.codes.data), size_t(t.codes.length));
    }
    Pdf_PageEnd(d.h);
    return {text, item.kind};
}

const char* const kHelvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

std::string contentShowing(const std::string& text)
{
    const std::string ops = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
    return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// Catalog 1, pages root 2 with the kids and count given, and page 3 taking
// its resources from the value given and showing text with content 4.
Writer pagesDoc(const std::string& kids, const std::string& count, const std::string& resources,
                const std::string& text)
{
    Writer w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(2, "<< /Type /Pages /Kids " + kids + " /Count " + count + " >>");
    w.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                 " /Contents 4 0 R >>");
    w.obj(4, contentShowing(text));
    return w;
}

// An object stream whose own dictionary refers back into it, directly or
// through another object stream, reads that value as a damaged object. A
// /Length or /Filter that cannot be followed is searched for or left out,
// and the stream decodes; a /DecodeParms that cannot be followed fails the
// stream, whose members are then missing. The rest of the document goes on.
TEST(PdfDamage, ObjectStreamDictionaryReferringIntoItself)
{
    const std::string resources = kHelvetica;
    const struct {
        const char* name;
        std::string keys5; // the dictionary keys of object stream 5
        std::map<int, std::string> members5;
        std::string keys8; // a second object stream, when it has members
        std::map<int, std::string> members8;
        const char* page1; // page 1 takes its resources from object stream 5
    } cases[] = {
        {"own /Length", "/Length 6 0 R", {{6, "10"}, {7, resources}}, "", {}, "Hello"},
        {"own /Filter", "/Filter 6 0 R", {{6, "[ ]"}, {7, resources}}, "", {}, "Hello"},
        {"own /DecodeParms",
         "/DecodeParms 6 0 R",
         {{6, "<< /Predictor 1 >>"}, {7, resources}},
         "",
         {},
         ""},
        {"/Length ring of two streams",
         "/Length 9 0 R",
         {{6, "12"}, {7, resources}},
         "/Length 6 0 R",
         {{9, "30"}},
         "Hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w = pagesDoc("[3 0 R 11 0 R]", "2", "7 0 R", "Hello");
        w.objStm(5, c.members5, c.keys5);
        if (!c.members8.empty())
            w.objStm(8, c.members8, c.keys8);
        w.obj(11, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                      " /Contents 12 0 R >>");
        w.obj(12, contentShowing("World"));
        w.startxref(w.xrefStream(13, "/Root 1 0 R"));

        Doc d(w.out);
        ASSERT_EQ(d.open, 0);
        int n = -1;
        EXPECT_EQ(Pdf_GetPagesNumber(d.h, &n), 0);
        EXPECT_EQ(n, 2);
        ASSERT_EQ(d.begin(), 0);
        EXPECT_EQ(pageText(d, 1), std::make_pair(std::string(c.page1), 254));
        EXPECT_EQ(pageText(d, 2), std::make_pair(std::string("World"), 255));
        EXPECT_EQ(d.w().streamStack.size(), 1u);
        EXPECT_EQ(d.w().objStmDecoding, 0);
    }
}

// Object streams whose /Length each lie in the next one: every stream
// decodes, and the nesting of the decodes stops at the read depth rather
// than at the end of the machine's stack.
TEST(PdfDamage, LongChainOfObjectStreamLengths)
{
    const int streams = 4000;
    Writer w = pagesDoc("[3 0 R]", "1", "10 0 R", "Chained");
    for (int k = 0; k < streams; ++k) {
        const int number = 100 + 2 * k;
        std::map<int, std::string> members{{number + 1, "40"}};
        if (k == 0)
            members[10] = kHelvetica;
        w.objStm(number, members,
                 k + 1 < streams ? "/Length " + std::to_string(number + 3) + " 0 R" : "");
    }
    w.startxref(w.xrefStream(100 + 2 * streams, "/Root 1 0 R"));

    Doc d(w.out);
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(), 0);
    EXPECT_EQ(pageText(d, 1), std::make_pair(std::string("Chained"), 255));
    EXPECT_EQ(d.w().objStmDecoding, 0);
}

// A member of the object stream that holds the stream's /Length reads the
// same, whether it is the first object asked for or not.
TEST(PdfDamage, ObjectStreamLengthMemberReadsAsWritten)
{
    Writer w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    w.objStm(5, {{6, "10"}, {7, "(seven)"}}, "/Length 6 0 R");
    w.startxref(w.xrefStream(10, "/Root 1 0 R"));
    for (int first : {6, 7}) {
        SCOPED_TRACE(first);
        pdftest::PdfDoc d(w.out);
        ASSERT_EQ(d.status(), 0);
        std::string t;
        ASSERT_EQ(d.objectText(objrTDEx{first, 0}, t), 0);
        EXPECT_EQ(t, first == 6 ? "10" : "(seven)");
        ASSERT_EQ(d.objectText(objrTDEx{13 - first, 0}, t), 0);
        EXPECT_EQ(t, first == 6 ? "(seven)" : "10");
        EXPECT_EQ(d.stackDepth(), 1u);
    }
}

// The page count of the page loop is the pages the tree holds: a /Count
// above them gives no pages that are not there. The count request answers
// a /Count the file's objects can hold as written (it reads no page), and
// counts the tree for one they cannot (up to the largest int, with an
// object numbered near it).
TEST(PdfPages, CountIsThePagesTheTreeHolds)
{
    const struct {
        const char* name;
        std::string count; // the root's /Count
        std::string kids;  // the root's /Kids
        int asked;         // the count request's answer
        int pages;
        std::vector<std::string> texts;
    } cases[] = {
        {"largest /Count", "2147483647", "[3 0 R]", 1, 1, {"One"}},
        {"/Count above the leaves, a subtree's too", "4", "[7 0 R 5 0 R]", 4, 2, {"One", "Two"}},
        {"/Count below the leaves", "1", "[3 0 R 5 0 R]", 1, 1, {"One"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w = pagesDoc(c.kids, c.count, kHelvetica, "One");
        w.obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " +
                     std::string(kHelvetica) + " /Contents 6 0 R >>");
        w.obj(6, contentShowing("Two"));
        w.obj(7, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 3 >>");
        const size_t xref = w.table(7, "/Root 1 0 R");
        // One more entry, numbered 2^31 - 2.
        char row[64];
        std::snprintf(row, sizeof row, "2147483646 1\r\n%010zu 00000 n\r\n", w.at[4]);
        w.out.insert(w.out.find("trailer", xref), row);
        w.startxref(xref);

        Doc asked(w.out);
        ASSERT_EQ(asked.open, 0);
        int n = -1;
        EXPECT_EQ(Pdf_GetPagesNumber(asked.h, &n), 0);
        EXPECT_EQ(n, c.asked);

        Doc d(w.out);
        ASSERT_EQ(d.begin(), 0);
        n = -1;
        EXPECT_EQ(Pdf_GetPageCount(d.h, &n), 0);
        ASSERT_EQ(n, c.pages);
        for (int p = 1; p <= n; ++p)
            EXPECT_EQ(pageText(d, p), std::make_pair(c.texts[size_t(p - 1)], p == n ? 255 : 254));
        EXPECT_EQ(pageText(d, n + 1).second, 6000);

        // Without a page map the tree is not counted at the set-up; the
        // objects in use bound the count.
        Doc bare(w.out, 0);
        ASSERT_EQ(bare.begin(), 0);
        EXPECT_EQ(bare.w().pageCount, std::min(std::atoi(c.count.c_str()), 8));
    }
}

// A form numbered near the largest object number runs and shows its text:
// the number it registers its resources under lies past every page without
// overflowing.
TEST(PdfPages, FormWithTheLargestObjectNumbers)
{
    for (const int num : {2147483646, 2147483600}) {
        SCOPED_TRACE(num);
        const std::string ref = std::to_string(num) + " 0 R";
        Writer w = pagesDoc("[3 0 R 5 0 R]", "2",
                            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                            ">> /XObject << /Fm " + ref + " >> >>",
                            "One");
        const std::string draw = "/Fm Do";
        w.obj(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject "
                 "<< /Fm " + ref + " >> >> /Contents 6 0 R >>");
        w.obj(6, "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw +
                     "\nendstream");
        const std::string inside = "BT /F1 12 Tf 72 600 Td (Inside) Tj ET";
        w.obj(num, "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " +
                       std::string(kHelvetica) + " /Length " + std::to_string(inside.size()) +
                       " >>\nstream\n" + inside + "\nendstream");
        const size_t xref = w.table(6, "/Root 1 0 R");
        char row[64];
        std::snprintf(row, sizeof row, "%d 1\r\n%010zu 00000 n\r\n", num, w.at[num]);
        w.out.insert(w.out.find("trailer", xref), row);
        w.startxref(xref);

        Doc d(w.out);
        ASSERT_EQ(d.begin(), 0);
        EXPECT_EQ(pageText(d, 2), std::make_pair(std::string("Inside"), 255));
    }
}

// A page tree of the given pages (objects 10 up) under root 2, which
// carries no boxes: every page a kid of the root (fanout 0) or fanout kids
// to a node. Each node gets nodeKeys, each page pageKeys; parentOf, when
// given, names a page's /Parent in place of its node.
struct TreeShape {
    int pages = 0;
    int fanout = 0;
    std::string nodeKeys, pageKeys;
    std::function<std::string(int page, int node)> parentOf;
    std::map<int, std::string> extra; // further objects (numbered below 10)
};

std::string treeDoc(const TreeShape& t)
{
    std::map<int, std::string> objs = t.extra;
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::vector<int> level;
    for (int i = 0; i < t.pages; ++i)
        level.push_back(10 + i);
    std::map<int, int> parent, count;
    for (int p : level)
        count[p] = 1;
    std::map<int, std::vector<int>> kids;
    int next = 10 + t.pages;
    while (t.fanout > 0 && int(level.size()) > t.fanout) {
        std::vector<int> up;
        for (size_t i = 0; i < level.size(); i += size_t(t.fanout)) {
            const int node = next++;
            for (size_t j = i; j < std::min(level.size(), i + size_t(t.fanout)); ++j) {
                kids[node].push_back(level[j]);
                parent[level[j]] = node;
                count[node] += count[level[j]];
            }
            up.push_back(node);
        }
        level = up;
    }
    for (int k : level) {
        kids[2].push_back(k);
        parent[k] = 2;
        count[2] += count[k];
    }
    for (const auto& [node, list] : kids) {
        std::string refs;
        for (int k : list)
            refs += std::to_string(k) + " 0 R ";
        objs[node] =
            "<< /Type /Pages" +
            (node == 2 ? std::string() : " /Parent " + std::to_string(parent[node]) + " 0 R") +
            " /Kids [" + refs + "] /Count " + std::to_string(count[node]) + " " + t.nodeKeys +
            " >>";
    }
    for (int i = 0; i < t.pages; ++i) {
        const int page = 10 + i;
        const std::string up =
            t.parentOf ? t.parentOf(page, parent[page]) : std::to_string(parent[page]) + " 0 R";
        objs[page] = "<< /Type /Page /Parent " + up + " " + t.pageKeys + " >>";
    }
    return pdftest::assemblePdf(objs);
}

// The page-tree tokens spent beginning and ending every page, and the
// pages begun.
std::pair<int64_t, int> tokensToBeginEveryPage(const std::string& bytes)
{
    Doc d(bytes);
    EXPECT_EQ(d.begin(), 0);
    const int64_t before = d.w().pageTreeTokens;
    int pages = 0;
    for (int p = 1; p <= d.w().pageCount; ++p) {
        int page = p;
        EXPECT_EQ(Pdf_PageBegin(d.h, &page, 0x330), 0) << p;
        EXPECT_EQ(Pdf_PageEnd(d.h), 0);
        ++pages;
    }
    return {d.w().pageTreeTokens - before, pages};
}

// Beginning a page reads the tree nodes above it once per document, not
// once per page: a flat tree's root lists every page, and reading it again
// for each page made a 20,000-page document take minutes. Nor does a page
// read a /Kids array it names, however large (a page has no kids). The
// work of beginning all pages grows with their number, whatever the tree's
// shape, and /Parent rings end.
TEST(PdfPages, BeginningEveryPageCostsTheSameForEachPage)
{
    TreeShape flat;
    flat.pages = 1000;
    TreeShape flat2 = flat;
    flat2.pages = 2000;
    TreeShape deep;
    deep.pages = 2000;
    deep.fanout = 3;
    deep.nodeKeys = "/Resources << >> /MediaBox [0 0 0 0]"; // narrow: every page falls back
    TreeShape rings = flat;
    // Odd pages name the next page as parent, even pages name node 5,
    // whose parent 6 names it back.
    rings.extra[5] = "<< /Type /Pages /Parent 6 0 R /Kids [] /Count 0 >>";
    rings.extra[6] = "<< /Type /Pages /Parent 5 0 R /Kids [] /Count 0 >>";
    rings.parentOf = [](int page, int) {
        return page % 2 ? std::to_string(page + 1) + " 0 R" : std::string("5 0 R");
    };
    TreeShape sharedKids = flat;
    sharedKids.pageKeys = "/Kids 4 0 R";
    std::string all;
    for (int i = 0; i < 1000; ++i)
        all += std::to_string(10 + i) + " 0 R ";
    sharedKids.extra[4] = "[" + all + "]";

    const struct {
        const char* name;
        TreeShape shape;
    } cases[] = {{"flat", flat},
                 {"flat, twice the pages", flat2},
                 {"three kids a node", deep},
                 {"/Parent rings", rings},
                 {"pages naming one large /Kids array", sharedKids}};
    std::vector<int64_t> spent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [tokens, pages] = tokensToBeginEveryPage(treeDoc(c.shape));
        EXPECT_EQ(pages, c.shape.pages);
        // A page's own dictionary, and each node above it once.
        EXPECT_LE(tokens, 24 * int64_t(pages)) << tokens;
        spent.push_back(tokens);
    }
    EXPECT_LE(spent[1], spent[0] * 21 / 10) << spent[0] << " " << spent[1];
}

// A node that names the same /Kids array again and again reads it once:
// the repeats add no page (a page met twice is not entered again), and
// reading the array for each made the work the product of the two counts.
TEST(PdfPages, AKidsArrayNamedAgainIsReadOnce)
{
    TreeShape t;
    t.pages = 400;
    std::string all;
    for (int i = 0; i < t.pages; ++i)
        all += std::to_string(10 + i) + " 0 R ";
    t.extra[4] = "[" + all + "]";
    for (int i = 0; i < 400; ++i)
        t.nodeKeys += "/Kids 4 0 R ";
    Doc d(treeDoc(t));
    ASSERT_EQ(d.begin(), 0);
    EXPECT_EQ(d.w().pageCount, t.pages);
    int page = t.pages;
    EXPECT_EQ(Pdf_PageBegin(d.h, &page, 0x330), 0);
    EXPECT_EQ(Pdf_PageEnd(d.h), 0);
    EXPECT_LE(d.w().pageTreeTokens, 40 * int64_t(t.pages)) << d.w().pageTreeTokens;
}

// ---- content scanner ------------------------------------------------------------------------

// Begins a page and returns its status; the page stays begun.
int beginPage(Doc& d, int page)
{
    int p = page;
    return Pdf_PageBegin(d.h, &p, 0x330);
}

TEST(PdfContent, StreamsJoinedRefilledOrSplitScanAlike)
{
    Doc d(fixtureBytes("doc_contents.pdf"));
    ASSERT_EQ(d.begin(), 0);
    const int per = 40 * 1024 / 15; // cm operators in one 40 KiB stream

    ASSERT_EQ(beginPage(d, 1), 0);
    const CmTD one = pageCtm(d);
    const int64_t tokens = d.w().pageInfo.scanTokens;
    Pdf_PageEnd(d.h);
    EXPECT_FLOAT_EQ(one.e, 3 * per);

    ASSERT_EQ(beginPage(d, 2), 0);
    EXPECT_FLOAT_EQ(pageCtm(d).e, one.e);
    EXPECT_EQ(d.w().pageInfo.scanTokens, tokens);
    // The third stream was loaded by the refill, not before the scan.
    EXPECT_EQ(d.w().pageInfo.nextContent, 3);
    Pdf_PageEnd(d.h);

    ASSERT_EQ(beginPage(d, 3), 0); // [s1 null s2]
    EXPECT_FLOAT_EQ(pageCtm(d).e, 2 * per);
    Pdf_PageEnd(d.h);

    ASSERT_EQ(beginPage(d, 4), 0); // /Annots before /Contents
    EXPECT_FLOAT_EQ(pageCtm(d).e, 3);
    Pdf_PageEnd(d.h);
}

TEST(PdfContent, RecoverableErrorsKeepThePage)
{
    Doc d(fixtureBytes("doc_scanner.pdf"));
    ASSERT_EQ(d.begin(), 0);
    struct Case {
        int page;
        float e;
        int formRuns;
    };
    const Case cases[] = {
        {1, 5, 0}, // nine numbers before sc: dropped, not fatal
        {2, 7, 0}, // ten numbers before cm: the last six form the matrix
        {3, 4, 0}, // Q at the bottom of the stack is ignored
        {4, 0, 0}, // q cm Q restores
        {5, 0, 1}, // a 300-byte name is cut to the 254 bytes the resources name
        {6, 3, 0}, // a dash array of ten numbers and its phase
        // An unterminated text array runs to the end of the content and
        // takes the operators behind it along (the page goes on).
        {7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(beginPage(d, c.page), 0);
        EXPECT_FLOAT_EQ(pageCtm(d).e, c.e);
        EXPECT_EQ(d.w().pageInfo.grpStack.pos, 0);
        EXPECT_EQ(d.w().pageInfo.formRuns, c.formRuns);
        Pdf_PageEnd(d.h);
    }
}

TEST(PdfContent, GraphMarkers)
{
    for (const char* op :
         {"B",  "F",  "G",  "J",  "K",  "M",  "S",  "W",  "b",  "c",  "d",   "f",  "g",  "h",
          "i",  "j",  "k",  "l",  "m",  "n",  "s",  "v",  "w",  "y",  "re",  "f*", "b*", "B*",
          "sh", "W*", "cs", "CS", "gs", "rg", "RG", "sc", "SC", "ri", "scn", "SCN"})
        EXPECT_EQ(IsGraphMarker(op), 1) << op;
    // Near misses: other operators, other cases, a byte more or less.
    for (const char* op : {"Do", "BT", "Tf", "cm", "q",   "BDC", "",    "rex",  "r",  "R",
                           "e",  "T",  "Q",  "s*", "c*",  "F*",  "sC",  "Sc",   "Cs", "cS",
                           "rG", "Rg", "GS", "SH", "scN", "SCn", "sc*", "scnx", "rI", "EI"})
        EXPECT_EQ(IsGraphMarker(op), 0) << op;
}

// ---- graphics state and matrices ---------------------------------------------------------------

TEST(PdfGraphics, StackAndCm)
{
    WorkInfoTD w;
    InitMem(&w);
    GrpStaStkTD& st = w.pageInfo.grpStack;
    currentState(&w).fontSize = 12;
    ASSERT_EQ(pfProcDeviceState_q(&w, &st), 0);
    EXPECT_EQ(st.pos, 1);
    EXPECT_FLOAT_EQ(currentState(&w).fontSize, 12); // the copy keeps the font state
    const char t[8][256] = {"1", "0", "0", "1", "100", "200"};
    pfProcDeviceState_CM(&w, &currentState(&w).ctm, t, 6);
    EXPECT_FLOAT_EQ(currentState(&w).ctm.e, 100);
    EXPECT_FLOAT_EQ(currentState(&w).ctm.f, 200);
    currentState(&w).fontSize = 20;
    ASSERT_EQ(pfProcDeviceState_Q(&w, &st), 0);
    EXPECT_FLOAT_EQ(currentState(&w).ctm.e, 0);
    EXPECT_FLOAT_EQ(currentState(&w).fontSize, 12);
    EXPECT_EQ(pfProcDeviceState_Q(&w, &st), 7000);
    EXPECT_EQ(st.pos, 0);

    // Scale, then translate: the later cm applies first.
    const float s[6] = {2, 0, 0, 2, 0, 0};
    const float m[6] = {1, 0, 0, 1, 10, 0};
    CmTD ctm;
    pfGetCmFloat(&ctm, s, 6);
    pfGetCmFloat(&ctm, m, 6);
    float x = 1, y = 0;
    MultiPointFromCM(ctm, x, y);
    EXPECT_FLOAT_EQ(x, 22);
    EXPECT_FLOAT_EQ(y, 0);
    // Fewer than six numbers concatenate nothing.
    pfGetCmFloat(&ctm, m, 5);
    EXPECT_FLOAT_EQ(ctm.e, 20);
    FreeWorkInfoMem(&w);
}

TEST(PdfRecords, LongActionChainReleasedWithoutRecursion)
{
    DataAction head;
    DataAction* a = &head;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(MemWriteData(&a->value, "v", 1), 0);
        ASSERT_EQ(MemWriteData(&a->script, "s", 1), 0);
        a->next.emplace_back();
        if (i % 2)
            a->next.emplace_back(); // a branch besides the chain
        a = &a->next[0];
    }
    FreeActionMem(head);
    a = &head;
    int freed = 0;
    while (!a->next.empty()) {
        freed += a->value.data == nullptr && a->script.data == nullptr ? 1 : 0;
        a = &a->next[0];
    }
    EXPECT_EQ(freed, 1000);
    // Unwind the chain from its end so the test's own teardown stays flat.
    std::vector<DataAction*> chain{&head};
    while (!chain.back()->next.empty())
        chain.push_back(&chain.back()->next[0]);
    for (size_t i = chain.size(); i-- > 1;)
        chain[i - 1]->next.clear();
}

TEST(PdfGraphics, DeviceRecords)
{
    WorkInfoTD w;
    InitMem(&w);
    w.textInfo.version = 0x10000000;
    GrpStaStkTD& st = w.pageInfo.grpStack;
    const float s[6] = {2, 0, 0, 2, 0, 0};
    pfProcDeviceState_q(&w, &st);
    pfProcDeviceState_CMFloat(&w, &currentState(&w).ctm, s, 6);
    pfProcDeviceState_Q(&w, &st);
    ASSERT_EQ(w.pageInfo.deviceList.size(), 3u);
    EXPECT_FLOAT_EQ(w.pageInfo.deviceList[0].matrix.a, 1);
    EXPECT_FLOAT_EQ(w.pageInfo.deviceList[1].matrix.a, 2);
    EXPECT_FLOAT_EQ(w.pageInfo.deviceList[2].matrix.a, 1);
    EXPECT_EQ(w.pageInfo.itemCounter, 3);
    EXPECT_FLOAT_EQ(currentState(&w).ctm.a, 1);
    FreeWorkInfoMem(&w);
}

TEST(PdfGraphics, MatrixFunctions)
{
    EXPECT_FLOAT_EQ(FastDistance2D(3, 4), 6);
    EXPECT_FLOAT_EQ(FastDistance2D(0.005f, -7.5f), 7.5f);
    EXPECT_FLOAT_EQ(FastDistance2D(100, 100), 131);
    // Huge and NaN values are clamped before the integer step.
    EXPECT_TRUE(std::isfinite(FastDistance2D(3e30f, 4e30f)));
    EXPECT_TRUE(std::isnan(FastDistance2D(std::nanf(""), 5)) ||
                FastDistance2D(std::nanf(""), 5) >= 0);
    (void)FastDistance2D(std::numeric_limits<float>::infinity(), 5);

    CmTD m{2, 0, 0, 3, 5, 7};
    CmTD same = m;
    MultiCMAndPoint(same, 0, 0);
    EXPECT_FLOAT_EQ(same.e, 5);
    CmTD id;
    MultiCMAndPoint(id, 4, 6);
    EXPECT_FLOAT_EQ(id.e, 4);
    EXPECT_FLOAT_EQ(id.f, 6);
    const CmTD p = MultiCMAndCM(CmTD{1, 0, 0, 1, 1, 1}, m);
    EXPECT_FLOAT_EQ(p.e, 7);
    EXPECT_FLOAT_EQ(p.f, 10);

    WorkInfoTD w;
    PaperTD& paper = w.pageInfo.paper;
    const float crop[4] = {10, 20, 110, 220};
    std::memcpy(paper.CropBox, crop, sizeof crop);
    float x = 10, y = 220;
    ConFile2DisplayLocal(&w, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    paper.rotation = 90;
    x = 10;
    y = 20;
    ConFile2DisplayLocal(&w, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    paper.rotation = 45;
    x = 50;
    y = 50;
    ConFile2DisplayLocal(&w, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
}

// ---- Form XObjects ------------------------------------------------------------------------------

std::vector<CmTD> gTextCtms;

// Stands in for the text loop: notes the CTM each text object meets.
int recordTextObject(WorkInfoTD* work, CMemBlockTD* block, int* pos)
{
    gTextCtms.push_back(currentState(work).ctm);
    return Content_GetText(work, block, pos);
}

TEST(PdfForms, MatrixActsInsideOnly)
{
    Doc d(fixtureBytes("doc_forms.pdf"));
    ASSERT_EQ(d.begin(), 0);
    gTextCtms.clear();
    d.w().pageInfo.textLoop = recordTextObject;
    ASSERT_EQ(beginPage(d, 1), 0);
    EXPECT_EQ(d.w().pageInfo.formRuns, 1);
    // Inside the form: its matrix, then its own cm on top of it.
    ASSERT_EQ(gTextCtms.size(), 2u);
    EXPECT_FLOAT_EQ(gTextCtms[0].a, 2);
    EXPECT_FLOAT_EQ(gTextCtms[0].e, 0);
    EXPECT_FLOAT_EQ(gTextCtms[1].a, 2);
    EXPECT_FLOAT_EQ(gTextCtms[1].e, 6);
    // Outside: the page's CTM is its own cm only.
    EXPECT_FLOAT_EQ(pageCtm(d).a, 1);
    EXPECT_FLOAT_EQ(pageCtm(d).e, 1);
    Pdf_PageEnd(d.h);
    d.w().pageInfo.textLoop = nullptr;
}

TEST(PdfForms, SelfInvokingAndFanOutEndWithinTheBudget)
{
    Doc d(fixtureBytes("doc_forms.pdf"));
    ASSERT_EQ(d.begin(), 0);
    ASSERT_EQ(beginPage(d, 2), 0);
    EXPECT_EQ(d.w().pageInfo.formRuns, 1); // not run again inside itself
    Pdf_PageEnd(d.h);

    // Ten levels that each draw the next four times, the last holding an
    // empty text object: that shows no glyph, so the last form is known
    // text-free after its first run and each level above it after its
    // second (the first draws a form the first time). Far within the
    // budget of form runs: 1 + 8 * 2 + 1.
    ASSERT_EQ(beginPage(d, 3), 0);
    EXPECT_EQ(d.w().pageInfo.formRuns, 18);
    EXPECT_LT(d.w().pageInfo.formRuns, kMaxFormRuns);
    EXPECT_EQ(d.w().pageInfo.scanDepth, 0);
    Pdf_PageEnd(d.h);
}

TEST(PdfForms, DeepChainsRunFromTheQueueWithTheirState)
{
    Doc d(fixtureBytes("doc_deep_forms.pdf"));
    ASSERT_EQ(d.begin(), 0);
    gTextCtms.clear();
    d.w().pageInfo.textLoop = recordTextObject;
    ASSERT_EQ(beginPage(d, 1), 0);
    EXPECT_EQ(d.w().pageInfo.formRuns, 16);
    EXPECT_EQ(d.w().pageInfo.scanDepth, 0);
    // The innermost form's text object met all sixteen matrices.
    ASSERT_EQ(gTextCtms.size(), 1u);
    EXPECT_FLOAT_EQ(gTextCtms[0].e, 16);
    EXPECT_FLOAT_EQ(pageCtm(d).e, 0);
    Pdf_PageEnd(d.h);
    d.w().pageInfo.textLoop = nullptr;
}

TEST(PdfForms, ImagesAndWrongTypesArePassedOver)
{
    Doc d(fixtureBytes("doc_forms.pdf"));
    ASSERT_EQ(d.begin(), 0);
    ASSERT_EQ(beginPage(d, 4), 0);
    EXPECT_FLOAT_EQ(pageCtm(d).e, 6); // the page goes on after both
    // The image's entry is gone, so its second Do answers at once.
    int images = 0;
    for (auto& kv : *d.w().xobjRegistry)
        images += kv.second.xobj.objNum == 32 ? 1 : 0;
    EXPECT_EQ(images, 0);
    Pdf_PageEnd(d.h);

    // Two different forms of equal size both run.
    ASSERT_EQ(beginPage(d, 5), 0);
    EXPECT_EQ(d.w().pageInfo.formRuns, 2);
    Pdf_PageEnd(d.h);
}

} // namespace
