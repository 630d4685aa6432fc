// Number, date, time and fraction formats of Works cells. Texts with
// Japanese or Chinese words are Shift_JIS bytes for a source by language
// code and GBK bytes for a Chinese GBK source; they are converted with the
// rest of the cell. Number text never depends on the host's locale.
#include "works_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyrworks {

namespace {

// Turns a cell's double into text, following the format entry that c->fmt selects. GetFloatFormat
// checks the index and sends the value by kind to number, general, timeText, dateText or fraction,
// and the result lands in c->cell. Times and dates share caldate, which splits a serial into
// calendar fields. number works on the magnitude and adds grouping, sign and currency mark in that
// order. c->selector chooses between the two sets of text bytes, so it must be set before a value
// is formatted.
const int kFenshu[8] = {2, 3, 4, 8, 10, 16, 32, 100};
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct CalDate {
    int year, month, day, hour, minute, second;
};

bool leap(int y)
{
    // 1900 is not a leap year by this rule while 2000 is, which is why caldate has to treat serial
    // 60 apart.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Day 1 is 1900-01-01 and day 60 the 29 February 1900 that the serials
// count; from day 61 on the Gregorian calendar holds.
CalDate caldate(double serial)
{
    // The sign is dropped here; timeText and dateText turn negative values away beforehand. The
    // cap also keeps the cast to long in range and the year loop short.
    double s = std::fabs(serial);
    if (s > 3.0e6)
        s = 3.0e6; // past the year 9999: the date no longer matters
    long days = static_cast<long>(s);
    double f = s - static_cast<double>(days);
    CalDate d{};
    double h = f * 24;
    d.hour = static_cast<int>(h);
    double m = (h - d.hour) * 60;
    d.minute = static_cast<int>(m);
    // Seconds are rounded to the nearest, and the carry can run all the way up. For 1.999999 the
    // parts are 23 h, 59 min and 60 s, which become 0:00:00 of day 2. This must be finished before
    // the day is split into year and month.
    d.second = static_cast<int>((m - d.minute) * 60 + 0.499999);
    if (d.second >= 60) {
        d.second = 0;
        ++d.minute;
    }
    if (d.minute >= 60) {
        d.minute = 0;
        ++d.hour;
    }
    if (d.hour >= 24) {
        d.hour = 0;
        ++days;
    }
    if (days == 60) {
        d.year = 1900;
        d.month = 2;
        d.day = 29;
        return d;
    }
    // Takes out the 29 February that the leap rule does not count. Serial 61 becomes day 60 of a
    // 365-day 1900, which is 1 March, and serial 367 becomes day 366, which is 1 January 1901.
    if (days > 60)
        --days;
    int y = 1900;
    while (days > (leap(y) ? 366 : 365)) {
        days -= leap(y) ? 366 : 365;
        ++y;
    }
    int mo = 0;
    // Stops at December without testing its length, since the year loop has left no more days than
    // the year holds.
    for (; mo < 11; ++mo) {
        int len = kMonthDays[mo] + (mo == 1 && leap(y) ? 1 : 0);
        if (days <= len)
            break;
        days -= len;
    }
    d.year = y;
    d.month = mo + 1;
    d.day = static_cast<int>(days);
    return d;
}

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...)
{
    // Longer text would be cut. The longest one made here, "%.0f" of the largest double, has 309
    // digits and a sign, so it fits.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Digits past the fifteenth significant one carry no information.
void zeroPastFifteen(std::string& s)
{
    // Leading zeros do not count, and signs and points are passed over. Later digits are replaced,
    // not rounded: "123456789012345.67" becomes "123456789012345.00".
    int sig = 0;
    bool started = false;
    for (char& ch : s) {
        if (ch < '0' || ch > '9')
            continue;
        if (ch != '0')
            started = true;
        if (started && ++sig > 15)
            ch = '0';
    }
}

std::string groupThousands(const std::string& s)
{
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), rest = dot == std::string::npos ? "" : s.substr(dot);
    std::string out;
    for (size_t i = 0; i < ip.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: "1234567.5" gives
        // "1,234,567.5". The text must have no sign yet, or "-123" would become "-,123".
        if (i > 0 && (ip.size() - i) % 3 == 0)
            out += ',';
        out += ip[i];
    }
    return out + rest;
}

std::string exponentForm(double a, int decimals)
{
    // Zero is kept away from log10 and gets exponent 0.
    int e = a > 0 ? static_cast<int>(std::floor(std::log10(a))) : 0;
    double m = a > 0 ? a / std::pow(10.0, e) : 0;
    std::string ms = fmt("%.*f", decimals, m);
    // Rounding can push the mantissa to 10. With two decimals 9.996 first prints as "10.00"; the
    // exponent then goes up by one and the result is "1.00E+01".
    if (std::strtod(ms.c_str(), nullptr) >= 10.0) {
        ++e;
        ms = fmt("%.*f", decimals, m / 10);
    }
    return ms + fmt("E%c%02d", e < 0 ? '-' : '+', std::abs(e));
}

// Magnitudes beyond fifteen digits either way: the nine significant digits
// of "%.9G" make the mantissa, shown with the format's decimals (a mantissa
// that rounds up to 10 moves into the exponent), then the exponent as
// E+nn. Every number kind shows such a value this way, since grouping or
// padding fifteen and more zeros would only pretend precision.
std::string nineDigitForm(double a, int decimals)
{
    const std::string g = fmt("%.9G", a);
    const size_t e = g.find('E');
    double m = std::strtod(g.substr(0, e).c_str(), nullptr);
    int exp = e == std::string::npos ? 0 : std::atoi(g.c_str() + e + 1);
    // floor(m + 0.5) sends a half upward, where "%.0f" alone would turn 2.5 into 2. So 1.5e15
    // gives "2E+15" without decimals and "1.50E+15" with two.
    std::string ms = decimals == 0 ? fmt("%.0f", std::floor(m + 0.5)) : fmt("%.*f", decimals, m);
    if (std::strtod(ms.c_str(), nullptr) >= 10.0) {
        m /= 10;
        ++exp;
        ms = decimals == 0 ? fmt("%.0f", std::floor(m + 0.5)) : fmt("%.*f", decimals, m);
    }
    return ms + fmt("E%c%.2i", exp < 0 ? '-' : '+', std::abs(exp));
}

// Kind 10 rounds half up on the decimal digits the value prints with, at
// every number of decimals: 1.005 gives 1.01 although the double is a
// little below it (the other kinds print the double as it is).
std::string roundHalfUp(double a, int decimals)
{
    // Works on printed digits, not on the double. 1.005 with two decimals prints as
    // "1.0050000000"; the kept digits are "100", the next one is 5, and the result is "1.01". Only
    // ten decimals are printed, so decimals must stay below 10; number caps it at 7.
    std::string t = fmt("%.10f", a);
    zeroPastFifteen(t);
    const size_t dot = t.find('.');
    std::string digits = t.substr(0, dot) + t.substr(dot + 1, static_cast<size_t>(decimals));
    const bool up = t[dot + 1 + static_cast<size_t>(decimals)] >= '5';
    if (up) {
        size_t i = digits.size();
        // Trailing nines turn to zero and the carry moves left. For 9.995 with two decimals "999"
        // becomes "000", a 1 goes in front, and "1000" is split as "10.00". That is why the
        // integer length is worked out after this step.
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const size_t intLen = digits.size() - static_cast<size_t>(decimals);
    return decimals == 0 ? digits : digits.substr(0, intLen) + "." + digits.substr(intLen);
}

std::string number(const WorksCtx* c, int kind, int variant, double x)
{
    double a = std::fabs(x);
    // Scaling comes before the size test below, so a percentage is judged by the number that will
    // be shown.
    if (kind == 3)
        a *= 100;
    const int decimals = variant > 7 ? 7 : variant;
    std::string s;
    if (a >= 1e15 || (a <= 1e-15 && a != 0)) {
        s = nineDigitForm(a, decimals);
    } else if (kind == 1) {
        s = exponentForm(a, decimals);
    } else if (kind == 10) {
        s = roundHalfUp(a, decimals);
    } else if (decimals == 0) {
        s = fmt("%.0f", std::floor(a + 0.5));
        zeroPastFifteen(s);
    } else {
        s = fmt("%.*f", decimals, a);
        zeroPastFifteen(s);
    }
    if (kind == 3)
        s += "%";
    // Text with an exponent is left ungrouped, because a form without a point, such as "2E+15",
    // would get a comma inside the exponent.
    if ((kind == 2 || kind == 4 || kind == 13 || kind == 14) && s.find('E') == std::string::npos)
        s = groupThousands(s);
    // The sign must come after grouping, and the currency mark then goes in front of the sign:
    // -1234 of kind 2 with two decimals shows as the mark followed by "-1,234.00".
    if (x < 0)
        s = "-" + s;
    if (kind == 2 || kind == 13)
        s = (c->selector == 1 ? "\xA3\xA4" : "\\") + s;
    return s;
}

std::string general(double x)
{
    double a = std::fabs(x);
    if (a >= 1e-5 && a <= 1e11) {
        // Prints eleven decimals, then strips zeros and a bare point: 0.5 stays "0.5" and 100
        // gives "100". The point stops the loop, so zeros of the integer part survive.
        std::string s = fmt("%.11f", x);
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
        if (s.size() > 1 && s.back() == '.')
            s.pop_back();
        return s;
    }
    std::string s = fmt("%.6G", x);
    const size_t n = s.size();
    // Some C runtimes print three exponent digits. A leading zero there is dropped, so "1E+012"
    // becomes "1E+12", while "1E+100" stays.
    if (n > 5 && s[n - 5] == 'E' && s[n - 3] == '0')
        s.erase(n - 3, 1);
    return s;
}

std::string timeText(const WorksCtx* c, int variant, double x)
{
    const bool gbk = c->selector == 1;
    if (x < 0)
        return gbk ? "\xCE\xDE\xD0\xA7\xCA\xB1\xBC\xE4"
                   : "\x96\xB3\x8C\xF8\x82\xC8\x8E\x9E\x8A\xD4";
    CalDate d = caldate(x);
    // Hours 0 and 12 both show as 12 and 13 shows as 1. The word, chosen by the 24-hour value,
    // tells the halves of the day apart.
    int h12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    const char* word = gbk ? (d.hour < 12 ? "\xC9\xCF\xCE\xE7" : "\xCF\xC2\xCE\xE7")
                           : (d.hour < 12 ? "\x8C\xDF\x91\x4F" : "\x8C\xDF\x8C\xE3");
    switch (variant) {
    case 2:
        return gbk ? fmt("%s %i:%02i", word, h12, d.minute)
                   : fmt("%i:%02i %s", h12, d.minute, word);
    case 3:
        return gbk ? fmt("%s %i:%02i:%02i", word, h12, d.minute, d.second)
                   : fmt("%i:%02i:%02i %s", h12, d.minute, d.second, word);
    case 4:
        return fmt("%i:%02i", d.hour, d.minute);
    default:
        return fmt("%i:%02i:%02i", d.hour, d.minute, d.second);
    }
}

std::string dateText(const WorksCtx* c, int variant, double x)
{
    const bool gbk = c->selector == 1;
    if (x < 0)
        return gbk ? "\xCE\xDE\xD0\xA7\xC8\xD5\xC6\xDA"
                   : "\x96\xB3\x8C\xF8\x82\xC8\x93\xFA\x95\x74";
    CalDate d = caldate(x);
    const int yy = d.year % 100;
    const char* nen = gbk ? "\xC4\xEA" : "\x94\x4E";
    const char* tsuki = gbk ? "\xD4\xC2" : "\x8C\x8E";
    const char* hi = gbk ? "\xC8\xD5" : "\x93\xFA";
    switch (variant) {
    // Variants 0 and 6 differ only for selector 1, where 0 leaves month and day without padding: 5
    // January 2000 is "00-1-5" against "00-01-05".
    case 0:
        return gbk ? fmt("%02i-%i-%i", yy, d.month, d.day)
                   : fmt("%02i/%02i/%02i", yy, d.month, d.day);
    case 1:
        return fmt("%04i%s%i%s%i%s", d.year, nen, d.month, tsuki, d.day, hi);
    case 2:
        return gbk ? fmt("%02i-%i", yy, d.month) : fmt("%02i/%02i", yy, d.month);
    case 3:
        return fmt("%04i%s%i%s", d.year, nen, d.month, tsuki);
    case 4:
        return gbk ? fmt("%i-%i", d.month, d.day) : fmt("%02i/%02i", d.month, d.day);
    case 5:
        return fmt("%i%s%i%s", d.month, tsuki, d.day, hi);
    case 6:
        return gbk ? fmt("%02i-%02i-%02i", yy, d.month, d.day)
                   : fmt("%02i/%02i/%02i", yy, d.month, d.day);
    case 7:
        return fmt("%i%s", d.month, tsuki);
    // An unknown variant gives empty text, and GetSSBody writes no cell for that.
    default:
        return "";
    }
}

// The first denominator up to 999 whose fraction prints as the value does.
std::string bestFit(double x, long i, double f)
{
    long n = 0, d = 1;
    // Fractions are compared as six-decimal text, so 0.333333 and 1/3 count as equal and k stops
    // at 3 with m = 1.
    const std::string want = fmt("%.6f", f);
    for (long k = 2; k <= 999; ++k) {
        long m = static_cast<long>(std::floor(f * static_cast<double>(k) + 0.5));
        if (fmt("%.6f", static_cast<double>(m) / static_cast<double>(k)) == want) {
            n = m;
            d = k;
            break;
        }
    }
    // The rising search meets lowest terms first, so this mostly serves whole results: 0/2 becomes
    // 0/1.
    for (long p : {2, 3, 5, 7})
        while (d % p == 0 && n % p == 0 && d > 1) {
            d /= p;
            n /= p;
        }
    return fmt("%s%li %li/%li", x < 0 ? "-" : "", i, n, d);
}

int fraction(WorksCtx* c, int kind, int variant, double x, std::string& out)
{
    double a = std::fabs(x);
    // Outside this range the value is printed as a whole number; zero takes this way too. The
    // upper bound also keeps the cast to long below in range.
    if (a >= 1e14 || a <= 1e-14) {
        out = fmt("%.0f", x);
        zeroPastFifteen(out);
        return QF_OK;
    }
    // kFenshu has eight denominators, and the variant field can go up to 15.
    if (variant > 7)
        return QF_ERR_IO;
    long i = static_cast<long>(a);
    double f = a - static_cast<double>(i);
    const char* sign = x < 0 ? "-" : "";
    // A fraction that would round to nothing is left out: 3.05 in quarters gives 0.05 * 4 = 0.2,
    // so the text is just "3".
    if (i > 0 && f < 0.2 && f * kFenshu[variant] < 0.5) {
        out = fmt("%s%li", sign, i);
        return QF_OK;
    }
    if (kind == 12 && variant == 0) {
        out = bestFit(x, i, f);
        return QF_OK;
    }
    long d = kFenshu[variant];
    long n = static_cast<long>(std::floor(f * static_cast<double>(d) + 0.5));
    // Kind 11 keeps the format's denominator and kind 12 halves both numbers while it can: 2.75 in
    // eighths is "2 6/8" for kind 11 and "2 3/4" for kind 12. With n at 0 the loop still ends,
    // once d is odd.
    if (kind == 12)
        while (n % 2 == 0 && d % 2 == 0) {
            n /= 2;
            d /= 2;
        }
    out = fmt("%s%li %li/%li", sign, i, n, d);
    (void)c;
    return QF_OK;
}

} // namespace

double GetBigEndianFloat(const uint8_t* bytes)
{
    // Despite the name, the lowest byte comes first in the input: bytes[7] ends up on top.
    // Building the value by shifts makes it independent of the host's byte order. Eight readable
    // bytes are needed.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int GetFloatFormat(WorksCtx* c, double x)
{
    c->cell.clear();
    // Format entries must have been read before the cells that refer to them. An index past the
    // table is an error and ends the record walk.
    if (c->fmt >= c->formats.size())
        return QF_ERR_IO;
    // No text and no error: the cell is simply skipped and the walk goes on. Unknown kinds below
    // end the same way.
    if (std::isnan(x) || std::isinf(x))
        return QF_OK;
    const FormatEntry& e = c->formats[c->fmt];
    const int kind = e.kind, variant = e.variant;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 13:
    case 14:
        c->cell = number(c, kind, variant, x);
        return QF_OK;
    case 5:
        if (variant == 0)
            c->cell = general(x);
        else if (variant == 1)
            c->cell =
                c->selector == 1 ? (x != 0 ? "\xD5\xE6" : "\xBC\xD9") : (x != 0 ? "TRUE" : "FALSE");
        else if (variant >= 2 && variant <= 5)
            c->cell = timeText(c, variant, x);
        else if (variant == 6)
            c->cell = fmt("%g", x);
        return QF_OK;
    case 6:
        c->cell = dateText(c, variant, x);
        return QF_OK;
    case 11:
    case 12:
        return fraction(c, kind, variant, x, c->cell);
    default:
        return QF_OK;
    }
}

} // namespace vyrworks
