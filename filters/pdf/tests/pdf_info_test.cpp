// The engine's information entries as the filter calls them.
#include "PdfInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fixture(const char* name)
{
    std::ifstream f(std::string(QF_PDF_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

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
        if (rc == 0)
            rc = Pdf_FileBegin(h, "");
    }
    ~Opened()
    {
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
    }
};

TEST(InfoDic, PageSizeInMillimetres)
{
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
    const std::string author(info.author, 4);
    EXPECT_EQ(author, std::string("\0A\0n", 4));
    EXPECT_STREQ(info.creationDate, "D:20240102030405Z");
}

TEST(FontTable, TwiceChangesNothing)
{
    Opened d("three_pages.pdf");
    ASSERT_EQ(d.rc, 0);
    FontInfoTbl t;
    ASSERT_EQ(Pdf_MakeFontTblData(d.h, &t), 0);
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
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &entry, nullptr, 256), 5001);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, nullptr, path, 256), 5001);
    EXPECT_EQ(Pdf_GetEmbedFilePath(d.h, &entry, path, 0), 5001);
}

} // namespace
