/*
 * Reads numbers out of NUL-terminated UTF-16 text and turns strings and URIs into quoted form and
 * back. The pointer readers skip leading white space, take the longest prefix that fits and hand
 * back the place where they stopped through end, so a caller can go on from there. quoteString and
 * parseString are counterparts steered by the same QuoteMode bits, and unquoteString adds the
 * demand that parseString uses up the whole trimmed text. Failure shows in the result: -1 from
 * parseDigits, 0 from parseNumber and parseHexNum, a bogus string from the string readers.
 */
#include "ZtUtil.h"

#include <charconv>

#include "ZtString.h"
#include "ZtUri.h"

namespace ZtCommonNS {

namespace {

// Number text is collected into a fixed buffer: at most 97 characters and
// the terminating NUL. Nothing is ever written past it.
constexpr int kNumberBufferSize = 98;
constexpr int kNumberMaxChars = kNumberBufferSize - 1;

// TAB, LF, CR and SPACE: the white space of the number readers.
inline bool isNumberSpace(UChar c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

// The same and FF: the white space of the CSS forms.
inline bool isCssSpace(UChar c)
{
    return isNumberSpace(c) || c == 0x0C;
}

// ASCII digits only, so c - '0' is the digit's value. The closing NUL fails the test, which is
// what stops the pointer scans at the end of the text.
inline bool isDigit(UChar c)
{
    return c >= u'0' && c <= u'9';
}

// Value 0 to 15, or -1 for anything else, the closing NUL included. The loops use the sign of the
// result as their stop condition.
inline int hexValue(UChar c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

void appendRun(UnicodeString& out, const UChar* from, const UChar* to)
{
    if (to > from)
        out.append(from, static_cast<int32_t>(to - from));
}

// Values up to U+FFFF go in as a single unit without a further test, higher ones as a surrogate
// pair. A value above U+10FFFF, which six hex digits can spell, adds nothing.
void appendCodePoint(UnicodeString& out, uint32_t value)
{
    if (value <= 0xFFFF)
        out.append(static_cast<UChar>(value));
    else if (value <= 0x10FFFF)
        out.append(static_cast<UChar32>(value));
}

} // namespace

double ZtUtil::parseNumber(const UChar* text, const UChar** end, bool* hasFraction)
{
    // Both outputs get their failure values first, so each early return below leaves end at the
    // very start of text, before any white space. A caller tells "no number" from a real zero by
    // that.
    if (hasFraction)
        *hasFraction = false;
    if (end)
        *end = text;
    if (!text)
        return 0.0;

    const UChar* p = text;
    while (isNumberSpace(*p))
        ++p;
    char buf[kNumberBufferSize];
    int n = 0;
    // The sign takes one of the 97 places, so a signed number keeps one digit fewer.
    if (*p == u'+' || *p == u'-')
        buf[n++] = static_cast<char>(*p++);
    bool fraction;
    if (isDigit(*p)) {
        while (isDigit(*p)) {
            if (n >= kNumberMaxChars)
                return 0.0; // sign and integer part longer than the buffer: no number
            buf[n++] = static_cast<char>(*p++);
        }
        // A point behind digits belongs to the number even with no digit after it: "12." gives 12,
        // sets hasFraction and leaves end behind the point.
        fraction = *p == u'.';
    } else if (*p == u'.' && isDigit(p[1])) {
        // Without an integer part a digit must follow the point: ".5" is a number, while "." and
        // "-." are not.
        fraction = true;
    } else {
        return 0.0;
    }
    if (fraction) {
        if (hasFraction)
            *hasFraction = true;
        // With 97 characters already collected the point is dropped as well, but p still moves
        // over the fraction so that end lands behind the whole number.
        if (n < kNumberMaxChars)
            buf[n++] = '.';
        ++p;
        // Digits beyond the buffer are consumed but take no part in the value.
        for (; isDigit(*p); ++p)
            if (n < kNumberMaxChars)
                buf[n++] = static_cast<char>(*p);
    }
    // n is at most 97 here, the last index of the buffer.
    buf[n] = '\0';
    if (end)
        *end = p;

    // from_chars reads the point as the decimal point whatever the locale;
    // it takes no "+", which adds nothing to the value.
    const char* first = buf;
    if (*first == '+')
        ++first;
    double value = 0.0;
    // The loops above have already checked the form, so the result code is not needed. No exponent
    // ever enters the buffer: "1e3" gives 1 with end at the "e".
    std::from_chars(first, buf + n, value, std::chars_format::fixed);
    return value;
}

// Unlike parseNumber, a failure leaves end behind the skipped white space, not at the start of
// text. No sign is accepted, so "-5" gives -1.
int ZtUtil::parseDigits(const UChar* text, const UChar** end)
{
    if (!text) {
        if (end)
            *end = text;
        return -1;
    }
    const UChar* p = text;
    while (isNumberSpace(*p))
        ++p;
    if (!isDigit(*p)) {
        if (end)
            *end = p;
        return -1;
    }
    // Unsigned, because a long run of digits may overflow: the value then wraps modulo 2^32, where
    // signed overflow would be undefined. "4294967297" gives 1.
    uint32_t value = 0;
    for (; isDigit(*p); ++p)
        value = value * 10u + static_cast<uint32_t>(*p - u'0');
    if (end)
        *end = p;
    return static_cast<int>(value);
}

// Strict form for a slice: a negative start counts as 0, a length of 0 or less means up to the
// end, and an empty slice or a single non-digit, white space included, gives -1.
int ZtUtil::parseDigits(const UnicodeString& text, int start, int length)
{
    // 64-bit positions keep start + length from overflowing before the limit to the text size.
    long long size = text.length();
    long long from = start < 0 ? 0 : start;
    long long to = length <= 0 ? size : from + length;
    if (to > size)
        to = size;
    if (from >= to)
        return -1;
    uint32_t value = 0;
    for (long long i = from; i < to; ++i) {
        UChar c = text.charAt(static_cast<int32_t>(i));
        if (!isDigit(c))
            return -1;
        value = value * 10u + static_cast<uint32_t>(c - u'0');
    }
    return static_cast<int>(value);
}

unsigned int ZtUtil::parseHexNum(const UChar* text, const UChar** end, int maxDigits)
{
    if (!text) {
        if (end)
            *end = text;
        return 0;
    }
    const UChar* p = text;
    while (isNumberSpace(*p))
        ++p;
    // The digits accumulate as an unsigned 64-bit number that saturates at
    // its largest value, as a 64-bit strtoul would.
    unsigned long long value = 0;
    bool saturated = false;
    int count = 0;
    for (int d; (maxDigits <= 0 || count < maxDigits) && (d = hexValue(*p)) >= 0; ++p, ++count) {
        if (saturated)
            continue;
        // Another shift would push bits out at the top. The remaining digits are still consumed,
        // so end does not depend on the size of the number.
        if (value > (~0ull >> 4)) {
            value = ~0ull;
            saturated = true;
            continue;
        }
        value = (value << 4) | static_cast<unsigned>(d);
    }
    if (end)
        *end = p;
    // Only the low 32 bits are returned: nine digits "123456789" give 0x23456789, and a saturated
    // number gives 0xFFFFFFFF.
    return static_cast<unsigned int>(value & 0xFFFFFFFFu);
}

UnicodeString ZtUtil::normalizeSpaces(const UnicodeString& text)
{
    UnicodeString result;
    int32_t n = text.length();
    bool pendingSpace = false;
    for (int32_t i = 0; i < n; ++i) {
        UChar c = text.charAt(i);
        if (isNumberSpace(c)) {
            // A space is only remembered here and written before the next other character. Leading
            // white space is dropped because result is still empty, trailing white space because
            // nothing follows: "  a \t b " becomes "a b".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(static_cast<UChar>(u' '));
            pendingSpace = false;
        }
        result.append(c);
    }
    return result;
}

// Drops TAB, LF, CR and SPACE wherever they stand; a form feed stays.
UnicodeString ZtUtil::omitSpace(const UnicodeString& text)
{
    UnicodeString result;
    int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        UChar c = text.charAt(i);
        if (!isNumberSpace(c))
            result.append(c);
    }
    return result;
}

UnicodeString ZtUtil::quoteString(const UnicodeString& text, QuoteMode mode)
{
    const int m = static_cast<int>(mode);
    UChar q = 0;
    // With both quote bits the double quote is preferred; the single one is taken only when the
    // text holds a double quote and no single one, so that nothing inside needs escaping.
    if (m & QUOTE_DOUBLE) {
        q = u'"';
        if ((m & QUOTE_SINGLE) && text.indexOf(static_cast<UChar>(u'"')) >= 0
            && text.indexOf(static_cast<UChar>(u'\'')) < 0)
            q = u'\'';
    } else if (m & QUOTE_SINGLE) {
        q = u'\'';
    } else if (!(m & (QUOTE_CSS_ESCAPES | QUOTE_UNICODE_ESCAPES))) {
        // With neither a quote nor an escape form asked for there is nothing to change. An escape
        // bit alone goes on and escapes without adding quotes.
        return text;
    }

    UnicodeString result;
    if (q)
        result.append(q);
    const int32_t n = text.length();
    if (m & QUOTE_UNICODE_ESCAPES) {
        static const char hex[] = "0123456789ABCDEF";
        for (int32_t i = 0; i < n; ++i) {
            UChar c = text.charAt(i);
            if (c >= 0x20 && c <= 0x7E && c != u'"' && c != u'\'' && c != u'\\' && c != u'`') {
                result.append(c);
            } else {
                UChar esc[6] = {u'\\', u'u', static_cast<UChar>(hex[(c >> 12) & 0xF]),
                                static_cast<UChar>(hex[(c >> 8) & 0xF]), static_cast<UChar>(hex[(c >> 4) & 0xF]),
                                static_cast<UChar>(hex[c & 0xF])};
                result.append(esc, 6);
            }
        }
    } else if (m & QUOTE_CSS_ESCAPES) {
        for (int32_t i = 0; i < n; ++i) {
            UChar c = text.charAt(i);
            const char16_t* esc = nullptr;
            if (q && c == q)
                esc = q == u'"' ? u"\\22" : u"\\27";
            else if (c == u'\n')
                esc = u"\\A";
            else if (c == u'\f')
                esc = u"\\C";
            else if (c == u'\r')
                esc = u"\\D";
            else if (c == u'\\')
                esc = u"\\5C";
            if (!esc) {
                result.append(c);
                continue;
            }
            result.append(UnicodeString(esc));
            // A reader ends a hexadecimal escape at white space, which it
            // skips, or at the first character that is not a hex digit.
            if (i + 1 < n) {
                // A line feed before "b" is written as "\A b"; without the space it would read
                // back as the one escape \Ab.
                UChar next = text.charAt(i + 1);
                if (isCssSpace(next) || hexValue(next) >= 0)
                    result.append(static_cast<UChar>(u' '));
            }
        }
    } else if (m & QUOTE_DOUBLED_INNER) {
        for (int32_t i = 0; i < n; ++i) {
            UChar c = text.charAt(i);
            result.append(c);
            if (q && c == q)
                result.append(c);
        }
    } else {
        result.append(text);
    }
    if (q)
        result.append(q);
    return result;
}

UnicodeString ZtUtil::parseString(const UChar* text, const UChar** end, QuoteMode mode)
{
    // Each bogus return leaves end at the start of text; only success moves it.
    if (end)
        *end = text;
    if (!text)
        return ZtBogusString::BOGUS_VALUE;
    const int m = static_cast<int>(mode);

    const UChar* p = text;
    while (isCssSpace(*p))
        ++p;
    UChar q = 0;
    if (m & QUOTE_DOUBLE) {
        if (*p == u'"' || ((m & QUOTE_SINGLE) && *p == u'\''))
            q = *p++;
        else
            return ZtBogusString::BOGUS_VALUE;
    } else if (m & QUOTE_SINGLE) {
        if (*p == u'\'')
            q = *p++;
        else
            return ZtBogusString::BOGUS_VALUE;
    } else {
        // Without a quote leading white space belongs to the text.
        p = text;
    }

    UnicodeString result;
    // run marks the start of plain text not yet copied. It is appended in one piece when a quote,
    // an escape or the end interrupts it, and every branch that moves p past such a spot must set
    // run again.
    const UChar* run = p;
    const UChar* stop = nullptr; // where reading ended without a closing quote
    while (!stop) {
        UChar c = *p;
        if (c == 0) {
            stop = p;
            break;
        }
        if (q && c == q) {
            if ((m & QUOTE_DOUBLED_INNER) && p[1] == q) {
                appendRun(result, run, p + 1); // one quote of the pair
                p += 2;
                run = p;
                continue;
            }
            appendRun(result, run, p);
            if (end)
                *end = p + 1;
            return result;
        }
        if (c != u'\\' || !(m & (QUOTE_CSS_ESCAPES | QUOTE_UNICODE_ESCAPES))) {
            ++p;
            continue;
        }
        appendRun(result, run, p);
        if (m & QUOTE_UNICODE_ESCAPES) {
            if (p[1] != u'u') {
                stop = run = p + 1;
                break;
            }
            if (hexValue(p[2]) >= 0) {
                unsigned value = 0;
                p += 2;
                for (int k = 0; k < 4 && hexValue(*p) >= 0; ++k, ++p)
                    value = (value << 4) | static_cast<unsigned>(hexValue(*p));
                result.append(static_cast<UChar>(value));
            } else {
                // The backslash is dropped; "u" and the character after it are
                // plain text, that character not even a closing quote.
                result.append(static_cast<UChar>(u'u'));
                if (p[2] != 0) {
                    result.append(p[2]);
                    p += 3;
                } else {
                    p += 2;
                }
            }
        } else {
            UChar next = p[1];
            if (next == 0) {
                stop = run = p + 1;
                break;
            }
            if (hexValue(next) >= 0) {
                uint32_t value = 0;
                ++p;
                for (int k = 0; k < 6 && hexValue(*p) >= 0; ++k, ++p)
                    value = (value << 4) | static_cast<uint32_t>(hexValue(*p));
                // One white space character ends the escape and is swallowed with it: "\41 B"
                // reads as "AB".
                if (isCssSpace(*p))
                    ++p;
                appendCodePoint(result, value);
            } else if (next == u'\r' && p[2] == u'\n') {
                p += 3; // an escaped line break continues the line
            } else if (next == u'\n' || next == u'\f' || next == u'\r') {
                p += 2;
            } else {
                // Any other escaped character stands for itself; an escaped quote therefore does
                // not close the string.
                result.append(next);
                p += 2;
            }
        }
        run = p;
    }
    appendRun(result, run, stop);
    // The loop was left without meeting the closing quote, so a quoted text is unfinished and what
    // was collected is discarded.
    if (q)
        return ZtBogusString::BOGUS_VALUE;
    // A NUL ends the text where it stands; a stop behind a backslash leaves
    // the end there.
    if (end)
        *end = stop;
    return result;
}

UnicodeString ZtUtil::unquoteString(const UnicodeString& text, QuoteMode mode)
{
    UnicodeString trimmed(text);
    trimmed.trim();
    // The buffer belongs to trimmed, which must stay unmodified until end has been compared with
    // it.
    const UChar* buffer = trimmed.getTerminatedBuffer();
    if (!buffer)
        return ZtBogusString::BOGUS_VALUE;
    const UChar* end = buffer;
    UnicodeString result = parseString(buffer, &end, mode);
    if (result.isBogus())
        return result;
    int32_t n = trimmed.length();
    // Anything left over behind the closing quote means that the text was not one quoted string.
    if (end == buffer + n)
        return result;
    const int m = static_cast<int>(mode);
    if (m & (QUOTE_DOUBLED_INNER | QUOTE_CSS_ESCAPES))
        return ZtBogusString::BOGUS_VALUE;
    // A quoted text that holds its own quote character unescaped (a
    // single-quoted word with an apostrophe) comes back whole.
    if (n >= 2 && trimmed.charAt(n - 1) == trimmed.charAt(0))
        return UnicodeString(trimmed, 1, n - 2);
    return ZtBogusString::BOGUS_VALUE;
}

// Only the double quote is rewritten, since it would close the url("...") early: a"b becomes
// url("a%22b").
UnicodeString ZtUtil::quoteUri(const UnicodeString& text)
{
    UnicodeString escaped(text);
    escaped.findAndReplace(UnicodeString(static_cast<UChar>(u'"')), UnicodeString(u"%22"));
    UnicodeString result(u"url(\"");
    result.append(escaped);
    result.append(u"\")");
    return result;
}

UnicodeString ZtUtil::unquoteUri(const UnicodeString& text)
{
    return ZtUri(text, ZtUri::URISTR_CSS_URI).m_uri;
}

} // namespace ZtCommonNS
