// What the text-object interpreter and the text-showing operators share
// to read the commonest TJ arrays without building a token.
#ifndef PFTEXT_INTERNAL_H
#define PFTEXT_INTERNAL_H

#include "pf_internal.h"

#include <cstdint>
#include <cstring>

namespace DER_OVOZOZUZU {

// The classes of the bytes of array text the quick readers tell apart,
// a table lookup a byte.
enum ArrayByte : uint8_t {
    kBlankByte = 1,    // space, tab, line feed, carriage return
    kBracketByte = 2,  // ( ) [ ]
    kAngleByte = 4,    // < >
    kNumberByte = 8,   // 0-9 - . +
    kEndsNumber = 16,  // the delimiters that end a number token: ( ) [ ] < > /
    kDigitOrDot = 32,  // 0-9 .
    kPlainByte = 64,   // the bytes of the commonest operators and numbers: A-Z a-z 0-9 . + - * ' "
    kStringByte = 128, // the bytes a literal string's reader stops at: ( ) backslash
};

struct ArrayByteTable {
    uint8_t cls[256] = {};
    constexpr ArrayByteTable()
    {
        for (const char c : {' ', '\t', '\n', '\r'})
            cls[uint8_t(c)] |= kBlankByte;
        for (const char c : {'(', ')', '[', ']'})
            cls[uint8_t(c)] |= kBracketByte | kEndsNumber;
        for (const char c : {'<', '>'})
            cls[uint8_t(c)] |= kAngleByte | kEndsNumber;
        cls[uint8_t('/')] |= kEndsNumber;
        for (char c = '0'; c <= '9'; ++c)
            cls[uint8_t(c)] |= kNumberByte | kDigitOrDot;
        cls[uint8_t('.')] |= kNumberByte | kDigitOrDot;
        cls[uint8_t('-')] |= kNumberByte;
        cls[uint8_t('+')] |= kNumberByte;
        for (const char c : {'(', ')', '\\'})
            cls[uint8_t(c)] |= kStringByte;
        for (char c = 'A'; c <= 'Z'; ++c)
            cls[uint8_t(c)] |= kPlainByte;
        for (char c = 'a'; c <= 'z'; ++c)
            cls[uint8_t(c)] |= kPlainByte;
        for (const char c :
             {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '+', '-', '*', '\'', '"'})
            cls[uint8_t(c)] |= kPlainByte;
    }
};
inline constexpr ArrayByteTable kArrayBytes;

inline uint8_t classOf(char c)
{
    return kArrayBytes.cls[static_cast<unsigned char>(c)];
}

// toFloat of a number token of len bytes (no terminator needed) when it is
// the commonest, an optional sign before a plain decimal; false for any
// other token.
inline bool quickDecimal(const char* s, int len, float& value)
{
    const bool negative = len > 0 && s[0] == '-';
    const int from = len > 0 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    double v = 0;
    if (plainDecimal(s + from, s + len, v) != s + len)
        return false;
    value = static_cast<float>(negative ? -v : v);
    return true;
}

inline bool isOctalByte(char c)
{
    return c >= '0' && c <= '7';
}

// Whether the literal string just behind its "(" at pos closes inside the
// bytes up to end with no parenthesis in it and no escape but one of three
// octal digits: such a string reads the same whatever its font, as
// GetBufMatchKey reads it. n is then the count of bytes it stands for and
// close the index of its ")".
inline bool plainLiteralSpan(const char* bytes, int pos, int end, int& n, int& close)
{
    int escapes = 0;
    for (int p = pos; p < end; ++p) {
        if (!(classOf(bytes[p]) & kStringByte))
            continue;
        const char c = bytes[p];
        if (c == ')') {
            n = p - pos - 3 * escapes;
            close = p;
            return true;
        }
        if (c == '(')
            return false;
        if (p + 3 >= end || !isOctalByte(bytes[p + 1]) || !isOctalByte(bytes[p + 2]) ||
            !isOctalByte(bytes[p + 3]))
            return false;
        p += 3;
        ++escapes;
    }
    return false;
}

// The n bytes of a string plainLiteralSpan accepted (from pos to its ")"
// at close), decoded into out.
inline void decodePlainLiteral(const char* bytes, int pos, int close, int n, unsigned char* out)
{
    if (n == close - pos) {
        // No escape.
        std::memcpy(out, bytes + pos, size_t(n));
        return;
    }
    for (int p = pos; p < close; ++p) {
        if (bytes[p] != '\\') {
            *out++ = static_cast<unsigned char>(bytes[p]);
            continue;
        }
        const int value =
            (bytes[p + 1] - '0') * 64 + (bytes[p + 2] - '0') * 8 + (bytes[p + 3] - '0');
        *out++ = static_cast<unsigned char>(value & 0xFF);
        p += 3;
    }
}

} // namespace DER_OVOZOZUZU

#endif
