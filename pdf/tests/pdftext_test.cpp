// The text road: text objects and text showing (placement, operand and
// state errors), page item output, the code conversion of text items and
// strings, item order and fake-bold removal, over hand-built pages (built
// here, and the CJK pages of make_text_pdfs.py) and a LibreOffice document.
#include "PdfFont.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "WorkInfoTD.h"
#include "largest_allocation.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

// Fonts every built page names: F1 Helvetica (WinAnsi), F2 a vertical
// Japanese CMap font, F3 a Type3 font, F4 a CID font without ToUnicode.
const std::map<int, std::string> kFonts = {
    {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
    {6, "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /90ms-RKSJ-V "
        "/DescendantFonts [7 0 R] >>"},
    {7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>"},
    {8, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 "
        "0 0] /CharProcs << >> /Encoding << /Type /Encoding /Differences [65 /A] >> /FirstChar "
        "65 /LastChar 65 /Widths [500] /Resources << >> >>"},
    {9, "<< /Type /Font /Subtype /Type0 /BaseFont /Ident /Encoding /Identity-H "
        "/DescendantFonts [4 0 R] >>"},
    {4, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Ident /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>"},
};

struct PageSpec {
    std::vector<std::string> contents; // one stream each
    std::string extra;                 // more entries of the page dictionary
};

std::string stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string buildPdf(const std::vector<PageSpec>& pages)
{
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (size_t p = 0; p < pages.size(); ++p) {
        const int page = 100 + int(p) * 10;
        kids += std::to_string(page) + " 0 R ";
        std::string refs;
        for (size_t k = 0; k < pages[p].contents.size(); ++k) {
            all[page + 1 + int(k)] = stream(pages[p].contents[k]);
            refs += std::to_string(page + 1 + int(k)) + " 0 R ";
        }
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R /F2 6 0 R /F3 8 0 R /F4 9 0 R >> >> /Contents [" +
                    refs + "] " + pages[p].extra + " >>";
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return pdftest::assemblePdf(all);
}

std::string onePage(const std::string& content, const std::string& extra = "")
{
    return buildPdf({PageSpec{{content}, extra}});
}

struct Options {
    const char* group = "UTF-8";
    int bigEndian = 1;
    uint32_t option1 = 0;
    const char* language = "English";
    // The pages' character budget from the start (the form fields'
    // appearances run as the document is begun); -1 the engine's own.
    int64_t textBudget = -1;
    // The pages' room for decoding streams; -1 the engine's own.
    int64_t streamBudget = -1;
};

// One item handed out by Pdf_GetContent.
struct Out {
    int kind;
    std::string text;
    float x, y, size;
    int vertical;
    std::string lang;
    uint32_t flags;
};

// A document opened as the PDF filter opens it.
struct Doc {
    explicit Doc(const std::string& bytes, Options o = Options()) : in(bytes)
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, o.group);
        std::strcpy(ti.DefLangName, o.language);
        ti.bBigEndian = o.bigEndian;
        ti.Option1 = o.option1;
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        if (open == 0 && o.textBudget >= 0)
            h->pageInfo.textBudget = o.textBudget;
        if (open == 0 && o.streamBudget >= 0)
            h->pageInfo.streamBudget = o.streamBudget;
        if (open == 0)
            open = Pdf_FileBegin(h, nullptr);
    }
    ~Doc()
    {
        if (h) {
            Pdf_PageEnd(h);
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    // What Pdf_PageBegin answers the pages that page() and pageText() read.
    int expectBegin = 0;
    int begin(int page, uint32_t options = 0x330)
    {
        int p = page;
        return Pdf_PageBegin(h, &p, options);
    }
    // The page's stored items (page space), while the page is begun.
    std::vector<TxtTD*>& items() { return h->pageInfo.txtList; }
    // Every item of a page as the caller gets them; the page is ended.
    std::vector<Out> page(int page, uint32_t options = 0x330, PaperTD* paper = nullptr)
    {
        std::vector<Out> out;
        EXPECT_EQ(begin(page, options), expectBegin);
        PageTD item;
        int index = 0;
        for (int guard = 0; guard < 200000; ++guard) {
            EXPECT_EQ(Pdf_GetContent(h, &item, &index), 0);
            if (guard == 0 && paper)
                *paper = item.paper;
            if (item.kind == 254 || item.kind == 255 || item.kind == 0) {
                if (item.kind != 0)
                    break;
                continue;
            }
            const TxtTD& t = item.content.text;
            out.push_back({item.kind,
                           std::string(reinterpret_cast<const char*>(t.codes.data),
                                       size_t(std::max(t.codes.length, 0))),
                           t.prop.x, t.prop.y, t.prop.fontSize, t.prop.vertical, t.prop.langName,
                           t.flags});
        }
        Pdf_PageEnd(h);
        return out;
    }
    std::string pageText(int page, uint32_t options = 0x330)
    {
        std::string s;
        for (const Out& o : this->page(page, options))
            s += o.text;
        return s;
    }

    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int encrypted = 0;
};

std::string fixtureBytes(const char* name)
{
    const pdftest::Bytes b = pdftest::fixture(name);
    return std::string(b.begin(), b.end());
}

// An item of given codes in a font of the document (owned here).
struct Item {
    Item(int font, const std::string& codes, const char* charset = "", const char* lang = "")
    {
        t.prop.fontIndex = font;
        t.prop.fontSize = 10;
        std::strcpy(t.prop.charsetName, charset);
        std::strcpy(t.prop.langName, lang);
        MemInit(&t.codes, int64_t(codes.size()) + 1);
        MemWriteData(&t.codes, codes.data(), int64_t(codes.size()));
    }
    ~Item()
    {
        // The code offsets belong to the page's record pool.
        MemClear(&t.codes);
    }
    std::string text() const
    {
        return std::string(reinterpret_cast<const char*>(t.codes.data),
                           size_t(std::max(t.codes.length, 0)));
    }
    TxtTD t;
};

int fontIndexOf(Doc& d, const char* resource)
{
    FontTD* f = nullptr;
    int index = -1;
    pfGetFontInfoPoint(d.h, resource, 1, &f, &index);
    return f ? index : -1;
}

// Helvetica advances in thousandths of the size.
constexpr float kA = 667, kSmallA = 556, kSmallX = 500;

// The text without its white space: items carry no separators, joining
// them into words and lines is the consumer's.
std::string normalise(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            out += c;
    return out;
}

} // namespace

// ---- placement -------------------------------------------------------------------------------

TEST(PdfTextPlacement, ItemsStartWhereTheRulesPutThem)
{
    struct Want {
        std::string text;
        float x, y;
    };
    struct Case {
        const char* name;
        std::string content;
        std::vector<Want> items;
        float size;
    };
    const float a10 = kA / 100, sa12 = kSmallA * 12 / 1000;
    const Case cases[] = {
        {"Td then Tj", "BT /F1 12 Tf 100 700 Td (x) Tj ET", {{"x", 100, 700}}, 12},
        {"through the CTM",
         "0.5 0 0 0.5 10 20 cm BT /F1 12 Tf 100 700 Td (x) Tj ET",
         {{"x", 60, 370}},
         12},
        {"two Tj without positioning",
         "BT /F1 12 Tf 100 700 Td (a) Tj (b) Tj ET",
         {{"a", 100, 700}, {"b", 100 + sa12, 700}},
         12},
        {"first Tj of a text object at the matrix origin",
         "BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf (B) Tj ET",
         {{"A", 100, 700}, {"B", 0, 0}},
         10},
        {"first TJ of a text object continues the page's last item",
         "BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf [(B)] TJ ET",
         {{"A", 100, 700}, {"B", 100 + a10, 700}},
         10},
        {"TJ number moves the next string",
         "BT /F1 10 Tf 100 700 Td [(A) -250 (B)] TJ ET",
         {{"A", 100, 700}, {"B", 100 + a10 + 2.5f, 700}},
         10},
        {"positive TJ number moves back",
         "BT /F1 10 Tf 100 700 Td [(A) 250 (B)] TJ ET",
         {{"A", 100, 700}, {"B", 100 + a10 - 2.5f, 700}},
         10},
        {"trailing TJ number is a pending advance",
         "BT /F1 10 Tf 100 700 Td [(A) 100] TJ (B) Tj ET",
         {{"A", 100, 700}, {"B", 100 + a10 - 1, 700}},
         10},
        {"' moves down by the leading",
         "BT /F1 10 Tf 14 TL 100 700 Td (A) Tj (B) ' ET",
         {{"A", 100, 700}, {"B", 100, 686}},
         10},
        {"\" sets the spacing and moves down",
         "BT /F1 10 Tf 14 TL 100 700 Td (A) Tj 3 1 (B) \" ET",
         {{"A", 100, 700}, {"B", 100, 686}},
         10},
        {"Tm replaces the matrix", "BT /F1 10 Tf 2 0 0 2 50 60 Tm (A) Tj ET", {{"A", 50, 60}}, 10},
        {"T* moves by the leading",
         "BT /F1 10 Tf 12 TL 100 700 Td T* (A) Tj ET",
         {{"A", 100, 688}},
         10},
        {"an empty string after a TJ number drops its move",
         "BT /F1 10 Tf 100 700 Td [(A) -250 ()] TJ [(B)] TJ ET",
         {{"A", 100, 700}, {"B", 100 + a10, 700}},
         10},
        {"a string that reads like a number",
         "BT /F1 10 Tf 100 700 Td [(12) 100 (A)] TJ ET",
         {{"12", 100, 700}, {"A", 100 + 2 * kSmallA / 100 - 1, 700}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(onePage(c.content));
        ASSERT_EQ(d.open, 0);
        ASSERT_EQ(d.begin(1), 0);
        ASSERT_EQ(d.items().size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            const TxtTD& t = *d.items()[i];
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(t.codes.data), size_t(t.codes.length)),
                c.items[i].text)
                << i;
            EXPECT_NEAR(t.prop.x, c.items[i].x, 0.01) << i;
            EXPECT_NEAR(t.prop.y, c.items[i].y, 0.01) << i;
            EXPECT_FLOAT_EQ(t.prop.fontSize, c.size) << i;
        }
    }
}

TEST(PdfTextPlacement, TextObjectsAfterLongArraysKeepTheirOwnCodes)
{
    // The blocks of one text object serve the next: a long array, then
    // shorter strings and arrays, each item with only its own codes.
    Doc d(onePage("BT /F1 10 Tf 100 700 Td [<4142434445464748494A4B4C4D4E4F50> 100 <51>] TJ ET "
                  "BT /F1 12 Tf 100 600 Td (Z) Tj [(y) -50 <7A>] TJ ET "
                  "BT /F1 10 Tf 100 500 Td <31> Tj ET"));
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    const std::vector<std::string> want = {"ABCDEFGHIJKLMNOP", "Q", "Z", "y", "z", "1"};
    const float sizes[] = {10, 10, 12, 12, 12, 10};
    ASSERT_EQ(d.items().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const TxtTD& t = *d.items()[i];
        ASSERT_TRUE(t.codes.data) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.codes.data), size_t(t.codes.length)),
                  want[i])
            << i;
        EXPECT_EQ(t.codes.data[t.codes.length], 0) << i;
        EXPECT_EQ(t.codeCount, static_cast<int>(want[i].size())) << i;
        EXPECT_FLOAT_EQ(t.prop.fontSize, sizes[i]) << i;
    }
    EXPECT_NEAR(d.items()[2]->prop.y, 600, 0.01);
    EXPECT_NEAR(d.items()[5]->prop.y, 500, 0.01);
}

TEST(PdfTextPlacement, SpacingOfQuoteAndVerticalFonts)
{
    Doc d(onePage("BT /F1 10 Tf 14 TL 100 700 Td 3 1 (B) \" (C) Tj ET "
                  "BT /F2 10 Tf 2 Tc 300 500 Td <8250> Tj <8251> Tj ET"));
    ASSERT_EQ(d.begin(1), 0);
    ASSERT_EQ(d.items().size(), 4u);
    // The spacing of " stays in force.
    for (int i : {0, 1}) {
        EXPECT_FLOAT_EQ(d.items()[size_t(i)]->prop.wordSpace, 3);
        EXPECT_FLOAT_EQ(d.items()[size_t(i)]->prop.charSpace, 1);
    }
    const TxtTD& v1 = *d.items()[2];
    const TxtTD& v2 = *d.items()[3];
    EXPECT_EQ(v1.prop.vertical, 1);
    EXPECT_STREQ(v1.prop.langName, "Japanese");
    EXPECT_FLOAT_EQ(v1.prop.charSpace, -2); // negated for vertical writing
    // The second string continues downwards.
    EXPECT_FLOAT_EQ(v2.prop.x, v1.prop.x);
    EXPECT_LT(v2.prop.y, v1.prop.y);
    EXPECT_NEAR(v1.prop.y - v2.prop.y, v1.prop.width, 0.01);
}

// ---- operand and state errors ------------------------------------------------------------------

TEST(PdfTextErrors, AFailingTextObjectNeverStopsThePage)
{
    struct Case {
        const char* name;
        std::vector<std::string> contents;
        std::vector<std::string> texts;
    };
    const std::string longNames = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "/" + std::string(300, char('a' + i % 26)) + " ";
        return s;
    }();
    const std::string padding(70000, ' ');
    const Case cases[] = {
        {"Tc with two operands, then Td",
         {"BT /F1 12 Tf 1 2 Tc 100 700 Td (x) Tj ET BT /F1 12 Tf 50 50 Td (y) Tj ET"},
         {"y"}},
        {"seven numbers before Tm",
         {"BT /F1 12 Tf 1 0 0 1 0 0 7 Tm (x) Tj ET BT /F1 12 Tf 50 50 Td (y) Tj ET"},
         {"y"}},
        {"Tf with an unknown name keeps the font",
         {"BT /F1 12 Tf /Nope 20 Tf 100 700 Td (x) Tj ET"},
         {"x"}},
        {"odd hex digits", {"BT /F1 12 Tf 100 700 Td <41424> Tj ET"}, {"AB@"}},
        {"unterminated TJ at the end of the content",
         {"BT /F1 12 Tf 100 700 Td (a) Tj [(b) 10 (c)"},
         {"a"}},
        {"TJ closed in the next content stream",
         {padding + "BT /F1 12 Tf 100 700 Td [(a) -100 (b)", " 10 (c)] TJ ET"},
         {"a", "b", "c"}},
        {"TJ array beginning with a name",
         {"BT /F1 12 Tf 100 700 Td [/x (b)] TJ (c) Tj ET"},
         {"c"}},
        {"1,000 long names", {"BT /F1 12 Tf " + longNames + "100 700 Td (x) Tj ET"}, {"x"}},
        // The first Tj shows an empty string: its operand was no string.
        {"escaped parenthesis is no string",
         {"BT /F1 12 Tf 100 700 Td \\(x) Tj (y) Tj ET"},
         {"", "y"}},
        {"\" with one number",
         {"BT /F1 12 Tf 100 700 Td 3 (x) \" ET BT /F1 9 Tf (y) Tj ET"},
         {"y"}},
        {"text object without ET", {"BT /F1 12 Tf 100 700 Td (x) Tj"}, {"x"}},
        {"Q below the bottom inside a text object",
         {"BT /F1 12 Tf Q 100 700 Td (x) Tj ET BT /F1 12 Tf (y) Tj ET"},
         {"y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(buildPdf({PageSpec{c.contents, ""}}));
        ASSERT_EQ(d.open, 0);
        ASSERT_EQ(d.begin(1), 0);
        std::vector<std::string> texts;
        for (const TxtTD* t : d.items())
            texts.emplace_back(reinterpret_cast<const char*>(t->codes.data),
                               size_t(t->codes.length));
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(PdfTextErrors, ContentPastTheStreamCapKeepsTheTextBeforeTheCut)
{
    // A page whose content, a quarter of a megabyte of Flate, would inflate
    // one byte past the cap: the stream is read up to the cap (no more is
    // held), its text comes out, and the page says it was cut there. So for
    // streams past the page's room (here lowered to 4,000 bytes): Flate,
    // RunLength, a stream without filters, and a long stream behind a
    // short one of the page's. The next page reads as usual and says
    // nothing.
    const std::string head = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET\n";
    auto flate = [&](uint64_t n) {
        const pdftest::Bytes b = pdftest::flateOf(head, ' ', n);
        return std::string(b.begin(), b.end());
    };
    std::string runs = std::string(1, char(head.size() - 1)) + head;
    for (int i = 0; i < 100; ++i)
        runs += "\x81 ";
    runs += "\x80";
    const struct {
        const char* name;
        std::string data, filter;
        int64_t room;
        bool ownFirst;
        int caps;
    } cases[] = {
        {"Flate past the cap", flate(uint64_t(kFtMaxStreamBytes) + 1), "/Filter /FlateDecode", -1,
         false, PDF_CAP_STREAM_CUT},
        {"Flate past the room", flate(100000), "/Filter /FlateDecode", 4000, false,
         PDF_CAP_STREAM_ROOM},
        {"RunLength past the room", runs, "/Filter /RunLengthDecode", 4000, false,
         PDF_CAP_STREAM_ROOM},
        {"no filter past the room", head + std::string(10000, ' '), "", 4000, false,
         PDF_CAP_STREAM_ROOM},
        {"behind a stream of the page's", flate(200000), "/Filter /FlateDecode", 100000, true,
         PDF_CAP_STREAM_ROOM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> all = kFonts;
        all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        all[2] = "<< /Type /Pages /Kids [100 0 R 110 0 R] /Count 2 >>";
        const std::string resources =
            " /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>";
        all[100] = "<< /Type /Page /Parent 2 0 R" + resources + " /Contents " +
                   (c.ownFirst ? "[102 0 R 101 0 R]" : "101 0 R") + " >>";
        all[101] = "<< /Length " + std::to_string(c.data.size()) + " " + c.filter +
                   " >>\nstream\n" + c.data + "\nendstream";
        all[102] = stream("BT /F1 12 Tf 72 720 Td (Own) Tj ET");
        all[110] = "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 111 0 R >>";
        all[111] = stream("BT /F1 12 Tf 72 700 Td (World) Tj ET");
        Options o;
        o.streamBudget = c.room;
        Doc d(pdftest::assemblePdf(all), o);
        ASSERT_EQ(d.open, 0);
        // A cut stream's 256 MB would spend the content budget of a file
        // this small: that budget is not the one looked at here.
        d.h->contentBudget = int64_t(1) << 40;
        ASSERT_EQ(d.begin(1), 0);
        int caps = -1;
        EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
        EXPECT_EQ(caps, c.caps);
        std::string text;
        for (const TxtTD* t : d.items())
            text.append(reinterpret_cast<const char*>(t->codes.data), size_t(t->codes.length));
        EXPECT_EQ(text, c.ownFirst ? "OwnHello" : "Hello");
        Pdf_PageEnd(d.h);
        EXPECT_LE(d.h->decodedStreamBytes, kFtMaxStreamBytes + (1 << 20));
        ASSERT_EQ(d.begin(2), 0);
        EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
        EXPECT_EQ(caps, 0);
        Pdf_PageEnd(d.h);
        EXPECT_EQ(d.pageText(2), "World");
    }
}

// A zlib stream of the pieces: each its text, then so many blanks (fed a
// megabyte at a time, so that a stream of tens of megabytes takes no
// memory to make).
std::string flatePieces(const std::vector<std::pair<std::string, uint64_t>>& pieces)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    std::string out;
    unsigned char buffer[1 << 16];
    auto feed = [&](const unsigned char* data, size_t n, int flush) {
        zs.next_in = const_cast<Bytef*>(data);
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = buffer;
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    const std::string blanks(size_t(1) << 20, ' ');
    for (const auto& piece : pieces) {
        feed(reinterpret_cast<const unsigned char*>(piece.first.data()), piece.first.size(),
             Z_NO_FLUSH);
        for (uint64_t left = piece.second; left > 0;) {
            const size_t n = size_t(std::min<uint64_t>(left, blanks.size()));
            feed(reinterpret_cast<const unsigned char*>(blanks.data()), n, Z_NO_FLUSH);
            left -= n;
        }
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// RunLength data of literal runs.
std::string runLengthLiterals(const std::string& data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i += 128) {
        const std::string run = data.substr(i, 128);
        out += char(run.size() - 1) + run;
    }
    return out + "\x80";
}

// One page whose content is the stream data given with its filter.
std::string pageOfStream(const std::string& data, const std::string& filter)
{
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[2] = "<< /Type /Pages /Kids [100 0 R] /Count 1 >>";
    all[100] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 "
               "0 R >> >> /Contents 101 0 R >>";
    all[101] = "<< /Length " + std::to_string(data.size()) + " /Filter " + filter +
               " >>\nstream\n" + data + "\nendstream";
    return pdftest::assemblePdf(all);
}

TEST(PdfContentWindows, AStreamReadAWindowAtATimeGivesTheTextOfTheWholeStream)
{
    // Read a window at a time, a content stream gives the items it gives
    // decoded whole, whatever the windows' size: a window ends between
    // two tokens, never inside a string (parentheses and escapes in it), a
    // hex string, a TJ array, a property list, a comment or an inline
    // image's data (which hold bytes that look like all of those), nor
    // between an inline property list and its BDC (its ActualText is
    // kept); a window grows to hold such a piece longer than itself; and a
    // text object, an operand or a marked-content sequence goes on into
    // the next window. Flate and RunLength are read so.
    std::string block;
    for (int i = 0; i < 12; ++i) {
        const std::string y = std::to_string(780 - 60 * i);
        block += "BT /F1 10 Tf 72 " + y + " Td (one two  three) Tj ET\n";
        block += "BT /F1 10 Tf 90 " + y + " Td (p \\( ( n ) \\) x) Tj ET\n";
        block += "BT /F1 10 Tf 200 " + y + " Td <48 65 6C 6C 6F> Tj ET\n";
        block += "BT /F1 10 Tf 260 " + y + " Td [(wo) -250 (rd) 30 ( gap)] TJ ET\n";
        block +=
            "/Span << /ActualText (a c t) >> BDC BT /F1 10 Tf 320 " + y + " Td (x) Tj ET EMC\n";
        block += "% a comment ( with ) Tj [ inside\n";
        block += "q BI /W 4 /H 1 /BPC 8 /CS /G ID (Tj EI Q\n";
        block += "BT /F1 10 Tf 12 TL 380 " + y + " Td (line) ' (next) ' ET\n";
        block += "BT /F1 10 Tf 460 " + y + " Td\n(spans) Tj\n0 -20 Td (two\nlines) Tj\nET\n";
    }
    const struct {
        const char* name;
        std::string data, filter;
    } streams[] = {
        {"Flate", flatePieces({{block, 0}}), "/FlateDecode"},
        {"RunLength", runLengthLiterals(block), "/RunLengthDecode"},
    };
    auto shown = [](Doc& d) {
        std::vector<std::string> items;
        for (const Out& o : d.page(1))
            items.push_back(o.text + " " + std::to_string(int(o.x)) + "," +
                            std::to_string(int(o.y)));
        return items;
    };
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.name);
        const std::string file = pageOfStream(stream.data, stream.filter);
        Doc whole(file);
        ASSERT_EQ(whole.open, 0);
        whole.h->contentWindowBytes = 0;
        const std::vector<std::string> expected = shown(whole);
        ASSERT_EQ(expected.size(), size_t(12 * 11));
        // Windows of every size from 8 bytes end at most places a cut may
        // fall in the repeated block; the smaller ones are shorter than a
        // TJ array or a property list and its BDC, which a window grows to
        // hold whole.
        std::vector<int64_t> windows = {1009, 4099};
        for (int64_t window = 8; window <= 180; ++window)
            windows.push_back(window);
        for (const int64_t window : windows) {
            SCOPED_TRACE(window);
            Doc d(file);
            ASSERT_EQ(d.open, 0);
            d.h->contentWindowBytes = window;
            EXPECT_EQ(shown(d), expected);
        }
    }
}

TEST(PdfContentWindows, APageHoldsOneWindowOfALongContentStream)
{
    // A content stream of 40 MB (a line, blanks, a line) is never held
    // whole: no allocation of the page comes near its size, and both
    // lines come out. Past the stream's cap, it is cut there and the page
    // says so, as a stream decoded whole is.
    const std::string first = "BT /F1 12 Tf 72 700 Td (First) Tj ET\n";
    const std::string last = "BT /F1 12 Tf 72 600 Td (Last) Tj ET\n";
    {
        const std::string file =
            pageOfStream(flatePieces({{first, uint64_t(40) << 20}, {last, 0}}), "/FlateDecode");
        qftest::LargestAllocation largest;
        Doc d(file);
        ASSERT_EQ(d.open, 0);
        EXPECT_EQ(d.pageText(1), "FirstLast");
        EXPECT_LT(largest.bytes(), size_t(24) << 20);
    }
    Doc cut(pageOfStream(flatePieces({{first, uint64_t(kFtMaxStreamBytes)}, {last, 0}}),
                         "/FlateDecode"));
    ASSERT_EQ(cut.open, 0);
    cut.h->contentBudget = int64_t(1) << 40;
    ASSERT_EQ(cut.begin(1), 0);
    int caps = -1;
    EXPECT_EQ(Pdf_GetPageCaps(cut.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_STREAM_CUT);
    ASSERT_EQ(cut.items().size(), 1u);
    Pdf_PageEnd(cut.h);
}

// The items' texts of page 1 of a document of pages of the given streams.
std::vector<std::string> itemTexts(const std::vector<std::string>& contents, int64_t window = -1)
{
    Doc d(buildPdf({PageSpec{contents, ""}}));
    EXPECT_EQ(d.open, 0);
    if (window >= 0)
        d.h->contentWindowBytes = window;
    std::vector<std::string> texts;
    for (const Out& o : d.page(1))
        texts.push_back(o.text);
    return texts;
}

TEST(PdfContentTokens, ACommentRunsToItsLineEnd)
{
    // Whatever a comment holds, a parenthesis that would open a string
    // above all, it ends at its line end, in a text object, between them,
    // in a TJ array, glued to the token before it or at the end of a
    // stream; a percent sign in a string is text.
    const std::string first = "BT /F1 12 Tf 72 720 Td (First) Tj ET\n";
    const std::string second = "BT /F1 12 Tf 72 700 Td (Second) Tj ET\n";
    const struct {
        const char* name;
        std::vector<std::string> contents;
        std::vector<std::string> texts;
    } cases[] = {
        {"between text objects", {first + "% (note\n" + second}, {"First", "Second"}},
        {"CR line end", {first + "% (note\r" + second}, {"First", "Second"}},
        {"inside a text object",
         {"BT /F1 12 Tf 72 720 Td (First) Tj\n% (note\n0 -20 Td (Second) Tj ET"},
         {"First", "Second"}},
        {"glued to an operator",
         {"BT /F1 12 Tf 72 720 Td (First) Tj%(note\n0 -20 Td (Second) Tj ET"},
         {"First", "Second"}},
        {"inside a TJ array",
         {"BT /F1 12 Tf 72 720 Td [(First) % (note\n] TJ 0 -20 Td (Second) Tj ET"},
         {"First", "Second"}},
        {"a closing parenthesis", {first + "% note) Tj\n" + second}, {"First", "Second"}},
        {"at the end of a stream", {first + "% (note", second}, {"First", "Second"}},
        {"a percent sign in a string", {"BT /F1 12 Tf 72 720 Td (12% (x)) Tj ET"}, {"12% (x)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemTexts(c.contents), c.texts);
    }
    // In a TJ array the strings come out as they do without the comment.
    EXPECT_EQ(itemTexts({"BT /F1 12 Tf 72 720 Td [(Fir) -20 % (note ]\n(st)] TJ ET"}),
              itemTexts({"BT /F1 12 Tf 72 720 Td [(Fir) -20 (st)] TJ ET"}));
}

TEST(PdfContentTokens, LongTokensArePassedOver)
{
    // A hex string, a comment, a name or a number of 64 KB or more, in a
    // text object or outside one, is read past, and the page's text goes
    // on behind it; read a window at a time (the window grows to hold the
    // token whole), the stream gives the same. A hex string of that length
    // that is shown is text.
    const size_t k = size_t(70) << 10;
    const std::string first = "BT /F1 12 Tf 72 720 Td (First) Tj ET\n";
    const std::string second = "BT /F1 12 Tf 72 700 Td (Second) Tj ET\n";
    const std::string hex = "<" + std::string(k, 'a') + ">";
    const struct {
        const char* name;
        std::string token;
    } tokens[] = {
        {"hex string", hex + " pop"},
        {"comment", "%" + std::string(k, 'c')},
        {"name", "/" + std::string(k, 'n') + " pop"},
        {"number", std::string(k, '1') + " pop"},
    };
    for (const auto& t : tokens) {
        SCOPED_TRACE(t.name);
        const std::vector<std::string> two = {"First", "Second"};
        EXPECT_EQ(itemTexts({first + t.token + "\n" + second}), two);
        EXPECT_EQ(itemTexts({"BT /F1 12 Tf 72 720 Td (First) Tj\n" + t.token +
                             "\n0 -20 Td (Second) Tj ET"}),
                  two);
        Doc windowed(
            pageOfStream(flatePieces({{first + t.token + "\n" + second, 0}}), "/FlateDecode"));
        ASSERT_EQ(windowed.open, 0);
        windowed.h->contentWindowBytes = 4096;
        EXPECT_EQ(windowed.pageText(1), "FirstSecond");
    }
    const std::vector<std::string> shown =
        itemTexts({"BT /F1 12 Tf 72 720 Td <" + std::string(k, '4') + "> Tj ET\n" + second});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::string(k / 2, 'D'));
    EXPECT_EQ(shown[1], "Second");
}

// A document whose pages draw the Form XObject 20 (its stream the Flate
// data given) with the contents given, one stream a page.
std::string formPages(const pdftest::Bytes& form, const std::vector<std::string>& contents)
{
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[20] = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 "
              "0 R >> >> /Length " +
              std::to_string(form.size()) + " /Filter /FlateDecode >>\nstream\n" +
              std::string(form.begin(), form.end()) + "\nendstream";
    std::string kids;
    for (size_t p = 0; p < contents.size(); ++p) {
        const int page = 100 + int(p) * 10;
        kids += std::to_string(page) + " 0 R ";
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R >> /XObject << /Fm0 20 0 R >> >> /Contents " +
                    std::to_string(page + 1) + " 0 R >>";
        all[page + 1] = stream(contents[p]);
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdftest::assemblePdf(all);
}

// n uses of Fm0, each 30 units below the one before, then the text after.
std::string drawForm(int n, const std::string& after)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "1 0 0 1 0 -30 cm /Fm0 Do\n";
    return s + "BT /F1 12 Tf 72 400 Td (" + after + ") Tj ET";
}

TEST(PdfTextErrors, StreamThatDoesNotDecodeIsNotDecodedAgain)
{
    // A form whose stream inflates to most of the cap and then turns out
    // damaged (its check fails at its end), drawn three times on one page
    // and once on the next: its first use finds that it does not decode,
    // every later use of the document knows it without decoding.
    pdftest::Bytes bomb = pdftest::flateOf("BT /F1 12 Tf 72 700 Td (x) Tj ET\n", ' ',
                                           uint64_t(kFtMaxStreamBytes) - (1 << 20));
    bomb.back() ^= 0x5A;
    Doc d(formPages(bomb, {drawForm(3, "One"), drawForm(1, "Two")}));
    ASSERT_EQ(d.open, 0);
    EXPECT_EQ(d.pageText(1), "One");
    EXPECT_EQ(d.pageText(2), "Two");
    EXPECT_LE(d.h->decodedStreamBytes, kFtMaxStreamBytes + (1 << 20));
}

TEST(PdfTextErrors, PageStopsDecodingPastItsStreamBudget)
{
    // A form that decodes (to 180 MB, mostly blanks) drawn three times:
    // the third use would take the page past its budget of stream bytes,
    // so the form is read there up to what is left of it (its text comes
    // first) and the page goes on. The next page has a budget of its own,
    // and the form decodes there again.
    const pdftest::Bytes form =
        pdftest::flateOf("BT /F1 12 Tf 72 700 Td (x) Tj ET\n", ' ', uint64_t(180) << 20);
    Doc d(formPages(form, {drawForm(3, "One"), drawForm(1, "Two")}));
    ASSERT_EQ(d.open, 0);
    // The 360 MB of content run would pass the document's content budget
    // of a file this small: that budget is not the one looked at here.
    d.h->contentBudget = int64_t(1) << 40;
    EXPECT_EQ(d.pageText(1), "xxxOne");
    const int64_t firstPage = d.h->decodedStreamBytes;
    EXPECT_LE(firstPage, kPageStreamBytes);
    EXPECT_EQ(d.pageText(2), "xTwo");
    // The form once, and the page's own (unfiltered) content.
    EXPECT_EQ(d.h->decodedStreamBytes - firstPage,
              (int64_t(180) << 20) + int64_t(drawForm(1, "Two").size()));
}

TEST(PdfTextErrors, StreamPastThePageRoomIsACapThePageReports)
{
    // Under a room of 4,000 bytes a form that decodes to 8,192 is read up
    // to the room (its text comes first): the page says so through its
    // caps. A page that decodes within the room says nothing.
    const pdftest::Bytes form = pdftest::flateOf("BT /F1 12 Tf 72 700 Td (x) Tj ET\n", ' ', 8192);
    Options o;
    o.streamBudget = 4000;
    Doc d(formPages(form, {drawForm(1, "One"), "BT /F1 12 Tf 72 400 Td (Two) Tj ET"}), o);
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    int caps = -1;
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_STREAM_ROOM);
    ASSERT_EQ(d.items().size(), 2u);
    Pdf_PageEnd(d.h);
    ASSERT_EQ(d.begin(2), 0);
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, 0);
    Pdf_PageEnd(d.h);

    Doc roomy(formPages(form, {drawForm(1, "One")}));
    ASSERT_EQ(roomy.open, 0);
    ASSERT_EQ(roomy.begin(1), 0);
    EXPECT_EQ(Pdf_GetPageCaps(roomy.h, &caps), 0);
    EXPECT_EQ(caps, 0);
    EXPECT_EQ(roomy.items().size(), 2u);
}

TEST(PdfTextErrors, PageStopsPastItsItemBudget)
{
    // 300 strings of four codes, each in a text object of its own (page 1)
    // or all in one array (page 2), under a budget of 40 such items: the
    // page keeps the first 40 in order, ends its scan there (as the walk
    // limit ends it: the form drawn after the strings is not run), tells
    // the caller it was cut, and hands them out. Page 3 has a budget of
    // its own and is whole.
    std::string lines, array = "BT /F1 4 Tf 72 700 Td [";
    for (int i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "w%03d", i);
        lines += "BT /F1 10 Tf 72 " + std::to_string(780 - 2 * i) + " Td (" + name + ") Tj ET\n";
        array += std::string("(") + name + ") -300 ";
    }
    array += "] TJ ET\n";
    const std::string form = "BT /F1 10 Tf 72 100 Td (form) Tj ET";
    const pdftest::Bytes drawn = pdftest::flateOf(form, ' ', form.size());
    const std::string last = "BT /F1 10 Tf 72 700 Td (last) Tj (page) Tj ET /Fm0 Do";
    Doc d(formPages(drawn, {lines + "/Fm0 Do", array + "/Fm0 Do", last}));
    ASSERT_EQ(d.open, 0);
    Item four(fontIndexOf(d, "F1"), "w000");
    four.t.codeCount = 4;
    d.h->pageInfo.itemBudget = 40 * TextItemBytes(four.t);
    std::string first40;
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "w%03d", i);
        first40 += name;
    }
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(d.begin(page), PDF_PAGE_CUT);
        EXPECT_EQ(d.items().size(), 40u);
        EXPECT_LE(d.h->pageInfo.itemBytes, d.h->pageInfo.itemBudget);
        Pdf_PageEnd(d.h);
        d.expectBegin = PDF_PAGE_CUT;
        EXPECT_EQ(d.pageText(page), first40);
    }
    d.expectBegin = 0;
    EXPECT_EQ(d.pageText(3), "lastpageform");
}

TEST(PdfTextErrors, PageStopsPastItsCharacterBudget)
{
    // A font whose ToUnicode map sends A to eight characters. Page 1 shows
    // four lines of AAAA (32 characters each) under a budget of 80
    // characters: it keeps the first two lines, the third up to the code
    // that would pass the budget, nothing of the fourth, and tells the
    // caller it was cut. Page 2 has a budget of its own and is whole.
    const std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "1 beginbfchar <41> <00410042004300440045004600470048> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    std::string lines;
    for (int i = 0; i < 4; ++i)
        lines += "BT /F1 10 Tf 72 " + std::to_string(700 - 20 * i) + " Td (AAAA) Tj ET\n";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                             "<< /Font << /F1 5 0 R >> >> /Contents ";
    Doc d(pdftest::assemblePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, page + "7 0 R >>"},
        {4, page + "8 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>"},
        {6, stream(map)},
        {7, stream(lines)},
        {8, stream("BT /F1 10 Tf 72 700 Td (AAAA) Tj ET")},
    }));
    ASSERT_EQ(d.open, 0);
    d.h->pageInfo.textBudget = 80;
    std::string eighty;
    for (int i = 0; i < 10; ++i)
        eighty += "ABCDEFGH";
    d.expectBegin = PDF_PAGE_CUT;
    EXPECT_EQ(d.pageText(1), eighty);
    d.expectBegin = 0;
    EXPECT_EQ(d.pageText(2), eighty.substr(0, 32));
}

// A glyph whose ToUnicode text is several characters (the lam-alef
// ligature gives lam and alef): the item hands out how many UTF-16 units
// each of its glyphs gave, so that a reader reordering right-to-left text
// keeps them together; an item whose glyphs give one character each hands
// out none.
TEST(PdfText, GlyphUnitsOfAnItemWithALigature)
{
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "2 beginbfchar <41> <06440627> <42> <0633> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    Doc d(pdftest::assemblePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
            "<< /Font << /F1 4 0 R >> >> /Contents 6 0 R >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>"},
        {5, stream(map)},
        {6, stream("BT /F1 10 Tf 72 700 Td (BAB) Tj ET BT /F1 10 Tf 72 600 Td (BB) Tj ET")},
    }));
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    PageTD item;
    int index = 0;
    std::vector<std::vector<int>> units;
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
        if (item.kind == PAGEITEM_PAGE_END || item.kind == PAGEITEM_DOC_END)
            break;
        if (item.kind != PAGEITEM_TEXT)
            continue;
        std::vector<int> u;
        for (int g = 0; g < item.glyphCount; ++g)
            u.push_back(item.glyphUnits[g]);
        EXPECT_EQ(item.glyphUnits != nullptr, item.glyphCount > 0);
        units.push_back(u);
    }
    Pdf_PageEnd(d.h);
    EXPECT_EQ(units, (std::vector<std::vector<int>>{{1, 2, 1}, {}}));
}

TEST(PdfTextErrors, FieldAppearancesCountAgainstThePageCharacterBudget)
{
    // The font of PageStopsPastItsCharacterBudget (A gives eight
    // characters) and a budget of 80 characters. The page shows AAAA (32
    // characters) and a text field whose appearance shows a run of A: six
    // fit with the page's own text (80), seven do not (88), and eleven
    // (88) pass the budget in the appearance's own run. The page keeps its
    // text; a field that does not fit is left out, and the page says it
    // was cut. The appearance's text never holds more than the budget.
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "1 beginbfchar <41> <00410042004300440045004600470048> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const struct {
        int shown;
        size_t fields;
        int begin;
        size_t appearance;
    } cases[] = {{6, 1, 0, 48}, {7, 0, PDF_PAGE_CUT, 56}, {11, 0, PDF_PAGE_CUT, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string ap =
            "BT /F1 10 Tf 2 5 Td (" + std::string(size_t(c.shown), 'A') + ") Tj ET";
        Options o;
        o.textBudget = 80;
        Doc d(pdftest::assemblePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R] >> >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 5 0 R >> >> /Contents 7 0 R /Annots [9 0 R] >>"},
                  {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>"},
                  {6, stream(map)},
                  {7, stream("BT /F1 10 Tf 72 700 Td (AAAA) Tj ET")},
                  {9, "<< /FT /Tx /T (f) /Type /Annot /Subtype /Widget /Rect [72 600 300 620] "
                      "/P 3 0 R /AP << /N 10 0 R >> >>"},
                  {10, "<< /Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font "
                       "<< /F1 5 0 R >> >> /Length " +
                           std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream"},
              }),
              o);
        ASSERT_EQ(d.open, 0);
        ASSERT_EQ(d.h->acroForm.fields.size(), 1u);
        const AcroTextTD* field = d.h->acroForm.fields[0].text;
        ASSERT_TRUE(field);
        ASSERT_EQ(field->kids.size(), 1u);
        EXPECT_EQ(size_t(std::max(field->kids[0].attr.appearanceTextLength, 0)), c.appearance);
        EXPECT_EQ(d.begin(1), c.begin);
        EXPECT_EQ(d.h->pageInfo.formIndex.size(), c.fields);
        std::string own;
        for (const TxtTD* t : d.items())
            own.append(reinterpret_cast<const char*>(t->codes.data), size_t(t->codes.length));
        EXPECT_EQ(own, "ABCDEFGHABCDEFGHABCDEFGHABCDEFGH");
        Pdf_PageEnd(d.h);
    }
}

TEST(PdfTextErrors, ActualTextCountsAgainstThePageCharacterBudget)
{
    // Under a budget of 80 characters a page shows 60 letters, then a
    // marked-content sequence whose ActualText is 30 letters, then more
    // text: the sequence keeps the 20 that fit, nothing comes after it, and
    // the page says it was cut. Without the budget the page is whole.
    const std::string sixty(60, 'x');
    std::string thirty = "<FEFF";
    for (int i = 0; i < 30; ++i)
        thirty += "0061";
    thirty += ">";
    const std::string content = "BT /F1 10 Tf 72 700 Td (" + sixty + ") Tj /Span <</ActualText " +
                                thirty + ">> BDC (b) Tj EMC (after) Tj ET";
    for (const int64_t budget : {int64_t(80), int64_t(-1)}) {
        SCOPED_TRACE(budget);
        Options o;
        o.textBudget = budget;
        Doc d(onePage(content), o);
        ASSERT_EQ(d.open, 0);
        d.expectBegin = budget < 0 ? 0 : PDF_PAGE_CUT;
        EXPECT_EQ(d.pageText(1), budget < 0 ? sixty + std::string(30, 'a') + "after"
                                            : sixty + std::string(20, 'a'));
    }
}

TEST(PdfTextErrors, DocumentStopsPastItsContentBudget)
{
    // Four pages, each a line of text, 1,000 bytes of path operators and
    // another line, under a content budget of two and a half pages: pages 1
    // and 2 are whole, page 3 stops inside its paths with its first line
    // and says that the document's budget is spent, and page 4 gives
    // nothing (its annotation neither) and says the same.
    std::string paths;
    while (paths.size() < 1000)
        paths += "10 20 m 30 40 l 50 60 70 80 90 100 c h S\n";
    std::vector<PageSpec> pages;
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        pages.push_back({{"BT /F1 10 Tf 72 700 Td (P" + n + ") Tj ET\n" + paths +
                          "BT /F1 10 Tf 72 600 Td (Q" + n + ") Tj ET\n"},
                         i == 4 ? "/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] "
                                  "/Contents (note) >>]"
                                : ""});
    }
    const int64_t pageBytes = int64_t(pages[0].contents[0].size());
    Doc d(buildPdf(pages));
    ASSERT_EQ(d.open, 0);
    d.h->contentBudget = 2 * pageBytes + pageBytes / 2;
    EXPECT_EQ(d.pageText(1), "P1Q1");
    EXPECT_EQ(d.pageText(2), "P2Q2");
    d.expectBegin = PDF_DOC_CUT;
    EXPECT_EQ(d.pageText(3), "P3");
    EXPECT_TRUE(d.page(4).empty());
}

TEST(PdfTextErrors, DocumentStopsPastItsTextBudget)
{
    // The pages of a document give at most 25 characters a byte of its
    // file between them, and never fewer than 16,777,216. Six pages share
    // one content stream of 100 glyphs, each standing for a property list's
    // ActualText of 60,000 letters (6,000,000 a page), and an object no page
    // uses makes the file 700,000 bytes long: the budget is 25 times the
    // file. Pages 1 and 2 are whole, page 3 keeps the rest of the budget
    // (its last glyph cut inside its text) and says that the document's
    // budget is spent, and page 4 gives nothing and says the same.
    const std::string actual(60000, 'A');
    std::string content = "BT /F1 12 Tf 72 750 Td\n";
    for (int i = 0; i < 100; ++i)
        content += "/Span /P1 BDC (a) Tj EMC 0 -7 Td\n";
    content += "ET\n";
    std::map<int, std::string> all = kFonts;
    std::string kids;
    for (int i = 0; i < 6; ++i) {
        kids += std::to_string(100 + i) + " 0 R ";
        all[100 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 11 0 R "
                       "/Resources << /Font << /F1 5 0 R >> /Properties << /P1 12 0 R >> >> >>";
    }
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>";
    all[11] = stream(content);
    all[12] = "<< /ActualText (" + actual + ") >>";
    std::string file;
    // The padding's own length is written in the file too.
    for (int64_t pad = 0; file.size() != 700000;) {
        all[13] = stream(std::string(size_t(pad), '%'));
        file = pdftest::assemblePdf(all);
        ASSERT_LT(file.size(), 700000u + 8);
        pad += 700000 - int64_t(file.size());
    }
    const int64_t budget = std::max<int64_t>(16777216, 25 * int64_t(file.size()));
    ASSERT_GT(budget, 2 * 6000000);
    ASSERT_LT(budget, 3 * 6000000);
    Doc d(file);
    ASSERT_EQ(d.open, 0);
    auto letters = [](const std::string& text) {
        return int64_t(std::count(text.begin(), text.end(), 'A'));
    };
    EXPECT_EQ(letters(d.pageText(1)), 6000000);
    EXPECT_EQ(letters(d.pageText(2)), 6000000);
    d.expectBegin = PDF_DOC_TEXT_CUT;
    EXPECT_EQ(letters(d.pageText(3)), budget - 2 * 6000000);
    EXPECT_TRUE(d.page(4).empty());
    EXPECT_EQ(d.h->docTextGiven, budget);
}

TEST(PdfTextErrors, GraphicsStateNestingIsCapped)
{
    // 100,000 q deep, each level a copy of the state: the stack stops
    // growing at its cap, a q past it is ignored with its matching Q (so a
    // cm between them stays until the Q of the level below the cap), and
    // the levels below the cap come back as they were. The page is whole
    // and says that it met the cap; a page nested within the cap does not.
    const int kDeep = 100000;
    std::string deep;
    for (int i = 0; i < kDeep; ++i)
        deep += "q ";
    deep += "1 0 0 1 100 0 cm\n";
    for (int i = 0; i < kDeep; ++i)
        deep += "Q ";
    const std::string atCap = std::string("q\n") + "1 0 0 1 5 0 cm " + [] {
        std::string s;
        for (int i = 0; i < PDF_MAX_STATE_DEPTH; ++i)
            s += "q ";
        s += "1 0 0 1 7 0 cm Q BT /F1 10 Tf 72 500 Td (capped) Tj ET";
        for (int i = 0; i < PDF_MAX_STATE_DEPTH; ++i)
            s += " Q";
        return s;
    }() + "\nQ\n";
    const std::string text = "BT /F1 10 Tf 72 700 Td (after) Tj ET";
    Doc d(buildPdf({PageSpec{{"1 0 0 1 10 0 cm\n" + deep + "\n" + text}, ""},
                    PageSpec{{"1 0 0 1 10 0 cm\n" + atCap + text}, ""},
                    PageSpec{{"q q q 1 0 0 1 3 0 cm Q Q Q\n" + text}, ""}}));
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    EXPECT_LE(d.h->pageInfo.grpStack.states.size(), size_t(PDF_MAX_STATE_DEPTH) + 1);
    EXPECT_EQ(d.h->pageInfo.grpStack.pos, 0);
    int caps = -1;
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, PDF_CAP_STATE_NESTING);
    ASSERT_EQ(d.items().size(), 1u);
    EXPECT_FLOAT_EQ(d.items()[0]->prop.x, 82);
    Pdf_PageEnd(d.h);

    // The cap's last level draws capped text 12 units right (5 + 7), as
    // the cm after the ignored q stays until the Q below it.
    const std::vector<Out> two = d.page(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "capped");
    EXPECT_FLOAT_EQ(two[0].x, 10 + 5 + 7 + 72);
    EXPECT_EQ(two[1].text, "after");
    EXPECT_FLOAT_EQ(two[1].x, 82);
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, 0); // the page has ended: nothing is left to report

    ASSERT_EQ(d.begin(3), 0);
    EXPECT_EQ(Pdf_GetPageCaps(d.h, &caps), 0);
    EXPECT_EQ(caps, 0);
    ASSERT_EQ(d.items().size(), 1u);
    EXPECT_FLOAT_EQ(d.items()[0]->prop.x, 72);
    Pdf_PageEnd(d.h);
}

// A document whose pages draw the forms Fm0 (20) and Fm1 (21) with the
// contents given; each form may draw either.
std::string twoFormPages(const std::string& fm0, const std::string& fm1,
                         const std::vector<std::string>& contents)
{
    std::map<int, std::string> all = kFonts;
    const std::string resources =
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm0 20 0 R /Fm1 21 0 R >> >>";
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string formDict = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources;
    all[20] = formDict + " /Length " + std::to_string(fm0.size()) + " >>\nstream\n" + fm0 +
              "\nendstream";
    all[21] = formDict + " /Length " + std::to_string(fm1.size()) + " >>\nstream\n" + fm1 +
              "\nendstream";
    std::string kids;
    for (size_t p = 0; p < contents.size(); ++p) {
        const int page = 100 + int(p) * 10;
        kids += std::to_string(page) + " 0 R ";
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources +
                    " /Contents " + std::to_string(page + 1) + " 0 R >>";
        all[page + 1] = stream(contents[p]);
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdftest::assemblePdf(all);
}

TEST(PdfTextErrors, FormsDrawnOnEveryPage)
{
    // Eight pages, each drawing a form of 2,000 bytes and then its own
    // line Pn. A form that only draws paths cannot add text: under a
    // content budget of the pages and two and a half such forms every page
    // is whole. A form that shows text, itself or through the form it
    // draws, shows it on every page, wherever it is first drawn from.
    std::string paths;
    while (paths.size() < 2000)
        paths += "10 20 m 30 40 l 50 60 70 80 90 100 c h S\n";
    const std::string inner = "BT /F1 10 Tf 72 100 Td (in) Tj ET\n";
    const struct {
        const char* name;
        std::string fm0, fm1;
        std::string firstPage; // the form page 1 draws (the others draw Fm0)
        bool lowBudget;
        const char* formText; // on every page, drawn before the page's line
    } cases[] = {
        {"paths only", paths, "", "Fm0", true, ""},
        {"text, then paths", inner + paths, "", "Fm0", false, "in"},
        {"paths, then a form with text", paths + "/Fm1 Do\n", inner, "Fm0", false, "in"},
        {"paths, then a form drawn first from the other", paths + "/Fm1 Do\n", inner + "/Fm0 Do\n",
         "Fm1", false, "in"},
        // A text object that shows no glyph adds no text either.
        {"an empty text object, then paths", "BT ET\n" + paths, "", "Fm0", true, ""},
        {"a text object without a show, then paths", "BT /F1 10 Tf 72 100 Td ET\n" + paths, "",
         "Fm0", true, ""},
        {"paths, then a form with an empty text object", paths + "/Fm1 Do\n", "BT ET\n", "Fm0",
         true, ""},
    };
    const int kPages = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> contents;
        int64_t pageBytes = 0;
        for (int i = 1; i <= kPages; ++i) {
            contents.push_back("/" + std::string(i == 1 ? c.firstPage : "Fm0") +
                               " Do BT /F1 12 Tf 72 400 Td (P" + std::to_string(i) + ") Tj ET");
            pageBytes += int64_t(contents.back().size()) + 1;
        }
        Doc d(twoFormPages(c.fm0, c.fm1, contents));
        ASSERT_EQ(d.open, 0);
        const int64_t budget = pageBytes + 5 * int64_t(paths.size()) / 2;
        if (c.lowBudget)
            d.h->contentBudget = budget;
        for (int i = 1; i <= kPages; ++i)
            EXPECT_EQ(d.pageText(i), c.formText + ("P" + std::to_string(i))) << i;
        if (c.lowBudget)
            EXPECT_LE(d.h->contentScanned, budget);
        else
            EXPECT_GT(d.h->contentScanned, kPages * int64_t(paths.size()));
    }
}

TEST(PdfTextErrors, FormDictionariesAreReadOncePerDocument)
{
    // A form naming 2,000 XObjects (written in its dictionary, or in a
    // resource dictionary of its own that a second form shares) is drawn
    // 50 times on each of four pages. Its names are read once for the
    // document, and that reading counts against the content budget once:
    // the form's dictionary bytes, or so much per name of a shared one.
    const int kNames = 2000, kDraws = 50, kPages = 4;
    std::string names;
    for (int i = 0; i < kNames; ++i)
        names += "/Im" + std::to_string(i) + " 30 0 R ";
    const std::string body = "BT /F1 10 Tf 72 100 Td (in) Tj ET /Im7 Do\n";
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared resource dictionary" : "resources in the form");
        std::map<int, std::string> all = kFonts;
        all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        const std::string resources = "<< /Font << /F1 5 0 R >> /XObject << " + names + ">> >>";
        all[29] = resources;
        const std::string formDict = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                     "/Resources " +
                                     (shared ? std::string("29 0 R") : resources) + " /Length " +
                                     std::to_string(body.size()) + " >>";
        all[20] = formDict + "\nstream\n" + body + "\nendstream";
        all[21] = formDict + "\nstream\n" + body + "\nendstream";
        all[30] = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceGray /Length 1 >>\nstream\n\x7f\nendstream";
        std::string kids, draws, expected;
        for (int i = 0; i < kDraws; ++i) {
            draws += std::string(i % 2 ? "/Fm1" : "/Fm0") + " Do\n";
            expected += "in";
        }
        int64_t pageBytes = 0;
        for (int p = 0; p < kPages; ++p) {
            const int page = 100 + p * 10;
            kids += std::to_string(page) + " 0 R ";
            all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                        "<< /F1 5 0 R >> /XObject << /Fm0 20 0 R /Fm1 21 0 R >> >> /Contents " +
                        std::to_string(page + 1) + " 0 R >>";
            all[page + 1] = stream(draws);
            pageBytes += int64_t(draws.size()) + 1;
        }
        all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
        Doc d(pdftest::assemblePdf(all));
        ASSERT_EQ(d.open, 0);
        for (int p = 1; p <= kPages; ++p)
            EXPECT_EQ(d.pageText(p), expected) << p;
        // Each shared dictionary once, each form's own once per form.
        EXPECT_LE(d.h->resourceEntries, int64_t(shared ? 1 : 2) * kNames + 2 * kPages);
        const int64_t runs = int64_t(kPages) * kDraws * (int64_t(body.size()) + 1);
        const int64_t dicts =
            shared ? 2 * int64_t(formDict.size()) + 16 * kNames : 2 * int64_t(formDict.size());
        EXPECT_GE(d.h->contentScanned, pageBytes + runs + dicts - 200);
        EXPECT_LE(d.h->contentScanned, pageBytes + runs + dicts + 200);
    }
}

// A chain of forms (objects 40 on) drawn by pages that each draw draw and
// then their own line Pn. Form k draws form k + 1 as /Nk+1; a chain
// without resources finds the names, as the font F1, through the page.
// Every page names X a form of paths (30) and T a form showing "x" (31);
// even pages name X the form showing "x".
std::string formChainPages(int pages, const std::vector<std::string>& bodies, bool ownResources,
                           const std::string& draw)
{
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    auto form = [](const std::string& resources, const std::string& body) {
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources + " /Length " +
               std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
    };
    all[30] = form("/Resources << >>", "10 20 m 30 40 l S");
    all[31] = form("/Resources << /Font << /F1 5 0 R >> >>", "BT /F1 10 Tf 72 100 Td (x) Tj ET");
    std::string names;
    for (size_t k = 0; k < bodies.size(); ++k) {
        const std::string next = std::to_string(41 + int(k));
        names += "/N" + next + " " + next + " 0 R ";
        all[40 + int(k)] =
            form(ownResources ? "/Resources << /Font << /F1 5 0 R >> /XObject << /N" + next + " " +
                                    next + " 0 R >> >>"
                              : "",
                 bodies[k]);
    }
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        const int page = 100 + p * 2;
        kids += std::to_string(page) + " 0 R ";
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R >> /XObject << /N40 40 0 R /T 31 0 R /X " +
                    std::string(p % 2 ? "31" : "30") + " 0 R " + names + ">> >> /Contents " +
                    std::to_string(page + 1) + " 0 R >>";
        all[page + 1] =
            stream(draw + " BT /F1 12 Tf 72 400 Td (P" + std::to_string(p + 1) + ") Tj ET");
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return pdftest::assemblePdf(all);
}

TEST(PdfTextErrors, FormChainsPastTheNestingLimit)
{
    // Chains of forms deeper than the forms nested on the call stack, the
    // deeper ones run from the queue. A chain whose forms show no glyph is
    // known to show nothing once its first page is read: the second page
    // runs the chain's first form alone (a form is known text-free once a
    // run of it ran no form but known ones), later pages none, and a
    // document of 50 such pages interprets no more than one of a page plus
    // the pages' own lines. A chain that shows a glyph anywhere down it
    // shows it on every page, each time its form runs: the tenth form runs
    // once for each draw of the chain above it and each run of it runs the
    // queued forms below it once (a form met again among the ten last run
    // from the queue is not run again).
    const std::string empty = "BT ET";
    const std::string glyph = "BT /F1 10 Tf 72 100 Td (x) Tj ET";
    auto chain = [](int levels, int draws, int glyphAt, const std::string& shows,
                    const std::string& last) {
        std::vector<std::string> bodies;
        for (int k = 0; k < levels; ++k) {
            std::string body = k == glyphAt ? shows + " " : "";
            for (int i = 0; k + 1 < levels && i < draws; ++i)
                body += "/N" + std::to_string(41 + k) + " Do ";
            if (k + 1 == levels)
                body += last;
            bodies.push_back(body);
        }
        return bodies;
    };
    const struct {
        const char* name;
        std::vector<std::string> bodies;
        bool ownResources;
        std::string draw;
        int glyphsOdd, glyphsEven; // on each odd and even page
        int laterRuns;             // form runs of each page after the second; -1: not counted
    } cases[] = {
        {"13 forms drawing the next twice, the last an empty text object",
         chain(13, 2, -1, "", empty), true, "/N40 Do", 0, 0, 0},
        {"24 forms drawing the next twice, each with an empty text object",
         chain(24, 2, -1, "", "BT ET"), true, "/N40 Do", 0, 0, 0},
        {"40 forms drawing the next three times", chain(40, 3, -1, "", empty), true, "/N40 Do", 0,
         0, 0},
        {"13 forms drawing the next twice, the last showing a glyph", chain(13, 2, -1, "", glyph),
         true, "/N40 Do", 512, 512, -1},
        {"13 forms drawing the next twice, the twelfth showing a glyph",
         chain(13, 2, 11, glyph, empty), true, "/N40 Do", 512, 512, -1},
        {"24 forms drawing the next once, the last showing a glyph", chain(24, 1, -1, "", glyph),
         true, "/N40 Do", 1, 1, -1},
        {"24 forms drawing the next once, the fifteenth showing a glyph",
         chain(24, 1, 14, glyph, empty), true, "/N40 Do", 1, 1, -1},
        // The names a chain without resources uses are its page's: X shows
        // the glyph on even pages only.
        {"12 forms without resources drawing the next twice, the last drawing X",
         chain(12, 2, -1, "", "/X Do"), false, "/N40 Do", 0, 512, -1},
        // The last name the chain's run leaves is what a Do without one
        // draws after it: T, on every page.
        {"13 forms drawing the next twice, the last ending with the name T",
         chain(13, 2, -1, "", "BT ET /T"), true, "/N40 Do BT ET Do", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool counted = c.laterRuns >= 0;
        const int kPages = counted ? 50 : 6;
        int64_t onePage = 0;
        {
            Doc d(formChainPages(1, c.bodies, c.ownResources, c.draw));
            ASSERT_EQ(d.open, 0);
            ASSERT_EQ(d.begin(1), 0);
            EXPECT_GE(d.h->pageInfo.formRuns, int32_t(c.bodies.size()));
            Pdf_PageEnd(d.h);
            onePage = d.h->contentScanned;
        }
        Doc d(formChainPages(kPages, c.bodies, c.ownResources, c.draw));
        ASSERT_EQ(d.open, 0);
        int64_t lines = 0;
        for (int p = 1; p <= kPages; ++p) {
            SCOPED_TRACE(p);
            const std::string line = "P" + std::to_string(p);
            const std::string text = d.pageText(p);
            if (counted && p > 1) {
                EXPECT_LE(d.h->pageInfo.formRuns, c.laterRuns + (p == 2 ? 1 : 0));
            }
            ASSERT_GE(text.size(), line.size());
            EXPECT_EQ(text.substr(text.size() - line.size()), line);
            const auto shown = std::count(text.begin(), text.end(), 'x');
            EXPECT_EQ(shown, p % 2 ? c.glyphsOdd : c.glyphsEven);
            lines += int64_t(c.draw.size() +
                             std::string(" BT /F1 12 Tf 72 400 Td () Tj ET").size() + line.size()) +
                     1;
        }
        if (c.laterRuns == 0) {
            EXPECT_LE(d.h->contentScanned, onePage + lines);
        }
    }
}

TEST(PdfTextErrors, FanOutOfFormsShowingTextEndsAtTheRunBudget)
{
    // Ten levels of forms that each draw the next four times, the last
    // showing text: each run shows text, none is known text-free, and the
    // page stops running forms at its budget of form runs.
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[2] = "<< /Type /Pages /Kids [10 0 R] /Count 1 >>";
    all[10] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /N "
              "40 0 R >> >> /Contents 11 0 R >>";
    all[11] = stream("/N Do");
    for (int k = 0; k < 10; ++k) {
        const std::string body =
            k < 9 ? "/N Do /N Do /N Do /N Do" : "BT /F1 10 Tf 72 100 Td (x) Tj ET";
        all[40 + k] = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << "
                      "/F1 5 0 R >> /XObject << /N " +
                      std::to_string(41 + k) + " 0 R >> >> /Length " + std::to_string(body.size()) +
                      " >>\nstream\n" + body + "\nendstream";
    }
    Doc d(pdftest::assemblePdf(all));
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    EXPECT_EQ(d.h->pageInfo.formRuns, kMaxFormRuns);
    EXPECT_EQ(d.h->pageInfo.scanDepth, 0);
    EXPECT_FALSE(d.items().empty());
    Pdf_PageEnd(d.h);
}

TEST(PdfTextErrors, FormsWithoutResourcesUseTheirDrawers)
{
    // Forms B and C have no resources of their own: B shows text in the
    // font its drawer names F1, C draws what its drawer names X, a form
    // of paths on page 2 and a form of text on page 4. C is drawn twice
    // on page 2, where it adds no text; on page 4 it does.
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    auto form = [](const std::string& extra, const std::string& body) {
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + extra + " /Length " +
               std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
    };
    all[20] = form("", "BT /F1 12 Tf 72 500 Td (TEXT OF FORM B) Tj ET");
    all[21] = form("", "/X Do");
    all[22] = form("/Resources << >>", "10 20 m 30 40 l S");
    // D has no resources and names nothing: it shows no text wherever it
    // is drawn, and is run once.
    std::string paths;
    while (paths.size() < 2000)
        paths += "10 20 m 30 40 l 50 60 70 80 90 100 c h S\n";
    all[24] = form("", "BT ET\n" + paths);
    all[23] = form("/Resources << /Font << /F1 5 0 R >> >>",
                   "BT /F1 10 Tf 72 300 Td (X ON PAGE 4) Tj ET");
    const char* contents[] = {
        "/FmD Do BT /F1 12 Tf 72 700 Td (One) Tj ET",
        "/FmD Do /FmB Do /FmC Do /FmC Do BT /F1 12 Tf 72 700 Td (Two) Tj ET",
        "/FmD Do BT /F1 12 Tf 72 700 Td (Three) Tj ET",
        "/FmD Do /FmB Do /FmC Do BT /F1 12 Tf 72 700 Td (Four) Tj ET",
    };
    std::string kids;
    for (int p = 0; p < 4; ++p) {
        const int page = 100 + p * 10;
        kids += std::to_string(page) + " 0 R ";
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R >> /XObject << /FmB 20 0 R /FmC 21 0 R /FmD 24 0 R /X " +
                    std::string(p == 3 ? "23" : "22") + " 0 R >> >> /Contents " +
                    std::to_string(page + 1) + " 0 R >>";
        all[page + 1] = stream(contents[p]);
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>";
    Doc d(pdftest::assemblePdf(all));
    ASSERT_EQ(d.open, 0);
    EXPECT_EQ(d.pageText(1), "One");
    EXPECT_EQ(d.pageText(2), "TEXT OF FORM BTwo");
    EXPECT_EQ(d.pageText(3), "Three");
    EXPECT_EQ(d.pageText(4), "TEXT OF FORM BX ON PAGE 4Four");
    EXPECT_LT(d.h->contentScanned, 2 * int64_t(paths.size()));
}

TEST(PdfTextErrors, SharedStreamsWithoutTextRunOnce)
{
    // Eight pages whose /Contents are a stream of 2,000 bytes shared by all
    // and a line Pn of the page's own, in either order. A shared stream
    // that shows no glyph and leaves the state as it found it is run once:
    // under a content budget of the pages' lines and two and a half shared
    // streams every page is whole. One that changes what the line is drawn
    // with (the font, the matrix) runs on every page, whatever the budget.
    std::string paths;
    while (paths.size() < 2000)
        paths += "10 20 m 30 40 l 50 60 70 80 90 100 c h S\n";
    const std::string line = "BT /F1 12 Tf 72 400 Td (P%) Tj ET";
    const struct {
        const char* name;
        std::string shared, own;
        bool sharedFirst;
        bool runsOnce;
        float x; // where each page's line is drawn
    } cases[] = {
        {"paths, first", paths, line, true, true, 72},
        {"paths, last", paths, line, false, true, 72},
        {"paths and an empty text object in a saved state",
         "q 2 0 0 2 0 0 cm /F1 9 Tf\n" + paths + "BT /F1 10 Tf ET Q\n", line, true, true, 72},
        {"paths, then the font of the line", paths + "/F1 12 Tf\n", "BT 72 400 Td (P%) Tj ET", true,
         false, 72},
        {"paths, then a move of the line", paths + "1 0 0 1 50 0 cm\n", line, true, false, 122},
        {"paths, then an operand of the line's stream", paths + "1 0 0 1 50 0\n", "cm " + line,
         true, false, 122},
        {"paths drawing an image", paths + "/Im0 Do\n", line, true, false, 72},
    };
    const int kPages = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> all = kFonts;
        all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        all[20] = stream(c.shared);
        all[21] = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceGray /Length 1 >>\nstream\n\x7f\nendstream";
        std::string kids;
        int64_t pageBytes = 0;
        for (int p = 0; p < kPages; ++p) {
            const int page = 100 + p * 10;
            kids += std::to_string(page) + " 0 R ";
            std::string own = c.own;
            own.replace(own.find('%'), 1, std::to_string(p + 1));
            all[page + 1] = stream(own);
            pageBytes += int64_t(own.size()) + 1;
            const std::string refs = c.sharedFirst ? "20 0 R " + std::to_string(page + 1) + " 0 R"
                                                   : std::to_string(page + 1) + " 0 R 20 0 R";
            all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                        "<< /F1 5 0 R >> /XObject << /Im0 21 0 R >> >> /Contents [" +
                        refs + "] >>";
        }
        all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
        Doc d(pdftest::assemblePdf(all));
        ASSERT_EQ(d.open, 0);
        const int64_t budget = pageBytes + 5 * int64_t(c.shared.size()) / 2;
        if (c.runsOnce)
            d.h->contentBudget = budget;
        for (int p = 1; p <= kPages; ++p) {
            const std::vector<Out> items = d.page(p);
            ASSERT_EQ(items.size(), 1u) << p;
            EXPECT_EQ(items[0].text, "P" + std::to_string(p));
            EXPECT_FLOAT_EQ(items[0].x, c.x) << p;
        }
        if (c.runsOnce)
            EXPECT_LE(d.h->contentScanned, budget);
        else
            EXPECT_GT(d.h->contentScanned, kPages * int64_t(c.shared.size()));
    }
}

TEST(PdfTextErrors, SharedStreamsRunWhereTheirEffectDependsOnTheState)
{
    // Pages whose /Contents are a head of their own, one stream all pages
    // share (2,000 bytes of paths behind its operators) and a line of
    // their own. The shared stream shows no glyph, and on page 1 leaves
    // the state as it found it. Where what it does depends on what it
    // meets, it still runs on the pages after: a font it sets replaces the
    // one a head set (F5 reads the codes d e f as x y z), and a sequence it
    // opens gives the next stream's glyph its ActualText. Page 3 meets it
    // as page 1 did and passes over it.
    std::string paths;
    while (paths.size() < 2000)
        paths += "10 20 m 30 40 l 50 60 70 80 90 100 c h S\n";
    const struct {
        const char* name;
        std::string heads[3];
        std::string shared, own;
        const char* text;
        bool thirdRuns;
    } cases[] = {
        {"a font set inside a text object",
         {"BT /F1 12 Tf ET", "BT /F5 12 Tf ET", "BT /F1 12 Tf ET"},
         "BT /F1 12 Tf ET\n" + paths,
         "BT 72 400 Td (def) Tj ET",
         "def",
         false},
        {"a font set outside text objects",
         {"/F1 12 Tf\n", "/F5 12 Tf\n", "/F1 12 Tf\n"},
         "/F1 12 Tf\n" + paths,
         "BT 72 400 Td (def) Tj ET",
         "def",
         false},
        {"a sequence closed by the next stream",
         {"", "", ""},
         "/Span <</ActualText (ABC)>> BDC\n" + paths,
         "BT /F1 12 Tf 72 400 Td (x) Tj ET EMC",
         "ABC",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> all = kFonts;
        all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        all[10] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type "
                  "/Encoding /Differences [100 /x /y /z] >> >>";
        all[20] = stream(c.shared);
        std::string kids;
        for (int p = 0; p < 3; ++p) {
            const int page = 100 + p * 10;
            kids += std::to_string(page) + " 0 R ";
            all[page + 1] = stream(c.heads[p]);
            all[page + 2] = stream(c.own);
            all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                        "<< /F1 5 0 R /F5 10 0 R >> >> /Contents [" +
                        std::to_string(page + 1) + " 0 R 20 0 R " + std::to_string(page + 2) +
                        " 0 R] >>";
        }
        all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
        Doc d(pdftest::assemblePdf(all));
        ASSERT_EQ(d.open, 0);
        for (int p = 1; p <= 3; ++p) {
            const int64_t before = d.h->contentScanned;
            EXPECT_EQ(d.pageText(p), c.text) << p;
            const bool ran = d.h->contentScanned - before > int64_t(paths.size());
            EXPECT_EQ(ran, p < 3 || c.thirdRuns) << p;
        }
    }
}

// ---- marked content ------------------------------------------------------------------

// Pages (objects 100 on) of the given contents and resources; the Pages
// node has resources of its own (F1, and /MC0 with the ActualText "Tree")
// for the pages given none. Fm0 is a form whose dictionary holds formExtra,
// Fm1 a form without resources; both draw formContent. Objects 30 on are
// the list given.
std::string markedPages(const std::vector<std::pair<std::string, std::string>>& pages,
                        const std::string& formExtra, const std::string& formContent,
                        const std::vector<std::string>& objects = {})
{
    std::map<int, std::string> all = kFonts;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[20] = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + formExtra + " /Length " +
              std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream";
    all[21] = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Length " +
              std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream";
    for (size_t i = 0; i < objects.size(); ++i)
        all[30 + int(i)] = objects[i];
    std::string kids;
    for (size_t p = 0; p < pages.size(); ++p) {
        const int page = 100 + int(p) * 10;
        kids += std::to_string(page) + " 0 R ";
        all[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pages[p].second +
                    " /Contents " + std::to_string(page + 1) + " 0 R >>";
        all[page + 1] = stream(pages[p].first);
    }
    all[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
             " /Resources << /Font << /F1 5 0 R >> /Properties << /MC0 << /ActualText (Tree) >> "
             ">> >> >>";
    return pdftest::assemblePdf(all);
}

std::string resourcesWith(const std::string& properties)
{
    return "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm0 20 0 R /Fm1 21 0 R >> " +
           properties + " >>";
}

TEST(PdfMarkedContent, NamesResolveThroughTheResourcesOfWhatIsDrawn)
{
    // Each page marks a glyph with /MC0. Its ActualText is what the
    // resources of the page (or the form) drawing the glyph give the name:
    // none (the glyph's own text) when they do not define it, whatever
    // another page defines; the page tree's for a page without resources;
    // a form with resources of its own uses those, a form without them its
    // drawer's. Pages 8 and 9 share one resource dictionary, read for page
    // 8 only.
    const std::string glyph = "BT /F1 12 Tf 72 700 Td /Span /MC0 BDC (x) Tj EMC ET\n";
    const std::string one = "/Properties << /MC0 << /ActualText (One) >> >>";
    const std::vector<std::pair<std::string, std::string>> pages = {
        {glyph, resourcesWith(one)},
        {glyph, resourcesWith("")},
        {glyph, resourcesWith("/Properties 31 0 R")},
        {glyph, ""},
        {glyph + "/Fm0 Do", resourcesWith(one)},
        {glyph + "/Fm1 Do", resourcesWith(one)},
        {glyph, resourcesWith("/Properties << >>")},
        {glyph, "/Resources 32 0 R"},
        {glyph, "/Resources 32 0 R"},
    };
    Doc d(markedPages(
        pages,
        "/Resources << /Font << /F1 5 0 R >> /Properties << /MC0 << /ActualText (Form) >> >> >>",
        "BT /F1 12 Tf 72 600 Td /Span /MC0 BDC (y) Tj EMC ET",
        {"<< /ActualText (Three) >>", "<< /MC0 30 0 R >>",
         "<< /Font << /F1 5 0 R >> /Properties 31 0 R >>"}));
    ASSERT_EQ(d.open, 0);
    const char* want[] = {"One", "x", "Three", "Tree", "OneForm", "OneOne", "x", "Three", "Three"};
    for (int p = 1; p <= int(pages.size()); ++p)
        EXPECT_EQ(d.pageText(p), want[p - 1]) << p;
}

TEST(PdfMarkedContent, APropertiesDictionaryIsReadOncePerDocument)
{
    // Ten pages, each with resources of its own naming one /Properties
    // dictionary of 1,000 lists: the dictionary is read once, its lists
    // kept once, and every page finds the one it marks with.
    const int kLists = 1000, kPages = 10;
    std::string lists;
    for (int i = 0; i < kLists; ++i)
        lists += "/P" + std::to_string(i) + " << /ActualText (L" + std::to_string(i) + ") >>\n";
    std::vector<std::pair<std::string, std::string>> pages;
    for (int p = 0; p < kPages; ++p)
        pages.push_back(
            {"BT /F1 12 Tf 72 700 Td /Span /P" + std::to_string(p * 111) + " BDC (x) Tj EMC ET",
             resourcesWith("/Properties 30 0 R")});
    Doc d(markedPages(pages, "", "", {"<< " + lists + ">>"}));
    ASSERT_EQ(d.open, 0);
    for (int p = 1; p <= kPages; ++p)
        EXPECT_EQ(d.pageText(p), "L" + std::to_string((p - 1) * 111)) << p;
    // The page tree's list, and these.
    EXPECT_EQ(d.h->propertyListCount, size_t(kLists) + 1);
}

TEST(PdfMarkedContent, ASequenceEndsWithTheFormThatOpenedIt)
{
    // A form that opens a sequence with ActualText and leaves it open
    // stands for its own glyphs only: the page's text drawn after it is
    // the page's. A form's EMC does not close its drawer's sequence: the
    // glyphs after the form are still the sequence's.
    const std::string res = resourcesWith("");
    const struct {
        const char* name;
        std::string page, form;
        const char* text;
    } cases[] = {
        {"left open by the form",
         "BT /F1 12 Tf 72 700 Td (a) Tj ET /Fm1 Do BT /F1 12 Tf 72 500 Td (after) Tj ET",
         "/Span <</ActualText (F)>> BDC BT /F1 12 Tf 72 600 Td (x) Tj ET", "aFafter"},
        {"closed too often by the form",
         "/Span <</ActualText (P)>> BDC /Fm1 Do BT /F1 12 Tf 72 500 Td (y) Tj ET EMC "
         "BT /F1 12 Tf 72 400 Td (z) Tj ET",
         "EMC BT /F1 12 Tf 72 600 Td (x) Tj ET", "Pz"},
        {"balanced inside the form", "/Fm1 Do BT /F1 12 Tf 72 500 Td (y) Tj ET",
         "/Span <</ActualText (F)>> BDC BT /F1 12 Tf 72 600 Td (x) Tj ET EMC", "Fy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(markedPages({{c.page, res}}, "", c.form));
        ASSERT_EQ(d.open, 0);
        EXPECT_EQ(d.pageText(1), c.text);
    }
}

// A page whose content streams are a first, thirty copies of one 20 KB
// stream and a last: past the 64 KB the scan starts with, the scan loads
// each stream as it reaches the end of the one before.
struct SpanningPage {
    const char* name;
    std::string first, unit, last;
    std::vector<std::string> streams() const
    {
        std::string middle;
        while (middle.size() < 20000)
            middle += unit;
        std::vector<std::string> all = {first};
        all.insert(all.end(), 30, middle);
        all.push_back(last);
        return all;
    }
};

const SpanningPage kSpanningPages[] = {
    {"a text object over every stream", "BT /F1 10 Tf 72 700 Td (A) Tj\n", "1 0 0 1 72 700 Tm\n",
     "(B) Tj ET\n"},
    {"a TJ array over every stream", "BT /F1 10 Tf 72 700 Td (A) Tj [-100\n", "-100 100\n",
     "(B)] TJ ET\n"},
    {"paths between text objects", "BT /F1 10 Tf 72 700 Td (A) Tj ET\n", "10 20 m 30 40 l S\n",
     "BT /F1 10 Tf 72 700 Td (B) Tj ET\n"},
};

TEST(PdfTextErrors, EveryContentByteIsChargedOnce)
{
    // The scan interprets each stream and the carriage return behind it
    // once, in or out of a text object: the document's count grows by
    // exactly that much. Under a budget of half of it the page stops with
    // its first string and says that the document's budget is spent.
    for (const SpanningPage& c : kSpanningPages) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> streams = c.streams();
        int64_t bytes = 0;
        for (const std::string& s : streams)
            bytes += int64_t(s.size()) + 1;
        {
            Doc d(buildPdf({PageSpec{streams, ""}}));
            ASSERT_EQ(d.open, 0);
            EXPECT_EQ(d.pageText(1), "AB");
            EXPECT_EQ(d.h->contentScanned, bytes);
        }
        Doc d(buildPdf({PageSpec{streams, ""}}));
        ASSERT_EQ(d.open, 0);
        d.h->contentBudget = bytes / 2;
        d.expectBegin = PDF_DOC_CUT;
        EXPECT_EQ(d.pageText(1), "A");
        EXPECT_GT(d.h->contentScanned, bytes / 2);
        EXPECT_LT(d.h->contentScanned, bytes / 2 + 20000);
    }
}

TEST(PdfTextErrors, TokensInsideTextObjectsCountAgainstThePage)
{
    // The pages above read more than 20,000 tokens each (the first in text
    // objects, the second in an array): under a budget of 20,000 tokens
    // the page stops with its first string and tells the caller so.
    for (const SpanningPage& c : kSpanningPages) {
        SCOPED_TRACE(c.name);
        Doc d(buildPdf({PageSpec{c.streams(), ""}}));
        ASSERT_EQ(d.open, 0);
        d.h->pageInfo.tokenBudget = 20000;
        d.expectBegin = PDF_PAGE_TOKEN_CUT;
        EXPECT_EQ(d.pageText(1), "A");
        EXPECT_LE(d.h->contentScanned, 20000 * 6);
    }
}

TEST(PdfTextErrors, UnknownFontNameKeepsTheStateFont)
{
    Doc d(onePage("BT /F1 12 Tf /Nope 20 Tf 100 700 Td (x) Tj ET"));
    ASSERT_EQ(d.begin(1), 0);
    ASSERT_EQ(d.items().size(), 1u);
    EXPECT_EQ(d.items()[0]->prop.fontIndex, fontIndexOf(d, "F1"));
    EXPECT_FLOAT_EQ(d.items()[0]->prop.fontSize, 12);
}

TEST(PdfTextErrors, OperandHelpers)
{
    char out[32];
    int n = 0;
    EXPECT_EQ(SaveString(out, "a\\n\\101\\7b", &n, sizeof out), 0);
    EXPECT_EQ(std::string(out, size_t(n)), "a\nA\x07"
                                           "b");
    EXPECT_EQ(SaveString(out, "a\\q", &n, sizeof out), 1001);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(SaveString(out, "abcdef", &n, 4), 0); // cut to the room given
    EXPECT_STREQ(out, "abc");
    const struct {
        const char* s;
        int want;
    } tj[] = {{"(a)", 1}, {" -12.5 <41>", 1}, {"/x (a)", 0}, {"", 0}, {"12 3", 1}, {"+1 ]", 0}};
    for (const auto& c : tj)
        EXPECT_EQ(IsTJContent(c.s, int(std::strlen(c.s))), c.want) << c.s;
    FontTD simple;
    simple.method = 3;
    BinaryBuffer hex;
    EXPECT_EQ(GetHexString(&simple, hex, BinaryBuffer("5C 41"), 5), 3);
    EXPECT_EQ(std::string(hex.c_str(), size_t(hex.length())), "\\\\A");
    EXPECT_EQ(GetHexString(nullptr, hex, BinaryBuffer("5C41"), 4), 2);
}

// ---- item output
// ---------------------------------------------------------------------------------

TEST(PdfTextOutput, ItemsLeftOfThePageAreDroppedBySize)
{
    const struct {
        float x;
        float size;
        bool kept;
    } cases[] = {{-4, 12, true}, {-5, 12, true},  {-6, 12, false},
                 {-6, 20, true}, {611, 12, true}, {612, 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        char content[128];
        std::snprintf(content, sizeof content, "BT /F1 %g Tf %g 700 Td (a) Tj ET", c.size, c.x);
        Doc d(onePage(content));
        const std::vector<Out> items = d.page(1);
        ASSERT_EQ(items.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_FLOAT_EQ(items[0].x, c.x);
            EXPECT_FLOAT_EQ(items[0].y, 92); // from the top
        }
    }
}

TEST(PdfTextOutput, RotatedMatricesAndPages)
{
    const struct {
        const char* name;
        const char* content;
        const char* extra;
        float x, y, size;
        int rotation;
        float right, top;
    } cases[] = {
        {"upright", "BT /F1 10 Tf 100 700 Td (a) Tj ET", "", 100, 92, 10, 0, 612, 792},
        {"text turned by 90 degrees", "BT /F1 10 Tf 0 1 -1 0 100 700 Tm (a) Tj ET", "", 100, 92, 10,
         0, 612, 792},
        {"scaled text matrix", "BT /F1 10 Tf 2 0 0 3 100 700 Tm (a) Tj ET", "", 100, 92, 30, 0, 612,
         792},
        {"page turned by 90", "BT /F1 10 Tf 100 700 Td (a) Tj ET", "/Rotate 90", 700, 100, 10, 90,
         792, 612},
        {"page turned by -90", "BT /F1 10 Tf 100 700 Td (a) Tj ET", "/Rotate -90", 92, 512, 10, 270,
         792, 612},
        {"page turned by 180", "BT /F1 10 Tf 100 700 Td (a) Tj ET", "/Rotate 180", 512, 700, 10,
         180, 612, 792},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(onePage(c.content, c.extra));
        PaperTD paper;
        const std::vector<Out> items = d.page(1, 0x330, &paper);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_NEAR(items[0].x, c.x, 0.01);
        EXPECT_NEAR(items[0].y, c.y, 0.01);
        EXPECT_FLOAT_EQ(items[0].size, c.size);
        EXPECT_EQ(paper.rotation, c.rotation);
        EXPECT_FLOAT_EQ(paper.pageRect[2], c.right);
        EXPECT_FLOAT_EQ(paper.pageRect[3], c.top);
    }
}

namespace {

// Pages of one text each and the items they hand out: their text and
// whether they carry the flag.
struct MarkedItems {
    const char* name;
    const char* content;
    std::vector<std::pair<std::string, bool>> items;
};

void expectMarked(const std::vector<MarkedItems>& cases, uint32_t flag)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(onePage(c.content));
        const std::vector<Out> items = d.page(1);
        ASSERT_EQ(items.size(), c.items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.items[i].first);
            EXPECT_EQ((items[i].flags & flag) != 0, c.items[i].second) << i;
        }
    }
}

} // namespace

// Whether an item stands where its text object's matrix puts it (a
// positioning operator, or the first Tj of a text object, which starts at
// the matrix BT set) or continues the item before it.
TEST(PdfTextOutput, ItemsAtTheirOwnPositionAreMarked)
{
    expectMarked(
        {
            {"two text objects, each with Td",
             "BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 120 700 Td (B) Tj ET",
             {{"A", true}, {"B", true}}},
            {"two Tj without positioning",
             "BT /F1 10 Tf 100 700 Td (a) Tj (b) Tj ET",
             {{"a", true}, {"b", false}}},
            {"Td inside one text object",
             "BT /F1 10 Tf 100 700 Td (A) Tj 20 0 Td (B) Tj ET",
             {{"A", true}, {"B", true}}},
            {"first Tj of a text object without Td",
             "BT /F1 10 Tf 100 700 Td (A) Tj ET q 1 0 0 1 300 400 cm BT /F1 10 Tf (B) Tj ET Q",
             {{"A", true}, {"B", true}}},
            {"first TJ of a text object continues",
             "BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf [(B)] TJ ET",
             {{"A", true}, {"B", false}}},
            {"strings of one array",
             "BT /F1 10 Tf 100 700 Td [(A) -250 (B)] TJ ET",
             {{"A", true}, {"B", false}}},
        },
        TXT_OWN_POSITION);
}

// Text drawn in a render mode that paints nothing (an OCR layer's, over
// its scan) is marked: the mode is graphics state, set inside or outside
// a text object and given back by Q.
TEST(PdfTextOutput, InvisibleItemsAreMarked)
{
    expectMarked(
        {
            {"modes 3 and 7 paint nothing, 0 and 1 paint",
             "BT /F1 10 Tf 100 700 Td 3 Tr (A) Tj 0 Tr (B) Tj 7 Tr (C) Tj 1 Tr (D) Tj ET",
             {{"A", true}, {"B", false}, {"C", true}, {"D", false}}},
            {"set outside the text object, kept by the next",
             "3 Tr BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 100 680 Td (B) Tj ET",
             {{"A", true}, {"B", true}}},
            {"given back by Q",
             "q 3 Tr BT /F1 10 Tf 100 700 Td (A) Tj ET Q BT /F1 10 Tf 100 680 Td (B) Tj ET",
             {{"A", true}, {"B", false}}},
            {"a mode out of range leaves the one before",
             "BT /F1 10 Tf 100 700 Td 3 Tr 9 Tr (A) Tj -1 Tr (B) Tj ET",
             {{"A", true}, {"B", true}}},
        },
        TXT_INVISIBLE);
}

TEST(PdfTextOutput, KindsAndEndOfPages)
{
    Doc d(buildPdf({PageSpec{{"BT /F1 10 Tf 100 700 Td (a) Tj ET"}, ""}, PageSpec{{""}, ""}}));
    std::vector<int> kinds;
    ASSERT_EQ(d.begin(1), 0);
    PageTD item;
    int index = 0;
    do {
        ASSERT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
        kinds.push_back(item.kind);
    } while (item.kind < 254);
    EXPECT_EQ(kinds, (std::vector<int>{1, 254}));
    // Further calls keep answering the end; a negative index too.
    ASSERT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
    EXPECT_EQ(item.kind, 254);
    index = -1;
    ASSERT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
    EXPECT_EQ(item.kind, 254);
    Pdf_PageEnd(d.h);
    EXPECT_TRUE(d.page(2).empty());
    ASSERT_EQ(d.begin(2), 0);
    index = 0;
    ASSERT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
    EXPECT_EQ(item.kind, 255);
}

TEST(PdfTextOutput, FormFieldsFollowWithoutAnnotationBits)
{
    WorkInfoTD w;
    w.curPageNo = 1;
    w.pageCount = 2;
    w.pageInfo.paper.pageRect[2] = 612;
    w.pageInfo.paper.pageRect[3] = 792;
    w.pageInfo.annots.resize(1);
    w.acroForm.fields.resize(2);
    w.pageInfo.formIndex = {1};
    for (int32_t options : {0x20, 0x330, 0x10, 0}) {
        SCOPED_TRACE(options);
        w.pageInfo.pageOptions = options;
        std::vector<int> kinds;
        PageTD item;
        int index = 0;
        do {
            GetVELQ2Contents(&w, &item, &index);
            kinds.push_back(item.kind);
        } while (item.kind < 254);
        std::vector<int> want;
        if (options & 0x50)
            want.push_back(4);
        if (options & 0x20)
            want.push_back(5);
        want.push_back(254);
        EXPECT_EQ(kinds, want);
    }
}

TEST(PdfTextOutput, LanguageAndWritingModeOfFonts)
{
    Doc d(fixtureBytes("text_cjk.pdf"));
    ASSERT_EQ(d.open, 0);
    const struct {
        int page;
        const char* lang;
        int vertical;
    } cases[] = {{1, "Japanese", 0},
                 {2, "Chinese", 0},
                 {3, "ChineseT", 0},
                 {4, "Korean", 0},
                 {5, "Korean", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const std::vector<Out> items = d.page(c.page);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].lang, c.lang);
        EXPECT_EQ(items[0].vertical, c.vertical);
    }
    char lang[16];
    for (const char* s : {"english", "JAPANESE", "ChineseT", "kor"}) {
        std::strcpy(lang, s);
        GetLangue(lang);
        EXPECT_TRUE(std::strcmp(lang, "English") == 0 || std::strcmp(lang, "Japanese") == 0 ||
                    std::strcmp(lang, "Chinese") == 0 || std::strcmp(lang, "Korean") == 0)
            << s;
    }
    std::strcpy(lang, "Ko");
    GetLangue(lang);
    EXPECT_STREQ(lang, "Ko");
}

// ---- conversion
// --------------------------------------------------------------------------------------

TEST(PdfTextConversion, CjkPagesGiveUtf8)
{
    Doc d(fixtureBytes("text_cjk.pdf"));
    ASSERT_EQ(d.open, 0);
    const char* const want[] = {
        "日本語のテキスト、半角ｶﾅ", "简体中文文本", "繁體中文文字", "한국어 텍스트", "세로쓰기",
        "Aあレ\U00028CDD"};
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(d.pageText(page), want[page - 1]);
    }
}

TEST(PdfTextConversion, OutputSetsAndByteOrders)
{
    const std::string pdf = onePage("BT /F1 10 Tf 100 700 Td (Hi \\351\\200) Tj (x) Tj ET");
    const struct {
        Options o;
        std::string first;
    } cases[] = {
        {{"UTF-8", 1, 0, "English"}, "Hi \xC3\xA9\xE2\x82\xAC"},
        {{"ISO-8859-1", 1, 0, "English"}, "Hi \xE9?"},
        {{"UTF-16", 1, 0, "English"}, std::string("\0H\0i\0 \0\xE9\x20\xAC", 10)},
        {{"UTF-16", 0, 0, "English"}, std::string("H\0i\0 \0\xE9\0\xAC\x20", 10)},
        // The start-of-output mark: once per document.
        {{"UTF-16", 1, 0x40, "English"}, std::string("\xFE\xFF\0H\0i\0 \0\xE9\x20\xAC", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.o.group) + " " + std::to_string(c.o.bigEndian));
        Doc d(pdf, c.o);
        const std::vector<Out> items = d.page(1);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].text, c.first);
        const bool utf16 = std::strcmp(c.o.group, "UTF-16") == 0;
        EXPECT_EQ(items[1].text,
                  utf16 ? (c.o.bigEndian ? std::string("\0x", 2) : std::string("x\0", 2))
                        : std::string("x"));
        EXPECT_EQ(d.h->textInfo.Option1 & 0x40, 0u);
    }
}

TEST(PdfTextConversion, ItemsOfSpecialFonts)
{
    Doc d(onePage("BT /F1 10 Tf 100 700 Td (a) Tj ET"));
    ASSERT_EQ(d.begin(1), 0);
    const int type3 = fontIndexOf(d, "F3");
    const int ident = fontIndexOf(d, "F4");
    ASSERT_GE(type3, 0);
    ASSERT_GE(ident, 0);
    {
        // A Type 3 glyph gives the character its encoding names, as the
        // glyphs of other simple fonts do.
        Item i(type3, "A");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(i.t.codes.data),
                              size_t(std::max(i.t.codes.length, 0))),
                  "A");
    }
    {
        Item i(ident, std::string("\0\x22", 2), "IDENTITY", "Identity");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
        EXPECT_EQ(i.t.codes.length, 0);
    }
    {
        Item empty(ident, "");
        const int ready = d.h->textConv.ready;
        EXPECT_EQ(DeriveTheNormalCode(d.h, &empty.t), 0);
        EXPECT_EQ(d.h->textConv.ready, ready);
    }
    for (const char* encoding : {"Unknown-Cmap", "ISO-8859-1"}) {
        auto* f = new FontTD;
        f->method = 4;
        f->kind = 1;
        f->encoding.name = BinaryBuffer(encoding);
        d.h->fontList.push_back(f);
        Item i(int(d.h->fontList.size()) - 1,
               "A\x01\x85"
               "B",
               "UNKNOWN-CMAP");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
        EXPECT_EQ(i.text(), "A??B") << encoding;
    }
}

TEST(PdfTextConversion, ReplacementCharactersBecomeSpacesInUtf16)
{
    for (int bigEndian : {1, 0}) {
        Doc d(onePage("BT /F1 10 Tf 100 700 Td (a) Tj ET"), {"UTF-16", bigEndian, 0, "Japanese"});
        ASSERT_EQ(d.begin(1), 0);
        auto* f = new FontTD;
        f->method = 4;
        f->kind = 1;
        f->encoding.name = BinaryBuffer("Identity-H");
        f->cidClass = 2; // Adobe-Japan2: no table, every CID unknown
        d.h->fontList.push_back(f);
        Item i(int(d.h->fontList.size()) - 1, std::string("\0\x05", 2), "IDENTITY", "Japanese");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
        EXPECT_EQ(i.text(), bigEndian ? std::string("\0 ", 2) : std::string(" \0", 2));
    }
}

TEST(PdfTextConversion, TextPastAQuarterGigabyteStaysInTheOutputSet)
{
    // A font whose ToUnicode map sends A to the 32 letters a-z, A-F, and an
    // item of 4 Mi codes A, converted outside any page's budget (as the
    // strings of forms are): 128 Mi UTF-16 units, 256 MiB, past the size
    // whose room of four bytes a byte no longer fits a 32-bit length. The
    // text still comes out in the caller's set, whole, never as the UTF-16
    // it was on the way.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEF";
    std::string units;
    for (char c : letters)
        units += "00" + [](char ch) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(ch));
            return std::string(hex);
        }(c);
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "1 beginbfchar <41> <" +
                            units +
                            "> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    Doc d(pdftest::assemblePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 "
            "R >> >> /Contents 7 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>"},
        {6, stream(map)},
        {7, stream("BT /F1 10 Tf 72 700 Td (A) Tj ET")},
    }));
    ASSERT_EQ(d.open, 0);
    ASSERT_EQ(d.begin(1), 0);
    const int font = fontIndexOf(d, "F1");
    ASSERT_GE(font, 0);
    constexpr size_t kCodes = size_t(4) << 20;
    Item i(font, std::string(kCodes, 'A'));
    ASSERT_EQ(d.h->pageInfo.textRoom, -1);
    EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
    ASSERT_EQ(size_t(std::max(i.t.codes.length, 0)), kCodes * letters.size());
    const char* text = reinterpret_cast<const char*>(i.t.codes.data);
    EXPECT_EQ(std::memchr(text, 0, kCodes * letters.size()), nullptr);
    size_t wrong = 0;
    for (size_t k = 0; k < kCodes * letters.size(); ++k)
        wrong += text[k] != letters[k % letters.size()] ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

// Items of a ToUnicode font written without the converter give what the
// converter gives: each item is converted both ways, the converter's way
// forced by forgetting the state word a converter step of UTF-16 text left.
TEST(PdfTextConversion, DirectRoadMatchesTheConverter)
{
    // One-byte codes and the units the font's map gives them.
    const std::vector<std::pair<unsigned char, std::vector<uint32_t>>> map = {
        {'A', {0x41}},   {'e', {0xE9}},
        {'k', {0x65E5}}, {'s', {0xD83D, 0xDE00}}, // a surrogate pair
        {'t', {0xDC00}},                          // a trail unit alone
        {'l', {0xD800}},                          // a lead unit alone
        {'c', {0x01}},                            // a control code: stripped
        {'T', {0x09}},                            // a tab: kept
        {'b', {0x08}},                            // a special unit: a space
        {'r', {0xFFFD}}, {'n', {0x00}},
        {'E', {0x1B}},   {'f', {0x66, 0x69}}, // a ligature: two units
    };
    const char* const items[] = {"A",   "AekA", "s",  "As", "t",    "At", "l",  "Al",
                                 "lA",  "ll",   "sl", "c",  "AcA",  "T",  "bA", "r",
                                 "ArA", "n",    "nA", "E",  "fAfs", "x",  "cc", "lk"};
    const Options sets[] = {{"UTF-8", 1, 0, "English"},
                            {"UTF-16", 1, 0, "English"},
                            {"UTF-16", 0, 0, "English"},
                            {"ISO-8859-1", 1, 0, "English"}};
    for (const Options& o : sets) {
        SCOPED_TRACE(std::string(o.group) + " " + std::to_string(o.bigEndian));
        Doc d(onePage("BT /F1 10 Tf 100 700 Td (a) Tj ET"), o);
        ASSERT_EQ(d.begin(1), 0);
        auto* f = new FontTD;
        f->method = 1;
        f->kind = 1;
        for (const auto& m : map) {
            CID_UNICODE e;
            e.code = m.first;
            e.count = 1;
            e.srcDigits = 2;
            e.dst = m.second.front();
            e.dsts = m.second;
            f->toUnicode.push_back(e);
        }
        std::sort(f->toUnicode.begin(), f->toUnicode.end(),
                  [](const CID_UNICODE& a, const CID_UNICODE& b) { return a.code < b.code; });
        d.h->fontList.push_back(f);
        const int font = int(d.h->fontList.size()) - 1;
        auto convert = [&](const char* codes, bool direct) {
            Item i(font, codes);
            if (!direct)
                d.h->textConv.directWordKnown = false;
            EXPECT_EQ(DeriveTheNormalCode(d.h, &i.t), 1);
            EXPECT_EQ(i.t.codes.data[i.t.codes.length], 0);
            return std::make_pair(i.text(), i.t.codeSet);
        };
        convert("A", false);
        const bool direct = std::strcmp(o.group, "ISO-8859-1") != 0;
        EXPECT_EQ(d.h->textConv.directWordKnown, direct);
        for (const char* codes : items) {
            SCOPED_TRACE(codes);
            const auto viaConverter = convert(codes, false);
            const auto directly = convert(codes, true);
            EXPECT_EQ(directly, viaConverter);
        }
    }
}

// A start-of-output mark pending in the converter is the converter's to
// write: that item goes its road, the next the direct road.
TEST(PdfTextConversion, DirectRoadLeavesTheMarkToTheConverter)
{
    for (const char* group : {"UTF-8", "UTF-16"}) {
        SCOPED_TRACE(group);
        Doc d(onePage("BT /F1 10 Tf 100 700 Td (a) Tj ET"), {group, 1, 0, "English"});
        ASSERT_EQ(d.begin(1), 0);
        auto* f = new FontTD;
        f->method = 1;
        f->kind = 1;
        CID_UNICODE e;
        e.code = 'A';
        e.count = 26;
        e.srcDigits = 2;
        e.dst = 'a';
        f->toUnicode.push_back(e);
        d.h->fontList.push_back(f);
        const int font = int(d.h->fontList.size()) - 1;
        const bool utf8 = std::strcmp(group, "UTF-8") == 0;
        Item warm(font, "A");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &warm.t), 1);
        EXPECT_TRUE(d.h->textConv.directWordKnown);
        d.h->textConv.request.StartOfOutput = 1;
        Item first(font, "AB");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &first.t), 1);
        EXPECT_EQ(first.text(), utf8 ? std::string("\xEF\xBB\xBF"
                                                   "ab")
                                     : std::string("\xFE\xFF\0a\0b", 6));
        EXPECT_EQ(d.h->textConv.request.StartOfOutput, 0);
        Item second(font, "C");
        EXPECT_EQ(DeriveTheNormalCode(d.h, &second.t), 1);
        EXPECT_EQ(second.text(), utf8 ? std::string("c") : std::string("\0c", 2));
        EXPECT_EQ(second.t.codeSet, first.t.codeSet);
    }
}

TEST(PdfTextConversion, StringsOutsideTheContent)
{
    Doc d(onePage(""), {"UTF-8", 1, 0, "English"});
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"D:2024", "2024/"},
        {"D:20240102030405+09'00'", "2024/01/02 03:04:05"},
        {"Dx", "Dx"},
        {"a\nb", "a\\nb"},
        {std::string("\xFE\xFF\0\x1B"
                     "ja\0\x1B\0A\0B",
                     12),
         "AB"},
        {std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         "AB"},
        {"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        BinaryBuffer text(c.in.data(), c.in.size());
        int length = int(c.in.size());
        ASSERT_EQ(ConvertOtherCode(text, d.h, length, ""), 0);
        EXPECT_EQ(std::string(text.c_str(), size_t(length)), c.out) << c.in;
    }
    // Blocks keep their line ends and lose the language escape.
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {"a\nb\rc", "a\r\nb\r\nc"}, // line ends, not the visible pairs
             {std::string("\xFE\xFF\0\x1B"
                          "ja\0\x1B\0A",
                          10),
              "A"},
             {"D:2024", "2024/"}}) {
        CMemBlockTD b = {0, 0, 0, nullptr};
        MemWriteData(&b, c.first.data(), int64_t(c.first.size()));
        ASSERT_EQ(ConvertBlockOtherCode(d.h, &b), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data), size_t(b.length)), c.second);
        EXPECT_EQ(b.data[b.length], 0);
        MemClear(&b);
    }
    // A form value of 200 bytes comes back as its first 127.
    FontTD font;
    font.method = 3;
    char value[256];
    std::memset(value, 'v', 200);
    int length = 200;
    ASSERT_EQ(ConvertAcroOtherCode(d.h, value, &length, &font), 0);
    EXPECT_EQ(length, 127);
    EXPECT_EQ(std::string(value, 127), std::string(127, 'v'));
    // Shift_JIS to UTF-16 never writes past the room given.
    const std::string sjis = "\x93\xfa\x96\x7b"; // 日本
    unsigned char out[16];
    std::memset(out, 0xAA, sizeof out);
    int n = int(sjis.size());
    EXPECT_EQ(
        Exper_sjis2ucsstr(d.h, out, 4, reinterpret_cast<const unsigned char*>(sjis.data()), n),
        0); // stopped for room
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "\x65\xE5\x67\x2C");
    EXPECT_EQ(out[4], 0xAA);
    n = int(sjis.size());
    EXPECT_EQ(
        Exper_sjis2ucsstr(d.h, out, 16, reinterpret_cast<const unsigned char*>(sjis.data()), n), 1);
    EXPECT_GE(n, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "\x65\xE5\x67\x2C");
    unsigned short units[8] = {};
    GetUnicodeStr(d.h, units, 2, "\x93\xfa\x96\x7b", nullptr);
    EXPECT_EQ(units[2], 0); // two units of room: nothing beyond them
}

TEST(PdfTextConversion, SpecialUnicodeControlsBlanked)
{
    CMemBlockTD b = {0, 0, 0, nullptr};
    const std::string in("\0\x02\0\x41\0\x19\x01\x07", 8);
    MemWriteData(&b, in.data(), int64_t(in.size()));
    SwapSpeUnicode(&b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 8), std::string("\0 \0A\0 \x01\x07", 8));
    b.length = 3; // odd: unchanged
    b.data[1] = 2;
    SwapSpeUnicode(&b);
    EXPECT_EQ(b.data[1], 2);
    MemClear(&b);
}

// ---- order and bold
// ---------------------------------------------------------------------------------

TEST(PdfTextOrder, FakeBoldAndReadingOrder)
{
    const float w = kSmallX / 100; // x at size 10
    (void)w;
    struct Case {
        const char* name;
        const char* content;
        uint32_t options;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the same word twice at a tenth of the size",
         "BT /F1 10 Tf 100 700 Td (Bold) Tj ET BT /F1 10 Tf 101 700 Td (Bold) Tj ET",
         0x08,
         {"Bold"}},
        {"without the flags both stay",
         "BT /F1 10 Tf 100 700 Td (Bold) Tj ET BT /F1 10 Tf 101 700 Td (Bold) Tj ET",
         0,
         {"Bold", "Bold"}},
        {"Hello then Hello World",
         "BT /F1 10 Tf 100 700 Td (Hello) Tj ET BT /F1 10 Tf 100.5 700 Td (Hello World) Tj ET",
         0x08,
         {"Hello", " World"}},
        {"Hello World then World at its end",
         "BT /F1 10 Tf 100 700 Td (Hello World) Tj ET BT /F1 10 Tf 125.56 700 Td (World) Tj ET",
         0x08,
         {"Hello ", "World"}},
        {"lines from the top, left to right",
         "BT /F1 10 Tf 300 600 Td (d) Tj ET BT /F1 10 Tf 100 600 Td (c) Tj ET "
         "BT /F1 10 Tf 300 700 Td (b) Tj ET BT /F1 10 Tf 100 701 Td (a) Tj ET",
         0x02,
         {"a", "b", "c", "d"}},
        {"order and removal together",
         "BT /F1 10 Tf 100 600 Td (low) Tj ET BT /F1 10 Tf 100 700 Td (top) Tj ET "
         "BT /F1 10 Tf 100.5 700 Td (top) Tj ET",
         0x0A,
         {"top", "low"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(onePage(c.content));
        std::vector<std::string> texts;
        for (const Out& o : d.page(1, c.options))
            texts.push_back(o.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(PdfTextOrder, DuplicateKeepsTheSecondPosition)
{
    Doc d(onePage("BT /F1 10 Tf 100 700 Td (Bold) Tj ET BT /F1 10 Tf 101 700 Td (Bold) Tj ET"));
    ASSERT_EQ(d.begin(1, 0x08), 0);
    ASSERT_EQ(d.items().size(), 2u);
    EXPECT_FLOAT_EQ(d.items()[0]->prop.x, 101);
    EXPECT_EQ(d.items()[1]->codes.length, 0);
}

TEST(PdfTextOrder, ManyItemsSortByLines)
{
    WorkInfoTD w;
    std::vector<TxtTD>& owned = *new std::vector<TxtTD>(10000);
    pdftest::Random r{7};
    for (size_t i = 0; i < owned.size(); ++i) {
        owned[i].prop.x = float(r.next() % 500);
        owned[i].prop.y = float((r.next() % 60) * 12);
        owned[i].prop.fontSize = 10;
        owned[i].prop.width = 5;
        w.pageInfo.txtList.push_back(&owned[i]);
    }
    EXPECT_EQ(OrderTextByYXAxis(&w), 0);
    for (size_t i = 1; i < w.pageInfo.txtList.size(); ++i) {
        const TxtTD* a = w.pageInfo.txtList[i - 1];
        const TxtTD* b = w.pageInfo.txtList[i];
        ASSERT_TRUE(a->prop.y > b->prop.y || (a->prop.y == b->prop.y && a->prop.x <= b->prop.x))
            << i;
    }
    w.pageInfo.txtList.clear();
    delete &owned;
}

// ---- inline images
// ----------------------------------------------------------------------------------

TEST(PdfInlineImage, ParameterReaders)
{
    const struct {
        const char* name;
        int type;
    } filters[] = {{"ASCIIHexDecode", 10}, {"AHx", 3}, {"Fl", 1}, {"FlateDecode", 1},
                   {"LZWDecode", 2},       {"DCT", 7}, {"RL", 5}, {"CCF", 6}};
    for (const auto& f : filters)
        EXPECT_EQ(GetFilterTypeInLineImg(f.name), f.type) << f.name;
    EXPECT_EQ(GetFilterTypeInLineImg(nullptr), 10);

    WorkInfoTD w;
    CFilterListTD list;
    const std::string parms = "<< /Predictor 12 /Columns 5 /BlackIs1 true /EndOfLine true >> x";
    CMemBlockTD src = {0, 0, 0, nullptr};
    MemWriteData(&src, parms.data(), int64_t(parms.size()));
    int pos = 0;
    EXPECT_EQ(GetFilterParameter(&w, &list, &src, &pos), 0);
    ASSERT_EQ(list.stages.size(), 1u);
    EXPECT_EQ(list.stages[0].Predictor, 12);
    EXPECT_EQ(list.stages[0].Columns, 5);
    EXPECT_EQ(list.stages[0].BlackIs1 & 1, 1);
    EXPECT_EQ(list.stages[0].ccittOptions & 4, 4);
    EXPECT_EQ(list.nextStage, 0);
    MemClear(&src);

    COLORSPACE_TYPE type = CS_GRAY;
    int components = 0;
    GetCSType(type, components, BinaryBuffer("CalRGB"));
    EXPECT_EQ(type, CS_GRAY);
    EXPECT_EQ(components, 0);
    GetCSType(type, components, BinaryBuffer("DeviceCMYK"));
    EXPECT_EQ(type, CS_CMYK);
    EXPECT_EQ(components, 4);
}

// ---- a LibreOffice document
// ---------------------------------------------------------------------------

TEST(PdfTextLibreOffice, MultiPageDocumentGivesItsSourceText)
{
    Doc d(fixtureBytes("lo_pages.pdf"));
    ASSERT_EQ(d.open, 0);
    int n = 0;
    Pdf_GetPageCount(d.h, &n);
    ASSERT_GT(n, 1);
    std::string all;
    for (int page = 1; page <= n; ++page)
        all += d.pageText(page) + " ";
    // make_lo_pdfs.sh: a heading and 400 numbered paragraphs.
    std::string want = "Pages ";
    for (int i = 0; i < 400; ++i)
        want += "Paragraph " + std::to_string(i) + " of a document long enough for several pages. ";
    const std::string got = normalise(all);
    EXPECT_TRUE(got == normalise(want)) << got.substr(0, 300);
}
