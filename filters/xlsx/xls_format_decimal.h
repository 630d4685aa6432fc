// Decimal digit strings of the number-format engine: the exact decimal
// expansion of a double, rounded half up on its digits, never through
// binary arithmetic.
#ifndef XLS_FORMAT_DECIMAL_H
#define XLS_FORMAT_DECIMAL_H

#include <string>

namespace XlsFormatNS {

// A non-negative decimal: integer digits (no leading zeros; empty for a
// value below 1) and fraction digits.
struct Decimal {
    std::string intDigits;
    std::string fracDigits;

    // |value| rounded half up to 15 significant digits.
    static Decimal fromDouble15(double value);
    // |value| rounded half up to n fraction digits.
    static Decimal fromDoubleFixed(double value, int n);

    // Rounds half up to n fraction digits (the fraction then has n digits).
    void roundFrac(int n);
    // Multiplies by 10^k (k may be negative).
    void shift(int k);
    void trim();
    bool isZero() const;
    // The position of the first significant digit as a power of ten; 0 for
    // zero.
    int magnitude() const;
    std::string text() const; // "12.5", "0.25", "3"
};

} // namespace XlsFormatNS

#endif
