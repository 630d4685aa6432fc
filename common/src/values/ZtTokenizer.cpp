/*
 * Cuts a text into tokens, with rules for names, quotes and escapes that depend on the tokenizer
 * type. All reading moves m_cur through a zero-terminated buffer, and the zero stops each scan. A
 * token's details are left in shared fields: its kind in m_lastToken, its text or unit in
 * m_tokenText, its value in m_number. nextToken reads by kind of character, while
 * nextSeparatedValue takes everything up to a separator; both can be mixed on one text. One token
 * can be given back by setting m_pushedBack, which only works while those fields still describe
 * it.
 */
#include "ZtTokenizer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "ZtChar.h"
#include "ZtString.h"
#include "ZtTokenizerInternal.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

inline bool isHex(UChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

inline unsigned hexDigit(unsigned v, int shift)
{
    // hexDigit(0xABC, 4) is 0xB: the shift is in bits, four for each digit.
    return (v >> shift) & 0xFu;
}

inline bool isCssEscapeSpace(UChar c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// "-zt-" in any letter case.
inline bool hasVendorPrefix(const UChar* p)
{
    // The tests run left to right and stop at the first mismatch, so nothing past the terminating
    // zero is read.
    return p[0] == u'-' && (p[1] == u'z' || p[1] == u'Z') && (p[2] == u't' || p[2] == u'T') && p[3] == u'-';
}

} // namespace

namespace ZtTokenizerInternal {

// Works on single UTF-16 units. Surrogates are in none of the ranges, so a character outside the
// basic plane neither starts nor continues a name.
bool isNameStartUnit(UChar c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
           || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D
           || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
           || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isNameUnit(UChar c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
               || c == u'-' || c == u'.';
    return isNameStartUnit(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

ZtUtil::QuoteMode quoteModeOf(ZtTokenizer::TokenizerType type)
{
    switch (type) {
    case ZtTokenizer::TOKENIZER_CSS:
    case ZtTokenizer::TOKENIZER_CSS_EXPRESSION:
        return static_cast<ZtUtil::QuoteMode>(43);
    case ZtTokenizer::TOKENIZER_PLAIN_QUOTES:
        return static_cast<ZtUtil::QuoteMode>(3);
    default:
        return static_cast<ZtUtil::QuoteMode>(7);
    }
}

} // namespace ZtTokenizerInternal

using ZtTokenizerInternal::isNameStartUnit;
using ZtTokenizerInternal::isNameUnit;

ZtTokenizer::ZtTokenizer(const UnicodeString& text, TokenizerType type)
    : m_text(text.isBogus() ? static_cast<const UnicodeString&>(ZtEmptyString::EMPTY_VALUE) : text),
      m_start(nullptr), m_cur(nullptr), m_type(type), m_lastToken(TOKEN_NONE), m_number(0.0),
      m_pushedBack(false), m_quoted(false), m_hasFraction(false)
{
    // m_start and m_cur point into m_text's buffer, so m_text must stay unchanged while the
    // tokenizer is in use. A zero character inside the text ends the reading there.
    m_start = m_text.getTerminatedBuffer();
    if (!m_start) {
        // Only when the buffer cannot be allocated: read an empty text.
        static const UChar kEmpty[1] = {0};
        m_start = kEmpty;
    }
    m_cur = m_start;
}

ZtTokenizer::~ZtTokenizer() {}

int ZtTokenizer::finish(int token)
{
    m_lastToken = token;
    return token;
}

void ZtTokenizer::skipWhite()
{
    while (ZtChar::isWhitespace(*m_cur))
        ++m_cur;
}

void ZtTokenizer::stepBack()
{
    if (m_cur > m_start)
        --m_cur;
}

bool ZtTokenizer::checkCSSName() const
{
    return (m_type == TOKENIZER_CSS || m_type == TOKENIZER_CSS_EXPRESSION) && hasVendorPrefix(m_cur);
}

// Reads a CSS name and resolves its escapes into m_tokenText. Ordinary characters are gathered as
// a run, and each escape first appends the run before it. For example, "a\62 c" becomes "abc".
bool ZtTokenizer::readCssName()
{
    const UChar c = *m_cur;
    // A hyphen starts a name only as part of the vendor prefix. On false nothing has moved, so the
    // caller can try another kind of token.
    if (!isNameStartUnit(c) && c != u'\\' && !hasVendorPrefix(m_cur))
        return false;
    UnicodeString name;
    const UChar* run = m_cur;
    for (;;) {
        UChar u = *m_cur;
        if (u != u'\\') {
            // The vendor prefix is made of name characters, so from here on
            // only name characters and escapes continue the name.
            if (u == 0 || !isNameUnit(u))
                break;
            ++m_cur;
            continue;
        }
        name.append(run, static_cast<int32_t>(m_cur - run));
        UChar next = m_cur[1];
        if (next == 0) {
            ++m_cur; // a backslash at the end is dropped
            run = m_cur;
            break;
        }
        if (isHex(next)) {
            const UChar* end = nullptr;
            // At most six digits belong to the escape, so a seventh is ordinary text.
            uint32_t value = ZtUtil::parseHexNum(m_cur + 1, &end, 6);
            m_cur = end;
            // One space after a hex escape belongs to it; it marks the end of the digits where the
            // next character could be read as another one.
            if (isCssEscapeSpace(*m_cur))
                ++m_cur;
            // Values beyond the Unicode range add nothing to the name, though their digits are
            // consumed.
            if (value <= 0x10FFFF)
                name.append(static_cast<UChar32>(value));
        } else if (next == u'\r' && m_cur[2] == u'\n') {
            m_cur += 3;
        } else if (next == u'\n' || next == 0x0C || next == u'\r') {
            // An escaped line break is dropped with its backslash, as in
            // quoted strings with CSS escapes.
            m_cur += 2;
        } else {
            // Any other escaped character stands for itself, which lets a name contain characters
            // such as ":".
            name.append(next);
            m_cur += 2;
        }
        run = m_cur;
    }
    name.append(run, static_cast<int32_t>(m_cur - run));
    m_tokenText = name;
    return true;
}

// Returns false without moving m_cur or changing the token text if no name starts here. Outside
// the CSS types a name is copied as written, without escapes.
bool ZtTokenizer::readName()
{
    const UChar c = *m_cur;
    const UChar* start = m_cur;
    switch (m_type) {
    case TOKENIZER_CSS:
    case TOKENIZER_CSS_EXPRESSION:
        return readCssName();
    case TOKENIZER_MIME:
        if (!ZtChar::isMIMETokenChar(c))
            return false;
        while (*m_cur && ZtChar::isMIMETokenChar(*m_cur))
            ++m_cur;
        break;
    case TOKENIZER_WORDS:
        // A word is whatever lies between ordinary or no-break spaces, digits and punctuation
        // included.
        if (c == u' ' || c == 0xA0)
            return false;
        while (*m_cur && *m_cur != u' ' && *m_cur != 0xA0)
            ++m_cur;
        break;
    default:
        if (!isNameStartUnit(c))
            return false;
        while (isNameUnit(*m_cur))
            ++m_cur;
        break;
    }
    m_tokenText.setTo(start, static_cast<int32_t>(m_cur - start));
    return true;
}

// Leaves the value in m_number and the unit in m_tokenText: "12.5pt" gives 12.5 and "pt", "50%"
// gives 50 and "%", and "7" gives an empty unit.
void ZtTokenizer::readNumber()
{
    const UChar* end = m_cur;
    bool fraction = false;
    double value = ZtUtil::parseNumber(m_cur, &end, &fraction);
    if (end == m_cur) {
        // A digit run too long for the number reader's buffer: it stays a
        // number token, read here, so that the position always moves on.
        std::string digits;
        while (*end >= u'0' && *end <= u'9')
            digits.push_back(static_cast<char>(*end++));
        if (*end == u'.') {
            fraction = true;
            digits.push_back('.');
            for (++end; *end >= u'0' && *end <= u'9'; ++end)
                digits.push_back(static_cast<char>(*end));
        }
        value = 0.0;
        // from_chars always expects "." as the decimal point, whatever the locale.
        std::from_chars_result r =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
        if (r.ec == std::errc::result_out_of_range)
            value = HUGE_VAL;
    }
    m_number = value;
    m_hasFraction = fraction;
    m_cur = end;

    if (*m_cur == u'%') {
        ++m_cur;
        m_tokenText.setTo(static_cast<UChar>(u'%'));
    } else if (isNameStartUnit(*m_cur)) {
        const UChar* start = m_cur;
        // In a CSS expression a hyphen ends the unit, so "10px-3px" is 10px followed by "-".
        // Elsewhere the hyphen is a name character and the unit would be "px-3px".
        while (isNameUnit(*m_cur) && !(m_type == TOKENIZER_CSS_EXPRESSION && *m_cur == u'-'))
            ++m_cur;
        m_tokenText.setTo(start, static_cast<int32_t>(m_cur - start));
    } else {
        m_tokenText.remove();
    }
}

// Returns the next token, or the pushed-back one with its fields as they were. A character that
// fits no other kind is a token of its own, with its code as the token number.
int ZtTokenizer::nextToken()
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_lastToken;
    }
    skipWhite();
    const UChar c = *m_cur;
    // m_cur stays on the zero, so further calls keep returning TOKEN_END.
    if (c == 0) {
        m_tokenText.remove();
        m_number = 0.0;
        return finish(TOKEN_END);
    }
    if (c == u'"' || c == u'\'') {
        const UChar* end = m_cur;
        UnicodeString text = ZtUtil::parseString(m_cur, &end, ZtTokenizerInternal::quoteModeOf(m_type));
        m_number = 0.0;
        if (text.isBogus()) {
            // No closing quote: the quote is a character of its own.
            ++m_cur;
            m_tokenText.remove();
            return finish(c);
        }
        m_tokenText = text;
        m_cur = end;
        m_quoted = true;
        return finish(TOKEN_STRING);
    }
    // Names are tried before numbers, so with TOKENIZER_WORDS a text such as "12" is a name.
    if (readName()) {
        m_number = 0.0;
        return finish(TOKEN_NAME);
    }
    // A point starts a number only if a digit follows: ".5" is a number, a lone "." is a single
    // character.
    if ((c >= u'0' && c <= u'9') || (c == u'.' && m_cur[1] >= u'0' && m_cur[1] <= u'9')) {
        readNumber();
        return finish(TOKEN_NUMBER);
    }
    if (c == u'#' && isHex(m_cur[1])) {
        const UChar* end = m_cur + 1;
        unsigned v = ZtUtil::parseHexNum(m_cur + 1, &end, 0);
        // The number of digits decides the format. Any other count leaves token at 0, and then
        // only the "#" is returned and the digits are read by the next call.
        long long count = end - (m_cur + 1);
        int token = 0;
        switch (count) {
        case 3:
            // Multiplying by 0x11 doubles a digit, so "#1af" becomes 0x11AAFF. The four-digit form
            // works alike, with its first digit in the top byte.
            v = (hexDigit(v, 8) * 0x11u) << 16 | (hexDigit(v, 4) * 0x11u) << 8 | hexDigit(v, 0) * 0x11u;
            token = TOKEN_COLOR;
            break;
        case 4:
            v = (hexDigit(v, 12) * 0x11u) << 24 | (hexDigit(v, 8) * 0x11u) << 16 | (hexDigit(v, 4) * 0x11u) << 8
                | hexDigit(v, 0) * 0x11u;
            token = TOKEN_COLOR_ALPHA;
            break;
        case 6:
            token = TOKEN_COLOR;
            break;
        case 8:
            token = TOKEN_COLOR_ALPHA;
            break;
        default:
            break;
        }
        if (token != 0) {
            m_cur = end;
            // The packed colour travels in m_number; a double holds every 32-bit integer exactly.
            m_number = static_cast<double>(v);
            m_tokenText.remove();
            return finish(token);
        }
    }
    ++m_cur;
    m_tokenText.remove();
    m_number = 0.0;
    return finish(c);
}

// Consumes the separator and the white space around it, if it is next. White space in front is
// skipped even when the result is false.
bool ZtTokenizer::skipSeparator(UChar separator)
{
    // A pushed-back token comes before m_cur in reading order, so the character at m_cur is not
    // the next input.
    if (m_pushedBack)
        return false;
    skipWhite();
    if (*m_cur != separator)
        return false;
    // A separator of 0 asks whether the text has ended; it must not step past the terminator.
    if (separator != 0) {
        ++m_cur;
        skipWhite();
    }
    return true;
}

// Answers the same question as skipSeparator but leaves the position alone, so it suits lookahead.
bool ZtTokenizer::scanSeparator(UChar separator) const
{
    if (m_pushedBack)
        return false;
    const UChar* p = m_cur;
    while (ZtChar::isWhitespace(*p))
        ++p;
    return *p == separator;
}

UnicodeString ZtTokenizer::nextSeparatedValue(UChar separator)
{
    return nextSeparatedValue(separator, false);
}

// Collects quoted and plain segments up to the separator and consumes it. A separator inside
// quotes does not divide: "a,b" in quotes followed by ,c gives a,b and then c. An empty part and
// the end of the text both return an empty string; m_lastToken is TOKEN_STRING for the first and
// TOKEN_END for the second.
UnicodeString ZtTokenizer::nextSeparatedValue(UChar separator, bool keepQuotes)
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_tokenText;
    }
    skipWhite();
    m_tokenText.remove();
    m_number = 0.0;
    if (*m_cur == 0) {
        m_lastToken = TOKEN_END;
        return m_tokenText;
    }
    const bool separatorIsSpace = ZtChar::isWhitespace(separator);
    int quotedSegments = 0, plainSegments = 0;
    bool unterminated = false;
    for (;;) {
        const UChar c = *m_cur;
        if (c == u'"' || c == u'\'') {
            const UChar* end = m_cur;
            UnicodeString text = ZtUtil::parseString(m_cur, &end, ZtTokenizerInternal::quoteModeOf(m_type));
            if (!text.isBogus()) {
                // The quotes are put back for now, because whether they may be dropped is known
                // only once all segments are read.
                m_tokenText.append(c);
                m_tokenText.append(text);
                m_tokenText.append(c);
                m_cur = end;
            } else {
                // Without a closing quote the rest of the text belongs to this value, separators
                // included.
                const UChar* p = m_cur;
                while (*p)
                    ++p;
                m_tokenText.append(m_cur, static_cast<int32_t>(p - m_cur));
                m_cur = p;
                unterminated = true;
            }
            m_quoted = true;
            ++quotedSegments;
        } else {
            const UChar* start = m_cur;
            while (*m_cur && *m_cur != separator && *m_cur != u'"' && *m_cur != u'\'')
                ++m_cur;
            m_tokenText.append(start, static_cast<int32_t>(m_cur - start));
            m_quoted = false;
            ++plainSegments;
        }
        const UChar* beforeSpace = m_cur;
        skipWhite();
        const bool skipped = m_cur != beforeSpace;
        // When the separator is itself white space, skipWhite has already passed it, so there is
        // nothing more to consume.
        if (separator == 0 || *m_cur == 0 || separatorIsSpace)
            break;
        if (*m_cur == separator) {
            ++m_cur;
            skipWhite();
            break;
        }
        // Any white space after a quoted segment shrinks to one space when more of the value
        // follows.
        if (skipped)
            m_tokenText.append(static_cast<UChar>(u' '));
    }
    m_lastToken = TOKEN_STRING;
    // Quotes are removed only if the value is one quoted segment and nothing else; a mixture such
    // as a "b" keeps them. An unterminated segment has only the opening quote to lose.
    if (quotedSegments == 1 && plainSegments == 0 && !keepQuotes && !m_tokenText.isEmpty()) {
        m_tokenText.remove(0, 1);
        if (!unterminated && !m_tokenText.isEmpty())
            m_tokenText.truncate(m_tokenText.length() - 1);
    }
    return m_tokenText;
}

} // namespace ZtCommonNS
