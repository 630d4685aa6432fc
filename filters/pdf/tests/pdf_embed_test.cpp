// Embedded files handed to the dispatcher: extracted (Option 0x1000, or
// Option1 0x2) into the output, refused with
// 3004, a failing child ending the call or (0x8000) passed over, and no
// temporary file left behind.
#include "filter_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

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

TEST(PdfEmbedded, ChildFailure)
{
    // The damaged embedded PDF ends the call: its status, the output gone.
    const qftest::Extracted stop =
        qftest::extract(fx("embed_bad.pdf"), qftest::textInfo("UTF-8", 0x1000 | 0x4000), kDi);
    EXPECT_GE(stop.status, 4000);
    EXPECT_LT(stop.status, 4100);
    EXPECT_FALSE(stop.exists);
    // With 0x8000 the next file is still read and the output stays; the
    // child's status is the call's.
    const qftest::Extracted goOn = qftest::extract(
        fx("embed_bad.pdf"), qftest::textInfo("UTF-8", 0x1000 | 0x4000 | 0x8000), kDi);
    EXPECT_EQ(goOn.status, stop.status);
    EXPECT_TRUE(goOn.exists);
    EXPECT_EQ(plain(goOn.bytes), std::string(kOuter) + kAfter);
}

} // namespace
