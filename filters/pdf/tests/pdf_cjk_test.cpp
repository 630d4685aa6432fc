// CJK fonts without a ToUnicode map, through the filter's exported entries:
// Type0 fonts named by a predefined Unicode CMap (TCPDF's cid0jp, cid0cs,
// cid0kr) and Identity-H fonts read through their CID collection
// (PDF::API2's cjkfont), none of them embedded.
#include "filter_test_support.h"
#include "pdf_test_docs.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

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
        for (const std::string& content : {"BT /F1 11 Tf ET BT " + show, "BT /F1 11 Tf " + show,
                                           // Through a saved and restored state too.
                                           "q BT /F1 11 Tf ET q BT " + show + " Q Q"}) {
            SCOPED_TRACE(std::string(c.cmap) + ": " + content);
            const qftest::Extracted e = extractBytes(cjkPage(c.cmap, c.ordering, 2, content));
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
        }
    }
}

TEST(CjkCollections, SpacesAreWordGapsAndNotdefIsNoText)
{
    // Identity-H fonts read through their CID collection. The character
    // collections give each its spaces: the proportional and half-width
    // ones part words as U+0020, the full-width one is U+3000; CID 0 is
    // .notdef, which draws nothing (PDF::API2 writes a character its font
    // lacks, such as a bullet in Adobe-GB1, as CID 0).
    const struct {
        const char* name;
        const char* ordering;
        const char* cids;
        const char* text;
    } cases[] = {
        // PDF::API2's cjkfont('Myungjo'): 연례 보고서 with CID 8094.
        {"Korea1 proportional space", "Korea1", "09CB06F91F9E0801048A08B2", "연례 보고서"},
        {"Korea1 full-width space", "Korea1", "09CB006506F9", "연\u3000례"},
        {"Japan1 proportional space", "Japan1", "034B0001034C", "あ ぃ"},
        {"Japan1 half-width space", "Japan1", "034B00E7034C", "あ ぃ"},
        {"Japan1 full-width space", "Japan1", "034B0279034C", "あ\u3000ぃ"},
        {"GB1 notdef", "GB1", "000003E8000103E8", "拜 拜"},
        {"GB1 proportional Latin", "GB1", "03E8566F5690", "拜 A"},
        {"CNS1 proportional Latin", "CNS1", "03E8440044214422", "汗 AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qftest::Extracted e =
            extractBytes(cjkPage("Identity-H", c.ordering, 2,
                                 std::string("BT /F1 12 Tf 72 700 Td <") + c.cids + "> Tj ET"));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.text) + "\r\n");
    }
}

TEST(CjkVertical, WidthArraysGivenByReferenceAreRead)
{
    // xdvipdfmx writes a vertical CIDFont's W2 (and a font's W) as objects
    // of their own; the font is read through them, and its column of text
    // is printed, not lost with the whole page.
    const std::string map = pdftest::streamOf(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "3 beginbfchar <0001> <5F26> <0002> <5716> <0003> <53E5> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end");
    const struct {
        const char* name;
        const char* encoding;
        const char* widths; // the CIDFont's width entries; object 8 is an array
        const char* array;
    } cases[] = {
        {"W2 by reference", "Identity-V", "/DW2 [880 -1000] /W2 8 0 R", "[1 3 -1000 500 880]"},
        {"W2 in place", "Identity-V", "/W2 [1 3 -1000 500 880]", "[]"},
        {"W by reference, vertical", "Identity-V", "/W 8 0 R", "[1 [1000 1000 1000]]"},
        {"W by reference", "Identity-H", "/W 8 0 R", "[1 [1000 1000 1000]]"},
        {"both by reference", "Identity-V", "/W 9 0 R /W2 8 0 R", "[1 2 -1000 500 880]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = pdftest::a4PageOf(
            "BT /F1 12 Tf 0 1 -1 0 300 700 Tm <000100020003> Tj ET",
            {std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /") + c.encoding +
             " /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>"},
            {std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Song /CIDSystemInfo << "
                         "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 ") +
                 c.widths + " >>",
             map, c.array, "[1 3 1000]"});
        const qftest::Extracted e = extractBytes(doc);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), "\u5F26\u5716\u53E5\r\n");
    }
}

// The output in the set, read back by ICU's converter of the set, in UTF-8
// ("" when ICU cannot read it).
std::string readBack(const std::string& bytes, const char* set)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(set, &status);
    if (U_FAILURE(status))
        return "";
    std::u16string units(bytes.size() * 2 + 4, u'\0');
    const int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(&units[0]), int32_t(units.size()),
                                    bytes.data(), int32_t(bytes.size()), &status);
    ucnv_close(cnv);
    if (U_FAILURE(status))
        return "";
    std::string out(size_t(n) * 4 + 4, '\0');
    int32_t m = 0;
    u_strToUTF8(&out[0], int32_t(out.size()), &m, reinterpret_cast<const UChar*>(units.data()), n,
                &status);
    out.resize(U_SUCCESS(status) ? size_t(m) : 0);
    return out;
}

TEST(CjkOutputSets, TheShiftBytesOfTheOutputSetStay)
{
    // A font whose map gives 日本 ABC0 語: written in a set that shifts
    // between its single- and double-byte parts (SO and SI, below 0x20),
    // the text reads back as it was.
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "8 beginbfchar <0001> <65E5> <0002> <672C> <0003> <0020> "
                            "<0004> <0041> <0005> <0042> <0006> <0043> <0007> <0030> "
                            "<0008> <8A9E> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string pdf = pdftest::a4PageOf(
        "BT /F1 12 Tf 72 700 Td <000100020003000400050006000700030008> Tj ET",
        {"<< /Type /Font /Subtype /Type0 /BaseFont /CJKFont /Encoding /Identity-H "
         "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>"},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CJKFont /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 >>",
         "<< /Type /FontDescriptor /FontName /CJKFont /Flags 4 /FontBBox [0 -200 1000 900] "
         "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
         pdftest::streamOf(map)});
    for (const char* set : {"UTF-8", "ISO-2022-KR", "IBM930", "IBM933", "ISO-2022-JP"}) {
        SCOPED_TRACE(set);
        qftest::TempDir dir;
        const std::string path = dir.write("sets.pdf", pdf);
        const qftest::Extracted e =
            qftest::extract(path, qftest::textInfo(set), qftest::docInfo(-1, 2000));
        EXPECT_EQ(e.status, 0);
        const std::string bytes =
            std::string(set) == "UTF-8" ? qftest::withoutUtf8Bom(e.bytes) : e.bytes;
        EXPECT_EQ(readBack(bytes, set), "\u65E5\u672C ABC0 \u8A9E\r\n");
    }
}

TEST(CjkOutputSets, AnnotationTextKeepsTheShiftBytesOfTheOutputSet)
{
    // An annotation's text goes through the string converter, not the
    // content's: in UTF-16 (with a control character that is dropped) and
    // in PDFDocEncoding, written in sets that shift with ESC, SO and SI.
    struct Case {
        const char* set;
        const char* contents;
        const char* want;
    } cases[] = {
        {"UTF-8", "<FEFF0001D55CAD6DC5B40020004100420043>", "\uD55C\uAD6D\uC5B4 ABC"},
        {"ISO-2022-KR", "<FEFF0001D55CAD6DC5B40020004100420043>", "\uD55C\uAD6D\uC5B4 ABC"},
        {"IBM933", "<FEFF0001D55CAD6DC5B40020004100420043>", "\uD55C\uAD6D\uC5B4 ABC"},
        {"ISO-2022-JP", "<FEFF000165E5672C8A9E0020004100420043>", "\u65E5\u672C\u8A9E ABC"},
        {"IBM930", "<FEFF000165E5672C8A9E0020004100420043>", "\u65E5\u672C\u8A9E ABC"},
        {"ISO-2022-KR", "(Note\001 ABC)", "Note ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.contents);
        const std::string pdf = pdftest::pdfOf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Resources << /Font << "
             "/F1 5 0 R >> >> /Contents 4 0 R /Annots [6 0 R] >>",
             pdftest::streamOf("BT /F1 12 Tf 72 700 Td (Page) Tj ET"),
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
             std::string("<< /Type /Annot /Subtype /Text /Rect [100 400 120 420] /Contents ") +
                 c.contents + " >>"});
        qftest::TempDir dir;
        const std::string path = dir.write("annot.pdf", pdf);
        const qftest::Extracted e =
            qftest::extract(path, qftest::textInfo(c.set, 0x40000), qftest::docInfo(-1, 2000));
        EXPECT_EQ(e.status, 0);
        const std::string bytes =
            std::string(c.set) == "UTF-8" ? qftest::withoutUtf8Bom(e.bytes) : e.bytes;
        const std::string read = readBack(bytes, c.set);
        EXPECT_NE(read.find(std::string("Page")), std::string::npos) << read;
        EXPECT_NE(read.find(c.want), std::string::npos) << read;
    }
}

} // namespace
