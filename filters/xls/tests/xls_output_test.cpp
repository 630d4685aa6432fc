// Output: character sets, the size limit, line ends and byte-order marks.
#include "xls_test_support.h"

#include <gtest/gtest.h>

using namespace xlstest;

namespace {

TEST(XlsOutput, SizeLimitCutsOnACharacterBoundary)
{
    // "日本" in Shift_JIS is 93 FA 96 7B; the limit falls inside the
    // second 日 of the next line, which is left out whole.
    TEXTINFO_V5 ti = options(QF_OPT_LIMIT, 0, "WINDOWS31J");
    ti.Size = 10;
    Extracted r = text(fixture("japanese.xls"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(std::string("\"\x93\xFA\x96\x7B\"\r\n\""), r.bytes);

    ti.Size = 0;
    r = text(fixture("japanese.xls"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ("", r.bytes);
}

TEST(XlsOutput, CharacterSets)
{
    // Shift_JIS output has no byte-order mark; UTF-16 has one in the asked
    // byte order.
    Extracted r = text(fixture("onesheet.xls"), options(0, 0, "WINDOWS31J"));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ("\"Only\"\r\n\"single\"\r\n7\r\n", r.bytes);

    TEXTINFO_V5 ti = options(0, 0, "UTF-16");
    ti.bBigEndian = 1;
    r = text(fixture("onesheet.xls"), ti);
    EXPECT_EQ(QF_OK, r.status);
    ASSERT_GE(r.bytes.size(), 4u);
    EXPECT_EQ(std::string("\xFE\xFF\x00\"", 4), r.bytes.substr(0, 4));

    // Characters Latin-1 lacks become '?'.
    r = text(fixture("japanese.xls"), options(0, 0, "ISO-8859-1"));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ("\"??\"\r\n\"????????\",\"????\"\r\n\"?????\"\r\n", r.bytes);
}

TEST(XlsOutput, Biff5CodePage1252)
{
    // A Western BIFF5 label (é 0xE9, € 0x80) in any output set.
    Extracted r = text(fixture("book5.xls"), options(0x80000, 0, "ISO-8859-1"));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("\"caf\xE9 ?\",42"));
}

} // namespace
