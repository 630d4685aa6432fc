// Number formats of spreadsheet and database cells: general, currency,
// percent, scientific and fixed numbers, Western and era dates with week
// days, 12- and 24-hour times, and the 10-byte extended real the documents
// store numbers in. Number text is locale-independent (snprintf of the C
// locale's digits: the library never sets a locale).
#include "awj_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Era names, era initials, the year before each era's first (minus 1900),
// the day numbers on which eras 1 to 3 begin, week days: Shift_JIS bytes,
// converted with the rest of the cell text.
const char JapanYear[4][10] = {"\x96\xBE\x8E\xA1", "\x91\xE5\x90\xB3", "\x8F\xBA\x98\x61",
                               "\x95\xBD\x90\xAC"};
const char* const BJapanYear[4] = {"M", "T", "S", "H"};
// Subtracted from the two-digit year to give the year of the era: 1989 in the last era is 89 - 88
// = 1.
const int16_t jpnyear[4] = {-33, 11, 25, 88};
// Counted like DateRec::day, with day 1 as 1 January 1900; 32516 is 8 January 1989.
const int32_t jpndate[3] = {4595, 9856, 32516};
const char JapanWeek[7][10] = {"\x93\xFA\x97\x6A\x93\xFA", "\x8C\x8E\x97\x6A\x93\xFA",
                               "\x89\xCE\x97\x6A\x93\xFA", "\x90\x85\x97\x6A\x93\xFA",
                               "\x96\xD8\x97\x6A\x93\xFA", "\x8B\xE0\x97\x6A\x93\xFA",
                               "\x93\x79\x97\x6A\x93\xFA"};
const char JWeek[7][10] = {"(\x93\xFA)", "(\x8C\x8E)", "(\x89\xCE)", "(\x90\x85)",
                           "(\x96\xD8)", "(\x8B\xE0)", "(\x93\x79)"};
// February has its common length here; monthLength adds the leap day.
const int8_t monthday[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace vyrawj {

namespace {

// Value texts of this size or longer are refused, so 49 bytes is the most a cell can get.
constexpr size_t kMaxValueText = 50;

bool leap(int year)
{
    // 1900 counts as a leap year, as in common spreadsheet day numbers: day 60 becomes 29 February
    // 1900 and day 61 is 1 March. Without it, later dates would shift by a day.
    return year == 1900 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
}

int monthLength(int month0, int year)
{
    return month0 == 1 && leap(year) ? 29 : monthday[month0];
}

std::string printf1(const char* fmt, double v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

} // namespace

// Reads big-endian bytes: two of sign and exponent, then eight of mantissa. For 40 00 C0 and seven
// zero bytes, e is 1 and s is 3 * 2^62, and scaling by 2^-62 gives 3.
double getfloat(const uint8_t* b)
{
    const uint16_t head = static_cast<uint16_t>(b[0] << 8 | b[1]);
    uint64_t s = 0;
    for (int i = 2; i < 10; ++i)
        s = s << 8 | b[i];
    const int e = static_cast<int>(head & 0x7FFF) - 16383;
    if (e < -65)
        return 0.0;
    // The mantissa carries its integer bit explicitly at weight 2^63, hence the 63 taken off the
    // exponent.
    const double v = std::ldexp(static_cast<double>(s), e - 63);
    return (head & 0x8000) ? -v : v;
}

// Expects the day number in d->day and replaces it by its absolute value, then fills the other
// fields from it.
void DateConv(DateRec* d, const AwjTraits& tr)
{
    const double x = std::fabs(d->day);
    d->day = x;
    d->era = x < jpndate[0] ? 0 : x < jpndate[1] ? 1 : x < jpndate[2] ? 2 : 3;
    // Far beyond any calendar a document holds: kept finite for the loops.
    const double capped = std::min(x, 3.0e6);
    const int64_t days = static_cast<int64_t>(capped);
    // Index 0 is Sunday in the week day tables: day 32516 gives 32522 % 7 = 0.
    d->wday = static_cast<int>((days + 6) % 7);
    int year = 1900;
    int64_t count = days;
    // Days count from 1, so the comparison is strict: day 366 is still 31 December 1900, and day
    // 367 leaves 1 for 1 January 1901.
    while (count > (leap(year) ? 366 : 365)) {
        count -= leap(year) ? 366 : 365;
        ++year;
    }
    int m = 0;
    while (m < 11 && count > monthLength(m, year)) {
        count -= monthLength(m, year);
        ++m;
    }
    int mday = static_cast<int>(count);
    const double t = capped - static_cast<double>(days);
    int hour = static_cast<int>(std::floor(24 * t));
    int minute = static_cast<int>(std::floor(60 * (24 * t - hour)));
    // Seconds are rounded to the nearest, while hours and minutes are cut. The rounding can yield
    // 60, which the steps below carry upwards: a time just short of midnight becomes 0:00:00 of
    // the next day.
    int second = static_cast<int>(std::floor(60 * (60 * (24 * t - hour) - minute) + 0.499999));
    if (second >= 60) {
        second -= 60;
        ++minute;
    }
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    if (hour >= 24) {
        hour -= 24;
        ++mday;
    }
    // The carried day may pass the end of its month, and after December that of the year. One step
    // is enough, since at most one day was added.
    if (mday > monthLength(m, year)) {
        mday -= monthLength(m, year);
        if (++m > 11) {
            m = 0;
            ++year;
        }
    }
    d->year = year - 1900;
    d->month = m + 1;
    d->mday = mday;
    d->hour = hour;
    d->minute = minute;
    d->second = second;
    d->ampm = hour < 12 ? tr.am : tr.pm;
    d->shortYear = year % 100;
}

int FormatNumber(const AwjTraits& tr, double value, int code, int n, bool thousands, bool parens,
                 std::string* out)
{
    // The text is built from the absolute value, and the sign is taken from value at the end, so
    // that it lands in front of the currency mark and the commas.
    double v = std::fabs(value);
    if (code == 2)
        v *= 100;
    std::string s, exponent;
    char gfmt[8], ffmt[8];
    std::snprintf(gfmt, sizeof gfmt, "%%.%dg", tr.precision);
    std::snprintf(ffmt, sizeof ffmt, "%%.%df", tr.precision);
    if (std::isnan(v)) {
        *out = "nan"; // a value no document stores: shown, not failed
        return QF_OK;
    }
    if (v >= 1e15) {
        if (code == 4) {
            *out = "#Precision!";
            return QF_OK;
        }
        s = printf1(gfmt, v);
        if (s.size() >= kMaxValueText)
            return QF_ERR_IO;
        // The exponent is set aside so that the decimals are padded or cut on the mantissa alone;
        // it is put back near the end.
        if (code == 3) {
            const size_t e = s.find('e');
            if (e != std::string::npos) {
                exponent = s.substr(e, 5);
                s.erase(e);
            }
        }
    } else if (v < 1e-12) {
        s = "0";
        if (code == 3)
            exponent = "e+0";
    } else {
        s = printf1(ffmt, v);
        const size_t p = s.find('.');
        if (p != std::string::npos && p <= 11) {
            // Cuts without rounding, to 12 digits and the point for values above 1, or to "0." and
            // 12 decimals below. The zeros removed next are decimals only, as the loop stops at
            // the point: "100.000" becomes "100".
            s.resize(std::min(s.size(), static_cast<size_t>(v > 1 ? 13 : 14)));
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        } else if (p != std::string::npos) {
            // With 12 or more digits before the point, the decimals are dropped altogether.
            s.resize(p);
        }
        if (code == 3) {
            const size_t pt = s.find('.');
            const size_t d = pt == std::string::npos ? s.size() : pt;
            const size_t frac = pt == std::string::npos ? 0 : s.size() - pt - 1;
            // The point moves behind the first digit: 1234.5 becomes "1.2345" with exponent "e+3".
            if (d > 1) {
                std::string rest =
                    s.substr(1, d - 1) + (pt == std::string::npos ? "" : s.substr(pt + 1));
                s = s.substr(0, 1) + "." + rest;
                exponent = "e+" + std::to_string(d - 1);
            } else if (d == 1 && s[0] == '0' && frac > 1) {
                // Leading zeros and the point are skipped: for "0.00123" z stops at 4, which gives
                // "1.23" and "e-3".
                size_t z = 1;
                while (z < s.size() && (s[z] == '0' || s[z] == '.'))
                    ++z;
                std::string rest = s.substr(z);
                if (rest.size() > 1)
                    rest.insert(1, ".");
                s = rest;
                exponent = "e-" + std::to_string(z - 1);
            } else {
                exponent = "e+0";
            }
        }
    }
    // Measured again, because the scientific branch may have moved the point.
    size_t pt = s.find('.');
    size_t d = pt == std::string::npos ? s.size() : pt;
    size_t f = pt == std::string::npos ? 0 : s.size() - pt - 1;
    if (thousands && code != 3 && d > 3 && v < 1e15) {
        std::string grouped;
        for (size_t i = 0; i < d; ++i) {
            // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one
            // before the 2 and one before the 5. Values from 1e15 are excluded above, as their
            // text may hold an exponent.
            if (i && (d - i) % 3 == 0)
                grouped += ',';
            grouped += s[i];
        }
        s = grouped + s.substr(d);
    }
    // Byte 0x5C shows as the yen sign in Shift_JIS.
    if (code == 1)
        s.insert(0, "\\");
    if (code >= 1 && code <= 4) {
        // f still holds, as grouping and the currency mark touch only the part before the point.
        // "5" with n = 2 becomes "5.00".
        if (static_cast<int>(f) < n) {
            if (f == 0)
                s += '.';
            // The point is looked up again since commas and the mark have shifted it. Surplus
            // decimals are cut, not rounded: "1.999" with n = 2 becomes "1.99".
            s.append(static_cast<size_t>(n) - f, '0');
        } else if ((pt = s.find('.')) != std::string::npos) {
            s.resize(pt + 1 + static_cast<size_t>(n));
            if (code != 3 && s.back() == '.')
                s.pop_back();
        }
        if (code == 2)
            s += '%';
    }
    // n comes from a style byte and may be as large as 255, so padding alone can exceed the limit.
    // The length is tested again once exponent and sign are on.
    if (s.size() >= kMaxValueText)
        return QF_ERR_IO;
    if (code == 3)
        s += exponent;
    if (value < 0)
        s = parens ? "(" + s + ")" : "-" + s;
    if (s.size() >= kMaxValueText)
        return QF_ERR_IO;
    *out = std::move(s);
    return QF_OK;
}

int FormatDate(const AwjTraits& tr, double value, int code, std::string* out)
{
    if (!std::isfinite(value))
        value = 0; // no calendar holds it: the first day stands in
    DateRec d;
    // Stored days count from 1 January 1904, which is day 1462 in DateConv's count. Value -1401
    // lands on day 61, 1 March 1900; anything below uses 1461, so that -1402 gives day 59, 28
    // February, and the 29th that 1900 never had is stepped over.
    d.day = value >= -1401 ? value + 1462 : value + 1461;
    DateConv(&d, tr);
    int eraYear = d.shortYear - jpnyear[d.era];
    // The short year starts again at 0 in 2000: 0 - 88 + 100 gives year 12 of the last era.
    if (eraYear < 0)
        eraYear += 100;
    const int year = d.year + 1900;
    // Midnight shows as 12 and 13 o'clock as 1; noon stays 12.
    const int h12 = d.hour >= 13 ? d.hour - 12 : d.hour == 0 ? 12 : d.hour;
    char buf[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (code) {
    case 5:
        // The pattern comes from the traits and must take exactly three integers; date10 below
        // takes a string and three integers.
        std::snprintf(buf, sizeof buf, tr.date5, d.shortYear, d.month, d.mday);
        break;
    case 6:
    case 7:
        std::snprintf(buf, sizeof buf, "%04i\x94\x4E%i\x8C\x8E%i\x93\xFA", year, d.month, d.mday);
        break;
    case 8:
    case 9:
        std::snprintf(buf, sizeof buf, "%04i\x94\x4E%i\x8C\x8E%i\x93\xFA %s", year, d.month, d.mday,
                      code == 8 ? JWeek[d.wday] : JapanWeek[d.wday]);
        break;
    case 10:
        std::snprintf(buf, sizeof buf, tr.date10, BJapanYear[d.era], eraYear, d.month, d.mday);
        break;
    case 11:
        std::snprintf(buf, sizeof buf, "%s%i\x94\x4E%i\x8C\x8E%i\x93\xFA", JapanYear[d.era],
                      eraYear, d.month, d.mday);
        break;
    case 12:
    case 13:
        std::snprintf(buf, sizeof buf, "%s%i\x94\x4E%i\x8C\x8E%i\x93\xFA %s", JapanYear[d.era],
                      eraYear, d.month, d.mday, code == 12 ? JWeek[d.wday] : JapanWeek[d.wday]);
        break;
    case 14:
        std::snprintf(buf, sizeof buf, "%i:%02i%s", h12, d.minute, d.ampm);
        break;
    case 15:
        std::snprintf(buf, sizeof buf, "%i:%02i:%02i%s", h12, d.minute, d.second, d.ampm);
        break;
    case 16:
        std::snprintf(buf, sizeof buf, "%i:%02i", d.hour, d.minute);
        break;
    // Code 17 ends here, as GetSSFormat lets nothing higher through.
    default:
        std::snprintf(buf, sizeof buf, "%i:%02i:%02i", d.hour, d.minute, d.second);
        break;
    }
#pragma GCC diagnostic pop
    *out = buf;
    return out->size() < kMaxValueText ? QF_OK : QF_ERR_IO;
}

int GetSSFormat(AwjFile* c, const CELLNODE& cell, std::string* text)
{
    int code = 0, n = 0;
    bool thousands = false, parens = false;
    if (c->haveStyleTable) {
        // Two lookups: the cell's style selects an entry of StyleTable, and that entry selects the
        // CellStyle. A style beyond the table uses index 0, and an index beyond CellStyles the
        // last record.
        const uint16_t i = cell.Style < c->StyleTable.size() ? c->StyleTable[cell.Style] : 0;
        const CellStyle* cs;
        if (i < c->CellStyles.size())
            cs = &c->CellStyles[i];
        else if (c->CellStyles.empty())
            return QF_ERR_IO;
        else
            cs = &c->CellStyles.back();
        code = cs->b[3];
        n = cs->b[4];
        thousands = cs->b[5] != 0;
        parens = cs->b[6] != 0;
    }
    // Here the cell's kind outranks a format that does not fit it: kinds 11 and 12 fall back to
    // the general number, 13 to a date, and 14 to a time. A kind 13 cell with code 2 is shown with
    // code 5.
    if (c->DocKind == 3) {
        if ((cell.Kind == 11 || cell.Kind == 12) && code >= 5 && code <= 17)
            code = 0;
        else if (cell.Kind == 13 && code <= 4)
            code = 5;
        else if (cell.Kind == 14 && code < 14)
            code = 14;
    }
    if (code > 17)
        return QF_ERR_IO;
    // Built apart from text, so that a failed format leaves the caller's string unchanged, without
    // an opening quote.
    std::string value;
    const int st = code >= 5 ? FormatDate(*c->tr, cell.Value, code, &value)
                             : FormatNumber(*c->tr, cell.Value, code, n, thousands, parens, &value);
    if (st != QF_OK)
        return st;
    const bool quote = c->quoting();
    if (quote)
        *text += '"';
    *text += value;
    if (quote)
        *text += '"';
    return QF_OK;
}

} // namespace vyrawj
