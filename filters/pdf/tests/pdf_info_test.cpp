// The engine's information entries as the filter calls them.
#include "PdfInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the whole fixture into memory. A file that cannot be opened gives an empty string and no
// error here, so a wrong name shows only later, in the test that uses it.
std::string fixture(const char* name)
{
    // Binary mode keeps the bytes as stored: a PDF finds its objects by byte offset, which a
    // changed line end would shift.
    std::ifstream f(std::string(QF_PDF_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Keeps one document open for the length of a scope. The engine is handed the address of `in`, and
// members are destroyed after the destructor's body, so the stream is still there when the file is
// closed.
struct Opened {
    std::istringstream in;
    PDFHANDLE h = nullptr;
    int rc = -1;
    explicit Opened(const char* name) : in(fixture(name))
    {
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, "UTF-8");
        std::strcpy(ti.DefLangName, "English");
        int enc = 0;
        rc = Pdf_FileOpen(&in, &h, &ti, &enc);
        // Begin runs only after a successful open and its code replaces the open's, so rc is 0
        // only when both succeeded. Tests check rc before they use h.
        if (rc == 0)
            rc = Pdf_FileBegin(h, "");
    }
    ~Opened()
    {
        // Tests the handle and not rc: if the open gave a handle but the begin failed, the file is
        // still ended and closed.
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
    }
};

TEST(InfoDic, PageSizeInMillimetres)
{
    // The second file is the same page size turned by a quarter, so the two sides change places in
    // the text.
    struct {
        const char* file;
        const char* size;
    } cases[] = {{"crop.pdf", "209.90 mm X 297.04 mm"},
                 {"crop_rot90.pdf", "297.04 mm X 209.90 mm"}};
    for (const auto& c : cases) {
        Opened d(c.file);
        ASSERT_EQ(d.rc, 0) << c.file;
        InfoDicTD info;
        // Before any page: the information is there, the page size is not.
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
        EXPECT_STREQ(info.pageSize, "");
        EXPECT_STREQ(info.version, "1.4");
        int page = 1;
        ASSERT_EQ(Pdf_PageBegin(d.h, &page, 0x330), 0);
        ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
        EXPECT_STREQ(info.pageSize, c.size) << c.file;
        Pdf_PageEnd(d.h);
    }
    EXPECT_EQ(Pdf_GetInfoDic(nullptr, nullptr), 5001);
}

TEST(InfoDic, TextsInUtf16)
{
    Opened d("info.pdf");
    ASSERT_EQ(d.rc, 0);
    InfoDicTD info;
    ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
    // Two bytes a character, the high byte first. The text opens with a zero byte, so a C string
    // comparison would stop at once; the bytes are taken by length.
    const std::string author(info.author, 4);
    EXPECT_EQ(author, std::string("\0A\0n", 4));
    // Dates pass the engine's date conversion.
    EXPECT_STREQ(info.creationDate, "2024/01/02 03:04:05");
}

TEST(InfoDic, ABackslashBeforeNoEscapeIsDropped)
{
    // gropdf writes the title ".pdfinfo /Title groff report \[u0141] done"
    // as (groff report \[u0141 ] done) (fixtures/maps/make_maps.sh).
    Opened d("maps/groff_gropdf.pdf");
    ASSERT_EQ(d.rc, 0);
    InfoDicTD info;
    ASSERT_EQ(Pdf_GetInfoDic(d.h, &info), 0);
    const std::string want = "groff report [u0141 ] done";
    std::string utf16;
    for (char c : want)
        utf16 += std::string(1, '\0') + c;
    // The 26 characters make 52 bytes; two more are compared, so the title must also end there
    // with a zero unit.
    EXPECT_EQ(std::string(info.title, utf16.size() + 2), utf16 + std::string(2, '\0'));
}

TEST(FontTable, TwiceChangesNothing)
{
    Opened d("three_pages.pdf");
    ASSERT_EQ(d.rc, 0);
    FontInfoTbl t;
    ASSERT_EQ(Pdf_MakeFontTblData(d.h, &t), 0);
    // The second call fills the same t, so the first answer has to be copied before it.
    const FontInfoTbl first = t;
    ASSERT_EQ(Pdf_MakeFontTblData(d.h, &t), 0);
    EXPECT_EQ(t.count, first.count);
    EXPECT_EQ(t.fonts, first.fonts);
}

TEST(EmbeddedFiles, ListAndGuards)
{
    Opened d("three_pages.pdf");
    ASSERT_EQ(d.rc, 0);
    EmbedFileListTD list;
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &list), 0);
    EXPECT_EQ(list.iCurSize, 0);
    EXPECT_EQ(Pdf_GetEmbedFilesList(nullptr, &list), 5001);
    char path[256];
    EmbedFileTD entry;
    // These three calls spoil one argument each: the buffer, the entry, then the size.
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &entry, nullptr, 256), 5001);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, nullptr, path, 256), 5001);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &entry, path, 0), 5001);
}

} // namespace

namespace {

TEST(Outlines, CountIsIdempotentAndIndexChecked)
{
    Opened d("outlines.pdf");
    ASSERT_EQ(d.rc, 0);
    int count = -1;
    ASSERT_EQ(Pdf_GetOutlineCount(d.h, &count), 0);
    EXPECT_EQ(count, 2) << "the item pointing back is listed once";
    ASSERT_EQ(Pdf_GetOutlineCount(d.h, &count), 0);
    EXPECT_EQ(count, 2) << "asking again removes nothing";
    OutLineContentTD o;
    ASSERT_EQ(Pdf_GetOutline(d.h, &o, 0), 0);
    // The length counts bytes: three characters, six bytes.
    ASSERT_EQ(o.titleLength, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(o.title), 6), std::string("\0O\0n\0e", 6));
    ASSERT_EQ(Pdf_GetOutline(d.h, &o, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(o.title), 6), std::string("\0T\0w\0\xF6", 6));
    // Out of range: 5001 and the output as it was.
    o.key = 4242;
    // With two items the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(Pdf_GetOutline(d.h, &o, index), 5001) << index;
        EXPECT_EQ(o.key, 4242);
    }
    ASSERT_EQ(Pdf_GetOutlines(d.h, &o), 0);
    EXPECT_EQ(o.key, 7);
    o.key = 4242;
    // An unknown key is no error, unlike a bad index: the call answers 0 and leaves the output
    // alone, so the code does not tell whether an item was found.
    EXPECT_EQ(Pdf_GetOutlineContent(d.h, &o, 99), 0);
    EXPECT_EQ(o.key, 4242);
    EXPECT_EQ(Pdf_GetOutlineContent(d.h, &o, 8), 0);
    EXPECT_EQ(o.key, 8);
    EXPECT_EQ(o.parent, 6);

    Opened none("three_pages.pdf");
    ASSERT_EQ(Pdf_GetOutlineCount(none.h, &count), 0);
    // count still held 2 from the other document, so the call itself must have written the 0.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Pdf_GetOutlineCount(nullptr, &count), 5001);
}

TEST(HeaderComment, CountAndBytes)
{
    Opened d("three_pages.pdf");
    ASSERT_EQ(d.rc, 0);
    int count = -1;
    ASSERT_EQ(Pdf_CheckHeaderComment(d.h, &count), 0);
    EXPECT_EQ(count, 6) << "the mark, four bytes above 127 and the line end";
    // Exactly the six bytes counted, with no room for a terminator, hence the explicit length
    // below.
    char buf[6];
    ASSERT_EQ(Pdf_GetHeaderComment(d.h, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf, 6), "%\xE2\xE3\xCF\xD3\n");
    std::ostringstream os;
    ASSERT_EQ(Pdf_GetHeaderCommentStream(d.h, &os), 0);
    EXPECT_EQ(os.str(), "%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(Pdf_GetHeaderComment(d.h, buf, 0), 5001);
    EXPECT_EQ(Pdf_GetHeaderComment(d.h, nullptr, 4), 5001);
    EXPECT_EQ(Pdf_CheckHeaderComment(nullptr, &count), 5001);
    // The refused call still clears the count, which was 6.
    EXPECT_EQ(count, 0);
    // The document still reads after the walks.
    int page = 1;
    ASSERT_EQ(Pdf_PageBegin(d.h, &page, 0x330), 0);
    Pdf_PageEnd(d.h);
}

TEST(PaperInfo, InheritedAndOwnBoxes)
{
    Opened d("inherit.pdf");
    ASSERT_EQ(d.rc, 0);
    PaperTD p;
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 1, &p), 0);
    // Each box reads x0, y1, x1, y0.
    EXPECT_EQ(p.MediaBox[2], 300);
    EXPECT_EQ(p.MediaBox[1], 400);
    EXPECT_EQ(p.MediaBox[3], 0);
    EXPECT_EQ(p.orientation, 1);
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 2, &p), 0);
    EXPECT_EQ(p.MediaBox[2], 200);
    EXPECT_EQ(p.MediaBox[1], 100);
    EXPECT_EQ(p.rotation, 90);
    // The box is 200 wide and 100 high. Orientation goes by those sides, not by the page as
    // turned; page 1, 300 by 400, gives 1.
    EXPECT_EQ(p.orientation, 0);
    EXPECT_EQ(p.pageRect[2], 100) << "x and y exchanged for a turned page";
    // Pages count from 1. A number outside the document has its own code, apart from the 5001 for
    // a null handle.
    for (int page : {0, 3})
        EXPECT_EQ(Pdf_GetPaperInfo(d.h, page, &p), 0xffff);
    EXPECT_EQ(Pdf_GetPaperInfo(nullptr, 1, &p), 5001);
    // The page loop is as it was.
    int page = 1;
    ASSERT_EQ(Pdf_PageBegin(d.h, &page, 0x330), 0);
    Pdf_PageEnd(d.h);
}

TEST(PaperInfo, AskedPageJoinsTheStoredBoxes)
{
    // The order of calls matters here: what page 2 answers depends on which pages were asked
    // before on the same handle, so the test needs a freshly opened document.
    Opened d("paper_list.pdf");
    ASSERT_EQ(d.rc, 0);
    PaperTD p;
    // Nothing stored yet: page 2 has no box anywhere above it.
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 2, &p), 0);
    EXPECT_EQ(p.MediaBox[2], 612);
    EXPECT_EQ(p.MediaBox[1], 792);
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 1, &p), 0);
    EXPECT_EQ(p.MediaBox[2], 500);
    EXPECT_EQ(p.MediaBox[1], 700);
    // Page 1's boxes are now the document's first stored record, where a
    // page without boxes of its own or above it starts from.
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 2, &p), 0);
    EXPECT_EQ(p.MediaBox[2], 500);
    EXPECT_EQ(p.MediaBox[1], 700);
    // Asking again stores nothing twice and changes nothing.
    ASSERT_EQ(Pdf_GetPaperInfo(d.h, 1, &p), 0);
    EXPECT_EQ(p.MediaBox[2], 500);
    EXPECT_EQ(p.CropBox[2], 500);
    EXPECT_EQ(p.CropBox[3], 0);
}

TEST(FixedCodes, NoOpsAnswerTheirCodes)
{
    Opened d("three_pages.pdf");
    int out = 7;
    EXPECT_EQ(Pdf_GetColorSpace(nullptr, 0, &out), 5001);
    // Starting from 7 shows that the output is cleared even when the handle is refused.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(Pdf_GetColorSpace(d.h, 1, &out), 0);
    EXPECT_EQ(Pdf_GetThumbNailCount(d.h), 0);
    EXPECT_EQ(Pdf_GetThumbNail(nullptr), 5001);
    EXPECT_EQ(Pdf_GetShading(d.h, 1), 0);
    EXPECT_EQ(Pdf_GetSoftMask(nullptr), 5001);
    // Unlike the calls above that refuse a null handle, this one and the next answer 0 for it.
    EXPECT_EQ(Pdf_PatternBegin(nullptr), 0);
    EXPECT_EQ(Pdf_GetSpecifyPageActions(nullptr, 1), 0);
    std::ostringstream os;
    EmbedFileTD e;
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &e, &os), -1);
    // The null stream is noticed before the fixed -1 is answered.
    EXPECT_EQ(Pdf_GetEmbedFileStream(d.h, &e, nullptr), 5001);
}

} // namespace
