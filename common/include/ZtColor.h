#ifndef ZTCOLOR_H
#define ZTCOLOR_H

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

class ZtValue;

// A colour: a packed sRGB word that every consumer can draw or compare,
// optionally an alpha, and optionally the components of the space the
// colour was written in (exact sRGB fractions, gray, device CMYK, HSL, a
// separation with tint and alternate CMYK, or an ICC colour). The spaces
// convert by fixed formulas, without colour management. A plain value
// class: copied member by member.
class ZtColor {
public:
    // The sRGB word 0x00RRGGBB, or one of these markers. Any other word with
    // a bit in its top byte counts as invalid too.
    enum RGBCOLOR : unsigned {
        RGB_TRANSPARENT = 0xFFFFFFFFu,
        RGB_INVERT = 0xFFFFFFFEu,
        RGB_CURRENTCOLOR = 0xFE000000u,
        RGB_INVALID = 0xFF000000u
    };

    // Component sets, one live at a time as m_space says.
    struct ExactRGB {
        float r, g, b; // fractions 0..1
        bool exact;    // the fractions are valid
    };
    struct Gray {
        float level;   // 0 black .. 1 white
        bool hasRGB;   // m_rgb was given, not derived
    };
    struct CMYK {
        float c, m, y, k;
        bool hasRGB;
    };
    struct HSL {
        float h;       // degrees, 0 <= h < 360
        float s, l;
    };
    struct Separation {
        float tint;
        float c, m, y, k; // the alternate colour
        bool hasRGB;
        bool hasTint;
        bool hasAlternate;
    };
    struct ICC {
        float x1, x2, x3, x4; // stored as passed
    };

    // Black, plain sRGB.
    ZtColor();
    ZtColor(unsigned rgb);
    ZtColor(RGBCOLOR rgb);
    // The low 8 bits of each argument.
    ZtColor(int r, int g, int b);
    // Fractions, each quantised to 0..255.
    ZtColor(float r, float g, float b);
    // The colour of value.getColorValue(false).
    ZtColor(const ZtValue& value);
    // The colour keyword name stands for (any letter case); RGB_INVALID
    // when it stands for none.
    ZtColor(ZtName name);
    // Gray.
    explicit ZtColor(float gray);
    ZtColor(const ZtColor& base, float gray);
    // CMYK.
    ZtColor(float c, float m, float y, float k);
    ZtColor(const ZtColor& base, float c, float m, float y, float k);
    // Separation; an empty name is "All" (the registration colour).
    ZtColor(const UnicodeString& name, float tint);
    ZtColor(const UnicodeString& name, float tint, float c, float m, float y, float k);
    ZtColor(const ZtColor& base, const UnicodeString& name, float tint);
    ZtColor(const ZtColor& base, const UnicodeString& name, float tint, float c, float m, float y, float k);
    // ICC colour of a named profile.
    ZtColor(const ZtColor& base, const UnicodeString& profile, float x1, float x2, float x3, float x4);

    void clearUnion();
    // 0 <= alpha <= 1 (false for the "no alpha" FLT_MAX and for NaN).
    bool hasAlpha() const;
    void setAlpha(int alpha) { m_alpha = static_cast<float>(alpha) / 255.0f; }
    void setAlpha(float alpha) { m_alpha = alpha; }
    void clearAlpha();

    // Three numbers, three percentages or a colour name with two null
    // values, and an optional alpha; false (and no change) for any other mix.
    bool setRGB(const ZtValue& r, const ZtValue& g, const ZtValue& b, const ZtValue* alpha);
    void setRGBex(float r, float g, float b);
    float getRex() const;
    float getGex() const;
    float getBex() const;
    // A plain hue and percentages for saturation and lightness.
    bool setHSL(const ZtValue& h, const ZtValue& s, const ZtValue& l, const ZtValue* alpha);
    void setHSL(float h, float s, float l);
    // Numbers or percentages.
    bool setCMYK(const ZtValue& c, const ZtValue& m, const ZtValue& y, const ZtValue& k, const ZtValue* alpha);

    bool isInvalid() const;
    // The CMYK colour (0, 0, 0, 1) without alpha below 1.
    bool isK100() const;
    ZtColor getDark() const;
    ZtColor getLight() const;
    // The packed sRGB of a separation colour at its tint.
    unsigned getSeparationRGB() const;
    ZtColor& deleteSeparationCMYK();
    ZtColor& deleteSeparationRGB();

    // The separation name, lower-cased, is "all".
    bool isRegistrationName() const;
    // The keyword of the colour, or the empty name.
    ZtName getColorName() const;
    // The CSS/XSL text form, or with svgForm the SVG form (a keyword or
    // hexadecimal sRGB; with withIcc followed by an icc-color() notation).
    UnicodeString toString(bool svgForm) const;
    UnicodeString toString(bool svgForm, bool withIcc) const;

    bool operator==(const ZtColor& other) const;
    bool operator!=(const ZtColor& other) const { return !(*this == other); }

    static unsigned hsl2rgb(float h, float s, float l);
    static unsigned cmyk2rgb(float c, float m, float y, float k);
    // Full black generation.
    static ZtColor rgb2cmyk(unsigned rgb);
    static ZtColor rgb2cmyk(unsigned rgb, float removal, float black);
    static ZtColor rgb2gray(unsigned rgb);

    unsigned m_rgb;
    float m_alpha;   // FLT_MAX: no alpha
    int m_space;     // 0 plain sRGB, else the builtin name of the space
    UnicodeString m_name; // ICC profile or separation name
    union {
        ExactRGB m_exact;
        Gray m_gray;
        CMYK m_cmyk;
        HSL m_hsl;
        Separation m_separation;
        ICC m_icc;
    };

private:
    void initBase(const ZtColor& base);
    void setSeparationName(const UnicodeString& name);
};

} // namespace ZtCommonNS

#endif
