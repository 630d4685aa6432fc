// Output options through the exported entries: separator, line ends, the
// size limit, the shared output of a parent, and write failures.
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace dwgtest;

TEST(DwgOutput, Separator)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_CSV_CHAR);
    ti.Csv_c = ',';
    // The empty text gets no separator; the last text has one.
    const Extracted e = extract(fixture("empty_first.dwg"), ti);
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8("abc,de,"));
}

TEST(DwgOutput, LineEndKinds)
{
    struct Case {
        uint32_t option;
        std::string end;
    } cases[] = {
        {0, "\r\n"},
        {QF_OPT_LINEEND_1, "\r\n"},
        {QF_OPT_LINEEND_2, "\r"},
        {QF_OPT_LINEEND_3, "\n"},
        {QF_OPT_LINEEND_4, "\xE2\x80\xA8"},
        {QF_OPT_LINEEND_5, "\xE2\x80\xA9"},
        {QF_OPT_LINEEND_2 | QF_OPT_LINEEND_5, "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const Extracted e = extract(fixture("lines.dwg"), textInfo("UTF-8", c.option));
        EXPECT_EQ(e.status, QF_OK);
        EXPECT_EQ(e.bytes, bom8("one" + c.end + "two"));
    }
}

TEST(DwgOutput, OtherSets)
{
    // UTF-16 with its mark, big-endian as the protocol writes it.
    TEXTINFO_V5 ti = textInfo("UTF-16");
    ti.bBigEndian = 1;
    const Extracted e = extract(fixture("cjk.dwg"), ti);
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, std::string("\xFE\xFF\x30\x42", 4));
    // UCS-4: one unit of source gives eight bytes with the mark.
    ti = textInfo("UCS-4");
    ti.bBigEndian = 1;
    const Extracted u = extract(fixture("cjk.dwg"), ti);
    EXPECT_EQ(u.status, QF_OK);
    EXPECT_EQ(u.bytes, std::string("\0\0\xFE\xFF\0\0\x30\x42", 8));
    // Shift_JIS has no mark.
    const Extracted s = extract(fixture("cjk.dwg"), textInfo("Shift_JIS"));
    EXPECT_EQ(s.status, QF_OK);
    EXPECT_EQ(s.bytes, "\x82\xA0");
}

TEST(DwgOutput, SizeLimitCutsOnACharacterBoundary)
{
    struct Case {
        const char* set;
        int64_t size;
        int status;
        std::string want;
    } cases[] = {
        // 6 bytes, then at most 4 of "a" + three two-byte characters + "b".
        {"Shift_JIS", 10, QF_ERR_LIMIT,
         "abcdef"
         "a\x82\xA0"},
        {"Shift_JIS", 14, QF_OK,
         "abcdef"
         "a\x82\xA0\x82\xA2\x82\xA4"
         "b"},
        {"Shift_JIS", 13, QF_ERR_LIMIT,
         "abcdef"
         "a\x82\xA0\x82\xA2\x82\xA4"},
        {"UTF-8", 10, QF_ERR_LIMIT, bom8("abcdefa")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TEXTINFO_V5 ti = textInfo(c.set, QF_OPT_LIMIT);
        ti.Size = c.size;
        const Extracted e = extract(fixture("limit.dwg"), ti);
        EXPECT_EQ(e.status, c.status);
        EXPECT_TRUE(e.exists);
        EXPECT_EQ(e.bytes, c.want);
        const Extracted s = extractStream(fixture("limit.dwg"), ti);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.bytes, c.want);
    }
    // A limit reached before anything of this drawing is written removes
    // the empty output.
    TEXTINFO_V5 ti = textInfo("Shift_JIS", QF_OPT_LIMIT);
    ti.Size = 0;
    const Extracted e = extract(fixture("limit.dwg"), ti);
    EXPECT_EQ(e.status, QF_ERR_LIMIT);
    EXPECT_FALSE(e.exists);
}

TEST(DwgOutput, SharedOutputOfAParent)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.OutBytes = 100;
    // The parent's output has its mark: none is written, and the count goes on.
    ASSERT_EQ(
        GetText5WithErrCallback(fixture("order.dwg").c_str(), out.c_str(), &ti, &di, &fen, nullptr),
        QF_OK);
    EXPECT_EQ(readFile(out), "C2A0B5");
    EXPECT_EQ(fen.OutBytes, 106);
    // The limit counts the parent's bytes too; the count is handed back
    // after a failure as well.
    ti.Option |= QF_OPT_LIMIT;
    ti.Size = 103;
    fen.OutBytes = 100;
    EXPECT_EQ(
        GetText5WithErrCallback(fixture("order.dwg").c_str(), out.c_str(), &ti, &di, &fen, nullptr),
        QF_ERR_LIMIT);
    EXPECT_EQ(readFile(out), "C2A");
    EXPECT_EQ(fen.OutBytes, 103);
}

namespace {

// A stream whose every write fails.
struct FailingBuf : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST(DwgOutput, WriteFailureStopsTheCall)
{
    FailingBuf buf;
    std::ostream os(&buf);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("order.dwg").c_str(), &os, &ti, &di, nullptr),
              QF_ERR_WRITE);
}

TEST(DwgOutput, LogDoesNotChangeTheText)
{
    const Extracted e = extract(fixture("kinds.dwg"), textInfo("UTF-8", QF_OPT_LOG));
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, extract(fixture("kinds.dwg"), textInfo()).bytes);
}

TEST(DwgOutput, UnknownOutputSetRemovesTheOutput)
{
    const Extracted e = extract(fixture("order.dwg"), textInfo("NO-SUCH-SET"));
    EXPECT_EQ(e.status, QF_ERR_IO);
    EXPECT_FALSE(e.exists);
}
