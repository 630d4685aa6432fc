#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// The day numbers are worked out in 64 bits: the arguments are not checked,
// and no year or day number of int range may overflow on the way.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

int ZtUtil::modifiedJulianDay(int year, int month, int day)
{
    long long y = year;
    long long m = month;
    long long key = y * 10000 + m * 100 + day;
    if (m == 1 || m == 2) {
        y -= 1;
        m += 12;
    }
    long long a = static_cast<long long>(365.25 * static_cast<double>(y));
    long long b = static_cast<long long>(30.59 * static_cast<double>(m - 2));
    long long mjd;
    if (key < 15821015)
        mjd = day + a + b - 678914;
    else
        mjd = day + a + b + y / 400 - y / 100 - 678912;
    return static_cast<int>(mjd);
}

void ZtUtil::mjd2Date(int mjd, int& year, int& month, int& day)
{
    long long n = mjd;
    long long base;
    long long r;
    if (n < -100840) {
        // Julian calendar: four-year cycles from 1 March 1200.
        long long q = floorDiv(n + 240583, 1461);
        r = n + 240583 - q * 1461;
        base = 1200 + 4 * q;
    } else {
        // Gregorian calendar: 400-year cycles from 1 March 1200.
        long long q1 = floorDiv(n + 240590, 146097);
        long long r1 = n + 240590 - q1 * 146097;
        long long q2 = r1 / 36524;
        long long r2 = r1 % 36524;
        if (q2 > 3) {
            // The last day of a 400-year cycle ends its fourth century.
            q2 = 3;
            r2 = 36524;
        }
        long long q3 = r2 / 1461;
        r = r2 % 1461;
        base = 1200 + 400 * q1 + 100 * q2 + 4 * q3;
    }
    long long y;
    long long e;
    if (r == 1460) {
        y = base + 3;
        e = 488;
    } else {
        y = base + r / 365;
        e = r % 365 + 123;
    }
    // e counts days with 1 March as 123; the month of a day is the whole
    // number of 30.6001-day steps in it, and the day what the month's start
    // leaves over.
    long long m = static_cast<long long>(static_cast<double>(e) / 30.6001);
    long long d = e - static_cast<long long>(30.6001 * static_cast<double>(m));
    if (m > 13) {
        m -= 13;
        y += 1;
    } else {
        m -= 1;
    }
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

int ZtUtil::mjd2WeekDay(int mjd)
{
    long long r = (static_cast<long long>(mjd) + 3) % 7;
    if (r < 0)
        r += 7;
    return static_cast<int>(r);
}

} // namespace ZtCommonNS
