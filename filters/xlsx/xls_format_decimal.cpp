// Decimal digit strings of the number-format engine.
#include "xls_format_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace XlsFormatNS {

namespace {

// The exact expansion of |value| in scientific form: glibc prints the
// binary value's exact digits, rounded only beyond the digits asked for.
void scientific(double value, std::string& digits, int& exponent)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.40e", std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    }
    exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// Adds one at the last digit of s; true when a new leading digit appeared.
bool increment(std::string& s)
{
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == '9') {
            s[i] = '0';
        } else {
            ++s[i];
            return false;
        }
    }
    s.insert(s.begin(), '1');
    return true;
}

// The shortest decimal that reads back as a (a positive finite value), in
// the digits of the given notation.
void shortest(double a, std::chars_format format, std::string& intDigits, std::string& fracDigits,
              int& exponent)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, format);
    const char* p = buf;
    const char* end = r.ptr;
    intDigits.clear();
    fracDigits.clear();
    exponent = 0;
    for (; p < end && *p != '.' && *p != 'e'; ++p)
        intDigits.push_back(*p);
    if (p < end && *p == '.')
        for (++p; p < end && *p != 'e'; ++p)
            fracDigits.push_back(*p);
    if (p < end && *p == 'e')
        std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
}

// A lower bound on how far the digits tail (a fraction 0.tail of one unit
// of the last kept digit) stand from the rounding point 0.5: 10^-k, k in
// bound. False when tail is exactly the rounding point.
bool distanceFromHalf(const char* tail, size_t n, int& bound)
{
    if (n == 0)
        return false;
    if (tail[0] < '4' || tail[0] > '5') {
        bound = 1;
        return true;
    }
    // 0.4999...9d: below the half by more than 10^-(i+1) when digit i is
    // not a nine; 0.5000...0d: above it by at least 10^-(i+1).
    const char skip = tail[0] == '4' ? '9' : '0';
    for (size_t i = 1; i < n; ++i) {
        if (tail[i] != skip) {
            bound = static_cast<int>(i) + 1;
            return true;
        }
    }
    if (tail[0] == '5')
        return false;
    bound = static_cast<int>(n);
    return true;
}

} // namespace

Decimal Decimal::fromDouble15(double value)
{
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    const double a = std::fabs(value);
    if (a < 1e15 && a == std::floor(a)) {
        // A whole number of 15 digits or fewer is its own expansion.
        d.intDigits = std::to_string(static_cast<long long>(a));
        return d;
    }
    std::string digits;
    int exponent;
    // A value whose shortest form has at most 15 digits is within half a
    // unit of the last place of that form, far less than half a unit of
    // the fifteenth digit: rounding the exact expansion gives that form.
    std::string lead, rest;
    shortest(a, std::chars_format::scientific, lead, rest, exponent);
    // Subnormal values hold too few bits for this.
    if (a >= 1e-300 && lead.size() + rest.size() <= 15)
        digits = lead + rest;
    else
        scientific(value, digits, exponent);
    const bool up = digits.size() > 15 && digits[15] >= '5';
    digits.resize(15, '0');
    if (up && increment(digits)) {
        digits.pop_back();
        ++exponent;
    }
    // digits[0] stands at 10^exponent.
    if (exponent >= 0) {
        if (static_cast<int>(digits.size()) <= exponent + 1) {
            d.intDigits =
                digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
        } else {
            d.intDigits = digits.substr(0, static_cast<size_t>(exponent + 1));
            d.fracDigits = digits.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        d.fracDigits = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    d.trim();
    return d;
}

Decimal Decimal::fromDoubleFixed(double value, int n)
{
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    // When the value's shortest form has at most n fraction digits and the
    // value's spacing is below one unit of the n-th digit, the exact value
    // lies within half a unit of that form and rounds to it.
    const double a = std::fabs(value);
    if (n >= 0 && n <= 22 && a < 1e300) {
        static const double kUnits[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                        1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                        1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
        int exponent;
        shortest(a, std::chars_format::fixed, d.intDigits, d.fracDigits, exponent);
        const double spacing = std::nextafter(a, INFINITY) - a;
        if (d.fracDigits.size() <= static_cast<size_t>(n) && spacing < kUnits[n]) {
            d.trim();
            d.roundFrac(n);
            return d;
        }
        // More digits than kept: the shortest form lies within half the
        // spacing of the value; when the rounding point stands farther
        // from it than the spacing, both round the same way.
        int bound = 0;
        const size_t kept = static_cast<size_t>(n);
        if (d.fracDigits.size() > kept &&
            distanceFromHalf(d.fracDigits.data() + kept, d.fracDigits.size() - kept, bound) &&
            n + bound <= 22 && spacing < kUnits[n + bound]) {
            d.trim();
            d.roundFrac(n);
            return d;
        }
        d = Decimal();
    }
    // Twenty digits beyond the rounding position decide the half-up
    // rounding; the expansion is exact up to them.
    const int digits = n + 20 > 1100 ? 1100 : n + 20;
    std::vector<char> buf(static_cast<size_t>(digits) + 400);
    std::snprintf(buf.data(), buf.size(), "%.*f", digits, std::fabs(value));
    const std::string s(buf.data());
    const size_t point = s.find('.');
    d.intDigits = s.substr(0, point);
    if (point != std::string::npos)
        d.fracDigits = s.substr(point + 1);
    d.trim();
    d.roundFrac(n);
    return d;
}

void Decimal::roundFrac(int n)
{
    if (n < 0)
        n = 0;
    const size_t un = static_cast<size_t>(n);
    if (fracDigits.size() <= un) {
        fracDigits.append(un - fracDigits.size(), '0');
        return;
    }
    const bool up = fracDigits[un] >= '5';
    fracDigits.resize(un);
    if (!up)
        return;
    if (un > 0 && !increment(fracDigits))
        return;
    if (un > 0)
        fracDigits.erase(fracDigits.begin()); // the carry leaves the fraction
    if (intDigits.empty())
        intDigits = "1";
    else
        increment(intDigits);
}

void Decimal::shift(int k)
{
    if (k > 0) {
        const size_t uk = static_cast<size_t>(k);
        if (fracDigits.size() < uk)
            fracDigits.append(uk - fracDigits.size(), '0');
        intDigits += fracDigits.substr(0, uk);
        fracDigits.erase(0, uk);
    } else if (k < 0) {
        const size_t uk = static_cast<size_t>(-k);
        if (intDigits.size() < uk)
            intDigits.insert(0, uk - intDigits.size(), '0');
        fracDigits.insert(0, intDigits.substr(intDigits.size() - uk));
        intDigits.resize(intDigits.size() - uk);
    }
    trim();
}

void Decimal::trim()
{
    size_t lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == '0')
        ++lead;
    intDigits.erase(0, lead);
    while (!fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.pop_back();
}

bool Decimal::isZero() const
{
    for (char c : intDigits)
        if (c != '0')
            return false;
    for (char c : fracDigits)
        if (c != '0')
            return false;
    return true;
}

int Decimal::magnitude() const
{
    if (!intDigits.empty())
        return static_cast<int>(intDigits.size()) - 1;
    for (size_t i = 0; i < fracDigits.size(); ++i)
        if (fracDigits[i] != '0')
            return -static_cast<int>(i) - 1;
    return 0;
}

std::string Decimal::text() const
{
    std::string s = intDigits.empty() ? "0" : intDigits;
    if (!fracDigits.empty())
        s += "." + fracDigits;
    return s;
}

} // namespace XlsFormatNS
