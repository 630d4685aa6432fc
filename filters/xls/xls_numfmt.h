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
    int codepage = 0;
    int era = 0;
    int lang = 0;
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
void turndbnum(int lang, int kind, std::string& text);
void turndbnum2(int lang, int kind, std::string& text);
std::string getdbnum(int lang, int kind, double value);
const char* getweek(int lang, int weekday, int isshort);
const char* getdbampm(int lang);
const char* getcampm(int lang, int pm);
// Japanese eras: the era of a serial (0 Meiji .. 4 Reiwa), its name in
// Shift_JIS, its letter and the year offset.
int eraOf(double serial);
const char* eraName(int era);
char eraLetter(int era);
int eraYearOffset(int era);
// The calendar of Taiwan: prefix texts by G-run length, "before", and the
// text written for year 0.
const char* twnianText(int index);
// Whether East Asian numerals exist for the language.
bool hasNumerals(int lang);

// Appends one character of the multibyte code page when f[i] is a lead
// byte followed by its trail byte; true when it did.
bool copyMultibyte(int codepage, const std::string& f, size_t& i, std::string& out);

} // namespace vyrxls

#endif
