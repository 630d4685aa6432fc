/*
 * Rewrites each run of ASCII digits in a text with Japanese numerals and copies the other
 * characters unchanged. The static entry points build a converter for a style, replace its default
 * digits or units where the caller supplies others, and pass the text through it; the overload for
 * a number formats it to text first. The style picks one of three layouts: digits with a unit
 * after each group of four, numbers spelled out in full, or plain digit-by-digit replacement.
 * Digits and units must be set before converting, because the conversion only reads them.
 */
#include "ZtKansuji.h"

#include "ZtLang.h"
#include "ZtNameTable.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

const int32_t kKanjiDigits[Kansuji::DIGIT_COUNT] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                                     0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
// 十 百 千, then 万 億 兆 京 垓 𥝱 穣 溝 澗 正 載 極.
const int32_t kUnits[Kansuji::UNIT_COUNT] = {0x5341, 0x767E, 0x5343, 0x4E07,  0x5104, 0x5146, 0x4EAC, 0x5793,
                                             0x25771, 0x7A63, 0x6E9D, 0x6F97, 0x6B63, 0x8F09, 0x6975};
const int32_t kPoint = 0x30FB;
const int32_t kComma = 0x3001;
const int32_t kFullwidthZero = 0xFF10;

// Place words inside a group of four: thousand, hundred, ten.
const int kThousandSlot = 2;
const int kTenSlot = 0;

inline bool isAsciiDigit(UChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

Kansuji::Kansuji(ZtName style) : m_style(style.getID()), m_point(kPoint), m_comma(kComma)
{
    setDigitKanji();
    for (int i = 0; i < UNIT_COUNT; ++i)
        m_units[i] = kUnits[i];
}

void Kansuji::setDigitKanji()
{
    for (int i = 0; i < DIGIT_COUNT; ++i)
        m_digits[i] = kKanjiDigits[i];
}

void Kansuji::setDigitLatin()
{
    // The fullwidth digits are contiguous code points, so digit 7 becomes 0xFF17.
    for (int i = 0; i < DIGIT_COUNT; ++i)
        m_digits[i] = kFullwidthZero + i;
}

void Kansuji::setDigit(int d, int c)
{
    if (d >= 0 && d < DIGIT_COUNT)
        m_digits[d] = c;
}

void Kansuji::setUnit(int u, int c)
{
    if (u >= 0 && u < UNIT_COUNT)
        m_units[u] = c;
}

int Kansuji::toKansuji(int c) const
{
    // The comma, point and digits must be tested before the general shift below, which would
    // otherwise turn them into their fullwidth ASCII forms. That shift takes 'A' (0x41) to 0xFF21;
    // a space lies below its range and is returned as it is.
    if (c == u',')
        return m_comma;
    if (c == u'.')
        return m_point;
    if (c >= u'0' && c <= u'9')
        return m_digits[c - u'0'];
    if (c >= 0x21 && c <= 0x7E)
        return c + 0xFEE0;
    return c;
}

UnicodeString Kansuji::convert(const UnicodeString& text) const
{
    UnicodeString out;
    int32_t length = text.length();
    int32_t i = 0;
    while (i < length) {
        UChar c = text.charAt(i);
        if (!isAsciiDigit(c)) {
            // Digits are ASCII, so the units between runs can be copied as
            // they are, surrogate pairs included.
            out.append(c);
            ++i;
            continue;
        }
        int32_t start = i;
        while (i < length && isAsciiDigit(text.charAt(i)))
            ++i;
        convertRun(out, UnicodeString(text, start, i - start));
    }
    return out;
}

void Kansuji::convertRun(UnicodeString& out, const UnicodeString& run) const
{
    int32_t n = run.length();
    if (m_style == ZtNAME_grouping) {
        // A run of nothing but zeros keeps all its digits and units: 00000 gives 〇万〇〇〇〇.
        bool allZeros = true;
        for (int32_t i = 0; i < n; ++i)
            allZeros = allZeros && run.charAt(i) == u'0';
        for (int32_t i = 0; i < n; ++i) {
            out.append(static_cast<UChar32>(m_digits[run.charAt(i) - u'0']));
            int32_t position = n - 1 - i;
            if (position == 0 || position % 4 != 0 || position / 4 > MYRIAD_COUNT)
                continue;
            // Position 4 selects slot 3 (万) and position 8 slot 4 (億). The 32-bit append matters:
            // the default unit 0x25771 lies outside the BMP and needs a surrogate pair.
            out.append(static_cast<UChar32>(m_units[kThousandSlot + position / 4]));
            if (allZeros)
                continue;
            // Once only zeros remain they are dropped, so 10000 ends as 一万. The test is made only
            // after a unit, so 12000 keeps its inner zeros: 一万二〇〇〇.
            bool restZero = true;
            for (int32_t k = i + 1; k < n && restZero; ++k)
                restZero = run.charAt(k) == u'0';
            if (restZero)
                break;
        }
        return;
    }
    if (m_style == ZtNAME_readable) {
        int32_t start = 0;
        // Leading zeros are not spelled out, and a run of zeros alone gives a single zero digit.
        while (start < n && run.charAt(start) == u'0')
            ++start;
        if (start == n) {
            out.append(static_cast<UChar32>(m_digits[0]));
            return;
        }
        int32_t length = n - start;
        int32_t groups = (length + 3) / 4;
        if (groups > MYRIAD_COUNT + 1) {
            // Beyond the last unit the leading digits are written one by one,
            // up to the group that the last unit names.
            int32_t tail = 4 * MYRIAD_COUNT;
            for (int32_t i = start; i < n - tail; ++i)
                out.append(static_cast<UChar32>(m_digits[run.charAt(i) - u'0']));
            out.append(static_cast<UChar32>(m_units[kThousandSlot + MYRIAD_COUNT]));
            start = n - tail;
            groups = MYRIAD_COUNT;
        }
        // The first group may be shorter than four digits.
        int32_t groupEnd = start + (n - start) - 4 * (groups - 1);
        int32_t groupStart = start;
        // For 10500 there are two groups: the first ends at index 1 and gives 一万, the second,
        // 0500, gives 五百. A group of zeros writes nothing and so gets no unit, which is why
        // 100000000 is 一億 without 万.
        for (int32_t g = groups - 1; g >= 0; --g) {
            bool wrote = false;
            appendGroup(out, run, groupStart, groupEnd, wrote);
            if (wrote && g > 0)
                out.append(static_cast<UChar32>(m_units[kThousandSlot + g]));
            groupStart = groupEnd;
            groupEnd += 4;
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        out.append(static_cast<UChar32>(m_digits[run.charAt(i) - u'0']));
}

// Spells out up to four digits with ten, hundred and thousand. It only ever sets wrote to true, so
// the caller must clear it before each group.
void Kansuji::appendGroup(UnicodeString& out, const UnicodeString& run, int32_t start, int32_t end,
                          bool& wrote) const
{
    for (int32_t i = start; i < end; ++i) {
        int d = run.charAt(i) - u'0';
        int place = end - 1 - i; // 3 thousands, 2 hundreds, 1 tens, 0 ones
        if (d == 0)
            continue;
        wrote = true;
        if (place == 0) {
            out.append(static_cast<UChar32>(m_digits[d]));
            continue;
        }
        // A one is left out before 十, 百 and 千 but kept in the ones place: 1211 gives 千二百十一.
        if (d != 1)
            out.append(static_cast<UChar32>(m_digits[d]));
        out.append(static_cast<UChar32>(m_units[kTenSlot + place - 1]));
    }
}

UnicodeString ZtUtil::convertKansuji(long long n, const ZtName& style, const ZtName& digitSet,
                                     const UnicodeString& units, const UnicodeString& spare)
{
    UnicodeString digits = formatNumber(n, UnicodeString(u"1"), UnicodeString(), 0, ZtLang(), ZtNAME_auto);
    return convertKansuji(digits, style, digitSet, units, spare);
}

UnicodeString ZtUtil::convertKansuji(const UnicodeString& text, const ZtName& style, const ZtName& digitSet,
                                     const UnicodeString& units, const UnicodeString& spare)
{
    Kansuji kansuji(style);
    if (digitSet.getID() == ZtNAME_latin) {
        kansuji.setDigitLatin();
    } else if (digitSet.getID() != ZtNAME_kanji) {
        // The first character of the name's string stands for zero, the next for one, and so on.
        // Stepping by code point keeps surrogate pairs whole, and a short string leaves the
        // remaining kanji digits in place.
        const UnicodeString& digits = ZtNameTable::getSharedNameString(digitSet.getID());
        int slot = 0;
        for (int32_t i = 0; i < digits.length() && slot < Kansuji::DIGIT_COUNT; i = digits.moveIndex32(i, 1))
            kansuji.setDigit(slot++, digits.char32At(i));
    }
    // Units replace the defaults from ten upwards, so a two-character string changes only ten and
    // hundred.
    int slot = 0;
    for (int32_t i = 0; i < units.length() && slot < Kansuji::UNIT_COUNT; i = units.moveIndex32(i, 1))
        kansuji.setUnit(slot++, units.char32At(i));
    return kansuji.convert(text);
}

} // namespace ZtCommonNS
