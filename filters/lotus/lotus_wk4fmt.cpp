// Number, date and time texts of the WK4 filter, its calendar helpers and
// its form of the LMBCS text filter.
#include "lotus_lmbcs.h"
#include "lotus_numfmt.h"
#include "lotus_wk4.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vyrlotus {
namespace {

// February has 28 days here; GetDate adds the 29th for the first year of each four-year cycle.
const int kMonDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kEmonth[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Day serials of the first days of the second, third and fourth era, the
// era letters and what each era subtracts from the year − 1900.
const int kJdate[3] = {4595, 9856, 32516};
// One entry more than kJdate, since the index is the number of era starts at or before the day
// serial, 0 to 3.
const char kJyearFlag[4] = {'M', 'T', 'S', 'H'};
// Serial 32516 is 8 January 1989: all three starts are reached, so index 3 gives the letter H and
// the year 89 − 88 = 1.
const int kJyear[4] = {-33, 11, 25, 88};

// Factors of the packed 16-bit numbers, picked by three bits in Wk4SmallNumber; the order is part
// of the file format.
const double kDTable[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};

// With after set, the symbol follows the number, and any space between the two is part of the
// symbol itself.
struct Currency {
    bool after;
    const char* symbol;
};

// Symbols are bytes of the document's code page (Shift_JIS in the base set).
const Currency kCurrencyUnit[44] = {
    {false, "A"},   {false, "A$"},       {true, "OS"},    {true, "BF"},
    {false, "Cr$"}, {false, "\x81\x92"}, {false, "C$"},   {true, "\x8C\xB3"},
    {true, " Kc"},  {false, "Dkr "},     {true, " ECU"},  {true, " mk"},
    {true, " F"},   {true, " DM"},       {true, " Dr"},   {false, "HK$"},
    {true, " Ft"},  {false, "Rs "},      {false, "Rp "},  {false, "IR\x81\x92"},
    {false, "L. "}, {false, "\x5C"},     {true, " LF"},   {false, "Rm "},
    {false, "N$"},  {false, "F "},       {false, "NZ$"},  {false, "Nkr "},
    {true, " ZI"},  {true, " Esc."},     {true, " Lei"},  {true, " R"},
    {false, "S$"},  {true, " Sk"},       {false, "SIT "}, {false, "R"},
    {false, "W"},   {true, " Pts"},      {true, " Skr"},  {false, "SFr "},
    {false, "NT$"}, {true, " Bt"},       {false, "$"},    {false, "OTH "},
};

// The index counts from 1 and is not checked here, so it must lie in 1 to 44; FormatNumber puts 22
// in place of anything else. Languages whose code page differs from the table's get their own
// bytes for the symbols that are not plain ASCII.
Currency currencyOf(int index, int langCode)
{
    // A copy, so the changes below never reach the shared table.
    Currency c = kCurrencyUnit[index - 1];
    if (langCode == kLangEnglish) {
        switch (index) {
        case 3:
            c.symbol = "\xD6S";
            break;
        case 6:
            c.symbol = "\xA3";
            break;
        case 8:
            c.symbol = "PRC\xA5";
            break;
        case 20:
            c.symbol = "IR\xA3";
            break;
        case 22:
            c.symbol = "\xA5";
            break;
        default:
            break;
        }
    } else if (langCode == kLangChinese) {
        switch (index) {
        case 6:
        case 20:
            c.symbol = "\xA1\x81";
            break;
        case 8:
            c.symbol = "\xA3\xA4";
            // The one case where the symbol also changes sides, from behind the number to the
            // front.
            c.after = false;
            break;
        case 22:
            c.symbol = "JPN\xA3\xA4";
            break;
        default:
            break;
        }
    }
    return c;
}

// The group-1 table of the WK4 filter keeps tab, line feed and carriage
// return.
char wk4Lmbcs(uint8_t b)
{
    return char(b == 9 || b == 10 || b == 13 ? b : lmbcs01(b));
}

// The attribute lets the compiler check the arguments against the format string.
std::string printf1(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printf1(const char* format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    // The count returned leaves out the NUL, so a result of exactly 512 is already cut and has to
    // take the second path.
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    if (size_t(n) < sizeof buf)
        return std::string(buf, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it must be started again before the second
    // one.
    va_start(ap, format);
    std::vsnprintf(&big[0], big.size(), format, ap);
    va_end(ap);
    big.resize(size_t(n));
    return big;
}

// Trailing zeros of the decimals go, and the point with the last of them.
void trimDecimals(std::string& t)
{
    // Without a point the zeros belong to the integer, and "100" would shrink to "1". With one,
    // "2.500" becomes "2.5" and "3.000" becomes "3".
    if (t.find('.') == std::string::npos)
        return;
    while (!t.empty() && t.back() == '0')
        t.pop_back();
    if (!t.empty() && t.back() == '.')
        t.pop_back();
}

// FormatNumber asks this twice: to exempt times from its size check, and to send them to timeText.
bool isTimeKind(int type, int d)
{
    return type == 7 && (d == 7 || d == 8 || d == 11 || d == 12);
}

void dateText(int d, double v, int langCode, NumberText& out)
{
    out.quote = true;
    // Serial 1 is 1 January 1900 and 73050 is 31 December 2099; anything outside becomes
    // asterisks.
    if (v < 1 || v >= 73051) {
        out.text = "*****";
        out.paren = false;
        return;
    }
    const Wk4Date dt = GetDate(int(std::fabs(v)));
    const int y = dt.year, m = dt.month, dd = dt.day, yyyy = y + 1900;
    const char* mon = kEmonth[m - 1];
    // Years up to 1999 print with two digits, later ones in full, so 2000 is not shown as 100.
    const bool twoDigit = y < 100;
    const bool en = langCode == kLangEnglish;
    switch (d) {
    case 2:
        out.text = en ? (twoDigit ? printf1("%02i-%s-%02i", dd, mon, y)
                                  : printf1("%02i-%s-%04i", dd, mon, yyyy))
                      : (twoDigit ? printf1("%02i/%02i/%02i", y, m, dd)
                                  : printf1("%4i/%02i/%02i", yyyy, m, dd));
        break;
    case 3:
        out.text = en ? printf1("%02i-%s", dd, mon)
                      : (twoDigit ? printf1("%02i/%02i", y, m) : printf1("%04i/%02i", yyyy, m));
        break;
    case 4:
        out.text = en ? (twoDigit ? printf1("%s-%02i", mon, y) : printf1("%s-%04i", mon, yyyy))
                      : printf1("%02i/%02i", m, dd);
        break;
    case 9:
        if (en) {
            out.text = twoDigit ? printf1("%02i/%02i/%02i", m, dd, y)
                                : printf1("%02i/%02i/%04i", m, dd, yyyy);
        } else if (langCode == kLangJapanese) {
            // The starts ascend, so the loop stops at the first one still ahead of v, and k is
            // then the era's index.
            int k = 0;
            while (k < 3 && kJdate[k] <= v)
                ++k;
            // From 2088 on (y = 188) the last era's year reaches 100 and needs three digits.
            out.text = printf1(y < 188 ? "%c%02i.%02i.%02i" : "%c%03i.%02i.%02i", kJyearFlag[k],
                               y - kJyear[k], m, dd);
        } else {
            out.text = twoDigit ? printf1("%02i.%02i.%02i", y, m, dd)
                                : printf1("%4i.%02i.%02i", yyyy, m, dd);
        }
        break;
    default: // 10
        out.text = printf1(en ? "%02i/%02i" : "%02i.%02i", m, dd);
        break;
    }
}

void timeText(int d, double v, int langCode, NumberText& out)
{
    out.quote = true;
    // Taking the floor away leaves a fraction that is not negative even for negative values: −0.25
    // gives 0.75, which is 18:00.
    const Wk4Time t = GetTimeN(v - std::floor(v));
    const int h = t.hour, mi = t.minute, s = t.second;
    // Twelve-hour form: hour 0 shows as 12 AM, 12 as 12 PM and 13 as 01 PM.
    int h12 = h;
    const char* mark = "AM";
    if (h >= 13) {
        h12 = h - 12;
        mark = "PM";
    } else if (h == 12) {
        mark = "PM";
    } else if (h == 0) {
        h12 = 12;
    }
    const bool en = langCode == kLangEnglish;
    // English uses the 24-hour clock for 7 and 8 and the 12-hour clock for 11 and 12; the other
    // languages have it the other way round.
    switch (d) {
    case 7:
        out.text = en ? printf1("%02i-%02i-%02i", h, mi, s)
                      : printf1("%02i:%02i:%02i %s", h12, mi, s, mark);
        break;
    case 8:
        out.text = en ? printf1("%02i-%02i", h, mi) : printf1("%02i:%02i %s", h12, mi, mark);
        break;
    case 11:
        out.text = en ? printf1("%02i:%02i:%02i %s", h12, mi, s, mark)
                      : printf1("%02i:%02i:%02i", h, mi, s);
        break;
    default: // 12
        out.text = en ? printf1("%02i:%02i %s", h12, mi, mark) : printf1("%02i:%02i", h, mi);
        break;
    }
}

} // namespace

// Turns a day serial into a date whose year counts from 1900. Because 1900 opens a cycle, serial
// 60 is 29 February 1900 and 61 is 1 March, as in Lotus spreadsheets. Serial 367 leaves day 1
// after the 366 days of year 0, hence 1 January 1901.
Wk4Date GetDate(int serial)
{
    Wk4Date r;
    // A serial below 1 would make the division and remainder below work on a negative number.
    if (serial < 1)
        serial = 1;
    // Cycles of four years, the first of each with a 29 February.
    const int n = serial - 1;
    // Day within the cycle, counted from 1 to 1461.
    int rest = n % 1461 + 1;
    int year = 4 * (n / 1461);
    int inCycle = 0;
    // Stopping at the fourth year is enough: 1461 less 366, 365 and 365 leaves at most 365 days.
    while (inCycle < 3 && rest > (inCycle == 0 ? 366 : 365)) {
        rest -= inCycle == 0 ? 366 : 365;
        ++inCycle;
    }
    year += inCycle;
    int month = 0;
    // December is never tested; whatever is left after November falls into it.
    for (; month < 11; ++month) {
        const int len = kMonDays[month] + (month == 1 && inCycle == 0);
        if (rest <= len)
            break;
        rest -= len;
    }
    r.year = year;
    r.month = month + 1;
    r.day = rest;
    return r;
}

// Splits a fraction of a day. Hours and minutes are cut and only the seconds are rounded, so a
// carry can run upwards: 0.999999 gives 23:59:60, which becomes 24:00:00 and then 00:00:00. The
// date is not moved on.
Wk4Time GetTimeN(double f)
{
    if (f < 0)
        f += 1;
    Wk4Time t;
    double x = f * 24;
    t.hour = int(x);
    x = (x - t.hour) * 60;
    t.minute = int(x);
    t.second = int((x - t.minute) * 60 + 0.5);
    if (t.second > 59) {
        t.second = 0;
        ++t.minute;
    }
    if (t.minute == 60) {
        t.minute = 0;
        ++t.hour;
    }
    if (t.hour >= 24)
        t.hour = 0;
    return t;
}

// The input is little-endian 16-bit words: day serial, a word that is passed over, hour and
// minute.
std::string MakeTimeText(const uint8_t* p, size_t n, int langCode)
{
    // A shorter input leaves the missing fields at zero, and extra bytes are ignored.
    uint8_t v[8] = {};
    std::memcpy(v, p, n < sizeof v ? n : sizeof v);
    const int d = v[0] | v[1] << 8;
    // Serials 0 and 1 count as no date and give an empty text.
    if (d <= 1)
        return std::string();
    const Wk4Date dt = GetDate(d);
    const int hour = v[4] | v[5] << 8, minute = v[6] | v[7] << 8;
    if (langCode == kLangEnglish)
        return printf1("%02i/%02i/%04i %02i:%02i", dt.month, dt.day, dt.year + 1900, hour, minute);
    return printf1("%04i/%02i/%02i %02i:%02i", dt.year + 1900, dt.month, dt.day, hour, minute);
}

// The length is in minutes, so 135 gives "2 hours 15 minutes".
std::string EditTimeText(const uint8_t* p, size_t n)
{
    // A lone byte is taken as the low byte, and empty input as 0 minutes.
    const int m = n >= 2 ? (p[0] | p[1] << 8) : n == 1 ? p[0] : 0;
    const int h = m / 60, rest = m % 60;
    if (h < 1)
        return printf1("%i %s", rest, "minutes");
    return printf1("%i %s %i %s", h, "hours", rest, "minutes");
}

// Reads a little-endian 80-bit extended number, so b must hold ten bytes. With byte 7 at 0xA0 and
// an exponent field of 0x4000 the mantissa is 160 / 128 = 1.25 and the result 1.25 × 2 = 2.5.
double Wk4Number(const uint8_t* b)
{
    // Bit 7 of byte 7 stands for 1, bit j of byte k for 2^(8k + j − 63).
    double mantissa = 0;
    // Going from the low byte up, each step divides the earlier bytes by 256, so byte 7 ends with
    // weight 1 before the division by 128.
    for (int k = 0; k < 8; ++k)
        mantissa = mantissa / 256 + b[k];
    mantissa /= 128;
    const int sign = b[9] >> 7;
    const int e = (b[8] | b[9] << 8) & 0x7FFF;
    const double v = std::ldexp(mantissa, e - 16383);
    return sign ? -v : v;
}

// Bit 0 clear means a 15-bit integer. Otherwise bits 1 to 3 pick a factor and the upper twelve
// bits are a signed multiplier: 0x35 has factor index 2 and multiplier 3, giving 0.05 × 3 = 0.15.
// The shifts must keep the sign of negative numbers.
double Wk4SmallNumber(int16_t n)
{
    if (!(n & 1))
        return n >> 1;
    return kDTable[(n >> 1) & 7] * (n >> 4);
}

void ScientProc(int d, double v, bool trim, int langCode, std::string& text)
{
    std::string t = printf1("%1.*E", d, v);
    const size_t e = t.find('E');
    // Infinity and NaN print without an exponent, and their text passes through unchanged.
    if (e != std::string::npos && e + 2 <= t.size()) {
        std::string mant = t.substr(0, e);
        std::string sign = t.substr(e + 1, 1);
        std::string digits = t.substr(e + 2);
        // The exponent has at least three digits in English and two elsewhere, whichever width the
        // C library prints: 1.5E+05 becomes 1.5E+005 in English.
        if (langCode == kLangEnglish && digits.size() == 2)
            digits = "0" + digits;
        else if (langCode != kLangEnglish && digits.size() == 3 && digits[0] == '0')
            digits.erase(0, 1);
        // Trimmed before the parts are joined, or the zero of an exponent such as E+10 would go
        // too.
        if (trim)
            trimDecimals(mant);
        t = mant + "E" + sign + digits;
    }
    text = t;
}

// Works on the absolute value, so the caller adds the sign. The result tells whether a comma went
// in.
bool CommaProc(int d, double v, std::string& text)
{
    const std::string t = printf1("%.*f", d, std::fabs(v));
    // Counted on the rounded text, so 999.999 with two decimals is "1000.00", has four integer
    // digits and becomes "1,000.00".
    const size_t intDigits = d == 0 ? t.size() : t.size() - size_t(d) - 1;
    std::string out;
    bool inserted = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i > 0 && i < intDigits && (intDigits - i) % 3 == 0) {
            out += ',';
            inserted = true;
        }
        out += t[i];
    }
    text = out;
    return inserted;
}

void GenAutoProc(double v, int langCode, NumberText& out)
{
    const double a = std::fabs(v);
    // Zero is left out of the lower bound and prints as a whole number below.
    if (a >= 1e15 || (a > 0 && a <= 1e-15)) {
        out.quote = true;
        ScientProc(15, v, true, langCode, out.text);
        return;
    }
    const double b = std::floor(v);
    if (v == b) {
        out.text = printf1("%.0f", b);
        return;
    }
    // k is the number of integer digits taken off the 15 significant ones: 2.75 has k = 1, prints
    // with 14 decimals and is trimmed back to 2.75. As the size is below 1e15, k is at most 15 and
    // the precision cannot turn negative.
    int k = 0;
    if (b != 0) {
        k = 1;
        for (double x = std::fabs(b); x > 10; x /= 10)
            ++k;
    }
    out.text = printf1("%.*f", 15 - k, v);
    trimDecimals(out.text);
}

void FormatNumber(uint8_t fmt, int currency, double v, int langCode, NumberText& out)
{
    // The top bit of fmt is ignored. The low four bits are the number of decimals for types 0 to 4
    // and select the kind of text for type 7.
    const int type = (fmt >> 4) & 7, d = fmt & 0xF;
    const double a = std::fabs(v);
    if ((a >= 1e100 || (a > 0 && a <= 1e-100)) && !isTimeKind(type, d)) {
        out.text = "*****";
        out.quote = true;
        out.paren = false;
        return;
    }
    switch (type) {
    case 0:
        // Without decimals, halves are rounded up here, because printf rounds them to even: 2.5
        // gives 3, not 2.
        out.text = printf1("%.*f", d, d == 0 ? std::floor(v + 0.5) : v);
        break;
    case 1:
        out.quote = true;
        ScientProc(d, v, false, langCode, out.text);
        break;
    case 2: {
        out.quote = true;
        const Currency c = currencyOf(currency >= 1 && currency <= 44 ? currency : 22, langCode);
        // Below 999.5 no rounding can produce a fourth integer digit, so there is nothing to
        // group.
        if (a < 999.5) {
            if (c.after)
                out.text = printf1("%.*f%s", d, v, c.symbol);
            else if (v >= 0)
                out.text = printf1("%s%.*f", c.symbol, d, v);
            else
                out.text = printf1("-%s%.*f", c.symbol, d, a);
        } else {
            // CommaProc drops the sign, so it is put back in front, ahead of a leading symbol as
            // well.
            std::string t;
            CommaProc(d, v, t);
            if (c.after)
                out.text = (v < 0 ? "-" : "") + t + c.symbol;
            else
                out.text = (v < 0 ? std::string("-") : std::string()) + c.symbol + t;
        }
        break;
    }
    case 3:
        out.quote = true;
        out.text = printf1("%.*f%s", d, v * 100, "%");
        break;
    case 4:
        // Quotes are asked for only when a comma went in: with two decimals 1234.5 is quoted as
        // 1,234.50, but 12 stays a bare 12.00.
        if (CommaProc(d, v, out.text))
            out.quote = true;
        if (v < 0)
            out.text = "-" + out.text;
        break;
    case 5:
    case 6:
        GenAutoProc(v, langCode, out);
        break;
    default:
        if (d == 0) {
            // Type 7 with d = 0 draws a bar of signs, 3.7 as "+++" and −2 as "--". Sizes over 50,
            // or below 1 where the bar would be empty, print as ordinary numbers.
            if (a > 50 || (v > -1 && v < 1)) {
                GenAutoProc(v, langCode, out);
            } else {
                out.quote = true;
                out.text.assign(size_t(a), v > 0 ? '+' : '-');
            }
        } else if (d == 2 || d == 3 || d == 4 || d == 9 || d == 10) {
            dateText(d, v, langCode, out);
        } else if (isTimeKind(type, d)) {
            timeText(d, v, langCode, out);
        } else {
            GenAutoProc(v, langCode, out);
        }
        break;
    }
}

// Walks the LMBCS text by its lead bytes. The order of the tests matters: tab, line feed and
// carriage return lie in the range of the group bytes and must be taken as text first.
std::string FilterWk4(const std::string& in, int langCode, bool noQuote)
{
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    const size_t n = in.size();
    std::string out;
    // The worst case is a text of quotation marks, each doubled by its backslash, plus the two
    // enclosing quotes.
    out.reserve(2 * n + 2);
    if (!noQuote)
        out += '"';
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        // A NUL ends the text even if bytes follow it.
        if (b == 0)
            break;
        if (b == '"') {
            if (!noQuote)
                out += '\\';
            out += '"';
            ++i;
        } else if (b == 9 || b == 10 || b == 13 || (b >= 0x20 && b <= 0x7F)) {
            out += char(b);
            ++i;
        } else if (b == kLmbcsControlGroup) {
            // A control group at the very end has no second byte and is dropped, as are codes that
            // lmbcsControl answers with a negative value.
            const int ctrl = i + 1 < n ? lmbcsControl(p[i + 1]) : -1;
            if (ctrl >= 0)
                out += char(ctrl);
            // This may step past the end, which the loop condition catches.
            i += 2;
        } else if (b < 0x10) {
            if (i + 1 < n)
                out += wk4Lmbcs(p[i + 1]);
            i += 2;
        } else if (b < 0x18) {
            // The group byte goes and the two code page bytes are copied as they are; append
            // shortens the count by itself when the text ends early.
            out.append(in, i + 1, 2);
            i += 3;
        } else if (b < 0x20) {
            i += 2;
        } else if (langCode == kLangEnglish) {
            // From here on b is 0x80 or higher without a group byte, so its meaning depends on the
            // document's language.
            out += wk4Lmbcs(b);
            ++i;
        } else if (langCode == kLangJapanese) {
            const size_t take = IsMblead(kLangJapanese, b) && i + 1 < n ? 2 : 1;
            out.append(in, i, take);
            i += take;
        } else if (langCode == kLangChinese || langCode == kLangTaiwanese ||
                   langCode == kLangKorean) {
            // No lead byte test here: each high byte starts a pair, unless it is the last of the
            // text.
            const size_t take = i + 1 < n ? 2 : 1;
            out.append(in, i, take);
            i += take;
        } else {
            ++i;
        }
    }
    if (!noQuote)
        out += '"';
    return out;
}

} // namespace vyrlotus
