// Page resources: the font a resource name denotes on a page, seen through
// the page loop of a hand-built document whose pages are begun out of
// order.
#include "PdfFont.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

using namespace DER_OVOZOZUZU;

namespace {

// Five pages that all show one string in /F1 and then in /Helvetica-Bold,
// a name no resource dictionary gives. Only pages 2 and 5 have an F1 of
// their own, each a different font object.
std::string fivePages()
{
    const std::string content = "BT /F1 12 Tf 72 700 Td (A) Tj /Helvetica-Bold 12 Tf (B) Tj ET";
    std::map<int, std::string> all;
    all[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    all[2] = "<< /Type /Pages /Kids [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /Count 5 >>";
    all[3] =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    all[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /FontOfPageTwo >>";
    all[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /FontOfPageFive >>";
    for (int page = 1; page <= 5; ++page) {
        const std::string fonts = page == 2   ? "<< /F1 4 0 R >>"
                                  : page == 5 ? "<< /F1 5 0 R >>"
                                              : "<< >>";
        all[10 + page] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font " + fonts +
            " >> /Contents 3 0 R >>";
    }
    return pdftest::assemblePdf(all);
}

struct Doc {
    explicit Doc(const std::string& bytes) : in(bytes)
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, "English");
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        if (open == 0)
            open = Pdf_FileBegin(h, nullptr);
    }
    ~Doc()
    {
        if (h) {
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    // The base-font names of the text items a page hands out, in order.
    std::vector<std::string> fontsOfPage(int page)
    {
        std::vector<std::string> names;
        int p = page;
        EXPECT_EQ(Pdf_PageBegin(h, &p, 0x330), 0);
        PageTD item;
        int index = 0;
        for (int guard = 0; guard < 100; ++guard) {
            EXPECT_EQ(Pdf_GetContent(h, &item, &index), 0);
            if (item.kind == 254 || item.kind == 255)
                break;
            if (item.kind != 1)
                continue;
            const int32_t f = item.content.text.prop.fontIndex;
            names.push_back(f >= 0 && size_t(f) < h->fontList.size()
                                ? h->fontList[size_t(f)]->baseFont.c_str()
                                : "(none)");
        }
        EXPECT_EQ(Pdf_PageEnd(h), 0);
        return names;
    }

    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int encrypted = 0;
};

} // namespace

TEST(PdfResourceFonts, NameOfAnotherPageFindsTheFontOfTheNearestPage)
{
    Doc d(fivePages());
    ASSERT_EQ(d.open, 0);
    // Pages 2 and 5 first, so that both F1 fonts are known when the pages
    // without one of their own are begun.
    const struct {
        int page;
        const char* f1;
    } cases[] = {
        {2, "FontOfPageTwo"},  {5, "FontOfPageFive"},
        {4, "FontOfPageTwo"},  // the latest page not after 4
        {1, "FontOfPageFive"}, // every F1 is of a later page: the last registered
        {3, "FontOfPageTwo"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = d.fontsOfPage(c.page);
        ASSERT_EQ(names.size(), 2u) << "page " << c.page;
        EXPECT_EQ(names[0], c.f1) << "page " << c.page;
        // No resource names it: the standard font of that name.
        EXPECT_EQ(names[1], "Helvetica-Bold") << "page " << c.page;
    }
}
