#ifndef ZTTOKENIZER_H
#define ZTTOKENIZER_H

#include <utility>

#include "ZtCommon.h"
#include "ZtValue.h"

namespace ZtCommonNS {

// Cuts a text into names, numbers with their unit text, quoted strings,
// hexadecimal colours and single punctuation characters, and turns tokens
// into typed values. It reads its own copy of the text once, from start to
// end; a user may push the last token back (m_pushedBack) to read it again.
// Never copied: m_start and m_cur point into m_text.
class ZtTokenizer {
public:
    // How names and quoted strings are read.
    enum TokenizerType : int32_t {
        TOKENIZER_GENERIC = 0,        // NCName characters; quotes doubled inside
        TOKENIZER_CSS = 1,            // CSS escapes and the vendor prefix
        TOKENIZER_CSS_EXPRESSION = 2, // as CSS; a hyphen also ends a unit
        TOKENIZER_MIME = 3,           // runs of MIME token characters
        TOKENIZER_WORDS = 4,          // runs up to SPACE or NO-BREAK SPACE
        TOKENIZER_PLAIN_QUOTES = 5    // as GENERIC; strings end at the first matching quote
    };

    // Token codes; 0 and up is one punctuation character.
    enum {
        TOKEN_END = -1,
        TOKEN_NONE = -2,
        TOKEN_NUMBER = -3,      // m_number; unit text or "%" in m_tokenText
        TOKEN_NAME = -4,        // m_tokenText
        TOKEN_STRING = -5,      // content in m_tokenText
        TOKEN_COLOR = -6,       // 0xRRGGBB in m_number
        TOKEN_COLOR_ALPHA = -7  // 0xRRGGBBAA in m_number
    };

    ZtTokenizer(const UnicodeString& text, TokenizerType type);
    ~ZtTokenizer();

    ZtTokenizer(const ZtTokenizer&) = delete;
    ZtTokenizer& operator=(const ZtTokenizer&) = delete;

    int nextToken();
    // Moves over white space and, when the separator follows, over it and
    // the white space after it (true). False while a token is pushed back.
    bool skipSeparator(UChar separator);
    // Whether the separator follows after white space (0: the end); does
    // not move.
    bool scanSeparator(UChar separator) const;
    // The text up to the next separator, quotes honoured; the empty string
    // at the end (and for an empty item).
    UnicodeString nextSeparatedValue(UChar separator);
    UnicodeString nextSeparatedValue(UChar separator, bool keepQuotes);
    // The CSS variants and the vendor prefix "-zt-" at the position.
    bool checkCSSName() const;

    // ---- Token values -----------------------------------------------------

    ZtValue nextTokenValue();
    // A number is negated when negate is true.
    ZtValue nextTokenValue(bool negate);
    // A sign right in front of a number belongs to it.
    ZtValue nextTokenValueSigned();
    ZtValue nextTokenValueSigned(bool exponent);
    ZtValue nextTokenValueExp();
    // The next number with sign and exponent, as a double.
    double nextTokenDoubleExp();
    // The next value, function notations (url(...), rgb(...), format(...),
    // local(...), name(...), (...)) included.
    ZtValue nextTokenValueFunc();
    // Reads an exponent (E or e and a signed number) after a plain number;
    // returns (mantissa, exponent) and then replaces value by the product.
    std::pair<double, double> eNotation(ZtValue& value);

    UnicodeString m_text;
    const UChar* m_start;
    const UChar* m_cur;
    TokenizerType m_type;
    int32_t m_lastToken;
    double m_number;
    UnicodeString m_tokenText;
    bool m_pushedBack;
    bool m_quoted;
    bool m_hasFraction;

private:
    int finish(int token);
    void skipWhite();
    bool readName();
    bool readCssName();
    void readNumber();
    ZtValue signedValue(bool& fromPushedBack);
    ZtValue valueFunc(int depth);
    void skipGroup(int openCount);
    void stepBack();
};

} // namespace ZtCommonNS

#endif
