#ifndef ZTUTIL_H
#define ZTUTIL_H

#include <cstdint>
#include <iosfwd>
#include <map>

#include <unicode/umachine.h>

#include "ZtCommon.h"
#include "ZtLang.h"
#include "ZtName.h"

namespace ZtCommonNS {

// Static helpers of the common library; never instantiated. The members are
// grouped by concern, each group in its own source unit:
//   ZtUtil.cpp          number and bit helpers, numeric locale, clean-up
//   ZtUtilQuote.cpp     number parsing, white space, quoting and unquoting
//   ZtUtilEncoding.cpp  character-set names
//   ZtUtilNumbering.cpp, ZtUtilFormatNumber.cpp, ZtUtilAlphabet.cpp
//                       numbering systems and number formatting
//   ZtKansuji.cpp       Japanese numerals
//   ZtUtilCounterStyle.cpp, ZtUtilPredefinedCounterStyles.cpp
//                       counter styles
//   ZtUtilBase64.cpp    Base64
//   ZtUtilCompress.cpp  compression of memory blocks
//   ZtUtilDate.cpp      day numbers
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

    // Bits of the quoting style. Modes carry bits no enumerator names (the
    // CSS mode 43 has 0x20), so the type holds every int.
    enum QuoteMode : int {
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

    // ---- Numbering --------------------------------------------------------

    // n as list-numbering text picked by the first token of format (digit
    // families, letters, Roman, Hebrew, Armenian, Georgian, Ethiopic,
    // Syriac, Tamil, kana, Hangul, stems and branches, enclosed forms,
    // repeated symbols), with the text around the token kept around it. A
    // number the chosen system cannot show comes out as decimal digits;
    // the grouping applies to the decimal forms only (an empty separator or
    // a size of 0: none). lang picks the alphabet of the letter tokens;
    // letterValue plays no part.
    static UnicodeString formatNumber(long long n, const UnicodeString& format,
                                      const UnicodeString& groupingSeparator, int groupingSize, ZtLang lang,
                                      ZtNameEnum letterValue);
    // The decimal text of n in Japanese numerals (see the text form).
    static UnicodeString convertKansuji(long long n, const ZtName& style, const ZtName& digitSet,
                                        const UnicodeString& units, const UnicodeString& spare);
    // The ASCII digit runs of text as Japanese numerals in the style
    // "simple", "grouping" or "readable". digitSet "kanji" or "latin", or a
    // name whose text gives the digits 0, 1, 2, ...; units (when not empty)
    // replace ten, hundred, thousand and then the myriad units. spare plays
    // no part.
    static UnicodeString convertKansuji(const UnicodeString& text, const ZtName& style, const ZtName& digitSet,
                                        const UnicodeString& units, const UnicodeString& spare);

    // ---- Counter styles ---------------------------------------------------

    // A list-marker style (defined in ZtUtilCounterStyle.h).
    class CounterStyle;

    // The predefined counter style of a name (any case), built on first
    // request and shared until cleanup; null when there is none. context is
    // not used: the function has the shape of CounterStyle's resolver.
    static const CounterStyle* getPredefinedCounterStyle(ZtName name, void* context);
    // Lower-cased name to style (null for a name without one); null until
    // the first request and after cleanup. Guarded by the global lock.
    static std::map<ZtName, const CounterStyle*>* s_predefinedCounterStyles;

    // ---- Base64 -----------------------------------------------------------

    // The standard Base64 text (with "=" padding, no line breaks) of the
    // bytes from the stream's position to its end; the stream is left at
    // its end with the end-of-file and fail states set. sizeHint only
    // reserves capacity.
    static UnicodeString encodeBase64(std::istream& in, int sizeHint);
    // "data:" mediaType [";" charset] ";base64," and the Base64 text.
    static UnicodeString encodeBase64(std::istream& in, int sizeHint, const UnicodeString& mediaType,
                                      const UnicodeString& charset);
    // Decodes length units of Base64 text byte by byte into out: units
    // outside the alphabet are skipped and "=" ends the decoding.
    static void decodeBase64(const UChar* text, int length, std::ostream& out);

    // ---- Compression of memory blocks --------------------------------------

    // Inflates a zlib stream into out; true when it ends, and also when the
    // input runs out before its end (what was decoded is written). False
    // when zlib cannot start or finds an error.
    static bool inflate(std::ostream& out, const unsigned char* data, unsigned int length);
    // The same for raw deflate data (no header, no check value).
    static bool inflate2(std::ostream& out, const unsigned char* data, unsigned int length);
    // Compresses the block at level 9 into one complete zlib stream.
    static bool deflate(std::ostream& out, const unsigned char* data, unsigned int length);

    // ---- Day numbers ------------------------------------------------------

    // Modified Julian Day number of a date (day 0 is 17 November 1858): the
    // Julian calendar before 15 October 1582, the Gregorian from then on.
    // The arguments are not checked; a day past the month's end counts on.
    static int modifiedJulianDay(int year, int month, int day);
    static void mjd2Date(int mjd, int& year, int& month, int& day);
    // 0 Sunday, 1 Monday, ..., 6 Saturday.
    static int mjd2WeekDay(int mjd);

    // ---- Clean-up ---------------------------------------------------------

    // Frees the process-wide tables of this class under the global lock. It
    // is part of the library's last call: the alias map and the alphabets
    // are not built again (getCanonicalEncoding then returns every name
    // unchanged, and letter tokens use their default alphabets); the
    // predefined counter styles are, as new objects.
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

#include "ZtUtilCounterStyle.h"

#endif
