#ifndef ZTKANSUJI_H
#define ZTKANSUJI_H

#include <cstdint>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// Rewrites the ASCII digit runs of a text as Japanese numerals: digit by
// digit ("simple"), digit by digit with the myriad units between groups of
// four ("grouping"), or read out with the place words ("readable"). A plain
// value of 28 slots of code points.
class Kansuji {
public:
    static constexpr int DIGIT_COUNT = 10;
    // Ten, hundred, thousand, then the myriad units of 10^4 to 10^48.
    static constexpr int UNIT_COUNT = 15;
    static constexpr int MYRIAD_COUNT = 12;

    // Every slot at its default (kanji digits, 十 百 千, 万 to 極, ・ and 、);
    // the style "simple", "grouping" or "readable" (any other id acts as
    // "simple").
    explicit Kansuji(ZtName style);

    // Digits back to the kanji defaults.
    void setDigitKanji();
    // Digits to the full-width digits.
    void setDigitLatin();
    // Digit d (0 to 9) and unit u (0 to 14) slots; indexes outside are
    // ignored.
    void setDigit(int d, int c);
    void setUnit(int u, int c);

    // The character for one input character: "," and "." give the comma and
    // point slots, digits their slots, other ASCII graphics their full-width
    // forms; everything else comes back unchanged.
    int toKansuji(int c) const;
    // The text with its digit runs rewritten in the style; everything else
    // is copied unchanged.
    UnicodeString convert(const UnicodeString& text) const;

private:
    void convertRun(UnicodeString& out, const UnicodeString& digits) const;
    void appendGroup(UnicodeString& out, const UnicodeString& digits, int32_t start, int32_t end,
                     bool& wrote) const;

    int32_t m_style;
    int32_t m_digits[DIGIT_COUNT];
    int32_t m_units[UNIT_COUNT];
    int32_t m_point;
    int32_t m_comma;
};

} // namespace ZtCommonNS

#endif
