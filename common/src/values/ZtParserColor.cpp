/*
 * Reads colour notations: hash colours, names, functions such as rgb() and cmyk(), and an ICC
 * colour that can follow a base colour in the SVG form. The text entry point builds a tokenizer,
 * lets the token-level parser choose a reader by function name, and accepts the result only if
 * nothing is left over. The readers share that tokenizer, so each must consume its own closing
 * parenthesis. On failure they push the last token back and return the function name, which makes
 * the text entry point see leftover input and return the source text.
 */
#include "ZtNameTable.h"
#include "ZtParser.h"
#include "ZtString.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

namespace {

bool isNumberOrPercent(const ZtValue& v)
{
    return v.isNumber() && (v.getUnit() == ZtUNIT_NUMBER || v.getUnit() == ZtUNIT_PERCENT);
}

float realOf(const ZtValue& v)
{
    return v.getRealValue(ZtUNIT_NUMBER);
}

// The separation fields are touched only when the flags say the colour is a separation. hasRGB
// records whether sRGB values were given along with it.
void setSeparationFlags(ZtColor& c, int flags, bool hasRGB)
{
    if (!(flags & ICC_SEPARATION))
        return;
    c.m_separation.hasRGB = hasRGB;
    c.m_separation.hasTint = (flags & ICC_TINT) != 0;
    c.m_separation.hasAlternate = (flags & ICC_ALTERNATE) != 0;
}

// A rejected function: the offending token goes back to the tokenizer and
// the function name is the result.
ZtValue reject(ZtTokenizer& t, const ZtValue& name)
{
    t.m_pushedBack = true;
    return name;
}

ZtValue readRgb(ZtTokenizer& t, const ZtValue& name, bool withAlpha, bool svgForm)
{
    ZtColor c;
    ZtValue r = t.nextTokenValueSigned();
    ZtValue g, b, alpha;
    // With alpha, the first value may be a colour name, as in rgba(red, 0.5). Then g and b stay
    // null and the next value read is the alpha.
    if (!(withAlpha && r.isName())) {
        t.skipSeparator(u',');
        g = t.nextTokenValueSigned();
        t.skipSeparator(u',');
        b = t.nextTokenValueSigned();
    }
    if (withAlpha) {
        t.skipSeparator(u',');
        alpha = t.nextTokenValueSigned();
    }
    // The parenthesis has to be consumed before an ICC colour is looked for, since that colour
    // stands after it, as in rgb(1,2,3) icc-color(...).
    if (t.nextToken() != u')' || !c.setRGB(r, g, b, nullptr))
        return reject(t, name);
    if (svgForm)
        c = parseIccColor(c, t);
    // Alpha is applied last, to whichever colour the ICC step returned.
    if (withAlpha) {
        if (!isNumberOrPercent(alpha))
            return reject(t, name);
        c.setAlpha(alpha.getRealValue(ZtUNIT_NUMBER));
    }
    return ZtValue(c);
}

// Accepts the ICC part with or without three sRGB values before it. A "#" as the next character
// means the colour space comes first and there are no sRGB values.
ZtValue readRgbIcc(ZtTokenizer& t, const ZtValue& name)
{
    ZtColor c;
    bool hasRGB = false;
    if (!t.scanSeparator(u'#')) {
        ZtValue rgb[3];
        for (ZtValue& v : rgb) {
            v = t.nextTokenValueSigned();
            t.skipSeparator(u',');
        }
        // All three must be numbers or percentages for the sRGB part to count. Otherwise the three
        // values are still consumed, hasRGB stays false and the colour is derived from the ICC
        // part below.
        if (isNumberOrPercent(rgb[0]) && isNumberOrPercent(rgb[1]) && isNumberOrPercent(rgb[2])) {
            if (!c.setRGB(rgb[0], rgb[1], rgb[2], nullptr))
                return reject(t, name);
            hasRGB = true;
        }
    }
    int flags = parseIccParameter(c, t);
    if (flags == 0)
        return reject(t, name);
    if (hasRGB) {
        setSeparationFlags(c, flags, true);
        return ZtValue(c);
    }
    // Without sRGB values the word comes from the device colour.
    switch (c.m_space) {
    case ZtNAME_HASH_CMYK:
        c = ZtColor(c.m_cmyk.c, c.m_cmyk.m, c.m_cmyk.y, c.m_cmyk.k);
        break;
    case ZtNAME_HASH_GRAYSCALE:
        c = ZtColor(c.m_gray.level);
        break;
    case ZtNAME_HASH_SEPARATION:
        // The alternate CMYK values are the only ones here from which an RGB colour can be
        // computed, so they are used only when present.
        if (c.m_separation.hasAlternate)
            c.m_rgb = ZtColor::cmyk2rgb(c.m_separation.c, c.m_separation.m, c.m_separation.y, c.m_separation.k);
        break;
    default:
        break;
    }
    // Comes after the switch because the assignments to c there replace the whole colour.
    setSeparationFlags(c, flags, false);
    return ZtValue(c);
}

// Three (hsl) or four (cmyk) values and, with withAlpha, one more.
ZtValue readComponents(ZtTokenizer& t, const ZtValue& name, int count, bool withAlpha, bool hsl)
{
    ZtValue v[4];
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            t.skipSeparator(u',');
        v[i] = t.nextTokenValueSigned();
    }
    ZtValue alpha;
    if (withAlpha) {
        t.skipSeparator(u',');
        alpha = t.nextTokenValueSigned();
    }
    if (t.nextToken() != u')')
        return reject(t, name);
    ZtColor c;
    // A null pointer tells the setters that the notation has no alpha, as distinct from an alpha
    // value that could not be read.
    const ZtValue* a = withAlpha ? &alpha : nullptr;
    bool ok = hsl ? c.setHSL(v[0], v[1], v[2], a) : c.setCMYK(v[0], v[1], v[2], v[3], a);
    if (!ok)
        return reject(t, name);
    return ZtValue(c);
}

} // namespace

ZtValue ZtParser::parseColor(const UnicodeString& text, bool svgForm)
{
    const UnicodeString& source = text.isBogus() ? static_cast<const UnicodeString&>(ZtEmptyString::EMPTY_VALUE) : text;
    ZtTokenizer t(source, ZtTokenizer::TOKENIZER_GENERIC);
    ZtValue v = parseColor(t, svgForm);
    // A function rejected at the end of the text leaves the end itself
    // pushed back: that is trailing input too, not a lone name.
    const bool rejectedAtEnd = t.m_pushedBack && t.m_lastToken == ZtTokenizer::TOKEN_END;
    // A rejected function is caught here: "foo(1)" pushes "(" back, nextToken returns it, and
    // since it is not TOKEN_END the source text is returned.
    if (!v.isNull() && !rejectedAtEnd && t.nextToken() == ZtTokenizer::TOKEN_END)
        return v;
    return ZtValue(source, ZtUNIT_NONE);
}

// Reads one colour, number, string or name from t and leaves the check for trailing input to the
// caller. A rejected function yields its name with a token pushed back; a token that cannot start
// a colour yields the null value.
ZtValue ZtParser::parseColor(ZtTokenizer& t, bool svgForm)
{
    ZtValue v = t.nextTokenValueSigned();
    if (v.isNull())
        return v;
    switch (t.m_lastToken) {
    case ZtTokenizer::TOKEN_COLOR:
    case ZtTokenizer::TOKEN_COLOR_ALPHA:
        if (svgForm)
            return ZtValue(parseIccColor(v.getColorValue(), t));
        return v;
    case ZtTokenizer::TOKEN_NUMBER:
    case ZtTokenizer::TOKEN_STRING:
        return v;
    case ZtTokenizer::TOKEN_NAME:
        break;
    default:
        return ZtValue::NULL_VALUE;
    }
    // One token of lookahead separates a lone name from a function. TOKEN_END needs no push-back,
    // because the tokenizer stays on the terminator and reports the end again.
    int next = t.nextToken();
    if (next == ZtTokenizer::TOKEN_END)
        return v;
    if (next != u'(') {
        t.m_pushedBack = true;
        if (!svgForm)
            return v;
        // In the SVG form a colour name may carry an ICC colour after it, so the name is resolved
        // to a colour first. A name that is not a colour is returned as it is.
        ZtColor c(v.getNameValue());
        if (c.isInvalid())
            return v;
        return ZtValue(parseIccColor(c, t));
    }
    switch (v.getNameValue().getID()) {
    case ZtNAME_rgb:
        return readRgb(t, v, false, svgForm);
    case ZtNAME_rgba:
        return readRgb(t, v, true, svgForm);
    case ZtNAME_rgb_icc:
        return readRgbIcc(t, v);
    case ZtNAME_icc_color: {
        if (!svgForm)
            return reject(t, v);
        ZtColor c;
        int flags = parseIccParameter(c, t);
        if (flags == 0)
            return reject(t, v);
        setSeparationFlags(c, flags, false);
        return ZtValue(c);
    }
    case ZtNAME_cmyk:
    case ZtNAME_device_cmyk:
        return readComponents(t, v, 4, false, false);
    case ZtNAME_cmyka:
        return readComponents(t, v, 4, true, false);
    case ZtNAME_hsl:
        return readComponents(t, v, 3, false, true);
    case ZtNAME_hsla:
        return readComponents(t, v, 3, true, true);
    default:
        return reject(t, v);
    }
}

// Looks for icc-color(...) behind a base colour and combines the two. Whenever the notation is
// absent or malformed, base is returned unchanged. The flags are set with hasRGB true because base
// supplies the sRGB values.
ZtColor parseIccColor(const ZtColor& base, ZtTokenizer& t)
{
    ZtValue v = t.nextTokenValueSigned();
    if (v.isNull() || t.m_lastToken != ZtTokenizer::TOKEN_NAME)
        return base;
    if (t.nextToken() != u'(' || v.getNameValue().getID() != ZtNAME_icc_color)
        return base;
    ZtColor c(base);
    int flags = parseIccParameter(c, t);
    if (flags == 0)
        return base;
    setSeparationFlags(c, flags, true);
    return c;
}

// Reads the colour space and its values up to the closing parenthesis. Returns 0 on failure, with
// color untouched, or ICC_OK combined with flags that tell which separation parts were given.
int parseIccParameter(ZtColor& color, ZtTokenizer& t)
{
    t.skipSeparator(u',');
    // The "#" is taken off on its own so that the word after it can be read as a token, and is
    // then put back in front: "#CMYK" is read as "#" and "CMYK" and joined again for the lookup.
    const bool hash = t.skipSeparator(u'#');
    UnicodeString space = t.nextTokenValue().toString();
    if (hash)
        space.insert(0, static_cast<UChar>(u'#'));

    // Six slots fit the longest form, a separation with name, tint and four CMYK values. Slots not
    // reached stay null, and a seventh value makes the check for the closing parenthesis fail.
    ZtValue values[6];
    for (ZtValue& value : values) {
        t.skipSeparator(u',');
        int next = t.nextToken();
        // The token was only peeked at. Pushing it back lets it be read again as a value, or as
        // the parenthesis that is checked after the loop.
        t.m_pushedBack = true;
        if (next == u')')
            break;
        value = t.nextTokenValueSigned();
    }
    // The notation must close and end the text.
    if (t.nextToken() != u')' || t.nextToken() != ZtTokenizer::TOKEN_END)
        return 0;

    // The root locale keeps the lookup independent of the user's language; under Turkish rules "i"
    // would not become a plain "I".
    space.toUpper(Locale::getRoot());
    UnicodeString separationName;
    const ZtValue* tint;
    switch (ZtNameTable::getBuiltinNameEnum(space)) {
    case ZtNAME_HASH_GRAYSCALE:
        if (!isNumberOrPercent(values[0]))
            return 0;
        color = ZtColor(color, realOf(values[0]));
        return ICC_OK;
    case ZtNAME_HASH_CMYK:
        for (int i = 0; i < 4; ++i)
            if (!isNumberOrPercent(values[i]))
                return 0;
        color = ZtColor(color, realOf(values[0]), realOf(values[1]), realOf(values[2]), realOf(values[3]));
        return ICC_OK;
    case ZtNAME_HASH_SEPARATION:
        separationName = values[0].toString();
        tint = &values[1];
        break;
    // A registration colour has no name, so its tint sits one slot earlier than that of a
    // separation and separationName stays empty.
    case ZtNAME_HASH_REGISTRATION:
        tint = &values[0];
        break;
    default:
        return 0;
    }
    // A separation without a usable tint gets the full tint 1.0, and ICC_TINT is left out so that
    // callers can tell it from a given one.
    if (!isNumberOrPercent(*tint)) {
        color = ZtColor(color, separationName, 1.0f);
        return ICC_OK | ICC_SEPARATION;
    }
    // The four alternates follow the tint. In the separation case they are values[2] to values[5],
    // which just fits the array.
    const ZtValue* cmyk = tint + 1;
    if (isNumberOrPercent(cmyk[0]) && isNumberOrPercent(cmyk[1]) && isNumberOrPercent(cmyk[2])
        && isNumberOrPercent(cmyk[3])) {
        color = ZtColor(color, separationName, realOf(*tint), realOf(cmyk[0]), realOf(cmyk[1]), realOf(cmyk[2]),
                        realOf(cmyk[3]));
        return ICC_OK | ICC_SEPARATION | ICC_TINT | ICC_ALTERNATE;
    }
    // With fewer than four usable alternates, none is used and only the tint is reported.
    color = ZtColor(color, separationName, realOf(*tint));
    return ICC_OK | ICC_SEPARATION | ICC_TINT;
}

namespace ZtValueInternal {

ZtColor parseColorText(const UnicodeString& text, bool svgForm)
{
    ZtValue v = ZtParser::parseColor(text, false);
    if (v.getUnit() == ZtUNIT_COLOR)
        return v.getColorValue();
    return ZtColor(svgForm ? ZtColor::RGB_INVALID : ZtColor::RGB_TRANSPARENT);
}

} // namespace ZtValueInternal

} // namespace ZtCommonNS
