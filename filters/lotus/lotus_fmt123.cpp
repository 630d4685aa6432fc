// Number formats of the .123 filter: the format word, the currency tables
// and the Chinese and Korean special formats.
#include "lotus_numfmt.h"

#include <cmath>
#include <cstdio>

namespace vyrlotus {
namespace {

// Currency symbols by special code - 11. A text starting with "~" is a
// suffix (the rest follows the number), any other a prefix. The Eng_ tables
// hold code page 850 bytes (LangCode 1000), the others Shift_JIS bytes.
const char* const kCurrency2000[] = {
    "A",          // 11
    "A$",         // 12
    "~ OS",       // 13
    "~ BF",       // 14
    "R$",         // 15
    "\x81\x92",   // 16
    "C$",         // 17
    "~\x8C\xB3",  // 18
    "~ Kc",       // 19
    "Dkr ",       // 20
    "~ ECU",      // 21
    "EUR ",       // 22
    "~ mk",       // 23
    "~ F",        // 24
    "~ DM",       // 25
    "~ Dr",       // 26
    "HK$",        // 27
    "~ Ft",       // 28
    "Rs ",        // 29
    "Rp ",        // 30
    "IR\x81\x92", // 31
    "L. ",        // 32
    "\x5C",       // 33
    "~ LF",       // 34
    "Rm ",        // 35
    "N$",         // 36
    "F ",         // 37
    "NZ$",        // 38
    "Nkr ",       // 39
    "~ Zl",       // 40
    "~Esc.",      // 41
    "~ Lei",      // 42
    "~ R",        // 43
    "S$",         // 44
    "~ Sk",       // 45
    "SIT ",       // 46
    "R",          // 47
    "W",          // 48
    "~ Pts",      // 49
    "~ Skr",      // 50
    "SFr ",       // 51
    "NT$",        // 52
    "~ Bt",       // 53
    "$",          // 54
    "OTH ",       // 55
    "",           // 56
    "",           // 57
    "",           // 58
    "",           // 59
    "",           // 60
    "ARS ",       // 61
    "AUD ",       // 62
    "ATS ",       // 63
    "BEF ",       // 64
    "BRL ",       // 65
    "GBP ",       // 66
    "CAD ",       // 67
    "CNY ",       // 68
    "CZK ",       // 69
    "DKK ",       // 70
    "XEU ",       // 71
    "EUR ",       // 72
    "FIM ",       // 73
    "FRF ",       // 74
    "DEM ",       // 75
    "GRD ",       // 76
    "HKD ",       // 77
    "HUF ",       // 78
    "INR ",       // 79
    "IDR ",       // 80
    "IEP ",       // 81
    "ITL ",       // 82
    "JPY ",       // 83
    "LUF ",       // 84
    "MYR ",       // 85
    "MXN ",       // 86
    "NLG ",       // 87
    "NZD ",       // 88
    "NOK ",       // 89
    "PLN ",       // 90
    "PTE ",       // 91
    "ROL ",       // 92
    "SUR ",       // 93
    "SGD ",       // 94
    "SKK ",       // 95
    "SIT ",       // 96
    "ZAR ",       // 97
    "KRW ",       // 98
    "ESP ",       // 99
    "SEK ",       // 100
    "THB ",       // 101
    "CHF ",       // 102
    "TWD ",       // 103
    "USD ",       // 104
    "OTH ",       // 105
};
// Same codes and order as kCurrency2000, so that code - 11 indexes either table. Special2000 picks
// this one for kLangEnglish. An entry can differ in form as well as in bytes: code 18 is a prefix
// here and a suffix there.
const char* const kEngCurrency2000[] = {
    "A",       // 11
    "A$",      // 12
    "~ OS",    // 13
    "~ BF",    // 14
    "R$",      // 15
    "\x9C",    // 16
    "C$",      // 17
    "PRC\xBE", // 18
    "~ Kc",    // 19
    "Dkr ",    // 20
    "~ ECU",   // 21
    "EUR ",    // 22
    "~ mk",    // 23
    "~ F",     // 24
    "~ DM",    // 25
    "~ Dr",    // 26
    "HK$",     // 27
    "~ Ft",    // 28
    "Rs ",     // 29
    "Rp ",     // 30
    "IR\x9C",  // 31
    "L. ",     // 32
    "\xBE",    // 33
    "~ LF",    // 34
    "Rm ",     // 35
    "N$",      // 36
    "F ",      // 37
    "NZ$",     // 38
    "Nkr ",    // 39
    "~ Zl",    // 40
    "~Esc.",   // 41
    "~ Lei",   // 42
    "~ R",     // 43
    "S$",      // 44
    "~ Sk",    // 45
    "SIT ",    // 46
    "R",       // 47
    "W",       // 48
    "~ Pts",   // 49
    "~ Skr",   // 50
    "SFr ",    // 51
    "NT$",     // 52
    "~ Bt",    // 53
    "$",       // 54
    "OTH ",    // 55
    "",        // 56
    "",        // 57
    "",        // 58
    "",        // 59
    "",        // 60
    "ARS ",    // 61
    "AUD ",    // 62
    "ATS ",    // 63
    "BEF ",    // 64
    "BRL ",    // 65
    "GBP ",    // 66
    "CAD ",    // 67
    "CNY ",    // 68
    "CZK ",    // 69
    "DKK ",    // 70
    "XEU ",    // 71
    "EUR ",    // 72
    "FIM ",    // 73
    "FRF ",    // 74
    "DEM ",    // 75
    "GRD ",    // 76
    "HKD ",    // 77
    "HUF ",    // 78
    "INR ",    // 79
    "IDR ",    // 80
    "IEP ",    // 81
    "ITL ",    // 82
    "JPY ",    // 83
    "LUF ",    // 84
    "MYR ",    // 85
    "MXN ",    // 86
    "NLG ",    // 87
    "NZD ",    // 88
    "NOK ",    // 89
    "PLN ",    // 90
    "PTE ",    // 91
    "ROL ",    // 92
    "SUR ",    // 93
    "SGD ",    // 94
    "SKK ",    // 95
    "SIT ",    // 96
    "ZAR ",    // 97
    "KRW ",    // 98
    "ESP ",    // 99
    "SEK ",    // 100
    "THB ",    // 101
    "CHF ",    // 102
    "TWD ",    // 103
    "USD ",    // 104
    "OTH ",    // 105
};
// The codes match the 2000 tables only up to 21. That release adds an entry at 22, so "~ mk" is 22
// here and 23 there, and "USD " is 97 here and 104 there. The gap is not constant, so no fixed
// offset converts one numbering into the other.
const char* const kCurrency97[] = {
    "A",          // 11
    "A$",         // 12
    "~ OS",       // 13
    "~ BF",       // 14
    "R$",         // 15
    "\x81\x92",   // 16
    "C$",         // 17
    "~\x8C\xB3",  // 18
    "~ Kc",       // 19
    "Dkr ",       // 20
    "~ ECU",      // 21
    "~ mk",       // 22
    "~ F",        // 23
    "~ DM",       // 24
    "~ Dr",       // 25
    "HK$",        // 26
    "~ Ft",       // 27
    "Rs ",        // 28
    "Rp ",        // 29
    "IR\x81\x92", // 30
    "L. ",        // 31
    "\x5C",       // 32
    "~ LF",       // 33
    "Rm ",        // 34
    "N$",         // 35
    "F ",         // 36
    "NZ$",        // 37
    "Nkr ",       // 38
    "~ ZI",       // 39
    "~ Esc.",     // 40
    "~ Lei",      // 41
    "~ R",        // 42
    "S$",         // 43
    "~ Sk ",      // 44
    "SIT ",       // 45
    "R",          // 46
    "W",          // 47
    "~ Pts ",     // 48
    "~ Skr ",     // 49
    "SFr ",       // 50
    "NT$",        // 51
    "~ Bt",       // 52
    "$",          // 53
    "OTH ",       // 54
    "ARS ",       // 55
    "AUD ",       // 56
    "ATS ",       // 57
    "BEF ",       // 58
    "BRL ",       // 59
    "GBP ",       // 60
    "CAD ",       // 61
    "CNY ",       // 62
    "CZK ",       // 63
    "DKK ",       // 64
    "XEU ",       // 65
    "FIM ",       // 66
    "FRF ",       // 67
    "DEM ",       // 68
    "GRD ",       // 69
    "HKD ",       // 70
    "HUF ",       // 71
    "INR ",       // 72
    "IDR ",       // 73
    "IEP ",       // 74
    "ITL ",       // 75
    "JPY ",       // 76
    "LUF ",       // 77
    "MYR ",       // 78
    "MXN ",       // 79
    "NLG ",       // 80
    "NZD ",       // 81
    "NOK ",       // 82
    "PLN ",       // 83
    "PTE ",       // 84
    "ROL ",       // 85
    "SUR ",       // 86
    "SGD ",       // 87
    "SKK ",       // 88
    "SIT ",       // 89
    "ZAR ",       // 90
    "KRW ",       // 91
    "ESP ",       // 92
    "SEK ",       // 93
    "CHF ",       // 94
    "TWD ",       // 95
    "THB ",       // 96
    "USD ",       // 97
    "OTH ",       // 98
};
// The table for kLangEnglish under the 97 numbering; its order has to stay in step with
// kCurrency97.
const char* const kEngCurrency97[] = {
    "A",       // 11
    "A$",      // 12
    "~ OS",    // 13
    "~ BF",    // 14
    "R$",      // 15
    "\x9C",    // 16
    "C$",      // 17
    "PRC\xBE", // 18
    "~ Kc",    // 19
    "Dkr ",    // 20
    "~ ECU",   // 21
    "~ mk",    // 22
    "~ F",     // 23
    "~ DM",    // 24
    "~ Dr",    // 25
    "HK$",     // 26
    "~ Ft",    // 27
    "Rs ",     // 28
    "Rp ",     // 29
    "IR\x9C",  // 30
    "L. ",     // 31
    "\xBE",    // 32
    "~ LF",    // 33
    "Rm ",     // 34
    "N$",      // 35
    "F ",      // 36
    "NZ$",     // 37
    "Nkr ",    // 38
    "~ ZI",    // 39
    "~ Esc.",  // 40
    "~ Lei",   // 41
    " R",      // 42
    "S$",      // 43
    "~ Sk ",   // 44
    "SIT ",    // 45
    "R",       // 46
    "W",       // 47
    "~ Pts ",  // 48
    "~ Skr ",  // 49
    "SFr ",    // 50
    "NT$",     // 51
    "~ Bt",    // 52
    "$",       // 53
    "OTH ",    // 54
    "ARS ",    // 55
    "AUD ",    // 56
    "ATS ",    // 57
    "BEF ",    // 58
    "BRL ",    // 59
    "GBP ",    // 60
    "CAD ",    // 61
    "CNY ",    // 62
    "CZK ",    // 63
    "DKK ",    // 64
    "XEU ",    // 65
    "FIM ",    // 66
    "FRF ",    // 67
    "DEM ",    // 68
    "GRD ",    // 69
    "HKD ",    // 70
    "HUF ",    // 71
    "INR ",    // 72
    "IDR ",    // 73
    "IEP ",    // 74
    "ITL ",    // 75
    "JPY ",    // 76
    "LUF ",    // 77
    "MYR ",    // 78
    "MXN ",    // 79
    "NLG ",    // 80
    "NZD ",    // 81
    "NOK ",    // 82
    "PLN ",    // 83
    "PTE ",    // 84
    "ROL ",    // 85
    "SUR ",    // 86
    "SGD ",    // 87
    "SKK ",    // 88
    "SIT ",    // 89
    "ZAR ",    // 90
    "KRW ",    // 91
    "ESP ",    // 92
    "SEK ",    // 93
    "CHF ",    // 94
    "TWD ",    // 95
    "THB ",    // 96
    "USD ",    // 97
    "OTH ",    // 98
};

// The first special code with a currency entry, and so the amount subtracted to index all four
// tables.
constexpr int kCurrencyFirst = 11;
constexpr int kCurrencyLast97 = 98;
constexpr int kCurrencyLast2000 = 105;
// Codes 11 to 105 need 105 - 10 = 95 entries, and 11 to 98 need 88. A lost or extra line would
// shift every symbol after it; the asserts catch a wrong count, though not two swapped lines.
static_assert(sizeof kCurrency2000 / sizeof *kCurrency2000 == kCurrencyLast2000 - 10, "table");
static_assert(sizeof kEngCurrency2000 / sizeof *kEngCurrency2000 == kCurrencyLast2000 - 10,
              "table");
static_assert(sizeof kCurrency97 / sizeof *kCurrency97 == kCurrencyLast97 - 10, "table");
static_assert(sizeof kEngCurrency97 / sizeof *kEngCurrency97 == kCurrencyLast97 - 10, "table");

// Marks written before a negative number by special codes 6 and 7 (Shift_JIS).
const char kMarkWhite[] = "\x81\xA2";
const char kMarkBlack[] = "\x81\xA3";

// Fixed keeps this many significant digits; a double holds no more.
constexpr int kSignificant = 15;

// Cuts by bytes, not characters. format applies it last, after any parentheses were added.
void bound(std::string& text)
{
    if (text.size() > kFmtTextMax)
        text.resize(kFmtTextMax);
}

// Looks at the written text, not the value: -0.001 with 2 decimals is written "-0.00" and counts
// as negative.
bool negativeText(const std::string& t)
{
    return !t.empty() && t[0] == '-';
}

// Writes the currency form of a Comma text: prefix or "~"-suffix, negatives
// in parentheses for English documents and with a leading "-" otherwise.
void currency(int langCode, const char* symbol, double value, int decimals, std::string& text)
{
    // Example with -1234.5 and 2 decimals: num is "-1,234.50" and digits "1,234.50". The prefix
    // "$" gives "($1,234.50)" for English and "-$1,234.50" otherwise. The suffix "~ DM" gives
    // "(1,234.50 DM)" and "-1,234.50 DM".
    std::string num;
    Comma(value, decimals, num);
    // Only the tilde is dropped; a space after it belongs to the symbol and separates it from the
    // number.
    const bool suffix = symbol[0] == '~';
    const std::string sym = suffix ? std::string(symbol + 1) : std::string(symbol);
    const bool neg = negativeText(num);
    const std::string digits = neg ? num.substr(1) : num;
    if (!neg) {
        text += suffix ? num + sym : sym + num;
    } else if (langCode == kLangEnglish) {
        text += suffix ? "(" + digits + sym + ")" : "(" + sym + digits + ")";
    } else {
        text += suffix ? num + sym : "-" + sym + digits;
    }
}

// Special codes 6 and 7: the number after a triangle mark in place of "-".
void marked(const std::string& num, const char* mark, std::string& text)
{
    // The leading "-" is cut off and the mark takes its place, so "-12.00" becomes the mark
    // followed by "12.00". Other numbers get no mark.
    if (negativeText(num))
        text += mark + num.substr(1);
    else
        text += num;
}

// One special code with its own text in the document's character set. The codes have gaps, so the
// tables are searched rather than indexed.
struct EastAsianSymbol {
    int code;
    const char* text; // prefix, or a "~" suffix
};

// Texts for kLangChinese. A code without an entry here, such as 17, falls back to the general
// currency table in special.
const EastAsianSymbol kChineseSymbols[] = {
    {16, "\xA1\xEA"}, {18, "\xA3\xA4"}, {22, "~ euro"}, {31, "IR\xA1\xEA"}, {33, "JPN\xA3\xA4"}};
// Texts for kLangKorean, with the same fallback for codes that have no entry.
const EastAsianSymbol kKoreanSymbols[] = {
    {16, "\xA1\xCC"}, {18, "PRC\xA1\xCD"}, {30, "IR\xA1\xCC"}, {32, "\xA1\xCD"}, {47, "\x5C"}};

// Returns 1 when it has written the text and 0 when the code is not handled here, the opposite of
// Special97 and Special2000, where 0 means success. N is taken from the table passed in.
template <size_t N>
int eastAsianSpecial(int langCode, int lastCode, const EastAsianSymbol (&symbols)[N], uint32_t word,
                     double value, std::string& text)
{
    // The code sits in bits 16 to 23 of the word and the decimals in the lowest four: 0x80210002
    // holds code 33 with 2 decimals.
    const int s = int((word >> 16) & 0xFF);
    const int d = int(word & 0xF);
    if (s < 6 || s > lastCode)
        return 0;
    // The Korean forms of codes 6 to 9 come in the other order.
    const int swap = langCode == kLangKorean ? 1 : 0;
    // The number goes through General, so the word's decimals play no part. Chinese code 6 gives
    // form 0 and code 7 form 1; the swap makes that 1 and 0 for Korean.
    if (s == 6 || s == 7) {
        std::string g;
        General(value, g);
        text += turndbnum(langCode, (s - 6) ^ swap, g);
        return 1;
    }
    // Same scheme with the base at 8: 8 and 9 give forms 0 and 1 for Chinese, 1 and 0 for Korean.
    // Here getdbnum takes the value itself instead of a finished text.
    if (s == 8 || s == 9) {
        getdbnum(langCode, (s - 8) ^ swap, value, text);
        return 1;
    }
    // Chinese code 22 turns 1234.5 with 2 decimals into "1,234.50 euro". Unlike in currency, the
    // sign stays with the number, so a negative value with a prefix has the symbol before the "-".
    for (const auto& e : symbols) {
        if (e.code != s)
            continue;
        std::string num;
        Comma(value, d, num);
        if (e.text[0] == '~')
            text += num + (e.text + 1);
        else
            text += e.text + num;
        return 1;
    }
    return 0;
}

} // namespace

void Fixed(double value, int decimals, std::string& text)
{
    char buf[512];
    // The buffer has room for the longest case a format word can ask for: the largest double has
    // 309 digits before the point, plus a sign, the point and up to 15 decimals.
    int n = std::snprintf(buf, sizeof buf, "%01.*f", decimals, value);
    if (n < 0)
        return;
    if (size_t(n) >= sizeof buf)
        n = sizeof buf - 1;
    // Leading zeros are not counted, so 0.00012 starts counting at the 1. From the 16th
    // significant digit on, digits become 0 without rounding: 1234567890123456789 is written as
    // "1234567890123450000". Sign and point are skipped, and the length stays the same.
    int significant = 0;
    for (int i = 0; i < n; ++i) {
        char& c = buf[i];
        if (c < '0' || c > '9')
            continue;
        if (significant == 0 && c == '0')
            continue;
        if (++significant > kSignificant)
            c = '0';
    }
    text.append(buf, size_t(n));
}

void RemoveZero(std::string& text)
{
    // Without a point the zeros belong to the whole number, and stripping them would turn "100"
    // into "1".
    if (text.find('.') == std::string::npos)
        return;
    // The zeros go first and then a point left bare: "2.500" becomes "2.5" and "3.000" becomes
    // "3".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

void Scientific(double value, int decimals, std::string& text)
{
    // Dividing infinity by 10 leaves infinity, so the scaling loop below would never end. Fixed
    // writes such values in printf's own words.
    if (!std::isfinite(value)) {
        Fixed(value, 0, text);
        return;
    }
    double m = std::fabs(value);
    int e = 0;
    while (m >= 10) {
        m /= 10;
        ++e;
    }
    // Zero cannot be scaled up to 1, so the loop would not end; it keeps exponent 0.
    if (m != 0) {
        // Repeated multiplication can leave a power of ten just under 1. The small tolerance stops
        // there, where a strict test would scale once more to a mantissa near 10 and an exponent
        // one too low.
        while (m < 1 - 1e-14) {
            m *= 10;
            --e;
        }
    }
    std::string mant;
    // Negative decimals, as General passes, mean as many digits as needed: 15 are written and the
    // trailing zeros removed.
    Fixed(value < 0 ? -m : m, decimals < 0 ? 15 : decimals, mant);
    if (decimals < 0)
        RemoveZero(mant);
    char buf[16];
    // Always a sign and at least three digits. 12345.678 with 2 decimals is scaled to 1.2345678
    // with e = 4 and gives "1.23E+004".
    std::snprintf(buf, sizeof buf, "E%+04i", e);
    text += mant;
    text += buf;
}

void General(double value, std::string& text)
{
    const double a = std::fabs(value);
    if (!std::isfinite(a)) {
        Fixed(value, 0, text);
        return;
    }
    // Very large and very small values go to the exponent form. Zero is left out by a > 0 and is
    // written as a plain number below.
    if (a > 0 && (a >= 1e15 || a <= 1e-15)) {
        Scientific(value, -1, text);
        return;
    }
    // Counts the digits before the point: 1234.5 gives n = 4, so 11 decimals are asked for, 15
    // significant digits in all. Fixed writes "1234.50000000000" and RemoveZero leaves "1234.5".
    int n = 0;
    for (double x = a; x >= 1; x /= 10)
        ++n;
    // Each zero right after the point lowers n by one, so that leading zeros don't use up digits:
    // 0.0012 gives n = -2 and 17 decimals, which again makes 15 significant digits.
    if (a > 0 && a < 0.1)
        for (double x = a * 10; x < 1; x *= 10)
            --n;
    int decimals = a == 0 ? 0 : (n < 16 ? 15 - n : 0);
    // Built in a string of its own, because RemoveZero works on a whole string and would otherwise
    // reach into what the caller already has in text.
    std::string t;
    Fixed(value, decimals, t);
    RemoveZero(t);
    text += t;
}

void Percent(double value, int decimals, std::string& text)
{
    // The decimals count after the scaling: 0.125 with 1 decimal gives "12.5%".
    Fixed(value * 100, decimals, text);
    text += '%';
}

void Comma(double value, int decimals, std::string& text)
{
    std::string t;
    Fixed(value, decimals, t);
    // The sign is kept out of the grouping, so that no comma can follow it directly.
    size_t start = negativeText(t) ? 1 : 0;
    size_t end = t.find('.');
    if (end == std::string::npos)
        end = t.size();
    std::string out = t.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        // Groups are counted back from the point. In "-1234567.89" start is 1 and end is 8, so
        // commas go in before positions 2 and 5, giving "-1,234,567.89". The test against start
        // keeps "123" from getting a leading comma.
        if (i > start && (end - i) % 3 == 0)
            out += ',';
        out += t[i];
    }
    out += t.substr(end);
    text += out;
}

// Returns 0 once a text is written; for codes outside the mark and currency ranges it returns
// whatever Date returns, and special falls back to General on nonzero.
int Special97(int langCode, uint32_t word, double value, std::string& text)
{
    const int s = int((word >> 16) & 0xFF);
    const int d = int(word & 0xF);
    if (s == 6 || s == 7) {
        std::string num;
        // The 97 form honours the word's decimals here, while Special2000 writes the same two
        // codes with General.
        Fixed(value, d, num);
        marked(num, s == 6 ? kMarkWhite : kMarkBlack, text);
        return 0;
    }
    if (s >= kCurrencyFirst && s <= kCurrencyLast97) {
        const char* sym =
            (langCode == kLangEnglish ? kEngCurrency97 : kCurrency97)[s - kCurrencyFirst];
        currency(langCode, sym, value, d, text);
        return 0;
    }
    return Date(langCode, s, value, text);
}

int Special2000(int langCode, uint32_t word, double value, std::string& text)
{
    const int s = int((word >> 16) & 0xFF);
    const int d = int(word & 0xF);
    if (s == 6 || s == 7) {
        std::string num;
        // General ignores d, so -12.5 shows as the mark followed by "12.5" whatever decimals the
        // word holds.
        General(value, num);
        marked(num, s == 6 ? kMarkWhite : kMarkBlack, text);
        return 0;
    }
    if (s >= kCurrencyFirst && s <= kCurrencyLast2000) {
        // The range test above keeps the index inside the table: codes 11 to 105 map to 0 to 94.
        const char* sym =
            (langCode == kLangEnglish ? kEngCurrency2000 : kCurrency2000)[s - kCurrencyFirst];
        currency(langCode, sym, value, d, text);
        return 0;
    }
    // Date expects the 97 numbering, and the date codes of this release lie 12 higher: 111 is
    // passed on as 99.
    return Date(langCode, s - 12, value, text);
}

// Returns 0 for another language or a code it does not know, so format can try the general table.
// The limit 33 is the highest code in kChineseSymbols and has to grow with it.
int chinagbsp(int, int langCode, uint32_t word, double value, std::string& text)
{
    if (langCode != kLangChinese)
        return 0;
    return eastAsianSpecial(langCode, 33, kChineseSymbols, word, value, text);
}

// The Korean counterpart, with 47 as the highest code in kKoreanSymbols.
int koreansp(int, int langCode, uint32_t word, double value, std::string& text)
{
    if (langCode != kLangKorean)
        return 0;
    return eastAsianSpecial(langCode, 47, kKoreanSymbols, word, value, text);
}

// Rewrites a word of kind 2 (bits 4 to 6) as special code 33 with the same decimals: 0x22 becomes
// 0x210002. Any other kind gives -1, which the 64-bit return type keeps apart from every 32-bit
// word.
int64_t TurnFmt(uint32_t word)
{
    if (((word >> 4) & 7) == 2)
        return 0x210000 + (word & 0xF);
    return -1;
}

namespace {

// Step 3 of the format word: the special code. Returns true when the
// parentheses of 0x200 may still apply (date and time texts are final).
bool special(int version, int langCode, uint32_t word, double value, std::string& text)
{
    const int s = int((word >> 16) & 0xFF);
    // Both ranges cover the same 39 codes, shifted by 12. They have to agree with the codes the
    // two Special functions pass to Date.
    const bool dateCode = version == kRelease97 ? (s >= 99 && s <= 137) : (s >= 111 && s <= 149);
    std::string t;
    int rc = version == kRelease97 ? Special97(langCode, word, value, t)
                                   : Special2000(langCode, word, value, t);
    // The failed attempt may have left part of a text in t, so it is cleared before the plain
    // number goes in.
    if (rc != 0) {
        t.clear();
        General(value, t);
    }
    text += t;
    // Depends on the code alone: a date code that fell back to General still gets no parentheses.
    return !dateCode;
}

// Picks the form by the top byte first and then by the kind in bits 4 to 6. The text is built in
// t, so that parentheses and the length limit apply to this number only.
int format(int version, int langCode, uint32_t word, double value, std::string& text, int depth)
{
    const int s = int((word >> 16) & 0xFF);
    const int k = int((word >> 4) & 7);
    const int d = int(word & 0xF);
    std::string t;
    bool wrap = true;
    if ((word >> 24) == 0x80) {
        int wrote = 0;
        if (s == 0) {
            Fixed(value, d, t);
            wrote = 1;
        } else if (langCode == kLangChinese) {
            wrote = chinagbsp(version, langCode, word, value, t);
        } else if (langCode == kLangKorean) {
            wrote = koreansp(version, langCode, word, value, t);
        }
        // Reached for other languages too, as wrote is still 0 for them. Only this path can switch
        // wrap off; texts from the Chinese and Korean functions still take the parentheses.
        if (!wrote) {
            t.clear();
            wrap = special(version, langCode, word, value, t);
        }
    } else if (word == 0) {
        // A zero word means no format was given. Without this case it would fall to kind 0 below,
        // and 12.75 would be written as "13" with 0 decimals.
        General(value, t);
    } else if ((k == 0 || k == 7) && s != 0) {
        // Kinds 0 and 7 share the special codes and differ only when the code is 0: kind 0 then
        // writes fixed decimals and kind 7 the general form.
        wrap = special(version, langCode, word, value, t);
    } else if (k == 0) {
        Fixed(value, d, t);
    } else if (k == 7) {
        General(value, t);
    } else if (k == 1) {
        Scientific(value, d, t);
    } else if (k == 3) {
        Percent(value, d, t);
    } else if (k == 4) {
        // English documents show negatives of this kind in parentheses: "-1,234.00" becomes
        // "(1,234.00)". Other languages keep the sign.
        Comma(value, d, t);
        if (langCode == kLangEnglish && negativeText(t))
            t = "(" + t.substr(1) + ")";
    } else {
        // Kinds 2, 5 and 6 arrive here, and only 2 is turned. The other two end in General.
        int64_t turned = TurnFmt(word);
        // The replacement word is a special-code word and never turns again.
        if (turned >= 0 && depth == 0) {
            // Carries the parentheses bit over: 0x222 becomes 0x210202. The inner call adds the
            // parentheses, cuts the length and appends to text, so returning its result directly
            // keeps them from being added twice.
            return format(version, langCode, uint32_t(turned) | (word & 0x200), value, text, 1);
        }
        General(value, t);
    }
    // Applies to positive and negative values alike, once the number itself is complete.
    if (wrap && (word & 0x200))
        t = "(" + t + ")";
    bound(t);
    text += t;
    return 0;
}

} // namespace

// Replaces the content of text, whereas the helpers above append to theirs. Every path of format
// returns 0, since forms that cannot be written fall back to General.
int fmt(int version, int langCode, uint32_t word, double value, std::string& text)
{
    text.clear();
    return format(version, langCode, word, value, text, 0);
}

} // namespace vyrlotus
