// The number-format engine: FormatString renders one double through one
// Excel format code into 8-bit text in the workbook's code page.
//
// The code is normalised (upper case outside quotes and [$...] brackets),
// split into at most three sections (a fourth, text section is ignored),
// and the section for the value is chosen by sign or by its condition.
// The parsed sections of the last code are cached per document, keyed on
// the whole normalised code; the choice of section (and with it whether a
// minus sign may be written) is made afresh for every value. The chosen
// section is classified (General, date, scientific, fraction, number),
// the value is turned into digit strings, and a walk over the section's
// tokens writes literals, placeholders and separators.
//
// Bytes of multibyte characters of the code page are carried through as
// characters: a trail byte is never upper-cased or taken as a token.
#include "xls_numfmt.h"
#include "xls_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyrxls {

namespace {

// Condition operators, in the order of their index.
const char* const kConOpt[6] = {">=", "<=", "==", "<>", "<", ">"};
// Colour names; the first seven are removed from a section.
const char* const kColStr[8] = {"BLACK", "WHITE",  "RED",     "GREEN",
                                "BLUE",  "YELLOW", "MAGENTA", "CYAN"};

// Placeholders a fraction denominator search tries at most (10^5).
constexpr int kMaxFractionDigits = 5;

// v with precision digits after the point ("%.*f"), or in scientific form
// with a capital E ("%.*E"); std::to_chars writes what printf writes in the
// C locale, without its cost.
std::string fixed(double v, int precision, bool scientific = false)
{
    char buf[400];
    const auto form = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    auto res = std::to_chars(buf, buf + sizeof buf, v, form, precision);
    if (res.ec != std::errc())
        return std::string();
    std::string out(buf, res.ptr);
    if (scientific)
        std::replace(out.begin(), out.end(), 'e', 'E');
    return out;
}

std::string integer(long long v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// x rounded to n decimals as exc_round rounds it, as the whole number of
// 10^-n units, when that number is below 2^52 (else false). Printing the
// rounded double with n decimals gives exactly these digits: the double
// lies within half a unit in the last place of it, which is far below
// 10^-n there.
bool scaled(double x, int n, uint64_t* units)
{
    if (n < 0 || n > 15 || !(x >= 0))
        return false;
    double scale = 1;
    for (int k = 0; k < n; ++k)
        scale *= 10;
    const double y = x * scale + 0.5;
    if (!(y < 4503599627370496.0))
        return false;
    *units = static_cast<uint64_t>(std::floor(y));
    return true;
}

// The digits of units / 10^n with n decimals ("%.*f").
std::string scaledText(uint64_t units, int n)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, units);
    std::string digits(buf, res.ptr);
    if (n <= 0)
        return digits;
    if (digits.size() <= static_cast<size_t>(n))
        digits.insert(0, static_cast<size_t>(n) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(n), 1, '.');
    return digits;
}

bool isColour(const std::string& name, int count)
{
    for (int k = 0; k < count; ++k)
        if (name == kColStr[k])
            return true;
    return false;
}

// Whether a section is General behind any prefix of locale brackets
// ("[$-409]", no currency text) and colour brackets ("[CYAN]",
// "[COLOR10]"): these change how the text looks, not what it says.
bool isGeneralSection(const std::string& t)
{
    size_t i = 0;
    while (i < t.size() && t[i] == '[') {
        const size_t close = t.find(']', i);
        if (close == std::string::npos)
            return false;
        const std::string inner = t.substr(i + 1, close - i - 1);
        bool prefix = inner.compare(0, 2, "$-") == 0 || isColour(inner, 8);
        if (!prefix && inner.size() > 5 && inner.compare(0, 5, "COLOR") == 0)
            prefix = inner.find_first_not_of("0123456789", 5) == std::string::npos;
        if (!prefix)
            return false;
        i = close + 1;
    }
    return t.compare(i, std::string::npos, "GENERAL") == 0;
}

bool holds(int op, double v, double x)
{
    switch (op) {
    case 0:
        return v >= x;
    case 1:
        return v <= x;
    case 2:
        return v == x;
    case 3:
        return v != x;
    case 4:
        return v < x;
    default:
        return v > x;
    }
}

// ---- normalisation and sections -----------------------------------------

std::string normalise(const char* format, int codepage)
{
    const std::string f = format;
    std::string out;
    out.reserve(f.size());
    for (size_t i = 0; i < f.size();) {
        const char ch = f[i];
        if (ch == '"') {
            size_t end = f.find('"', i + 1);
            end = end == std::string::npos ? f.size() : end + 1;
            out.append(f, i, end - i);
            i = end;
        } else if (ch == '[' && i + 1 < f.size() && f[i + 1] == '$') {
            size_t end = f.find(']', i);
            end = end == std::string::npos ? f.size() : end + 1;
            out.append(f, i, end - i);
            i = end;
        } else if (copyMultibyte(codepage, f, i, out)) {
        } else {
            out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
            ++i;
        }
    }
    return out;
}

void parseSections(const std::string& t, int codepage, FmtSections& s)
{
    s = FmtSections();
    s.valid = true;
    s.key = t;
    int sec = 0;
    for (size_t i = 0; i < t.size();) {
        const char ch = t[i];
        if (ch == ';') {
            if (++s.count == 3)
                break;
            ++sec;
            ++i;
            continue;
        }
        if (copyMultibyte(codepage, t, i, s.text[sec]))
            continue;
        if (ch != '[') {
            s.text[sec] += ch;
            ++i;
            continue;
        }
        const size_t close = t.find(']', i);
        if (close == std::string::npos) {
            s.text[sec].append(t, i, std::string::npos);
            break;
        }
        const std::string inner = t.substr(i + 1, close - i - 1);
        if (!inner.empty() && inner[0] == '$') {
            s.text[sec].append(t, i, close + 1 - i);
            i = close + 1;
            continue;
        }
        if (!inner.empty() && std::strchr("<=>", inner[0])) {
            size_t k = 0;
            while (k < inner.size() && std::strchr("<=>", inner[k]))
                ++k;
            const std::string op = inner.substr(0, k);
            int index = -1;
            for (int o = 0; o < 6; ++o)
                if (op == kConOpt[o])
                    index = o;
            if (index >= 0) {
                size_t e = k;
                while (e < inner.size() && std::strchr("+-.0123456789", inner[e]))
                    ++e;
                s.cond[sec] = index;
                s.condValue[sec] = std::atof(inner.substr(k, e - k).c_str());
                i = close + 1;
                continue;
            }
        }
        // Colour names are only looked for with four bytes of text left.
        if (i + 4 <= t.size() && isColour(inner, 7)) {
            i = close + 1;
            continue;
        }
        if (inner == "DBNUM1" || inner == "DBNUM2" || inner == "DBNUM3") {
            s.dbnum = inner[5] - '0';
            i = close + 1;
            if (i < t.size() && t[i] == '[') {
                size_t next = t.find(']', i);
                i = next == std::string::npos ? t.size() : next + 1;
            }
            continue;
        }
        s.text[sec].append(t, i, close + 1 - i);
        i = close + 1;
    }
}

// The parsed sections of a format code, from the cache when the same code
// came last.
const FmtSections& sectionsOf(COMDT* c, const char* format, int codepage)
{
    FmtSections& s = c->fmtCache;
    if (s.valid && s.codePage == codepage && s.raw == format)
        return s;
    std::string key = normalise(format, codepage);
    if (!s.valid || s.codePage != codepage || s.key != key) {
        parseSections(key, codepage, s);
        s.general = s.count == 0 && s.cond[0] < 0 && s.dbnum == 0 && isGeneralSection(s.text[0]);
    }
    s.raw = format;
    s.codePage = codepage;
    return s;
}

void getfmt(fmtstr& fs, const FmtSections& s)
{
    fs.dbnum = s.dbnum;
    const double v = fs.value;
    bool anyCond = false;
    for (int k = 0; k <= std::min(s.count, 2); ++k)
        anyCond = anyCond || s.cond[k] >= 0;
    int chosen = 0;
    if (s.count == 0) {
        chosen = 0;
    } else if (!anyCond && s.count == 1) {
        if (v < 0) {
            chosen = 1;
            fs.nosign = 1;
        }
    } else if (!anyCond) {
        if (v < 0) {
            chosen = 1;
            fs.nosign = 1;
        } else if (v == 0) {
            chosen = 2;
        }
    } else {
        chosen = -1;
        const int last = std::min(s.count, 2);
        for (int k = 0; k <= last && chosen < 0; ++k) {
            if (s.cond[k] >= 0 && holds(s.cond[k], v, s.condValue[k])) {
                chosen = k;
                if (s.cond[k] == 4 && s.condValue[k] == 0)
                    fs.nosign = 1;
            }
        }
        for (int k = 0; k <= last && chosen < 0; ++k)
            if (s.cond[k] < 0)
                chosen = k;
        if (chosen < 0)
            chosen = 0;
    }
    fs.fmtbuf = s.text[chosen];
}

// ---- classification -----------------------------------------------------

void gettype(fmtstr& fs)
{
    const std::string& f = fs.fmtbuf;
    if (isGeneralSection(f)) {
        fs.isgeneral = 1;
        return;
    }
    bool inExp = false, afterPoint = false, sepSince = false, collecting = false;
    bool afterPlaceholder = false;
    int placeholders = 0;
    std::string digits;
    for (size_t i = 0; i < f.size();) {
        const char ch = f[i];
        const bool wasAfterPlaceholder = afterPlaceholder;
        afterPlaceholder = false;
        if (!fs.dbampm.empty() && f.compare(i, fs.dbampm.size(), fs.dbampm) == 0) {
            fs.isdate = 1;
            fs.ampm = 1;
            i += fs.dbampm.size();
            collecting = false;
            continue;
        }
        std::string skip;
        if (copyMultibyte(fs.codepage, f, i, skip)) {
            sepSince = true;
            collecting = false;
            continue;
        }
        const bool wasCollecting = collecting;
        collecting = false;
        switch (ch) {
        case '"': {
            size_t end = f.find('"', i + 1);
            i = end == std::string::npos ? f.size() : end + 1;
            continue;
        }
        case '\\':
            sepSince = true;
            i += 2;
            continue;
        case '[': {
            size_t close = f.find(']', i);
            if (close == std::string::npos)
                close = f.size();
            const std::string inner = f.substr(i + 1, close - i - (close < f.size() ? 1 : 0));
            if (!inner.empty() && std::strchr("DGHMSWYdghmswy", inner[0]) && !isColour(inner, 8))
                fs.isdate = 1;
            i = close + 1;
            continue;
        }
        case '%':
            fs.percent++;
            break;
        case ',': {
            // Commas between placeholders group the digits; a run after the
            // last placeholder of its part divides by 1,000 per comma.
            size_t n = 1;
            while (i + n < f.size() && f[i + n] == ',')
                ++n;
            const char next = i + n < f.size() ? f[i + n] : '\0';
            if (wasAfterPlaceholder && next != '0' && next != '#' && next != '?') {
                fs.thousands += static_cast<int>(n);
            } else {
                fs.commas += static_cast<int>(n);
                sepSince = true;
            }
            i += n;
            continue;
        }
        case '.':
            fs.points++;
            afterPoint = true;
            break;
        case '/':
            fs.slashes++;
            afterPoint = true;
            break;
        case '@':
            fs.textcnt++;
            break;
        case 'E':
        case 'e':
            if (i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
                fs.isexp++;
                inExp = true;
                i += 2;
                continue;
            }
            fs.isdate = 1;
            break;
        case 'D':
        case 'G':
        case 'H':
        case 'M':
        case 'S':
        case 'W':
        case 'Y':
        case 'd':
        case 'g':
        case 'h':
        case 'm':
        case 's':
        case 'w':
        case 'y':
            fs.isdate = 1;
            break;
        case 'A':
        case 'a':
            fs.isdate = 1;
            if (f.compare(i, 5, "AM/PM") == 0 || f.compare(i, 5, "am/pm") == 0) {
                fs.ampm = 1;
                i += 5;
                continue;
            }
            if (f.compare(i, 3, "A/P") == 0 || f.compare(i, 3, "a/p") == 0) {
                fs.ampm = 1;
                i += 3;
                continue;
            }
            break;
        case '0':
            if (wasCollecting) {
                digits += ch;
                collecting = true;
                break;
            }
            [[fallthrough]];
        case '#':
        case '?':
            ++placeholders;
            afterPlaceholder = true;
            if (inExp) {
                (ch == '#' ? fs.expdigs : fs.expzero)++;
            } else if (afterPoint) {
                (ch == '#' ? fs.decimals : fs.deczero)++;
            } else {
                if (sepSince) {
                    fs.wholedigs = fs.intdigs;
                    fs.wholezero = fs.intzero;
                    sepSince = false;
                }
                (ch == '#' ? fs.intdigs : fs.intzero)++;
            }
            break;
        default:
            if (ch >= '1' && ch <= '9') {
                digits += ch;
                collecting = true;
            } else {
                sepSince = true; // a byte without a role of its own
            }
            break;
        }
        ++i;
    }
    const int others = fs.percent + fs.commas + fs.thousands + fs.points + fs.slashes + fs.isexp +
                       fs.isdate + placeholders;
    if ((fs.textcnt && others) || (fs.isdate && fs.percent) ||
        (fs.points && fs.slashes && placeholders))
        return;
    fs.decimals += fs.deczero;
    fs.intdigs += fs.intzero;
    fs.expdigs += fs.expzero;
    fs.wholedigs += fs.wholezero;
    if (!digits.empty())
        fs.denom = std::atoi(digits.substr(0, 9).c_str());
    if (fs.thousands > 0 && !fs.isdate && !fs.isexp && !fs.slashes)
        fs.value /= std::pow(1000.0, fs.thousands);

    // Fifteen significant digits at most.
    if (fs.decimals >= 1) {
        int k = 0;
        const double a = std::fabs(fs.value);
        if (fs.isexp) {
            k = 1;
        } else if (a > 1) {
            if (a >= 2147483648.0) {
                k = 10;
            } else {
                // Digits of the integer part; a power of ten counts one fewer.
                for (long long p = 1; p < static_cast<long long>(a); p *= 10)
                    ++k;
            }
        }
        if (fs.percent && !fs.isexp)
            k += 2;
        if (fs.decimals + k > 15)
            fs.decimals = std::max(0, 15 - k);
    }
}

// ---- General --------------------------------------------------------------

void stripZeros(std::string& s)
{
    if (s.find('.') == std::string::npos)
        return;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
}

void genout(fmtstr& fs)
{
    const double v = fs.value;
    // Whole numbers below the scientific range are their digits.
    if (fs.dbnum != 1 && fs.dbnum != 2 && std::fabs(v) <= 1e11 && v == std::trunc(v)) {
        fs.out = integer(static_cast<long long>(v));
        return;
    }
    if (fs.dbnum == 1 || fs.dbnum == 2) {
        fs.out = getdbnum(fs, v);
        return;
    }
    const double a = std::fabs(v);
    if (a > 1e11 || (a < 1e-4 && exc_round(a, 9) != a)) {
        std::string s = fixed(v, 5, true);
        size_t e = s.find('E');
        std::string mantissa = s.substr(0, e);
        stripZeros(mantissa);
        fs.out = mantissa + s.substr(e);
        return;
    }
    int d = 9;
    if (a > 10) {
        int k = 1;
        for (double p = 100; a > p && k < 400; p *= 10)
            ++k;
        d = std::max(0, 9 - k);
    }
    uint64_t units;
    if (scaled(a, d, &units)) {
        fs.out = scaledText(units, d);
        if (v < 0)
            fs.out.insert(fs.out.begin(), '-');
    } else {
        double r = exc_round(a, d);
        fs.out = fixed(v < 0 ? -r : r, d);
    }
    if (d > 0)
        stripZeros(fs.out);
}

// The General text of the values most cells hold, written straight into
// buf (48 bytes at least): whole numbers and values in fixed notation; 0
// for a value that needs the rendering of genout (which gives the same
// text for these).
size_t generalFast(double v, char* buf)
{
    const double a = std::fabs(v);
    if (a <= 1e11 && v == std::trunc(v))
        return static_cast<size_t>(std::to_chars(buf, buf + 32, static_cast<long long>(v)).ptr -
                                   buf);
    if (!(a <= 1e11) || (a < 1e-4 && exc_round(a, 9) != a))
        return 0;
    int d = 9;
    if (a > 10) {
        int k = 1;
        for (double p = 100; a > p; p *= 10)
            ++k;
        d = std::max(0, 9 - k);
    }
    uint64_t units;
    if (!scaled(a, d, &units))
        return 0;
    char digits[24];
    const size_t nd =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
    const size_t dd = static_cast<size_t>(d);
    char* p = buf;
    if (v < 0)
        *p++ = '-';
    if (nd <= dd) {
        *p++ = '0';
    } else {
        std::memcpy(p, digits, nd - dd);
        p += nd - dd;
    }
    if (dd > 0) {
        char* point = p;
        *p++ = '.';
        for (size_t k = nd; k < dd; ++k)
            *p++ = '0';
        const size_t from = nd > dd ? nd - dd : 0;
        std::memcpy(p, digits + from, nd - from);
        p += nd - from;
        while (p > point + 1 && p[-1] == '0')
            --p;
        if (p == point + 1)
            p = point;
    }
    return static_cast<size_t>(p - buf);
}

// ---- preparations -------------------------------------------------------

std::string decimalDigits(double frac, int decimals)
{
    if (decimals <= 0)
        return std::string();
    std::string s = fixed(frac, std::min(decimals, 30));
    stripZeros(s);
    size_t dot = s.find('.');
    if (dot == std::string::npos)
        return std::string();
    return s.substr(dot + 1, static_cast<size_t>(decimals));
}

void prepareNumber(fmtstr& fs)
{
    uint64_t units;
    if (fs.decimals <= 15 && scaled(std::fabs(fs.value), fs.decimals, &units)) {
        if (fs.value < 0 && !fs.nosign) {
            fs.fmtbuf.insert(fs.fmtbuf.begin(), '-');
            fs.nosign = 1;
        }
        uint64_t pow = 1;
        for (int k = 0; k < fs.decimals; ++k)
            pow *= 10;
        const uint64_t i = units / pow;
        fs.intstr = i == 0 ? std::string() : scaledText(i, 0);
        fs.decstr.clear();
        if (fs.decimals > 0) {
            std::string frac = scaledText(units % pow + pow, 0).substr(1);
            while (!frac.empty() && frac.back() == '0')
                frac.pop_back();
            fs.decstr = frac;
        }
        return;
    }
    const double r = exc_round(std::fabs(fs.value), fs.decimals);
    const double i = std::floor(r);
    if (fs.value < 0 && !fs.nosign) {
        fs.fmtbuf.insert(fs.fmtbuf.begin(), '-');
        fs.nosign = 1;
    }
    fs.intstr = i == 0 ? std::string() : fixed(i, 0);
    if (fs.intstr.size() > 15) {
        // Digits past the fifteenth are not significant: round at the
        // sixteenth and write zeros from there.
        if (fs.intstr[15] > '4' && fs.intstr[14] < '9')
            fs.intstr[14]++;
        for (size_t k = 15; k < fs.intstr.size(); ++k)
            fs.intstr[k] = '0';
    }
    fs.decstr = decimalDigits(r - i, fs.decimals);
}

void prepareScientific(fmtstr& fs)
{
    int p = fs.intzero;
    if (p == 0)
        p = fs.intdigs > 0 ? 1 : 0;
    const double lo = std::pow(10.0, p - 1), hi = std::pow(10.0, p);
    int exponent = 0;
    double m = 0;
    if (fs.value != 0) {
        m = std::fabs(fs.value);
        // The loops end: the value is finite, so at most ~650 steps.
        while (m >= hi && exponent < 1000) {
            m /= 10;
            ++exponent;
        }
        while (m < lo && exponent > -1000) {
            m *= 10;
            --exponent;
        }
        m = exc_round(m, fs.decimals);
        if (m >= hi) {
            m /= 10;
            ++exponent;
        }
    }
    const double ip = std::floor(m);
    fs.intstr = fixed((fs.value < 0 && !fs.nosign) ? -ip : ip, 0);
    fs.decstr = decimalDigits(m - ip, fs.decimals);
    // As many exponent digits as the format has '0' and '?' for, and more
    // when the exponent needs them.
    const std::string digits = integer(std::abs(exponent));
    fs.expstr = exponent < 0 ? "-" : "";
    if (digits.size() < static_cast<size_t>(fs.expzero))
        fs.expstr.append(static_cast<size_t>(fs.expzero) - digits.size(), '0');
    fs.expstr += digits;
}

void fraction(fmtstr& fs, int fixedDenom, int digits)
{
    const double a = std::fabs(fs.value);
    const double w = std::floor(a);
    fs.whole = static_cast<int>(std::min(w, 2147483647.0));
    const double f = a - w;
    fs.numer = 0;
    fs.denom = 1;
    fs.improper = w;
    if (fixedDenom > 0) {
        fs.numer = static_cast<int>(std::floor(f * fixedDenom + 0.5));
        fs.denom = fixedDenom;
        fs.improper = w * fixedDenom + fs.numer;
        return;
    }
    if (f < 1e-6)
        return;
    digits = std::min(std::max(digits, 1), kMaxFractionDigits);
    long long limit = 1;
    for (int k = 0; k < digits; ++k)
        limit *= 10;
    double best = 1;
    bool found = false;
    for (long long i = 1; i < limit; ++i) {
        const double q = static_cast<double>(i) / f;
        // The nearest integer; exactly half goes down.
        double j = std::floor(q);
        if (q - j > 0.5)
            j += 1;
        if (j < 1)
            j = 1;
        const double e = std::fabs(q - j) / j;
        if (best > e + 1e-8) {
            best = e;
            fs.numer = static_cast<int>(i);
            fs.denom = static_cast<int>(std::min(j, 2147483647.0));
            found = true;
        }
        if (j >= static_cast<double>(limit))
            break;
    }
    if (found)
        fs.improper = w * fs.denom + fs.numer;
}

void prepareFraction(fmtstr& fs)
{
    fraction(fs, fs.denom, fs.decimals);
    const bool negative = fs.value < 0 && !fs.nosign;
    if (fs.wholedigs > 0) {
        fs.fracWhole = true;
        const double w = std::trunc(fs.improper / fs.denom);
        fs.intstr = ((negative && w != 0) ? "-" : "") + fixed(w, 0);
        if (fs.intstr == "0" && fs.numer != 0)
            fs.intstr.clear();
        fs.decstr.clear();
        if (fs.numer != 0)
            fs.decstr = integer(fs.numer);
        if (!fs.decstr.empty() && fs.intstr.empty() && negative)
            fs.decstr.insert(fs.decstr.begin(), '-');
        fs.expstr.clear();
        if (fs.numer != 0)
            fs.expstr = integer(fs.denom);
        const int numerators = fs.intdigs - fs.wholedigs;
        fs.intdigs = fs.wholedigs;
        fs.wholedigs = numerators;
    } else {
        fs.intstr = (negative ? "-" : "") + fixed(fs.improper, 0);
        fs.expstr = integer(fs.denom);
    }
}

// ---- the token walk -----------------------------------------------------

// Inserts a ',' after every third digit from the end, then drops any ','
// before the first digit.
void group(std::string& out)
{
    std::string r;
    int count = 0;
    for (size_t k = out.size(); k-- > 0;) {
        const char ch = out[k];
        if (ch >= '0' && ch <= '9') {
            if (count == 3) {
                r += ',';
                count = 0;
            }
            ++count;
        }
        r += ch;
    }
    std::reverse(r.begin(), r.end());
    const size_t first = r.find_first_of("0123456789");
    std::string cleaned;
    for (size_t k = 0; k < r.size(); ++k)
        if (!(r[k] == ',' && (first == std::string::npos || k < first)))
            cleaned += r[k];
    out.swap(cleaned);
}

struct Walk {
    fmtstr& fs;
    const std::string* act;
    int remaining;
    size_t left;
    size_t pos = 0;
    bool afterPoint = false;
    bool digitMet = false;
    bool fractionFmt;

    explicit Walk(fmtstr& f)
        : fs(f), act(&f.intstr), remaining(f.intdigs), left(f.intstr.size()),
          fractionFmt(f.slashes && !f.isdate && !f.isexp)
    {}

    void activate(const std::string* s, int rem, bool point)
    {
        act = s;
        remaining = rem;
        left = s->size();
        pos = 0;
        afterPoint = point;
    }

    void placeholder(char ch)
    {
        std::string& out = fs.out;
        if (fractionFmt && digitMet) {
            out += ch;
            return;
        }
        if (fs.fracWhole && act == &fs.intstr && remaining <= 0)
            activate(&fs.decstr, fs.wholedigs, false);
        if (afterPoint) {
            if (left > 0) {
                out += (*act)[pos++];
                --left;
            } else if (ch == '0') {
                out += '0';
            } else if (ch == '?') {
                out += ' ';
            }
            --remaining;
            return;
        }
        const bool last = remaining <= 1;
        if (static_cast<long long>(left) < remaining) {
            if (ch == '0')
                out += '0';
            else if (ch == '?')
                out += ' ';
        } else {
            size_t k =
                std::min(left, static_cast<size_t>(static_cast<long long>(left) - remaining + 1));
            out.append(*act, pos, k);
            pos += k;
            left -= k;
        }
        --remaining;
        if (last && fs.commas >= 1 && fs.commas <= 19) {
            group(out);
            fs.commas = 20;
        }
    }

    void bracket(size_t& i)
    {
        const std::string& f = fs.fmtbuf;
        std::string& out = fs.out;
        size_t close = f.find(']', i);
        if (close == std::string::npos)
            close = f.size();
        if (i + 1 < f.size() && f[i + 1] == '$' && !(i + 2 < f.size() && f[i + 2] == '-')) {
            size_t k = i + 2;
            if (k < close && static_cast<uint8_t>(f[k]) == 0xA3) {
                switch (fs.codepage) {
                case 932:
                    out += "\x81\x92";
                    break;
                case 936:
                    out += "\xA1\xEA";
                    break;
                case 950:
                    out += "\xA2G";
                    break;
                default:
                    out += '\xA3';
                    break;
                }
                ++k;
            }
            while (k < close && f[k] != '-') {
                if (!copyMultibyte(fs.codepage, f, k, out))
                    out += f[k++];
            }
        }
        i = close + 1;
    }

    void run()
    {
        const std::string& f = fs.fmtbuf;
        std::string& out = fs.out;
        for (size_t i = 0; i < f.size();) {
            const char ch = f[i];
            if (fs.isdate && dateToken(fs, i))
                continue;
            if (copyMultibyte(fs.codepage, f, i, out))
                continue;
            switch (ch) {
            case '"': {
                size_t end = f.find('"', i + 1);
                if (end == std::string::npos) {
                    out.append(f, i + 1, std::string::npos);
                    i = f.size();
                } else {
                    out.append(f, i + 1, end - i - 1);
                    i = end + 1;
                }
                break;
            }
            case '\\': {
                size_t n = 0;
                while (i < f.size() && f[i] == '\\') {
                    ++n;
                    ++i;
                }
                out.append(n / 2, '\\');
                if ((n & 1) && i < f.size() && !copyMultibyte(fs.codepage, f, i, out))
                    out += f[i++];
                break;
            }
            case '_':
                out += ' ';
                ++i;
                if (i < f.size()) {
                    std::string skipped;
                    if (!copyMultibyte(fs.codepage, f, i, skipped))
                        ++i;
                }
                break;
            case ',':
                // Grouping is done apart; in a date the comma is text.
                if (fs.isdate)
                    out += ',';
                ++i;
                break;
            case '.':
                out += '.';
                activate(&fs.decstr, fs.decimals, true);
                ++i;
                break;
            case 'E':
            case 'e':
                out += ch;
                activate(&fs.expstr, fs.expdigs, false);
                ++i;
                break;
            case '/':
                if (!fs.expstr.empty())
                    out += '/';
                activate(&fs.expstr,
                         (i + 1 < f.size() && f[i + 1] == '?') ? static_cast<int>(fs.expstr.size())
                                                               : fs.decimals,
                         false);
                ++i;
                break;
            case '#':
            case '0':
            case '?':
                placeholder(ch);
                ++i;
                break;
            case '[':
                bracket(i);
                break;
            default:
                if (ch >= '1' && ch <= '9') {
                    if (fractionFmt)
                        digitMet = true;
                    if (!(fs.numer == 0 && fs.wholedigs != 0))
                        out += ch;
                } else {
                    out += ch;
                }
                ++i;
                break;
            }
        }
    }
};

int outfmt(fmtstr& fs, const FmtSections& sections)
{
    fs.dbampm = dbampmMarker(fs);
    getfmt(fs, sections);
    gettype(fs);
    if (fs.isgeneral || fs.textcnt) {
        genout(fs);
        return QF_OK;
    }
    if (fs.percent)
        fs.value *= 100;
    if (fs.isexp) {
        if (fs.isdate) {
            if (!caldate(fs)) {
                fs.out = "#####";
                return QF_OK;
            }
        } else {
            prepareScientific(fs);
        }
    } else {
        if (std::fabs(fs.value) > 1e200)
            return 1000;
        if (fs.isdate) {
            if (!caldate(fs)) {
                fs.out = "#####";
                return QF_OK;
            }
        } else if (fs.slashes) {
            prepareFraction(fs);
        } else {
            prepareNumber(fs);
        }
    }
    Walk(fs).run();
    if (!fs.percent && !fs.isexp && !(fs.slashes && !fs.isdate) && (fs.dbnum == 1 || fs.dbnum == 2))
        turndbnum(fs, fs.out);
    return QF_OK;
}

} // namespace

double exc_round(double x, int n)
{
    double scale = 1;
    for (int k = 0; k < n && k < 400; ++k)
        scale *= 10;
    const double y = x * scale + 0.5;
    if (std::fabs(y) >= 4503599627370496.0) // 2^52: no fraction left to drop
        return y / scale;
    return std::floor(y) / scale;
}

namespace {

// The language of the engine's texts: that of an East Asian code page; a
// code read in another page speaks the language its locale bracket names,
// else Japanese.
int languageOf(const char* format, int rules)
{
    if (isEastAsianPage(rules))
        return getcodenum(rules);
    return getcodenum(
        localeCodePage([format](size_t k) { return format[k]; }, std::strlen(format)));
}

// One rendering of value through format, read in codepage; rules is the
// code page whose language and date conventions apply (the caller's, also
// where the code is read in UTF-8). *needsUnicode: an engine text was met
// that codepage cannot hold (the text written is then not to be used).
int render(const char* format, COMDT* c, double value, int codepage, int rules, bool* needsUnicode)
{
    *needsUnicode = false;
    const bool finite = std::isfinite(value);
    if (finite) {
        const FmtSections& sections = sectionsOf(c, format, codepage);
        if (sections.general) {
            // The common case: General needs no format record and no walk.
            char buf[64];
            size_t n = generalFast(value, buf);
            if (n > 0) {
                SetText(c, buf, n);
                return QF_OK;
            }
        }
    }
    fmtstr fs;
    fs.flags = c->flags;
    fs.codepage = codepage;
    fs.rules = rules;
    fs.date1904 = c->date1904;
    fs.value = value;
    int rc = QF_OK;
    if (!finite) {
        fs.out = "#NUM!";
    } else {
        const FmtSections& sections = sectionsOf(c, format, codepage);
        if (sections.general) {
            genout(fs);
            SetText(c, fs.out.data(), fs.out.size());
            return QF_OK;
        }
        fs.lang = languageOf(format, rules);
        rc = outfmt(fs, sections);
        if (fs.needsUnicode) {
            *needsUnicode = true;
            return QF_OK;
        }
    }
    // Quoted runs lose their quotes, '*' its fill character's star, and
    // an exponent's "+-" becomes "-".
    std::string& w = c->fmtWork;
    w.clear();
    const std::string& o = fs.out;
    for (size_t i = 0; i < o.size();) {
        const char ch = o[i];
        if (copyMultibyte(codepage, o, i, w))
            continue;
        if (ch == '"') {
            size_t end = o.find('"', i + 1);
            if (end == std::string::npos) {
                w.append(o, i + 1, std::string::npos);
                break;
            }
            w.append(o, i + 1, end - i - 1);
            i = end + 1;
        } else if (ch == '*') {
            ++i;
            if (i < o.size() && !copyMultibyte(codepage, o, i, w))
                w += o[i++];
        } else if ((ch == 'E' || ch == 'e') && i + 2 < o.size() && o[i + 1] == '+' &&
                   o[i + 2] == '-') {
            w += ch;
            w += '-';
            i += 3;
        } else {
            w += ch;
            ++i;
        }
    }
    if (rc == 1000)
        w = "#####";
    SetText(c, w.data(), w.size());
    return QF_OK;
}

} // namespace

int FormatString(const char* format, COMDT* c, double value, int codepage, int* textPage)
{
    if (!format)
        format = "";
    if (textPage)
        *textPage = codepage;
    FmtUnicode& u = c->fmtUnicode;
    const bool known = u.valid && u.codePage == codepage && u.raw == format;
    bool needsUnicode = false;
    if (!known || codepage == kCodePageUtf8) {
        const int rc = render(format, c, value, codepage, codepage, &needsUnicode);
        if (!needsUnicode || codepage == kCodePageUtf8)
            return rc;
    }
    // Numerals, era or weekday names the code's page cannot hold: the code
    // is rendered again in UTF-8, which holds them all, and kept so for the
    // cells that follow with it.
    if (!known) {
        u.valid = true;
        u.codePage = codepage;
        u.raw = format;
        u.utf8 = textInUtf8(format, codepage);
    }
    if (textPage)
        *textPage = kCodePageUtf8;
    return render(u.utf8.c_str(), c, value, kCodePageUtf8, codepage, &needsUnicode);
}

} // namespace vyrxls
