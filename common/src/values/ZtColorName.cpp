/*
 * Turns colour keywords into ZtColor values and ZtColor values back into text. On the way in, a
 * name id is looked up among a few special ids and then in two tables searched by binary search,
 * so both tables must stay in ascending id order. On the way out, getColorName finds a keyword for
 * a colour, and toString picks a notation from the sentinel values in m_rgb, the colour space in
 * m_space, the alpha and the two form flags. The sentinel values are tested first in both, because
 * they mark special colours and are not sRGB words to be printed as hex.
 */
#include <algorithm>
#include <cfloat>

#include "ZtColor.h"
#include "ZtNameTable.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// One row of the keyword table, used in both directions: lookupKeyword searches by id,
// getColorName scans by rgb. Where two rows share a value, only one may be preferred, or the row
// order would decide the spelling. For 0x00FFFF, "aqua" is false and "cyan" is true, so the colour
// is written as "cyan".
struct NamedColor {
    ZtNameEnum id;
    unsigned rgb;
    // The keyword that a colour of this value is written as; false for the
    // second spelling of a synonym pair and for "rebeccapurple".
    bool preferred;
};

// The named colours of CSS Color Level 4 with their sRGB values, in
// ascending name id.
const NamedColor kNamedColors[] = {
    {ZtNAME_aliceblue, 0xF0F8FFu, true},
    {ZtNAME_antiquewhite, 0xFAEBD7u, true},
    {ZtNAME_aqua, 0x00FFFFu, false},
    {ZtNAME_aquamarine, 0x7FFFD4u, true},
    {ZtNAME_azure, 0xF0FFFFu, true},
    {ZtNAME_beige, 0xF5F5DCu, true},
    {ZtNAME_bisque, 0xFFE4C4u, true},
    {ZtNAME_black, 0x000000u, true},
    {ZtNAME_blanchedalmond, 0xFFEBCDu, true},
    {ZtNAME_blue, 0x0000FFu, true},
    {ZtNAME_blueviolet, 0x8A2BE2u, true},
    {ZtNAME_brown, 0xA52A2Au, true},
    {ZtNAME_burlywood, 0xDEB887u, true},
    {ZtNAME_cadetblue, 0x5F9EA0u, true},
    {ZtNAME_chartreuse, 0x7FFF00u, true},
    {ZtNAME_chocolate, 0xD2691Eu, true},
    {ZtNAME_coral, 0xFF7F50u, true},
    {ZtNAME_cornflowerblue, 0x6495EDu, true},
    {ZtNAME_cornsilk, 0xFFF8DCu, true},
    {ZtNAME_crimson, 0xDC143Cu, true},
    {ZtNAME_cyan, 0x00FFFFu, true},
    {ZtNAME_darkblue, 0x00008Bu, true},
    {ZtNAME_darkcyan, 0x008B8Bu, true},
    {ZtNAME_darkgoldenrod, 0xB8860Bu, true},
    {ZtNAME_darkgray, 0xA9A9A9u, true},
    {ZtNAME_darkgreen, 0x006400u, true},
    {ZtNAME_darkgrey, 0xA9A9A9u, false},
    {ZtNAME_darkkhaki, 0xBDB76Bu, true},
    {ZtNAME_darkmagenta, 0x8B008Bu, true},
    {ZtNAME_darkolivegreen, 0x556B2Fu, true},
    {ZtNAME_darkorange, 0xFF8C00u, true},
    {ZtNAME_darkorchid, 0x9932CCu, true},
    {ZtNAME_darkred, 0x8B0000u, true},
    {ZtNAME_darksalmon, 0xE9967Au, true},
    {ZtNAME_darkseagreen, 0x8FBC8Fu, true},
    {ZtNAME_darkslateblue, 0x483D8Bu, true},
    {ZtNAME_darkslategray, 0x2F4F4Fu, true},
    {ZtNAME_darkslategrey, 0x2F4F4Fu, false},
    {ZtNAME_darkturquoise, 0x00CED1u, true},
    {ZtNAME_darkviolet, 0x9400D3u, true},
    {ZtNAME_deeppink, 0xFF1493u, true},
    {ZtNAME_deepskyblue, 0x00BFFFu, true},
    {ZtNAME_dimgray, 0x696969u, true},
    {ZtNAME_dimgrey, 0x696969u, false},
    {ZtNAME_dodgerblue, 0x1E90FFu, true},
    {ZtNAME_firebrick, 0xB22222u, true},
    {ZtNAME_floralwhite, 0xFFFAF0u, true},
    {ZtNAME_forestgreen, 0x228B22u, true},
    {ZtNAME_fuchsia, 0xFF00FFu, false},
    {ZtNAME_gainsboro, 0xDCDCDCu, true},
    {ZtNAME_ghostwhite, 0xF8F8FFu, true},
    {ZtNAME_gold, 0xFFD700u, true},
    {ZtNAME_goldenrod, 0xDAA520u, true},
    {ZtNAME_gray, 0x808080u, true},
    {ZtNAME_green, 0x008000u, true},
    {ZtNAME_greenyellow, 0xADFF2Fu, true},
    {ZtNAME_grey, 0x808080u, false},
    {ZtNAME_honeydew, 0xF0FFF0u, true},
    {ZtNAME_hotpink, 0xFF69B4u, true},
    {ZtNAME_indianred, 0xCD5C5Cu, true},
    {ZtNAME_indigo, 0x4B0082u, true},
    {ZtNAME_ivory, 0xFFFFF0u, true},
    {ZtNAME_khaki, 0xF0E68Cu, true},
    {ZtNAME_lavender, 0xE6E6FAu, true},
    {ZtNAME_lavenderblush, 0xFFF0F5u, true},
    {ZtNAME_lawngreen, 0x7CFC00u, true},
    {ZtNAME_lemonchiffon, 0xFFFACDu, true},
    {ZtNAME_lightblue, 0xADD8E6u, true},
    {ZtNAME_lightcoral, 0xF08080u, true},
    {ZtNAME_lightcyan, 0xE0FFFFu, true},
    {ZtNAME_lightgoldenrodyellow, 0xFAFAD2u, true},
    {ZtNAME_lightgray, 0xD3D3D3u, true},
    {ZtNAME_lightgreen, 0x90EE90u, true},
    {ZtNAME_lightgrey, 0xD3D3D3u, false},
    {ZtNAME_lightpink, 0xFFB6C1u, true},
    {ZtNAME_lightsalmon, 0xFFA07Au, true},
    {ZtNAME_lightseagreen, 0x20B2AAu, true},
    {ZtNAME_lightskyblue, 0x87CEFAu, true},
    {ZtNAME_lightslategray, 0x778899u, true},
    {ZtNAME_lightslategrey, 0x778899u, false},
    {ZtNAME_lightsteelblue, 0xB0C4DEu, true},
    {ZtNAME_lightyellow, 0xFFFFE0u, true},
    {ZtNAME_lime, 0x00FF00u, true},
    {ZtNAME_limegreen, 0x32CD32u, true},
    {ZtNAME_linen, 0xFAF0E6u, true},
    {ZtNAME_magenta, 0xFF00FFu, true},
    {ZtNAME_maroon, 0x800000u, true},
    {ZtNAME_mediumaquamarine, 0x66CDAAu, true},
    {ZtNAME_mediumblue, 0x0000CDu, true},
    {ZtNAME_mediumorchid, 0xBA55D3u, true},
    {ZtNAME_mediumpurple, 0x9370DBu, true},
    {ZtNAME_mediumseagreen, 0x3CB371u, true},
    {ZtNAME_mediumslateblue, 0x7B68EEu, true},
    {ZtNAME_mediumspringgreen, 0x00FA9Au, true},
    {ZtNAME_mediumturquoise, 0x48D1CCu, true},
    {ZtNAME_mediumvioletred, 0xC71585u, true},
    {ZtNAME_midnightblue, 0x191970u, true},
    {ZtNAME_mintcream, 0xF5FFFAu, true},
    {ZtNAME_mistyrose, 0xFFE4E1u, true},
    {ZtNAME_moccasin, 0xFFE4B5u, true},
    {ZtNAME_navajowhite, 0xFFDEADu, true},
    {ZtNAME_navy, 0x000080u, true},
    {ZtNAME_oldlace, 0xFDF5E6u, true},
    {ZtNAME_olive, 0x808000u, true},
    {ZtNAME_olivedrab, 0x6B8E23u, true},
    {ZtNAME_orange, 0xFFA500u, true},
    {ZtNAME_orangered, 0xFF4500u, true},
    {ZtNAME_orchid, 0xDA70D6u, true},
    {ZtNAME_palegoldenrod, 0xEEE8AAu, true},
    {ZtNAME_palegreen, 0x98FB98u, true},
    {ZtNAME_paleturquoise, 0xAFEEEEu, true},
    {ZtNAME_palevioletred, 0xDB7093u, true},
    {ZtNAME_papayawhip, 0xFFEFD5u, true},
    {ZtNAME_peachpuff, 0xFFDAB9u, true},
    {ZtNAME_peru, 0xCD853Fu, true},
    {ZtNAME_pink, 0xFFC0CBu, true},
    {ZtNAME_plum, 0xDDA0DDu, true},
    {ZtNAME_powderblue, 0xB0E0E6u, true},
    {ZtNAME_purple, 0x800080u, true},
    {ZtNAME_red, 0xFF0000u, true},
    {ZtNAME_rosybrown, 0xBC8F8Fu, true},
    {ZtNAME_royalblue, 0x4169E1u, true},
    {ZtNAME_saddlebrown, 0x8B4513u, true},
    {ZtNAME_salmon, 0xFA8072u, true},
    {ZtNAME_sandybrown, 0xF4A460u, true},
    {ZtNAME_seagreen, 0x2E8B57u, true},
    {ZtNAME_seashell, 0xFFF5EEu, true},
    {ZtNAME_sienna, 0xA0522Du, true},
    {ZtNAME_silver, 0xC0C0C0u, true},
    {ZtNAME_skyblue, 0x87CEEBu, true},
    {ZtNAME_slateblue, 0x6A5ACDu, true},
    {ZtNAME_slategray, 0x708090u, true},
    {ZtNAME_slategrey, 0x708090u, false},
    {ZtNAME_snow, 0xFFFAFAu, true},
    {ZtNAME_springgreen, 0x00FF7Fu, true},
    {ZtNAME_steelblue, 0x4682B4u, true},
    {ZtNAME_tan, 0xD2B48Cu, true},
    {ZtNAME_teal, 0x008080u, true},
    {ZtNAME_thistle, 0xD8BFD8u, true},
    {ZtNAME_tomato, 0xFF6347u, true},
    {ZtNAME_turquoise, 0x40E0D0u, true},
    {ZtNAME_violet, 0xEE82EEu, true},
    {ZtNAME_wheat, 0xF5DEB3u, true},
    {ZtNAME_white, 0xFFFFFFu, true},
    {ZtNAME_whitesmoke, 0xF5F5F5u, true},
    {ZtNAME_yellow, 0xFFFF00u, true},
    {ZtNAME_yellowgreen, 0x9ACD32u, true},
    {ZtNAME_rebeccapurple, 0x663399u, false},
};

// There is no preferred flag here because getColorName does not search this table. A system colour
// keeps just its value: "windowtext" is read as 0x000000, which is written back as "black".
struct SystemColor {
    ZtNameEnum id;
    unsigned rgb;
};

// The CSS2 system colours, fixed; in ascending name id.
const SystemColor kSystemColors[] = {
    {ZtNAME_activeborder, 0xD4D0C8u},
    {ZtNAME_activecaption, 0x0A246Au},
    {ZtNAME_appworkspace, 0x808080u},
    {ZtNAME_background, 0x3A6EA5u},
    {ZtNAME_buttonface, 0xD4D0C8u},
    {ZtNAME_buttonhighlight, 0xFFFFFFu},
    {ZtNAME_buttonshadow, 0x808080u},
    {ZtNAME_buttontext, 0x000000u},
    {ZtNAME_captiontext, 0xFFFFFFu},
    {ZtNAME_graytext, 0x808080u},
    {ZtNAME_highlight, 0x0A246Au},
    {ZtNAME_highlighttext, 0xFFFFFFu},
    {ZtNAME_inactiveborder, 0xD4D0C8u},
    {ZtNAME_inactivecaption, 0x808080u},
    {ZtNAME_infobackground, 0xFFFFE1u},
    {ZtNAME_infotext, 0x000000u},
    {ZtNAME_menu, 0xD4D0C8u},
    {ZtNAME_menutext, 0x000000u},
    {ZtNAME_scrollbar, 0xD4D0C8u},
    {ZtNAME_threeddarkshadow, 0x404040u},
    {ZtNAME_threedface, 0xD4D0C8u},
    {ZtNAME_threedhighlight, 0xFFFFFFu},
    {ZtNAME_threedlightshadow, 0xD4D0C8u},
    {ZtNAME_threedshadow, 0x808080u},
    {ZtNAME_window, 0xFFFFFFu},
    {ZtNAME_windowframe, 0x000000u},
    {ZtNAME_windowtext, 0x000000u},
    {ZtNAME_inactivecaptiontext, 0xD4D0C8u},
};

// The counts stop the build when a row is lost or added by accident. They do not check the order
// of the rows, which the binary searches in lookupKeyword depend on.
static_assert(sizeof kNamedColors / sizeof kNamedColors[0] == 148, "148 named colours");
static_assert(sizeof kSystemColors / sizeof kSystemColors[0] == 28, "28 system colours");

// The colour a keyword id stands for; false when it stands for none.
bool lookupKeyword(ZtNameEnum id, ZtColor& color)
{
    // These ids have no plain sRGB value, so they are in neither table and must be handled here.
    // On a false return color is left untouched, which lets the ZtColor constructor pass itself as
    // the target and try a second time.
    switch (id) {
    case ZtNAME_transparent:
        color = ZtColor(ZtColor::RGB_TRANSPARENT);
        return true;
    case ZtNAME_currentColor:
        color = ZtColor(ZtColor::RGB_CURRENTCOLOR);
        return true;
    case ZtNAME_invert:
        color = ZtColor(ZtColor::RGB_INVERT);
        return true;
    // Four floats build a colour from cyan, magenta, yellow and black, so this is full black ink
    // alone and not the sRGB word 0x000000. getColorName gives the same id back when isK100()
    // holds.
    case ZtNAME_k100:
        color = ZtColor(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    default:
        break;
    }
    // lower_bound gives the first row whose id is not less than the key. That may be the end or a
    // row with a larger id, so both must be ruled out before the row is used. A row out of id
    // order could make this search miss keywords that are present.
    auto named = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), id,
                                  [](const NamedColor& c, ZtNameEnum key) { return c.id < key; });
    if (named != std::end(kNamedColors) && named->id == id) {
        color = ZtColor(named->rgb);
        return true;
    }
    // The same search over the system colours, reached when the id is not a named colour. No id
    // appears in both tables, so the order of the two searches does not affect the result.
    auto sys = std::lower_bound(std::begin(kSystemColors), std::end(kSystemColors), id,
                                [](const SystemColor& c, ZtNameEnum key) { return c.id < key; });
    if (sys != std::end(kSystemColors) && sys->id == id) {
        color = ZtColor(sys->rgb);
        return true;
    }
    return false;
}

} // namespace

// Tries the id as given first, which needs no text work for a keyword in its usual spelling.
// Otherwise the text is lower-cased and tried again, so "RED" is found as "red" and becomes
// 0xFF0000. A name that fails every attempt leaves the colour as RGB_INVALID, which callers can
// test with isInvalid().
ZtColor::ZtColor(ZtName name) : ZtColor()
{
    if (lookupKeyword(name.getID(), *this))
        return;
    UnicodeString text(ZtNameTable::getSharedNameString(name.getID()));
    UnicodeString lower(text);
    // The root locale keeps the keywords' ASCII letters ASCII whatever the
    // host's default locale is.
    lower.toLower(Locale::getRoot());
    // Set before the second attempt so that a failure there leaves the invalid marker in place,
    // while a success overwrites the whole object.
    m_rgb = RGB_INVALID;
    // Every keyword is builtin: looking the lower-cased text up among the
    // builtin names finds it without interning unknown spellings.
    if (lower != text && lookupKeyword(ZtNameTable::getBuiltinNameEnum(lower), *this))
        return;
    // The keyword is spelled "currentColor" with a capital C, so its lower-cased form is not the
    // builtin spelling and needs its own comparison. This accepts "currentcolor" and
    // "CURRENTCOLOR" alike.
    if (lower == UnicodeString("currentcolor", -1, US_INV))
        m_rgb = RGB_CURRENTCOLOR;
}

// Compares without regard to case, so "All" and "ALL" count as well as "all". toString uses the
// answer to write #REGISTRATION in place of a quoted separation name.
bool ZtColor::isRegistrationName() const
{
    UnicodeString lower(m_name);
    lower.toLower(Locale::getRoot());
    return lower == UnicodeString("all", -1, US_INV);
}

// Gives the keyword that stands for this colour exactly, or an empty name when there is none.
// toString relies on the empty name to fall back to hex, so a colour that a keyword would misstate
// must not get one.
ZtName ZtColor::getColorName() const
{
    switch (m_rgb) {
    case RGB_TRANSPARENT:
        return ZtName(ZtNAME_transparent);
    case RGB_INVERT:
        return ZtName(ZtNAME_invert);
    case RGB_CURRENTCOLOR:
        return ZtName(ZtNAME_currentColor);
    default:
        break;
    }
    // The keywords in the table have no alpha, so naming a translucent colour would lose its
    // alpha. The sentinels were handled above and are not affected by this test.
    if (hasAlpha())
        return ZtName();
    // A table keyword stands for a plain sRGB word, so a colour with its own space or with
    // m_exact.exact set cannot be named by one. The one exception is the black that lookupKeyword
    // builds for ZtNAME_k100.
    if (m_space != 0 || m_exact.exact)
        return isK100() ? ZtName(ZtNAME_k100) : ZtName();
    // The table is ordered by id and not by value, so this has to be a linear scan. A row that
    // matches but is not preferred is passed over: 0x808080 gives "gray", and 0x663399 finds no
    // preferred row and ends with the empty name.
    for (const NamedColor& c : kNamedColors)
        if (c.rgb == m_rgb && c.preferred)
            return ZtName(c.id);
    return ZtName();
}

namespace {

// Widening a float exposes its rounding error, as 0.1f becomes about 0.10000000149. The six
// significant digits of the "%g" form hide it again, so the text is "0.1".
UnicodeString num(float x)
{
    return ZtUtil::toString(static_cast<double>(x));
}

// Writes the red, green and blue bytes in decimal, separated by commas and with none at either
// end. For 0xFF8000 the shifts by 16, 8 and 0 give "255,128,0". The masks drop whatever lies above
// the low 24 bits.
UnicodeString channels(unsigned rgb)
{
    UnicodeString text = ZtUtil::toString(static_cast<int>((rgb >> 16) & 0xFFu));
    text.append(static_cast<UChar>(u','));
    text.append(ZtUtil::toString(static_cast<int>((rgb >> 8) & 0xFFu)));
    text.append(static_cast<UChar>(u','));
    text.append(ZtUtil::toString(static_cast<int>(rgb & 0xFFu)));
    return text;
}

// ",x1,x2,..." of the given floats.
UnicodeString list(std::initializer_list<float> values)
{
    // Each value brings its own leading comma, so the result can be appended straight after an
    // earlier argument, and an empty list adds nothing. Right after an opening parenthesis the
    // first value must be written with num() instead.
    UnicodeString text;
    for (float v : values) {
        text.append(static_cast<UChar>(u','));
        text.append(num(v));
    }
    return text;
}

} // namespace

UnicodeString ZtColor::toString(bool svgForm) const
{
    // With withIcc false, the SVG form ends at the keyword or hex result, so the icc-color(...)
    // notations are reached only through the two-argument overload.
    return toString(svgForm, false);
}

UnicodeString ZtColor::toString(bool svgForm, bool withIcc) const
{
    // Numbers are written by ZtUtil::toString(double), which gives the "%g"
    // form with a decimal point whatever the process locale; names go into
    // the text as they are, however long and whatever their characters.
    switch (m_rgb) {
    case RGB_TRANSPARENT:
        return UnicodeString("transparent", -1, US_INV);
    case RGB_INVERT:
        return UnicodeString("invert", -1, US_INV);
    case RGB_CURRENTCOLOR:
        return UnicodeString("currentColor", -1, US_INV);
    default:
        break;
    }
    // Only a colour without a space is dropped as invalid here. One that has a space goes on to
    // the switch below, where its components can be written.
    if (m_space == 0 && isInvalid())
        return UnicodeString();
    UnicodeString hex(static_cast<UChar>(u'#'));
    hex.append(ZtUtil::toHexString(static_cast<int>(m_rgb), 6));
    // Plain SVG output has just two results, a keyword or six-digit hex, whatever the space.
    // Because getColorName returns an empty name for a colour with alpha, such a colour is written
    // as hex, which carries the sRGB part alone.
    if (svgForm && !withIcc) {
        ZtName name = getColorName();
        if (!name.isEmpty())
            return name.toString();
        return hex;
    }
    const UnicodeString& space = ZtNameTable::getSharedNameString(m_space);
    UnicodeString text;
    // From here on svgForm implies withIcc. Each case either returns a finished text or builds an
    // opening part that differs by form and then shares one tail.
    switch (m_space) {
    case 0:
    case ZtNAME_HASH_HSL:
        // HSL notation is used outside SVG only; in SVG an HSL colour is written like one without
        // a space, as hex or rgba(). Saturation and lightness are held as fractions and scaled to
        // percent, while the hue is written as it is: h 120, s 0.5, l 0.25 gives
        // "hsl(120,50%,25%)".
        if (m_space == ZtNAME_HASH_HSL && !svgForm) {
            text.append(hasAlpha() ? u"hsla(" : u"hsl(");
            text.append(num(m_hsl.h));
            text.append(static_cast<UChar>(u','));
            text.append(num(m_hsl.s * 100.0f));
            text.append(u"%,");
            text.append(num(m_hsl.l * 100.0f));
            text.append(static_cast<UChar>(u'%'));
            if (hasAlpha())
                text.append(list({m_alpha}));
            text.append(static_cast<UChar>(u')'));
            return text;
        }
        // Hex has no place for alpha, so a translucent colour is written as rgba(). The value
        // 0xFF0000 with alpha 0.5 gives "rgba(255,0,0,0.5)".
        if (!hasAlpha())
            return hex;
        text.append(u"rgba(");
        text.append(channels(m_rgb));
        text.append(list({m_alpha}));
        text.append(static_cast<UChar>(u')'));
        return text;
    case ZtNAME_HASH_CMYK:
        // The SVG and rgb-icc branches leave the text open after the space name and share the tail
        // that adds the four inks. The cmyka and cmyk branches are complete and return by
        // themselves. Alpha is tested before hasRGB, so a colour that has both is written as
        // cmyka() without its RGB channels.
        if (svgForm) {
            text.append(hex);
            text.append(u" icc-color(");
            text.append(space);
        } else if (hasAlpha()) {
            text.append(u"cmyka(");
            text.append(num(m_cmyk.c));
            text.append(list({m_cmyk.m, m_cmyk.y, m_cmyk.k, m_alpha}));
            text.append(static_cast<UChar>(u')'));
            return text;
        } else if (m_cmyk.hasRGB) {
            text.append(u"rgb-icc(");
            text.append(channels(m_rgb));
            text.append(static_cast<UChar>(u','));
            text.append(space);
        } else {
            text.append(u"cmyk(");
            text.append(num(m_cmyk.c));
            text.append(list({m_cmyk.m, m_cmyk.y, m_cmyk.k}));
            text.append(static_cast<UChar>(u')'));
            return text;
        }
        text.append(list({m_cmyk.c, m_cmyk.m, m_cmyk.y, m_cmyk.k}));
        text.append(static_cast<UChar>(u')'));
        return text;
    case ZtNAME_HASH_GRAYSCALE:
        // In SVG the sRGB fallback stands in front as hex; otherwise it goes inside the
        // parentheses as three channels, and only if hasRGB says that the colour was given one.
        // With 0x808080 and level 0.5 the text is "rgb-icc(128,128,128," followed by the space
        // name and ",0.5)".
        if (svgForm) {
            text.append(hex);
            text.append(u" icc-color(");
        } else {
            text.append(u"rgb-icc(");
            if (m_gray.hasRGB) {
                text.append(channels(m_rgb));
                text.append(static_cast<UChar>(u','));
            }
        }
        text.append(space);
        text.append(list({m_gray.level}));
        text.append(static_cast<UChar>(u')'));
        return text;
    case ZtNAME_HASH_SEPARATION:
        if (svgForm) {
            text.append(hex);
            text.append(u" icc-color(");
        } else {
            text.append(u"rgb-icc(");
            if (m_separation.hasRGB) {
                text.append(channels(m_rgb));
                text.append(static_cast<UChar>(u','));
            }
        }
        // The registration colour is written by its keyword alone. Any other separation needs its
        // name as a further argument, in quotes.
        if (isRegistrationName()) {
            text.append(u"#REGISTRATION");
        } else {
            text.append(u"#SEPARATION,\"");
            text.append(m_name);
            text.append(static_cast<UChar>(u'"'));
        }
        // The arguments are positional, so the alternate inks can only follow a tint; without one,
        // the first ink would stand in the tint's place. A separation "Spot" with tint 0.5 and
        // alternate 0,1,1,0 ends in #SEPARATION,"Spot",0.5,0,1,1,0).
        if (m_separation.hasTint) {
            text.append(list({m_separation.tint}));
            if (m_separation.hasAlternate)
                text.append(list({m_separation.c, m_separation.m, m_separation.y, m_separation.k}));
        }
        text.append(static_cast<UChar>(u')'));
        return text;
    case ZtNAME_icc_color:
        if (svgForm) {
            text.append(hex);
            text.append(u" icc-color(");
        } else {
            // This space has no hasRGB flag to consult, so the three channels are written every
            // time. The profile name follows without quotes, then all four components.
            text.append(u"rgb-icc(");
            text.append(channels(m_rgb));
            text.append(static_cast<UChar>(u','));
        }
        text.append(m_name);
        text.append(list({m_icc.x1, m_icc.x2, m_icc.x3, m_icc.x4}));
        text.append(static_cast<UChar>(u')'));
        return text;
    // A space with no notation here gives an empty text, the same result as an invalid colour.
    default:
        return UnicodeString();
    }
}

} // namespace ZtCommonNS
