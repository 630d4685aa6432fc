/*
 * Turns the raw tokens of nextToken() into typed values: numbers with units, names, strings,
 * colours and single characters. Signs, exponents and parenthesised groups are layers on top:
 * valueFunc calls nextTokenValueSigned, which goes through signedValue to nextTokenValue, and then
 * tries eNotation. The layers share the read position m_cur and the token fields m_number and
 * m_tokenText, which the next token read may overwrite. eNotation therefore has to run straight
 * after its mantissa was read, and a reader that looked too far must set m_cur back.
 */
#include <cmath>
#include <vector>

#include "ZtChar.h"
#include "ZtNameTable.h"
#include "ZtParser.h"
#include "ZtTokenizer.h"

namespace ZtCommonNS {

namespace {

// Function notations nest at most this deep by recursion; deeper groups are
// skipped by counting parentheses, so that no text can exhaust the stack.
constexpr int kMaxFunctionDepth = 32;

// The unit of a lower-case ASCII unit text; 0 when it is none.
ZtUnitType lookupUnit(const UnicodeString& text)
{
    switch (ZtNameTable::getBuiltinNameEnum(text)) {
    case ZtNAME_em: return ZtUNIT_EM;
    case ZtNAME_ex: return ZtUNIT_EX;
    case ZtNAME_px: return ZtUNIT_PX;
    case ZtNAME_cm: return ZtUNIT_CM;
    case ZtNAME_mm: return ZtUNIT_MM;
    case ZtNAME_in: return ZtUNIT_IN;
    case ZtNAME_pt: return ZtUNIT_PT;
    case ZtNAME_pc: return ZtUNIT_PC;
    case ZtNAME_jpt: return ZtUNIT_JPT;
    case ZtNAME_q: return ZtUNIT_Q;
    case ZtNAME_deg: return ZtUNIT_DEG;
    case ZtNAME_rad: return ZtUNIT_RAD;
    case ZtNAME_grad: return ZtUNIT_GRAD;
    case ZtNAME_ms: return ZtUNIT_MS;
    case ZtNAME_s: return ZtUNIT_S;
    case ZtNAME_dd: return ZtUNIT_DD;
    case ZtNAME_cc: return ZtUNIT_CC;
    case ZtNAME_dpi: return ZtUNIT_DPI;
    case ZtNAME_twip: return ZtUNIT_TWIP;
    case ZtNAME_rem: return ZtUNIT_REM;
    case ZtNAME_vw: return ZtUNIT_VW;
    case ZtNAME_vh: return ZtUNIT_VH;
    // "vm" and "vmin" give the same unit, so a value does not keep which spelling was read.
    case ZtNAME_vm: return ZtUNIT_VMIN;
    case ZtNAME_vmin: return ZtUNIT_VMIN;
    case ZtNAME_vmax: return ZtUNIT_VMAX;
    case ZtNAME_pvw: return ZtUNIT_PVW;
    case ZtNAME_pvh: return ZtUNIT_PVH;
    case ZtNAME_pvmin: return ZtUNIT_PVMIN;
    case ZtNAME_pvmax: return ZtUNIT_PVMAX;
    case ZtNAME_ch: return ZtUNIT_CH;
    case ZtNAME_wch: return ZtUNIT_WCH;
    case ZtNAME_fr: return ZtUNIT_FR;
    case ZtNAME_gr: return ZtUNIT_GR;
    case ZtNAME_lh: return ZtUNIT_LH;
    case ZtNAME_rlh: return ZtUNIT_RLH;
    case ZtNAME_lines: return ZtUNIT_LINES;
    case ZtNAME_emu: return ZtUNIT_EMU;
    case ZtNAME_pi: return ZtUNIT_PI;
    default:
        break;
    }
    // The builtin spellings of the frequency units are "Hz" and "kHz".
    if (text == UnicodeString("hz", -1, US_INV))
        return ZtUNIT_HZ;
    if (text == UnicodeString("khz", -1, US_INV))
        return ZtUNIT_KHZ;
    return ZtUNIT_NONE;
}

// Lower-cases ASCII letters in place; false when the text holds anything
// outside ASCII (no unit does).
bool lowerAscii(UnicodeString& text)
{
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        UChar c = text.charAt(i);
        // A false return can leave the letters before this one already lowered. The caller copes
        // with that because it drops the token text and reads it again from m_cur.
        if (c >= 0x80)
            return false;
        if (c >= u'A' && c <= u'Z')
            text.setCharAt(i, static_cast<UChar>(c + 0x20));
    }
    return true;
}

inline bool isDigitUnit(UChar c)
{
    return c >= u'0' && c <= u'9';
}

// Character tokens are integers with the unit ZtUNIT_CHAR. The unit test keeps the plain number 41
// from passing for a closing parenthesis, whose code is also 41.
inline bool isCharValue(const ZtValue& v, int code)
{
    return v.isInteger() && v.getUnit() == ZtUNIT_CHAR && v.getInt64Value() == code;
}

// The bounds are the largest finite float. Converting a larger double would be undefined, so it
// becomes an infinity of the same sign.
float toFloat(double x)
{
    if (x > 3.4028234663852886e38)
        return HUGE_VALF;
    if (x < -3.4028234663852886e38)
        return -HUGE_VALF;
    return static_cast<float>(x);
}

// The number alone: an integer when it is a whole number of the 32-bit
// range read without a decimal point, a plain real otherwise.
ZtValue plainNumber(double number, bool hasFraction)
{
    // So "12" gives the integer 12, while "12.0" stays real because of its decimal point, and
    // 3000000000 stays real because it does not fit 32 bits.
    if (!hasFraction && number >= -2147483648.0 && number <= 2147483647.0 && number == std::floor(number))
        return ZtValue(static_cast<int>(number));
    return ZtValue(toFloat(number), ZtUNIT_NUMBER);
}

} // namespace

ZtValue ZtTokenizer::nextTokenValue()
{
    return nextTokenValue(false);
}

// The flag negate acts on number tokens only; for other tokens it is ignored, and signedValue then
// undoes its reading of the sign.
ZtValue ZtTokenizer::nextTokenValue(bool negate)
{
    const int token = nextToken();
    switch (token) {
    case TOKEN_END:
        return ZtValue::NULL_VALUE;
    case TOKEN_NUMBER: {
        // The sign is put into m_number itself, not just the result, because eNotation takes both
        // mantissa and exponent from there.
        if (negate)
            m_number = -m_number;
        if (m_tokenText.isEmpty())
            return plainNumber(m_number, m_hasFraction);
        if (m_tokenText.charAt(0) == u'%')
            return ZtValue(toFloat(m_number), ZtUNIT_PERCENT);
        // The length read from the text: lower-casing may change it.
        const int32_t length = m_tokenText.length();
        // lowerAscii changes m_tokenText in place, so "PX" and "px" find the same unit.
        ZtUnitType unit = lowerAscii(m_tokenText) ? lookupUnit(m_tokenText) : ZtUNIT_NONE;
        if (unit != ZtUNIT_NONE)
            return ZtValue(toFloat(m_number), unit);
        // Not a unit: the text goes back to be read as the next token.
        m_cur = (m_cur - m_start >= length) ? m_cur - length : m_start;
        m_tokenText.remove();
        return plainNumber(m_number, m_hasFraction);
    }
    case TOKEN_NAME:
        return ZtValue(ZtName(m_tokenText));
    case TOKEN_STRING:
        return ZtValue(m_tokenText, ZtUNIT_QUOTED);
    case TOKEN_COLOR:
        return ZtValue(ZtColor(static_cast<unsigned>(m_number)));
    case TOKEN_COLOR_ALPHA: {
        // The low eight bits are the alpha and the bits above them the colour: 0x11223380 splits
        // into 0x112233 and 0x80, an alpha of 128 / 255, about 0.5.
        unsigned v = static_cast<unsigned>(m_number);
        ZtColor color(v >> 8);
        color.setAlpha(static_cast<float>(v & 0xFFu) / 255.0f);
        return ZtValue(color);
    }
    default:
        return ZtValue(token, ZtUNIT_CHAR);
    }
}

// Reads one value, joining a sign to the number right after it. fromPushedBack is set when the
// value came from a pushed-back token rather than fresh from the text; nextTokenValueSigned then
// looks for no exponent.
ZtValue ZtTokenizer::signedValue(bool& fromPushedBack)
{
    fromPushedBack = false;
    if (m_pushedBack) {
        ZtValue v = nextTokenValue();
        if (!(v.isInteger() && v.getUnit() == ZtUNIT_CHAR)) {
            fromPushedBack = true;
            return v;
        }
        // A pushed-back character is read again from the text, so that a
        // sign followed by a number becomes a signed number.
        stepBack();
    }
    skipWhite();
    // A sign counts only when a digit, or a point and a digit, follows at once: "-5" and "+.5" are
    // numbers, while "- 5" and "-a" give the sign as a character of its own.
    const UChar c = *m_cur;
    if ((c == u'+' || c == u'-')
        && (isDigitUnit(m_cur[1]) || (m_cur[1] == u'.' && isDigitUnit(m_cur[2])))) {
        const UChar* sign = m_cur;
        ++m_cur;
        ZtValue v = nextTokenValue(c == u'-');
        if (v.isNumber())
            return v;
        // No number came of it, so the sign is read again as an ordinary token.
        m_cur = sign;
    }
    return nextTokenValue();
}

ZtValue ZtTokenizer::nextTokenValueSigned()
{
    return nextTokenValueSigned(false);
}

ZtValue ZtTokenizer::nextTokenValueSigned(bool exponent)
{
    bool fromPushedBack;
    ZtValue v = signedValue(fromPushedBack);
    if (exponent && !fromPushedBack)
        eNotation(v);
    return v;
}

ZtValue ZtTokenizer::nextTokenValueExp()
{
    return nextTokenValueSigned(true);
}

// Works out the power in double, without the float rounding that the value in v has gone through.
// "1.5e3" gives the parts 1.5 and 3 and so 1500. A number must come next, as the result is built
// from m_number whatever the token was.
double ZtTokenizer::nextTokenDoubleExp()
{
    bool fromPushedBack;
    ZtValue v = signedValue(fromPushedBack);
    std::pair<double, double> parts = eNotation(v);
    if (parts.second == 0.0)
        return parts.first;
    return parts.first * std::pow(10.0, parts.second);
}

// Looks for an exponent right behind a plain number and, if there is one, replaces value by the
// combined number. The unit is that of the exponent token: in "2e3px" the exponent reads as 3px,
// so value becomes 2000px. The returned pair holds mantissa and exponent, with exponent 0 when
// none was found.
std::pair<double, double> ZtTokenizer::eNotation(ZtValue& value)
{
    // Saved first, since reading the exponent overwrites m_number.
    const double mantissa = m_number;
    if (!(value.isNumber() && value.getUnit() == ZtUNIT_NUMBER) || (*m_cur != u'E' && *m_cur != u'e'))
        return std::make_pair(mantissa, 0.0);
    const UChar* ePos = m_cur;
    ++m_cur;
    ZtValue exponent;
    bool haveExponent = false;
    if (m_pushedBack) {
        ZtValue v = nextTokenValue();
        if (v.isInteger() && v.getUnit() == ZtUNIT_CHAR) {
            stepBack();
        } else {
            exponent = v;
            haveExponent = true;
        }
    }
    if (!haveExponent) {
        skipWhite();
        const UChar c = *m_cur;
        bool done = false;
        if ((c == u'+' || c == u'-')
            && (isDigitUnit(m_cur[1]) || (m_cur[1] == u'.' && isDigitUnit(m_cur[2])))) {
            const UChar* sign = m_cur;
            ++m_cur;
            exponent = nextTokenValue(c == u'-');
            done = exponent.isNumber();
            if (!done)
                m_cur = sign;
        }
        if (!done)
            exponent = nextTokenValue();
    }
    // The letter was not an exponent. In "5each" the text after the e is no number, so m_cur
    // returns to the e, value stays 5 and "each" is left for the next token.
    if (!exponent.isNumber()) {
        m_cur = ePos;
        return std::make_pair(mantissa, 0.0);
    }
    const double e = m_number;
    value = ZtValue(toFloat(mantissa * std::pow(10.0, e)), exponent.getUnit());
    return std::make_pair(mantissa, e);
}

ZtValue ZtTokenizer::nextTokenValueFunc()
{
    return valueFunc(0);
}

// Reads on until openCount open parentheses are closed or the text ends. The caller has already
// consumed those it counts. Going by tokens means that a parenthesis inside a string token is not
// counted.
void ZtTokenizer::skipGroup(int openCount)
{
    while (openCount > 0) {
        int t = nextToken();
        if (t == TOKEN_END)
            return;
        if (t == u'(')
            ++openCount;
        else if (t == u')')
            --openCount;
    }
}

// Reads a value or a whole group. A name directly followed by a parenthesis, or a parenthesis
// alone, takes in everything up to its partner; nested groups are consumed by the recursive calls,
// so a closing parenthesis seen in the loop belongs to this level.
ZtValue ZtTokenizer::valueFunc(int depth)
{
    if (m_pushedBack && m_lastToken > 32) {
        stepBack();
        m_pushedBack = false;
    }
    ZtValue v = nextTokenValueSigned(false);
    eNotation(v);

    const UChar* open;
    if (isCharValue(v, u'(')) {
        // The parenthesis was itself the token, so m_cur is already past it; after a name it is
        // still ahead. Both branches leave open on the parenthesis and m_cur behind it.
        open = m_cur - 1;
    } else if (v.isName() && *m_cur == u'(') {
        open = m_cur;
        ++m_cur;
    } else {
        return v;
    }

    std::vector<ZtValue> args;
    bool closed = false;
    if (depth >= kMaxFunctionDepth) {
        skipGroup(1);
        closed = m_cur > open && m_lastToken == u')';
    } else {
        for (;;) {
            ZtValue arg = valueFunc(depth + 1);
            // Null means the text ended first; closed stays false and the group runs to the end of
            // the text.
            if (arg.isNull())
                break;
            if (isCharValue(arg, u')')) {
                closed = true;
                break;
            }
            args.push_back(std::move(arg));
        }
    }
    // From the opening parenthesis to just after the closing one (or to the
    // end of the text when there is none).
    const UnicodeString group(open, static_cast<int32_t>(m_cur - open));

    if (!v.isName())
        return ZtValue(group, ZtUNIT_NONE);
    UnicodeString function(ZtNameTable::getSharedNameString(v.getNameValue().getID()));
    function.append(group);
    switch (v.getNameValue().getID()) {
    case ZtNAME_url:
        return ZtValue(ZtUtil::unquoteUri(function), ZtUNIT_URI);
    case ZtNAME_rgb:
        return ZtParser::parseColor(function, false);
    case ZtNAME_format:
    case ZtNAME_local: {
        const ZtUnitType unit = v.getNameValue().getID() == ZtNAME_format ? ZtUNIT_FORMAT : ZtUNIT_LOCAL;
        // A single argument gives its own text. With none or several, the raw text between the
        // parentheses is used: "(a b)" has length 5, less one for each parenthesis, which leaves
        // the three units of "a b".
        if (args.size() == 1)
            return ZtValue(args[0].toString(), unit);
        int32_t innerLength = group.length() - 1 - (closed ? 1 : 0);
        UnicodeString inner(group, 1, innerLength > 0 ? innerLength : 0);
        inner.trim();
        return ZtValue(inner, unit);
    }
    default:
        return ZtValue(function, ZtUNIT_NONE);
    }
}

} // namespace ZtCommonNS
