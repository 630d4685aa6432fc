#ifndef ZTCHAR_H
#define ZTCHAR_H

#include <map>

#include <unicode/uchar.h>

#include "ZtCommon.h"

namespace ZtCommonNS {

// Unicode character predicates and small conversions over constant tables.
// Static members only; any thread may call them. The predicates allocate
// nothing and ask ICU only where noted.
class ZtChar {
public:
    ZtChar() = delete;

    // A vertical-orientation override: the svo and mvo codes (0: none).
    struct TR50VO {
        unsigned char svo;
        unsigned char mvo;
    };
    typedef std::map<int, TR50VO> TR50VOMap;

    // Result of the orientation look-ups.
    enum TR50Property {
        TR50_UPRIGHT = 1,
        TR50_ROTATED = 2,
        TR50_OVERRIDE = 64 // an override value passed through unchanged
    };

    enum INSEPARABLECHAR_METHOD {
        INSEPARABLE_ANY_PAIR = 0,
        INSEPARABLE_EDGE_PAIR = 1,  // a pair at an edge of a run
        INSEPARABLE_EXACT_PAIR = 2  // a run of exactly two
    };

    // One UTF-8 sequence (bytes the sequence does not need may hold
    // anything); U+FFFD when malformed. Overlong forms, encoded surrogates
    // and values above U+10FFFF are not rejected.
    static int UTF8toUChar32(char b1, char b2, char b3, char b4);
    // A unit and the unit after it; U+FFFD for a high surrogate without a
    // low one; a lone low surrogate comes back unchanged.
    static int UTF16toUChar32(UChar u1, UChar u2);

    static bool isWhitespace(int c)
    {
        return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
    }
    static bool isCssWhitespace(int c) { return isWhitespace(c) || c == 0x0C; }
    static bool isCssNewline(int c) { return c == 0x0A || c == 0x0C || c == 0x0D; }
    static bool isEmptyOrWhitespace(const UnicodeString& text);
    static bool isFixedWidthSpaceChar(int c) { return (c >= 0x2000 && c <= 0x200A) || c == 0x205F; }
    static bool isZeroWidthSpaceChar(int c) { return c == 0x200B || c == 0xFEFF; }
    // Variation selectors and invisible controls (asks ICU).
    static bool isZeroWidthControlCode(int c);
    // A token character of RFC 2045.
    static bool isMIMETokenChar(int c);
    static bool isCurrencySymbol(int c);
    static bool isBullet(int c);

    // XML 1.0 (fifth edition) name characters; the NC forms without ':'.
    static bool isNameStartChar(int c);
    static bool isNameChar(int c);
    static bool isNCNameStartChar(int c) { return c != ':' && isNameStartChar(c); }
    static bool isNCNameChar(int c) { return c != ':' && isNameChar(c); }
    static bool isNameStr(const UnicodeString& text);
    static bool isNCNameStr(const UnicodeString& text);

    // Latin-1, the graphic characters of windows-1252, and U+2010.
    static bool isHalf(int c);
    static bool isZenkaku(UEastAsianWidth width)
    {
        return width == U_EA_FULLWIDTH || width == U_EA_WIDE;
    }
    static bool isAmbiguousHan(int c);
    static bool isKanaKanjiCJK(int c);
    static bool isSymbolJIS(int c);
    static bool isNonStarterJIS(int c);

    static bool isInseparableChar(int c, int next);
    static bool isInseparableCharEx(const UnicodeString& text, int index, INSEPARABLECHAR_METHOD method);
    // True unless the code point is a mark, a control or a format character
    // (asks ICU).
    static bool isGraphemeCluster(int c);

    // The string conversions work on UTF-16 units, change the argument in
    // place and return a copy of the result.
    static UnicodeString toZenkaku(UnicodeString& text);
    // Full-width form of a half-width katakana unit; other units unchanged.
    static UChar toZenkakuKana(UChar c);
    static UnicodeString toZenkakuKana(UnicodeString& text);
    // Full-size form of a small kana; other units unchanged.
    static UChar toFullsizeKana(UChar c);
    static UnicodeString toFullsizeKana(UnicodeString& text);
    // The mirrored counterpart of every code point, in the same order.
    static UnicodeString getMirrorString(const UnicodeString& text);

    static bool isNoVerticalChar(int c);
    // Vertical orientation (Unicode TR #50) of the svo and mvo columns: an
    // override of the map (may be null) when non-zero, else the table. The
    // flag turns the transformed-rotated code into rotated.
    static TR50Property getTR50SVO(int c, const TR50VOMap* overrides, bool rotateTr);
    static TR50Property getTR50MVO(int c, const TR50VOMap* overrides, bool rotateTr);
};

} // namespace ZtCommonNS

#endif
