// Whole pages as TeX writes them that once read as nothing, through the
// filter's exported entries: the page tree inside object streams whose
// members pdfTeX heads with a comment (the tagging packages' files), and a
// glyph standing on the bottom edge of a page cut to a logo.
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::string text(const qftest::Extracted& e)
{
    return qftest::withoutUtf8Bom(e.bytes);
}

qftest::Extracted extractBytes(const std::string& pdf, uint32_t option = 0)
{
    qftest::TempDir dir;
    const std::string path = dir.write("page.pdf", pdf);
    return qftest::extract(path, qftest::textInfo("UTF-8", option), qftest::docInfo(-1, 2000));
}

// A document whose objects 1 to members.size() live in one object stream
// (object members.size() + 2), each member's text as given; the objects of
// `plain` follow them in the file, numbered on from members.size() + 1.
// The cross-reference stream, uncompressed, is the last object.
std::string objStmDocument(const std::vector<std::string>& members,
                           const std::vector<std::string>& plain)
{
    std::string out = "%PDF-1.5\n%\xD0\xD4\xC5\xD8\n";
    const int n = static_cast<int>(members.size());
    std::map<int, size_t> offsets;
    int number = n + 1;
    for (const std::string& o : plain) {
        offsets[number] = out.size();
        out += std::to_string(number++) + " 0 obj\n" + o + "\nendobj\n";
    }
    std::string header, body;
    for (int i = 0; i < n; ++i) {
        header += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
        body += members[size_t(i)] + "\n";
    }
    header += "\n";
    const int stm = number++;
    offsets[stm] = out.size();
    out += std::to_string(stm) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(n) + " /First " +
           std::to_string(header.size()) + " /Length " +
           std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body +
           "\nendstream\nendobj\n";
    const int xref = number++;
    offsets[xref] = out.size();
    // Rows of type (1 byte), field 2 (4 bytes), field 3 (2 bytes).
    std::string rows;
    auto row = [&](int type, uint32_t f2, int f3) {
        rows += char(type);
        for (int s = 24; s >= 0; s -= 8)
            rows += char((f2 >> s) & 0xFF);
        rows += char((f3 >> 8) & 0xFF);
        rows += char(f3 & 0xFF);
    };
    row(0, 0, 0xFFFF);
    for (int i = 1; i < number; ++i) {
        if (i <= n)
            row(2, uint32_t(stm), i - 1);
        else
            row(1, uint32_t(offsets[i]), 0);
    }
    out += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(number) +
           " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
           rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[xref]) + "\n%%EOF\n";
    return out;
}

TEST(PageObjects, ObjectStreamMembersHeadedByCommentsAreRead)
{
    // pdfTeX writes "% N 0 obj" before each member of an object stream that
    // it leaves uncompressed, as the accessibility and axessibility packages
    // have it; a comment may also stand inside a member. A "%" inside a
    // string is the string's.
    auto doc = [](bool numbered) {
        auto head = [numbered](int i) {
            return numbered ? "% " + std::to_string(i) + " 0 obj\n" : std::string("%%\r");
        };
        const std::vector<std::string> members = {
            head(1) + "<< /Type /Catalog /Pages 2 0 R >>",
            head(2) + "<< /Type /Pages % the page tree\n/Kids [3 0 R] /Count 1 >>",
            head(3) + "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 4 0 R >> >> /Contents 6 0 R /Annots [5 0 R] >>",
            head(4) + "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            head(5) + "<< /Type /Annot /Subtype /Text /Rect [72 600 90 620] /Contents (100% sure "
                      "\\(% kept\\) <%> (50% (nested) %)) >>",
        };
        return objStmDocument(members, {pdftest::streamOf("BT /F1 12 Tf 72 700 Td (Tagged "
                                                          "page text) Tj ET")});
    };
    for (bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "pdfTeX's comment lines" : "comments ended by CR");
        const qftest::Extracted e = extractBytes(doc(numbered), 0x40000);
        EXPECT_EQ(e.status, 0);
        const std::string t = text(e);
        EXPECT_NE(t.find("Tagged page text"), std::string::npos) << t;
        EXPECT_NE(t.find("100% sure (% kept) <%> (50% (nested) %)"), std::string::npos) << t;
    }
}

TEST(PageArea, AGlyphOnTheBottomEdgeIsOnThePage)
{
    // A logo's letter set at the origin of a page cut to the logo
    // (KOMA-Script's musterlogo: a 72 pt M on a 72 pt page); a line whose
    // baseline lies a line lower is cropped away.
    auto page = [](const std::string& content) {
        return pdftest::pdfOf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources << /Font << /F1 5 "
             "0 R >> >> /Contents 4 0 R >>",
             pdftest::streamOf(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    };
    const struct {
        const char* name;
        const char* content;
        int status;
        const char* text;
    } cases[] = {
        {"on the edge",
         "q 0.1 0 0 0.1 0 0 cm q 10 0 0 10 0 0 cm BT /F1 72 Tf 1 0 0 1 0 0 Tm (M) "
         "Tj ET Q Q",
         0, "M\r\n"},
        {"just under it", "BT /F1 40 Tf 4 -3 Td (Logo) Tj ET", 0, "Logo\r\n"},
        {"a line lower", "BT /F1 20 Tf 4 -22 Td (Cropped) Tj ET", 3003, ""},
        {"above the cropped line", "BT /F1 20 Tf 4 2 Td (Shown) Tj 0 -24 Td (Cropped) Tj ET", 0,
         "Shown\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e = extractBytes(page(c.content));
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(text(e), c.text);
    }
}

TEST(PageArea, PagesThatDrawOnlyBlanksHoldNoText)
{
    // A word processor draws a blank for every empty paragraph: a page of
    // those (a letterhead's back page) shows no text, and the caller hears
    // so instead of getting a file of blanks with success.
    auto doc = [](const std::vector<std::string>& contents) {
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        const int first = 3;
        const int font = first + 2 * int(contents.size());
        for (size_t i = 0; i < contents.size(); ++i) {
            const int page = first + 2 * int(i);
            kids += std::to_string(page) + " 0 R ";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources "
                              "<< /Font << /F1 " +
                              std::to_string(font) + " 0 R >> >> /Contents " +
                              std::to_string(page + 1) + " 0 R >>");
            objects.push_back(pdftest::streamOf(contents[i]));
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " +
                     std::to_string(contents.size()) + " >>";
        objects.push_back(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        return pdftest::pdfOf(objects);
    };
    const std::string blanks = "BT /F1 12 Tf 20 150 Td ( ) Tj 0 -14 Td (   ) Tj 0 -14 Td ( ) Tj ET";
    // No-break spaces, which most output sets cannot write (their
    // substitute stands for them there) and blanks.
    const std::string noBreak = "BT /F1 12 Tf 20 150 Td (\\240\\240) Tj 0 -14 Td ( \\240 ) Tj ET";
    const struct {
        const char* name;
        std::vector<std::string> pages;
        int status;
        const char* text;
    } cases[] = {
        {"one page of blanks", {blanks}, 3003, ""},
        {"two pages of blanks", {blanks, blanks}, 3003, ""},
        {"a page of no-break spaces", {noBreak}, 3003, ""},
        {"no-break spaces, then a word",
         {noBreak, "BT /F1 12 Tf 20 150 Td (Word) Tj ET"},
         0,
         "Word"},
        {"blanks, then a word", {blanks, "BT /F1 12 Tf 20 150 Td (Word) Tj ET"}, 0, "Word"},
        {"a word among blanks", {"BT /F1 12 Tf 20 150 Td ( ) Tj 0 -14 Td (x) Tj ET"}, 0, "x"},
    };
    for (const auto& c : cases)
        for (const char* set :
             {"UTF-8", "UTF-16", "Shift_JIS", "ISO-2022-JP", "US-ASCII", "EUC-JP", "HZ-GB-2312"})
            for (uint32_t option : {0u, 0x40000u}) {
                SCOPED_TRACE(std::string(c.name) + " in " + set +
                             (option ? " with page separators" : ""));
                qftest::TempDir dir;
                const std::string path = dir.write("page.pdf", doc(c.pages));
                const qftest::Extracted e = qftest::extract(
                    path, qftest::textInfo(set, option), qftest::docInfo(-1, 2000));
                EXPECT_EQ(e.status, c.status);
                if (c.status != 0) {
                    EXPECT_FALSE(e.exists);
                } else if (std::string(set) == "UTF-8") {
                    EXPECT_NE(text(e).find(c.text), std::string::npos) << text(e);
                } else {
                    EXPECT_FALSE(e.bytes.empty());
                }
            }
}

} // namespace

TEST(PageResources, AFontOfTwoNamesInSharedResourcesAnswersToBothOnEveryPage)
{
    // pdfTeX's slides name one font object twice in one resource dictionary
    // that several pages refer to (/F32 and /F46 for one face), after a
    // title page whose own resources name it otherwise. The dictionary is
    // read with the first page that uses it; each later page still finds
    // the font under every name it has there.
    struct Page {
        const char* content;
        int resources; // index into the case's resource dictionaries
    };
    const struct {
        const char* name;
        std::vector<const char*> resources; // FONT stands for the font's reference
        std::vector<Page> pages;
        std::vector<const char*> words;
    } cases[] = {
        {"shared after a page of its own",
         {"<< /Font << /F9 FONT >> >>", "<< /Font << /F1 FONT /F2 FONT >> >>"},
         {{"BT /F9 12 Tf 20 150 Td (Alpha) Tj ET", 0},
          {"BT /F1 12 Tf 20 150 Td (Bravo) Tj /F2 12 Tf 0 -20 Td (Charlie) Tj ET", 1},
          {"BT /F1 12 Tf 20 150 Td (Delta) Tj /F2 12 Tf 0 -20 Td (Echo) Tj ET", 1}},
         {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}},
        {"second name only on later pages",
         {"<< /Font << /F9 FONT >> >>", "<< /Font << /F1 FONT /F2 FONT >> >>"},
         {{"BT /F9 12 Tf 20 150 Td (Foxtrot) Tj ET", 0},
          {"BT /F1 12 Tf 20 150 Td (Golf) Tj ET", 1},
          {"BT /F2 12 Tf 20 150 Td (Hotel) Tj ET", 1}},
         {"Foxtrot", "Golf", "Hotel"}},
        {"one dictionary for all",
         {"<< /Font << /F1 FONT /F2 FONT >> >>"},
         {{"BT /F1 12 Tf 20 150 Td (India) Tj /F2 12 Tf 0 -20 Td (Juliett) Tj ET", 0},
          {"BT /F2 12 Tf 20 150 Td (Kilo) Tj /F1 12 Tf 0 -20 Td (Lima) Tj ET", 0}},
         {"India", "Juliett", "Kilo", "Lima"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects: catalog, page tree, the resource dictionaries, the font,
        // then page and contents pairs.
        const int font = 3 + int(c.resources.size());
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        for (std::string r : c.resources) {
            for (size_t at; (at = r.find("FONT")) != std::string::npos;)
                r.replace(at, 4, std::to_string(font) + " 0 R");
            objects.push_back(r);
        }
        objects.push_back(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        std::string kids;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const int page = font + 1 + 2 * int(i);
            kids += std::to_string(page) + " 0 R ";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
                              std::to_string(3 + c.pages[i].resources) + " 0 R /Contents " +
                              std::to_string(page + 1) + " 0 R >>");
            objects.push_back(pdftest::streamOf(c.pages[i].content));
        }
        objects[1] =
            "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(c.pages.size()) + " >>";
        const qftest::Extracted e = extractBytes(pdftest::pdfOf(objects));
        EXPECT_EQ(e.status, 0);
        for (const char* w : c.words)
            EXPECT_NE(text(e).find(w), std::string::npos) << w << " in\n" << text(e);
    }
}
