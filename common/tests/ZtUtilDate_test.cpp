#include "ZtUtil.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ZtCommonNS;

namespace {

struct DateCase {
    int year;
    int month;
    int day;
    int mjd;
};

TEST(ZtUtilDate, Examples)
{
    const DateCase toNumber[] = {
        {1858, 11, 17, 0},        {2000, 1, 1, 51544},     {2000, 2, 29, 51603},
        {1582, 10, 15, -100840},  {1582, 10, 4, -100841},  {1, 1, 1, -678577},
        {2000, 2, 30, 51604},
    };
    for (const DateCase& c : toNumber)
        EXPECT_EQ(c.mjd, ZtUtil::modifiedJulianDay(c.year, c.month, c.day)) << c.year << "-" << c.month << "-" << c.day;

    const DateCase toDate[] = {
        {2000, 2, 29, 51603},   {2000, 3, 1, 51604},    {1600, 2, 29, -94494},   {1582, 10, 4, -100841},
        {1582, 10, 15, -100840}, {1200, 3, 1, -240583},  {1200, 2, 29, -240584}, {4, 3, 1, -677422},
        {1858, 11, 17, 0},      {2000, 1, 1, 51544},    {1, 1, 1, -678577},
    };
    for (const DateCase& c : toDate) {
        int y = 0, m = 0, d = 0;
        ZtUtil::mjd2Date(c.mjd, y, m, d);
        EXPECT_EQ(c.year, y) << c.mjd;
        EXPECT_EQ(c.month, m) << c.mjd;
        EXPECT_EQ(c.day, d) << c.mjd;
    }

    EXPECT_EQ(3, ZtUtil::mjd2WeekDay(0));
    EXPECT_EQ(6, ZtUtil::mjd2WeekDay(51544));
    EXPECT_EQ(2, ZtUtil::mjd2WeekDay(-1));
    EXPECT_EQ(3, ZtUtil::mjd2WeekDay(-7));
    EXPECT_GE(ZtUtil::mjd2WeekDay(INT_MIN), 0);
    EXPECT_LE(ZtUtil::mjd2WeekDay(INT_MAX), 6);
}

bool isLeap(int year, bool gregorian)
{
    if (!gregorian)
        return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month, bool gregorian)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year, gregorian) ? 29 : lengths[month - 1];
}

// Julian Day Number of a date: the usual integer formulas for each calendar,
// independent of the code under test.
long long julianDayNumber(int year, int month, int day, bool gregorian)
{
    long long a = (14 - month) / 12;
    long long y = year + 4800 - a;
    long long m = month + 12 * a - 3;
    long long jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4;
    return gregorian ? jdn - y / 100 + y / 400 - 32045 : jdn - 32083;
}

// Every day from 1 January 1 (Julian) to 31 December 3000 (Gregorian), walked
// by the calendar itself: 4 October 1582 is followed by 15 October. Each day
// must convert both ways, agree with the Julian Day Number formulas, and the
// week days must follow each other.
TEST(ZtUtilDate, RoundTripYears1To3000)
{
    int year = 1, month = 1, day = 1;
    bool gregorian = false;
    int mjd = ZtUtil::modifiedJulianDay(1, 1, 1);
    ASSERT_EQ(julianDayNumber(1, 1, 1, false) - 2400001, mjd);
    int previousWeekDay = (ZtUtil::mjd2WeekDay(mjd) + 6) % 7;
    long long days = 0;
    int failures = 0;
    while (year <= 3000 && failures < 10) {
        int y = 0, m = 0, d = 0;
        ZtUtil::mjd2Date(mjd, y, m, d);
        if (y != year || m != month || d != day || ZtUtil::modifiedJulianDay(year, month, day) != mjd
            || julianDayNumber(year, month, day, gregorian) - 2400001 != mjd
            || ZtUtil::mjd2WeekDay(mjd) != (previousWeekDay + 1) % 7) {
            ADD_FAILURE() << year << "-" << month << "-" << day << " (" << mjd << ") came back as " << y << "-" << m
                          << "-" << d;
            ++failures;
        }
        previousWeekDay = ZtUtil::mjd2WeekDay(mjd);
        ++days;
        ++mjd;
        if (!gregorian && year == 1582 && month == 10 && day == 4) {
            gregorian = true;
            day = 15;
            continue;
        }
        if (++day > monthLength(year, month, gregorian)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(0, failures);
    // 3000 years of 365.25 days, less the ten skipped days and the eleven
    // Gregorian century years without a leap day (1700 to 3000 but for 2000,
    // 2400 and 2800).
    EXPECT_EQ(3000LL * 365 + 750 - 10 - 11, days);
}

TEST(ZtUtilDate, UncheckedArgumentsDoNotOverflow)
{
    // Values far outside the calendar are computed without undefined
    // behaviour; the results only have to come back.
    int y, m, d;
    ZtUtil::mjd2Date(INT_MAX, y, m, d);
    ZtUtil::mjd2Date(INT_MIN, y, m, d);
    EXPECT_GE(m, 1);
    EXPECT_LE(m, 12);
    ZtUtil::modifiedJulianDay(INT_MAX, 12, INT_MAX);
    ZtUtil::modifiedJulianDay(INT_MIN, 1, INT_MIN);
}

} // namespace
