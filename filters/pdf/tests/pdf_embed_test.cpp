// Embedded files handed to the dispatcher: extracted (Option 0x1000, or
// Option1 0x2) into the output, refused with
// 3004, a failing child left out alone (its status the call's only with
// 0x8000), and no temporary file left behind.
#include "filter_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDir = QF_PDF_FIXTURES;
std::string fx(const char* name)
{
    return kDir + "/" + name;
}

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

const char kOuter[] = "Outer page text\r\n";
const char kNote[] = "Attached note line one\r\nAttached note line two\r\n";
const char kSecond[] = "Second attached file\r\n";
const char kAfter[] = "Text after the broken file\r\n";

// The text without the byte-order marks each document's output starts with.
std::string plain(std::string s)
{
    const std::string bom = "\xEF\xBB\xBF";
    for (size_t at; (at = s.find(bom)) != std::string::npos;)
        s.erase(at, bom.size());
    return s;
}

// The files of the process's private temporary folder (where the embedded
// files are written for the dispatcher).
std::set<std::string> privateTempFiles()
{
    char probe[256] = {};
    if (!VYR_ASC_tmpnam(probe))
        return {};
    VYR_ASC_remove(probe);
    std::string dir(probe);
    dir.resize(dir.rfind('/'));
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(PdfEmbedded, ExtractedIntoTheSharedOutput)
{
    const std::set<std::string> before = privateTempFiles();
    // The children append to the open output file, with the parent's byte
    // count continued (0x4000, Option1 0x8) or not.
    for (auto [option, option1] :
         {std::pair<uint32_t, uint32_t>{0x1000 | 0x4000, 0},
          std::pair<uint32_t, uint32_t>{0, 0x2 | 0x8}, std::pair<uint32_t, uint32_t>{0x1000, 0}}) {
        SCOPED_TRACE(option1);
        const qftest::Extracted e =
            qftest::extract(fx("embed_files.pdf"), qftest::textInfo("UTF-8", option, option1), kDi);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(plain(e.bytes), std::string(kOuter) + kNote + kSecond);
    }
    // Into the caller's stream as well.
    std::ostringstream os;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", 0x1000);
    VYR_DOCINFO di = kDi;
    EXPECT_EQ(GetTextStreamWithErrCallback(fx("embed_files.pdf").c_str(), &os, &ti, &di, nullptr),
              0);
    EXPECT_EQ(plain(os.str()), std::string(kOuter) + kNote + kSecond);
    // Every temporary file was removed.
    EXPECT_EQ(privateTempFiles(), before);
}

TEST(PdfEmbedded, LeftAloneOrRefused)
{
    const qftest::Extracted none =
        qftest::extract(fx("embed_files.pdf"), qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(plain(none.bytes), kOuter);
    // Refused after the walk: 3004, the text stays; refusing is tested
    // before extracting.
    for (auto [option, option1] :
         {std::pair<uint32_t, uint32_t>{0x2000, 0}, std::pair<uint32_t, uint32_t>{0x3000, 0},
          std::pair<uint32_t, uint32_t>{0, 0x4}}) {
        SCOPED_TRACE(option);
        const qftest::Extracted r =
            qftest::extract(fx("embed_files.pdf"), qftest::textInfo("UTF-8", option, option1), kDi);
        EXPECT_EQ(r.status, QF_ERR_EMBED_REFUSED);
        EXPECT_TRUE(r.exists);
        EXPECT_EQ(plain(r.bytes), kOuter);
    }
    // A document without embedded files is not refused.
    EXPECT_EQ(qftest::extract(fx("three_pages.pdf"), qftest::textInfo("UTF-8", 0x2000), kDi).status,
              0);
}

std::vector<LDVYR_OLEERR> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(*e);
    return 1;
}

TEST(PdfEmbedded, ChildFailure)
{
    // The damaged embedded PDF fails alone: the next file is still read,
    // the document's text stays and the callback hears of the file once.
    // Without 0x8000 the call answers as the document does; with it, the
    // child's status is the call's (and the filter adds no report).
    int childStatus = 0;
    for (uint32_t mode : {0x5000u, 0xD000u}) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (stream ? " stream" : " file"));
            qftest::TempDir dir;
            const std::string out = dir.file("out.txt");
            TEXTINFO_V5 ti = qftest::textInfo("UTF-8", mode);
            VYR_DOCINFO di = kDi;
            std::ostringstream os;
            g_reports.clear();
            const std::string src = fx("embed_bad.pdf");
            const int st =
                stream ? GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, recordReport)
                       : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, recordReport);
            EXPECT_EQ(plain(stream ? os.str() : qftest::readFile(out)),
                      std::string(kOuter) + kAfter);
            if (mode & QF_OPT_GO_ON) {
                EXPECT_GE(st, 4000);
                EXPECT_LT(st, 4100);
                EXPECT_TRUE(g_reports.empty());
                childStatus = st;
            } else {
                EXPECT_EQ(st, 0);
                ASSERT_EQ(g_reports.size(), 1u);
                EXPECT_GE(g_reports[0].ErrCode, 4000);
                EXPECT_LT(g_reports[0].ErrCode, 4100);
                EXPECT_STREQ(g_reports[0].DtctResult, "pdf");
                childStatus = g_reports[0].ErrCode;
            }
        }
    }
    EXPECT_NE(childStatus, 0);
}

} // namespace
