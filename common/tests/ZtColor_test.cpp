/*
 * Pins down the behaviour of the colour class: building it in several colour spaces, converting
 * and comparing it, writing it as text, parsing it and storing it in a generic value. A colour
 * carries a packed RGB number next to the components of its own space, and flags such as hasRGB
 * say whether that RGB was given or derived from the components. The model tests come first
 * because the later ones build their inputs with the same constructors and setters. The text,
 * parser and value tests then check that these parts survive being written out, read in and
 * stored.
 */
#include "ZtColor.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "ZtNameTable.h"
#include "ZtParser.h"
#include "ZtValue.h"

using namespace ZtCommonNS;

namespace {

// Goes through the name constructor, so it tests keyword lookup without involving the text parser.
ZtColor named(const char* text)
{
    return ZtColor(ZtName(u(text)));
}

// ---- Model ------------------------------------------------------------------

TEST(ZtColorModel, ConstructorsAndQuantisation)
{
    EXPECT_EQ(0u, ZtColor().m_rgb);
    EXPECT_FALSE(ZtColor().hasAlpha());
    // Float channels are scaled by 255 and rounded to nearest: 0.5 gives 127.5, which becomes 128
    // or 0x80.
    EXPECT_EQ(0xFF8000u, ZtColor(1.0f, 0.5f, 0.0f).m_rgb);
    // Out-of-range floats are clamped, so -3 becomes 0 and 2 becomes 255.
    EXPECT_EQ(0x00FF00u, ZtColor(-3.0f, 2.0f, 0.0f).m_rgb);
    // NaN fails ordinary comparisons, so a clamp has to deal with it explicitly; the expected
    // channel is 0.
    EXPECT_EQ(0x000000u, ZtColor(NAN, NAN, NAN).m_rgb);
    // Integer channels are not clamped like floats but keep their low eight bits: 300 becomes 44
    // (0x2C), 256 becomes 0 and -1 becomes 255.
    EXPECT_EQ(0x2C00FFu, ZtColor(300, 256, -1).m_rgb);
    // The special markers share the field with real colours, so the constructor must store them
    // unmasked.
    EXPECT_EQ(ZtColor::RGB_INVERT, ZtColor(ZtColor::RGB_INVERT).m_rgb);

    ZtColor gray(0.5f);
    EXPECT_EQ(ZtNAME_HASH_GRAYSCALE, gray.m_space);
    EXPECT_EQ(0x808080u, gray.m_rgb);
    EXPECT_FALSE(gray.m_gray.hasRGB);
    // With a base colour the RGB is taken from the base and not from the level, which is still
    // clamped from 2 to 1. hasRGB records that the two are independent.
    ZtColor grayOnBase(ZtColor(0x123456u), 2.0f);
    EXPECT_EQ(0x123456u, grayOnBase.m_rgb);
    EXPECT_FLOAT_EQ(1.0f, grayOnBase.m_gray.level);
    EXPECT_TRUE(grayOnBase.m_gray.hasRGB);

    // Pure black ink counts as K100 as long as it is opaque. An explicit alpha of 1 still
    // qualifies, while 0.5 does not.
    ZtColor k(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(0u, k.m_rgb);
    EXPECT_TRUE(k.isK100());
    k.setAlpha(0.5f);
    EXPECT_FALSE(k.isK100());
    k.setAlpha(1.0f);
    EXPECT_TRUE(k.isK100());

    ZtColor cmyk(0.0f, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(0xFF00FFu, cmyk.m_rgb);
    EXPECT_FLOAT_EQ(1.0f, cmyk.m_cmyk.m);

    // The base hands over its alpha as well as its RGB; the CMYK components do not influence
    // either.
    ZtColor base(0x112233u);
    base.setAlpha(0.25f);
    ZtColor onBase(base, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(0x112233u, onBase.m_rgb);
    EXPECT_FLOAT_EQ(0.25f, onBase.m_alpha);
    EXPECT_TRUE(onBase.m_cmyk.hasRGB);

    // Components of a named profile are kept as given, here 2 and -1, unlike CMYK components,
    // which are clamped to the range 0 to 1.
    ZtColor icc(ZtColor(0xABCDEFu), u("sRGB profile"), 2.0f, -1.0f, 0.5f, 0.0f);
    EXPECT_EQ(ZtNAME_icc_color, icc.m_space);
    EXPECT_EQ(u("sRGB profile"), icc.m_name);
    EXPECT_FLOAT_EQ(2.0f, icc.m_icc.x1);
    EXPECT_FLOAT_EQ(-1.0f, icc.m_icc.x2);
}

TEST(ZtColorModel, Separations)
{
    // Without an alternate colour the tint yields a grey: 1 - 0.4 = 0.6, and 0.6 * 255 = 153 or
    // 0x99. The separation RGB scales that once more, 153 * 0.6 = 91.8, rounded to 92 or 0x5C.
    ZtColor gold(u("Gold"), 0.4f);
    EXPECT_EQ(0x999999u, gold.m_rgb);
    EXPECT_EQ(0x5C5C5Cu, gold.getSeparationRGB());
    EXPECT_TRUE(gold.m_separation.hasTint);
    EXPECT_FALSE(gold.m_separation.hasAlternate);
    EXPECT_EQ("All", utf8(ZtColor(u(""), 1.0f).m_name));

    // The four numbers after the tint are the CMYK alternate. m_rgb shows the alternate at full
    // strength, and getSeparationRGB multiplies it by the tint, so K = 1 at tint 0.5 becomes K =
    // 0.5. At tint 1 both agree.
    ZtColor alt(u("Spot"), 0.5f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(0x000000u, alt.m_rgb); // the tint is not applied
    EXPECT_EQ(ZtColor::cmyk2rgb(0, 0, 0, 0.5f), alt.getSeparationRGB());
    EXPECT_EQ(alt.m_rgb, ZtColor(u("Spot"), 1.0f, 0.0f, 0.0f, 0.0f, 1.0f).getSeparationRGB());

    // A base RGB is also converted to the alternate CMYK: red gives M = 1 and Y = 1. The tint of
    // 0.5 then halves both in getSeparationRGB.
    ZtColor fromBase(ZtColor(0xFF0000u), u("Red ink"), 0.5f);
    EXPECT_TRUE(fromBase.m_separation.hasRGB);
    EXPECT_FLOAT_EQ(1.0f, fromBase.m_separation.m);
    EXPECT_FLOAT_EQ(1.0f, fromBase.m_separation.y);
    EXPECT_EQ(ZtColor::cmyk2rgb(0, 0.5f, 0.5f, 0), fromBase.getSeparationRGB());

    // Both calls change the object itself and can be chained. Once the RGB and the alternate are
    // gone, nothing is left to derive a colour from and m_rgb falls to 0.
    fromBase.deleteSeparationRGB().deleteSeparationCMYK();
    EXPECT_EQ(0u, fromBase.m_rgb);
    EXPECT_FALSE(fromBase.m_separation.hasRGB);
    EXPECT_FALSE(fromBase.m_separation.hasAlternate);
    EXPECT_FLOAT_EQ(0.0f, fromBase.m_separation.c);
}

TEST(ZtColorModel, Conversions)
{
    // Black must come out as K alone and not as a mix of C, M and Y, otherwise isK100 would fail
    // for converted text colours.
    ZtColor black = ZtColor::rgb2cmyk(0x000000u);
    EXPECT_TRUE(black.isK100());
    ZtColor red = ZtColor::rgb2cmyk(0xFF0000u);
    EXPECT_FLOAT_EQ(0.0f, red.m_cmyk.c);
    EXPECT_FLOAT_EQ(1.0f, red.m_cmyk.m);
    EXPECT_FLOAT_EQ(1.0f, red.m_cmyk.y);
    EXPECT_FLOAT_EQ(0.0f, red.m_cmyk.k);
    EXPECT_EQ(0xFF0000u, red.m_rgb);
    // Equal channels move entirely into K, here 1 - 128/255, and converting back must reproduce
    // 0x80 without a rounding drift.
    ZtColor grey = ZtColor::rgb2cmyk(0x808080u);
    EXPECT_FLOAT_EQ(1.0f - 128.0f / 255.0f, grey.m_cmyk.k);
    EXPECT_EQ(0x808080u, grey.m_rgb);

    // The extra arguments can add K even to white. m_rgb is then recomputed from the new
    // components and no longer equals the input: 0.5 * 255 rounds to 128.
    ZtColor ucr = ZtColor::rgb2cmyk(0xFFFFFFu, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, ucr.m_cmyk.k);
    EXPECT_EQ(0x808080u, ucr.m_rgb);

    ZtColor white = ZtColor::rgb2gray(0xFFFFFFu);
    EXPECT_FLOAT_EQ(1.0f, white.m_gray.level);
    EXPECT_EQ(0xFFFFFFu, white.m_rgb);
    // Green contributes 0.59 to the grey level. The level is kept as a float, while m_rgb holds
    // its rounded form.
    ZtColor green = ZtColor::rgb2gray(0x00FF00u);
    EXPECT_NEAR(0.59f, green.m_gray.level, 1e-6f);
    EXPECT_EQ(0x969696u, green.m_rgb); // Q(0.59) = 150

    ZtColor hsl;
    // Hues wrap around the circle instead of being clamped: -120 + 360 = 240 and, below, 480 - 360
    // = 120. The stored hue is the wrapped one.
    hsl.setHSL(-120.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(240.0f, hsl.m_hsl.h);
    EXPECT_EQ(0x0000FFu, hsl.m_rgb);
    hsl.setHSL(480.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(120.0f, hsl.m_hsl.h);
    EXPECT_EQ(0x00FF00u, hsl.m_rgb);
    EXPECT_EQ(0xFFFFFFu, ZtColor::hsl2rgb(0.0f, 0.0f, 1.0f));
    // With zero saturation the hue of 77 has no effect, and the lightness alone sets the grey.
    EXPECT_EQ(0x808080u, ZtColor::hsl2rgb(77.0f, 0.0f, 0.5f));

    // Darkening keeps two thirds of each channel: 204 becomes 136, 230 becomes 153 and 255 becomes
    // 170.
    EXPECT_EQ(0x8899AAu, ZtColor(0xCCE6FFu).getDark().m_rgb);
    // Lightening moves each channel halfway to 255: 0 becomes 128, 128 becomes 192 and 255 stays.
    EXPECT_EQ(0x80C0FFu, ZtColor(0x0080FFu).getLight().m_rgb);
}

TEST(ZtColorModel, ValueSetters)
{
    ZtColor c;
    EXPECT_TRUE(c.setRGB(ZtValue(50.0f, ZtUNIT_PERCENT), ZtValue(100.0f, ZtUNIT_PERCENT),
                         ZtValue(0.0f, ZtUNIT_PERCENT), nullptr));
    EXPECT_EQ(0x80FF00u, c.m_rgb);
    // The exact fraction survives next to the rounded byte. Reading it back from m_rgb would give
    // 128/255, about 0.502, instead of 0.5.
    EXPECT_EQ(0.5f, c.getRex());
    EXPECT_EQ(0.0f, c.getBex());

    ZtColor before(0x123456u);
    ZtColor mixed(before);
    // Numbers and percentages may not be mixed within one RGB triple. On this failure the colour
    // keeps its former value.
    EXPECT_FALSE(mixed.setRGB(ZtValue(255), ZtValue(0.0f, ZtUNIT_PERCENT), ZtValue(0), nullptr));
    EXPECT_TRUE(mixed == before);

    ZtValue badAlpha(u("x"));
    ZtColor set;
    // False does not always mean unchanged: with a bad alpha the RGB part is already stored. The
    // integers are clamped here, 300 to 255 and -5 to 0, unlike in the integer constructor.
    EXPECT_FALSE(set.setRGB(ZtValue(300), ZtValue(-5), ZtValue(7), &badAlpha));
    EXPECT_EQ(0xFF0007u, set.m_rgb);

    ZtValue alpha(2.0f);
    // A colour name may stand in the first channel with the other two left empty. The alpha of 2
    // is clamped to 1.
    EXPECT_TRUE(set.setRGB(ZtValue(ZtName(ZtNAME_red)), ZtValue(), ZtValue(), &alpha));
    EXPECT_EQ(0xFF0000u, set.m_rgb);
    EXPECT_FLOAT_EQ(1.0f, set.m_alpha);
    // An unknown name still returns true and stores the invalid marker, so callers have to test
    // the colour as well as the result.
    EXPECT_TRUE(set.setRGB(ZtValue(ZtName(u("nosuchcolour"))), ZtValue(), ZtValue(), nullptr));
    EXPECT_EQ(ZtColor::RGB_INVALID, set.m_rgb);

    ZtColor hsl;
    // The hue must be a plain number; even a degree unit is refused.
    EXPECT_FALSE(hsl.setHSL(ZtValue(120, ZtUNIT_DEG), ZtValue(100, ZtUNIT_PERCENT), ZtValue(50, ZtUNIT_PERCENT),
                            nullptr));
    EXPECT_TRUE(hsl.setHSL(ZtValue(120), ZtValue(100, ZtUNIT_PERCENT), ZtValue(50, ZtUNIT_PERCENT), nullptr));
    EXPECT_EQ(0x00FF00u, hsl.m_rgb);

    ZtColor cmyk;
    // CMYK, unlike RGB, accepts percentages next to plain numbers. 50% and 0.5 mean the same, and
    // 2 is clamped to 1.
    EXPECT_TRUE(cmyk.setCMYK(ZtValue(50, ZtUNIT_PERCENT), ZtValue(0.5f), ZtValue(2), ZtValue(0), nullptr));
    EXPECT_FLOAT_EQ(0.5f, cmyk.m_cmyk.c);
    EXPECT_FLOAT_EQ(0.5f, cmyk.m_cmyk.m);
    EXPECT_FLOAT_EQ(1.0f, cmyk.m_cmyk.y);
    EXPECT_FALSE(cmyk.setCMYK(ZtValue(1, ZtUNIT_PT), ZtValue(0), ZtValue(0), ZtValue(0), nullptr));
}

TEST(ZtColorModel, InvalidAndEquality)
{
    EXPECT_FALSE(ZtColor(ZtColor::RGB_TRANSPARENT).isInvalid());
    EXPECT_FALSE(ZtColor(ZtColor::RGB_CURRENTCOLOR).isInvalid());
    EXPECT_TRUE(ZtColor(ZtColor::RGB_INVALID).isInvalid());
    // One above the 24-bit range and not a known marker, so it is invalid.
    EXPECT_TRUE(ZtColor(0x01000000u).isInvalid());
    // A profile name that looks like a built-in space must be one that is supported: #RGB and #LAB
    // are rejected, #CMYK and an ordinary profile name pass.
    EXPECT_TRUE(ZtColor(ZtColor(), u("#RGB"), 0, 0, 0, 0).isInvalid());
    EXPECT_TRUE(ZtColor(ZtColor(), u("#LAB"), 0, 0, 0, 0).isInvalid());
    EXPECT_FALSE(ZtColor(ZtColor(), u("#CMYK"), 0, 0, 0, 0).isInvalid());
    EXPECT_FALSE(ZtColor(ZtColor(), u("myprofile"), 0, 0, 0, 0).isInvalid());

    ZtColor noAlpha(0x102030u), bigAlpha(0x102030u), half(0x102030u);
    bigAlpha.setAlpha(2.0f);
    half.setAlpha(0.5f);
    // A missing alpha equals an opaque one; setAlpha(2) counts as opaque too.
    EXPECT_TRUE(noAlpha == bigAlpha);
    EXPECT_FALSE(noAlpha == half);
    EXPECT_FALSE(half == noAlpha);

    ZtColor exact;
    exact.setRGBex(0.5f, 0.5f, 0.5f);
    ZtColor plain(0x808080u);
    EXPECT_EQ(exact.m_rgb, plain.m_rgb);
    // Equality looks at the exact fractions, so two colours with the same m_rgb can still differ.
    EXPECT_FALSE(exact == plain); // 0.5 is not 128/255

    // The registration name is matched without regard to case, but other ink names are
    // case-sensitive.
    EXPECT_TRUE(ZtColor(u("all"), 0.5f) == ZtColor(u("ALL"), 0.5f));
    EXPECT_FALSE(ZtColor(u("Gold"), 0.5f) == ZtColor(u("gold"), 0.5f));
}

// ---- Names and text ---------------------------------------------------------

TEST(ZtColorNames, Keywords)
{
    EXPECT_EQ(0xFF0000u, named("red").m_rgb);
    EXPECT_EQ(0xFF0000u, named("Red").m_rgb);
    EXPECT_EQ(0xFF0000u, named("RED").m_rgb);
    EXPECT_EQ(0x663399u, named("rebeccapurple").m_rgb);
    EXPECT_EQ(0xF0F8FFu, named("aliceblue").m_rgb);
    EXPECT_EQ(0x9ACD32u, named("YellowGreen").m_rgb);
    EXPECT_EQ(0xA9A9A9u, named("darkgrey").m_rgb);
    EXPECT_EQ(0xD4D0C8u, named("ButtonFace").m_rgb);
    EXPECT_EQ(0xFFFFE1u, named("infobackground").m_rgb);
    EXPECT_EQ(ZtColor::RGB_CURRENTCOLOR, named("currentColor").m_rgb);
    EXPECT_EQ(ZtColor::RGB_CURRENTCOLOR, named("CURRENTCOLOR").m_rgb);
    EXPECT_EQ(ZtColor::RGB_CURRENTCOLOR, named("currentcolor").m_rgb);
    EXPECT_EQ(ZtColor::RGB_TRANSPARENT, named("Transparent").m_rgb);
    EXPECT_TRUE(named("K100").isK100());
    EXPECT_EQ(ZtColor::RGB_INVALID, named("nosuchcolour").m_rgb);
    // Unknown names give the invalid marker whatever their case, and not black or transparent.
    EXPECT_EQ(ZtColor::RGB_INVALID, named("NoSuchColour").m_rgb);
    EXPECT_EQ(ZtColor::RGB_INVALID, ZtColor(ZtName()).m_rgb);
    EXPECT_FALSE(named("red").hasAlpha());
}

TEST(ZtColorNames, ColourNames)
{
    struct Case {
        unsigned rgb;
        const char* name;
    } cases[] = {
        {0x00FFFFu, "cyan"},     {0xFF00FFu, "magenta"},   {0xA9A9A9u, "darkgray"},
        {0x2F4F4Fu, "darkslategray"}, {0x808080u, "gray"}, {0xFFFFFFu, "white"},
        {0x000000u, "black"},    {0x00FF00u, "lime"},      {0xD4D0C8u, ""},
        {0x663399u, ""},         {0x123456u, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, utf8(ZtColor(c.rgb).getColorName().toString())) << std::hex << c.rgb;
    ZtColor withAlpha(0xFF0000u);
    // Even an opaque alpha suppresses the name once it has been set, although equality treats it
    // like no alpha.
    withAlpha.setAlpha(1.0f);
    EXPECT_TRUE(withAlpha.getColorName().isEmpty());
    // The colour space matters for naming: black from CMYK is k100, while the same RGB built
    // directly is black.
    EXPECT_EQ(ZtNAME_k100, ZtColor(0.0f, 0.0f, 0.0f, 1.0f).getColorName().getID());
    EXPECT_EQ(ZtNAME_transparent, ZtColor(ZtColor::RGB_TRANSPARENT).getColorName().getID());
    // Its RGB is 0x808080, which as a plain colour would be called gray, but a grey level has no
    // keyword.
    EXPECT_TRUE(ZtColor(0.5f).getColorName().isEmpty());

    // Every keyword of the table names its colour back, synonyms apart.
    const char* keywords[] = {"aqua", "fuchsia", "grey", "lightslategrey", "navy", "tan", "wheat"};
    const char* names[] = {"cyan", "magenta", "gray", "lightslategray", "navy", "tan", "wheat"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(names[i], utf8(named(keywords[i]).getColorName().toString()));

    EXPECT_TRUE(ZtColor(u("all"), 1.0f).isRegistrationName());
    EXPECT_TRUE(ZtColor(u("ALL"), 1.0f).isRegistrationName());
    // Only case is forgiven; the trailing space makes it a different ink.
    EXPECT_FALSE(ZtColor(u("all "), 1.0f).isRegistrationName());
    EXPECT_FALSE(ZtColor().isRegistrationName());
}

// One row holds a colour, the two flags passed to toString and the expected text.
struct TextCase {
    ZtColor color;
    // False asks for the functional notation that keeps the colour space; true asks for a name or
    // a hex number.
    bool svgForm;
    // Together with svgForm this appends an icc-color() part or keeps the alpha. Without it, half
    // is written as #FF8000 and its alpha is lost.
    bool withIcc;
    // Null marks the row with the long ink name, whose expected text is put together in the loop.
    const char* text;
};

TEST(ZtColorText, Forms)
{
    ZtColor alpha(0x00FF00u);
    alpha.setAlpha(0.25f);
    ZtColor half(0xFF8000u);
    half.setAlpha(0.5f);
    ZtColor hsl;
    hsl.setHSL(240.0f, 1.0f, 0.5f);
    ZtColor hsla(hsl);
    hsla.setAlpha(0.5f);
    // Each channel is (1 - ink) * (1 - K): 0.9 * 0.6 * 255 = 137.7, 0.8 * 0.6 * 255 = 122.4 and
    // 0.7 * 0.6 * 255 = 107.1, which gives the #8A7A6B expected below.
    ZtColor cmyk(0.1f, 0.2f, 0.3f, 0.4f);
    ZtColor cmyka(cmyk);
    cmyka.setAlpha(0.5f);
    // Because a base is given, the text starts with its three RGB numbers; colours with a derived
    // RGB leave them out.
    ZtColor cmykRgb(ZtColor(0xFF0000u), 0.0f, 1.0f, 1.0f, 0.0f);
    ZtColor gray(0.5f);
    ZtColor grayRgb(ZtColor(0x808080u), 0.5f);
    ZtColor gold(u("Gold"), 1.0f, 0.0f, 0.2f, 1.0f, 0.0f);
    // The escapes are the UTF-8 bytes of a two-byte and a three-byte character, so the text must
    // keep non-ASCII names intact.
    ZtColor spot(ZtColor(0x102030u), u("Spot \xC3\xA9\xE2\x82\xAC"), 0.5f);
    ZtColor spotNoTint(spot);
    // The flag alone decides whether a tint is written; the value 0.5 is still in the field.
    spotNoTint.m_separation.hasTint = false;
    ZtColor registration(u("ALL"), 0.5f);
    ZtColor icc(ZtColor(0x0000FFu), u("Profile \xE2\x98\x85"), 0.1f, 0.2f, 0.3f, 0.4f);
    // A name of 1000 characters must come out uncut, which a text buffer of fixed size would not
    // manage.
    std::string longName(1000, 'n');
    ZtColor longSpot(u(longName.c_str()), 1.0f);

    const TextCase cases[] = {
        {ZtColor(ZtColor::RGB_TRANSPARENT), false, false, "transparent"},
        {ZtColor(ZtColor::RGB_INVERT), true, false, "invert"},
        {ZtColor(ZtColor::RGB_CURRENTCOLOR), false, false, "currentColor"},
        {ZtColor(ZtColor::RGB_INVALID), false, false, ""},
        {named("nosuchcolour"), true, false, ""},
        {ZtColor(0x00FF00u), true, false, "lime"},
        {ZtColor(0x123456u), true, false, "#123456"},
        {ZtColor(0x123456u), false, false, "#123456"},
        {named("rebeccapurple"), true, false, "#663399"},
        {half, true, false, "#FF8000"},
        {alpha, false, false, "rgba(0,255,0,0.25)"},
        {alpha, true, true, "rgba(0,255,0,0.25)"},
        {hsl, false, false, "hsl(240,100%,50%)"},
        {hsla, false, false, "hsla(240,100%,50%,0.5)"},
        {hsl, true, true, "#0000FF"},
        {ZtColor(0.0f, 0.0f, 0.0f, 1.0f), true, false, "k100"},
        {cmyk, false, false, "cmyk(0.1,0.2,0.3,0.4)"},
        {cmyk, true, true, "#8A7A6B icc-color(#CMYK,0.1,0.2,0.3,0.4)"},
        {cmyka, false, false, "cmyka(0.1,0.2,0.3,0.4,0.5)"},
        {cmykRgb, false, false, "rgb-icc(255,0,0,#CMYK,0,1,1,0)"},
        {gray, false, false, "rgb-icc(#GRAYSCALE,0.5)"},
        {grayRgb, false, false, "rgb-icc(128,128,128,#GRAYSCALE,0.5)"},
        {gray, true, true, "#808080 icc-color(#GRAYSCALE,0.5)"},
        {gold, false, false, "rgb-icc(#SEPARATION,\"Gold\",1,0,0.2,1,0)"},
        {spot, false, false, "rgb-icc(16,32,48,#SEPARATION,\"Spot \xC3\xA9\xE2\x82\xAC\",0.5)"},
        {spotNoTint, false, false, "rgb-icc(16,32,48,#SEPARATION,\"Spot \xC3\xA9\xE2\x82\xAC\")"},
        {registration, false, false, "rgb-icc(#REGISTRATION,0.5)"},
        {registration, true, true, "#808080 icc-color(#REGISTRATION,0.5)"},
        {icc, false, false, "rgb-icc(0,0,255,Profile \xE2\x98\x85,0.1,0.2,0.3,0.4)"},
        {icc, true, true, "#0000FF icc-color(Profile \xE2\x98\x85,0.1,0.2,0.3,0.4)"},
        {longSpot, false, false, nullptr},
    };
    for (const TextCase& c : cases) {
        std::string text = utf8(c.color.toString(c.svgForm, c.withIcc));
        if (c.text)
            EXPECT_EQ(c.text, text);
        else
            EXPECT_EQ("rgb-icc(#SEPARATION,\"" + longName + "\",1)", text);
    }
    EXPECT_EQ("lime", utf8(ZtColor(0x00FF00u).toString(true)));
}

// ---- Parsing ----------------------------------------------------------------

struct ParseCase {
    const char* text;
    // True also admits icc-color(), alone or after an ordinary colour; with false the same texts
    // are no colours.
    bool svgForm;
    bool isColor;          // else: comes back as the string of the text
    // Not looked at when isColor is false, so those rows just hold 0.
    unsigned rgb;
    float alpha;           // NaN: no alpha expected
};

TEST(ZtColorParse, FunctionalNotations)
{
    const float none = NAN;
    // The notation is strict: function names are case-sensitive, the closing bracket is required,
    // and trailing text or mixed units spoil the whole match. Spaces may replace the commas, and
    // out-of-range channels are clamped. In an eight-digit hex colour the last pair is the alpha,
    // so 80 means 128/255.
    const ParseCase cases[] = {
        {"rgb(255,0,0)", false, true, 0xFF0000u, none},
        {"rgb(255 0 0)", false, true, 0xFF0000u, none},
        {"rgb(100%, 50%, 0%)", false, true, 0xFF8000u, none},
        {"rgb(-10,300,0)", false, true, 0x00FF00u, none},
        {"rgb(255, 50%, 0)", false, false, 0, none},
        {"rgb(255,0,0,0.5)", false, false, 0, none},
        {"RGB(255,0,0)", false, false, 0, none},
        {"rgb(255,0,0", false, false, 0, none},
        {"rgb(255,0,0) x", false, false, 0, none},
        {"rgba(255,0,0,0.5)", false, true, 0xFF0000u, 0.5f},
        {"rgba(255,0,0,50%)", false, true, 0xFF0000u, 0.5f},
        {"rgba(red, 0.5)", false, true, 0xFF0000u, 0.5f},
        {"rgba(255,0,0,x)", false, false, 0, none},
        {"cmyk(0,0,0,1)", false, true, 0x000000u, none},
        {"device-cmyk(0%,0%,0%,100%)", false, true, 0x000000u, none},
        {"cmyka(0,0,0,1,1)", false, true, 0x000000u, 1.0f},
        {"cmyk(0,0,0)", false, false, 0, none},
        {"hsl(120, 100%, 50%)", false, true, 0x00FF00u, none},
        {"hsla(120, 100%, 50%, 0.5)", false, true, 0x00FF00u, 0.5f},
        {"hsl(120deg, 100%, 50%)", false, false, 0, none},
        {"hsl(120, 1, 0.5)", false, false, 0, none},
        {"#F00", false, true, 0xFF0000u, none},
        {"#ff000080", false, true, 0xFF0000u, 128.0f / 255.0f},
        {"rgb-icc(#GRAYSCALE,0.5)", false, true, 0x808080u, none},
        {"rgb-icc(255,0,0,#CMYK,0,1,1,0) foo", false, false, 0, none},
        {"rgb-icc(255,0,0,myprofile,0.1)", false, false, 0, none},
        {"icc-color(#CMYK,0,0,0,1)", false, false, 0, none},
        {"#FF0000 icc-color(#CMYK,0,1,1,0)", false, false, 0, none},
        {"red icc-color(#GRAYSCALE,0.3)", false, false, 0, none},
        {"icc-color(#CMYK,0,0,0,1)", true, true, 0x000000u, none},
        {"#FF0000 icc-color(#CMYK,0,1,1,0)", true, true, 0xFF0000u, none},
        {"red icc-color(#GRAYSCALE,0.3)", true, true, 0xFF0000u, none},
        {"rgb(0,0,255) icc-color(#GRAYSCALE,0.3)", true, true, 0x0000FFu, none},
        {"", false, false, 0, none},
    };
    for (const ParseCase& c : cases) {
        ZtValue v = ZtParser::parseColor(u(c.text), c.svgForm);
        if (!c.isColor) {
            // Rejected input is not an error: the parser returns the unchanged text as a string
            // without a unit, so callers recognise a colour by its unit.
            EXPECT_TRUE(v.isString()) << c.text;
            EXPECT_EQ(ZtUNIT_NONE, v.getUnit()) << c.text;
            EXPECT_EQ(c.text, utf8(v.toString())) << c.text;
            continue;
        }
        // A failure here ends the whole test, since the colour checks below mean nothing for
        // another kind of value.
        ASSERT_EQ(ZtUNIT_COLOR, v.getUnit()) << c.text;
        ZtColor color = v.getColorValue();
        EXPECT_EQ(c.rgb, color.m_rgb) << c.text;
        // NaN never equals itself, so the marker needs isnan and not a comparison.
        if (std::isnan(c.alpha))
            EXPECT_FALSE(color.hasAlpha()) << c.text;
        else
            EXPECT_FLOAT_EQ(c.alpha, color.m_alpha) << c.text;
    }
}

TEST(ZtColorParse, SpacesAndComponents)
{
    ZtColor overAlpha = ZtParser::parseColor(u("rgba(255,0,0,2)"), false).getColorValue();
    EXPECT_EQ(0xFF0000u, overAlpha.m_rgb);
    // An alpha above 1 leaves no alpha at all after parsing, whereas setRGB stores a clamped 1.
    EXPECT_FALSE(overAlpha.hasAlpha());

    ZtColor cmyka = ZtParser::parseColor(u("cmyka(0,0,0,1,1)"), false).getColorValue();
    EXPECT_TRUE(cmyka.m_space == ZtNAME_HASH_CMYK && cmyka.m_cmyk.k == 1.0f);

    ZtColor hsl = ZtParser::parseColor(u("hsl(120, 100%, 50%)"), false).getColorValue();
    EXPECT_EQ(ZtNAME_HASH_HSL, hsl.m_space);
    EXPECT_FLOAT_EQ(120.0f, hsl.m_hsl.h);

    ZtColor withRgb = ZtParser::parseColor(u("rgb-icc(255,0,0,#CMYK,0,1,1,0)"), false).getColorValue();
    EXPECT_EQ(ZtNAME_HASH_CMYK, withRgb.m_space);
    EXPECT_EQ(0xFF0000u, withRgb.m_rgb);
    EXPECT_TRUE(withRgb.m_cmyk.hasRGB);

    // Without leading RGB numbers the RGB is computed from the inks, and hasRGB stays false. It is
    // red either way, so the flag is what tells the two inputs apart.
    ZtColor derived = ZtParser::parseColor(u("rgb-icc(#CMYK,0,1,1,0)"), false).getColorValue();
    EXPECT_EQ(0xFF0000u, derived.m_rgb);
    EXPECT_FALSE(derived.m_cmyk.hasRGB);

    // The order is name, tint, then the four alternate inks. Single quotes are accepted, though
    // the output uses double ones. As in the model, m_rgb ignores the tint and is full black.
    ZtColor sep = ZtParser::parseColor(u("rgb-icc(#SEPARATION, 'Pantone 123', 0.5, 0, 0, 0, 1)"), false)
                      .getColorValue();
    EXPECT_EQ(ZtNAME_HASH_SEPARATION, sep.m_space);
    EXPECT_EQ("Pantone 123", utf8(sep.m_name));
    EXPECT_FLOAT_EQ(0.5f, sep.m_separation.tint);
    EXPECT_TRUE(sep.m_separation.hasTint);
    EXPECT_TRUE(sep.m_separation.hasAlternate);
    EXPECT_FALSE(sep.m_separation.hasRGB);
    EXPECT_EQ(0x000000u, sep.m_rgb);

    // Registration takes no name and is read without regard to case. It becomes a separation named
    // All, with the single number as its tint.
    ZtColor reg = ZtParser::parseColor(u("rgb-icc(#Registration, 1)"), false).getColorValue();
    EXPECT_EQ(ZtNAME_HASH_SEPARATION, reg.m_space);
    EXPECT_EQ("All", utf8(reg.m_name));
    EXPECT_FLOAT_EQ(1.0f, reg.m_separation.tint);
    EXPECT_TRUE(reg.isRegistrationName());

    // The tint may be left out, and hasTint keeps that apart from a tint of 0. The RGB 10, 20, 30
    // is 0x0A141E.
    ZtColor noTint = ZtParser::parseColor(u("rgb-icc(10,20,30,#SEPARATION,'X')"), false).getColorValue();
    EXPECT_EQ(0x0A141Eu, noTint.m_rgb);
    EXPECT_TRUE(noTint.m_separation.hasRGB);
    EXPECT_FALSE(noTint.m_separation.hasTint);

    // The colour before icc-color() plays the part of the base RGB, so hasRGB is set as for
    // rgb-icc() with leading numbers.
    ZtColor svgCmyk = ZtParser::parseColor(u("#FF0000 icc-color(#CMYK,0,1,1,0)"), true).getColorValue();
    EXPECT_EQ(ZtNAME_HASH_CMYK, svgCmyk.m_space);
    EXPECT_TRUE(svgCmyk.m_cmyk.hasRGB);
    ZtColor svgGray = ZtParser::parseColor(u("red icc-color(#GRAYSCALE,0.3)"), true).getColorValue();
    EXPECT_EQ(ZtNAME_HASH_GRAYSCALE, svgGray.m_space);
    EXPECT_FLOAT_EQ(0.3f, svgGray.m_gray.level);

    // Single tokens that are no colour notation come back as their values.
    ZtValue name = ZtParser::parseColor(u("red"), false);
    EXPECT_TRUE(name.isName());
    EXPECT_EQ(ZtUNIT_NAME, name.getUnit());
    ZtValue number = ZtParser::parseColor(u("12px"), false);
    EXPECT_EQ(ZtUNIT_PX, number.getUnit());
    EXPECT_EQ(12, number.getIntegerValue());
}

TEST(ZtColorParse, ColourOfValues)
{
    EXPECT_EQ(0xFF0000u, ZtValue(ZtName(ZtNAME_red)).getColorValue().m_rgb);
    EXPECT_EQ(0x0000FFu, ZtValue(u("rgb(0,0,255)")).getColorValue().m_rgb);
    // A string is parsed as a notation, but a keyword in a string is not looked up, unlike a name
    // value. The fallback is transparent, or the invalid marker when the argument is true.
    EXPECT_EQ(ZtColor::RGB_TRANSPARENT, ZtValue(u("red")).getColorValue().m_rgb);
    EXPECT_EQ(ZtColor::RGB_INVALID, ZtValue(u("red")).getColorValue(true).m_rgb);
    EXPECT_EQ(ZtColor::RGB_TRANSPARENT, ZtValue(ZtName(u("nosuchcolour"))).getColorValue().m_rgb);
    EXPECT_EQ(ZtColor::RGB_TRANSPARENT, ZtValue(12).getColorValue().m_rgb);

    ZtValue transparentBase{ZtColor(ZtColor::RGB_TRANSPARENT)};
    // Builds a malformed colour by hand: the CMYK entry holds a bare number instead of its
    // components. The argument of getColorValue again chooses between the invalid marker and
    // transparent.
    transparentBase.setNamedItem(ZtName(ZtNAME_HASH_CMYK), ZtValue(1));
    transparentBase.setUnit(ZtUNIT_COLOR);
    EXPECT_EQ(ZtColor::RGB_INVALID, transparentBase.getColorValue(true).m_rgb);
    EXPECT_EQ(ZtColor::RGB_TRANSPARENT, transparentBase.getColorValue(false).m_rgb);

    EXPECT_EQ(0xFF0000u, ZtColor(ZtValue(u("#F00"))).m_rgb);
}

TEST(ZtColorValue, RoundTrips)
{
    ZtColor plainAlpha(0x336699u);
    plainAlpha.setAlpha(0.5f);
    ZtColor hsl;
    hsl.setHSL(200.0f, 0.5f, 0.25f);
    ZtColor hslAlpha(hsl);
    hslAlpha.setAlpha(0.75f);
    ZtColor sepAlpha(ZtColor(0x102030u), u("Spot"), 0.3f);
    sepAlpha.setAlpha(0.2f);
    // Covers each colour space with and without a base RGB, alpha or alternate, because each
    // combination adds different parts to the stored value.
    const ZtColor colors[] = {
        ZtColor(0x123456u),
        ZtColor(ZtColor::RGB_CURRENTCOLOR),
        plainAlpha,
        hsl,
        hslAlpha,
        ZtColor(0.1f, 0.2f, 0.3f, 0.4f),
        ZtColor(ZtColor(0xFF0000u), 0.0f, 1.0f, 1.0f, 0.0f),
        ZtColor(0.25f),
        ZtColor(ZtColor(0x808080u), 0.5f),
        ZtColor(u("Gold"), 0.4f),
        ZtColor(u("Gold"), 0.4f, 0.1f, 0.2f, 0.3f, 0.4f),
        ZtColor(u(""), 1.0f),
        sepAlpha,
        ZtColor(ZtColor(0xABCDEFu), u("profile"), 0.1f, 0.2f, 0.3f, 0.4f),
        named("k100"),
    };
    for (const ZtColor& c : colors) {
        ZtValue v(c);
        EXPECT_EQ(ZtUNIT_COLOR, v.getUnit()) << utf8(c.toString(false));
        // Equality includes the exact components, so a field lost on the way through the value
        // shows up here even if the RGB matches.
        EXPECT_TRUE(v.getColorValue() == c) << utf8(c.toString(false));
        EXPECT_EQ(utf8(c.toString(false)), utf8(v.toString()));
    }
    // The plain colour is an integer; with alpha a compound with "##RGBA".
    ZtValue plain{ZtColor(0xFF0000u)};
    EXPECT_TRUE(plain.isInteger());
    EXPECT_EQ(0xFF0000, plain.getIntegerValue());
    ZtValue compound{plainAlpha};
    EXPECT_TRUE(compound.isCompound());
    EXPECT_EQ(0x336699, compound.getNamedItem(ZtName(0)).getIntegerValue());
    // The alpha sits in a nested compound that repeats the RGB at index 0, so both copies have to
    // stay in step.
    ZtValue rgba = compound.getNamedItem(ZtName(ZtNAME_HASH_HASH_RGBA));
    EXPECT_EQ(0x336699, rgba.getNamedItem(ZtName(0)).getIntegerValue());
    EXPECT_FLOAT_EQ(0.5f, rgba.getNamedItem(ZtName(ZtNAME_alpha)).getRealValue(ZtUNIT_NONE));

    // Colour compounds compare by colour; other compounds by identity.
    EXPECT_TRUE(ZtValue(plainAlpha) == ZtValue(plainAlpha));
    EXPECT_FALSE(ZtValue(plainAlpha) == ZtValue(hslAlpha));
}

} // namespace
