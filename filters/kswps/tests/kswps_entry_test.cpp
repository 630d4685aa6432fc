// The entries as a host calls them: layout choice by FormatCode, the log
// lines, the statuses and the removal of the output, the stream entry, the
// nested-document entry and the properties.
#include "kswps_test_support.h"

#include "vyr_dtct.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

// Both rows read the same fixture, so a different layout line in the log can come only from the
// FormatCode passed in. The checks also fix the nesting of the lines: the text file opens, the
// layout opens, the layout closes, the text file closes.
TEST(KswpsEntry, LayoutCodesChooseTheReaderAndItsLogLine)
{
    const struct {
        uint16_t code;
        const char* line;
    } cases[] = {{kCode2002, "WPS2002 File Open\r\n"}, {kCode2003, "WPS2003 File Open\r\n"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        Result r = extractFile(fixture("minimal.wps"), k.code, QF_OPT_LOG);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.text.find("Hello WPS"), std::string::npos);
        const size_t open = r.log.find("Text File Open\r\n");
        const size_t layout = r.log.find(k.line);
        // The closing line names WPS2002 for both codes, 2003 included, so it isn't part of the
        // table.
        const size_t close = r.log.find("WPS2002 File close\r\n");
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(layout, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        EXPECT_LT(open, layout);
        EXPECT_LT(layout, close);
        EXPECT_LT(close, r.log.find("Text File close\r\n"));
    }
}

TEST(KswpsEntry, StatusTable)
{
    // The last column tells whether the output file is still there after the call. A document
    // without a summary still gives its text and keeps the file, while a damaged summary fails the
    // whole extraction and the output is gone.
    const struct {
        const char* file;
        uint16_t code;
        int status;
        bool kept;
    } cases[] = {
        // no layout of that code: the format is refused and nothing stays
        {"minimal.wps", kCodeUnknownYear, QF_ERR_FORMAT, false},
        {"minimal.wps", kCodeReserved, QF_ERR_FORMAT, false},
        {"minimal.wps", 4242, QF_ERR_FORMAT, false},
        {"bad_head.wps", kCode2002, QF_ERR_PASSWORD, false},
        {"empty_doc.wps", kCode2002, QF_ERR_READ, false},
        {"bad_summary.wps", kCode2002, QF_ERR_ENCODING, false},
        {"no_summary.wps", kCode2002, QF_OK, true},
        {"missing.wps", kCode2002, QF_ERR_OPEN_INPUT, false},
    };
    for (const auto& k : cases) {
        // Several rows share minimal.wps, so a failure message needs the code as well as the file
        // to point at one row.
        SCOPED_TRACE(k.file);
        SCOPED_TRACE(k.code);
        Result r = extractFile(fixture(k.file), k.code);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.exists, k.kept);
    }
}

TEST(KswpsEntry, PlainFileGivenAsCompoundLayoutIsRefused)
{
    TempDir dir;
    // 600 bytes are more than the 512-byte header of a compound file, so the file isn't just too
    // short to hold one; its content is what doesn't match.
    Result r = extractFile(dir.write("plain.wps", std::string(600, 'x')));
    EXPECT_EQ(r.status, QF_ERR_FORMAT);
    EXPECT_FALSE(r.exists);
}

TEST(KswpsEntry, OutputThatCannotBeOpened)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    // The source is a good fixture, so the status can only come from the output path, whose
    // directory doesn't exist.
    EXPECT_EQ(GetTextWithErrCallback(fixture("minimal.wps").c_str(), "/nonexistent/dir/out.txt",
                                     &ti, &di, nullptr),
              QF_ERR_OPEN_OUTPUT);
    EXPECT_EQ(GetTextWithErrCallback(nullptr, "x", &ti, &di, nullptr), QF_ERR_ARGUMENT);
    // The fifth argument is the parent's FEN, which this entry requires. The null callback after
    // it isn't what is refused: the nested-document test passes null there too and gets as far as
    // writing text.
    EXPECT_EQ(
        GetText4WithErrCallback(fixture("minimal.wps").c_str(), "x", &ti, &di, nullptr, nullptr),
        QF_ERR_ARGUMENT);
}

TEST(KswpsEntry, StreamEntryWritesWhatTheFileEntryWrites)
{
    Result file = extractFile(fixture("notes.wps"));
    ASSERT_EQ(file.status, 0);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(3000, kCode2003);
    std::ostringstream os;
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("notes.wps").c_str(), &os, &ti, &di, nullptr),
              0);
    // The stream's byte-order mark is taken off first because the text in Result is compared
    // without one.
    EXPECT_EQ(withoutUtf8Bom(os.str()), file.text);
    // A failure leaves the caller's stream alone.
    di.FormatCode = kCodeUnknownYear;
    // A fresh stream is needed here, since the first one already holds the text of the successful
    // call and couldn't show that nothing was written.
    std::ostringstream empty;
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("notes.wps").c_str(), &empty, &ti, &di, nullptr),
              QF_ERR_FORMAT);
    EXPECT_TRUE(empty.str().empty());
}

TEST(KswpsEntry, NestedEntryCountsTheParentsOutputAndKeepsItsLog)
{
    TempDir dir;
    const std::string out = dir.file("child.txt");
    const std::string logName = dir.file("parent.log");
    FILE* log = std::fopen(logName.c_str(), "wb");
    ASSERT_NE(log, nullptr);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    // The parent has already written 1000 bytes and the limit set below is 1100, so the child may
    // add 100. It writes exactly those, reports QF_ERR_LIMIT and raises OutBytes to 1100. Unlike
    // the failures in the status table, reaching the limit leaves the output in place.
    fen.OutBytes = 1000;
    fen.LogHandle = log;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT | QF_OPT_LOG);
    ti.Size = 1100;
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    EXPECT_EQ(
        GetText4WithErrCallback(fixture("notes.wps").c_str(), out.c_str(), &ti, &di, &fen, nullptr),
        QF_ERR_LIMIT);
    const std::string text = readFile(out);
    EXPECT_EQ(text.size(), 100u);
    EXPECT_EQ(text.substr(0, 9), "[WpsText]"); // no byte-order mark inside a parent's output
    EXPECT_EQ(fen.OutBytes, 1100);
    // The parent's log is still open and took the child's lines.
    EXPECT_EQ(std::fputs("parent goes on\n", log) >= 0, true);
    // The log is closed before it is read back, because lines still in the stdio buffer wouldn't
    // be in the file yet.
    std::fclose(log);
    const std::string logged = readFile(logName);
    EXPECT_NE(logged.find("WPS2002 File Open\r\n"), std::string::npos);
    EXPECT_NE(logged.find("parent goes on"), std::string::npos);
}

TEST(KswpsEntry, PropertiesFromTheSummary)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    VYR_PROPERTY p;
    ASSERT_EQ(GetProperty(fixture("minimal.wps").c_str(), &ti, &p, &di), 0);
    EXPECT_STREQ(p.title, "Fixture title");
    EXPECT_STREQ(p.author, "Fixture author");
    EXPECT_STREQ(p.comment, "Fixture comment");
    EXPECT_STREQ(p.keyword, "");

    // A comment alone is enough.
    ASSERT_EQ(GetProperty(fixture("notes.wps").c_str(), &ti, &p, &di), 0);
    // The same VYR_PROPERTY still held "Fixture title" from the call before, so an empty title
    // here shows that a call clears slots the document doesn't fill.
    EXPECT_STREQ(p.title, "");
    EXPECT_STREQ(p.comment, "Only a comment");

    // The statuses differ from those of text extraction: a code without a layout gives
    // QF_ERR_NO_TEXT here and QF_ERR_FORMAT there, and a missing summary is an error here though
    // the text entry succeeds on the same file.
    const struct {
        const char* file;
        uint16_t code;
        int status;
    } cases[] = {
        {"no_summary.wps", kCode2002, QF_ERR_NO_TEXT},
        {"minimal.wps", kCode97, QF_ERR_NO_TEXT},
        {"minimal.wps", kCodeUnknownYear, QF_ERR_NO_TEXT},
        {"bad_summary.wps", kCode2003, QF_ERR_ENCODING},
        {"bad_head.wps", kCode2002, QF_ERR_PASSWORD},
        {"empty_doc.wps", kCode2002, QF_ERR_READ},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        di.FormatCode = k.code;
        EXPECT_EQ(GetProperty(fixture(k.file).c_str(), &ti, &p, &di), k.status);
    }
}

TEST(KswpsEntry, SummaryWalkAndSlotLength)
{
    // The summary holds a zero word before the author (passed over by two
    // bytes) and a title of 300 bytes, of which the slot takes 256.
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(3000, kCode2002);
    VYR_PROPERTY p;
    ASSERT_EQ(GetProperty(fixture("long_title.wps").c_str(), &ti, &p, &di), 0);
    // A full slot need not end in a zero byte, so the length is bounded by the slot's size; a
    // plain C string comparison could run on into the next field.
    EXPECT_EQ(std::string(p.title, strnlen(p.title, sizeof p.title)), std::string(256, 'T'));
    EXPECT_STREQ(p.author, "author");
}

TEST(KswpsEntry, DispatcherRoutesWpsDocumentsByYear)
{
    // Detection tells 2003 from 2002 by the section-information storage.
    const struct {
        const char* file;
        int major;
    } cases[] = {{"minimal.wps", 2002}, {"tables.wps", 2003}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        VYR_FILEINFO info;
        VYR_DTCTINFO detail;
        std::memset(&info, 0, sizeof info);
        std::memset(&detail, 0, sizeof detail);
        ASSERT_EQ(VYR_GetFileDtctInfo(fixture(k.file).c_str(), &info, &detail), 0);
        EXPECT_EQ(detail.adFormat, 371);
        EXPECT_EQ(detail.majorVersion, k.major);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        // No FormatCode is passed in: the dispatcher has to find the layout itself, and its text
        // must equal that of a direct call with the code for the detected year.
        ASSERT_EQ(VYR_GetText_V5(fixture(k.file).c_str(), out.c_str(), &ti, nullptr), 0);
        Result direct = extractFile(fixture(k.file), k.major == 2003 ? kCode2003 : kCode2002);
        EXPECT_EQ(withoutUtf8Bom(readFile(out)), direct.text);
    }
    TEXTINFO_V5 ti = textInfo();
    VYR_PROPERTY p;
    ASSERT_EQ(VYR_GetProperty_V5(fixture("minimal.wps").c_str(), &ti, &p), 0);
    EXPECT_STREQ(p.title, "Fixture title");
}

} // namespace
