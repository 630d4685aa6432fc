// The number-format engine as one table: format code and value in, text
// out; then the settings that change a result (the 1904 system) and the
// compiler's refusals.
#include "xls_format.h"

#include <gtest/gtest.h>

#include <string>

using XlsFormatNS::XlsFormatString;

namespace {

std::string fmt(const char16_t* code, double value, bool date1904 = false)
{
    XlsFormatString f;
    f.date1904 = date1904 ? 1 : 0;
    std::string s;
    f.FormatString(icu::UnicodeString(code), value).toUTF8String(s);
    return s;
}

const char* const kHashes = "##########################################"
                            "##########################################"
                            "################";

struct Case {
    const char16_t* code;
    double value;
    const char* text;
};

const Case kCases[] = {
    // sections and conditions
    {u"0;\\-0;;@", 5, "5"},
    {u"0;\\-0;;@", -5, "-5"},
    {u"0;\\-0;;@", 0, ""},
    {u"[>=100]\"big\";\"small\"", 150, "big"},
    {u"[>=100]\"big\";\"small\"", 3, "small"},
    {u"[>=100]\"big\";[<0]\"neg\"", 3, ""},
    {u"[<0]\\(0\\);0", -7, "(7)"},
    {u"General;\\(General\\)", -5, "(-5)"},
    // grouping and scaling
    {u"#,##0,", 1234567, "1,235"},
    {u"#,##0", 1234, "1,234"},
    {u"#,##0.00", 1234567.891, "1,234,567.89"},
    {u"#,##0.0,", 1234567, "1,234.6"},
    {u"0.0,,", 1234567, "1.2"},
    {u"-#,##0.0", -1234.5, "--1,234.5"},
    {u"#,##0.0", -1234.5, "-1,234.5"},
    {u"?,???,??0", 1234, "   1,234"},
    // colours
    {u"[Red]0.00", 1.5, "1.50"},
    {u"[Color10]0", 5, "5"},
    {u"[Color57]0", 5, ""},
    {u"[Color0]0", 5, ""},
    // General
    {u"General", 0, "0"},
    {u"General", 3.14159265358979, "3.1415927"},
    {u"General", -3.14159265, "-3.141593"},
    {u"General", 123456789.5, "123456789.5"},
    {u"General", 0.1, "0.1"},
    {u"General", 1.0 / 3, "0.333333333"},
    {u"General", 0.000123456, "0.000123456"},
    {u"General", 1.234e-10, "1.234E-10"},
    {u"General", 123456789012, "1.23457E+11"},
    {u"General", -123456789012, "-123456789012"},
    {u"GENERAL", 2, "2"},
    // General rounds the exact binary value half up, whether the shortest
    // decimal form of the value sits at the half, near it or far from it
    {u"General", 1.00000005, "1"},
    {u"General", 12.3456785, "12.345678"},
    {u"General", 0.1234567895, "0.123456789"},
    {u"General", 1.00000005000001, "1.0000001"},
    {u"General", 2.00000004999999, "2"},
    {u"General", 5.142857142857143, "5.1428571"},
    {u"General", -0.857142857142857, "-0.85714286"},
    // the whole part's length decides the fraction digits, after rounding
    {u"General", -42, "-42"},
    {u"General", 9.99999999, "10"},
    {u"General", 99999999999.5, "99999999999.5"},
    // rounding on the exact decimal expansion
    {u"0.00", 1.005, "1.01"},
    {u"0", 2.5, "3"},
    {u"0.00", 0.125, "0.13"},
    {u"0.00", -0.004, "0.00"},
    {u"0.00", 0.5, "0.50"},
    {u"#.##", 0.5, ".5"},
    {u"#,###", 0, ""},
    {u"#,##0", 0, "0"},
    {u"0", 12345, "12345"},
    {u"0.00?", 1.5, "1.50 "},
    {u"0.??", 1.5, "1.5 "},
    {u".00", 12.5, ".50"},
    // a leading point or percent sign comes after the minus
    {u".00", -0.5, "-.50"},
    {u"%0", -0.05, "-%5"},
    {u"\"$\"0", -5, "-$5"},
    {u"0%", 0.25, "25%"},
    {u"0%", 0.07, "7%"},
    // fractions
    {u"#\\ ?/?", 0.25, " 1/4"},
    {u"#\\ ?/?", 3.25, "3 1/4"},
    {u"#\\ ?/?", 3, "3    "},
    {u"#\\ ?/?", 0, "0    "},
    {u"#\\ ?/?", -0.25, "- 1/4"},
    {u"#\\ ?\?/??", 0.25, "  1/ 4"},
    {u"?/?", 1.25, "5/4"},
    {u"# ?/4", 2.5, "2 2/4"},
    {u"?/?", 0.05, "1/20"},
    {u"?\?/??", 0.3333, " 1/ 3"},
    // scientific
    {u"##0.0E+0", 12345, "12.3E+3"},
    {u"##0.0E+0", 0.00012, "120.0E-6"},
    {u"##0.0E+0", 123, "123.0E+0"},
    {u"##0.0E+0", 0, "000.0E+0"},
    {u"0.00E+00", 12345, "1.23E+04"},
    {u"0.0E+00", 0.00012, "1.2E-04"},
    {u"0.00E+00", 9.999, "1.00E+01"},
    {u"0.00E-00", 12345, "1.23E04"},
    {u"0.00E-00", 0.000123, "1.23E-04"},
    // dates and times in the 1900 system
    {u"yyyy/m/d", 0, "1900/1/0"},
    {u"yyyy/m/d", 60, "1900/2/29"},
    {u"yyyy/m/d", 61, "1900/3/1"},
    {u"yyyy/m/d", 2958465, "9999/12/31"},
    {u"yyyy\\-mm\\-dd", 43831, "2020-01-01"},
    // unquoted literals the format grammar allows
    {u"yyyy-mm-dd", 43831, "2020-01-01"},
    {u"(0)", 5, "(5)"},
    {u"0 \"pcs\"", 5, "5 pcs"},
    {u"ggge\"年\"m\"月\"d\"日\"", 43585, "平成31年4月30日"},
    {u"ggge\"年\"m\"月\"d\"日\"", 43586, "令和1年5月1日"},
    {u"[h]:mm:ss", 1.5, "36:00:00"},
    {u"[s]", 1.5, "129600"},
    {u"[ss]", 1.5, "129600"},
    {u"h:mm\\ AM/PM", 0, "12:00 AM"},
    {u"h:mm\\ AM/PM", 0.75, "6:00 PM"},
    {u"hh:mm", 0.999999, "00:00"},
    {u"mm:ss", 0.5 + 61.0 / 86400, "01:01"},
    {u"mm/dd", 43831, "01/01"},
    {u"mmmm dddd aaa", 43831, "January Wednesday 水"},
    {u"ss.00", 30.05 / 86400, "30.05"},
    {u"[$-411]yyyy", 43831, "2020"},
    {u"[$€-407]0", 5, "€5"},
    {u"yyyy/m/d", -1, kHashes},
    {u"yyyy/m/d", 2958466, kHashes},
    // East Asian numerals
    {u"[DBNum1]General", 12345, "一万二千三百四十五"},
    {u"[DBNum1]General", 10, "十"},
    {u"[DBNum1]General", 1000, "千"},
    {u"[DBNum1]General", 100000000, "一億"},
    {u"[DBNum2]General", 1000, "壱阡"},
    {u"[DBNum2]General", 10, "壱拾"},
    {u"[DBNum1]General", 0.5, "〇.五"},
    {u"[DBNum1]0", 123, "一二三"},
    {u"[DBNum3]0", 123, "１２３"},
    {u"[DBNum1]#,##0", 1234567, "一，二三四，五六七"},
    // from 10^16 on: the trillions as plain digits, then the groups; at
    // most 15 digits, the units of those written kept
    {u"[DBNum1]General", 12345678901234567.0,
     "一二三四五兆六千七百八十九億百二十三万四千五百六十八"},
    {u"[DBNum2]General", 12345678901234567.0,
     "壱弐参四伍兆六阡七百八拾九億壱百弐拾参萬四阡伍百六拾"},
    {u"[DBNum3]General", 12345678901234567.0,
     "１２３４５兆６千７百８十９億百２十３万４千５百６十８"},
    {u"[DBNum1]General", 1e16, "一〇〇〇〇兆"},
    {u"[DBNum2]General", 1e20, "壱〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum3]General", 98765432109876543210.0,
     "９８７６５４３２兆千９十８億７千６百５十４万３千"},
    {u"[DBNum1]General", 8765432987654329.0,
     "八千七百六十五兆四千三百二十九億八千七百六十五万四千三百二十"},
    // from 10^23 on the trillions still come whole: 1e23 is stored as
    // 99999999999999991611392, 1.234e25 as 12339999999999999052087296;
    // both round up to 15 digits, which leaves nothing below the trillions
    {u"[DBNum1]General", 1e23, "一〇〇〇〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum2]General", 1e23, "壱〇〇〇〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum3]General", 1e23, "１０００００００００００兆"},
    {u"[DBNum1]General", 1.234e25, "一二三四〇〇〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum2]General", 1.234e25, "壱弐参四〇〇〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum3]General", 1.234e25, "１２３４００００００００００兆"},
    {u"[DBNum1]General", -1.234e25, "-一二三四〇〇〇〇〇〇〇〇〇〇兆"},
    {u"[DBNum4]0", 123, "123"},
    {u"[DBNum9]0", 123, "123"},
    // codes that do not compile give an empty text
    {u"0;-0", -5, "-5"},
    {u"yyy", 1, ""},
    {u"0;0;0;0;0", 1, ""},
    {u"\"open", 1, ""},
    {u"[Bogus]0", 1, ""},
    {u"x0", 1, ""},
};

TEST(XlsFormat, Table)
{
    for (const Case& c : kCases) {
        std::string code;
        icu::UnicodeString(c.code).toUTF8String(code);
        EXPECT_EQ(c.text, fmt(c.code, c.value)) << "code " << code << " value " << c.value;
    }
}

TEST(XlsFormat, Date1904System)
{
    EXPECT_EQ("1904/1/1", fmt(u"yyyy/m/d", 0, true));
    EXPECT_EQ("-1904/1/2", fmt(u"yyyy/m/d", -1, true));
    EXPECT_EQ("2020/1/1", fmt(u"yyyy/m/d", 43831 - 1462, true));
}

TEST(XlsFormat, ConditionOperandIsSinglePrecision)
{
    // 0.1 as a float is slightly above the double 0.1.
    EXPECT_EQ("", fmt(u"[>0.1]\"hi\"", 0.1));
    EXPECT_EQ("hi", fmt(u"[>0.1]\"hi\"", 0.1000001));
}

TEST(XlsFormat, HugeValuesStayInsideTheWidth)
{
    // General of -1e300 needs 301 digits: more than the width, so the
    // scientific form is used.
    EXPECT_EQ("-1E+300", fmt(u"General", -1e300));
    EXPECT_EQ(std::string(100, '#'), fmt(u"0", 1e300));
    EXPECT_EQ(std::string(100, '#'), fmt(u"0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", 1e300));
}

TEST(XlsFormat, EastAsianNumeralOfTheLargestValue)
{
    // 1.7976931348623157e308 to 15 digits is 179769313486232 and 294
    // zeros: 297 digits of trillions.
    const double largest = 1.7976931348623157e308;
    struct {
        uint8_t dbnum;
        const char* digits;
        const char* zero;
    } const rows[] = {{1, "一七九七六九三一三四八六二三二", "〇"},
                      {2, "壱七九七六九参壱参四八六弐参弐", "〇"},
                      {3, "１７９７６９３１３４８６２３２", "０"}};
    for (const auto& r : rows) {
        std::string expected = r.digits;
        for (int i = 0; i < 282; ++i)
            expected += r.zero;
        expected += "兆";
        icu::UnicodeString numeral;
        XlsFormatNS::generalDbnum(largest, r.dbnum, numeral);
        std::string text;
        numeral.toUTF8String(text);
        EXPECT_EQ(expected, text) << "DBNum" << int(r.dbnum);
    }
    // Two columns a character: far wider than a cell's text may be.
    EXPECT_EQ(kHashes, fmt(u"[DBNum1]General", largest));
}

TEST(XlsFormat, CountersNeverWrap)
{
    // 300 placeholders pass the compiler's limit: refused, not wrapped.
    std::u16string many(300, u'0');
    EXPECT_EQ("", fmt(many.c_str(), 1));
    std::u16string fine(90, u'0');
    EXPECT_EQ(std::string(89, '0') + "1", fmt(fine.c_str(), 1));
}

TEST(XlsFormat, CacheKeepsResultsApart)
{
    XlsFormatString f;
    std::string a, b, c;
    f.FormatString(u"0.00", 1.5).toUTF8String(a);
    f.FormatString(u"0.0", 1.5).toUTF8String(b);
    f.FormatString(u"0.00", 2.25).toUTF8String(c);
    EXPECT_EQ("1.50", a);
    EXPECT_EQ("1.5", b);
    EXPECT_EQ("2.25", c);
}

} // namespace
