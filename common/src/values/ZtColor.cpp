/*
 * Builds, converts and compares colours that carry a packed 0xRRGGBB word together with the
 * components of the colour space they were given in. m_space says which component set is in use, 0
 * meaning plain RGB; the sets share storage, so a set may be read only after m_space has been
 * checked, and a change of space starts with clearUnion. Each constructor and setter fills m_rgb
 * as well, either computed from the components or taken over from a base colour, which the hasRGB
 * flags record. The setters that take ZtValue check their arguments, then pass on to the float
 * forms and finish with applyAlpha.
 */
#include "ZtColor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ZtNameTable.h"
#include "ZtValue.h"

namespace ZtCommonNS {

namespace {

// Rule Q: a fraction to a channel, limited to 0..255 (NaN gives 0).
inline unsigned quantise(float x)
{
    // Written as a negated test so that NaN, for which every comparison is false, ends here and
    // never reaches the cast.
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    // Adding one half rounds to the nearest channel value: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<unsigned>(x * 255.0f + 0.5f);
}

// NaN fails both tests and comes back unchanged. Negative zero comes back as plain zero, which
// matters for the bitwise comparison in sameBits.
inline float clamp01(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return x;
}

// Each argument must already be within 0 to 255, or it would spill into its neighbour. The top
// byte stays 0, as isInvalid expects of an ordinary colour.
inline unsigned pack(unsigned r, unsigned g, unsigned b)
{
    return (r << 16) | (g << 8) | b;
}

inline unsigned channelR(unsigned rgb)
{
    return (rgb >> 16) & 0xFFu;
}

inline unsigned channelG(unsigned rgb)
{
    return (rgb >> 8) & 0xFFu;
}

inline unsigned channelB(unsigned rgb)
{
    return rgb & 0xFFu;
}

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One channel of the HSL conversion, t being its hue position as a fraction of a turn. The value
// climbs from m1 to m2 over the first sixth, stays at m2 up to one half, falls back by two thirds
// and then rests at m1. Only one turn is corrected, enough for a hue of 0 to 1 shifted by a third.
float hueChannel(float m1, float m2, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (t < 1.0f / 6.0f)
        return m1 + (m2 - m1) * t * 6.0f;
    if (t < 0.5f)
        return m2;
    if (t < 2.0f / 3.0f)
        return m1 + (m2 - m1) * (2.0f / 3.0f - t) * 6.0f;
    return m1;
}

// Takes the hue as a fraction of a turn, s and l as 0 to 1. For hn 0, s 1, l 0.5, m2 is 1 and m1
// is 0; red is read at 1/3 and gives 255, green at 0 and blue at 2/3 give 0, so the result is
// 0xFF0000.
unsigned hslToRgb(float hn, float s, float l)
{
    float m2 = l <= 0.5f ? l * (s + 1.0f) : l + s - l * s;
    float m1 = 2.0f * l - m2;
    return pack(quantise(hueChannel(m1, m2, hn + 1.0f / 3.0f)), quantise(hueChannel(m1, m2, hn)),
                quantise(hueChannel(m1, m2, hn - 1.0f / 3.0f)));
}

// The components of the full-black-generation CMYK of a word; false for
// black (K = 1), whose components are (0, 0, 0, 1).
void rgbToCmyk(unsigned rgb, float& c, float& m, float& y, float& k)
{
    float r = 1.0f - static_cast<float>(channelR(rgb)) / 255.0f;
    float g = 1.0f - static_cast<float>(channelG(rgb)) / 255.0f;
    float b = 1.0f - static_cast<float>(channelB(rgb)) / 255.0f;
    // Black takes all that the three complements have in common, so at least one of c, m and y
    // ends up 0. For 0x800000 the complements are 0.498, 1 and 1, which gives k = 0.498, c = 0 and
    // m = y = 1.
    k = std::fmin(r, std::fmin(g, b));
    // For black 1 - k is 0, and the divisions below would not be defined.
    if (k >= 1.0f) {
        c = m = y = 0.0f;
        k = 1.0f;
        return;
    }
    c = (r - k) / (1.0f - k);
    m = (g - k) / (1.0f - k);
    y = (b - k) / (1.0f - k);
}

bool isNumberOrPercent(const ZtValue& v)
{
    return v.isNumber() && (v.getUnit() == ZtUNIT_NUMBER || v.getUnit() == ZtUNIT_PERCENT);
}

bool isNumeric(const ZtValue& v, ZtUnitType unit)
{
    return v.isNumber() && v.getUnit() == unit;
}

} // namespace

// ---- Construction -----------------------------------------------------------

ZtColor::ZtColor() : m_rgb(0), m_alpha(FLT_MAX), m_space(0)
{
    clearUnion();
}

// The word is taken as it is, top byte included, so marker words such as RGB_TRANSPARENT can be
// stored.
ZtColor::ZtColor(unsigned rgb) : m_rgb(rgb), m_alpha(FLT_MAX), m_space(0)
{
    clearUnion();
}

ZtColor::ZtColor(RGBCOLOR rgb) : m_rgb(rgb), m_alpha(FLT_MAX), m_space(0)
{
    clearUnion();
}

// Channels are masked, not limited: 256 becomes 0 and -1 becomes 255. Callers with values out of
// range must clamp them first, as setRGB does.
ZtColor::ZtColor(int r, int g, int b)
    : m_rgb(pack(static_cast<unsigned>(r) & 0xFFu, static_cast<unsigned>(g) & 0xFFu, static_cast<unsigned>(b) & 0xFFu)),
      m_alpha(FLT_MAX), m_space(0)
{
    clearUnion();
}

// Keeps only the rounded channels; setRGBex is the way to keep the floats too.
ZtColor::ZtColor(float r, float g, float b)
    : m_rgb(pack(quantise(r), quantise(g), quantise(b))), m_alpha(FLT_MAX), m_space(0)
{
    clearUnion();
}

ZtColor::ZtColor(const ZtValue& value) : ZtColor()
{
    *this = value.getColorValue(false);
}

ZtColor::ZtColor(float gray) : ZtColor()
{
    m_space = ZtNAME_HASH_GRAYSCALE;
    m_gray.level = clamp01(gray);
    unsigned q = quantise(m_gray.level);
    m_rgb = pack(q, q, q);
    // False marks the word as computed from the level; the constructor below sets true because its
    // word comes from base.
    m_gray.hasRGB = false;
}

ZtColor::ZtColor(const ZtColor& base, float gray) : ZtColor()
{
    m_space = ZtNAME_HASH_GRAYSCALE;
    m_rgb = base.m_rgb;
    m_gray.level = clamp01(gray);
    m_gray.hasRGB = true;
}

ZtColor::ZtColor(float c, float m, float y, float k) : ZtColor()
{
    m_space = ZtNAME_HASH_CMYK;
    // The word is computed from the arguments as given, while the stored components are clamped.
    // Within 0 to 1 the two agree.
    m_rgb = cmyk2rgb(c, m, y, k);
    m_cmyk.c = clamp01(c);
    m_cmyk.m = clamp01(m);
    m_cmyk.y = clamp01(y);
    m_cmyk.k = clamp01(k);
    m_cmyk.hasRGB = false;
}

// Pairs CMYK components with a word supplied by base; the two are not checked against each other.
ZtColor::ZtColor(const ZtColor& base, float c, float m, float y, float k) : ZtColor()
{
    initBase(base);
    m_space = ZtNAME_HASH_CMYK;
    m_cmyk.c = clamp01(c);
    m_cmyk.m = clamp01(m);
    m_cmyk.y = clamp01(y);
    m_cmyk.k = clamp01(k);
    m_cmyk.hasRGB = true;
}

ZtColor::ZtColor(const UnicodeString& name, float tint) : ZtColor()
{
    m_space = ZtNAME_HASH_SEPARATION;
    setSeparationName(name);
    m_separation.tint = clamp01(tint);
    m_separation.c = m_separation.m = m_separation.y = m_separation.k = 1.0f;
    // With no alternate colour the word is a gray that darkens with the tint: 0.25 gives 0.75,
    // channel 191, so 0xBFBFBF.
    unsigned q = quantise(1.0f - m_separation.tint);
    m_rgb = pack(q, q, q);
    m_separation.hasRGB = false;
    m_separation.hasTint = true;
    m_separation.hasAlternate = false;
}

ZtColor::ZtColor(const UnicodeString& name, float tint, float c, float m, float y, float k) : ZtColor()
{
    m_space = ZtNAME_HASH_SEPARATION;
    setSeparationName(name);
    m_separation.tint = clamp01(tint);
    m_separation.c = clamp01(c);
    m_separation.m = clamp01(m);
    m_separation.y = clamp01(y);
    m_separation.k = clamp01(k);
    // The word stands for the full-strength colour; the tint is not applied here but in
    // getSeparationRGB.
    m_rgb = cmyk2rgb(c, m, y, k);
    m_separation.hasRGB = false;
    m_separation.hasTint = true;
    m_separation.hasAlternate = true;
}

ZtColor::ZtColor(const ZtColor& base, const UnicodeString& name, float tint) : ZtColor()
{
    initBase(base);
    m_space = ZtNAME_HASH_SEPARATION;
    setSeparationName(name);
    m_separation.tint = clamp01(tint);
    float c, m, y, k;
    // No alternate was given, so the components are derived from the base word, and hasAlternate
    // stays false to say so.
    rgbToCmyk(base.m_rgb, c, m, y, k);
    m_separation.c = clamp01(c);
    m_separation.m = clamp01(m);
    m_separation.y = clamp01(y);
    m_separation.k = clamp01(k);
    m_separation.hasRGB = true;
    m_separation.hasTint = true;
    m_separation.hasAlternate = false;
}

ZtColor::ZtColor(const ZtColor& base, const UnicodeString& name, float tint, float c, float m, float y, float k)
    : ZtColor()
{
    initBase(base);
    m_space = ZtNAME_HASH_SEPARATION;
    setSeparationName(name);
    m_separation.tint = clamp01(tint);
    m_separation.c = clamp01(c);
    m_separation.m = clamp01(m);
    m_separation.y = clamp01(y);
    m_separation.k = clamp01(k);
    m_separation.hasRGB = true;
    m_separation.hasTint = true;
    m_separation.hasAlternate = true;
}

ZtColor::ZtColor(const ZtColor& base, const UnicodeString& profile, float x1, float x2, float x3, float x4)
    : ZtColor()
{
    initBase(base);
    m_space = ZtNAME_icc_color;
    // m_name serves two spaces: the profile name here, the ink name for a separation. The four
    // values are stored without clamping.
    m_name = profile;
    m_icc.x1 = x1;
    m_icc.x2 = x2;
    m_icc.x3 = x3;
    m_icc.x4 = x4;
}

// Takes over the word and the alpha only. The space and components of base are not copied; the
// caller sets its own.
void ZtColor::initBase(const ZtColor& base)
{
    m_rgb = base.m_rgb;
    m_alpha = base.m_alpha;
}

void ZtColor::setSeparationName(const UnicodeString& name)
{
    // An empty name is stored as "All", so a separation built here does not carry an empty name.
    if (name.isEmpty())
        m_name = UnicodeString("All", -1, US_INV);
    else
        m_name = name;
}

void ZtColor::clearUnion()
{
    // Every component set lies inside m_separation, the largest of them.
    static_assert(sizeof(Separation) >= sizeof(ExactRGB) && sizeof(Separation) >= sizeof(CMYK)
                      && sizeof(Separation) >= sizeof(ICC),
                  "the separation set is the largest");
    // Zeroing also resets the flags that overlap in this storage, so an exact flag reads false
    // until setRGBex sets it.
    std::memset(static_cast<void*>(&m_separation), 0, sizeof m_separation);
}

// ---- Alpha and sRGB ---------------------------------------------------------

bool ZtColor::hasAlpha() const
{
    // "No alpha" is stored as FLT_MAX, which falls outside this range.
    return m_alpha >= 0.0f && m_alpha <= 1.0f;
}

void ZtColor::clearAlpha()
{
    m_alpha = FLT_MAX;
}

void ZtColor::setRGBex(float r, float g, float b)
{
    // Must come before the components are written, since it wipes the storage they share with the
    // other sets. m_alpha is not touched.
    clearUnion();
    m_space = 0;
    // The floats are kept unclamped; only the channels of the word are limited.
    m_exact.r = r;
    m_exact.g = g;
    m_exact.b = b;
    m_exact.exact = true;
    auto channel = [](float x) -> unsigned {
        float v = x * 255.0f + 0.5f;
        if (!(v > 0.0f))
            return 0;
        if (v >= 255.0f)
            return 255;
        return static_cast<unsigned>(v);
    };
    m_rgb = pack(channel(r), channel(g), channel(b));
}

float ZtColor::getRex() const
{
    // m_space is tested first because the exact flag shares its storage with the components of
    // other spaces.
    if (m_space == 0 && m_exact.exact)
        return m_exact.r;
    return static_cast<float>(channelR(m_rgb)) / 255.0f;
}

float ZtColor::getGex() const
{
    if (m_space == 0 && m_exact.exact)
        return m_exact.g;
    return static_cast<float>(channelG(m_rgb)) / 255.0f;
}

float ZtColor::getBex() const
{
    if (m_space == 0 && m_exact.exact)
        return m_exact.b;
    return static_cast<float>(channelB(m_rgb)) / 255.0f;
}

namespace {

// The alpha step shared by the value setters: null is fine, a number or a
// percentage is taken clamped, anything else rejects.
bool applyAlpha(ZtColor& color, const ZtValue* alpha)
{
    if (!alpha)
        return true;
    if (!isNumberOrPercent(*alpha))
        return false;
    color.m_alpha = clamp01(alpha->getRealValue(ZtUNIT_NUMBER));
    return true;
}

} // namespace

// Accepts three plain numbers, three percentages, or a single name with null g and b. A mixture is
// rejected and leaves the colour unchanged.
bool ZtColor::setRGB(const ZtValue& r, const ZtValue& g, const ZtValue& b, const ZtValue* alpha)
{
    if (isNumeric(r, ZtUNIT_NUMBER) && isNumeric(g, ZtUNIT_NUMBER) && isNumeric(b, ZtUNIT_NUMBER)) {
        auto channel = [](const ZtValue& v) {
            // Clamped here because the int constructor masks: 300 would otherwise become 44.
            int x = v.getIntegerValue();
            return x < 0 ? 0 : (x > 255 ? 255 : x);
        };
        *this = ZtColor(channel(r), channel(g), channel(b));
    } else if (isNumeric(r, ZtUNIT_PERCENT) && isNumeric(g, ZtUNIT_PERCENT) && isNumeric(b, ZtUNIT_PERCENT)) {
        setRGBex(clamp01(r.getRealValue(ZtUNIT_NUMBER)), clamp01(g.getRealValue(ZtUNIT_NUMBER)),
                 clamp01(b.getRealValue(ZtUNIT_NUMBER)));
    } else if (r.isName() && g.isNull() && b.isNull()) {
        *this = ZtColor(r.getNameValue());
    } else {
        return false;
    }
    // The colour has been replaced by now, so false from this call means that only the alpha was
    // refused.
    return applyAlpha(*this, alpha);
}

// ---- HSL and CMYK -----------------------------------------------------------

void ZtColor::setHSL(float h, float s, float l)
{
    clearUnion();
    m_space = ZtNAME_HASH_HSL;
    // The inner fmod may be negative; adding a turn makes it positive and the outer fmod folds it
    // below 360. So -30 becomes 330 and 720 becomes 0.
    float hue = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f);
    m_hsl.h = hue;
    m_hsl.s = clamp01(s);
    m_hsl.l = clamp01(l);
    m_rgb = hslToRgb(hue / 360.0f, m_hsl.s, m_hsl.l);
}

// The hue must be a plain number, s and l percentages. This is checked before anything is written.
bool ZtColor::setHSL(const ZtValue& h, const ZtValue& s, const ZtValue& l, const ZtValue* alpha)
{
    if (!isNumeric(h, ZtUNIT_NUMBER) || !isNumeric(s, ZtUNIT_PERCENT) || !isNumeric(l, ZtUNIT_PERCENT))
        return false;
    setHSL(h.getRealValue(ZtUNIT_NUMBER), s.getRealValue(ZtUNIT_NUMBER), l.getRealValue(ZtUNIT_NUMBER));
    return applyAlpha(*this, alpha);
}

// Numbers and percentages may be mixed, and all four are checked before the colour is replaced.
bool ZtColor::setCMYK(const ZtValue& c, const ZtValue& m, const ZtValue& y, const ZtValue& k, const ZtValue* alpha)
{
    if (!isNumberOrPercent(c) || !isNumberOrPercent(m) || !isNumberOrPercent(y) || !isNumberOrPercent(k))
        return false;
    *this = ZtColor(c.getRealValue(ZtUNIT_NUMBER), m.getRealValue(ZtUNIT_NUMBER), y.getRealValue(ZtUNIT_NUMBER),
                    k.getRealValue(ZtUNIT_NUMBER));
    return applyAlpha(*this, alpha);
}

// Neither wraps nor clamps, unlike setHSL: pass h within 0 to 360, s and l within 0 to 1.
unsigned ZtColor::hsl2rgb(float h, float s, float l)
{
    return hslToRgb(h / 360.0f, s, l);
}

unsigned ZtColor::cmyk2rgb(float c, float m, float y, float k)
{
    auto channel = [k](float x) {
        // Each ink covers the share that black leaves, and black is added on top, which undoes the
        // split in rgbToCmyk. For x = 0.5 and k = 0.5, v is 0.75 and the channel 64.
        float v = x * (1.0f - k) + k;
        if (v > 1.0f)
            v = 1.0f;
        return quantise(1.0f - v);
    };
    return pack(channel(c), channel(m), channel(y));
}

ZtColor ZtColor::rgb2cmyk(unsigned rgb)
{
    float c, m, y, k;
    rgbToCmyk(rgb, c, m, y, k);
    return ZtColor(c, m, y, k);
}

// The caller chooses both how much is taken from each ink and how much black is put in; the inks
// are not rescaled by 1 - k. The constructor clamps the stored components when removal exceeds a
// complement.
ZtColor ZtColor::rgb2cmyk(unsigned rgb, float removal, float black)
{
    float r = 1.0f - static_cast<float>(channelR(rgb)) / 255.0f;
    float g = 1.0f - static_cast<float>(channelG(rgb)) / 255.0f;
    float b = 1.0f - static_cast<float>(channelB(rgb)) / 255.0f;
    return ZtColor(r - removal, g - removal, b - removal, black);
}

ZtColor ZtColor::rgb2gray(unsigned rgb)
{
    // The weights add up to 1, so white comes out at about 1; the constructor clamps any rounding
    // excess.
    float level = (static_cast<float>(channelR(rgb)) * 0.30f) / 255.0f
                  + (static_cast<float>(channelG(rgb)) * 0.59f) / 255.0f;
    level += (static_cast<float>(channelB(rgb)) * 0.11f) / 255.0f;
    return ZtColor(level);
}

// ---- Tests and derived colours ----------------------------------------------

bool ZtColor::isInvalid() const
{
    // A nonzero top byte is allowed only for the three marker words.
    if ((m_rgb & 0xFF000000u) != 0 && m_rgb != RGB_TRANSPARENT && m_rgb != RGB_INVERT && m_rgb != RGB_CURRENTCOLOR)
        return true;
    if (m_space != ZtNAME_icc_color)
        return false;
    // The profile name is looked up, not interned: only builtin names count.
    switch (ZtNameTable::getBuiltinNameEnum(m_name)) {
    case ZtNAME_HASH_CMYK:
    case ZtNAME_HASH_GRAYSCALE:
    case ZtNAME_HASH_REGISTRATION:
    case ZtNAME_HASH_SEPARATION:
    case ZtNAME_HASH_SPOTCOLOR:
        return false;
    default:
        // A profile name that starts with "#" passes only when it is one of the names listed
        // above; names without it are accepted.
        return m_name.startsWith(UnicodeString(static_cast<UChar>(u'#')));
    }
}

bool ZtColor::isK100() const
{
    // The negated test lets both "no alpha" (FLT_MAX) and alpha 1 pass. Black given as plain RGB
    // does not count, only CMYK with exactly these components.
    return !(m_alpha < 1.0f) && m_space == ZtNAME_HASH_CMYK && m_cmyk.c == 0.0f && m_cmyk.m == 0.0f
           && m_cmyk.y == 0.0f && m_cmyk.k == 1.0f;
}

ZtColor ZtColor::getDark() const
{
    // Multiplying before dividing keeps the precision: 255 gives 170 and 100 gives 66. The result
    // is plain RGB without alpha.
    return ZtColor(static_cast<int>(channelR(m_rgb) * 2 / 3), static_cast<int>(channelG(m_rgb) * 2 / 3),
                   static_cast<int>(channelB(m_rgb) * 2 / 3));
}

ZtColor ZtColor::getLight() const
{
    // Halves each channel's distance to white, rounding in favour of white: 0 gives 128 and 255
    // stays 255.
    return ZtColor(static_cast<int>(255 - (255 - channelR(m_rgb)) / 2), static_cast<int>(255 - (255 - channelG(m_rgb)) / 2),
                   static_cast<int>(255 - (255 - channelB(m_rgb)) / 2));
}

// Meaningful only for a separation, as it reads that component set without checking m_space.
unsigned ZtColor::getSeparationRGB() const
{
    const float tint = m_separation.tint;
    if (tint >= 1.0f)
        return m_rgb;
    float c, m, y, k;
    // With a supplied word and no alternate, the components are worked out from the current word,
    // so a tint of 0.5 on 0xFF0000 scales (0, 1, 1, 0) to (0, 0.5, 0.5, 0) and gives 0xFF8080.
    if (m_separation.hasRGB && !m_separation.hasAlternate) {
        rgbToCmyk(m_rgb, c, m, y, k);
        c = clamp01(c);
        m = clamp01(m);
        y = clamp01(y);
        k = clamp01(k);
    } else {
        c = m_separation.c;
        m = m_separation.m;
        y = m_separation.y;
        k = m_separation.k;
    }
    return cmyk2rgb(c * tint, m * tint, y * tint, k * tint);
}

// Writes into the shared storage, so it must be called on a separation only. With hasAlternate
// off, getSeparationRGB turns to the word if hasRGB is set.
ZtColor& ZtColor::deleteSeparationCMYK()
{
    m_separation.c = m_separation.m = m_separation.y = m_separation.k = 0.0f;
    m_separation.hasAlternate = false;
    return *this;
}

ZtColor& ZtColor::deleteSeparationRGB()
{
    m_rgb = 0;
    m_separation.hasRGB = false;
    return *this;
}

bool ZtColor::operator==(const ZtColor& other) const
{
    if (m_rgb != other.m_rgb || m_space != other.m_space)
        return false;
    // The alpha values are compared only when both colours have one; two colours without alpha
    // agree here.
    if (hasAlpha() != other.hasAlpha() || (hasAlpha() && m_alpha != other.m_alpha))
        return false;
    switch (m_space) {
    case 0:
        // One exact side is enough to compare as floats, the other side supplying channel / 255.
        // Two colours with the same word can therefore still differ.
        if (m_exact.exact || other.m_exact.exact)
            return getRex() == other.getRex() && getGex() == other.getGex() && getBex() == other.getBex();
        return true;
    case ZtNAME_HASH_CMYK:
        return sameBits(m_cmyk.c, other.m_cmyk.c) && sameBits(m_cmyk.m, other.m_cmyk.m)
               && sameBits(m_cmyk.y, other.m_cmyk.y) && sameBits(m_cmyk.k, other.m_cmyk.k)
               && m_cmyk.hasRGB == other.m_cmyk.hasRGB;
    case ZtNAME_HASH_GRAYSCALE:
        return sameBits(m_gray.level, other.m_gray.level) && m_gray.hasRGB == other.m_gray.hasRGB;
    case ZtNAME_HASH_SEPARATION: {
        // Registration names count as equal to each other even when m_name differs.
        bool sameName = (isRegistrationName() && other.isRegistrationName()) || m_name == other.m_name;
        const Separation& a = m_separation;
        const Separation& b = other.m_separation;
        return sameName && sameBits(a.tint, b.tint) && sameBits(a.c, b.c) && sameBits(a.m, b.m)
               && sameBits(a.y, b.y) && sameBits(a.k, b.k) && a.hasRGB == b.hasRGB && a.hasTint == b.hasTint
               && a.hasAlternate == b.hasAlternate;
    }
    case ZtNAME_icc_color:
        return m_name == other.m_name && sameBits(m_icc.x1, other.m_icc.x1) && sameBits(m_icc.x2, other.m_icc.x2)
               && sameBits(m_icc.x3, other.m_icc.x3) && sameBits(m_icc.x4, other.m_icc.x4);
    default:
        // Spaces without a case, HSL among them, are settled by word, space and alpha alone, so
        // two HSL grays with different hues can be equal.
        return true;
    }
}

} // namespace ZtCommonNS
