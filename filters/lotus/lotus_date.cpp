// Dates, times, Japanese eras and East Asian numerals of the .123 formats.
#include "lotus_numfmt.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace vyrlotus {
namespace {

// Turns serial numbers into date and time text, and numbers into East Asian numerals, in the code
// page of the chosen language. Date checks the format code and the serial, caldate splits the
// serial into a CalDate, and a formatter for the language appends the text. A formatter without
// its own case for a code hands it on: Chinese through Date to English, English and Korean to
// Date_Japan. The numeral functions share the kJpNum table, indexed by numeralSet; the date
// formatters use them for spelled-out years, months and days, while getdbnum spells a whole number
// with its unit words.
const char* const kEngMonth[12] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kEngMon[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEngWeek[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kEngWek[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const int kMonthDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Japanese eras: first day of Taisho, Showa and Heisei, and the offset that
// turns years since 1900 into the era's year.
const double kJpnDate[3] = {4595, 9856, 32516};
// Indexed by CalDate::era, where 0 stands for dates before the first start day above. The year
// 1989 is 89 since 1900, and 89 - 88 gives year 1 of the last era.
const int kJpnYear[4] = {-33, 11, 25, 88};
const char* const kJapanYear[4] = {"\x96\xBE\x8E\xA1", "\x91\xE5\x90\xB3", "\x8F\xBA\x98\x61",
                                   "\x95\xBD\x90\xAC"};
const char* const kBJapanYear[4] = {"M", "T", "S", "H"};

// Shift_JIS words of the Japanese formats.
const char kSjNen[] = "\x94\x4E";   // year
const char kSjTsuki[] = "\x8C\x8E"; // month
const char kSjHi[] = "\x93\xFA";    // day
const char kSjJi[] = "\x8E\x9E";    // hour
const char kSjFun[] = "\x95\xAA";   // minute
const char kSjByou[] = "\x95\x62";  // second
const char kSjGozen[] = "\x8C\xDF\x91\x4F";
const char kSjGogo[] = "\x8C\xDF\x8C\xE3";

// GBK: year, month, day, hour, minute, second, morning, afternoon.
const char* const kChinaDate[8] = {"\xC4\xEA", "\xD4\xC2", "\xC8\xD5",         "\xCA\xB1",
                                   "\xB7\xD6", "\xC3\xEB", "\xC9\xCF\xCE\xE7", "\xCF\xC2\xCE\xE7"};
// KS X 1001: year, month, day, hour, minute, second, morning, afternoon.
const char* const kKoreanDate[8] = {"\xB3\xE2", "\xBF\xF9", "\xC0\xCF",         "\xBD\xC3",
                                    "\xBA\xD0", "\xC3\xCA", "\xBF\xC0\xC0\xFC", "\xBF\xC0\xC8\xC4"};
// KS X 1001 hanja: year, month, day.
const char* const kKoreanChnDate[3] = {"\xD2\xB4", "\xEA\xC5", "\xEC\xED"};
// KS X 1001 weekday names, Sunday first.
const char* const kKoreanWeek[7] = {"\xC0\xCF\xBF\xE4\xC0\xCF", "\xBF\xF9\xBF\xE4\xC0\xCF",
                                    "\xC8\xAD\xBF\xE4\xC0\xCF", "\xBC\xF6\xBF\xE4\xC0\xCF",
                                    "\xB8\xF1\xBF\xE4\xC0\xCF", "\xB1\xDD\xBF\xE4\xC0\xCF",
                                    "\xC5\xE4\xBF\xE4\xC0\xCF"};
const char kKorTenHanja[] = "\xE4\xA8"; // 十, which the Korean day words use for 拾
const char kKorTenFormal[] = "\xE3\xA6";

// Numeral sets: zero, 1 to 9, decimal point, ten, hundred, thousand, ten
// thousand, hundred million, trillion. Sets 0-1 Shift_JIS, 2-3 GBK, 4-5
// Big5, 6-7 KS X 1001 (the Korean sets have no decimal-point word).
const char* const kJpNum[8][17] = {
    {"\x81\x5A", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC", "\x98\x5A", "\x8E\xB5",
     "\x94\xAA", "\x8B\xE3", "\x93\x5F", "\x8F\x5C", "\x95\x53", "\x90\xE7", "\x96\x9C", "\x89\xAD",
     "\x92\x9B"},
    {"\x81\x5A", "\x88\xEB", "\x93\xF3", "\x8E\x51", "\x8E\x6C", "\x8C\xDC", "\x98\x5A", "\x8E\xB5",
     "\x94\xAA", "\x8B\xE3", "\x93\x5F", "\x8F\x45", "\x95\x53", "\xE8\x94", "\xE4\xDD", "\x89\xAD",
     "\x92\x9B"},
    {"\xA1\xF0", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9", "\xC6\xDF",
     "\xB0\xCB", "\xBE\xC5", "\xB5\xE3", "\xCA\xAE", "\xB0\xD9", "\xC7\xA7", "\xCD\xF2", "\xD2\xDA",
     "\xD5\xD7"},
    {"\xC1\xE3", "\xD2\xBC", "\xB7\xA1", "\xC8\xFE", "\xCB\xC1", "\xCE\xE9", "\xC2\xBD", "\xC6\xE2",
     "\xB0\xC6", "\xBE\xC1", "\xB5\xE3", "\xCA\xB0", "\xB0\xDB", "\xC7\xAA", "\xCD\xF2", "\xD2\xDA",
     "\xD5\xD7"},
    {"\xA1\xB3", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB", "\xA4\x43",
     "\xA4\x4B", "\xA4\x45", "\xC2\x49", "\xA4\x51", "\xA6\xCA", "\xA4\x64", "\xB8\x55", "\xBB\xF5",
     "\xA5\xFC"},
    {"\xB9\x73", "\xB3\xFC", "\xB6\x4C", "\xB0\xD1", "\xB8\x76", "\xA5\xEE", "\xB3\xB0", "\xAC\x6D",
     "\xAE\xC3", "\xA8\x68", "\xC2\x49", "\xAC\x42", "\xA8\xD5", "\xA5\x61", "\xB8\x55", "\xBB\xF5",
     "\xA5\xFC"},
    {"\xD6\xC3", "\xEC\xE9", "\xEC\xA3", "\xDF\xB2", "\xDE\xCC", "\xE7\xE9", "\xD7\xBF", "\xF6\xD2",
     "\xF8\xA2", "\xCE\xFA", ".", "\xE3\xA6", "\xDB\xDD", "\xF4\xC6", "\xD8\xBF", "\xE5\xE2",
     "\xF0\xBC"},
    {"\xBF\xB5", "\xC0\xCF", "\xC0\xCC", "\xBB\xEF", "\xBB\xE7", "\xBF\xC0", "\xC0\xB0", "\xC4\xA5",
     "\xC6\xC8", "\xB1\xB8", ".", "\xBD\xCA", "\xB9\xE9", "\xC3\xB5", "\xB8\xB8", "\xBE\xEF",
     "\xC1\xB6"},
};
// Indexes into a numeral set. adigit also reaches the unit words by arithmetic, 10 + r and 13 + g,
// so the order of the table columns must not change.
constexpr int kNumPoint = 10;
constexpr int kNumTen = 11;
constexpr int kNumTrillion = 16;

// Numeral texts are cut here, well inside the 511 bytes of a cell text.
constexpr size_t kNumeralTextMax = 1000;

// Serial limits: the formats accept 1900-01-01 up to 9999-12-31.
constexpr double kLastSerial = 2958466;
// Compared with CalDate::year, which counts from 1900. It matters for the time codes, as the date
// codes are already held below kLastSerial.
constexpr int kMaxYears = 9999;

const char kStars[] = "**********";

void appendf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends to the text and never clears it, so callers can build a result in pieces. One call adds
// at most 511 bytes.
void appendf(std::string& text, const char* format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, so
    // it is capped before the copy. A negative result appends nothing.
    if (n > 0)
        text.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// Treats 1900 as a leap year to match the serial calendar: serial 60 less the 31 days of January
// leaves 29 February 1900. dateA in lotus_bento.cpp relies on the same rule.
bool isLeap(int year)
{
    return year % 4 == 0 && (year == 1900 || year % 100 != 0 || year % 400 == 0);
}

// month is zero-based, so 1 is February.
int monthLength(int month, int year)
{
    return kMonthDay[month] + (month == 1 && isLeap(year) ? 1 : 0);
}

// The low bit of form picks one of the language's two sets and the other bits are ignored: Korean
// with form 1 gives 1 + 2 * 3 = 7.
int numeralSet(int langCode, int form)
{
    return (form & 1) + 2 * getcodenum(langCode);
}

// The morning or afternoon word of the Korean clock formats.
const char* koreanHalf(const CalDate& r)
{
    // Noon counts as afternoon and midnight as morning.
    return r.hour < 12 ? kKoreanDate[6] : kKoreanDate[7];
}

} // namespace

// Languages not listed, Japanese among them, share 0. The result stays within 0 to 3, which keeps
// numeralSet inside the eight sets of kJpNum.
int getcodenum(int langCode)
{
    switch (langCode) {
    case kLangChinese:
        return 1;
    case kLangTaiwanese:
        return 2;
    case kLangKorean:
        return 3;
    default:
        return 0;
    }
}

// In Shift_JIS the bytes between 0x9F and 0xE0 are single-byte characters such as half-width
// katakana, hence the gap. For the other three languages any byte with the high bit set starts a
// pair.
bool ismblead(int langCode, uint8_t byte)
{
    if (langCode == kLangJapanese)
        return (byte >= 0x80 && byte <= 0x9F) || byte >= 0xE0;
    if (langCode == kLangChinese || langCode == kLangTaiwanese || langCode == kLangKorean)
        return byte >= 0x80;
    return false;
}

// Works on the absolute value, so the sign has to be dealt with before the call, as Date does for
// times. The whole part gives the date and the fraction the clock time.
void caldate(CalDate& rec, double value)
{
    rec = CalDate{};
    double v = std::fabs(value);
    rec.era = 3;
    // The first start day above the value decides the era: 9855 is below 9856 and gives era 1,
    // while 9856 itself gives era 2. Era 3 remains when no start day is above it.
    for (int i = 0; i < 3; ++i) {
        if (v < kJpnDate[i]) {
            rec.era = i;
            break;
        }
    }
    // Callers bound the value; this keeps the day arithmetic in range anyway.
    if (!(v < 1e9))
        v = 0;
    int64_t d = int64_t(v);
    double frac = v - double(d);
    // 0 is Sunday. Serial 61, which is 1900-03-01, gives 67 % 7 = 4, a Thursday.
    rec.weekday = int((d + 6) % 7);
    int year = 1900;
    // What remains is a one-based day, so a full year's length still belongs to that year. Serial
    // 425 less 366 leaves 59 in 1901, and less 31 leaves 28 February. A value below 1 leaves day
    // 0.
    while (d > (isLeap(year) ? 366 : 365)) {
        d -= isLeap(year) ? 366 : 365;
        ++year;
    }
    int month = 0;
    while (month < 11 && d > monthLength(month, year)) {
        d -= monthLength(month, year);
        ++month;
    }
    int day = int(d);

    double h = frac * 24;
    int hour = int(h);
    double m = (h - hour) * 60;
    int minute = int(m);
    // Hours and minutes are cut but seconds are rounded, so 60 can appear and has to be carried:
    // 23:59:59.7 becomes second 60, then minute 60, then hour 24, and ends as 00:00:00 on the next
    // day.
    int second = int((m - minute) * 60 + 0.499999);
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
        ++day;
        // The weekday came from the unrounded serial, so it moves on with the day.
        rec.weekday = (rec.weekday + 1) % 7;
        if (day > monthLength(month, year)) {
            day = 1;
            if (++month > 11) {
                month = 0;
                ++year;
            }
        }
    }
    // year counts from 1900 and month from 0; the formatters add 1900 and 1 back. The era is not
    // changed by the carry above.
    rec.year = year - 1900;
    rec.month = month;
    rec.day = day;
    rec.hour = hour;
    rec.minute = minute;
    rec.second = second;
    rec.leap = isLeap(year) ? 1 : 0;
    rec.year2 = rec.year % 100;
    rec.ampm = hour < 12 ? "AM" : "PM";
    // Hours 0 and 12 both come out as 12, and 13 as 1.
    rec.hour12 = hour > 11 ? hour - 12 : hour;
    if (rec.hour12 == 0)
        rec.hour12 = 12;
}

// Returns 1 when the language has no format for the code, with nothing appended. A value that
// cannot be shown is not an error: it appends stars and returns 0.
int Date(int langCode, int code, double value, std::string& text)
{
    if (code < 99 || code > 138)
        return 1;
    if (std::isnan(value)) {
        text += kStars;
        return 0;
    }
    // Codes up to 122 show a date and need at least day 1; the later ones show a clock time, for
    // which a bare fraction is enough.
    if (code <= 122 && (value < 1 || value >= kLastSerial)) {
        text += kStars;
        return 0;
    }
    // Wraps a negative time into one day: -1.25 becomes -0.25 and then 0.75, which is 18:00. Minus
    // infinity becomes NaN here, and the negated comparison below turns that into stars.
    if (code >= 123 && code <= 137 && value < 0) {
        value += std::floor(std::fabs(value));
        if (value < 0)
            value += 1;
    }
    // A time of a huge serial: its year is far past what a date can show.
    if (!(std::fabs(value) < 366.0 * (kMaxYears + 1))) {
        text += kStars;
        return 0;
    }
    CalDate rec;
    caldate(rec, value);
    // The bound above is coarse, as it allows serials just under 3660000, or some 10020 years, so
    // the exact year is tested once more.
    if (rec.year > kMaxYears) {
        text += kStars;
        return 0;
    }
    switch (langCode) {
    case kLangJapanese:
        return Date_Japan(code, rec, text);
    case kLangKorean:
        return Date_Korea(code, rec, text);
    case kLangChinese:
        // Date_Chinese has the opposite return convention, non-zero when it has written the text,
        // so only codes it left untouched go on to English.
        return Date_Chinese(code, rec, text) ? 0 : Date_English(code, rec, text);
    default:
        return Date_English(code, rec, text);
    }
}

// Serves the other languages as well, through Date_English and Date_Korea, so a change to a shared
// case shows there too. Codes 118 to 121 and 134 to 137 write Shift_JIS words and must stay out of
// the ranges those two pass on.
int Date_Japan(int code, const CalDate& r, std::string& t)
{
    const int Y4 = r.year + 1900, Y2 = r.year2, M = r.month + 1, D = r.day;
    switch (code) {
    case 99:
    case 110:
        appendf(t, "%02i/%02i/%02i", Y2, M, D);
        break;
    case 100:
        appendf(t, "%02i/%02i", M, D);
        break;
    case 101:
        appendf(t, "%02i-%s-%02i", D, kEngMon[r.month], Y2);
        break;
    case 102:
        appendf(t, "%02i-%s", D, kEngMon[r.month]);
        break;
    case 103:
        appendf(t, "%s-%02i", kEngMon[r.month], Y2);
        break;
    case 104:
        appendf(t, "%s-%02i", kEngMonth[r.month], Y2);
        break;
    case 105:
        appendf(t, "%s %i, %4i", kEngMonth[r.month], D, Y4);
        break;
    case 106:
        appendf(t, "%s", kEngWeek[r.weekday]);
        break;
    case 107:
        appendf(t, "%s,%s %i,%04i", kEngWeek[r.weekday], kEngMonth[r.month], D, Y4);
        break;
    case 108:
        appendf(t, "%s,%s %i, %04i", kEngWek[r.weekday], kEngMon[r.month], D, Y4);
        break;
    case 109:
        appendf(t, "%04i/%02i/%02i", Y4, M, D);
        break;
    case 111:
        appendf(t, "%02i/%02i", Y2, M);
        break;
    case 112:
        appendf(t, "%02i.%02i.%02i", Y2, M, D);
        break;
    case 113:
        appendf(t, "%02i.%02i", M, D);
        break;
    case 114:
        appendf(t, "%02i/%02i/%02i %02i:%02i:%02i", Y2, M, D, r.hour, r.minute, r.second);
        break;
    case 115:
        appendf(t, "%02i/%02i %02i:%02i", M, D, r.hour, r.minute);
        break;
    case 116:
        appendf(t, "%04i-%02i-%02i", Y4, M, D);
        break;
    case 117:
        appendf(t, "%04i-%02i-%02i-%02i:%02i:%02i", Y4, M, D, r.hour, r.minute, r.second);
        break;
    case 118:
        appendf(t, "%04i%s%i%s%i%s", Y4, kSjNen, M, kSjTsuki, D, kSjHi);
        break;
    case 119:
        appendf(t, "%04i%s%i%s", Y4, kSjNen, M, kSjTsuki);
        break;
    case 120:
        appendf(t, "%i%s%i%s", M, kSjTsuki, D, kSjHi);
        break;
    case 121:
        // The era can change within a year: 1989-01-07 is 89 - 25 = 64 of era 2, and the next day,
        // serial 32516, is 89 - 88 = 1 of era 3.
        appendf(t, "%s%i%s%i%s%i%s", kJapanYear[r.era], r.year - kJpnYear[r.era], kSjNen, M,
                kSjTsuki, D, kSjHi);
        break;
    case 122:
        appendf(t, "%s%02i.%02i.%02i", kBJapanYear[r.era], r.year - kJpnYear[r.era], M, D);
        break;
    case 123:
    case 129:
    case 133:
        appendf(t, "%02i:%02i:%02i", r.hour, r.minute, r.second);
        break;
    case 124:
    case 131:
        appendf(t, "%02i:%02i", r.hour, r.minute);
        break;
    // Codes 125 and 127 pad the hour to two digits, 126 and 128 do not.
    case 125:
        appendf(t, "%02i:%02i:%02i %s", r.hour12, r.minute, r.second, r.ampm);
        break;
    case 126:
        appendf(t, "%i:%02i:%02i %s", r.hour12, r.minute, r.second, r.ampm);
        break;
    case 127:
        appendf(t, "%02i:%02i %s", r.hour12, r.minute, r.ampm);
        break;
    case 128:
        appendf(t, "%i:%02i %s", r.hour12, r.minute, r.ampm);
        break;
    case 130:
        appendf(t, "%i:%02i:%02i", r.hour, r.minute, r.second);
        break;
    case 132:
        appendf(t, "%i:%02i", r.hour, r.minute);
        break;
    case 134:
        appendf(t, "%i%s%02i%s%02i%s", r.hour, kSjJi, r.minute, kSjFun, r.second, kSjByou);
        break;
    case 135:
        appendf(t, "%i%s%02i%s", r.hour, kSjJi, r.minute, kSjFun);
        break;
    case 136:
        // The hour is on the 12-hour clock, so five past midnight shows the morning word with 12
        // and 05.
        appendf(t, "%s%i%s%02i%s%02i%s", r.hour < 12 ? kSjGozen : kSjGogo, r.hour12, kSjJi,
                r.minute, kSjFun, r.second, kSjByou);
        break;
    case 137:
        appendf(t, "%s%i%s%02i%s", r.hour < 12 ? kSjGozen : kSjGogo, r.hour12, kSjJi, r.minute,
                kSjFun);
        break;
    default:
        return 1;
    }
    return 0;
}

// Handles the codes whose order or clock differs from the Japanese layout and borrows the rest. A
// code with neither returns 1 and appends nothing.
int Date_English(int code, const CalDate& r, std::string& t)
{
    const int Y2 = r.year2, M = r.month + 1, D = r.day;
    switch (code) {
    case 99:
        appendf(t, "%02i/%02i/%02i", M, D, Y2);
        return 0;
    case 100:
        appendf(t, "%02i/%02i", M, D);
        return 0;
    case 110:
        appendf(t, "%02i/%02i/%02i", Y2, M, D);
        return 0;
    case 114:
        appendf(t, "%02i/%02i/%02i %02i:%02i:%02i %s", M, D, Y2, r.hour12, r.minute, r.second,
                r.ampm);
        return 0;
    case 115:
        appendf(t, "%02i/%02i %02i:%02i %s", M, D, r.hour12, r.minute, r.ampm);
        return 0;
    // Here these codes use the 12-hour clock, so 14:05:09 gives "02:05:09 PM", while Date_Japan
    // shows code 123 on the 24-hour clock.
    case 123:
    case 125:
        appendf(t, "%02i:%02i:%02i %s", r.hour12, r.minute, r.second, r.ampm);
        return 0;
    case 124:
    case 127:
        appendf(t, "%02i:%02i %s", r.hour12, r.minute, r.ampm);
        return 0;
    case 126:
        appendf(t, "%i:%02i:%02i %s", r.hour12, r.minute, r.second, r.ampm);
        return 0;
    case 128:
        appendf(t, "%i:%02i %s", r.hour12, r.minute, r.ampm);
        return 0;
    default:
        break;
    }
    // The gaps keep out the codes for which Date_Japan writes Shift_JIS words or era years,
    // neither of which belongs in this text.
    if ((code >= 101 && code <= 109) || (code >= 111 && code <= 113) || code == 116 ||
        code == 117 || (code >= 129 && code <= 133))
        return Date_Japan(code, r, t);
    return 1;
}

// Writes KS X 1001 text. Several codes differ in content from the other languages and not just in
// layout, such as 122, which has no year, and 136, which shows minutes and seconds.
int Date_Korea(int code, const CalDate& r, std::string& t)
{
    const int Y4 = r.year + 1900, Y2 = r.year2, M = r.month + 1, D = r.day;
    // Years before 2000 are shown with two digits and later ones with four, so 1999 gives 99 and
    // 2000 gives 2000. Y and the format string are both chosen by this flag and have to agree.
    const bool before2000 = r.year < 100;
    const int Y = before2000 ? Y2 : Y4;
    switch (code) {
    case 99:
        appendf(t, before2000 ? "%02i-%02i-%02i" : "%04i-%02i-%02i", Y, M, D);
        return 0;
    case 100:
        appendf(t, "%02i-%02i", M, D);
        return 0;
    case 101:
        appendf(t, before2000 ? "%02i-%s-%02i" : "%02i-%s-%04i", D, kEngMon[r.month], Y);
        return 0;
    case 102:
        appendf(t, "%02i-%s", D, kEngMon[r.month]);
        return 0;
    case 103:
        appendf(t, before2000 ? "%s-%02i" : "%s-%04i", kEngMon[r.month], Y);
        return 0;
    case 104:
        appendf(t, before2000 ? "%s-%02i" : "%s-%04i", kEngMonth[r.month], Y);
        return 0;
    case 110:
        // The plain width 2 pads with a space, not a zero: 2 March 1999 gives "99/ 3/ 2".
        appendf(t, before2000 ? "%2i/%2i/%2i" : "%04i/%2i/%2i", Y, M, D);
        return 0;
    case 111:
        appendf(t, before2000 ? "%2i/%2i" : "%4i/%2i", Y, M);
        return 0;
    case 112:
        appendf(t, before2000 ? "%2i.%2i.%2i" : "%4i.%2i.%2i", Y, M, D);
        return 0;
    case 113:
        appendf(t, "%2i.%2i", M, D);
        return 0;
    case 114:
        appendf(t, before2000 ? "%02i-%02i-%02i %s%2i:%02i:%02i" : "%04i-%02i-%02i %s%2i:%02i:%02i",
                Y, M, D, koreanHalf(r), r.hour12, r.minute, r.second);
        return 0;
    case 115:
        appendf(t, "%02i-%02i %s%2i:%02i", M, D, koreanHalf(r), r.hour12, r.minute);
        return 0;
    case 118:
        appendf(t, "%04i%s%i%s%i%s", Y4, kKoreanDate[0], M, kKoreanDate[1], D, kKoreanDate[2]);
        return 0;
    case 119:
        appendf(t, "%04i%s%i%s%i%s %s", Y4, kKoreanDate[0], M, kKoreanDate[1], D, kKoreanDate[2],
                kKoreanWeek[r.weekday]);
        return 0;
    case 120:
        appendf(t, "%i%s%i%s%i%s", Y4, kKoreanChnDate[0], M, kKoreanChnDate[1], D,
                kKoreanChnDate[2]);
        return 0;
    case 121: {
        std::string n;
        appendf(n, "%i", Y4);
        // The year is spelled digit by digit, while month and day go through getkordb to get a
        // word for ten.
        t += turndbnum(kLangKorean, 0, n);
        t += kKoreanChnDate[0];
        n.clear();
        appendf(n, "%i", M);
        t += getkordb(n);
        t += kKoreanChnDate[1];
        n.clear();
        appendf(n, "%i", D);
        t += getkordb(n);
        t += kKoreanChnDate[2];
        return 0;
    }
    case 122:
        appendf(t, "%i/%i", M, D);
        return 0;
    case 123:
        appendf(t, "%s%2i:%2i:%2i", koreanHalf(r), r.hour12, r.minute, r.second);
        return 0;
    case 124:
        appendf(t, "%s%2i:%2i", koreanHalf(r), r.hour12, r.minute);
        return 0;
    case 134:
        appendf(t, "%i%s%02i%s", r.hour, kKoreanDate[3], r.minute, kKoreanDate[4]);
        return 0;
    case 135:
        appendf(t, "%i%s%02i%s%02i%s", r.hour, kKoreanDate[3], r.minute, kKoreanDate[4], r.second,
                kKoreanDate[5]);
        return 0;
    case 136:
        appendf(t, "%02i:%02i", r.minute, r.second);
        return 0;
    default:
        break;
    }
    // Codes 125 to 133 are plain digits or AM/PM in Date_Japan, so they can be shared. Codes 137
    // and 138 have no Korean format and return 1.
    if ((code >= 105 && code <= 109) || code == 116 || code == 117 || (code >= 125 && code <= 133))
        return Date_Japan(code, r, t);
    return 1;
}

// Returns 1 when the text was written and 0 when the code is not handled, in which case t is
// unchanged and Date can try Date_English.
int Date_Chinese(int code, const CalDate& r, std::string& t)
{
    const int Y4 = r.year + 1900, Y2 = r.year2, M = r.month + 1, D = r.day;
    const char* const* w = kChinaDate;
    switch (code) {
    case 99:
        appendf(t, "%02i-%02i-%02i", Y2, M, D);
        return 1;
    case 100:
        appendf(t, "%02i-%02i", M, D);
        return 1;
    case 114:
        appendf(t, "%02i-%02i-%02i %2i:%02i:%02i", Y2, M, D, r.hour, r.minute, r.second);
        return 1;
    case 115:
        appendf(t, "%02i-%02i %2i:%02i", M, D, r.hour, r.minute);
        return 1;
    case 118:
        appendf(t, "%i%s%i%s%i%s", Y4, w[0], M, w[1], D, w[2]);
        return 1;
    case 119:
        appendf(t, "%i%s%i%s", Y4, w[0], M, w[1]);
        return 1;
    case 120:
        appendf(t, "%i%s%i%s", M, w[1], D, w[2]);
        return 1;
    case 121:
    case 122: {
        std::string n;
        appendf(n, "%i", Y4);
        // The year is spelled by its digits, but the month below takes the ten form: 12 becomes
        // ten, two.
        t += turndbnum(kLangChinese, 0, n);
        t += w[0];
        n.clear();
        appendf(n, "%i", M);
        t += turndbnum2(kLangChinese, 0, n);
        t += w[1];
        // Code 122 stops after the month.
        if (code == 121) {
            n.clear();
            appendf(n, "%i", D);
            t += turndbnum2(kLangChinese, 0, n);
            t += w[2];
        }
        return 1;
    }
    case 123:
    case 130:
        appendf(t, "%i:%02i:%02i", r.hour, r.minute, r.second);
        return 1;
    case 124:
        appendf(t, "%i:%02i", r.hour, r.minute);
        return 1;
    case 131:
    // Code 138 has a format in Chinese only; the other formatters return 1 for it.
    case 138:
        appendf(t, "%02i:%02i", r.hour, r.minute);
        return 1;
    case 134:
        appendf(t, "%02i%s%02i%s", r.hour, w[3], r.minute, w[4]);
        return 1;
    case 135:
        appendf(t, "%02i%s%02i%s%02i%s", r.hour, w[3], r.minute, w[4], r.second, w[5]);
        return 1;
    case 136:
    case 137: {
        const char* half = r.hour < 12 ? w[6] : w[7];
        // Code 136 leaves the seconds out and 137 adds them, the reverse of Date_Japan.
        if (code == 136)
            appendf(t, "%s%i%s%02i%s", half, r.hour12, w[3], r.minute, w[4]);
        else
            appendf(t, "%s%i%s%02i%s%02i%s", half, r.hour12, w[3], r.minute, w[4], r.second, w[5]);
        return 1;
    }
    default:
        return 0;
    }
}

// Replaces each digit by its word without unit words, so "1999" gives one, nine, nine, nine.
// Characters other than digits and the point are kept.
std::string turndbnum(int langCode, int form, const std::string& in)
{
    const auto& set = kJpNum[numeralSet(langCode, form)];
    std::string out;
    // The cap is tested before each character, so the result can pass it by one word at most.
    for (size_t i = 0; i < in.size() && out.size() < kNumeralTextMax; ++i) {
        uint8_t c = uint8_t(in[i]);
        if (c >= '0' && c <= '9') {
            out += set[c - '0'];
        } else if (c == '.') {
            out += set[kNumPoint];
        } else if (ismblead(langCode, c) && i + 1 < in.size()) {
            // Both bytes of a pair are copied together; otherwise the second could be taken for
            // the start of another pair. A lead byte at the very end is copied alone by the branch
            // below.
            out += in[i];
            out += in[++i];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Spells two digits with the word for ten: "10" gives ten, "12" ten, two, and "25" two, ten, five.
// The date formatters pass months and days without padding, so a single digit takes the loop at
// the end.
std::string turndbnum2(int langCode, int form, const std::string& in)
{
    const auto& set = kJpNum[numeralSet(langCode, form)];
    std::string out;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    if (in.size() == 2) {
        int d0 = digit(in[0]), d1 = digit(in[1]);
        if (d0 == 1)
            out += set[kNumTen];
        else if (d0 >= 2) {
            out += set[d0];
            out += set[kNumTen];
        } else if (d0 == 0)
            out += set[0];
        // A zero in the ones place is silent, so "20" ends with the word for ten.
        if (d1 > 0)
            out += set[d1];
        return out;
    }
    for (size_t i = 0; i < in.size() && out.size() < kNumeralTextMax; ++i) {
        int d = digit(in[i]);
        if (d < 0 || (i == 1 && d == 0))
            continue;
        out += set[d];
    }
    return out;
}

// Set 6 has the formal word for ten, which the dates replace by the ordinary one.
std::string getkordb(const std::string& in)
{
    std::string s = turndbnum2(kLangKorean, 0, in);
    // Both words are two bytes long, so the text keeps its length and p + 2 is just past the
    // replacement.
    for (size_t p = 0; (p = s.find(kKorTenFormal, p)) != std::string::npos; p += 2)
        s.replace(p, 2, kKorTenHanja);
    return s;
}

// Collects the digits of value, without sign or point, and returns their count: 12.5 gives "125"
// and 3. The place of the point is lost, so getdbnum scales its number to a single digit before
// the point first.
int getstr(std::string& text, double value)
{
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.15f", value);
    if (n < 0)
        n = 0;
    if (size_t(n) >= sizeof buf)
        n = sizeof buf - 1;
    // The point stops this loop, so zeros of the whole part survive: 10 is left as "10." and gives
    // "10".
    while (n > 0 && buf[n - 1] == '0')
        --n;
    text.clear();
    for (int i = 0; i < n; ++i)
        if (buf[i] >= '0' && buf[i] <= '9')
            text += buf[i];
    return int(text.size());
}

namespace {

// Writes the digit at power of ten p. g counts groups of four places and r is the place inside the
// group: for p = 5 both are 1, so a 3 gives three, ten, and the group word follows at p = 4.
void adigit(int set, bool large, int p, int digit, std::string& text)
{
    const auto& s = kJpNum[set];
    const int g = p / 4, r = p % 4;
    if (digit >= 1 && digit <= 9) {
        if (p == 0 || p >= 16) {
            text += s[digit];
        } else if (large && g == 3) {
            // In numbers of 17 or more digits this group is read as bare digits, with its unit
            // word once at the end.
            text += s[digit];
            if (r == 0)
                text += s[kNumTrillion];
        } else {
            // Ten itself is written without a leading one, but only at p = 1; at p = 5 the one is
            // kept.
            if (!(digit == 1 && p == 1))
                text += s[digit];
            // 13 + g gives the ten-thousand word for g = 1, the hundred-million word for g = 2 and
            // the trillion word for g = 3; 10 + r gives ten, hundred or thousand.
            text += r == 0 ? s[13 + g] : s[10 + r];
        }
        return;
    }
    if (p == 0 || p >= 16) {
        text += s[0];
    } else if (large && g == 3) {
        text += s[0];
        if (r == 0)
            text += s[kNumTrillion];
    } else if (r == 0 && g >= 1) {
        // The group word is needed even when its own digit is zero: 200000 gives two, ten at p = 5
        // and the ten-thousand word here.
        text += s[13 + g];
    }
}

} // namespace

// Appends the number in words. 305 is scaled to 3.05 with n = 2, its digits are "305", and the
// result is three, hundred, five, as the zero in the tens place writes nothing. An infinite value
// appends no digits.
void getdbnum(int langCode, int form, double value, std::string& text)
{
    const int set = numeralSet(langCode, form);
    if (value < 0)
        text += '-';
    double v = std::fabs(value);
    if (!std::isfinite(v))
        return;
    int n = 0;
    // Afterwards n is the power of ten of the first digit, so the whole part has n + 1 digits. A
    // value below 1 keeps n = 0 and starts with its zero.
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    std::string digits;
    int count = getstr(digits, v);
    const bool large = n + 1 >= 17;
    for (int p = n; p >= 0 && text.size() < kNumeralTextMax; --p) {
        int idx = n - p;
        // getstr gives one digit before the point and 15 after it, so places past the sixteenth
        // digit, and those whose trailing zeros were stripped, count as 0.
        int d = idx < count && idx < 16 ? digits[idx] - '0' : 0;
        adigit(set, large, p, d, text);
    }
    // A whole part of 16 digits has used up all the digits there are, so no fraction is left.
    if (n + 1 >= 16)
        return;
    bool point = false;
    // Goes on where the whole part ended: 12.5 has the digits "125", and index 2 gives the point
    // and five. The point is written only when a digit follows it.
    for (int idx = n + 1; idx < count && idx < 16; ++idx) {
        if (!point) {
            text += kJpNum[set][kNumPoint];
            point = true;
        }
        text += kJpNum[set][digits[idx] - '0'];
    }
}

} // namespace vyrlotus
