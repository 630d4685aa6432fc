// The format-code compiler, the choice of a section and the engine entry.
#include "xls_format.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace XlsFormatNS {

namespace {

// The position in this table counts: bracket() stores 120 plus the index, so the order must not
// change, and its loop expects exactly eight entries.
const char16_t* const kColorNames[] = {u"Black", u"White",  u"Red",     u"Green",
                                       u"Blue",  u"Yellow", u"Magenta", u"Cyan"};
const char16_t* const kAmPm[] = {u"AM/PM", u"am/pm", u"A/P", u"a/p"};

// The compiled cache is dropped when it grows this large (a damaged styles
// part may name any number of codes).
constexpr size_t kCacheLimit = 4096;

// Folds ASCII letters only; every other character comes back unchanged.
char16_t lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool startsWithNoCase(const UnicodeString& s, int32_t pos, const char16_t* word)
{
    for (int32_t i = 0; word[i]; ++i) {
        if (pos + i >= s.length() || lower(s.charAt(pos + i)) != lower(word[i]))
            return false;
    }
    return true;
}

bool startsWith(const UnicodeString& s, int32_t pos, const char16_t* word)
{
    for (int32_t i = 0; word[i]; ++i) {
        if (pos + i >= s.length() || s.charAt(pos + i) != word[i])
            return false;
    }
    return true;
}

// Counts how often c repeats from pos in either case. Only the text is folded, so c must be given
// in lower case or a letter never matches.
int32_t runLength(const UnicodeString& s, int32_t pos, char16_t c)
{
    int32_t n = 0;
    while (pos + n < s.length() && lower(s.charAt(pos + n)) == c)
        ++n;
    return n;
}

// Characters a format code may hold unquoted as literal text.
bool isPlainLiteral(char16_t c)
{
    // An ASCII character that is neither listed here nor handled earlier in step() makes the whole
    // code fail, so a bare x has to be quoted or escaped. Everything from 0x80 up passes, which
    // lets East Asian unit characters stand unquoted.
    switch (c) {
    case u' ':
    case u'-':
    case u'+':
    case u'(':
    case u')':
    case u'$':
    case u'!':
    case u'^':
    case u'\'':
    case u'{':
    case u'}':
    case u'<':
    case u'>':
    case u'=':
    case u'~':
    case u'&':
    case u':':
    case u'|':
        return true;
    default:
        return c >= 0x80;
    }
}

// A single-pass compiler: run() calls step() until the code is used up, and each step consumes at
// least one character, adds tokens to the current section and updates its counters. What a
// character means depends on what came before it, held in m_last, m_part and the section's kind
// and hourSeen. The code is held by reference and must outlive the object.
class Compiler
{
public:
    Compiler(const UnicodeString& code, CompiledFormat& out) : m_code(code), m_out(out) {}

    bool run()
    {
        // The output is reset first, so an object used before carries nothing over. An empty code
        // skips the loop and compiles to one empty section.
        m_out = CompiledFormat();
        m_out.count = 1;
        m_sec = &m_out.sections[0];
        m_last = Last::None;
        while (m_pos < m_code.length()) {
            if (!step())
                return false;
            // Checked after every step, so a counter can pass its limit by one step at most before
            // the code is refused.
            if (!checkLimits())
                return false;
        }
        m_out.ok = true;
        return true;
    }

private:
    // What the previous token was, kept for commas: one after Digit or Comma may scale or group,
    // one after None or Other is plain text.
    enum class Last { None, Digit, Comma, Other };

    bool checkLimits() const
    {
        const Section& s = *m_sec;
        // The bound on fixedDenom also prevents a wrap: from at most 99,999,999 one more digit
        // gives at most 999,999,999, which fits in 32 bits.
        return s.tokens.size() <= kMaxCount && s.intDigits <= kMaxCount &&
               s.decDigits <= kMaxCount && s.expDigits <= kMaxCount && s.scaleCommas <= kMaxCount &&
               s.percents <= kMaxCount && s.denomDigits <= kMaxCount && s.fixedDenom < 100000000u;
    }

    void literal(const UnicodeString& text)
    {
        // Neighbouring literals are joined into one token, so a long run of unquoted text counts
        // once against the token limit.
        if (!m_sec->tokens.empty() && m_sec->tokens.back().kind == TK_LITERAL)
            m_sec->tokens.back().text.append(text);
        else
            m_sec->tokens.push_back({TK_LITERAL, 0, 0, text});
        m_last = Last::Other;
    }
    void literal(char16_t c) { literal(UnicodeString(c)); }

    void token(TokenKind k, char16_t ch = 0, uint8_t arg = 0)
    {
        m_sec->tokens.push_back({k, ch, arg, UnicodeString()});
        m_last = (k == TK_DIGIT || k == TK_DENOM) ? Last::Digit : Last::Other;
    }

    void dateToken(char16_t ch, uint8_t form)
    {
        token(TK_DATE, ch, form);
        // A date token makes the whole section a date, whatever kind it had. Digits that follow
        // leave that kind alone.
        m_sec->kind = KIND_DATE;
    }

    bool step();
    bool digit(char16_t c);
    bool bracket();
    bool month(int32_t n);

    const UnicodeString& m_code;
    CompiledFormat& m_out;
    Section* m_sec = nullptr;
    int32_t m_pos = 0;
    Last m_last = Last::None;
    // The digits part being counted: integer, decimals, exponent, denominator.
    enum class Part { Int, Dec, Exp, Denom } m_part = Part::Int;
};

// Handles one placeholder, counting it in the part that m_part names, and moves m_pos itself. In a
// date section, zeros after the point are taken as a run instead: ss.000 gives one token with arg
// 3.
bool Compiler::digit(char16_t c)
{
    Section& s = *m_sec;
    if (s.kind == KIND_DATE && m_part == Part::Dec && c == u'0') {
        // Fractions of a second: up to three zeros in one token.
        int32_t n = runLength(m_code, m_pos, u'0');
        int32_t take = n > 3 ? 3 : n;
        token(TK_FRACSEC, 0, static_cast<uint8_t>(take));
        s.decDigits += take;
        m_pos += take;
        return true;
    }
    if (s.kind != KIND_DATE)
        s.kind = KIND_NUMBER;
    if (m_last == Last::Comma) {
        // The comma stood between placeholders: a thousands separator.
        s.grouping = true;
        // The commas were entered as scaling commas when read, so that count and their tokens are
        // taken back. In #,##0 the comma first sets scaleCommas to 1, then the next # turns it
        // into grouping; in 0,, no digit follows and both commas keep dividing.
        s.scaleCommas = 0;
        for (size_t i = s.tokens.size(); i-- > 0 && s.tokens[i].kind == TK_SCALECOMMA;)
            s.tokens.erase(s.tokens.begin() + static_cast<long>(i));
    }
    switch (m_part) {
    case Part::Exp:
        ++s.expDigits;
        if (c == u'0')
            ++s.expZeros;
        break;
    case Part::Dec:
        ++s.decDigits;
        if (c != u'#')
            ++s.decZeros;
        break;
    case Part::Denom:
        // Once a digit from 1 to 9 has begun a fixed denominator, a zero is part of the number and
        // no placeholder: ?/100 goes through 1, 10 and 100. A # or ? here fails the code.
        if (s.fixedDenom) {
            if (c != u'0')
                return false;
            s.fixedDenom *= 10;
            ++s.denomDigits;
            token(TK_DENOM, u'0');
            ++m_pos;
            return true;
        }
        ++s.denomDigits;
        break;
    case Part::Int:
        ++s.intDigits;
        ++s.intOnlyDigits;
        if (c == u'0')
            ++s.intZeros;
        break;
    }
    token(TK_DIGIT, c);
    ++m_pos;
    return true;
}

// Decides whether a run of m means months or minutes; the caller moves m_pos. One or two letters
// are minutes after an hour in the same section, or directly before a colon and an s. So in
// yyyy-mm-dd hh:mm the first mm is a month and the second minutes, while mm:ss starts with
// minutes.
bool Compiler::month(int32_t n)
{
    Section& s = *m_sec;
    if (s.hourSeen && n <= 2) {
        dateToken(u'm', static_cast<uint8_t>(n));
        return true;
    }
    if (n >= 3) {
        dateToken(u'M', static_cast<uint8_t>(n > 5 ? 5 : n));
        return true;
    }
    const int32_t after = m_pos + n;
    const bool minutes = after + 1 < m_code.length() && m_code.charAt(after) == u':' &&
                         lower(m_code.charAt(after + 1)) == u's';
    dateToken(minutes ? u'm' : u'M', static_cast<uint8_t>(n));
    return true;
}

// Reads one bracketed part: a colour, a condition, an elapsed time, a numeral row or a currency
// symbol. Anything else fails the code. m_pos is moved past the closing bracket before the content
// is examined, so no branch moves it again.
bool Compiler::bracket()
{
    Section& s = *m_sec;
    const int32_t start = m_pos + 1;
    int32_t close = m_code.indexOf(u']', start);
    if (close < 0)
        return false;
    const UnicodeString inner(m_code, start, close - start);
    m_pos = close + 1;
    for (int i = 0; i < 8; ++i) {
        if (inner.caseCompare(UnicodeString(kColorNames[i]), 0) == 0) {
            // Named colours take 120 to 127 and numbered ones 8 to 63, so they never collide and 0
            // stays free for no colour: Red gives 122, Color3 gives 10.
            s.color = static_cast<uint8_t>(120 + i);
            return true;
        }
    }
    if (startsWithNoCase(inner, 0, u"Color")) {
        const UnicodeString digits(inner, 5);
        if (digits.isEmpty() || digits.length() > 3)
            return false;
        int n = 0;
        for (int32_t i = 0; i < digits.length(); ++i) {
            char16_t c = digits.charAt(i);
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c - u'0');
        }
        if (n < 1 || n > 56)
            return false;
        s.color = static_cast<uint8_t>(n + 7);
        return true;
    }
    // Two-character operators stand before their one-character beginnings, or <=5 would be read as
    // < with the operand =5 and fail. The index plus one is the condOp that iscond() switches on.
    static const char16_t* const kOps[] = {u">=", u"<=", u"<>", u"<", u">", u"="};
    for (int i = 0; i < 6; ++i) {
        if (!startsWith(inner, 0, kOps[i]))
            continue;
        // Only the first two sections may carry a condition, which is what the choice in format()
        // relies on.
        if (m_out.count > 2 || s.kind == KIND_TEXT)
            return false;
        const UnicodeString num(inner,
                                static_cast<int32_t>(std::char_traits<char16_t>::length(kOps[i])));
        std::string ascii;
        bool digitSeen = false, point = false;
        for (int32_t k = 0; k < num.length(); ++k) {
            char16_t c = num.charAt(k);
            if (c >= u'0' && c <= u'9') {
                digitSeen = true;
            } else if (c == u'.') {
                if (point)
                    return false;
                // An operand may have one point, and a sign only as its first character; spaces
                // and exponents fail the code.
                point = true;
            } else if ((c == u'+' || c == u'-') && k == 0) {
            } else {
                return false;
            }
            ascii.push_back(static_cast<char>(c));
        }
        if (!digitSeen)
            return false;
        s.condOp = static_cast<uint8_t>(i + 1);
        // The operand is held in single precision, as the format grammar's
        // number reader gives it.
        s.condValue = static_cast<double>(static_cast<float>(std::strtod(ascii.c_str(), nullptr)));
        return true;
    }
    const char16_t first = inner.isEmpty() ? 0 : lower(inner.charAt(0));
    if (first == u'h' || first == u'm' || first == u's') {
        const int32_t n = runLength(inner, 0, first);
        if (n != inner.length() || n > 2)
            return false;
        // Minutes after an elapsed hour are recognised as after a plain one: in [h]:mm the mm is
        // minutes.
        if (first == u'h')
            s.hourSeen = true;
        // Elapsed forms are 3 and 4, apart from the plain forms 1 and 2, so h gives 1 and [h]
        // gives 3. A bracketed m is always minutes and never goes through month().
        dateToken(first, static_cast<uint8_t>(n + 2));
        return true;
    }
    if (startsWithNoCase(inner, 0, u"DBNum")) {
        const char16_t c = inner.length() > 5 ? inner.charAt(5) : 0;
        // Only the three Japanese rows exist; 4 and others count as none.
        s.dbnum = (c >= u'1' && c <= u'3') ? static_cast<uint8_t>(c - u'0') : 0;
        if (s.kind != KIND_DATE)
            s.kind = KIND_NUMBER;
        return true;
    }
    if (first == u'$') {
        int32_t dash = inner.indexOf(u'-');
        // Keeps what stands between the dollar sign and the first dash: $€-407 yields €, and $-411
        // yields nothing, so no literal is added. The part after the dash is dropped.
        const UnicodeString symbol(inner, 1, (dash < 0 ? inner.length() : dash) - 1);
        if (!symbol.isEmpty())
            literal(symbol);
        return true;
    }
    return false;
}

// Consumes the next element of the code and returns false when it cannot be read, which ends the
// compilation. Punctuation with a fixed meaning comes first, then letters in either case, then
// plain literals, so the literal test sees only what nothing else claimed.
bool Compiler::step()
{
    Section& s = *m_sec;
    const char16_t c = m_code.charAt(m_pos);
    switch (c) {
    case u'"': {
        int32_t close = m_code.indexOf(u'"', m_pos + 1);
        if (close < 0)
            return false;
        literal(UnicodeString(m_code, m_pos + 1, close - m_pos - 1));
        m_pos = close + 1;
        return true;
    }
    case u'0':
    case u'#':
    case u'?':
        return digit(c);
    case u'.':
        // A date section has one real point, the one that may lead to fractions of a second; later
        // ones, as in yyyy.mm.dd, are text.
        if (s.kind == KIND_DATE && s.hasPoint) {
            literal(c);
            ++m_pos;
            return true;
        }
        s.hasPoint = true;
        m_part = Part::Dec;
        token(TK_POINT);
        ++m_pos;
        return true;
    case u'%':
        ++s.percents;
        token(TK_PERCENT);
        ++m_pos;
        return true;
    case u',':
        if (m_last == Last::Digit || m_last == Last::Comma) {
            ++s.scaleCommas;
            token(TK_SCALECOMMA);
            // Must follow token(), which has just set m_last to Other; without it a second comma
            // or the next digit would not see the comma.
            m_last = Last::Comma;
        } else {
            literal(c);
        }
        ++m_pos;
        return true;
    case u'/':
        // Only the first slash after a placeholder in a section that is not a date starts a
        // fraction. In a date it is a separator token, and a further slash adds a token without
        // changing the counts.
        if (s.kind == KIND_DATE || s.hasSlash || s.intDigits == 0) {
            if (s.kind != KIND_DATE && s.intDigits == 0) {
                // A slash with nothing to divide is a literal.
                literal(c);
                ++m_pos;
                return true;
            }
            token(TK_SLASH);
            ++m_pos;
            return true;
        }
        s.hasSlash = true;
        m_part = Part::Denom;
        {
            // The placeholders directly before the slash were counted as integer digits and are
            // now moved to the numerator. For # ?/? intOnlyDigits is 2 at this point; the space
            // ends the count at 1, leaving one digit for the whole number. For ?/? none is left.
            int n = 0;
            for (size_t i = s.tokens.size(); i-- > 0 && s.tokens[i].kind == TK_DIGIT;)
                ++n;
            s.numerDigits = n;
            s.intOnlyDigits -= n;
        }
        token(TK_SLASH);
        ++m_pos;
        return true;
    case u'E':
    case u'e':
        // An e is an exponent only with a sign behind it. Without one, a small e is a date token
        // and a capital E fails the code.
        if (m_pos + 1 < m_code.length() &&
            (m_code.charAt(m_pos + 1) == u'+' || m_code.charAt(m_pos + 1) == u'-')) {
            s.kind = KIND_NUMBER;
            s.hasExp = true;
            m_part = Part::Exp;
            token(TK_EXP, c, m_code.charAt(m_pos + 1) == u'+' ? 1 : 0);
            m_pos += 2;
            return true;
        }
        if (c == u'e') {
            const int32_t n = runLength(m_code, m_pos, u'e');
            const int32_t take = n >= 2 ? 2 : 1;
            // Letters e, g and r share the token character R, so their forms must stay distinct: r
            // and rr are 1 and 2, g to ggg 3 to 5, e and ee 6 and 7.
            dateToken(u'R', static_cast<uint8_t>(take == 2 ? 7 : 6));
            m_pos += take;
            return true;
        }
        return false;
    case u'*':
        if (m_pos + 1 >= m_code.length())
            return false;
        token(TK_FILL, m_code.charAt(m_pos + 1));
        m_pos += 2;
        return true;
    case u'_':
        if (m_pos + 1 >= m_code.length())
            return false;
        // The character after the underscore is consumed and stands as a single space, whatever
        // its width.
        literal(u' ');
        m_pos += 2;
        return true;
    case u'\\':
        if (m_pos + 1 >= m_code.length())
            return false;
        literal(m_code.charAt(m_pos + 1));
        m_pos += 2;
        return true;
    case u';':
        if (m_out.count >= 4)
            return false;
        // Sections lie in a fixed array, so this pointer stays valid. The section left behind has
        // already passed checkLimits(), and a trailing semicolon still opens an empty section.
        m_sec = &m_out.sections[m_out.count];
        ++m_out.count;
        // A fourth section is text from the start, even if no @ follows, which keeps it out of the
        // choice by value.
        if (m_out.count == 4)
            m_sec->kind = KIND_TEXT;
        // Without this reset the digit of the second section in 0.00;0 would be counted as a
        // decimal.
        m_part = Part::Int;
        m_last = Last::None;
        ++m_pos;
        return true;
    case u'@':
        s.kind = KIND_TEXT;
        token(TK_TEXT);
        ++m_pos;
        return true;
    case u'[':
        return bracket();
    default:
        break;
    }

    const char16_t l = lower(c);
    if (c >= u'1' && c <= u'9') {
        // Digits from 1 to 9 are no placeholders: they are accepted only as a fixed denominator,
        // so ?/16 builds 1 and then 16. Elsewhere they must be quoted or escaped.
        if (m_part != Part::Denom)
            return false;
        s.fixedDenom = s.fixedDenom * 10 + (c - u'0');
        ++s.denomDigits;
        token(TK_DENOM, c);
        ++m_pos;
        return true;
    }
    if (l == u'a') {
        // The markers are matched with exact case, unlike the other letters; a mixed spelling such
        // as Am/Pm falls through to the run of a below and fails.
        for (const char16_t* marker : kAmPm) {
            if (startsWith(m_code, m_pos, marker)) {
                const UnicodeString text(marker);
                m_sec->tokens.push_back({TK_AMPM, 0, 0, text});
                m_last = Last::Other;
                s.kind = KIND_DATE;
                s.twelveHour = true;
                m_pos += text.length();
                return true;
            }
        }
        const int32_t n = runLength(m_code, m_pos, u'a');
        if (n < 3)
            return false;
        const int32_t take = n >= 4 ? 4 : 3;
        // Weekday forms written with a follow those of d, which are 1 to 4: aaa is 5 and aaaa is
        // 6.
        dateToken(u'D', static_cast<uint8_t>(take == 4 ? 6 : 5));
        m_pos += take;
        return true;
    }
    if (l == u'd') {
        const int32_t n = runLength(m_code, m_pos, u'd');
        // Letters beyond the longest form stay for the next step, so ddddd becomes a token of form
        // 4 and one of form 1.
        const int32_t take = n > 4 ? 4 : n;
        dateToken(u'D', static_cast<uint8_t>(take));
        m_pos += take;
        return true;
    }
    if (l == u'g') {
        // Tested before the run of g, which would otherwise take the first letter. The section's
        // kind is not changed by this token.
        if (startsWithNoCase(m_code, m_pos, u"General")) {
            token(TK_GENERAL);
            m_pos += 7;
            return true;
        }
        const int32_t n = runLength(m_code, m_pos, u'g');
        const int32_t take = n > 3 ? 3 : n;
        dateToken(u'R', static_cast<uint8_t>(take + 2));
        m_pos += take;
        return true;
    }
    if (l == u'h') {
        const int32_t n = runLength(m_code, m_pos, u'h');
        const int32_t take = n >= 2 ? 2 : 1;
        s.hourSeen = true;
        dateToken(u'h', static_cast<uint8_t>(take));
        m_pos += take;
        return true;
    }
    if (l == u'm') {
        const int32_t n = runLength(m_code, m_pos, u'm');
        const int32_t take = n > 5 ? 5 : n;
        if (!month(take))
            return false;
        m_pos += take;
        return true;
    }
    if (l == u'r') {
        const int32_t n = runLength(m_code, m_pos, u'r');
        const int32_t take = n >= 2 ? 2 : 1;
        dateToken(u'R', static_cast<uint8_t>(take));
        m_pos += take;
        return true;
    }
    if (l == u's') {
        const int32_t n = runLength(m_code, m_pos, u's');
        const int32_t take = n >= 2 ? 2 : 1;
        dateToken(u's', static_cast<uint8_t>(take));
        m_pos += take;
        return true;
    }
    if (l == u'y') {
        const int32_t n = runLength(m_code, m_pos, u'y');
        // A year has exactly two or four letters; any other run fails the code and is not split.
        if (n == 2 || n == 4) {
            dateToken(u'Y', static_cast<uint8_t>(n));
            m_pos += n;
            return true;
        }
        return false;
    }
    if (isPlainLiteral(c)) {
        literal(c);
        ++m_pos;
        return true;
    }
    return false;
}

// Sections before the first text section.
int numericSections(const CompiledFormat& f)
{
    // Counting stops at the first text section, so numeric sections behind it are never chosen:
    // 0;@ counts 1 and a lone @ counts 0, which sends numbers to General.
    int n = 0;
    while (n < f.count && f.sections[n].kind != KIND_TEXT)
        ++n;
    return n;
}

} // namespace

bool XlsFormatString::iscond(double value, uint8_t op, double operand)
{
    // The numbers are those bracket() stores. With NaN on either side only <> holds. Operator 0
    // gives false here, so a caller must treat a section without a condition itself, as format()
    // does.
    switch (op) {
    case 1:
        return value >= operand;
    case 2:
        return value <= operand;
    case 3:
        return value != operand || std::isnan(value) || std::isnan(operand);
    case 4:
        return value < operand;
    case 5:
        return value > operand;
    case 6:
        return value == operand;
    default:
        return false;
    }
}

bool XlsFormatString::fmtget(const UnicodeString& code, CompiledFormat& out)
{
    Compiler c(code, out);
    if (!c.run()) {
        out.ok = false;
        return false;
    }
    return true;
}

// A code that fails to compile is cached as well, with ok false, so a bad code used by many cells
// is parsed only once.
std::shared_ptr<const CompiledFormat> XlsFormatString::compiled(const UnicodeString& code)
{
    const std::u16string key(code.getBuffer(), static_cast<size_t>(code.length()));
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    auto f = std::make_shared<CompiledFormat>();
    fmtget(code, *f);
    // The whole cache goes at once. Compiled forms that callers still hold survive, since they
    // share ownership.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.emplace(key, f);
    return f;
}

UnicodeString XlsFormatString::FormatString(const UnicodeString& code, double value)
{
    const std::shared_ptr<const CompiledFormat> f = compiled(code);
    return format(*f, value);
}

// Chooses a section from the number of numeric ones and their conditions, then hands the value to
// the date or number renderer. A code that did not compile gives an empty text.
UnicodeString XlsFormatString::format(const CompiledFormat& f, double value)
{
    fillToWidth = 0;
    UnicodeString out;
    if (!f.ok)
        return out;
    const int n = numericSections(f);
    const bool isNum = !std::isnan(value);
    int chosen = -2; // -1 General fallback, -2 none
    auto cond = [&](int i) {
        return f.sections[i].condOp == 0 ||
               iscond(value, f.sections[i].condOp, f.sections[i].condValue);
    };
    auto hasCond = [&](int i) { return f.sections[i].condOp != 0; };
    switch (n) {
    case 0:
        chosen = -1;
        break;
    case 1:
        // With [>5]0 the value 3 meets no section, and the text is empty rather than General.
        chosen = cond(0) ? 0 : -2;
        break;
    case 2:
        // Without a condition on the first section, zero and positive values take it and negative
        // ones the second. If the second has a condition that fails, General steps in: -5 under
        // 0;[<-10]0.
        if (!hasCond(0)) {
            if (isNum && value >= 0)
                chosen = 0;
            else if (isNum && value < 0)
                chosen = cond(1) ? 1 : -1;
            else
                chosen = (hasCond(1) && cond(1)) ? 1 : -1;
        } else {
            // With a condition on the first section, the first that holds wins and there is no
            // General to fall back on: 50 under [>100]0;[<0]0 gives an empty text.
            chosen = cond(0) ? 0 : (cond(1) ? 1 : -2);
        }
        break;
    case 3:
        // Three plain sections stand for positive, negative and zero. A condition on the second
        // replaces its sign test, and the third then takes whatever the first two leave.
        if (!hasCond(0)) {
            if (isNum && value > 0)
                chosen = 0;
            else if (hasCond(1))
                chosen = cond(1) ? 1 : 2;
            else if (isNum && value < 0)
                chosen = 1;
            else if (isNum)
                chosen = 2;
            else
                chosen = -1;
        } else if (cond(0)) {
            chosen = 0;
        } else if ((!hasCond(1) && value < 0) || (hasCond(1) && cond(1))) {
            chosen = 1;
        } else {
            chosen = 2;
        }
        break;
    default:
        chosen = -1;
        break;
    }
    if (chosen == -2)
        return out;
    if (chosen == -1) {
        return generalText(value);
    }
    const Section& s = f.sections[chosen];
    bool ok;
    if (s.kind == KIND_DATE) {
        ok = fmtnumD(s, value, date1904 != 0, out);
    } else {
        double v = value;
        // A section that carries its own sign shows the absolute value.
        if ((chosen == 1 && !hasCond(1)) || (chosen == 0 && s.condOp == 4))
            v = std::fabs(v);
        ok = fmtnumN(s, v, value < 0, out);
    }
    if (!ok) {
        // The renderer may have appended part of a text before giving up, so that is removed
        // before the 100 signs are written.
        out.remove();
        for (int i = 0; i < kWidth; ++i)
            out.append(u'#');
    }
    return out;
}

} // namespace XlsFormatNS
