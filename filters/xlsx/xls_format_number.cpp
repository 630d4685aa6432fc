// Number sections of the format engine: integer and decimal placeholders
// with grouping, percent and scaling, scientific numbers, fractions, the
// General number and East Asian numerals.
#include "xls_format.h"
#include "xls_format_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace XlsFormatNS {

namespace {

// The row is dbnum - 1 and the column the digit's value, so each string must hold exactly ten
// characters in the order 0 to 9.
const char16_t* const kDbnumDigits[3] = {u"〇一二三四五六七八九", u"〇壱弐参四伍六七八九",
                                         u"０１２３４５６７８９"};
// Indexes 0 to 2 are ten, hundred and thousand within a group of four digits; 3 to 5 close a group
// at 10^4, 10^8 and 10^12. generalDbnum picks units by these positions, so their order must not
// change.
const char16_t* const kDbnumUnits[3] = {u"十百千万億兆", u"拾百阡萬億兆", u"十百千万億兆"};

std::string repeatHash(int width)
{
    return std::string(static_cast<size_t>(width > 0 ? width : 0), '#');
}

// value with n fraction digits, rounded half up; trailing fraction zeros
// and a bare point removed.
std::string fltToStr(double value, int n)
{
    // A value whose shortest form has at most n fraction digits, spaced
    // finer than the n-th digit, rounds to that form: it is the text.
    const double a = std::fabs(value);
    // The bounds on n keep it a valid index of kUnits, and those on a keep the fixed text within
    // buf. NaN and infinity fail the last test and take the path below.
    if (n >= 0 && n <= 22 && a != 0 && a < 1e300) {
        static const double kUnits[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                        1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                        1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
        char buf[400];
        // Writing starts one byte in, which leaves room to put a minus sign before the digits
        // without moving them.
        const auto r = std::to_chars(buf + 1, buf + sizeof buf, a, std::chars_format::fixed);
        const char* point = buf + 1;
        while (point < r.ptr && *point != '.')
            ++point;
        const long fraction = point < r.ptr ? static_cast<long>(r.ptr - point - 1) : 0;
        // The shortest text differs from the exact value by less than one spacing, so when the
        // spacing is under 10^-n, rounding cannot reach another multiple of 10^-n. With 0.1 and n
        // = 2 there is one fraction digit and the spacing is about 1.4e-17, so the text 0.1 is
        // returned.
        if (fraction <= n && std::nextafter(a, INFINITY) - a < kUnits[n]) {
            char* b = buf + 1;
            if (value < 0)
                *--b = '-';
            return std::string(b, r.ptr);
        }
    }
    Decimal d = Decimal::fromDoubleFixed(value, n);
    d.trim();
    std::string s = d.text();
    if (value < 0)
        s.insert(s.begin(), '-');
    return s;
}

// Scientific text of value with as many mantissa digits as width allows. The minus sign is not
// counted in width: a caller that wants room for it passes one less, as ConvGeneral does for
// values between -1 and 0.
std::string convertExponent(double value, int width)
{
    // The shortest form, such as 1E+05, takes five characters, so a narrower width can only give
    // hashes. Zero is the exception and needs one column.
    if (width < 5 || value == 0 || !std::isfinite(value))
        return value == 0 && width >= 1 ? std::string("0") : repeatHash(width);
    char buf[128];
    // Forty fraction digits are far more than the 15 kept below, so the rounding that matters is
    // the decimal one in roundFrac.
    std::snprintf(buf, sizeof buf, "%.40e", std::fabs(value));
    const char* e = buf;
    while (*e && *e != 'e')
        ++e;
    int exponent = std::atoi(e + 1);
    Decimal m;
    m.intDigits.assign(1, buf[0]);
    m.fracDigits.assign(static_cast<const char*>(buf + 2), e);
    const int expDigits = std::abs(exponent) >= 100 ? 3 : 2;
    // One mantissa digit, the E, the exponent's sign and its digits; the point and the fraction
    // digits share what is left of width. For 123456789012 and width 11, len is 5 and k is 5,
    // which gives 1.23457E+11.
    const int len = 1 + expDigits + 2;
    if (len > width)
        return repeatHash(width);
    int k = width - len - 1;
    if (k > 15)
        k = 15;
    // With no column, or only one, left after the shortest form, a point and a digit do not fit.
    // When len equals width, k would otherwise be -1.
    if (len == width || len + 1 == width)
        k = 0;
    m.roundFrac(k);
    // Rounding can carry into a second integer digit: 9.999996 with k = 5 becomes 10.00000. The
    // mantissa goes back to one digit and the exponent rises by one, so trim then leaves 1.
    if (m.intDigits.size() > 1) {
        m.shift(-1);
        ++exponent;
    }
    m.trim();
    std::string s = m.text();
    if (value < 0)
        s.insert(s.begin(), '-');
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent >= 0 ? '+' : '-', std::abs(exponent));
    return s + tail;
}

// The best fraction of x with a denominator of up to `digits` digits (or
// the fixed denominator).
void convFrac(double x, int digits, uint32_t fixedDenom, double& numerator, double& denominator)
{
    const double ax = std::fabs(x);
    const double b = std::trunc(ax);
    const double f = ax - b;
    // The numerator is the nearest whole count of fixedDenom parts, with ties going up, and the
    // fraction is not reduced. It includes the whole part: 2.3 in eighths has t = 2.4, so n = 2
    // and the result is 18/8.
    if (fixedDenom) {
        const double t = fixedDenom * f;
        const double ti = std::trunc(t);
        const double n = (t - ti < ti + 1 - t) ? ti : ti + 1;
        numerator = n + b * fixedDenom;
        denominator = fixedDenom;
        return;
    }
    numerator = 0;
    denominator = 1;
    // A fraction this small counts as none: the whole part is returned over 1. It also keeps the
    // division by f below away from zero.
    if (f < 0.000001) {
        numerator = b;
        return;
    }
    // The search tries numerators up to the limit; wider denominators than
    // five digits would only make it slower.
    const int capped = digits < 1 ? 1 : (digits > 5 ? 5 : digits);
    double limit = 1;
    for (int i = 0; i < capped; ++i)
        limit *= 10;
    double best = 1;
    // For each numerator i the nearest denominator j is tried and scored by its relative error.
    // For f = 0.33, i = 1 gives q = 3.03 and j = 3, an error of about 0.0101; 2/6 and 3/9 have the
    // same error and do not replace it, so 1/3 stays.
    for (double i = 1; i < limit; ++i) {
        const double q = i / f;
        const double j = std::ceil(q - 0.5);
        if (j < 1)
            continue;
        const double err = std::fabs(q - j) / j;
        // The margin makes a later candidate win only by a real improvement, so rounding noise in
        // q cannot replace a fraction by an unreduced equal of it.
        if (err + 0.00000001 < best) {
            best = err;
            denominator = j;
            numerator = b * j + i;
        }
        if (j >= limit)
            break;
    }
    if (numerator == 0) {
        numerator = b;
        denominator = 1;
    }
}

std::string integerText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The values index totals and seen in fmtnumN, so a new part needs both arrays made longer.
enum class Part { Int, Dec, Exp, Numer, Denom };

// Appends to out and counts the columns used, with East Asian digits, pads and separators taking
// two. Output that goes to out directly must add to width itself, or the limit in fmtnumN no
// longer holds.
struct Writer {
    UnicodeString& out;
    uint8_t dbnum;
    int width = 0;
    // True while the last thing written was a pad or a blank separator; separator reads it to
    // choose between a comma and a blank.
    bool lastPad = false;

    void text(const UnicodeString& t)
    {
        out.append(t);
        width += t.length();
        lastPad = false;
    }
    void ch(char16_t c)
    {
        out.append(c);
        ++width;
        lastPad = false;
    }
    void digit(char c)
    {
        appendDbnumChar(out, dbnum, c);
        width += dbnum ? 2 : 1;
        lastPad = false;
    }
    void pad()
    {
        if (dbnum) {
            out.append(static_cast<UChar>(0x3000));
            width += 2;
        } else {
            out.append(u' ');
            ++width;
        }
        lastPad = true;
    }
    // Behind a pad the separator is a blank too, so no comma stands before the first digit while
    // the columns still line up. Four ? placeholders with grouping and the digits 123 give two
    // blanks and then 123.
    void separator()
    {
        const bool space = lastPad;
        if (dbnum) {
            out.append(static_cast<UChar>(space ? 0x3000 : 0xFF0C));
            width += 2;
        } else {
            out.append(space ? u' ' : u',');
            ++width;
        }
        lastPad = space;
    }
};

// The General text of value for a column width.
std::string ConvGeneral(double value, int width)
{
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        return repeatHash(width);
    const bool neg = value < 0;
    const double ip = std::trunc(value);
    // Only positive values can pass this test, since ip keeps the sign; large negative values go
    // on to the branch for whole parts.
    if (ip > 99999999999.0)
        return convertExponent(value, width < 11 ? width : 11);
    if (ip != 0) {
        // Below 10^11 (negative values are not held to it above) the whole
        // part and the fraction are exact doubles: the length of the value
        // rounded to a whole number, and a whole value's text, come
        // without a decimal expansion.
        const double a = std::fabs(value);
        const double whole = std::fabs(ip);
        int len = 0;
        if (whole <= 99999999999.0) {
            // A minus and eleven digits take at most 12 characters, so from width 13 on a whole
            // value always fits and needs none of the length tests below.
            if (a == whole && width >= 13) {
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
                return std::string(buf, r.ptr);
            }
            // The length is that of the rounded number, since rounding can add a digit: 999.5
            // counts as 1000 and has length 4. The minus sign counts as one character.
            uint64_t rounded = static_cast<uint64_t>(whole) + (a - whole >= 0.5 ? 1 : 0);
            for (len = neg ? 1 : 0; rounded; rounded /= 10)
                ++len;
            if (len == width)
                return fltToStr(value, 0);
        } else {
            std::string s = fltToStr(value, 0);
            len = static_cast<int>(s.size());
            if (len == width)
                return s;
        }
        // Too long for the width even without a fraction. Up to five characters the exponent form
        // would be no shorter, so hashes are returned at once.
        if (len > width)
            return len <= 5 ? repeatHash(width) : convertExponent(value, width);
        // The number of fraction digits to keep. For a width above 6 and a len of up to 8, len and
        // fraction digits add up to eight: 123.456789 has len 3, so k is 5 and the text is
        // 123.45679.
        int k;
        if (width <= 6)
            k = width - len - 1 + (neg ? 1 : 0);
        else if (len <= 8)
            k = 8 - len;
        else
            k = len - 8 - (neg ? 1 : 0);
        return fltToStr(value, k < 0 ? 0 : k);
    }
    const double a = std::fabs(value);
    // convertExponent leaves the minus sign out of its count, so a column is set aside for it
    // here.
    const int expWidth = neg ? width - 1 : width;
    std::string s;
    if (a < 0.000000001) {
        s = convertExponent(value, expWidth);
    } else if (a < 0.001) {
        s = fltToStr(value, neg ? 8 : 9);
        if (static_cast<int>(s.size()) > width)
            s = convertExponent(value, expWidth);
    } else {
        // Two columns go to the leading zero and the point, and one more to a minus sign. With
        // width 6, 0.123456 gets k = 4 and becomes 0.1235.
        int k = neg ? 8 : 9;
        if (width - 2 < 10)
            k = width - 2 - (neg ? 1 : 0);
        s = fltToStr(value, k < 0 ? 0 : k);
        if (static_cast<int>(s.size()) > width)
            s = repeatHash(width);
    }
    // A value below 1 that does not fit is shown as 0, not as hashes.
    if (!s.empty() && s[0] == '#')
        return "0";
    return s;
}

} // namespace

// Characters other than digits (sign, point, E) and digits under a dbnum outside 1 to 3 are
// appended unchanged, so callers can pass a whole number text through it.
void appendDbnumChar(UnicodeString& out, uint8_t dbnum, char c)
{
    if (dbnum >= 1 && dbnum <= 3 && c >= '0' && c <= '9')
        out.append(kDbnumDigits[dbnum - 1][c - '0']);
    else
        out.append(static_cast<UChar>(static_cast<unsigned char>(c)));
}

UnicodeString generalText(double value)
{
    const std::string g = ConvGeneral(value, kWidth);
    return UnicodeString(g.data(), static_cast<int32_t>(g.size()), US_INV);
}

// Appends the numeral for a value that must not be negative, since anything below zero would come
// out as a bare zero; fmtnumN passes the magnitude and writes the sign itself. dbnum must be 1 to
// 3, because it selects the table row unchecked.
void generalDbnum(double value, uint8_t dbnum, UnicodeString& out)
{
    const int row = dbnum - 1;
    // A value carries 15 significant digits: the numeral writes no more
    // digit characters than that.
    const int kMaxNumerals = 15;
    int numerals = 0;
    auto numeral = [&](int d) {
        out.append(kDbnumDigits[row][d]);
        ++numerals;
    };
    auto unit = [&](int u) { out.append(kDbnumUnits[row][u]); };
    auto convertedTail = [&](double frac) {
        std::string g = ConvGeneral(frac, kWidth);
        // The caller has already written the integer part, so the leading zero is dropped: 0.25
        // adds a point and the numerals for 2 and 5.
        size_t start = (g.size() > 1 && g[0] == '0') ? 1 : 0;
        for (size_t i = start; i < g.size(); ++i)
            appendDbnumChar(out, dbnum, g[i]);
    };
    if (value < 1) {
        numeral(0);
        if (value > 0)
            convertedTail(value);
        return;
    }
    if (!std::isfinite(value)) {
        const std::string g = ConvGeneral(value, kWidth);
        for (char c : g)
            appendDbnumChar(out, dbnum, c);
        return;
    }
    if (value >= 1e16) {
        // The trillions have no larger unit: their count stands as plain
        // digits, every one of them, taken from the value's 15 significant
        // digits (zeros past the fifteenth), so the numeral keeps the
        // value's magnitude however large it is.
        const std::string digits = Decimal::fromDouble15(value).intDigits;
        // The last 12 digits lie below 10^12. For 123456000000000000 lead is 6, so the numerals 1
        // to 6 stand before the unit. They count toward kMaxNumerals, and a lead of 15 or more
        // leaves the groups below nothing to write.
        const size_t lead = digits.size() - 12;
        for (size_t i = 0; i < lead; ++i)
            numeral(digits[i] - '0');
        unit(5);
        // What stands below the trillions continues those digits: the
        // value's own remainder (fmod is exact; the product of the
        // subtraction would round), unless rounding to 15 digits carried
        // into the trillions (99999999999999991611392 stands as 1 and 23
        // zeros), which leaves nothing below them.
        char exact[320];
        // From 1e16 on a double is a whole number of at most 309 digits, so zero fraction digits
        // lose nothing and the buffer is large enough.
        const auto end =
            std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 0);
        const std::string whole(exact, end.ptr);
        value = whole.size() == digits.size() && whole.compare(0, lead, digits, 0, lead) == 0
                    ? std::fmod(value, 1e12)
                    : 0;
    }
    static const double kGroups[4] = {1e12, 1e8, 1e4, 1};
    static const int kGroupUnits[3] = {5, 4, 3};
    // Works through the groups of four digits from 10^12 down. A group that is zero writes neither
    // digits nor its unit.
    for (int gi = 0; gi < 4 && numerals < kMaxNumerals; ++gi) {
        const double group = kGroups[gi];
        if (value < group)
            continue;
        int q = static_cast<int>(std::trunc(value / group));
        // A quotient just below 10000 can round up to it. The cap keeps q to the four digits the
        // divisors split, and the subtraction leaves the rest to the next group.
        if (q > 9999)
            q = 9999;
        value -= static_cast<double>(q) * group;
        static const int kDivisors[3] = {1000, 100, 10};
        static const int kUnits[3] = {2, 1, 0};
        // The digits past the last numeral allowed are dropped; the units
        // of the digits written still follow, so each keeps its place.
        for (int k = 0; k < 3 && numerals < kMaxNumerals; ++k) {
            const int d = q / kDivisors[k];
            if (d) {
                // A one before ten, hundred or thousand is left out except with dbnum 2: 120345 is
                // 十二万三百四十五 with dbnum 1 and 壱拾弐萬参百四拾伍 with dbnum 2. A one in the last place of a
                // group is always written.
                if (!(d == 1 && dbnum != 2))
                    numeral(d);
                unit(kUnits[k]);
            }
            q %= kDivisors[k];
        }
        if (q && numerals < kMaxNumerals)
            numeral(q);
        if (gi < 3)
            unit(kGroupUnits[gi]);
    }
    // A fraction is written only while digits are left to give.
    if (numerals < kMaxNumerals && value > 0.0000001 && value < 1)
        convertedTail(value);
}

// Scales and rounds the magnitude into digit strings (integer, fraction, exponent, numerator,
// denominator), assigns each placeholder to one of them, then walks the tokens once and writes.
// The sign comes from value, except that General takes it from negativeInput. Returns false when
// the text is wider than kWidth; out may then hold only the start of it.
bool fmtnumN(const Section& s, double value, bool negativeInput, UnicodeString& out)
{
    out.remove();
    const bool neg = value < 0;
    const double a = std::fabs(value);
    if (s.tokens.size() == 1 && s.tokens[0].kind == TK_GENERAL && (s.dbnum == 0 || s.dbnum > 3)) {
        // A section of General alone (as a workbook's own code often is):
        // the General text, ASCII, and nothing of the digits below.
        out = generalText(negativeInput ? -a : a);
        return out.length() <= kWidth;
    }
    Decimal digits = Decimal::fromDouble15(a);
    // Scaling comes before rounding, so the section's decimals apply to the number as shown:
    // 0.12345 with one percent sign and one decimal is 12.345, then 12.3.
    digits.shift(2 * s.percents - 3 * s.scaleCommas);

    Decimal expDigits;
    bool expNeg = false;
    std::string numer, denom;
    bool noFraction = false;
    if (s.hasExp) {
        // The number of integer placeholders sets the step of the exponent: with k = 3 it is a
        // multiple of three. 12345 has p = 4, so e = 3 and the mantissa is 12.345. With k = 0 the
        // mantissa stays below 1.
        const int k = s.intOnlyDigits;
        if (!digits.isZero()) {
            int p = digits.magnitude();
            for (int attempt = 0; attempt < 2; ++attempt) {
                int e;
                if (k > 0)
                    e = (p >= 0 ? p / k : -((-p + k - 1) / k)) * k;
                else
                    e = p + 1;
                // Each attempt starts from the unrounded digits, so a second one does not round
                // twice.
                Decimal m = digits;
                m.shift(-e);
                m.roundFrac(s.decDigits);
                const int wantInt = k > 0 ? p - e + 1 : 0;
                // With k = 3 and one decimal, 999.96 rounds to 1000.0, four digits where three are
                // wanted. The retry with p = 3 gives e = 3 and a mantissa of 1.0.
                if (static_cast<int>(m.intDigits.size()) > wantInt && attempt == 0) {
                    ++p; // the rounding carried into a new leading digit
                    continue;
                }
                digits = m;
                expNeg = e < 0;
                if (e != 0)
                    expDigits.intDigits = std::to_string(e < 0 ? -e : e);
                break;
            }
        } else {
            digits.roundFrac(s.decDigits);
        }
    } else if (s.hasSlash) {
        const double whole = std::strtod(digits.text().c_str(), nullptr);
        double n, d;
        if (s.intOnlyDigits > 0) {
            double ip = std::trunc(whole);
            convFrac(whole - ip, s.denomDigits, s.fixedDenom, n, d);
            // The nearest fraction can be a whole: 2.9999 with one digit gives 1/1, which is
            // carried into the integer part as 3 with no fraction left.
            if (d > 0 && n >= d) {
                ip += std::trunc(n / d);
                n = std::fmod(n, d);
            }
            noFraction = n == 0;
            // An integer part of zero is left empty, so a # shows nothing before 1/2; it is
            // written as 0 only when there is no fraction either.
            digits.intDigits = ip == 0 ? std::string() : integerText(ip);
            if (noFraction && digits.intDigits.empty())
                digits.intDigits = "0";
        } else {
            // Without integer placeholders the whole part goes into the numerator: 2.5 becomes
            // 5/2.
            convFrac(whole, s.denomDigits, s.fixedDenom, n, d);
            noFraction = n == 0;
            digits.intDigits.clear();
        }
        digits.fracDigits.clear();
        if (!noFraction) {
            numer = integerText(n);
            denom = integerText(d);
        }
    } else {
        digits.roundFrac(s.decDigits);
    }
    // Tested after rounding, so -0.004 with two decimals is shown as 0.00 without a minus sign.
    const bool zero = digits.isZero() && numer.empty();
    bool minusPending = neg && !zero;

    // Which part each placeholder belongs to.
    std::vector<Part> parts(s.tokens.size(), Part::Int);
    {
        Part part = Part::Int;
        size_t slash = s.tokens.size();
        for (size_t i = 0; i < s.tokens.size(); ++i) {
            const Token& t = s.tokens[i];
            if (t.kind == TK_POINT && part == Part::Int)
                part = Part::Dec;
            else if (t.kind == TK_EXP)
                part = Part::Exp;
            else if (t.kind == TK_SLASH && s.hasSlash && slash == s.tokens.size()) {
                slash = i;
                part = Part::Denom;
            }
            parts[i] = part;
        }
        // The numerator's placeholders are the numerDigits nearest before the slash. The forward
        // pass could not tell them from integer ones, so they are reassigned here, going backward.
        int left = s.numerDigits;
        for (size_t i = slash; i-- > 0 && left > 0;) {
            if (s.tokens[i].kind == TK_DIGIT) {
                parts[i] = Part::Numer;
                --left;
            }
        }
    }
    int totals[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const TokenKind k = s.tokens[i].kind;
        if (k == TK_DIGIT || k == TK_DENOM)
            ++totals[static_cast<int>(parts[i])];
    }
    int seen[5] = {0, 0, 0, 0, 0};
    std::string fracDigits = digits.fracDigits;
    // The fraction branch clears these digits, so they are filled up to decDigits again.
    if (static_cast<int>(fracDigits.size()) < s.decDigits)
        fracDigits.append(static_cast<size_t>(s.decDigits) - fracDigits.size(), '0');
    const uint8_t dbnum = s.dbnum <= 3 ? s.dbnum : 0;
    Writer w{out, dbnum};
    bool intWrote = false;

    // Writes the minus sign once, before the first token other than a fill, so it stands in front
    // of a leading literal such as a currency sign.
    auto flushMinus = [&]() {
        if (minusPending) {
            w.ch(u'-');
            minusPending = false;
        }
    };
    // Writes the digit for the next placeholder of its part, aligned to the right. It counts its
    // own calls in seen, so it must run exactly once per placeholder, in token order.
    auto placeInteger = [&](const Token& t, Part part) {
        const std::string& str = part == Part::Int     ? digits.intDigits
                                 : part == Part::Exp   ? expDigits.intDigits
                                 : part == Part::Numer ? numer
                                                       : denom;
        const int pi = static_cast<int>(part);
        const int total = totals[pi];
        const int j = seen[pi]++;
        const int r = total - 1 - j;
        const int len = static_cast<int>(str.size());
        const bool group = part == Part::Int && s.grouping;
        // Digits beyond the placeholders all go out before the first one. With four placeholders,
        // grouping and 1234567, this loop writes 1,23 and the placeholders add 4,567.
        if (j == 0 && len > total) {
            for (int i = 0; i < len - total; ++i) {
                w.digit(str[static_cast<size_t>(i)]);
                intWrote = true;
                const int rem = len - 1 - i;
                if (group && rem > 0 && rem % 3 == 0)
                    w.separator();
            }
        }
        const bool fractionPart = part == Part::Numer || part == Part::Denom;
        if (r < len) {
            w.digit(str[static_cast<size_t>(len - 1 - r)]);
            if (part == Part::Int)
                intWrote = true;
        } else if (fractionPart && noFraction) {
            // A missing fraction leaves blanks as wide as its placeholders, so whole numbers line
            // up with those that have one.
            if (t.ch != u'#')
                w.pad();
        } else if (t.kind == TK_DENOM) {
            w.digit(static_cast<char>(t.ch));
        } else if (t.ch == u'0') {
            w.digit('0');
            if (part == Part::Int)
                intWrote = true;
        } else if (t.ch == u'?') {
            w.pad();
            if (part == Part::Int)
                intWrote = true;
        } else if (s.hasExp && part == Part::Int && zero) {
            // In a scientific section zero still needs a mantissa digit, even where the
            // placeholder is a #.
            w.digit('0');
            intWrote = true;
        }
        const int rem = r < len ? r : len;
        if (group && intWrote && rem > 0 && rem % 3 == 0)
            w.separator();
    };

    int decSeen = 0;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        switch (t.kind) {
        case TK_LITERAL:
            flushMinus();
            w.text(t.text);
            break;
        case TK_DIGIT:
        case TK_DENOM:
            flushMinus();
            if (parts[i] == Part::Dec) {
                const size_t j = static_cast<size_t>(decSeen++);
                // Covers this digit and all after it: with the fraction 050 a # writes the first
                // 0, because a 5 follows, and nothing for the last.
                bool restZero = true;
                for (size_t k = j; k < fracDigits.size(); ++k)
                    if (fracDigits[k] != '0')
                        restZero = false;
                const char d = j < fracDigits.size() ? fracDigits[j] : '0';
                if (t.ch == u'0')
                    w.digit(d);
                else if (!restZero)
                    w.digit(d);
                else if (t.ch == u'?')
                    w.pad();
            } else {
                placeInteger(t, parts[i]);
            }
            break;
        case TK_POINT:
            flushMinus();
            w.ch(u'.');
            break;
        case TK_PERCENT:
            flushMinus();
            w.ch(u'%');
            break;
        case TK_SLASH:
            flushMinus();
            if (s.hasSlash && parts[i] == Part::Denom && noFraction)
                w.pad();
            else
                w.ch(u'/');
            break;
        case TK_EXP:
            flushMinus();
            w.ch(t.ch);
            // With arg 1 the exponent's sign is always written, otherwise only a minus.
            if (t.arg == 1)
                w.ch(expNeg ? u'-' : u'+');
            else if (expNeg)
                w.ch(u'-');
            break;
        case TK_FILL:
            w.ch(t.ch);
            break;
        case TK_GENERAL: {
            // General writes its own sign below, so the pending one is dropped to avoid a second
            // minus.
            minusPending = false;
            if (dbnum) {
                if (negativeInput && a != 0)
                    w.ch(u'-');
                UnicodeString num;
                generalDbnum(a, dbnum, num);
                out.append(num);
                w.width += 2 * num.length();
            } else {
                w.text(generalText(negativeInput ? -a : a));
            }
            break;
        }
        default:
            break;
        }
        if (w.width > kWidth)
            return false;
    }
    return true;
}

} // namespace XlsFormatNS
