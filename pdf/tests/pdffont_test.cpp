// The font layer: font records loaded from page resources (hand-built
// documents and a LibreOffice document with a subset TrueType font), the
// encodings and glyph names, ToUnicode maps, widths and advances, CMap
// names and CID collections.
#include "PdfFont.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "WorkInfoTD.h"
#include "pdf_font_programs.h"
#include "pdf_test_support.h"
#include "pdfres.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its header ships with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define QF_HEAP_COUNTED 1
#else
#define QF_HEAP_COUNTED 0
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

// A one-page document whose page names the fonts of fontDict; objects
// holds the font objects and whatever they refer to (numbers from 10 on).
std::string buildPdf(const std::string& fontDict, const std::map<int, std::string>& objects,
                     const std::string& version = "1.4", int pages = 1,
                     const std::string& content = "BT ET")
{
    std::map<int, std::string> all = objects;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int p = 0; p < pages; ++p)
        kids += (p ? " " : "") + std::to_string(p ? 100 + p : 3) + " 0 R";
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    for (int p = 0; p < pages; ++p)
        all[p ? 100 + p : 3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                               "<< /Font " +
                               fontDict + " >> /Contents 4 0 R >>";
    all[4] =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    return pdftest::assemblePdf(all, version);
}

std::string stream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
           "\nendstream";
}

// A document opened and its first page begun, as the PDF filter does.
struct Doc {
    explicit Doc(const std::string& bytes, const char* language = "English", bool first = true)
        : in(bytes)
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, language);
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        if (open == 0)
            open = Pdf_FileBegin(h, nullptr);
        if (open == 0 && first) {
            int p = 1;
            page = Pdf_PageBegin(h, &p, 0);
        }
    }
    ~Doc()
    {
        if (h) {
            Pdf_PageEnd(h);
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    WorkInfoTD& w() { return *h; }
    std::vector<FontTD*>& fonts() { return h->fontList; }
    // The font registered for a resource name on page 1, or null.
    FontTD* font(const char* name)
    {
        FontTD* f = nullptr;
        int index = -1;
        pfGetFontInfoPoint(h, name, 1, &f, &index);
        return f && index >= kStdFontCount ? f : nullptr;
    }

    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int page = -1;
    int encrypted = 0;
};

// A text item of one font with the given codes (the item owns them).
struct Item {
    Item(int font, const std::string& codes)
    {
        t.prop.fontIndex = font;
        t.prop.fontSize = 10;
        MemInit(&t.codes, int64_t(codes.size()) + 1);
        MemWriteData(&t.codes, codes.data(), int64_t(codes.size()));
    }
    ~Item()
    {
        // The code offsets belong to the page's record pool.
        MemClear(&t.codes);
    }
    // The item's UTF-16BE text as code units.
    std::vector<uint16_t> units() const
    {
        std::vector<uint16_t> u;
        for (int i = 0; i + 1 < t.codes.length; i += 2)
            u.push_back(uint16_t(t.codes.data[i] << 8 | t.codes.data[i + 1]));
        return u;
    }
    TxtTD t;
};

int indexOf(Doc& d, const FontTD* f)
{
    for (size_t i = 0; i < d.fonts().size(); ++i) {
        if (d.fonts()[i] == f)
            return int(i);
    }
    return -1;
}

std::string toUnicodeProgram(const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

CMemBlockTD blockOf(const std::string& s)
{
    CMemBlockTD b = {0, 0, 0, nullptr};
    MemInit(&b, int64_t(s.size()) + 1);
    MemWriteData(&b, s.data(), int64_t(s.size()));
    return b;
}

// ---- tables -----------------------------------------------------------------------------

TEST(PdfFontTables, CountsOrderAndSamples)
{
    // Every row filled (a row the table's text leaves out has no name), in
    // name order.
    for (int i = 0; i < STR_TO_GL_TBL_SIZE; ++i)
        ASSERT_NE(STR_TO_GL_TBL[i].name, nullptr) << i;
    for (int i = 1; i < STR_TO_GL_TBL_SIZE; ++i)
        EXPECT_LT(std::strcmp(STR_TO_GL_TBL[i - 1].name, STR_TO_GL_TBL[i].name), 0) << i;
    struct {
        const char* name;
        int code;
    } glyphs[] = {{"A", 0x41},
                  {"hyphen", 0x2D},
                  {"fi", 0x81},
                  {"fl", 0x8E},
                  {"bullet", 0x7F},
                  {"Zcaron", 0x05},
                  {"quoteright", 0x92},
                  {"Aacutesmall", 0xC1},
                  {"Acutesmall", 0xB4},
                  {"minus", 0x8A},
                  {"ff", 0},
                  {"Ccedillasmall", 0x01},
                  {"dollaroldstyle", 0x24},
                  {"onesuperior", 0xB9},
                  {"Lslash", 0x9D}};
    for (const auto& g : glyphs) {
        const int row = LookupGlyphName(g.name);
        ASSERT_GE(row, 0) << g.name;
        EXPECT_EQ(STR_TO_GL_TBL[row].code, g.code) << g.name;
    }
    EXPECT_EQ(LookupGlyphName("nosuchglyph"), -1);

    EXPECT_EQ(WINANSI_ENCODING[0x41], 0x41);
    EXPECT_EQ(WINANSI_ENCODING[0x9C], 0x8D);
    EXPECT_EQ(WINANSI_ENCODING[0x1F], 0);
    EXPECT_EQ(STANDARD_ENCODING[0x27], 0x92);
    EXPECT_EQ(STANDARD_ENCODING[0xE8], 0x9D);
    EXPECT_EQ(MACROMAN_ENCODING[0xCA], 0x20);
    EXPECT_EQ(MACROMAN_ENCODING[0xDB], 0xA4);
    EXPECT_EQ(MACROMAN_ENCODING[0x80], 0xC4); // A dieresis
    EXPECT_EQ(MACROMAN_ENCODING[0xDE], 0x81); // fi
    EXPECT_EQ(MACROMAN_ENCODING[0xA5], 0x7F); // bullet
    for (int c : {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0, 0x7F})
        EXPECT_EQ(MACROMAN_ENCODING[c], 0) << c;
    EXPECT_EQ(MACEXPERT_ENCODING[0x61], 0x41);
    EXPECT_EQ(MACEXPERT_ENCODING[0xFB], 0x90);
    EXPECT_EQ(SYMBOL_TABLE[0x61], 0x03B1);
    EXPECT_EQ(SYMBOL_TABLE[0x22], 0x2200);
    int nonZero = 0;
    for (uint16_t v : SYMBOL_TABLE)
        nonZero += v != 0;
    EXPECT_EQ(nonZero, 2 + 32 + 63 + 67);
}

TEST(PdfFontTables, StandardFontsAtOpen)
{
    Doc d(buildPdf("<< >>", {}));
    ASSERT_EQ(d.open, 0);
    ASSERT_GE(d.fonts().size(), size_t(kStdFontCount));
    const char* names[] = {
        "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
        "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    for (int i = 0; i < kStdFontCount; ++i) {
        const FontTD* f = d.fonts()[size_t(i)];
        EXPECT_STREQ(f->baseFont.c_str(), names[i]);
        EXPECT_EQ(f->method, 2);
        EXPECT_EQ(f->kind, 2u);
        EXPECT_EQ(f->lastChar, 255);
        EXPECT_STREQ(f->encoding.type.c_str(), i < 12 ? "WinAnsiEncoding" : "PDFDocEncoding");
        EXPECT_STREQ(f->info.baseFontName, names[i]);
        ASSERT_NE(f->widths, nullptr);
    }
    const FontTD* courier = d.fonts()[0];
    const FontTD* helvetica = d.fonts()[4];
    const FontTD* times = d.fonts()[8];
    EXPECT_EQ(courier->widths['A'], 600);
    EXPECT_EQ(courier->widths[0x80], 600); // Euro
    EXPECT_EQ(helvetica->widths['A'], 667);
    EXPECT_EQ(helvetica->widths[' '], 278);
    EXPECT_EQ(helvetica->widths[0xA0], 278);
    EXPECT_EQ(times->widths['W'], 944);
    EXPECT_EQ(helvetica->widths[0x01], 0);
    EXPECT_EQ(d.fonts()[12]->widths[0x61], 631); // Symbol alpha
}

// ---- loading -----------------------------------------------------------------------------

TEST(PdfFontLoad, WidthsBeforeFirstCharShiftWithoutResizing)
{
    Doc d(buildPdf("<< /F1 10 0 R >>",
                   {{10, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /Widths [500 600 700] "
                         "/FirstChar 65 /LastChar 67 >>"}}));
    ASSERT_EQ(d.page, 0);
    FontTD* f = d.font("F1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->widthsCount, 256); // read with FirstChar 0 and LastChar 255
    EXPECT_EQ(f->firstChar, 65);
    EXPECT_EQ(f->lastChar, 67);
    int w = -7;
    pfGetFontW(f, 65, &w);
    EXPECT_EQ(w, 500);
    pfGetFontW(f, 67, &w);
    EXPECT_EQ(w, 700);
    w = -7;
    pfGetFontW(f, 200, &w); // outside, no descriptor: unchanged
    EXPECT_EQ(w, -7);
}

TEST(PdfFontLoad, DamagedWidthSpansAreRefused)
{
    Doc d(buildPdf("<< /F1 10 0 R /F2 11 0 R /F3 12 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /A /FirstChar -5 /LastChar 3 "
                         "/Widths [1 2 3 4 5 6 7 8 9] >>"},
                    {11, "<< /Type /Font /Subtype /Type1 /BaseFont /B /FirstChar 0 /LastChar "
                         "99999999 /Widths [1 2 3] >>"},
                    {12, "<< /Type /Font /Subtype /Type1 /BaseFont /C /FirstChar 10 /LastChar 11 "
                         "/Widths [300 400] /LastChar 5000 >>"}}));
    ASSERT_EQ(d.page, 0);
    FontTD* f1 = d.font("F1");
    FontTD* f2 = d.font("F2");
    FontTD* f3 = d.font("F3");
    ASSERT_TRUE(f1 && f2 && f3);
    EXPECT_EQ(f1->widths, nullptr);
    EXPECT_EQ(f2->widths, nullptr);
    EXPECT_EQ(f3->widthsCount, 2);
    int w = -1;
    pfGetFontW(f3, 11, &w);
    EXPECT_EQ(w, 400);
    w = -1;
    pfGetFontW(f3, 4000, &w); // inside the later LastChar, beyond the array
    EXPECT_EQ(w, -1);
    float sum = 0;
    GetCodeWidth(&d.w(), f3, 4000, sum);
    EXPECT_EQ(sum, 0);
}

TEST(PdfFontLoad, OneReferenceUnderTwoNamesIsOneRecord)
{
    Doc d(buildPdf("<< /F1 10 0 R /F2 10 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}}));
    ASSERT_EQ(d.page, 0);
    EXPECT_EQ(d.fonts().size(), size_t(kStdFontCount + 1));
    FontTD* f1 = d.font("F1");
    FontTD* f2 = d.font("F2");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(f1->objNum, 10);
    int names = 0;
    for (const auto& kv : d.w().fontNameMap)
        names += kv.second == kStdFontCount;
    EXPECT_EQ(names, 2);
    // A standard BaseFont takes the standard widths.
    EXPECT_EQ(f1->stdWidths, 1);
    int w = 0;
    pfGetFontW(f1, 'A', &w);
    EXPECT_EQ(w, 667);
}

TEST(PdfFontLoad, SharedFontsAreReadOnceAcrossPages)
{
    Doc d(buildPdf("<< /F1 10 0 R /F2 11 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"},
                    {11, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo >>"}},
                   "1.4", 40));
    ASSERT_EQ(d.page, 0);
    for (int p = 2; p <= 40; ++p) {
        ASSERT_EQ(Pdf_PageEnd(d.h), 0);
        int n = p;
        ASSERT_EQ(Pdf_PageBegin(d.h, &n, 0), 0);
    }
    EXPECT_EQ(d.fonts().size(), size_t(kStdFontCount + 2));
    EXPECT_EQ(d.w().fontNameMap.size(), 80u);
    FontTD* f = nullptr;
    int index = -1;
    pfGetFontInfoPoint(d.h, "F2", 40, &f, &index);
    EXPECT_EQ(index, kStdFontCount + 1);
    EXPECT_EQ(f->page, 40);
}

TEST(PdfFontLoad, PagesSharingAResourceDictionaryShareItsNamesOnce)
{
    // Pages 1, 2, 3 and 5 share resource dictionary 20, whose 50 names
    // take turns over fonts 30 and 31; page 4 has a dictionary of its own
    // naming F1 font 32.
    constexpr int kNames = 50;
    std::map<int, std::string> all;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[2] = "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 5 >>";
    all[4] = stream("BT ET");
    const int pageObj[] = {3, 5, 6, 7, 8};
    for (int p = 0; p < 5; ++p)
        all[pageObj[p]] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " +
                          std::string(p == 3 ? "21" : "20") + " 0 R /Contents 4 0 R >>";
    std::string names;
    for (int i = 0; i < kNames; ++i)
        names += "/F" + std::to_string(i) + " " + std::to_string(30 + i % 2) + " 0 R ";
    all[20] = "<< /Font << " + names + ">> >>";
    all[21] = "<< /Font << /F1 32 0 R >> >>";
    all[30] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    all[31] = "<< /Type /Font /Subtype /TrueType /BaseFont /Foo >>";
    all[32] = "<< /Type /Font /Subtype /TrueType /BaseFont /Bar >>";
    Doc d(pdftest::assemblePdf(all, "1.4"));
    ASSERT_EQ(d.page, 0);
    auto objectOf = [&](const char* name, int page) {
        FontTD* f = nullptr;
        int index = -1;
        pfGetFontInfoPoint(d.h, name, page, &f, &index);
        return f ? f->objNum : -1;
    };
    for (int p = 1; p <= 5; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        if (p > 1) {
            ASSERT_EQ(Pdf_PageEnd(d.h), 0);
            int n = p;
            ASSERT_EQ(Pdf_PageBegin(d.h, &n, 0), 0);
        }
        if (p == 4) {
            EXPECT_EQ(objectOf("F1", p), 32);
            continue;
        }
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "F" + std::to_string(i);
            EXPECT_EQ(objectOf(name.c_str(), p), 30 + i % 2) << name;
        }
    }
    // The shared names are registered once, with the page that read them.
    EXPECT_EQ(d.w().fontNameMap.size(), size_t(kNames + 1));
    EXPECT_EQ(d.fonts().size(), size_t(kStdFontCount + 3));
}

// The bytes the program holds allocated, where the allocator can tell
// (the sanitizer builds); -1 elsewhere.
int64_t heapInUse()
{
#if QF_HEAP_COUNTED
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

// A page naming thousands of fonts, each selected once by the content:
// finding a font already read, dropping one that cannot be read and
// resolving a selection (of a name the page gives or of one it does not)
// cost a bounded number of steps each, so the page costs steps in
// proportion to its fonts (not to their square), and a font without
// "Differences" holds a few kilobytes, not the 10 KB of a table of 256
// names.
TEST(PdfFontLoad, ManyFontsOnOnePageCostInProportion)
{
    const int count = 3000;
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // A Type0 font whose CMap nobody knows is dropped as it is read.
    const std::string unreadable =
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /NoSuchCMap-H >>";
    // The last shape's content selects names the page does not give.
    enum Shape { kReferenced, kDirect, kEachBesideAnUnreadableOne, kSelectedByOtherNames };
    for (const Shape shape :
         {kReferenced, kDirect, kEachBesideAnUnreadableOne, kSelectedByOtherNames}) {
        std::map<int, std::string> objects;
        std::string dict = "<<", content = "BT 72 720 Td";
        for (int i = 0; i < count; ++i) {
            const std::string name = " /F" + std::to_string(i) + " ";
            if (shape == kReferenced) {
                dict += name + std::to_string(10 + i) + " 0 R";
                objects[10 + i] = font;
            } else {
                dict += name + font;
            }
            if (shape == kEachBesideAnUnreadableOne)
                dict += " /U" + std::to_string(i) + " " + unreadable;
            content += (shape == kSelectedByOtherNames ? " /Z" + std::to_string(i) + " " : name) +
                       "9 Tf (x) Tj";
        }
        dict += " >>";
        content += " ET";
        const std::string bytes = buildPdf(dict, objects, "1.4", 1, content);
        const int64_t heapBefore = heapInUse();
        Doc d(bytes);
        const int64_t heapPerFont = (heapInUse() - heapBefore) / count;
        ASSERT_EQ(d.page, 0) << shape;
        if (heapBefore >= 0) {
            EXPECT_LE(heapPerFont, 4096) << shape;
        }
        EXPECT_EQ(d.fonts().size(), size_t(kStdFontCount + count)) << shape;
        FontTD* last = d.font(("F" + std::to_string(count - 1)).c_str());
        ASSERT_NE(last, nullptr) << shape;
        EXPECT_EQ(indexOf(d, last), kStdFontCount + count - 1) << shape;
        EXPECT_LE(d.w().fontLookupSteps, 20 * int64_t(count))
            << shape << " " << d.w().fontLookupSteps;
    }
}

struct Type0Case {
    const char* systemInfo;
    int textKind;
    int cidClass;
};

TEST(PdfFontLoad, Type0IdentityWithoutToUnicode)
{
    const Type0Case cases[] = {
        {"", 2, 0},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>", 2, 6},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>", 1, 1},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >>", 1, 3},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >>", 1, 4},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (CNS1) >>", 1, 5},
        {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan2) >>", 2, 2},
        {"/CIDSystemInfo << /Registry (Other) /Ordering (Japan1) >>", 1, 1},
    };
    for (const Type0Case& c : cases) {
        Doc d(buildPdf("<< /F1 10 0 R >>",
                       {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+MyFont /Encoding "
                             "/Identity-H /DescendantFonts [11 0 R] >>"},
                        {11, std::string("<< /Type /Font /Subtype /CIDFontType0 /BaseFont "
                                         "/ABCDEF+MyFont ") +
                                 c.systemInfo + " /DW 900 >>"}}));
        ASSERT_EQ(d.page, 0) << c.systemInfo;
        FontTD* f = d.font("F1");
        ASSERT_NE(f, nullptr) << c.systemInfo;
        EXPECT_EQ(f->kind, 1u);
        ASSERT_NE(f->cid, nullptr);
        ASSERT_NE(f->cmap, nullptr);
        EXPECT_STREQ(f->cid->subtype.c_str(), "CIDFontType0");
        EXPECT_STREQ(f->cid->systemInfo.registry.c_str(),
                     std::strstr(c.systemInfo, "Other") ? "Other" : "Adobe");
        EXPECT_EQ(f->cid->dw, 900);
        EXPECT_EQ(f->info.textKind, c.textKind) << c.systemInfo;
        EXPECT_EQ(f->cidClass, c.cidClass) << c.systemInfo;
        EXPECT_EQ(f->method, 4);
        EXPECT_EQ(f->collection, std::strstr(c.systemInfo, "(Japan1)") ? 1u
                                 : std::strstr(c.systemInfo, "(GB1)")  ? 2u
                                                                       : 0u);
        EXPECT_EQ(IsMbLead(f, 0x41), 1);
    }
}

TEST(PdfFontLoad, OrderingsGiveClasses)
{
    const struct {
        const char* ordering;
        int cidClass;
    } cases[] = {{"(Japan1-Extra)", 1}, {"(Japan)", 6}, {"(GB1)", 3}, {"(GBK)", 3},
                 {"(Korea1)", 4},       {"(CNS1)", 5},  {"()", 6},    {nullptr, 6}};
    for (const auto& c : cases) {
        std::string info = "<< /Registry (Adobe) ";
        if (c.ordering)
            info += std::string("/Ordering ") + c.ordering;
        info += " >>";
        Doc d(buildPdf("<< /F1 10 0 R >>",
                       {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                             "/DescendantFonts [11 0 R] >>"},
                        {11, "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo 12 0 R >>"},
                        {12, info}}));
        FontTD* f = d.font("F1");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cidClass, c.cidClass) << (c.ordering ? c.ordering : "none");
    }
}

TEST(PdfFontLoad, UnknownCMapsAndBadToUnicodeDropOnlyTheirFont)
{
    const std::string embedded =
        stream("/CIDInit /ProcSet findresource begin endcmap", " /Type /CMap /CMapName /Custom-H");
    const std::string badHex = stream(toUnicodeProgram("1 beginbfchar <0G> <0041> endbfchar"));
    Doc d(buildPdf("<< /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 13 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 20 0 R "
                         "/DescendantFonts [14 0 R] >>"},
                    {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Y /ToUnicode 21 0 R >>"},
                    {12, "<< /Type /Font /Subtype /Type0 /BaseFont /Z /Encoding /No-Such-CMap "
                         "/DescendantFonts [14 0 R] >>"},
                    {13, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
                    {14, "<< /Type /Font /Subtype /CIDFontType2 >>"},
                    {20, embedded},
                    {21, badHex}}));
    ASSERT_EQ(d.page, 0);
    EXPECT_EQ(d.font("F1"), nullptr);
    EXPECT_EQ(d.font("F2"), nullptr);
    EXPECT_EQ(d.font("F3"), nullptr);
    FontTD* f4 = d.font("F4");
    ASSERT_NE(f4, nullptr);
    EXPECT_EQ(d.fonts().size(), size_t(kStdFontCount + 1));
    EXPECT_EQ(f4->objNum, 13);
}

TEST(PdfFontLoad, ToUnicodeNameAndFontTable)
{
    Doc d(buildPdf("<< /F1 10 0 R /F2 11 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo#20Bar /ToUnicode "
                         "/Identity-H >>"},
                    {11, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding "
                         "/WinAnsiEncoding /FontDescriptor 12 0 R /FirstChar 32 /LastChar 33 "
                         "/Widths [250 333] >>"},
                    {12, "<< /Type /FontDescriptor /Flags 32 /Ascent 905 /MissingWidth 444 "
                         "/FontFile2 13 0 R >>"},
                    {13, stream("xyz")}}));
    ASSERT_EQ(d.page, 0);
    FontTD* f1 = d.font("F1");
    FontTD* f2 = d.font("F2");
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(f1->method, 1);
    EXPECT_TRUE(f1->toUnicode.empty());
    EXPECT_STREQ(f1->baseFont.c_str(), "Foo Bar");
    EXPECT_STREQ(f1->info.encodingName, ""); // no Encoding entry
    EXPECT_STREQ(f2->baseFont.c_str(), "Arial,Bold");
    ASSERT_NE(f2->descriptor, nullptr);
    EXPECT_EQ(f2->descriptor->embedded, 1);
    EXPECT_EQ(f2->info.flags, 32);
    EXPECT_EQ(f2->info.fontFileKind, 2);
    EXPECT_EQ(f2->info.descriptorMark, 1);
    EXPECT_FLOAT_EQ(f2->info.ascent, 905);
    // WinAnsiEncoding keeps the simple table although the program is
    // embedded (the descriptor set the method to 0 first).
    EXPECT_EQ(f2->method, 3);
    int w = 0;
    pfGetFontW(f2, 200, &w);
    EXPECT_EQ(w, 444);

    FontInfoTbl table;
    ASSERT_EQ(Pdf_MakeFontTblData(d.h, &table), 0);
    ASSERT_EQ(table.count, kStdFontCount + 2);
    for (int i = 0; i < table.count; ++i) {
        const FontInfoTD& info = table.fonts[i];
        EXPECT_EQ(info.reserved1, 0);
        EXPECT_EQ(info.reserved2, 0);
        EXPECT_EQ(info.reserved3, 0);
    }
    EXPECT_STREQ(table.fonts[kStdFontCount].baseFontName, "Foo Bar");
    EXPECT_STREQ(table.fonts[kStdFontCount + 1].subtypeName, "TrueType");
    EXPECT_EQ(table.fonts[kStdFontCount].flags, -1);
    EXPECT_EQ(table.fonts[kStdFontCount].dw2Position, 880);
    FontInfoTD* first = table.fonts;
    ASSERT_EQ(Pdf_MakeFontTblData(d.h, &table), 0); // counts equal: nothing changes
    EXPECT_EQ(table.fonts, first);
    EXPECT_EQ(Pdf_MakeFontTblData(nullptr, &table), 5001);
    EXPECT_EQ(Pdf_MakeFontTblData(d.h, nullptr), 5001);
}

// The filter tells word gaps from letter spacing by the font's own blank:
// only a glyph the font reads as U+0020 is one, at its width.
TEST(PdfFontLoad, TheBlankOfEachKindOfFont)
{
    const std::string twoByteMap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "2 beginbfchar <0003> <0020> <0004> <0041> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    Doc d(buildPdf(
        "<< /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 13 0 R /F5 14 0 R /F6 17 0 R /F7 18 0 R "
        "/F8 20 0 R /F9 21 0 R >>",
        {// A standard font without widths of its own.
         {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         {11, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding "
              "/FirstChar 32 /LastChar 33 /Widths [277 500] >>"},
         // TeX's T1 encoding puts a visible space at 32.
         {12, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+SFRM1000 /Encoding << "
              "/Differences [32 /visiblespace /exclam] >> /FirstChar 32 /LastChar 33 /Widths "
              "[500 278] >>"},
         // A subset of TeX's own encoding without the code.
         {13, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 65 /LastChar "
              "66 /Widths [750 708] >>"},
         {14, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Carlito /Encoding /Identity-H "
              "/DescendantFonts [15 0 R] /ToUnicode 16 0 R >>"},
         {15, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Carlito /CIDSystemInfo << "
              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [3 [226 606]] "
              ">>"},
         {16, stream(twoByteMap)},
         {17, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 "
              "1000 1000] /CharProcs << >> /Encoding << /Differences [32 /space] >> /FirstChar "
              "32 /LastChar 32 /Widths [250] >>"},
         // A map that reads code 32 as a letter.
         {18, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Symbolic /FirstChar 32 "
              "/LastChar 32 /Widths [600] /ToUnicode 19 0 R >>"},
         {19, stream(toUnicodeProgram("1 beginbfchar <20> <0041> endbfchar"))},
         {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding "
              "/WinAnsiEncoding >>"},
         // A word processor's subset, its codes numbered afresh.
         {21, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSerif /FirstChar 5 "
              "/LastChar 7 /Widths [722 500 250] /ToUnicode 22 0 R >>"},
         {22, stream(toUnicodeProgram("2 beginbfchar <05> <0041> <07> <0020> endbfchar"))}}));
    ASSERT_EQ(d.page, 0);
    const struct {
        const char* name;
        float blank;
    } cases[] = {{"F1", 0.278f}, {"F2", 0.277f}, {"F3", 0}, {"F4", 0},
                 {"F5", 0.226f}, {"F6", 0},      {"F7", 0}, {"F8", 0.25f}, {"F9", 0.25f}};
    for (const auto& c : cases) {
        FontTD* f = d.font(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        float blank = -1;
        EXPECT_EQ(Pdf_GetFontBlank(d.h, indexOf(d, f), &blank), 0);
        EXPECT_FLOAT_EQ(blank, c.blank) << c.name;
    }
    float blank = -1;
    EXPECT_EQ(Pdf_GetFontBlank(d.h, -1, &blank), 0);
    EXPECT_EQ(blank, 0);
    blank = -1;
    EXPECT_EQ(Pdf_GetFontBlank(d.h, 1 << 30, &blank), 0);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(Pdf_GetFontBlank(nullptr, 0, &blank), 5001);
    EXPECT_EQ(Pdf_GetFontBlank(d.h, 0, nullptr), 5001);
}

TEST(PdfFontLoad, FontOnAHighPageGetsCollection255)
{
    // Appearance streams are read on page numbers above 65535.
    const std::string bytes =
        buildPdf("<< /R1 10 0 R >>", {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding "
                                           "/Identity-H /DescendantFonts [11 0 R] >>"},
                                      {11, "<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry "
                                           "(Adobe) /Ordering (Japan1) >> >>"}});
    Doc d(bytes, "English", false);
    ASSERT_EQ(d.open, 0);
    d.w().curPageNo = 70000;
    pfseek(d.w().stream, std::streamoff(bytes.find("<< /R1")), 0);
    EXPECT_EQ(ReadFontRef(&d.w()), 0);
    ASSERT_EQ(d.fonts().size(), size_t(kStdFontCount + 1));
    EXPECT_EQ(d.fonts().back()->collection, 255u);
    EXPECT_EQ(d.fonts().back()->page, 70000);
    FontTD* f = nullptr;
    int index = -1;
    pfGetFontInfoPoint(d.h, "R1", 70000, &f, &index);
    EXPECT_EQ(f, d.fonts().back());
}

TEST(PdfFontLoad, LibreOfficeSubsetTrueTypeWithToUnicode)
{
    Doc d(pdftest::fixtureText("lo_text.pdf"));
    ASSERT_EQ(d.page, 0);
    ASSERT_GT(d.fonts().size(), size_t(kStdFontCount));
    FontTD* f = d.fonts()[kStdFontCount];
    EXPECT_EQ(f->kind, 4u);
    EXPECT_STREQ(f->info.subtypeName, "TrueType");
    EXPECT_NE(std::strstr(f->baseFont.c_str(), "DejaVuSansMono"), nullptr);
    EXPECT_EQ(f->method, 1); // the ToUnicode map
    ASSERT_FALSE(f->toUnicode.empty());
    EXPECT_EQ(f->info.textKind, 1);
    ASSERT_NE(f->widths, nullptr);
    for (size_t i = 1; i < f->toUnicode.size(); ++i)
        EXPECT_LE(f->toUnicode[i - 1].code, f->toUnicode[i].code);
    // Every mapped code converts to its map entry.
    const CID_UNICODE& e = f->toUnicode.back();
    Item item(kStdFontCount, std::string(1, char(e.code)));
    EXPECT_EQ(ConvStringB(&item.t, &d.w()), 1);
    ASSERT_EQ(item.units().size(), 1u);
    EXPECT_EQ(item.units()[0], e.dsts.empty() ? e.dst : e.dsts[0]);
}

// ---- encodings -----------------------------------------------------------------------------

TEST(PdfFontEncoding, Differences)
{
    std::string many = "[0";
    for (int i = 0; i < 300; ++i)
        many += " /A";
    many += "]";
    Doc d(buildPdf("<< /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 13 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Type "
                         "/Encoding /Differences [0 /space /A 65 /B] >> >>"},
                    {11, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Differences "
                         "[32 /nosuchglyph /fi] /BaseEncoding /MacRomanEncoding >> >>"},
                    {12, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Differences "
                         "[-5 /A /B] >> >>"},
                    {13, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Differences " +
                             many + " >> >>"}}));
    ASSERT_EQ(d.page, 0);
    FontTD* f1 = d.font("F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->codeTable[0], 0x20);
    EXPECT_EQ(f1->codeTable[1], 0x41);
    EXPECT_EQ(f1->codeTable[65], 0x42);
    EXPECT_EQ(f1->codeTable[66], 0x42); // the standard encoding fills the rest
    EXPECT_EQ(f1->info.differences[0].code, 0);
    EXPECT_EQ(f1->info.differences[1].code, 1);
    EXPECT_EQ(f1->info.differences[2].code, 65);
    EXPECT_STREQ(f1->info.differences[2].name, "B");
    EXPECT_EQ(f1->info.differences[3].code, -1);
    EXPECT_EQ(f1->method, 3);
    EXPECT_EQ(f1->info.textKind, 2); // a Differences font outside the standard fonts

    FontTD* f2 = d.font("F2");
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->codeTable[32], '?');
    EXPECT_EQ(f2->codeTable[33], 0x81);
    EXPECT_EQ(f2->codeTable[0xCA], 0x20); // MacRoman for the rest
    Item item(indexOf(d, f2), "!A");
    EXPECT_EQ(ConvStringA(&item.t, &d.w()), 1);
    EXPECT_EQ(item.units(), (std::vector<uint16_t>{0x66, 0x69, 0x41}));

    FontTD* f3 = d.font("F3");
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->info.differences[0].code, -5);
    EXPECT_EQ(f3->info.differences[1].code, -4);
    FontTD* f4 = d.font("F4");
    ASSERT_NE(f4, nullptr);
    EXPECT_EQ(f4->info.differences[255].code, 255);
    EXPECT_STREQ(f4->info.differences[255].name, "A");
    EXPECT_EQ(f4->codeTable[255], 0x41);
}

TEST(PdfFontEncoding, KnowSpeciBaseFont)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Arial#20Bold", "Arial Bold"},
                 {"Arial,Bold", "Arial,Bold"},
                 {"Times_Roman#20X", "Times_Roman#20X"},
                 {"A#zB", "AzB"},
                 {"AB#", "AB"},
                 {"#41#42,#43", "AB,#43"},
                 {"", ""}};
    for (const auto& c : cases) {
        BinaryBuffer b(c.in);
        KnowSpeciBaseFont(b);
        EXPECT_STREQ(b.c_str(), c.out) << c.in;
    }
    std::string longName(400, 'x');
    BinaryBuffer b((longName + ",Bold").c_str());
    KnowSpeciBaseFont(b);
    EXPECT_EQ(b.length(), 256u + 5u);
}

TEST(PdfFontEncoding, SymbolConversion)
{
    Doc d(buildPdf("<< >>", {}));
    ASSERT_EQ(d.open, 0);
    Item item(12, std::string("\x41\x61\x22\x80 ", 5));
    EXPECT_EQ(ConvStringC(&item.t, &d.w()), 1);
    EXPECT_EQ(item.units(), (std::vector<uint16_t>{0x41, 0x3B1, 0x2200, 0x20}));
    d.w().textInfo.Option |= 0x800000;
    Item dropped(12, "a");
    EXPECT_EQ(ConvStringC(&dropped.t, &d.w()), 0);
    EXPECT_TRUE(dropped.units().empty());
}

// ---- ToUnicode -------------------------------------------------------------------------------

struct MapFont {
    FontTD font;
    int parse(const std::string& body, bool wrap = true)
    {
        CMemBlockTD b = blockOf(wrap ? toUnicodeProgram(body) : body);
        WorkInfoTD w;
        const int rc = ProcToUnicode(&w, &font, b, objrTDEx());
        MemClear(&b);
        return rc;
    }
};

TEST(PdfToUnicode, RepeatsOfOneCodeAreHeldOnce)
{
    // 3,000 entries over three codes, each code's last entry the one that
    // stands (three held); a character within an earlier wider range does
    // not replace the range (both held), a range as wide as the character
    // before it does (one held).
    std::string body = "3000 beginbfchar\n";
    for (int i = 0; i < 3000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "<%02X> <%04X>\n", 1 + i % 3, 0x4E00 + i);
        body += line;
    }
    body += "endbfchar\n1 beginbfrange <10> <1F> <0041> endbfrange\n"
            "2 beginbfchar <10> <005A> <20> <0030> endbfchar\n"
            "1 beginbfrange <20> <21> <0061> endbfrange\n";
    MapFont m;
    ASSERT_EQ(m.parse(body), 0);
    const auto& list = m.font.toUnicode;
    EXPECT_EQ(list.size(), 6u);
    uint16_t alt = 0;
    const int n = int(list.size());
    EXPECT_EQ(GetCode(&m.font, list, n, 0x01, 1, alt), 0x4E00u + 2997);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x02, 1, alt), 0x4E00u + 2998);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x03, 1, alt), 0x4E00u + 2999);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x10, 1, alt), 0x5Au);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x11, 1, alt), 0x42u);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x20, 1, alt), 0x61u);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x21, 1, alt), 0x62u);
}

TEST(PdfToUnicode, TheDocumentsRoomForMapEntriesCutsAndSaysSo)
{
    // Three maps of ten codes (each given twice) in a room of 15 entries:
    // the first is whole, the second keeps five, the third none, and the
    // cut is told as a map cut at its bytes is.
    std::string body = "20 beginbfchar\n";
    for (int i = 0; i < 20; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "<%02X> <%04X>\n", 1 + i % 10, 0x41 + i % 10);
        body += line;
    }
    body += "endbfchar\n";
    WorkInfoTD w;
    w.mapEntryRoom = 15;
    FontTD fonts[3];
    for (FontTD& f : fonts) {
        CMemBlockTD b = blockOf(toUnicodeProgram(body));
        EXPECT_EQ(ProcToUnicode(&w, &f, b, objrTDEx()), 0);
        MemClear(&b);
    }
    EXPECT_EQ(fonts[0].toUnicode.size(), 10u);
    EXPECT_EQ(fonts[1].toUnicode.size(), 5u);
    EXPECT_EQ(fonts[2].toUnicode.size(), 0u);
    EXPECT_EQ(w.mapEntryRoom, 0);
    EXPECT_NE(w.pageInfo.caps & PDF_CAP_MAP_ROOM, 0);
    EXPECT_EQ(w.pageInfo.caps & PDF_CAP_MAP_CUT, 0);
}

TEST(PdfToUnicode, BfcharAndBfrangeWithArrays)
{
    MapFont m;
    ASSERT_EQ(m.parse("2 beginbfchar <03> <0020> <04> <00660069> endbfchar\n"
                      "1 beginbfrange <10> <15> [<0041> <0042> <0043> <0044> <0045> <0046>] "
                      "endbfrange\n1 beginbfrange <20> <22> <0061> endbfrange\n"
                      "1 beginbfrange <30> <2F> <0061> endbfrange"),
              0);
    const auto& list = m.font.toUnicode;
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].code, 3);
    EXPECT_EQ(list[1].dsts, (std::vector<uint32_t>{0x66, 0x69}));
    EXPECT_EQ(list[2].isArray, 1);
    EXPECT_EQ(list[4].count, 0); // high below low covers nothing
    uint16_t alt = 0;
    const int n = int(list.size());
    EXPECT_EQ(GetCode(&m.font, list, n, 0x12, 1, alt), 0x43u);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x21, 1, alt), 0x62u);
    EXPECT_EQ(GetCode(&m.font, list, n, 0x30, 1, alt), 0u);
    // A width mismatch answers through alt.
    EXPECT_EQ(GetCode(&m.font, list, n, 0x21, 2, alt), 0u);
    EXPECT_EQ(alt, 0x62);

    WorkInfoTD w;
    w.fontList.push_back(&m.font);
    Item item(0, std::string("\x04\x03\x12\x30", 4));
    EXPECT_EQ(ConvStringB(&item.t, &w), 1);
    EXPECT_EQ(item.units(), (std::vector<uint16_t>{0x66, 0x69, 0x20, 0x43, '?'}));
    w.fontList.clear();
}

TEST(PdfToUnicode, DestinationsLongerThanAnyLigatureAreCut)
{
    // The longest ligatures and grapheme clusters are a few units; a code
    // sent to more than 32 UTF-16 units keeps 32 of them, without ending
    // inside a surrogate pair.
    auto units = [](const std::string& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += unit;
        return s;
    };
    MapFont m;
    ASSERT_EQ(m.parse("4 beginbfchar\n<41> <" + units("4E00", 256) + ">\n<42> <" +
                      units("0061", 31) + "D83DDE00>\n<43> <006600660069>\n<44> <" +
                      units("0062", 32) + ">\nendbfchar"),
              0);
    WorkInfoTD w;
    w.fontList.push_back(&m.font);
    struct Case {
        const char* code;
        std::vector<uint16_t> units;
    } cases[] = {
        {"A", std::vector<uint16_t>(32, 0x4E00)},
        {"B", std::vector<uint16_t>(31, 0x61)}, // the pair would be the 32nd and 33rd unit
        {"C", {0x66, 0x66, 0x69}},
        {"D", std::vector<uint16_t>(32, 0x62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Item item(0, c.code);
        EXPECT_EQ(ConvStringB(&item.t, &w), 1);
        EXPECT_EQ(item.units(), c.units);
    }
    w.fontList.clear();
}

TEST(PdfToUnicode, DestinationsAreWholeStringsInEveryForm)
{
    // A destination is a whole UTF-16 string however it is written: pdfkit
    // writes one range of an array with blanks between a string's units,
    // groff a range of ligatures without blanks; a range of one string of
    // several units raises its last unit.
    MapFont m;
    m.font.kind = 1; // two-byte codes
    ASSERT_EQ(m.parse("1 beginbfrange\n<0000> <0004> [<0000> <0054> <0066 0069> "
                      "<0937 094d 091f> <0066 0066 0069>]\nendbfrange\n"
                      "4 beginbfrange\n<008b> <008d> [<00660066> <00660069> <006600660069>]\n"
                      "<0010> <0012> <006600660069>\n<0020> <0020> <0066 0069>\n"
                      "<0030> <0031> <D835 DC4E>\nendbfrange\n"
                      "2 beginbfchar\n<0040> <0066 0066 006C>\n<00 50> <0041>\nendbfchar"),
              0);
    WorkInfoTD w;
    w.fontList.push_back(&m.font);
    struct Case {
        const char* name;
        std::string codes;
        std::vector<uint16_t> units;
    } cases[] = {
        {"array with blanks",
         std::string("\x00\x01\x00\x02\x00\x03\x00\x04", 8),
         {'T', 'f', 'i', 0x937, 0x94D, 0x91F, 'f', 'f', 'i'}},
        {"array without blanks",
         std::string("\x00\x8b\x00\x8c\x00\x8d", 6),
         {'f', 'f', 'f', 'i', 'f', 'f', 'i'}},
        {"range of a three-unit string",
         std::string("\x00\x10\x00\x12", 4),
         {'f', 'f', 'i', 'f', 'f', 'k'}},
        {"range of a string with a blank", std::string("\x00\x20", 2), {'f', 'i'}},
        {"range of a surrogate pair",
         std::string("\x00\x30\x00\x31", 4),
         {0xD835, 0xDC4E, 0xD835, 0xDC4F}},
        {"bfchar with blanks", std::string("\x00\x40", 2), {'f', 'f', 'l'}},
        {"source code with a blank", std::string("\x00\x50", 2), {'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item(0, c.codes);
        EXPECT_EQ(ConvStringB(&item.t, &w), 1);
        EXPECT_EQ(item.units(), c.units);
    }
    w.fontList.clear();
}

TEST(PdfToUnicode, UnmappedTwoByteCodes)
{
    MapFont wide;
    wide.font.kind = 1; // a composite font: its codes are two bytes
    ASSERT_EQ(wide.parse("1 beginbfchar <0041> <3042> endbfchar"), 0);
    WorkInfoTD w;
    w.fontList.push_back(&wide.font);
    Item a(0, std::string("\x00\x41\x12\x34\x00\x00", 6));
    ConvStringB(&a.t, &w);
    EXPECT_EQ(a.units(), (std::vector<uint16_t>{0x3042, 0x3013, 0x20}));

    MapFont narrow;
    ASSERT_EQ(narrow.parse("1 beginbfchar <41> <0061> endbfchar"), 0);
    w.fontList[0] = &narrow.font;
    Item b(0, std::string("\x41\x12\x34", 3));
    ConvStringB(&b.t, &w);
    EXPECT_EQ(b.units(), (std::vector<uint16_t>{0x61, '?', '?'}));
    w.fontList.clear();
}

TEST(PdfToUnicode, DamagedPrograms)
{
    MapFont bad;
    EXPECT_EQ(bad.parse("1 beginbfchar <4X> <0041> endbfchar"), 1006);
    // A destination of a digit that is none spoils its entry alone.
    MapFont badDestination;
    EXPECT_EQ(badDestination.parse("3 beginbfchar <41> <0041> <42> <005Cdbl0062> <43> <0043> "
                                   "endbfchar 1 beginbfrange <44> <45> <00X4> endbfrange "
                                   "1 beginbfrange <46> <46> <0046> endbfrange"),
              0);
    ASSERT_EQ(badDestination.font.toUnicode.size(), 3u);
    EXPECT_EQ(badDestination.font.toUnicode[0].code, 0x41);
    EXPECT_EQ(badDestination.font.toUnicode[1].code, 0x43);
    EXPECT_EQ(badDestination.font.toUnicode[2].code, 0x46);
    MapFont noCount;
    EXPECT_EQ(noCount.parse("beginbfchar <41> <0041> endbfchar", false), 0);
    EXPECT_TRUE(noCount.font.toUnicode.empty());
    // Counts beyond the data and a cut-off destination end at the data's end.
    MapFont cut;
    EXPECT_EQ(cut.parse("99999 beginbfchar <41> <0041> <42> <00", false), 0);
    EXPECT_EQ(cut.font.toUnicode.size(), 2u);
    MapFont empty;
    EXPECT_EQ(empty.parse("1 beginbfchar <> <> endbfchar"), 0);
    ASSERT_EQ(empty.font.toUnicode.size(), 1u);
    EXPECT_EQ(empty.font.toUnicode[0].srcDigits, 4);
}

TEST(PdfToUnicode, EmptySectionsHoldNothingAndTheRestStands)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<uint16_t> codes; // looked up as two-byte codes
        std::vector<uint32_t> chars;
    } cases[] = {
        // As LuaTeX writes its maps: an empty range section first.
        {"empty_range_first",
         "0 beginbfrange\nendbfrange\n2 beginbfchar\n<0003> <0041>\n<0004> <0042>\n"
         "endbfchar",
         {3, 4},
         {0x41, 0x42}},
        {"empty_char_section_between",
         "1 beginbfchar <0005> <0043> endbfchar 0 beginbfchar endbfchar "
         "1 beginbfrange <0010> <0012> <0061> endbfrange",
         {5, 0x11},
         {0x43, 0x62}},
        {"empty_sections_of_both_kinds",
         "0 beginbfchar endbfchar 0 beginbfrange endbfrange 1 beginbfchar <0007> <0044> "
         "endbfchar",
         {7},
         {0x44}},
        // An empty section never closed leaves nothing to read after it.
        {"empty_section_without_end",
         "1 beginbfchar <0005> <0043> endbfchar 0 beginbfrange <0010> <0012> <0061>",
         {5, 0x11},
         {0x43, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFont m;
        ASSERT_EQ(m.parse(c.body), 0);
        const auto& list = m.font.toUnicode;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            uint16_t alt = 0;
            EXPECT_EQ(GetCode(&m.font, list, int(list.size()), c.codes[i], 2, alt), c.chars[i])
                << c.codes[i];
        }
    }
}

TEST(PdfToUnicode, MapStreamsDecodingPastTheirCap)
{
    // Font maps of a few kilobytes of Flate that inflate to exactly the cap
    // and to one byte more. Past the cap, a ToUnicode map is read up to it,
    // without being held past it: its entry before the cut stands, and the
    // page says the map was cut. A CIDToGIDMap past the cap counts as a
    // stream that cannot be decoded and stays unread.
    const std::string program = toUnicodeProgram("1 beginbfchar <48> <0041> endbfchar");
    auto packed = [](const std::string& head, char fill, int64_t n) {
        const pdftest::Bytes b =
            pdftest::flateOf(head, static_cast<unsigned char>(fill), static_cast<uint64_t>(n));
        return stream(std::string(b.begin(), b.end()), " /Filter /FlateDecode");
    };
    const std::string bytes =
        buildPdf("<< /F1 10 0 R /F2 11 0 R >>",
                 {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 20 0 R >>"},
                  {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 21 0 R >>"},
                  {20, packed(program, ' ', kFontMapStreamBytes)},
                  {21, packed(program, ' ', kFontMapStreamBytes + 1)},
                  {22, packed("", 1, kFontMapStreamBytes)},
                  {23, packed("", 1, kFontMapStreamBytes + 1)}});
    Doc d(bytes);
    ASSERT_EQ(d.page, 0);
    FontTD* within = d.font("F1");
    FontTD* past = d.font("F2");
    ASSERT_TRUE(within && past);
    EXPECT_EQ(within->toUnicode.size(), 1u);
    EXPECT_EQ(past->toUnicode.size(), 1u);
    int caps = 0;
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_MAP_CUT);

    auto readMap = [&](int obj) {
        const std::string head = "\n" + std::to_string(obj) + " 0 obj\n";
        pfseek(d.w().stream, std::streamoff(bytes.find(head) + head.size()), 0);
        d.w().pageInfo.curObj.objNum = obj;
        EXPECT_EQ(ReadCIDToGIDMap(&d.w()), 0);
        return d.fonts().back()->info.cidToGidMap.length;
    };
    // Read while the page has spent the stream bytes it may decode: a
    // font's maps are the document's, kept for every page, and that page's
    // room neither holds them back nor pays for them.
    d.w().pageInfo.streamRoom = 0;
    EXPECT_EQ(readMap(23), 0);
    EXPECT_EQ(readMap(22), kFontMapStreamBytes);
    EXPECT_EQ(d.w().pageInfo.streamRoom, 0);
}

TEST(PdfToUnicode, AMapPastItsCapKeepsTheEntriesThatFit)
{
    // Short entries, then 64 destinations of 32,767 units each: together
    // past the map's cap. The entries before the cut stand (a long one cut
    // to the units a code may give), the one the cut falls in and those
    // after it are left out, and the page says so; in a range of an array
    // of strings, the strings before the cut stand. A filter that cannot be
    // cut there (LZW) leaves the map out whole, and the page says so too.
    std::string longOnes = "64 beginbfchar\n";
    for (int i = 0; i < 64; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "<%02X> <", 0x80 + i);
        std::string units;
        for (int u = 0; u < 32767; ++u)
            units += "0041";
        longOnes += code + units + ">\n";
    }
    longOnes += "endbfchar\n";
    const std::string shortOnes = "2 beginbfchar <48> <0048> <49> <0069> endbfchar\n";
    const std::string after = "1 beginbfchar <4A> <0078> endbfchar\n";
    const std::string program = toUnicodeProgram(shortOnes + longOnes + after);
    ASSERT_GT(int64_t(program.size()), kFontMapStreamBytes);
    // A range whose array of strings the cut falls in: strings of 128
    // units, 515 bytes each, of which 16,288 stand before the cut.
    std::string string128 = "<";
    for (int u = 0; u < 128; ++u)
        string128 += "0061";
    string128 += "> ";
    std::string array = "1 beginbfrange <0001> <FFFF> [";
    while (int64_t(array.size()) < kFontMapStreamBytes + 4096)
        array += string128;
    const std::string ranged = toUnicodeProgram(array + "] endbfrange");
    auto flate = [](const std::string& data) {
        const pdftest::Bytes b = pdftest::flateOf(data, ' ', data.size());
        return stream(std::string(b.begin(), b.end()), " /Filter /FlateDecode");
    };
    const pdftest::Bytes raw(program.begin(), program.end());
    const pdftest::Decoded lzw =
        pdftest::deflate(raw, pdftest::stageOf(ZtGraphicService_NS::FILTER_LZW));
    ASSERT_EQ(lzw.status, 0);
    const std::string bytes =
        buildPdf("<< /F1 10 0 R /F2 11 0 R /F3 12 0 R >>",
                 {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 20 0 R >>"},
                  {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 21 0 R >>"},
                  {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 22 0 R >>"},
                  {20, flate(program)},
                  {21, flate(ranged)},
                  {22, stream(std::string(lzw.out.begin(), lzw.out.end()),
                              " /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>")}});
    Doc d(bytes);
    ASSERT_EQ(d.page, 0);
    int caps = -1;
    FontTD* f = d.font("F1");
    ASSERT_TRUE(f);
    const auto& list = f->toUnicode;
    auto unitsOf = [&](FontTD* font, uint16_t code, int width = 1) {
        std::vector<uint32_t> units;
        uint16_t alt = 0;
        GetCode(font, font->toUnicode, units, int(font->toUnicode.size()), code, width, alt);
        return units;
    };
    EXPECT_EQ(unitsOf(f, 0x48), std::vector<uint32_t>{0x48});
    EXPECT_EQ(unitsOf(f, 0x49), std::vector<uint32_t>{0x69});
    // (8 MB - the head) / 131,074 bytes an entry: 63 entries stand whole.
    EXPECT_EQ(list.size(), 2u + 63u);
    // Codes the map no longer holds read as the font's encoding has them.
    EXPECT_EQ(unitsOf(f, 0x80 + 62), std::vector<uint32_t>(32, 0x41));
    EXPECT_NE(unitsOf(f, 0x80 + 63), std::vector<uint32_t>(32, 0x41));
    EXPECT_EQ(unitsOf(f, 0x4A), std::vector<uint32_t>{0x4A});
    ASSERT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_MAP_CUT);

    FontTD* r = d.font("F2");
    ASSERT_TRUE(r);
    const std::vector<uint32_t> a32(32, 0x61);
    EXPECT_EQ(unitsOf(r, 0x0001, 2), a32);
    EXPECT_EQ(unitsOf(r, 10000, 2), a32);
    EXPECT_TRUE(unitsOf(r, 20000, 2).empty());
    EXPECT_TRUE(unitsOf(r, 0xFFFF, 2).empty());

    FontTD* l = d.font("F3");
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->toUnicode.empty());
    // Alone on its page, the map that cannot be cut is told too.
    Doc alone(buildPdf("<< /F3 12 0 R >>",
                       {{12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 22 "
                             "0 R >>"},
                        {22, stream(std::string(lzw.out.begin(), lzw.out.end()),
                                    " /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>")}}));
    ASSERT_EQ(alone.page, 0);
    ASSERT_TRUE(alone.font("F3"));
    ASSERT_EQ(Pdf_GetPageCaps(alone.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_MAP_CUT);
}

TEST(PdfToUnicode, AMapCutWhileNoPageIsBegunIsToldByTheNextPage)
{
    // The fonts of form fields are read as the document is begun: a map
    // cut then is told by the first page begun after it, and only by it.
    Doc d(buildPdf("<< >>", {}, "1.4", 2), "English", false);
    ASSERT_EQ(d.open, 0);
    d.w().pageInfo.caps |= PDF_CAP_MAP_CUT;
    int caps = -1;
    for (int page : {1, 2}) {
        int p = page;
        ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0), 0);
        ASSERT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
        EXPECT_EQ(caps, page == 1 ? PDF_CAP_MAP_CUT : 0) << page;
        ASSERT_EQ(Pdf_PageEnd(d.h), 0);
    }
}

using pdftest::programNaming;

TEST(PdfFontPrograms, AProgramSharedByManyFontsIsReadOncePerDocument)
{
    // 40 CID fonts embed one TrueType program (a megabyte once inflated)
    // whose glyph names tell the code each font's ToUnicode map leaves
    // out, as a subset program shared by fonts of several encodings: each
    // font maps code 0001 to a character of its own. The program is
    // decoded once for them all, and not charged to the room of the page
    // being read: a page that has spent it still has the names.
    constexpr int kFonts = 40;
    constexpr uint64_t kInflated = uint64_t(1) << 20;
    const std::string program = programNaming({"uni0E2A", "uni0E47.narrow"});
    const pdftest::Bytes packed = pdftest::flateOf(program, 0, kInflated);
    std::map<int, std::string> objects;
    std::string names;
    for (int i = 0; i < kFonts; ++i) {
        const int at = 100 + 3 * i;
        names += "/F" + std::to_string(i) + " " + std::to_string(at) + " 0 R ";
        objects[at] = "<< /Type /Font /Subtype /Type0 /BaseFont /Thai /Encoding /Identity-H "
                      "/DescendantFonts [" +
                      std::to_string(at + 1) + " 0 R] /ToUnicode " + std::to_string(at + 2) +
                      " 0 R >>";
        objects[at + 1] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Thai /CIDSystemInfo << "
                          "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                          "8 0 R /DW 500 >>";
        char map[64];
        std::snprintf(map, sizeof map, "1 beginbfchar <0001> <%04X> endbfchar", 0x0E01 + i);
        objects[at + 2] = stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                 "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                                 std::string(map) +
                                 "\nendcmap CMapName currentdict /CMap defineresource pop end end");
    }
    objects[8] = "<< /Type /FontDescriptor /FontName /Thai /Flags 32 /FontBBox [0 0 1000 1000] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 "
                 "0 R >>";
    objects[9] = stream(std::string(packed.begin(), packed.end()), " /Filter /FlateDecode");
    Doc d(buildPdf("<< " + names + ">>", objects));
    ASSERT_EQ(d.page, 0);
    d.w().pageInfo.streamRoom = 0;
    const int64_t before = d.w().decodedStreamBytes;
    for (int i = 0; i < kFonts; ++i) {
        SCOPED_TRACE(i);
        FontTD* f = d.font(("F" + std::to_string(i)).c_str());
        ASSERT_TRUE(f);
        Item item(indexOf(d, f), std::string("\x00\x01\x00\x02", 4));
        EXPECT_EQ(ConvStringB(&item.t, &d.w()), 1);
        EXPECT_EQ(item.units(), (std::vector<uint16_t>{uint16_t(0x0E01 + i), 0x0E47}));
    }
    EXPECT_EQ(d.w().decodedStreamBytes - before, int64_t(kInflated));
    EXPECT_EQ(d.w().pageInfo.streamRoom, 0);
    EXPECT_EQ(d.w().pageInfo.caps, 0);
}

TEST(PdfFontPrograms, FontsOfTheirOwnEncodingsOverOneType1Program)
{
    // 40 Type 1 fonts over one program (a megabyte once inflated) whose
    // own encoding names code 66 beta and code 67 by a name of 64 KB that
    // gives nothing; each font's Differences give code 65 a letter of its
    // own. The program is decoded and its names resolved once; every font
    // keeps what its own dictionary says.
    constexpr int kFonts = 40;
    constexpr uint64_t kInflated = uint64_t(1) << 20;
    std::string longName;
    while (longName.size() + 3 <= 65535)
        longName += longName.empty() ? "zz" : "_zz";
    const std::string program = "%!PS-AdobeFont-1.0: Shared 001\n12 dict begin\n"
                                "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                                "dup 66 /beta put\ndup 67 /" +
                                longName +
                                " put\nreadonly def\ncurrentdict end\ncurrentfile eexec\n";
    const pdftest::Bytes packed = pdftest::flateOf(program, ' ', kInflated);
    auto letter = [](int i) { return char(i < 26 ? 'a' + i : 'A' + i - 26); };
    std::map<int, std::string> objects;
    std::string names;
    for (int i = 0; i < kFonts; ++i) {
        const int at = 100 + i;
        names += "/F" + std::to_string(i) + " " + std::to_string(at) + " 0 R ";
        objects[at] = "<< /Type /Font /Subtype /Type1 /BaseFont /Shared /FirstChar 65 /LastChar 67 "
                      "/Widths [500 500 500] /FontDescriptor 8 0 R /Encoding << /Type /Encoding "
                      "/Differences [65 /" +
                      std::string(1, letter(i)) + "] >> >>";
    }
    objects[8] = "<< /Type /FontDescriptor /FontName /Shared /Flags 4 /FontBBox [0 0 1000 1000] "
                 "/FontFile 9 0 R >>";
    objects[9] = stream(std::string(packed.begin(), packed.end()), " /Filter /FlateDecode");
    Doc d(buildPdf("<< " + names + ">>", objects));
    ASSERT_EQ(d.page, 0);
    for (int i = 0; i < kFonts; ++i) {
        SCOPED_TRACE(i);
        FontTD* f = d.font(("F" + std::to_string(i)).c_str());
        ASSERT_TRUE(f);
        Item item(indexOf(d, f), "ABC");
        EXPECT_EQ(ConvStringA(&item.t, &d.w()), 1);
        EXPECT_EQ(item.units(), (std::vector<uint16_t>{uint16_t(letter(i)), 0x03B2, '?'}));
    }
    EXPECT_GE(d.w().decodedStreamBytes, int64_t(kInflated));
    EXPECT_LT(d.w().decodedStreamBytes, 2 * int64_t(kInflated));
}

TEST(PdfFontPrograms, TheDocumentsRoomForProgramsIsACapThePageReports)
{
    // Past the room the document gives its font programs, a program is
    // not decoded (its names are missing) and the page says it was cut.
    const std::string program = programNaming({"uni0E2A", "uni0E47.narrow"});
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "1 beginbfchar <0001> <0E2A> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const pdftest::Bytes packed = pdftest::flateOf(program, 0, 4096);
    Doc d(buildPdf(
        "<< /F1 10 0 R >>",
        {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /Thai /Encoding /Identity-H "
              "/DescendantFonts [11 0 R] /ToUnicode 7 0 R >>"},
         {11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Thai /CIDSystemInfo << "
              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 "
              "0 R >>"},
         {7, stream(map)},
         {8, "<< /Type /FontDescriptor /FontName /Thai /Flags 32 /FontFile2 9 0 R >>"},
         {9, stream(std::string(packed.begin(), packed.end()), " /Filter /FlateDecode")}}));
    ASSERT_EQ(d.page, 0);
    d.w().fontProgramRoom = 1000;
    FontTD* f = d.font("F1");
    ASSERT_TRUE(f);
    Item item(indexOf(d, f), std::string("\x00\x01\x00\x02", 4));
    EXPECT_EQ(ConvStringB(&item.t, &d.w()), 1);
    EXPECT_EQ(item.units(), (std::vector<uint16_t>{0x0E2A}));
    EXPECT_NE(d.w().pageInfo.caps & PDF_CAP_STREAM_ROOM, 0);
}

TEST(PdfFontPrograms, Type3GlyphBoxesLeaveTheLaterFontsTheirRoom)
{
    // A typewriter Type 3 font (letters all as wide, accented letters at
    // T1's places) whose glyph names all point to one procedure of a
    // megabyte, then a CID TrueType font whose program's cmap gives
    // "Hello". The boxes of the Type 3 glyphs are read from the start of
    // the procedure: they take nothing of the room of the font programs,
    // which the later font's program still fits in.
    const int kRoom = 3 << 20;
    std::string differences, procs, widths;
    const int codes[] = {'a', 'f', 'r', 'u', 'y', 0xB8, 0xE4, 0xFC, 0xFF};
    for (int c = 'a'; c <= 0xFF; ++c)
        widths +=
            std::find(std::begin(codes), std::end(codes), c) != std::end(codes) ? "52 " : "0 ";
    for (const int c : codes) {
        differences += std::to_string(c) + " /a" + std::to_string(c) + " ";
        procs += "/a" + std::to_string(c) + " 12 0 R ";
    }
    const pdftest::Bytes huge = pdftest::flateOf("52 0 4 0 44 60 d1\n", ' ', 1 << 20);
    const std::string program = pdftest::programMapping({{'H', 1}, {'e', 2}, {'l', 3}, {'o', 4}});
    std::map<int, std::string> all = {
        {10, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 "
             "100] /FirstChar 97 /LastChar 255 /Widths [" +
                 widths + "] /Encoding << /Type /Encoding /Differences [" + differences +
                 "] >> /CharProcs 11 0 R /Resources << >> >>"},
        {11, "<< " + procs + ">>"},
        {12, stream(std::string(huge.begin(), huge.end()), " /Filter /FlateDecode")},
        {13, "<< /Type /Font /Subtype /Type0 /BaseFont /Mono /Encoding /Identity-H "
             "/DescendantFonts [14 0 R] >>"},
        {14, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mono /CIDSystemInfo << /Registry "
             "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 15 0 R /DW 600 >>"},
        {15, "<< /Type /FontDescriptor /FontName /Mono /Flags 32 /FontBBox [0 0 1000 1000] "
             "/FontFile2 16 0 R >>"},
        {16, stream(program)}};
    Doc d(buildPdf("<< /F1 10 0 R /F2 13 0 R >>", all, "1.4", 1,
                   "BT /F1 12 Tf 72 700 Td (f\\374r) Tj /F2 12 Tf 0 -20 Td <00010002000300030004> "
                   "Tj ET"),
          "English", false);
    ASSERT_EQ(d.open, 0);
    d.w().fontProgramRoom = kRoom;
    int p = 1;
    ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 0);
    std::string text;
    PageTD item;
    int index = 0;
    for (int guard = 0; guard < 100 && Pdf_GetContent(d.h, &item, &index) == 0; ++guard) {
        if (item.kind == PAGEITEM_PAGE_END || item.kind == PAGEITEM_DOC_END)
            break;
        if (item.kind == PAGEITEM_TEXT)
            text.append(reinterpret_cast<const char*>(item.content.text.codes.data),
                        size_t(std::max(item.content.text.codes.length, 0)));
    }
    EXPECT_NE(text.find("f\xC3\xBCr"), std::string::npos) << text;
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    EXPECT_EQ(d.w().pageInfo.caps & PDF_CAP_STREAM_ROOM, 0);
    EXPECT_GT(d.w().fontProgramRoom, kRoom - (1 << 20));
}

// A format 4 segment: characters start .. end, their glyphs the
// characters plus delta, or, given glyphs, glyphs[c - start] plus delta
// (missing entries past the table's end).
struct Segment4 {
    uint16_t start, end, delta;
    std::vector<uint16_t> glyphs;
};

std::string cmapFormat4(const std::vector<Segment4>& segments)
{
    using pdftest::putU16;
    const size_t n = segments.size();
    const size_t offsets = 14 + 6 * n + 2;
    std::string arrays;
    std::vector<uint16_t> rangeOffsets;
    for (size_t s = 0; s < n; ++s) {
        if (segments[s].glyphs.empty()) {
            rangeOffsets.push_back(0);
            continue;
        }
        rangeOffsets.push_back(uint16_t(offsets + 2 * n + arrays.size() - (offsets + 2 * s)));
        for (uint16_t g : segments[s].glyphs)
            putU16(arrays, g);
    }
    std::string sub;
    putU16(sub, 4);
    putU16(sub, uint32_t(offsets + 2 * n + arrays.size()));
    putU16(sub, 0);
    putU16(sub, 2 * uint32_t(n));
    putU16(sub, 0);
    putU16(sub, 0);
    putU16(sub, 0);
    for (const Segment4& g : segments)
        putU16(sub, g.end);
    putU16(sub, 0);
    for (const Segment4& g : segments)
        putU16(sub, g.start);
    for (const Segment4& g : segments)
        putU16(sub, g.delta);
    for (uint16_t r : rangeOffsets)
        putU16(sub, r);
    return sub + arrays;
}

// The character each glyph id draws by a subtable, the first character
// of a glyph winning, walked one character at a time: what a reader of
// the table must give, however it holds it.
std::vector<uint32_t> glyphCharsByWalk(const std::string& table)
{
    auto at16 = [&](size_t i) { return uint32_t(uint8_t(table[i])) << 8 | uint8_t(table[i + 1]); };
    auto at32 = [&](size_t i) { return at16(i) << 16 | at16(i + 2); };
    std::vector<uint32_t> chars(65536, 0);
    int64_t steps = int64_t(0x110000) * 2;
    auto note = [&](uint32_t g, uint32_t c) {
        const bool drawn = c >= 0x20 && !(c >= 0x7F && c <= 0x9F) &&
                           !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
        if (g != 0 && g < 65536 && drawn && chars[g] == 0)
            chars[g] = c;
    };
    if (at16(0) == 12) {
        for (uint32_t k = 0; k < at32(12) && steps > 0; ++k) {
            const uint32_t first = at32(16 + 12 * k), glyph = at32(24 + 12 * k);
            const uint32_t last = std::min<uint32_t>(at32(20 + 12 * k), 0x10FFFF);
            for (uint32_t c = first;
                 c <= last && glyph + uint64_t(c - first) < 65536 && --steps > 0; ++c)
                note(glyph + (c - first), c);
        }
        return chars;
    }
    const size_t n = table.size(), segments = at16(6) / 2;
    const size_t offsets = 14 + 6 * segments + 2;
    for (size_t s = 0; s < segments; ++s) {
        const uint32_t end = at16(14 + 2 * s), start = at16(16 + 2 * segments + 2 * s);
        const uint32_t delta = at16(16 + 4 * segments + 2 * s), range = at16(offsets + 2 * s);
        for (uint32_t c = start; c <= end && c != 0xFFFF && --steps > 0; ++c) {
            const size_t g = offsets + 2 * s + range + 2 * size_t(c - start);
            if (range != 0 && g + 2 > n)
                break;
            const uint32_t glyph = range == 0 ? c + delta : at16(g) == 0 ? 0 : at16(g) + delta;
            note(glyph & 0xFFFF, c);
        }
    }
    return chars;
}

TEST(PdfFontPrograms, ACmapMapsEachGlyphToItsFirstCharacterWhateverItsRangesCover)
{
    // An Identity-H CID TrueType font without a map reads its glyphs
    // through its program's cmap: a glyph several ranges cover draws the
    // character of the first, none a control or surrogate, glyph 0 none.
    // What is kept of the table grows with its ranges, not with the
    // glyphs they cover: 40 groups that each run to the last character
    // (the last ones past the table's budget) keep a few runs.
    std::vector<std::vector<uint32_t>> everything;
    for (uint32_t k = 0; k < 40; ++k)
        everything.push_back({k * 0x6C00, 0x10FFFF, 1 + k});
    const struct {
        const char* name;
        std::string table;
        std::vector<std::pair<uint32_t, uint32_t>> glyphChars;
        size_t mostRuns;
    } cases[] = {
        {"format 12, overlapping groups",
         pdftest::cmapFormat12({{'A', 'Z', 10},
                                {'a', 'z', 20},
                                {0x10, 0x30, 40},
                                {0x1F600, 0x1F604, 46},
                                {0x4E00, 0x4E03, 0},
                                {0x100, 0x1FF, 65500},
                                {0xD7FE, 0xE001, 1000}}),
         {{10, 'A'}, {20, 'K'},   {35, 'Z'},      {36, 'q'},      {45, 'z'},      {55, 0},
          {56, ' '}, {58, '"'},   {72, '0'},      {46, 0x1F600},  {50, 0x1F604},  {51, 0},
          {0, 0},    {1, 0x4E01}, {3, 0x4E03},    {65500, 0x100}, {65535, 0x123}, {1001, 0xD7FF},
          {1002, 0}, {3049, 0},   {3050, 0xE000}, {3051, 0xE001}, {9999, 0}},
         20},
        {"format 12, 40 groups over every character",
         pdftest::cmapFormat12(everything),
         {{1, 0},
          {2, 0x6C00},
          {0x20 + 1, 0x20},
          {0x7F, 0x7E},
          {0x80, 0x6C00 + 0x7E},
          {0xFFFF, 0xFFFE}},
         3 * 40},
        {"format 4, deltas that wrap, glyph arrays, an array cut by the table's end",
         cmapFormat4({{'A', 'Z', uint16_t(0xFFF0 - 'A'), {}},
                      {'a', 'f', 2, {3, 0, 300, 301, 302, 5}},
                      {0x09, 0x0D, 600 - 0x09, {}},
                      {0x7E, 0xA0, 700 - 0x7E, {}},
                      {0xFFFF, 0xFFFF, 1, {}},
                      {0x3000, 0x3005, 0, {400, 401, 402}}}),
         {{0xFFF0, 'A'},
          {0xFFFF, 'P'},
          {0, 0},
          {1, 'R'},
          {5, 'V'},
          {9, 'Z'},
          {302, 'c'},
          {304, 'e'},
          {303, 'd'},
          {600, 0},
          {700, '~'},
          {701, 0},
          {734, 0xA0},
          {400, 0x3000},
          {402, 0x3002},
          {403, 0}},
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = pdftest::programOfCmapSubtable(c.table);
        Doc d(buildPdf(
            "<< /F1 10 0 R >>",
            {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /Groups /Encoding /Identity-H "
                  "/DescendantFonts [11 0 R] >>"},
             {11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Groups /CIDSystemInfo << "
                  "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 "
                  "0 R >>"},
             {8, "<< /Type /FontDescriptor /FontName /Groups /Flags 32 /FontFile2 9 0 R >>"},
             {9, stream(program)}}));
        ASSERT_EQ(d.page, 0);
        FontTD* f = d.font("F1");
        ASSERT_TRUE(f);
        EXPECT_TRUE(HasGlyphCmap(&d.w(), f));
        for (const auto& gc : c.glyphChars)
            EXPECT_EQ(GlyphCmapChar(&d.w(), f, gc.first), gc.second) << gc.first;
        const std::vector<uint32_t> walked = glyphCharsByWalk(c.table);
        for (uint32_t g = 0; g < 65536; ++g)
            ASSERT_EQ(GlyphCmapChar(&d.w(), f, g), walked[g]) << g;
        ASSERT_TRUE(f->program);
        EXPECT_LE(f->program->glyphRuns.size(), c.mostRuns);
    }
}

TEST(PdfToUnicode, LargeMapIsSortedAndIndexedWhetherOrNotItCloses)
{
    std::string body;
    char line[64];
    // 20,000 entries written from the top down, and one wide range under
    // them that only the reach index finds.
    for (int block = 0; block < 200; ++block) {
        body += "100 beginbfchar\n";
        for (int i = 0; i < 100; ++i) {
            const int code = 0x8000 + (19999 - (block * 100 + i));
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, 0x4E00 + code % 4096);
            body += line;
        }
        body += "endbfchar\n";
    }
    body += "1 beginbfrange <7000> <FFFF> <0030> endbfrange\n";
    // The same map cut short by a section that never closes: its entries
    // stand, and a look-up costs what it costs in the closed map.
    for (const std::string& tail : {std::string(), std::string("0 beginbfchar\n")}) {
        SCOPED_TRACE(tail.empty() ? "closed" : "never closed");
        MapFont m;
        ASSERT_EQ(m.parse(body + tail), 0);
        const auto& list = m.font.toUnicode;
        ASSERT_EQ(list.size(), 20001u);
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_LE(list[i - 1].code, list[i].code);
        EXPECT_EQ(m.font.toUnicodeReach.size(), list.size());
        uint16_t alt = 0;
        const int n = int(list.size());
        EXPECT_EQ(GetCode(&m.font, list, n, 0x8002, 2, alt), uint32_t(0x4E00 + 0x8002 % 4096));
        EXPECT_EQ(GetCode(&m.font, list, n, 0xD000, 2, alt), uint32_t(0x30 + 0x6000));
        EXPECT_EQ(GetCode(&m.font, list, n, 0x7001, 2, alt), uint32_t(0x31));
        EXPECT_EQ(GetCode(&m.font, list, n, 0x6FFF, 2, alt), 0u);
    }
}

// ---- widths and advances ------------------------------------------------------------------------

TEST(PdfFontWidths, SimpleFonts)
{
    Doc d(buildPdf("<< /T1 10 0 R /T3 11 0 R /H 12 0 R /A 13 0 R >>",
                   {{10, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 32 "
                         "/LastChar 126 /Widths 14 0 R /FontDescriptor << /MissingWidth 321 >> >>"},
                    {11, "<< /Type /Font /Subtype /Type3 /FirstChar 0 /LastChar 255 >>"},
                    {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 "
                         "/LastChar 66 /Widths [0 500] >>"},
                    {13, "<< /Type /Font /Subtype /Type1 /BaseFont /Nothelvetica /FirstChar 65 "
                         "/LastChar 66 /Widths [0 500] >>"},
                    {14, [] {
                         std::string a = "[";
                         for (int c = 32; c <= 126; ++c)
                             a += " " + std::to_string(c * 10);
                         return a + "]";
                     }()}}));
    ASSERT_EQ(d.page, 0);
    FontTD* tt = d.font("T1");
    ASSERT_NE(tt, nullptr);
    int w = 0;
    pfGetFontW(tt, 65, &w);
    EXPECT_EQ(w, 650);
    pfGetFontW(tt, 200, &w);
    EXPECT_EQ(w, 321);
    FontTD* t3 = d.font("T3");
    ASSERT_NE(t3, nullptr);
    w = 99;
    pfGetFontW(t3, 65, &w);
    EXPECT_EQ(w, 0);

    FontTD* h = d.font("H");
    FontTD* a = d.font("A");
    ASSERT_TRUE(h && a);
    float sum = 0;
    GetCodeWidth(&d.w(), h, 'A', sum);
    EXPECT_EQ(sum, 667); // a zero width takes the standard metric
    sum = 0;
    GetCodeWidth(&d.w(), a, 'A', sum);
    EXPECT_EQ(sum, 0);

    // The advance of an item: widths and spacing along the matrix, with
    // the offsets of its codes.
    Item item(indexOf(d, tt), "AB A");
    item.t.prop.fontSize = 10;
    item.t.prop.charSpace = 1;
    item.t.prop.wordSpace = 2;
    ASSERT_EQ(GetTheEncodeLength(&d.w(), &item.t), 0);
    EXPECT_EQ(item.t.codeCount, 4);
    EXPECT_EQ(item.t.spaceCount, 1);
    const float expected = (650 + 660 + 320 + 650) * 10 / 1000.0f + 4 + 2;
    EXPECT_NEAR(item.t.prop.width, expected, 0.01);
    ASSERT_NE(item.t.codeOffsets, nullptr);
    EXPECT_NEAR(item.t.codeOffsets[3], expected, 0.01);

    Item condensed(indexOf(d, tt), "AA");
    condensed.t.prop.charSpace = -10;
    ASSERT_EQ(GetTheEncodeLength(&d.w(), &condensed.t), 0);
    EXPECT_NEAR(condensed.t.prop.width, 13 - 20, 0.01);
}

TEST(PdfFontWidths, Type0ThroughCidToWOrDw)
{
    Doc d(buildPdf("<< /J 10 0 R /I 12 0 R /U 13 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding "
                         "/90ms-RKSJ-H /DescendantFonts [11 0 R] >>"},
                    {11, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
                         "/W [843 [555] 1 [250]] /DW2 [900 -1100] >>"},
                    {12, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                         "/DescendantFonts [<< /Subtype /CIDFontType2 /DW 700 /W 14 0 R >>] >>"},
                    {13, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /UniJIS-UCS2-H "
                         "/DescendantFonts [<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry "
                         "(Adobe) /Ordering (Japan1) >> >>] >>"},
                    {14, "[10 20 333 100 [400 401]]"}},
                   "1.3"));
    ASSERT_EQ(d.page, 0);
    FontTD* j = d.font("J");
    ASSERT_NE(j, nullptr);
    ASSERT_NE(j->cmap, nullptr);
    EXPECT_EQ(pr_FindCid(j->cmap->index, 0x82A0), 843u);
    int w = 0;
    pfGetFontW(j, 0x82A0, &w);
    EXPECT_EQ(w, 555);
    pfGetFontW(j, 0x82A1, &w);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(j->info.dw2Position, 900);
    EXPECT_EQ(j->info.dw2Advance, -1100);
    EXPECT_EQ(j->collection, 1u);
    EXPECT_EQ(IsMbLead(j, 0x82), 1);
    EXPECT_EQ(IsMbLead(j, 0xB1), 0);
    EXPECT_EQ(IsMbLead(j, 0x41), 0);

    FontTD* id = d.font("I");
    ASSERT_NE(id, nullptr);
    pfGetFontW(id, 15, &w);
    EXPECT_EQ(w, 333);
    pfGetFontW(id, 101, &w);
    EXPECT_EQ(w, 401);
    pfGetFontW(id, 102, &w);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(id->cid->wIndex.size(), 2u);
    // Overlapping entries: the first in the array wins.
    id->cid->w.push_back(SubWTD{15, 16, {999}});
    IndexWidths(id->cid);
    EXPECT_TRUE(id->cid->wIndex.empty());
    pfGetFontW(id, 15, &w);
    EXPECT_EQ(w, 333);
    pfGetFontW(id, 16, &w);
    EXPECT_EQ(w, 333);

    // Two-byte codes: the advance counts "\x82\xA0" as one code.
    Item item(indexOf(d, j), "\x82\xA0\xB1");
    item.t.prop.fontSize = 10;
    ASSERT_EQ(GetTheEncodeLength(&d.w(), &item.t), 0);
    EXPECT_EQ(item.t.codeCount, 2);
    // A "uni" encoding reads every code in two bytes.
    FontTD* u = d.font("U");
    ASSERT_NE(u, nullptr);
    Item uni(indexOf(d, u), std::string("\x00\x41\x20\x20", 4));
    ASSERT_EQ(GetTheEncodeLength(&d.w(), &uni.t), 0);
    EXPECT_EQ(uni.t.codeCount, 2);
    EXPECT_EQ(uni.t.spaceCount, 0);
}

// dvipdfmx writes a Japanese font's vertical metrics as a reference: the
// keys behind it (its collection, its widths) are read all the same.
TEST(PdfFontWidths, VerticalMetricsByReference)
{
    Doc d(buildPdf("<< /J 10 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho-Identity-H /Encoding "
                         "/Identity-H /DescendantFonts [11 0 R] >>"},
                    {11, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /W2 12 0 R "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 7 >> "
                         "/W [843 [555]] >>"},
                    {12, "[711 711 -1000 500 874 712 [-1000 500 880]]"}},
                   "1.5"));
    ASSERT_EQ(d.page, 0);
    FontTD* j = d.font("J");
    ASSERT_NE(j, nullptr);
    ASSERT_NE(j->cid, nullptr);
    EXPECT_EQ(j->collection, 1u);
    EXPECT_EQ(j->cid->w2.size(), 2u);
    int w = 0;
    pfGetFontW(j, 843, &w);
    EXPECT_EQ(w, 555);
}

TEST(PdfFontWidths, StandardMetricsStandInAndStringLength)
{
    Doc d(buildPdf("<< /A 10 0 R /H 11 0 R >>",
                   {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Arial >>"},
                    {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                         "/MacRomanEncoding >>"}}));
    ASSERT_EQ(d.page, 0);
    FontTD* arial = d.font("A");
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->widths, nullptr);
    // No widths: the standard font the name stands for measures the codes.
    Item item(indexOf(d, arial), "AA");
    ASSERT_EQ(GetTheEncodeLength(&d.w(), &item.t), 0);
    EXPECT_NEAR(item.t.prop.width, 2 * 6.67, 0.01);

    FontTD* h = d.font("H");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->stdWidths, 1);
    TxtPropTD prop;
    prop.fontSize = 10;
    prop.charSpace = 1;
    prop.wordSpace = 3;
    Item text(indexOf(d, h), "A A");
    float length = 0, maxAdvance = -1;
    ASSERT_EQ(pfGetStrLenG(&d.w(), &prop, h, &text.t, &length, &maxAdvance), 0);
    EXPECT_NEAR(length, (667 + 278 + 667) / 100.0f + 3 + 3, 0.01);
    EXPECT_EQ(maxAdvance, 0);
}

TEST(PdfFontWidths, ValueReadersCallersMayUse)
{
    const std::string bytes =
        buildPdf("<< /F1 10 0 R >>", {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /X >>"},
                                      {20, "[-10 -20 1000.5 900]"},
                                      {21, "[0.002 0 0 0.002 0 0]"},
                                      {22, stream(std::string("\x00\x01\x00\x02", 4))},
                                      {23, "/Identity"}});
    Doc d(bytes);
    ASSERT_EQ(d.page, 0);
    FontTD* f = d.font("F1");
    ASSERT_EQ(f, d.fonts().back());
    auto at = [&](int obj) {
        const std::string head = "\n" + std::to_string(obj) + " 0 obj\n";
        pfseek(d.w().stream, std::streamoff(bytes.find(head) + head.size()), 0);
        d.w().pageInfo.curObj.objNum = obj;
    };
    at(20);
    EXPECT_EQ(ReadFontBBox(&d.w()), 0);
    EXPECT_FLOAT_EQ(f->info.fontBBox[0], -10);
    EXPECT_FLOAT_EQ(f->info.fontBBox[2], 1000.5);
    at(21);
    EXPECT_EQ(ReadFontMatrix(&d.w()), 0);
    EXPECT_FLOAT_EQ(f->glyphMatrix[0], 0.002f); // the record's glyph space
    EXPECT_FLOAT_EQ(f->info.fontMatrix[0], 1);  // not its public part
    at(23);
    EXPECT_EQ(ReadCIDToGIDMap(&d.w()), 0);
    EXPECT_EQ(f->info.cidToGidMap.length, 0);
    at(22);
    EXPECT_EQ(ReadCIDToGIDMap(&d.w()), 0);
    ASSERT_EQ(f->info.cidToGidMap.length, 4);
    EXPECT_EQ(f->info.cidToGidMap.data[3], 2);
}

TEST(PdfFontWidths, GetBaseFontIdx)
{
    Doc d(buildPdf("<< >>", {}));
    ASSERT_EQ(d.open, 0);
    const struct {
        const char* name;
        int index;
    } cases[] = {{"Arial,Bold", 5}, {"Times", 8}, {"", 0},           {"Helv", 4},
                 {"Zapf", 13},      {"Symb", 12}, {"CourierNew", 0}, {"Xyz", 0}};
    for (const auto& c : cases) {
        FontTD f;
        f.baseFont = c.name;
        d.fonts().push_back(&f);
        int result = -1;
        GetBaseFontIdx(&d.w(), int(d.fonts().size()) - 1, result);
        EXPECT_EQ(result, c.index) << c.name;
        d.fonts().pop_back();
    }
}

TEST(PdfFontWidths, ValueMappings)
{
    unsigned short code = 0xE8; // StandardEncoding Lslash
    pfGetValue("StandardEncoding", &code);
    EXPECT_EQ(code, 256); // WinAnsiEncoding has no Lslash
    code = 0x41;
    pfGetValue("MacRomanEncoding", &code);
    EXPECT_EQ(code, 0x41);
    code = 0x41;
    pfGetValue("Other", &code);
    EXPECT_EQ(code, 0x41);
    WorkInfoTD w;
    code = 66;
    EXPECT_EQ(pfGetTrueValue(&w, "[65 /A /fi 70 /B]", &code), 0);
    EXPECT_EQ(code, 0x81);
}

// ---- names and classes --------------------------------------------------------------------------

TEST(PdfFontNames, CMapNamesAndKinds)
{
    const struct {
        const char* name;
        int known;
        const char* converter;
        int wMode;
    } cases[] = {{"90msp-RKSJ-H", 1, "90MS-RKSJ-H", 0},
                 {"90ms-RKSJ-H", 1, "90MS-RKSJ-H", 0},
                 {"UniJIS-UTF16-H", 1, "UNIJIS-UCS2-H", 0},
                 // The UTF-16 CMaps of the other collections (mutool writes
                 // Korean text through UniKS-UTF16-H) read as their UCS-2 ones.
                 {"UniKS-UTF16-H", 1, "UNIKS-UCS2-H", 0},
                 {"UniKS-UTF16-V", 1, "UNIKS-UCS2-V", 1},
                 {"UniGB-UTF16-H", 1, "UNIGB-UCS2-H", 0},
                 {"UniCNS-UTF16-V", 1, "UNICNS-UCS2-V", 1},
                 {"Identity-V", 1, "IDENTITY", 1},
                 {"identity-v", 0, "", 0},
                 {"encodeobj", 0, "encodeobj", 0},
                 {"", 0, "", 0}};
    for (const auto& c : cases) {
        FontTD f;
        char conv[64] = {};
        EXPECT_EQ(GetCMAPCodeTable(nullptr, conv, c.name, &f), c.known) << c.name;
        EXPECT_STREQ(conv, c.converter) << c.name;
        EXPECT_EQ(f.wMode, c.wMode) << c.name;
        EXPECT_EQ(GetCMAPTable(nullptr, c.name, &f), c.known) << c.name;
    }
    // Every row of the list filled and found by its name.
    for (const CMapRow& r : CMAP_LIST) {
        ASSERT_NE(r.name, nullptr);
        FontTD f;
        EXPECT_EQ(GetCMAPTable(nullptr, r.name, &f), 1) << r.name;
    }

    const struct {
        const char* subtype;
        uint32_t kind;
    } kinds[] = {{"Type0", 1}, {"Type1C", 2},    {"MMType1", 2},      {"CIDFontType0C", 2},
                 {"Type3", 3}, {"TrueTypeX", 4}, {"CIDFontType2", 4}, {"Other", 7}};
    for (const auto& k : kinds) {
        FontTD f;
        f.kind = 7;
        KnowFontSubType(&f, k.subtype);
        EXPECT_EQ(f.kind, k.kind) << k.subtype;
        EXPECT_STREQ(f.info.subtypeName, k.subtype);
    }
    FontTD tt;
    tt.method = 3;
    KnowFontSubType(&tt, "TrueType");
    EXPECT_EQ(tt.method, 3);
    tt.toUnicode.emplace_back();
    KnowFontSubType(&tt, "TrueType");
    EXPECT_EQ(tt.method, 4);
}

TEST(PdfFontNames, CollectionsAndDefaultGroups)
{
    unsigned char dst[32];
    const struct {
        int cls;
        const char* language;
        const char* name;
    } classes[] = {{6, "Korean", "ADOBE-KS-1"},
                   {2, "Chinese", "ADOBE-JAPAN-2"},
                   {0, "ChineseT", "ADOBE-CNS-1"},
                   {0, "English", "ADOBE-JAPAN-1"},
                   {3, "", "ADOBE-GB-1"}};
    for (const auto& c : classes) {
        SetCIDClass(dst, c.cls, c.language);
        EXPECT_STREQ(reinterpret_cast<char*>(dst), c.name);
    }
    const struct {
        const char* language;
        const char* name;
        int wMode;
    } groups[] = {{"", "90MS-RKSJ-H",
                   1}, // not a row: the table has 90ms-RKSJ-H      {"Chinese", "GBK-EUC-H", 0},
                  {"ChineseT", "ETen-B5-H", 0},
                  {"Korean", "KSC-EUC-H", 0},
                  {"English", "WinAnsiEncoding", 1}};
    for (const auto& g : groups) {
        FontTD f;
        f.wMode = 1;
        SetDefGroup(nullptr, &f, dst, g.language);
        EXPECT_STREQ(reinterpret_cast<char*>(dst), g.name);
        EXPECT_EQ(f.wMode, g.wMode) << g.language; // unchanged when the name is not a CMap
    }
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    TransCrlfOption(nullptr, &opt);
    EXPECT_EQ(opt.LineConv, 1);
    EXPECT_EQ(opt.LineEnd, 1);
}

} // namespace
