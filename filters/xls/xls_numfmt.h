// The number-format engine of the Excel filter: one call turns a double and
// an Excel format code into 8-bit text in the workbook's code page.
//
// xls_numfmt.cpp: entry, normalisation, section choice, classification,
// General, number, scientific and fraction rendering and the token walk;
// xls_dates.cpp: the date split and the date tokens of the walk;
// xls_dbnum.cpp: East Asian numerals, weekday and era texts, code pages.
#ifndef VYR_XLS_NUMFMT_H
#define VYR_XLS_NUMFMT_H

#include <cstdint>
#include <string>

namespace vyrxls {

// The format record of one rendering.
struct fmtstr {
    uint32_t flags = 0; // COMDT::flags; 0x8000 is read by the era token
    std::string fmtbuf; // normalised code, then the chosen section
    std::string out;    // the rendered text
    std::string intstr; // integer digits (fractions: the whole number)
    std::string decstr; // decimals (fractions: the numerator)
    std::string expstr; // exponent (fractions: the denominator)
    int whole = 0, numer = 0, denom = 0;
    double improper = 0;
    double value = 0, absval = 0, seconds = 0;
    int ampm = 0;      // 1 with an AM/PM token, -1 once the hour is 12 or later
    int thousands = 0; // commas after the last digit placeholder: each divides by 1,000
    int commas = 0, percent = 0, points = 0, slashes = 0, textcnt = 0;
    int nosign = 0, isdate = 0, isexp = 0, isgeneral = 0, minutes = 0;
    int intzero = 0, intdigs = 0, deczero = 0, decimals = 0, expzero = 0, expdigs = 0;
    int wholezero = 0, wholedigs = 0;
    bool fracWhole = false; // a fraction with a whole-number part
    int year = 0, year0 = 0, month = 0, day = 0, hour = 0, minute = 0, weekday = 0;
    int leap = 0;
    int dbnum = 0;
    int codepage = 0; // the code page of the code and of the text written
    // The code page whose date conventions the tokens follow (dashes for
    // 936 and 949, the calendar of Taiwan for 950): the caller's, also when
    // the text is written in UTF-8.
    int rules = 0;
    int era = 0;
    int lang = 0;
    // An engine text (numerals, era and weekday names, AM/PM) was met that
    // codepage cannot hold: the caller renders the code again in UTF-8.
    bool needsUnicode = false;
    bool date1904 = false;
    double serial = 0;  // the day count of the 1900 system (1904 workbooks shifted)
    std::string dbampm; // the Chinese AM/PM marker of the language, or empty
};

// ---- xls_dates.cpp ----
// Splits fs.value into the date parts and applies the carry; false when
// the serial is out of range (the caller writes "#####").
bool caldate(fmtstr& fs);
// Handles a date token at f[i] (advancing i); false when f[i] is none.
bool dateToken(fmtstr& fs, size_t& i);

// ---- xls_dbnum.cpp ----
// The engine's own texts are kept in the code pages of their languages;
// each is written in fs.codepage (converted where that is another page),
// or, where fs.codepage cannot hold it, fs.needsUnicode is set.
//
// The ASCII digits of text as East Asian numerals of fs.dbnum, digit by
// digit (turndbnum) or as a short number with the tens sign (turndbnum2).
void turndbnum(fmtstr& fs, std::string& text);
void turndbnum2(fmtstr& fs, std::string& text);
// The numeral of value with its units (General under [DBNum1]/[DBNum2]).
std::string getdbnum(fmtstr& fs, double value);
// The weekday name of the date in fs.lang, short or long.
void putWeekday(fmtstr& fs, bool isshort);
// The Chinese AM/PM marker of fs.lang as fs.codepage writes it (empty when
// the language has none or the page cannot hold it), and the AM or PM text.
std::string dbampmMarker(fmtstr& fs);
void putCampm(fmtstr& fs, bool pm);
// Japanese eras: the era of a serial (0 Meiji .. 4 Reiwa), its name, its
// letter and the year offset.
int eraOf(double serial);
void putEraName(fmtstr& fs, int era);
char eraLetter(int era);
int eraYearOffset(int era);
// The calendar of Taiwan: prefix texts by G-run length, "before", and the
// text written for year 0.
void putTwnian(fmtstr& fs, int index);
// text, 8-bit text of codepage, in UTF-8 (a byte the page does not map
// becoming U+FFFD).
std::string textInUtf8(const std::string& text, int codepage);
// Whether a code page is one of the four East Asian ones, whose language
// (getcodenum) the engine's texts follow.
bool isEastAsianPage(int codepage);
// The East Asian code page a locale bracket of the code names ("[$-411]",
// "[$-1030411]", "[$\xA3-804]"), 0 for none; at reads character i of n
// (bytes or UTF-16 units), so that 8-bit and Unicode codes share it.
template <class At> int localeCodePage(At at, size_t n)
{
    for (size_t i = 0; i + 2 < n; ++i) {
        if (at(i) != '[' || at(i + 1) != '$')
            continue;
        size_t k = i + 2;
        while (k < n && at(k) != '-' && at(k) != ']')
            ++k;
        if (k >= n || at(k) != '-')
            continue;
        uint32_t id = 0;
        size_t digits = 0;
        for (++k; k < n && digits < 8; ++k, ++digits) {
            const uint32_t ch = at(k);
            const int v = ch >= '0' && ch <= '9'   ? int(ch - '0')
                          : ch >= 'A' && ch <= 'F' ? int(ch - 'A' + 10)
                          : ch >= 'a' && ch <= 'f' ? int(ch - 'a' + 10)
                                                   : -1;
            if (v < 0)
                break;
            id = (id << 4) | static_cast<uint32_t>(v);
        }
        switch (id & 0xFFFF) {
        case 0x0411:
            return 932;
        case 0x0412:
            return 949;
        case 0x0804:
        case 0x1004:
            return 936;
        case 0x0404:
        case 0x0C04:
        case 0x1404:
            return 950;
        default:
            return 0;
        }
    }
    return 0;
}

// Appends one character of the multibyte code page when f[i] is a lead
// byte followed by its trail byte; true when it did.
bool copyMultibyte(int codepage, const std::string& f, size_t& i, std::string& out);

} // namespace vyrxls

#endif
