// East Asian numerals of [DBNum1] and [DBNum2] sections, the weekday, AM/PM
// and era texts of the date tokens, and the code-page helpers of the filter.
// The tables are 8-bit text in the code page of their language; a text is
// written in the code page the format code is read in, converted where
// that is another one (a code read as UTF-8 because it holds a rouble
// sign, or a Western workbook's code whose locale bracket names Chinese).
#include "xls_internal.h"
#include "xls_numfmt.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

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

// The code pages the tables are written in: numeral blocks, and the
// weekday tables by language.
const int kBlockPage[6] = {932, 932, 936, 936, 950, 950};
const int kLanguagePage[4] = {932, 936, 950, 949};

// ICU's name of a code page; as in the text output, a page the filter has
// no name for is read as Shift_JIS.
std::string icuName(int codePage)
{
    switch (codePage) {
    case 936:
    case 949:
    case 950:
    case 874:
        return "windows-" + std::to_string(codePage);
    case kCodePageUtf8:
        return "UTF-8";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + std::to_string(codePage);
        return "windows-31j";
    }
}

// text (bytes of code page from) in code page to, or nothing when to
// cannot hold every character of it; strict: a byte from does not map
// fails too, else it becomes U+FFFD.
std::optional<std::string> convertText(const std::string& text, int from, int to,
                                       bool strict = true)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* in = ucnv_open(icuName(from).c_str(), &err);
    if (U_FAILURE(err)) {
        if (in)
            ucnv_close(in);
        return std::nullopt;
    }
    if (strict)
        ucnv_setToUCallBack(in, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    icu::UnicodeString u(text.data(), static_cast<int32_t>(text.size()), in, err);
    ucnv_close(in);
    if (U_FAILURE(err))
        return std::nullopt;
    std::string out;
    if (to == kCodePageUtf8)
        return u.toUTF8String(out);
    UConverter* cnv = ucnv_open(icuName(to).c_str(), &err);
    if (U_FAILURE(err)) {
        if (cnv)
            ucnv_close(cnv);
        return std::nullopt;
    }
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    out.resize(static_cast<size_t>(u.length()) * 4 + 8);
    const int32_t n = u.extract(&out[0], static_cast<int32_t>(out.size()), cnv, err);
    ucnv_close(cnv);
    if (U_FAILURE(err))
        return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

// An engine text in another code page, each conversion made once for the
// process. The texts are a few hundred short strings of the tables and the
// pages are keyed by the converter that reads them, so that the code pages
// documents name, any 16-bit number, add no entries of their own.
std::optional<std::string> ownTextIn(const std::string& text, int from, int to)
{
    static std::mutex lock;
    static std::map<std::tuple<int, std::string, std::string>, std::optional<std::string>> done;
    const std::lock_guard<std::mutex> hold(lock);
    auto key = std::make_tuple(from, icuName(to), text);
    auto it = done.find(key);
    if (it == done.end())
        it = done.emplace(std::move(key), convertText(text, from, to)).first;
    return it->second;
}

bool isAscii(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<uint8_t>(text[i]) >= 0x80)
            return false;
    return true;
}

// Appends an engine text written in code page tablePage to out, in the
// code page of the rendering.
void putOwn(fmtstr& fs, std::string& out, const char* text, size_t n, int tablePage)
{
    if (tablePage == fs.codepage || isAscii(text, n)) {
        out.append(text, n);
        return;
    }
    const std::optional<std::string> held = ownTextIn(std::string(text, n), tablePage, fs.codepage);
    if (held)
        out += *held;
    else
        fs.needsUnicode = true;
}

int blockOf(int lang, int kind)
{
    int block = lang * 2 + kind;
    return block > 5 || block < 0 ? 0 : block;
}

// The numerals of one block as the rendering writes them.
struct Numerals {
    fmtstr& fs;
    int block;
    void put(std::string& out, int k) const
    {
        putOwn(fs, out, &kNumerals[block][2 * k], 2, kBlockPage[block]);
    }
};

Numerals numeralsOf(fmtstr& fs)
{
    return Numerals{fs, blockOf(fs.lang, fs.dbnum - 1)};
}

void adigit(const Numerals& numerals, int type, int pos, int digit, std::string& out, int* ingroup)
{
    const int g = pos / 4, r = pos % 4;
    if (digit > 9)
        digit = 0;
    if (digit != 0) {
        *ingroup = 1;
        if (pos == 0 || pos >= 16) {
            numerals.put(out, digit);
        } else if (type == 1 && g == 3) {
            numerals.put(out, digit);
            if (r == 0)
                numerals.put(out, 15);
        } else {
            numerals.put(out, digit);
            if (r != 0) {
                numerals.put(out, 9 + r);
            } else {
                numerals.put(out, 12 + g);
                *ingroup = 0;
            }
        }
        return;
    }
    if (pos == 0) {
        if (type == 2)
            numerals.put(out, 0);
    } else if (pos >= 16) {
        numerals.put(out, 0);
    } else if (type == 1 && g == 3) {
        numerals.put(out, 0);
        if (r == 0)
            numerals.put(out, 15);
    } else if (r == 0) {
        if (*ingroup)
            numerals.put(out, 12 + g);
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

std::string textInUtf8(const std::string& text, int codepage)
{
    return convertText(text, codepage, kCodePageUtf8, false).value_or(std::string());
}

bool isEastAsianPage(int codepage)
{
    return codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950;
}

void turndbnum(fmtstr& fs, std::string& text)
{
    const Numerals numerals = numeralsOf(fs);
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            numerals.put(out, ch - '0');
        else
            out += ch;
    }
    text.swap(out);
}

void turndbnum2(fmtstr& fs, std::string& text)
{
    const Numerals numerals = numeralsOf(fs);
    std::string out;
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (text.size() == 2) {
        // The tens form: 10 is the tens sign alone, 25 two, tens, five.
        const char a = text[0], b = text[1];
        if (!isDigit(a)) {
            out += a;
        } else if (a == '1') {
            numerals.put(out, 10);
        } else if (a == '0') {
            numerals.put(out, 0);
        } else {
            numerals.put(out, a - '0');
            numerals.put(out, 10);
        }
        if (!isDigit(b))
            out += b;
        else if (b != '0')
            numerals.put(out, b - '0');
    } else {
        for (char ch : text) {
            if (isDigit(ch))
                numerals.put(out, ch - '0');
            else
                out += ch;
        }
    }
    text.swap(out);
}

std::string getdbnum(fmtstr& fs, double value)
{
    std::string out;
    if (value < 0) {
        out += '-';
        value = -value;
    }
    const Numerals numerals = numeralsOf(fs);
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
        adigit(numerals, type, e, digit, out, &ingroup);
    }
    if (n >= 15)
        return out;
    if (n == 0)
        numerals.put(out, 0); // a zero integer part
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
            adigit(numerals, 2, 0, 0, out, &ingroup);
        adigit(numerals, 2, 0, digit, out, &ingroup);
    }
    return out;
}

void putWeekday(fmtstr& fs, bool isshort)
{
    const int lang = (fs.lang < 0 || fs.lang > 3) ? 0 : fs.lang;
    const int weekday = (fs.weekday < 0 || fs.weekday >= 7) ? 0 : fs.weekday;
    const char* text = kWeekCode[lang][(isshort ? 7 : 0) + weekday];
    putOwn(fs, fs.out, text, std::strlen(text), kLanguagePage[lang]);
}

std::string dbampmMarker(fmtstr& fs)
{
    if (fs.lang != 1 && fs.lang != 2)
        return std::string();
    const std::string marker = kDbAmPm[fs.lang];
    const int page = kLanguagePage[fs.lang];
    if (page == fs.codepage)
        return marker;
    // A code in a page that cannot hold the marker cannot hold it either.
    return ownTextIn(marker, page, fs.codepage).value_or(std::string());
}

void putCampm(fmtstr& fs, bool pm)
{
    const int lang = (fs.lang < 0 || fs.lang > 2) ? 0 : fs.lang;
    const char* text = kCAmPm[lang][pm ? 1 : 0];
    putOwn(fs, fs.out, text, std::strlen(text), kLanguagePage[lang]);
}

int eraOf(double serial)
{
    for (int i = 0; i < 4; ++i)
        if (serial < kJpnDate[i])
            return i;
    return 4;
}

void putEraName(fmtstr& fs, int era)
{
    putOwn(fs, fs.out, kJapanYear[era], std::strlen(kJapanYear[era]), 932);
}

char eraLetter(int era)
{
    return kBJapanYear[era];
}

int eraYearOffset(int era)
{
    return kJpnYear[era];
}

void putTwnian(fmtstr& fs, int index)
{
    putOwn(fs, fs.out, kTwnian[index], std::strlen(kTwnian[index]), 950);
}

} // namespace vyrxls
