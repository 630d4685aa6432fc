// Dates and times of the number formats: the serial day count (1900 system,
// with its 29 February 1900; 1904 workbooks are shifted into it) is split
// into date parts, the rounded seconds carry into minutes, hours and days,
// and the walk writes years, months, days, weekdays, hours, minutes,
// seconds, elapsed time, AM/PM, Japanese eras and years of the calendar of
// Taiwan.
#include "xls_internal.h"
#include "xls_numfmt.h"

#include <cmath>
#include <cstdio>

namespace vyrxls {

namespace {

// Days between the two serial systems: 1904-01-01 is 1462 in the 1900 one.
constexpr double k1904Offset = 1462;
// The first serial past 9999-12-31.
constexpr double kSerialEnd = 2958466;

// February has its common length here; monthLength adds the leap day.
const int kMonthDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kEngMonth[12] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kEngWeek[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Takes an offset from 1900: 0 and 100 (2000) are leap years, 200 (2100) is not.
bool isLeap(int yearsSince1900)
{
    int y = 1900 + yearsSince1900;
    // The 1900 system keeps a 29 February 1900.
    return y == 1900 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
}

// month counts from 0, and fs.leap must already be set for the year in question.
int monthLength(const fmtstr& fs, int month)
{
    return kMonthDay[month] + (month == 1 && fs.leap ? 1 : 0);
}

std::string number(const char* format, long long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// A date part in digits; converted as the tens form under [DBNum1]/[DBNum2].
void putPart(fmtstr& fs, int v, int run)
{
    std::string s = number(run >= 2 ? "%02lld" : "%lld", v);
    if (fs.dbnum == 1 || fs.dbnum == 2)
        turndbnum2(fs, s);
    fs.out += s;
}

size_t runLength(const std::string& f, size_t i)
{
    size_t j = i;
    while (j < f.size() && f[j] == f[i])
        ++j;
    return j - i;
}

// A remainder shorter than s simply fails to match, but i must not exceed the length of f, or
// compare throws.
bool startsAt(const std::string& f, size_t i, const char* s)
{
    return f.compare(i, std::strlen(s), s) == 0;
}

// An elapsed-time bracket: one letter D, H, M or S repeated.
bool elapsed(fmtstr& fs, size_t& i)
{
    const std::string& f = fs.fmtbuf;
    // i stands on the opening bracket. An unclosed, empty or mixed bracket returns false with i
    // unmoved and nothing written, which leaves it to the caller.
    size_t close = f.find(']', i);
    if (close == std::string::npos || close == i + 1)
        return false;
    const char letter = f[i + 1];
    for (size_t k = i + 1; k < close; ++k)
        if (f[k] != letter)
            return false;
    double factor;
    switch (letter) {
    case 'D':
        factor = 1;
        break;
    case 'H':
        factor = 24;
        // An M that follows elapsed hours, as in [H]:MM, then means minutes and not the month.
        fs.minutes = 1;
        break;
    case 'M':
        factor = 1440;
        break;
    case 'S':
        factor = 86400;
        break;
    default:
        return false;
    }
    // The total is cut to whole units and not reduced to a clock value: 1.5 days under [H] gives
    // 36. The number of letters adds no leading zeros.
    fs.out += number("%lld", static_cast<long long>(fs.absval * factor));
    i = close + 1;
    return true;
}

} // namespace

// Fills the date and time fields that dateToken writes, so it has to run first. It returns false
// for a negative value or a serial past the last date, before any field is changed.
bool caldate(fmtstr& fs)
{
    // A 1904 value of 0 becomes 1462, which the loops below turn into 1 January 1904.
    double serial = fs.value + (fs.date1904 ? k1904Offset : 0);
    if (fs.value < 0 || serial >= kSerialEnd)
        return false;
    fs.serial = serial;
    fs.absval = std::fabs(fs.value);
    long long n = static_cast<long long>(serial);
    // 0 is Sunday. Serial 61, 1 March 1900, gives 67 % 7 = 4, a Thursday.
    fs.weekday = static_cast<int>((n + 6) % 7);
    int year = 0;
    // Days count from 1, hence > and not >=: serial 366 is still 31 December 1900. Serial 60 stays
    // in year 0, loses 31 for January and ends as 29 February.
    while (n > (isLeap(year) ? 366 : 365)) {
        n -= isLeap(year) ? 366 : 365;
        ++year;
    }
    fs.year = fs.year0 = year;
    fs.leap = isLeap(year) ? 1 : 0;
    int month = 0;
    while (month < 11 && n > monthLength(fs, month)) {
        n -= monthLength(fs, month);
        ++month;
    }
    fs.month = month;
    fs.day = static_cast<int>(n);
    double f = fs.absval - std::floor(fs.absval);
    double h = f * 24;
    fs.hour = static_cast<int>(h);
    double m = (h - fs.hour) * 60;
    fs.minute = static_cast<int>(m);
    fs.seconds = (m - fs.minute) * 60;

    // Carry of the seconds, rounded as the format shows them.
    fs.seconds = exc_round(fs.seconds, fs.deczero);
    // The carry runs from the smallest unit up, since each step can trigger the next. A fraction
    // of 0.999999 is 23:59:59.9136; if rounding makes that 60 seconds, the time becomes 0:00 on
    // the next day.
    if (fs.seconds >= 60) {
        fs.seconds = 0;
        ++fs.minute;
    }
    if (fs.minute > 59) {
        fs.minute = 0;
        ++fs.hour;
    }
    if (fs.hour >= 24) {
        fs.hour = 0;
        ++fs.day;
        // The weekday was taken from the serial before rounding, so it has to move along with the
        // day.
        fs.weekday = (fs.weekday + 1) % 7;
    }
    if (fs.day > monthLength(fs, fs.month)) {
        fs.day = 1;
        if (++fs.month > 11) {
            fs.month = 0;
            ++fs.year;
        }
    }
    // Done after the carry, so that a time rounded up to midnight shows as 12 AM. A non-zero ampm
    // asks for the 12-hour clock and turns to -1 from noon on: hour 0 becomes 12, 12 stays, 13
    // becomes 1.
    if (fs.ampm) {
        if (fs.hour >= 12)
            fs.ampm = -1;
        if (fs.hour > 12)
            fs.hour -= 12;
        else if (fs.hour == 0)
            fs.hour = 12;
    }
    return true;
}

// Writes the token at i, which must lie inside the format, and moves i past it. False means the
// character is no date token and i is unchanged. fs.minutes and fs.era carry meaning from one
// token to later ones, so tokens must be taken from left to right.
bool dateToken(fmtstr& fs, size_t& i)
{
    const std::string& f = fs.fmtbuf;
    const char ch = f[i];
    const size_t run = runLength(f, i);
    const bool numerals = (fs.dbnum == 1 || fs.dbnum == 2);
    // Tested before the letters because this marker may start with any character. An empty one
    // would match everywhere without moving i, hence the guard.
    if (!fs.dbampm.empty() && startsAt(f, i, fs.dbampm.c_str())) {
        putCampm(fs, fs.ampm < 0);
        i += fs.dbampm.size();
        return true;
    }
    switch (ch) {
    case 'Y': {
        // Year 105 gives 2005 for three or more letters and 05 for one or two.
        std::string s = run >= 3 ? number("%4lld", 1900LL + fs.year)
                                 : number("%02lld", ((fs.year % 100) + 100) % 100);
        if (numerals)
            turndbnum(fs, s);
        fs.out += s;
        i += run;
        return true;
    }
    case 'M':
        // M is the minute after an hour or an earlier month, or right before a colon: in
        // YYYY/MM/DD HH:MM the first run is the month and the second the minute, while in MM:SS
        // the colon decides.
        if (fs.minutes || (i + run < f.size() && f[i + run] == ':')) {
            putPart(fs, fs.minute, static_cast<int>(run));
        } else {
            fs.minutes = 1;
            // Three letters give Jan, five the initial J, and four or more than five the full
            // name.
            if (run <= 2)
                putPart(fs, fs.month + 1, static_cast<int>(run));
            else if (run == 3)
                fs.out.append(kEngMonth[fs.month], 3);
            else if (run == 5)
                fs.out += kEngMonth[fs.month][0];
            else
                fs.out += kEngMonth[fs.month];
        }
        i += run;
        return true;
    case 'D':
        if (run <= 2)
            putPart(fs, fs.day, static_cast<int>(run));
        else if (run == 3)
            fs.out.append(kEngWeek[fs.weekday], 3);
        else
            fs.out += kEngWeek[fs.weekday];
        i += run;
        return true;
    case 'H':
        putPart(fs, fs.hour, static_cast<int>(run));
        fs.minutes = 1;
        i += run;
        return true;
    case 'S':
        // Cut, not rounded: caldate has already rounded the seconds, and the '.' token writes
        // their fraction. 7.25 under SS.00 gives 07 and then .25.
        putPart(fs, static_cast<int>(fs.seconds), static_cast<int>(run));
        i += run;
        return true;
    case '.': {
        fs.out += '.';
        size_t k = 0;
        ++i;
        while (i < f.size() && f[i] == '0') {
            ++k;
            ++i;
        }
        // Digits are taken from behind the point of the printed fraction, 0.25 giving 25; a point
        // with no zeros after it stays a bare point.
        if (k > 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(k),
                          fs.seconds - std::floor(fs.seconds));
            const char* dot = std::strchr(buf, '.');
            if (dot)
                fs.out += dot + 1;
        }
        return true;
    }
    case '/':
        fs.out += (fs.rules == 936 || fs.rules == 949) ? '-' : '/';
        ++i;
        return true;
    case 'A':
        if (run == 1 && (startsAt(f, i, "AM/PM") || startsAt(f, i, "A/P"))) {
            fs.out += fs.ampm < 0 ? "PM" : "AM";
            i += startsAt(f, i, "AM/PM") ? 5 : 3;
            return true;
        }
        if (run == 3 || run == 4)
            putWeekday(fs, run == 3);
        i += run;
        return true;
    case 'G': {
        // Under rules 950 G writes nothing itself; its run length is kept for a later E, which
        // picks the prefix by it.
        if (fs.rules == 950) {
            fs.era = static_cast<int>(run);
            i += run;
            return true;
        }
        int era = eraOf(fs.serial);
        // Kept for a later E, which subtracts it from the year: year0 105 with an offset of 88
        // gives 17.
        fs.era = eraYearOffset(era);
        if (run >= 2)
            putEraName(fs, era);
        else if (!(fs.flags & kFlagBiff4Bof))
            fs.out += eraLetter(era);
        else if (era < 3)
            putEraName(fs, era);
        i += run;
        return true;
    }
    case 'E': {
        if (fs.rules != 950) {
            fs.out += number("%lld", static_cast<long long>(fs.year0) - fs.era);
            i += run;
            return true;
        }
        if (fs.era == 3)
            putTwnian(fs, 0);
        else if (fs.era == 2)
            putTwnian(fs, 1);
        long long y = fs.year;
        while (y > 1900)
            y -= 1900;
        std::string s;
        // Years since 1900 become years counted from 1912: 105 gives 94 and 12 gives 1. Those
        // before 11 count backwards behind a prefix of their own, 10 giving 2.
        if (y < 11) {
            putTwnian(fs, 2);
            s = number("%lld", 12 - y);
        } else if (y == 11) {
            putTwnian(fs, 3);
            s = "0";
        } else {
            s = number("%lld", y - 11);
        }
        if (numerals)
            turndbnum2(fs, s);
        fs.out += s;
        i += run;
        return true;
    }
    case '[':
        return elapsed(fs, i);
    default:
        return false;
    }
}

} // namespace vyrxls
