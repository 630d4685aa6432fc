// Date and time sections of the format engine: serial numbers of the 1900
// and 1904 systems, times of day, elapsed times, Japanese eras.
#include "xls_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace XlsFormatNS {

namespace {

// All four weekday tables start at Sunday, because fmtdate yields 0 for Sunday; reordering one
// would shift its names against the others.
const char16_t* const kWeekUs[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kWeekUsFull[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                       u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kWeekJp[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t* const kWeekJpFull[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                       u"木曜日", u"金曜日", u"土曜日"};
// Months count from 1, so the empty entry at index 0 keeps date.month usable as a direct index,
// here and in the two tables below.
const char16_t* const kMonths[] = {u"",    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t* const kMonthsLong[] = {
    u"",     u"January", u"February",  u"March",   u"April",    u"May",     u"June",
    u"July", u"August",  u"September", u"October", u"November", u"December"};
const char16_t* const kMonthsInitial[] = {u"",  u"J", u"F", u"M", u"A", u"M", u"J",
                                          u"J", u"A", u"S", u"O", u"N", u"D"};
// The era tables share one index, 0 to 4, with kEraBase and the columns of kEraLast. A new era
// needs an entry in each of them, and the loop bound and default era in fmtdate must follow.
const char16_t* const kEraNames[] = {u"明治", u"大正", u"昭和", u"平成", u"令和"};
const char16_t* const kEraShort[] = {u"明", u"大", u"昭", u"平", u"令"};
const char16_t* const kEraLetter[] = {u"M", u"T", u"S", u"H", u"R"};
// The year before each era's first, so that subtraction counts from 1: 2019 - 2018 gives year 1.
const int kEraBase[] = {1867, 1911, 1925, 1988, 2018};
// The last serial of each era but the current one, per date system.
const uint32_t kEraLast[2][4] = {{4594, 9855, 32515, 43585}, {3132, 8393, 31053, 42123}};
const uint16_t kMonthDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The 1900 system counts 1900 as a leap year, so that serial 60 is
// 29 February 1900; the Gregorian rule holds from 2080 on.
bool isLeap(int year)
{
    // Up to 2079 the two rules differ only for 1900, since 2000 is a leap year under both.
    if (year <= 2079)
        return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysOfYear(int year)
{
    return isLeap(year) ? 366 : 365;
}

int daysOfMonth(int year, int month)
{
    return kMonthDays[month] + ((month == 2 && isLeap(year)) ? 1 : 0);
}

// weekday and era are indexes into the name tables, not printable numbers. day is 0 for serial 0
// of the 1900 system, otherwise it starts at 1.
struct DateParts {
    int year = 0, month = 0, day = 0, weekday = 0, era = 0;
};

// Splits the whole-day part of a serial into calendar fields by taking off whole years, then whole
// months. Returns false for a negative serial or one past the end of 9999; d may then be partly
// filled.
bool fmtdate(double value, int base, DateParts& d)
{
    if (value < 0)
        return false;
    const double serialD = std::trunc(value);
    // Both limits are 31 December 9999; they differ by 1462, the distance between the two systems.
    // Testing the double first keeps the cast to uint32_t within range.
    if ((base == 1900 && serialD > 2958465) || (base == 1904 && serialD > 2957003))
        return false;
    const uint32_t serial = static_cast<uint32_t>(serialD);
    // Serial 1 of the 1900 system gives (1 + 6) % 7 = 0, Sunday, which fits its extra February
    // day: serial 61, 1 March 1900, gives 4, Thursday. Serial 0 of the 1904 system gives 5,
    // Friday.
    d.weekday = static_cast<int>((serial + (base == 1900 ? 6 : 5)) % 7);
    const int column = base == 1900 ? 0 : 1;
    // Serials beyond the last listed end belong to the current era, so it is the default and the
    // first end not yet passed overrides it.
    d.era = 4;
    for (int i = 0; i < 4; ++i) {
        if (serial <= kEraLast[column][i]) {
            d.era = i;
            break;
        }
    }
    // Days since 1 January of the base year. The 1900 system numbers that day 1 and the 1904
    // system numbers it 0, hence the subtraction. Serial 60 becomes 59; less January's 31 that
    // leaves 28, which is day 29 of February.
    int64_t offset = serial;
    if (base == 1900 && serial != 0)
        offset -= 1;
    int year = base;
    while (offset >= daysOfYear(year)) {
        offset -= daysOfYear(year);
        if (++year >= 10000)
            return false;
    }
    int month = 1;
    while (month < 12 && offset >= daysOfMonth(year, month)) {
        offset -= daysOfMonth(year, month);
        ++month;
    }
    d.year = year;
    d.month = month;
    // Serials 0 and 1 of the 1900 system both reach offset 0; serial 0 is told apart here and
    // shows as day 0 of January.
    d.day = (base == 1900 && serial == 0) ? 0 : static_cast<int>(offset) + 1;
    return true;
}

// Seconds of the day rounded at the shown precision, then cut to whole
// seconds; the whole days beside them.
int64_t daySeconds(double value, int fractionDigits)
{
    const double c = fractionDigits == 1   ? 10
                     : fractionDigits == 2 ? 100
                     : fractionDigits == 3 ? 1000
                                           : 1;
    const double frac = value - std::trunc(value);
    return static_cast<int64_t>(std::trunc(std::trunc(frac * 86400 * c + 0.5) / c));
}

// Writes the magnitude of v, padded with zeros to minDigits; longer numbers are never cut, and the
// sign is dropped.
void number(UnicodeString& out, int64_t v, int minDigits)
{
    char digits[24];
    // Negating in unsigned arithmetic also holds for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int n = static_cast<int>(r.ptr - digits);
    for (int i = n; i < minDigits; ++i)
        out.append(u'0');
    char16_t wide[24];
    for (int i = 0; i < n; ++i)
        wide[i] = static_cast<char16_t>(digits[i]);
    out.append(wide, n);
}

} // namespace

// Writes one section's tokens in order into out, replacing its content. Returns false for a
// non-finite value, a negative one in the 1900 system, a date out of range or a text longer than
// kWidth; out may then hold partial text.
bool fmtnumD(const Section& s, double value, bool date1904, UnicodeString& out)
{
    out.remove();
    if (!std::isfinite(value))
        return false;
    if (value < 0) {
        if (!date1904)
            return false;
        // Only the 1904 system shows negative dates: a minus sign, then the date of the absolute
        // value. -1.5 formats as "-" followed by noon on 2 January 1904.
        out.append(u'-');
        value = -value;
    }
    const int base = date1904 ? 1904 : 1900;
    const int64_t wholeDays = static_cast<int64_t>(std::trunc(value));
    const int64_t secs = daySeconds(value, s.decDigits);
    // The remainder drops a fraction that rounds up to a full second; daySeconds accounts for the
    // second itself.
    const int64_t millis =
        static_cast<int64_t>(std::trunc((value - std::trunc(value)) * 86400000.0 + 0.5)) % 1000;
    DateParts date;
    bool dateDone = false;
    // The date is worked out at the first token that needs it and then reused. Sections with only
    // times or elapsed times never call fmtdate, so its upper limit doesn't reject them.
    auto needDate = [&]() {
        if (!dateDone) {
            if (!fmtdate(value, base, date))
                return false;
            dateDone = true;
        }
        return true;
    };
    int64_t hourOfDay = secs / 3600;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case TK_LITERAL:
            out.append(t.text);
            break;
        case TK_POINT:
            out.append(u'.');
            break;
        case TK_SLASH:
            out.append(u'/');
            break;
        case TK_PERCENT:
            out.append(u'%');
            break;
        case TK_FILL:
            // The fill character is written once, not repeated to a width.
            out.append(t.ch);
            break;
        case TK_FRACSEC:
            // The wrap goes with the carry in daySeconds: 0.96 s at one digit gives 10 % 10 = 0
            // here and 1 whole second there, shown as 1.0.
            if (t.arg == 1)
                number(out, static_cast<int64_t>(std::trunc(millis / 100.0 + 0.5)) % 10, 1);
            else if (t.arg == 2)
                number(out, static_cast<int64_t>(std::trunc(millis / 10.0 + 0.5)) % 100, 2);
            else
                number(out, millis, 3);
            break;
        case TK_AMPM: {
            // The token holds both markers around a slash; the part after it serves hours 12 to
            // 23, the part before it the rest. Without a slash nothing is written.
            const int32_t slash = t.text.indexOf(u'/');
            if (slash < 0)
                break;
            if (hourOfDay % 24 > 11)
                out.append(t.text, slash + 1, t.text.length() - slash - 1);
            else
                out.append(t.text, 0, slash);
            break;
        }
        case TK_DATE:
            switch (t.ch) {
            case u'Y':
                if (!needDate())
                    return false;
                if (t.arg == 2)
                    number(out, date.year % 100, 2);
                else
                    number(out, date.year, 4);
                break;
            case u'M':
                if (!needDate())
                    return false;
                if (t.arg <= 2)
                    number(out, date.month, t.arg);
                else if (t.arg == 3)
                    out.append(kMonths[date.month]);
                else if (t.arg == 4)
                    out.append(kMonthsLong[date.month]);
                else
                    out.append(kMonthsInitial[date.month]);
                break;
            case u'D':
                if (!needDate())
                    return false;
                if (t.arg <= 2)
                    number(out, date.day, t.arg);
                else if (t.arg == 3)
                    out.append(kWeekUs[date.weekday]);
                else if (t.arg == 4)
                    out.append(kWeekUsFull[date.weekday]);
                else if (t.arg == 5)
                    out.append(kWeekJp[date.weekday]);
                else
                    out.append(kWeekJpFull[date.weekday]);
                break;
            case u'R': {
                if (!needDate())
                    return false;
                const int eraYear = date.year - kEraBase[date.era];
                switch (t.arg) {
                case 1:
                    // This form names only the first three eras; later ones show the year number
                    // alone.
                    if (date.era <= 2)
                        out.append(kEraNames[date.era]);
                    number(out, eraYear, 2);
                    break;
                case 2:
                    out.append(kEraNames[date.era]);
                    number(out, eraYear, 2);
                    break;
                case 3:
                    out.append(kEraLetter[date.era]);
                    break;
                case 4:
                    out.append(kEraShort[date.era]);
                    break;
                case 5:
                    out.append(kEraNames[date.era]);
                    break;
                case 6:
                    number(out, eraYear, 1);
                    break;
                default:
                    number(out, eraYear, 2);
                    break;
                }
                break;
            }
            case u'h':
                if (t.arg <= 2) {
                    int64_t h = hourOfDay;
                    // Hours 0, 12 and 24 all leave remainder 0 and show as 12.
                    if (s.twelveHour) {
                        h %= 12;
                        if (h == 0)
                            h = 12;
                    } else {
                        h %= 24;
                    }
                    number(out, h, t.arg);
                } else {
                    // Elapsed hours include the whole days: 1.5 gives 24 + 12 = 36. An arg of 4
                    // asks for at least two digits, as it does for minutes and seconds below.
                    number(out, wholeDays * 24 + hourOfDay, t.arg == 4 ? 2 : 1);
                }
                break;
            // Lower case means minutes and upper case months; the token must already carry the
            // right one. Seconds are cut, not rounded, so 59 s is still minute 0.
            case u'm':
                if (t.arg <= 2)
                    number(out, (secs / 60) % 60, t.arg);
                else
                    number(out, wholeDays * 1440 + secs / 60, t.arg == 4 ? 2 : 1);
                break;
            case u's':
                if (t.arg <= 2)
                    number(out, secs % 60, t.arg);
                else
                    number(out, wholeDays * 86400 + secs, t.arg == 4 ? 2 : 1);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // The length is tested only once the text is complete, and counts the minus sign and literals
    // too.
    return out.length() <= kWidth;
}

} // namespace XlsFormatNS
