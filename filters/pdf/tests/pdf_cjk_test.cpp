// CJK fonts without a ToUnicode map, through the filter's exported entries:
// Type0 fonts named by a predefined Unicode CMap (TCPDF's cid0jp, cid0cs,
// cid0kr) and Identity-H fonts read through their CID collection
// (PDF::API2's cjkfont), none of them embedded.
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const qftest::Extracted& e)
{
    return qftest::withoutUtf8Bom(e.bytes);
}

qftest::Extracted extractBytes(const std::string& pdf)
{
    qftest::TempDir dir;
    const std::string path = dir.write("cjk.pdf", pdf);
    return qftest::extract(path, qftest::textInfo("UTF-8"), qftest::docInfo(-1, 2000));
}

// A page whose font F1 is a Type0 font of the CMap given over a CIDFont of
// the collection, as the producers write them: not embedded, no widths
// but the default.
std::string cjkPage(const std::string& cmap, const std::string& ordering, int supplement,
                    const std::string& content)
{
    return pdftest::a4PageOf(
        content,
        {"<< /Type /Font /Subtype /Type0 /BaseFont /CJKFont /Encoding /" + cmap +
         " /DescendantFonts [6 0 R] >>"},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CJKFont /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (" +
             ordering + ") /Supplement " + std::to_string(supplement) +
             " >> /FontDescriptor 7 0 R /DW 1000 >>",
         "<< /Type /FontDescriptor /FontName /CJKFont /Flags 4 /FontBBox [0 -200 1000 900] "
         "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"});
}

TEST(CjkCMaps, AFontSetInAnEarlierTextObjectKeepsItsCMap)
{
    // TCPDF sets the font in a text object of its own ("BT /F8 11 Tf ET")
    // and shows the text in the next one: the font is graphics state, and
    // its CMap comes with it across the text objects.
    const struct {
        const char* cmap;
        const char* ordering;
        const char* utf16;
        const char* text;
    } cases[] = {
        {"UniJIS-UTF16-H", "Japan1", "5E746B215831544A66F8", "年次報告書"},
        {"UniGB-UTF16-H", "GB1", "5E745EA662A5544A", "年度报告"},
        {"UniKS-UTF16-H", "Korea1", "C5F0B8400020BCF4ACE0C11C", "연례 보고서"},
        {"UniCNS-UTF16-H", "CNS1", "5E745EA65831544A", "年度報告"},
    };
    for (const auto& c : cases) {
        const std::string show = std::string("72 700 Td <") + c.utf16 + "> Tj ET";
        for (const std::string& content :
             {"BT /F1 11 Tf ET BT " + show, "BT /F1 11 Tf " + show,
              // Through a saved and restored state too.
              "q BT /F1 11 Tf ET q BT " + show + " Q Q"}) {
            SCOPED_TRACE(std::string(c.cmap) + ": " + content);
            const qftest::Extracted e = extractBytes(cjkPage(c.cmap, c.ordering, 2, content));
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
        }
    }
}

} // namespace
