// East Asian numerals of [DBNum1] and [DBNum2] sections, the weekday, AM/PM
// and era texts of the date tokens, and the code-page helpers of the filter.
// All texts are 8-bit text in the code page of their language.
#include "xls_internal.h"
#include "xls_numfmt.h"

#include <cmath>
#include <cstdio>

namespace vyrxls {

namespace {

// Six blocks of sixteen two-byte characters: the digits 0-9, then ten,
// hundred, thousand, ten-thousand, hundred-million, trillion. Block =
// language x 2 + kind (kind 0 common numerals, 1 formal ones).
const char kNumerals[6][33] = {
    // Shift_JIS common
    "\x81Z\x88\xEA\x93\xF1\x8EO\x8El\x8C\xDC\x98Z\x8E\xB5\x94\xAA\x8B\xE3\x8F\x5C\x95S\x90\xE7"
    "\x96\x9C\x89\xAD\x92\x9B",
    // Shift_JIS formal
    "\x81Z\x88\xEB\x93\xF3\x8EQ\x8El\x8C\xDC\x98Z\x8E\xB5\x94\xAA\x8B\xE3\x8F"
    "E\x95S\xE8\x94\xE4\xDD\x89\xAD\x92\x9B",
    // GBK common
    "\xA1\xF0\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE"
    "\xB0\xD9\xC7\xA7\xCD\xF2\xD2\xDA\xD5\xD7",
    // GBK formal
    "\xC1\xE3\xD2\xBC\xB7\xA1\xC8\xFE\xCB\xC1\xCE\xE9\xC2\xBD\xC6\xE2\xB0\xC6\xBE\xC1\xCA\xB0"
    "\xB0\xDB\xC7\xAA\xCD\xF2\xD2\xDA\xD5\xD7",
    // Big5 common
    "\xA1\xB3\xA4@\xA4G\xA4T\xA5|\xA4\xAD\xA4\xBB\xA4"
    "C\xA4K\xA4"
    "E\xA4Q\xA6\xCA\xA4"
    "d\xB8U\xBB\xF5\xA5\xFC",
    // Big5 formal
    "\xB9s\xB3\xFC\xB6L\xB0\xD1\xB8v\xA5\xEE\xB3\xB0\xACm\xAE\xC3\xA8h\xAC"
    "B\xA8\xD5\xA5"
    "a\xB8U\xBB\xF5\xA5\xFC",
};

// Weekday names by language: 0-6 long from Sunday, 7-13 short.
const char* const kWeekCode[4][14] = {
    {"\x93\xFA\x97j\x93\xFA", "\x8C\x8E\x97j\x93\xFA", "\x89\xCE\x97j\x93\xFA",
     "\x90\x85\x97j\x93\xFA", "\x96\xD8\x97j\x93\xFA", "\x8B\xE0\x97j\x93\xFA",
     "\x93y\x97j\x93\xFA", "\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85", "\x96\xD8", "\x8B\xE0",
     "\x93y"},
    {"\xD0\xC7\xC6\xDA\xC8\xD5", "\xD0\xC7\xC6\xDA\xD2\xBB", "\xD0\xC7\xC6\xDA\xB6\xFE",
     "\xD0\xC7\xC6\xDA\xC8\xFD", "\xD0\xC7\xC6\xDA\xCB\xC4", "\xD0\xC7\xC6\xDA\xCE\xE5",
     "\xD0\xC7\xC6\xDA\xC1\xF9", "\xC8\xD5", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4",
     "\xCE\xE5", "\xC1\xF9"},
    {"\xACP\xB4\xC1\xA4\xE9", "\xACP\xB4\xC1\xA4@", "\xACP\xB4\xC1\xA4G", "\xACP\xB4\xC1\xA4T",
     "\xACP\xB4\xC1\xA5|", "\xACP\xB4\xC1\xA4\xAD", "\xACP\xB4\xC1\xA4\xBB", "\xB6g\xA4\xE9",
     "\xB6g\xA4@", "\xB6g\xA4G", "\xB6g\xA4T", "\xB6g\xA5|", "\xB6g\xA4\xAD", "\xB6g\xA4\xBB"},
    {"\xC0\xCF\xBF\xE4\xC0\xCF", "\xBF\xF9\xBF\xE4\xC0\xCF", "\xC8\xAD\xBF\xE4\xC0\xCF",
     "\xBC\xF6\xBF\xE4\xC0\xCF", "\xB8\xF1\xBF\xE4\xC0\xCF", "\xB1\xDD\xBF\xE4\xC0\xCF",
     "\xC5\xE4\xBF\xE4\xC0\xCF", "\xC0\xCF", "\xBF\xF9", "\xC8\xAD", "\xBC\xF6", "\xB8\xF1",
     "\xB1\xDD", "\xC5\xE4"},
};

// The Chinese AM/PM marker (nine bytes) and the AM and PM texts.
const char* const kDbAmPm[3] = {"", "\xC9\xCF\xCE\xE7/\xCF\xC2\xCE\xE7",
                                "\xA4W\xA4\xC8/\xA4U\xA4\xC8"};
const char* const kCAmPm[3][2] = {
    {"", ""}, {"\xC9\xCF\xCE\xE7", "\xCF\xC2\xCE\xE7"}, {"\xA4W\xA4\xC8", "\xA4U\xA4\xC8"}};

// Japanese eras: Meiji, Taisho, Showa, Heisei, Reiwa (Shift_JIS), their
// letters, the serials where the second to fifth begin (1912-07-30,
// 1926-12-25, 1989-01-08, 2019-05-01) and the year offsets.
const char* const kJapanYear[5] = {"\x96\xBE\x8E\xA1", "\x91\xE5\x90\xB3", "\x8F\xBA\x98\x61",
                                   "\x95\xBD\x90\xAC", "\x97\xDF\x98\x61"};
const char kBJapanYear[5] = {'M', 'T', 'S', 'H', 'R'};
const double kJpnDate[4] = {4595, 9856, 32516, 43586};
const int kJpnYear[5] = {-33, 11, 25, 88, 118};

// 中華民國, 民國, 前 and the year-0 text (Big5).
const char* const kTwnian[4] = {"\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA", "\xA5\xC1\xB0\xEA", "\xAB\x65",
                                "\xB8\xA6"};

int blockOf(int lang, int kind)
{
    int block = lang * 2 + kind;
    return block > 5 || block < 0 ? 0 : block;
}

void put(std::string& out, int block, int k)
{
    out.append(&kNumerals[block][2 * k], 2);
}

void adigit(int block, int type, int pos, int digit, std::string& out, int* ingroup)
{
    const int g = pos / 4, r = pos % 4;
    if (digit > 9)
        digit = 0;
    if (digit != 0) {
        *ingroup = 1;
        if (pos == 0 || pos >= 16) {
            put(out, block, digit);
        } else if (type == 1 && g == 3) {
            put(out, block, digit);
            if (r == 0)
                put(out, block, 15);
        } else {
            put(out, block, digit);
            if (r != 0) {
                put(out, block, 9 + r);
            } else {
                put(out, block, 12 + g);
                *ingroup = 0;
            }
        }
        return;
    }
    if (pos == 0) {
        if (type == 2)
            put(out, block, 0);
    } else if (pos >= 16) {
        put(out, block, 0);
    } else if (type == 1 && g == 3) {
        put(out, block, 0);
        if (r == 0)
            put(out, block, 15);
    } else if (r == 0) {
        if (*ingroup)
            put(out, block, 12 + g);
        *ingroup = 0;
    }
}

} // namespace

int getcodenum(int codepage)
{
    switch (codepage) {
    case 936:
        return 1;
    case 950:
        return 2;
    case 949:
        return 3;
    default:
        return 0;
    }
}

int func_ismblead(int codepage, int byte)
{
    if (byte < 0x80 || byte > 0xFF)
        return 0;
    switch (codepage) {
    case 932:
        return (byte <= 0x9F || byte >= 0xE0) ? 1 : 0;
    case 936:
    case 949:
    case 950:
        return 1;
    case kCodePageUtf8:
        return byte >= 0xC2 && byte <= 0xF4 ? 1 : 0;
    default:
        // Single-byte code pages have no lead bytes.
        return 0;
    }
}

bool copyMultibyte(int codepage, const std::string& f, size_t& i, std::string& out)
{
    const uint8_t b = static_cast<uint8_t>(f[i]);
    if (!func_ismblead(codepage, b) || i + 1 >= f.size())
        return false;
    size_t len = 2;
    if (codepage == kCodePageUtf8) {
        // The whole sequence, so that no token sees a part of it (and no
        // byte of the next character is taken with it).
        const size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        len = 1;
        while (len < want && i + len < f.size() &&
               (static_cast<uint8_t>(f[i + len]) & 0xC0) == 0x80)
            ++len;
    }
    out.append(f, i, len);
    i += len;
    return true;
}

bool hasNumerals(int lang)
{
    // Korean has no numeral block of its own: its digits stay ASCII.
    return lang >= 0 && lang <= 2;
}

void turndbnum(int lang, int kind, std::string& text)
{
    if (!hasNumerals(lang))
        return;
    const int block = blockOf(lang, kind);
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            put(out, block, ch - '0');
        else
            out += ch;
    }
    text.swap(out);
}

void turndbnum2(int lang, int kind, std::string& text)
{
    if (!hasNumerals(lang))
        return;
    const int block = blockOf(lang, kind);
    std::string out;
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (text.size() == 2) {
        // The tens form: 10 is the tens sign alone, 25 two, tens, five.
        const char a = text[0], b = text[1];
        if (!isDigit(a)) {
            out += a;
        } else if (a == '1') {
            put(out, block, 10);
        } else if (a == '0') {
            put(out, block, 0);
        } else {
            put(out, block, a - '0');
            put(out, block, 10);
        }
        if (!isDigit(b))
            out += b;
        else if (b != '0')
            put(out, block, b - '0');
    } else {
        for (char ch : text) {
            if (isDigit(ch))
                put(out, block, ch - '0');
            else
                out += ch;
        }
    }
    text.swap(out);
}

std::string getdbnum(int lang, int kind, double value)
{
    std::string out;
    if (value < 0) {
        out += '-';
        value = -value;
    }
    const int block = blockOf(lang, kind);
    // The integer digits exactly as the double holds them; digits after
    // the sixteenth count as 0.
    double ip = std::floor(value);
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", ip);
    int n = ip >= 1 ? static_cast<int>(std::strlen(digits)) : 0;
    const int type = n > 16 ? 1 : 0;
    int ingroup = 0;
    for (int e = n - 1, k = 0; e >= 0; --e, ++k) {
        int digit = k < 16 ? digits[k] - '0' : 0;
        adigit(block, type, e, digit, out, &ingroup);
    }
    if (n >= 15)
        return out;
    if (n == 0)
        put(out, block, 0); // a zero integer part
    double remainder = (value - ip) * 10;
    int held = 0;
    bool point = false;
    for (int pos = n; pos < 15; ++pos) {
        int digit = static_cast<int>(remainder);
        if (remainder - digit > 1 - 1e-7)
            ++digit;
        if (digit > 9)
            digit = 9;
        remainder = (remainder - digit) * 10;
        if (digit == 0) {
            ++held;
            continue;
        }
        if (!point) {
            out += '.';
            point = true;
        }
        for (; held > 0; --held)
            adigit(block, 2, 0, 0, out, &ingroup);
        adigit(block, 2, 0, digit, out, &ingroup);
    }
    return out;
}

const char* getweek(int lang, int weekday, int isshort)
{
    if (lang < 0 || lang > 3)
        lang = 0;
    if (weekday < 0 || weekday >= 7)
        weekday = 0;
    return kWeekCode[lang][(isshort ? 7 : 0) + weekday];
}

const char* getdbampm(int lang)
{
    return kDbAmPm[(lang < 0 || lang > 2) ? 0 : lang];
}

const char* getcampm(int lang, int pm)
{
    return kCAmPm[(lang < 0 || lang > 2) ? 0 : lang][pm ? 1 : 0];
}

int eraOf(double serial)
{
    for (int i = 0; i < 4; ++i)
        if (serial < kJpnDate[i])
            return i;
    return 4;
}

const char* eraName(int era)
{
    return kJapanYear[era];
}

char eraLetter(int era)
{
    return kBJapanYear[era];
}

int eraYearOffset(int era)
{
    return kJpnYear[era];
}

const char* twnianText(int index)
{
    return kTwnian[index];
}

} // namespace vyrxls
