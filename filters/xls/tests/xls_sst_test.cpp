// The shared-string table: strings split over CONTINUE records, phonetic
// readings, bad indices, and the temporary file that holds the table.
#include "xls_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace xlstest;

namespace {

// sst.xls: "Plain"; 漢字 with a formatting run and the phonetic reading
// かんじ; "Split é日", whose "Split " is in the SST record as single bytes
// and whose "é日" follows in a CONTINUE with a fresh option byte (UTF-16);
// "Last", after it in the same CONTINUE.
const char kKanji[] = "\xE6\xBC\xA2\xE5\xAD\x97";
const char kKana[] = "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98";

TEST(XlsSharedStrings, SplitStringReadsBackWhole)
{
    Extracted r = text("sst.xls");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(std::string("\"Strings\"\n\"Plain\",\"") + kKanji +
                         "\"\n\"Split \xC3\xA9\xE6\x97\xA5\",\"Last\"\n"),
              r.bytes);
}

TEST(XlsSharedStrings, PhoneticReadingInBracesWithOption4)
{
    Extracted r = text("sst.xls", 0x4);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(std::string("\"Strings\"\n\"Plain\",\"") + kKanji + "\"\"{" + kKana +
                         "}\"\n\"Split \xC3\xA9\xE6\x97\xA5\",\"Last\"\n"),
              r.bytes);
}

TEST(XlsSharedStrings, IndexEqualToTheCountIsDamage)
{
    Extracted r = text("sst_badindex.xls");
    EXPECT_EQ(QF_ERR_FORMAT, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(XlsSharedStrings, TemporaryFileIsGoneAfterTheCall)
{
    // The table's file lives in the process's private temporary folder.
    char probe[256];
    ASSERT_NE(nullptr, VYR_ASC_tmpnam(probe));
    const std::filesystem::path folder = std::filesystem::path(probe).parent_path();
    VYR_ASC_remove(probe);
    auto files = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            (void)e;
            ++n;
        }
        return n;
    };
    const int before = files();
    EXPECT_EQ(QF_OK, text("sst.xls").status);
    EXPECT_EQ(before, files());
    EXPECT_EQ(QF_ERR_FORMAT, text("sst_badindex.xls").status);
    EXPECT_EQ(before, files());
    // Named after the caller's output (Option1 0x1), and still removed.
    TempDir dir;
    TEXTINFO_V5 ti = options(0, QF_OPT1_TMPNAM1);
    VYR_DOCINFO di = formatCode();
    const std::string out = dir.file("out.txt");
    EXPECT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("sst.xls").c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_EQ(1, dir.count());
    EXPECT_EQ(before, files());
}

} // namespace
