/*
 * Converts between ZtColor and ZtValue. A colour without a space or alpha is stored as an integer
 * with the unit ZtUNIT_COLOR; any other becomes a map that holds the sRGB word unnamed and one
 * member, named after the space, with the details. The ZtValue constructor writes this layout and
 * compoundColor reads it, so member names, flag bits and their meaning must change in both
 * together. Reading starts in getColorValue and goes through colorOf, which also accepts names and
 * text.
 */
#include <cfloat>

#include "ZtColor.h"
#include "ZtNameTable.h"
#include "ZtValue.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

namespace {

// Flags are stored as the names true and false, which compoundColor reads back with isTrue().
ZtValue flagValue(bool flag)
{
    return ZtValue(ZtName(flag ? ZtNAME_true : ZtNAME_false));
}

void setMember(ZtValue& inner, ZtNameEnum name, const ZtValue& value)
{
    inner.setNamedItem(ZtName(name), value);
}

// An opaque colour gets no alpha member at all. compoundColor takes the missing member as its sign
// to leave the alpha alone.
void setAlphaMember(ZtValue& inner, const ZtColor& c)
{
    if (c.hasAlpha())
        setMember(inner, ZtNAME_alpha, ZtValue(c.m_alpha, ZtUNIT_NUMBER));
}

// Also used for the four components of an ICC colour and for the alternate inks of a separation.
// The ink names then serve only as four slots, which must be read back in the same order.
void setCmykMembers(ZtValue& inner, float c, float m, float y, float k)
{
    setMember(inner, ZtNAME_cyan, ZtValue(c, ZtUNIT_NUMBER));
    setMember(inner, ZtNAME_magenta, ZtValue(m, ZtUNIT_NUMBER));
    setMember(inner, ZtNAME_yellow, ZtValue(y, ZtUNIT_NUMBER));
    setMember(inner, ZtNAME_black, ZtValue(k, ZtUNIT_NUMBER));
}

float realMember(const ZtValue& inner, ZtNameEnum name)
{
    return inner.getNamedItem(ZtName(name)).getRealValue(ZtUNIT_NONE);
}

// The result for a value that is no colour: SVG callers get the invalid marker, which they can
// tell from a real colour, and others get transparent.
ZtColor noColor(bool svgForm)
{
    return ZtColor(svgForm ? ZtColor::RGB_INVALID : ZtColor::RGB_TRANSPARENT);
}

// Declared ahead because compoundColor and colorOf call each other: the unnamed member of a
// compound is itself a value to be converted.
ZtColor colorOf(const ZtValue& v, bool svgForm, int depth);

// The colour of a compound colour value: the unnamed member is the sRGB
// word, the member with the lowest other id names the space.
ZtColor compoundColor(const ZtValue& v, bool svgForm, int depth)
{
    const ZtNamedValueMap* map = v.getNamedValueMap();
    // svgForm is passed as false on purpose, so that a failure comes back as RGB_TRANSPARENT and
    // the one test below catches it. The caller's own form is then used for the result. The depth
    // grows by one so that nested compounds reach the limit in colorOf.
    ZtColor base = colorOf(map->getNamedItem(ZtName(0)), false, depth + 1);
    if (base.m_rgb == ZtColor::RGB_TRANSPARENT)
        return noColor(svgForm);
    ZtNameEnum space = 0;
    ZtValue inner;
    // The first entry with a non-zero id is taken and the rest are ignored, so this depends on
    // entries() running in ascending id order.
    for (const auto& entry : map->entries()) {
        if (entry.first != 0) {
            space = entry.first;
            inner = entry.second;
            break;
        }
    }
    ZtColor c(base);
    switch (space) {
    case ZtNAME_HASH_HASH_RGBA:
        // The constructor stored the word as an int, and the cast back to unsigned restores the
        // same bits.
        c = ZtColor(static_cast<unsigned>(inner.getNamedItem(ZtName(0)).getIntegerValue()));
        break;
    case ZtNAME_HASH_HSL:
        c.setHSL(realMember(inner, ZtNAME_hue), realMember(inner, ZtNAME_saturation),
                 realMember(inner, ZtNAME_lightness));
        break;
    case ZtNAME_HASH_GRAYSCALE: {
        float level = realMember(inner, 0);
        // The rgb flag picks the constructor: with it the stored sRGB word is kept beside the
        // level, without it the colour is built from the level alone. CMYK below follows the same
        // rule.
        if (inner.getNamedItem(ZtName(ZtNAME_rgb)).isTrue())
            c = ZtColor(base, level);
        else
            c = ZtColor(level);
        break;
    }
    case ZtNAME_HASH_CMYK: {
        float cy = realMember(inner, ZtNAME_cyan), ma = realMember(inner, ZtNAME_magenta);
        float ye = realMember(inner, ZtNAME_yellow), bk = realMember(inner, ZtNAME_black);
        if (inner.getNamedItem(ZtName(ZtNAME_rgb)).isTrue())
            c = ZtColor(base, cy, ma, ye, bk);
        else
            c = ZtColor(cy, ma, ye, bk);
        break;
    }
    case ZtNAME_HASH_SEPARATION: {
        c = ZtColor(base, inner.getNamedItem(ZtName(ZtNAME_name)).toString(), realMember(inner, ZtNAME_value),
                    realMember(inner, ZtNAME_cyan), realMember(inner, ZtNAME_magenta),
                    realMember(inner, ZtNAME_yellow), realMember(inner, ZtNAME_black));
        // The constructor call above passes every component whether or not it was given, so the
        // three flags must be set afterwards. The bits are 1 for RGB, 2 for tint and 4 for
        // alternate: a value of 3 means RGB and tint but no alternate inks.
        int flags = inner.getNamedItem(ZtName(ZtNAME_HASH_SEPARATION)).getIntegerValue();
        c.m_separation.hasRGB = (flags & 1) != 0;
        c.m_separation.hasTint = (flags & 2) != 0;
        c.m_separation.hasAlternate = (flags & 4) != 0;
        break;
    }
    case ZtNAME_icc_color:
        c = ZtColor(base, inner.getNamedItem(ZtName(ZtNAME_name)).toString(), realMember(inner, ZtNAME_cyan),
                    realMember(inner, ZtNAME_magenta), realMember(inner, ZtNAME_yellow),
                    realMember(inner, ZtNAME_black));
        break;
    default:
        break;
    }
    // Must come after the switch, since most cases replace c as a whole and would discard an alpha
    // set earlier.
    ZtValue alpha = inner.getNamedItem(ZtName(ZtNAME_alpha));
    if (!alpha.isNull())
        c.setAlpha(alpha.getRealValue(ZtUNIT_NONE));
    return c;
}

ZtColor colorOf(const ZtValue& v, bool svgForm, int depth)
{
    // Bounds the recursion through compoundColor, so a deeply nested value ends as no colour
    // instead of using up the stack.
    if (depth >= ZtValueInternal::kMaxDepth)
        return noColor(svgForm);
    switch (v.getUnit()) {
    case ZtUNIT_NAME: {
        ZtColor c(v.getNameValue());
        if (!c.isInvalid())
            return c;
        return noColor(svgForm);
    }
    case ZtUNIT_COLOR:
        // Keeps the low 32 bits of the stored integer. The full word is needed, not just 24 bits,
        // so that a special value of m_rgb comes back unchanged.
        if (v.isInteger())
            return ZtColor(static_cast<unsigned>(static_cast<uint64_t>(v.getInt64Value()) & 0xFFFFFFFFu));
        if (v.getNamedValueMap())
            return compoundColor(v, svgForm, depth);
        return noColor(svgForm);
    default:
        // Values of any other unit are read as colour text.
        return ZtValueInternal::parseColorText(v.getStringValue(), svgForm);
    }
}

} // namespace

// Starts as a plain integer colour, which is already complete for a colour without space and
// alpha. The other cases fill inner and then attach it under the name of the space.
ZtValue::ZtValue(const ZtColor& color) : m_tag(tagOf(KIND_INTEGER, ZtUNIT_COLOR))
{
    m_payload.i = static_cast<int64_t>(color.m_rgb);
    ZtValue inner;
    ZtNameEnum member = 0;
    switch (color.m_space) {
    case ZtNAME_HASH_CMYK:
        member = ZtNAME_HASH_CMYK;
        setCmykMembers(inner, color.m_cmyk.c, color.m_cmyk.m, color.m_cmyk.y, color.m_cmyk.k);
        setAlphaMember(inner, color);
        setMember(inner, ZtNAME_rgb, flagValue(color.m_cmyk.hasRGB));
        break;
    case ZtNAME_HASH_GRAYSCALE:
        member = ZtNAME_HASH_GRAYSCALE;
        setMember(inner, 0, ZtValue(color.m_gray.level, ZtUNIT_NUMBER));
        setAlphaMember(inner, color);
        setMember(inner, ZtNAME_rgb, flagValue(color.m_gray.hasRGB));
        break;
    case ZtNAME_HASH_SEPARATION: {
        member = ZtNAME_HASH_SEPARATION;
        const ZtColor::Separation& s = color.m_separation;
        setMember(inner, ZtNAME_name, ZtValue(color.m_name));
        setMember(inner, ZtNAME_value, ZtValue(s.tint, ZtUNIT_NUMBER));
        setCmykMembers(inner, s.c, s.m, s.y, s.k);
        // Packs the three flags into one number: RGB and alternate without tint give 1 + 4 = 5.
        // compoundColor unpacks the same bits.
        int flags = (s.hasRGB ? 1 : 0) | (s.hasTint ? 2 : 0) | (s.hasAlternate ? 4 : 0);
        setMember(inner, ZtNAME_HASH_SEPARATION, ZtValue(flags, ZtUNIT_NUMBER));
        setAlphaMember(inner, color);
        break;
    }
    case ZtNAME_icc_color:
        member = ZtNAME_icc_color;
        setMember(inner, ZtNAME_name, ZtValue(ZtName(color.m_name)));
        setCmykMembers(inner, color.m_icc.x1, color.m_icc.x2, color.m_icc.x3, color.m_icc.x4);
        setAlphaMember(inner, color);
        break;
    case ZtNAME_HASH_HSL:
        member = ZtNAME_HASH_HSL;
        setMember(inner, ZtNAME_hue, ZtValue(color.m_hsl.h, ZtUNIT_NUMBER));
        setMember(inner, ZtNAME_saturation, ZtValue(color.m_hsl.s, ZtUNIT_NUMBER));
        setMember(inner, ZtNAME_lightness, ZtValue(color.m_hsl.l, ZtUNIT_NUMBER));
        setAlphaMember(inner, color);
        break;
    default:
        // Without a space, only alpha calls for a compound. Returning here keeps the common opaque
        // colour a simple integer with no map.
        if (!color.hasAlpha())
            return;
        member = ZtNAME_HASH_HASH_RGBA;
        setMember(inner, 0, ZtValue(static_cast<int>(color.m_rgb), ZtUNIT_NUMBER));
        setAlphaMember(inner, color);
        break;
    }
    setNamedItem(ZtName(member), inner);
    // Set again after the member is attached, because colorOf chooses its path by the unit and
    // must find ZtUNIT_COLOR to reach compoundColor.
    setUnit(ZtUNIT_COLOR);
}

ZtColor ZtValue::getColorValue() const
{
    // With svgForm false, a value that is no colour gives transparent, not the invalid marker.
    return colorOf(*this, false, 0);
}

ZtColor ZtValue::getColorValue(bool svgForm) const
{
    return colorOf(*this, svgForm, 0);
}

} // namespace ZtCommonNS
