// The number-format engine as one table: FormatString(format, value, code
// page) gives 8-bit text in that code page, or UTF-8 where the engine's own
// texts need characters the page lacks.
#include "xls_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using vyrxls::COMDT;

namespace {

std::string render(COMDT* c, const char* format, double value, int codePage)
{
    EXPECT_EQ(0, vyrxls::FormatString(format, c, value, codePage));
    return std::string(reinterpret_cast<const char*>(c->text.data()),
                       static_cast<size_t>(c->textLen));
}

std::string render(const char* format, double value, int codePage = 1252)
{
    std::unique_ptr<COMDT> c(new COMDT);
    return render(c.get(), format, value, codePage);
}

struct FormatCase {
    const char* format;
    double value;
    int codePage;
    const char* expected;
};

// Serials: 32515 is 1989-01-07, 32516 1989-01-08, 43466 2019-01-01,
// 43585 2019-04-30, 43586 2019-05-01, 36526.75 2000-01-01 18:00, 3654
// 1910-01-01, 4019 1911-01-01.
const FormatCase kFormatCases[] = {
    // sections and signs
    {"#,##0.00;(#,##0.00)", -1234.5, 1252, "(1,234.50)"},
    {"#,##0.00", 1234.5, 1252, "1,234.50"},
    {"#,##0.00", -1234.5, 1252, "-1,234.50"},
    {"$#,##0.00", -1234.5, 1252, "-$1,234.50"},
    {"0.00;0.00", -2, 1252, "2.00"},
    {"0.00", -2, 1252, "-2.00"},
    {"0;0;\"zero\"", 0, 1252, "zero"},
    {"0;0;\"zero\";@", 0, 1252, "zero"},
    {"[=0]0.0", 0, 1252, "0.0"},
    {"[==0]\"is zero\";0.0", 0, 1252, "is zero"},
    {"[>100]\"big\";0", 5, 1252, "5"},
    {"\"a;b\"0", 5, 1252, "a"},
    {"[Red]0.00", 1.5, 1252, "1.50"},
    {"[RED]0.00", 1.5, 1252, "1.50"},
    // General
    {"General", 1.0 / 3, 1252, "0.333333333"},
    {"General", 123456789012.0, 1252, "1.23457E+11"},
    {"General", 100, 1252, "100"},
    {"General", -2.5, 1252, "-2.5"},
    {"General", 0.00001, 1252, "0.00001"},
    {"General", 2e12, 1252, "2E+12"},
    {"General", std::numeric_limits<double>::quiet_NaN(), 1252, "#NUM!"},
    // numbers, percentages, scientific, size limit
    {"0.00%", 0.5, 1252, "50.00%"},
    {"#.##", 0, 1252, "."},
    {".00", 5, 1252, ".00"},
    {"0", 12345678901234567.0, 1252, "12345678901234600"},
    {"#,##0", 1234567, 1252, "1,234,567"},
    {"#,##0", 123, 1252, "123"},
    {"0.00E+00", 1500, 1252, "1.50E+03"},
    {"0.00E+00", 0.00015, 1252, "1.50E-04"},
    {"0.00", 1e201, 1252, "#####"},
    {"0.00E+00", 1e201, 1252, "1.00E+201"},
    // fractions
    {"# ?/4", 2.75, 1252, "2 3/4"},
    {"# ?/?", 0.5, 1252, " 1/2"},
    {"# ?/?", 3, 1252, "3  "},
    {"?/?", 0.75, 1252, "3/4"},
    // dates and times
    {"yyyy/m/d", 60, 1252, "1900/2/29"},
    {"yyyy/m/d", 61, 1252, "1900/3/1"},
    {"yyyy/m/d", 0, 1252, "1900/1/0"},
    {"dddd", 1, 1252, "Sunday"},
    {"yyyy/m/d", -1, 1252, "#####"},
    {"h:mm:ss", 0.99999999, 1252, "0:00:00"},
    {"h:mm:ss.00", 0.5000001, 1252, "12:00:00.01"},
    {"h:mm AM/PM", 36526.75, 1252, "6:00 PM"},
    {"h:mm A/P", 36526.75, 1252, "6:00 PM"},
    {"m/d/yy h:mm", 36526.75, 1252, "1/1/00 18:00"},
    {"mm:ss", 0.0421875, 1252, "00:45"},
    {"[h]:mm", 1.5, 1252, "36:00"},
    {"d-mmm-yy", 36526, 1252, "1-Jan-00"},
    {"yyyy/m/d", 36526, 936, "2000-1-1"},
    // Japanese eras (Shift_JIS): the last day of Showa, Heisei, Reiwa
    {"ggge", 32515, 932,
     "\x8F\xBA\x98"
     "a64"},
    {"ggge", 32516, 932,
     "\x95\xBD\x90\xAC"
     "1"},
    {"ge", 32515, 932, "S64"},
    {"ge", 32516, 932, "H1"},
    {"ggge", 43585, 932,
     "\x95\xBD\x90\xAC"
     "31"},
    {"ggge", 43586, 932,
     "\x97\xDF\x98"
     "a1"},
    {"ge", 43586, 932, "R1"},
    // the calendar of Taiwan (Big5)
    {"gggeee", 43466, 950,
     "\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA"
     "108"},
    {"ggeee", 43466, 950,
     "\xA5\xC1\xB0\xEA"
     "108"},
    {"eee", 3654, 950,
     "\xAB"
     "e2"},
    {"eee", 4019, 950,
     "\xB8\xA6"
     "0"},
    {"[DBNum1]gggeee", 43466, 950, "\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA\xA4@\xA1\xB3\xA4K"},
    // East Asian numerals (Shift_JIS unless said)
    {"[DBNum1]0", 123, 932, "\x88\xEA\x93\xF1\x8EO"},
    {"[DBNum3]0", 123, 932, "123"},
    {"[DBNum1][$-411]0", 123, 932, "\x88\xEA\x93\xF1\x8EO"},
    {"[DBNum1]General", 10, 932, "\x88\xEA\x8F\\"},
    {"[DBNum1]General", 1000000, 932, "\x88\xEA\x95S\x96\x9C"},
    {"[DBNum1]General", 100010000, 932, "\x88\xEA\x89\xAD\x88\xEA\x96\x9C"},
    {"[DBNum1]General", 1.05, 932, "\x88\xEA.\x81Z\x8C\xDC"},
    {"[DBNum1]General", -3, 932, "-\x8EO"},
    {"[DBNum2]General", 20, 932,
     "\x93\xF3\x8F"
     "E"},
    {"[DBNum1]d", 5, 932, "\x8C\xDC"},
    {"[DBNum1]dd", 5, 932, "\x81Z\x8C\xDC"},
    {"[DBNum1]d", 25, 932, "\x93\xF1\x8F\\\x8C\xDC"},
    // Korean numerals are the Han ones (一二三, 一百二十三 in code page 949);
    // a text with 〇, which 949 lacks, is written in UTF-8.
    {"[DBNum1]0", 123, 949, "\xEC\xE9\xEC\xA3\xDF\xB2"},
    {"[DBNum1]General", 123, 949, "\xEC\xE9\xDB\xDD\xEC\xA3\xE4\xA8\xDF\xB2"},
    {"[DBNum1]0", 102, 949, "一〇二"},
    // A Western page holds none of them: UTF-8, in the language the locale
    // bracket names (壹贰叁 Chinese, 壱弐参 Japanese), Japanese without one.
    {"[DBNum2][$-804]0", 123, 1252, "壹贰叁"},
    {"[DBNum2][$-404]0", 123, 1252, "壹貳參"},
    {"[DBNum2]0", 123, 1252, "壱弐参"},
    {"[$-411]ggge", 43586, 1252, "令和1"},
    {"[$-804]aaaa", 45473, 1251, "星期日"},
    // A trail byte of Shift_JIS is no token: ソ is 83 5C.
    {"0\x83\\", 5, 932, "5\x83\\"},
    {"[$\xA3-809]#,##0", 5, 932,
     "\x81\x92"
     "5"},
};

class Format : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(Format, String)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(std::string(c.expected), render(c.format, c.value, c.codePage))
        << c.format << " with " << c.value << " in code page " << c.codePage;
}

INSTANTIATE_TEST_SUITE_P(Xls, Format, ::testing::ValuesIn(kFormatCases));

TEST(XlsFormat, CachedSectionsDoNotCarryTheSignOfAnotherCode)
{
    // The same document renders "0.00;0.00" (whose negative section drops
    // the sign) and then "0.00", whose one section keeps it.
    std::unique_ptr<COMDT> c(new COMDT);
    EXPECT_EQ("2.00", render(c.get(), "0.00;0.00", -2, 1252));
    EXPECT_EQ("-2.00", render(c.get(), "0.00", -2, 1252));
    EXPECT_EQ("2.00", render(c.get(), "0.00;0.00", -2, 1252));
    EXPECT_EQ("3.00", render(c.get(), "0.00;0.00", 3, 1252));
}

TEST(XlsFormat, Dates1904)
{
    // Serial 1 of a 1904 workbook is 1904-01-02.
    std::unique_ptr<COMDT> c(new COMDT);
    c->date1904 = true;
    EXPECT_EQ("1904/1/2", render(c.get(), "yyyy/m/d", 1, 1252));
    EXPECT_EQ("36:00", render(c.get(), "[h]:mm", 1.5, 1252));
}

TEST(XlsFormat, LongOutputsStayWhole)
{
    // Grouping and numerals grow the text past the engine's old 256-byte
    // areas; nothing is cut or overrun.
    const std::string digits = render("0", 1e199);
    ASSERT_GE(digits.size(), 199u);
    const std::string grouped = render("#,##0", 1e199);
    EXPECT_EQ(digits.size() + (digits.size() - 1) / 3, grouped.size());
    EXPECT_EQ(2 * digits.size(), render("[DBNum1]0", 1e199, 932).size());
}

} // namespace
