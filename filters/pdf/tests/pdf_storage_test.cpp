// A PDF held in a parent's storage: the temporary copy as the parent's log
// records it, and the permission printout.
#include "filter_test_support.h"
#include "pdf_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

const std::string kDir = QF_PDF_FIXTURES;

// The path between a prefix and the next CR LF, or "" when the prefix is
// missing.
std::string pathAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + prefix.size();
    const size_t end = log.find("\r\n", from);
    return end == std::string::npos ? std::string() : log.substr(from, end - from);
}

TEST(StorageLog, ParentLogRecordsTheTemporaryFile)
{
    qftest::TempDir dir;
    tag_VYR_STORAGE* st = VYR_2OLEopen((kDir + "/storage_pdf.cfb").c_str());
    ASSERT_NE(st, nullptr);
    const std::string logPath = dir.file("parent.log");
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::strcpy(fen.OutPath, dir.file("out.txt").c_str());
    std::strcpy(fen.EmbedLabel, "Attach");
    fen.NestLevel = 1;
    fen.LogHandle = vyr_logfopen(QF_OPT_LOG, logPath.c_str());
    ASSERT_NE(fen.LogHandle, nullptr);
    std::ostringstream os;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LOG | QF_OPT_CONTINUE);
    VYR_DOCINFO di = qftest::docInfo(-1, 2000);
    EXPECT_EQ(GetText2StreamWithErrCallback(st, &os, &ti, &di, &fen, nullptr), 0);
    VYR_2OLEclose(st);
    EXPECT_FALSE(os.str().empty());
    // The parent's log stays open: the child never closes it.
    vyr_logfprintf(QF_OPT_LOG, fen.LogHandle, "parent goes on\n");
    vyr_logfclose(QF_OPT_LOG, fen.LogHandle);

    const std::string log = qftest::readFile(logPath);
    const std::string opened = pathAfter(log, "open file:");
    const std::string closed = pathAfter(log, "close file:");
    ASSERT_FALSE(opened.empty()) << log;
    EXPECT_EQ(opened, closed);
    EXPECT_LT(log.find("open file:"), log.find("close file:"));
    EXPECT_NE(log.find("parent goes on\n"), std::string::npos);
    EXPECT_FALSE(qftest::fileExists(opened)) << "the temporary copy is removed";
}

TEST(StorageLog, LogwriteKinds)
{
    qftest::TempDir dir;
    const std::string logPath = dir.file("kinds.log");
    FILE* log = vyr_logfopen(QF_OPT_LOG, logPath.c_str());
    ASSERT_NE(log, nullptr);
    for (int kind : {1, 2, 0, 3})
        vyrpdf::LOGWRITE(log, QF_OPT_LOG, "/x/y.pdf", 0, kind);
    // Without the log option nothing is written, with or without a handle.
    vyrpdf::LOGWRITE(log, 0, "/never", 0, 1);
    vyrpdf::LOGWRITE(nullptr, QF_OPT_LOG, "/never", 0, 1);
    vyr_logfclose(QF_OPT_LOG, log);
    EXPECT_EQ(qftest::readFile(logPath), "open file:/x/y.pdf\r\nclose file:/x/y.pdf\r\n");
}

TEST(PrintPerm, OneLinePerPermissionBitSet)
{
    struct Case {
        int32_t p;
        const char* expected;
    } cases[] = {
        {0, ""},
        {0x4 | 0x10, "Print permission. Bit 3 in ON.\nCopy permission. Bit 5 is ON.\n"},
        // Bits without a line of their own (1, 2, 0x40, 0x80, 0x1000) print nothing.
        {0x1 | 0x2 | 0x40 | 0x80 | 0x1000, ""},
        {-1, "Print permission. Bit 3 in ON.\nModifyContents permission. Bit 4 is ON.\n"
             "Copy permission. Bit 5 is ON.\nModfiyAnnot permission. Bit 6 is ON.\n"
             "ModifyFormField permission. Bit 9 is ON.\nCopyEx permission. Bit 10 is ON.\n"
             "Assemble permission. Bit 11 is ON.\nPrintEx permission. Bit 12 is ON.\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        vyrpdf::printPerm(c.p);
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << c.p;
    }
}

} // namespace
