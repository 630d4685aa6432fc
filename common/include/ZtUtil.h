#ifndef ZTUTIL_H
#define ZTUTIL_H

#include <cstdint>
#include <map>

#include <unicode/umachine.h>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// Static helpers of the common library; never instantiated. The members are
// grouped by concern, each group in its own source unit:
//   ZtUtil.cpp          number and bit helpers, numeric locale, clean-up
//   ZtUtilQuote.cpp     number parsing, white space, quoting and unquoting
//   ZtUtilEncoding.cpp  character-set names
// Numbering systems, number formatting, counter styles, Base64, compression
// and day numbers join as further groups (and further units) of this class.
class ZtUtil {
public:
    ZtUtil() = delete;

    // ---- Number and bit helpers -------------------------------------------

    // Decimal text, as "%d" gives it.
    static UnicodeString toString(int value);
    // Decimal text of a 64-bit value; "-9223372036854775808" for the most
    // negative one.
    static UnicodeString toString(long long value);
    // int64_t is long here: without this a 64-bit argument would be
    // ambiguous between the int, long long and double forms.
    static UnicodeString toString(long value) { return toString(static_cast<long long>(value)); }
    // The value in the form of "%g" (six significant digits). The text is
    // the same whatever the numeric locale of the process.
    static UnicodeString toString(double value);
    // Upper-case hexadecimal of the value taken as unsigned 32 bits, padded
    // with "0" on the left to at least minDigits characters.
    static UnicodeString toHexString(int value, int minDigits);
    // The same over the value taken as unsigned 64 bits.
    static UnicodeString toHexString(long long value, int minDigits);
    static UnicodeString toHexString(long value, int minDigits)
    {
        return toHexString(static_cast<long long>(value), minDigits);
    }
    // Makes "C" the numeric locale of the process (done once when the
    // library is loaded). The library's own number texts do not depend on it.
    static void setLocaleC();

    // Cursor over a caller-owned byte buffer. Bit i is the bit 0x80 >> (i % 8)
    // of byte i / 8; values are read and written most significant bit first.
    // The caller fills the four fields and keeps reads and writes inside the
    // buffer (only patchFill and countRun are bounded by the bit length).
    struct BitIterator {
        unsigned char* data;
        int32_t length;   // number of valid bits
        int32_t readPos;  // next bit for fetch and countRun
        int32_t writePos; // next bit for patch and patchFill

        // The next count (1 to 32) bits at the read position.
        uint32_t fetch(int count);
        // Writes the low count bits of value at the write position.
        void patch(unsigned value, int count);
        // Writes count copies of bit, cut at the bit length.
        void patchFill(bool bit, int count);
        // Length of the run of bit at the read position, up to end (a
        // negative end means the bit length); the read position ends behind it.
        int countRun(bool bit, int end);
    };

    // ---- Number parsing and string quoting --------------------------------

    // Bits of the quoting style.
    enum QuoteMode {
        QUOTE_DOUBLE = 0x01,
        QUOTE_SINGLE = 0x02,
        QUOTE_DOUBLED_INNER = 0x04,
        QUOTE_CSS_ESCAPES = 0x08,
        QUOTE_UNICODE_ESCAPES = 0x10
    };

    // A decimal number (sign, digits, point and fraction digits; no
    // exponent) after white space. Without a number: 0.0 with *end at text.
    // The scanners expect NUL-terminated text; end and hasFraction may be null.
    static double parseNumber(const UChar* text, const UChar** end, bool* hasFraction);
    // A run of digits after white space; -1 when there is none. Longer runs
    // wrap around modulo 2^32.
    static int parseDigits(const UChar* text, const UChar** end);
    // The digits of text from start over length characters (0 or less: to
    // the end); -1 for an empty range or a character that is not a digit.
    static int parseDigits(const UnicodeString& text, int start, int length);
    // At most maxDigits (0 or less: no limit) hexadecimal digits after white
    // space; the low 32 bits of their value, saturated at 64 bits.
    static unsigned int parseHexNum(const UChar* text, const UChar** end, int maxDigits);
    // Runs of TAB, LF, CR and SPACE become one SPACE; none at either end.
    static UnicodeString normalizeSpaces(const UnicodeString& text);
    // Removes every SPACE, TAB, LF and CR.
    static UnicodeString omitSpace(const UnicodeString& text);
    static UnicodeString quoteString(const UnicodeString& text, QuoteMode mode);
    // Reads a quoted string; ZtBogusString::BOGUS_VALUE on failure.
    static UnicodeString parseString(const UChar* text, const UChar** end, QuoteMode mode);
    static UnicodeString unquoteString(const UnicodeString& text, QuoteMode mode);
    // url("...") with every double quote written as %22.
    static UnicodeString quoteUri(const UnicodeString& text);
    // The URI text of a url(...) style-sheet value.
    static UnicodeString unquoteUri(const UnicodeString& text);

    // ---- Character-set names ----------------------------------------------

    // The canonical name of a known charset alias, or the argument unchanged.
    static UnicodeString getCanonicalEncoding(const UnicodeString& name);
    // ICU's IANA name of a charset ("UTF-16BE" for UTF-16), or empty.
    static UnicodeString getStandardEncoding(const UnicodeString& name);

    // ---- Clean-up ---------------------------------------------------------

    // Frees the process-wide tables of this class under the global lock. It
    // is part of the library's last call: the alias map is not built again,
    // and getCanonicalEncoding then returns every name unchanged.
    static void cleanup();
};

inline ZtUtil::QuoteMode operator|(ZtUtil::QuoteMode a, ZtUtil::QuoteMode b)
{
    return static_cast<ZtUtil::QuoteMode>(static_cast<int>(a) | static_cast<int>(b));
}

// The charset alias table: keys are normalised names (ASCII letters
// upper-cased, digits without leading zeros, everything else dropped).
class EncodingMap {
public:
    EncodingMap();
    ~EncodingMap();

    EncodingMap(const EncodingMap&) = delete;
    EncodingMap& operator=(const EncodingMap&) = delete;

    static UnicodeString normalize(const UnicodeString& name);
    // The canonical name of name, or name unchanged.
    UnicodeString getCanonicalEncoding(const UnicodeString& name) const;
    // Frees the map; lookups then return every name unchanged.
    void clear();

private:
    std::map<UnicodeString, ZtName>* m_map;
};

} // namespace ZtCommonNS

#endif
