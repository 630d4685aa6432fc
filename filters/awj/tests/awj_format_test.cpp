// The number-format engine of both builds on values chosen at its edges:
// digit groups, cut decimals, scientific normalisation, dates and eras, the
// 12-hour clock, the date routine's calendar and the extended real.
#include "awj_internal.h"

#include <gtest/gtest.h>

using namespace vyrawj;

namespace {

// Days from 1904-01-01 (the documents' day 0) to the date.
double serial(int y, int m, int d)
{
    // Years begin in March here, so January and February count to the year before and a leap day
    // comes last: 1904-01-01 is year 1903, day 306.
    auto days = [](int year, int month, int day) {
        // Days since 0000-03-01 of the proleptic Gregorian calendar.
        year -= month <= 2;
        const int era = year / 400;
        const int yoe = year - era * 400;
        // March to July add up to 153 days, as do August to December, so integer division gives
        // the days before each month: 0 for March, 31 for April, 306 for January.
        const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    // The March origin cancels out in the subtraction, so 1904-01-02 gives 1.
    return days(y, m, d) - days(1904, 1, 1);
}

TEST(AwjFormat, Numbers)
{
    // Decimals are cut, not rounded: 1.999 with two gives 1.99. Scientific output keeps twelve
    // significant digits and pads with zeros, which is why 123456789012.5 with twelve decimals
    // ends in 0 and not 5.
    struct Case {
        int code, decimals;
        bool thousands, parens;
        double value;
        const char* text;
    } cases[] = {
        {0, 0, true, false, 1234567.5, "1,234,567.5"},
        {0, 0, false, false, 100, "100"},
        {0, 0, false, false, 0.1, "0.1"},
        {4, 2, false, false, 1.999, "1.99"},
        {4, 2, false, false, 1e15, "#Precision!"},
        {1, 2, true, true, -1234.5, "(\\1,234.50)"},
        {1, 2, false, false, -3, "-\\3.00"},
        {2, 1, false, false, 0.125, "12.5%"},
        {3, 2, false, false, 1234.5, "1.23e+3"},
        {3, 2, false, false, 0.00012, "1.20e-4"},
        {3, 2, false, false, 0.5, "0.50e+0"},
        {3, 0, false, false, 1234.5, "1.e+3"},
        {3, 12, false, false, 123456789012.5, "1.234567890120e+11"},
        {0, 0, false, false, -1e-13, "-0"},
        {4, 0, false, false, 100, "100"},
        {1, 0, true, false, 2500, "\\2,500"},
        {4, 0, false, false, 2.75, "2"},
    };
    // Each row must give the same text in both builds; a value on which they differ belongs below
    // the loop.
    for (const AwjTraits* tr : {&kAwjTraits, &kCwjTraits}) {
        for (const Case& c : cases) {
            std::string out;
            ASSERT_EQ(FormatNumber(*tr, c.value, c.code, c.decimals, c.thousands, c.parens, &out),
                      0)
                << c.text;
            EXPECT_EQ(out, c.text) << tr->signature;
        }
    }
    // The general format's precision differs between the builds.
    std::string a, b;
    // Doubles of this size are 2 apart, so 1e16 + 2 is exact and its last digit is lost in the
    // formatting alone. CWJ stops at twelve significant digits.
    FormatNumber(kAwjTraits, 1e16 + 2, 0, 0, false, false, &a);
    FormatNumber(kCwjTraits, 1.23456789012345e16, 0, 0, false, false, &b);
    EXPECT_EQ(a, "1e+16");
    EXPECT_EQ(b, "1.23456789012e+16");
}

TEST(AwjFormat, DatesErasAndTimes)
{
    // The whole part of a value counts days and the fraction is the time, so 5.0 / 1440 is five
    // past midnight. The era rows sit on both sides of a change: 1989-01-07 is still S64, the next
    // day H1. Literals are split after a hex escape because a following digit would be read as
    // part of it.
    struct Case {
        int code;
        double value;
        const char* awj;
        const char* cwj;
    } cases[] = {
        {5, serial(2015, 1, 5), "15. 1. 5", "15/01/05"},
        {10, serial(1989, 1, 7), "S64. 1. 7", "S64/01/07"},
        {10, serial(1989, 1, 8), "H1. 1. 8", "H1/01/08"},
        {10, serial(2000, 3, 1), "H12. 3. 1", "H12/03/01"},
        {10, serial(1926, 12, 25), "S1.12.25", "S1/12/25"},
        {14, 5.0 / 1440, "12:05AM", "12:05\x8C\xDF\x91\x4F"},
        {14, 13.5 / 24, "1:30PM", "1:30\x8C\xDF\x8C\xE3"},
        {15, 12.0 / 24 + 1.0 / 86400, "12:00:01PM", "12:00:01\x8C\xDF\x8C\xE3"},
        {16, 23.5 / 24, "23:30", "23:30"},
        {17, 0.25, "6:00:00", "6:00:00"},
        {6, serial(2014, 1, 4),
         "2014\x94\x4E"
         "1\x8C\x8E"
         "4\x93\xFA",
         "2014\x94\x4E"
         "1\x8C\x8E"
         "4\x93\xFA"},
        {8, serial(2014, 1, 4),
         "2014\x94\x4E"
         "1\x8C\x8E"
         "4\x93\xFA (\x93\x79)",
         "2014\x94\x4E"
         "1\x8C\x8E"
         "4\x93\xFA (\x93\x79)"},
    };
    for (const Case& c : cases) {
        std::string a, b;
        ASSERT_EQ(FormatDate(kAwjTraits, c.value, c.code, &a), 0);
        ASSERT_EQ(FormatDate(kCwjTraits, c.value, c.code, &b), 0);
        EXPECT_EQ(a, c.awj) << c.code;
        EXPECT_EQ(b, c.cwj) << c.code;
    }
}

TEST(AwjFormat, CalendarOfTheDateRoutine)
{
    // Years count from 1900, so day 0 of the documents is year 4.
    struct Case {
        double value;
        int year, month, day;
    } cases[] = {
        {-1402, 0, 2, 28}, // day number 59
        {-1401, 0, 3, 1},  // day number 61
        {0, 4, 1, 1},
    };
    for (const Case& c : cases) {
        DateRec d;
        // The offset grows by one from -1401 on, which leaves out day number 60: -1402 gives 59,
        // -1401 gives 61 and 0 gives 1462.
        d.day = c.value >= -1401 ? c.value + 1462 : c.value + 1461;
        DateConv(&d, kAwjTraits);
        EXPECT_EQ(d.year, c.year) << c.value;
        EXPECT_EQ(d.month, c.month) << c.value;
        EXPECT_EQ(d.mday, c.day) << c.value;
    }
    // Day 60, which the offsets above never produce, is February 29 of year 0, a date the
    // Gregorian 1900 lacks.
    DateRec leap;
    leap.day = 60;
    DateConv(&leap, kCwjTraits);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.mday, 29);
}

TEST(AwjFormat, ExtendedReal)
{
    // Big-endian 80-bit reals: a sign bit, a 15-bit exponent biased by 16383, then a 64-bit
    // mantissa whose top bit is the integer 1.
    const uint8_t one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t minus[10] = {0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    // 0x3FB0 is 79 below the bias, so the stored value is 2^-79, yet zero is expected.
    const uint8_t tiny[10] = {0x3F, 0xB0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    // Exponent 10 and mantissa 0x9A50 / 0x8000 give 39504 / 32768 * 1024 = 1234.5.
    const uint8_t big[10] = {0x40, 0x09, 0x9A, 0x50, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(getfloat(one), 1.0);
    EXPECT_EQ(getfloat(minus), -1.0);
    EXPECT_EQ(getfloat(tiny), 0.0); // exponent below -65
    EXPECT_EQ(getfloat(big), 1234.5);
}

} // namespace
