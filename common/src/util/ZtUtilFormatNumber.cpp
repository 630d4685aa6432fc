/*
 * Turns a number into text according to a format string made of prefix, token and suffix.
 * formatNumber first takes a run of letters and digits as the token and tries decimal digit
 * families, one-character numerals and the stem and branch pair. If none applies, it splits the
 * format again at white space and tries enclosed characters, repeated symbols and ad hoc
 * alphabets. The helpers report a number outside a numeral's range with a bogus string, which
 * formatNumber turns into grouped decimal digits between the same prefix and suffix. The order of
 * the attempts matters, since a later one would also accept tokens meant for an earlier one.
 */
#include "ZtUtil.h"

#include <unicode/uchar.h>

#include <cstring>

#include "ZtUtilInternal.h"
#include "ZtUtilNumbering.h"

namespace ZtCommonNS {

namespace {

// A token wider than this falls back to decimal: its zero-padded digits
// would need a width no numbering form has.
constexpr int32_t kMaxTokenWidth = 999;
// Repeated-symbol forms stop here.
constexpr long long kMaxRepeat = 999;

// u_isalnum covers letters and decimal digits only, so superscripts, subscripts, Ethiopic numbers
// and Roman numeral signs are listed by hand. Enclosed characters such as U+2460 are left out;
// they can become a token only in the second split of formatNumber.
bool isNumberingChar(UChar c)
{
    if (u_isalnum(c))
        return true;
    return c == 0x00B2 || c == 0x00B3 || c == 0x00B9 || c == 0x2070 || (c >= 0x2074 && c <= 0x2079)
           || (c >= 0x2080 && c <= 0x2089) || (c >= 0x1369 && c <= 0x137C) || (c >= 0x2160 && c <= 0x2183);
}

bool isFormatSpace(UChar c)
{
    return u_isUWhiteSpace(c) || u_isblank(c);
}

struct Split {
    UnicodeString prefix;
    UnicodeString token;
    UnicodeString suffix;
};

UnicodeString groupedDecimal(long long n, const UnicodeString& separator, int size)
{
    return makeGrouping(ZtUtil::toString(n), separator, size);
}

// The decimal digits of n, zero-padded as "%0*lld" pads them (the width
// counts a minus sign), with each ASCII digit d replaced by digits[d]. The
// minus sign stays an ASCII hyphen-minus.
UnicodeString familyDigits(long long n, int32_t width, const UChar* digits)
{
    // toString64Sub is used through the end pointer it returns, so the length comes from there and
    // no terminator is relied on.
    char buf[24];
    char* end = ZtUtilInternal::toString64Sub(buf, n);
    int32_t length = static_cast<int32_t>(end - buf);
    bool negative = buf[0] == '-';
    UnicodeString out;
    if (negative)
        out.append(static_cast<UChar>(u'-'));
    // Starts at the full length with the sign included: -5 at width 3 has length 2, gets one zero
    // and gives -05, while 7 gives 007. A number longer than width is never cut.
    for (int32_t i = length; i < width; ++i)
        out.append(digits[0]);
    for (int32_t i = negative ? 1 : 0; i < length; ++i)
        out.append(digits[buf[i] - '0']);
    return out;
}

// A null map counts as a map without the language, so the caller moves on to its next choice.
const UnicodeString* lookupAlphabet(const AlphabetMap* map, const ZtLang& lang)
{
    if (!map)
        return nullptr;
    auto it = map->find(lang);
    return it == map->end() ? nullptr : &it->second;
}

UnicodeString alphabetNumeral(long long n, const UChar* letters, int count)
{
    // makeABCNum writes at most 63 letters and a terminating NUL, which this buffer has to hold.
    UChar buffer[kNumberingBufferSize];
    makeABCNum(buffer, n, letters, count);
    return UnicodeString(buffer);
}

UnicodeString sequenceNumeral(long long n, UChar first, int count)
{
    UChar buffer[kNumberingBufferSize];
    makeABCSeq(buffer, n, first, count);
    return UnicodeString(buffer);
}

UnicodeString romanNumeral(long long n, const UChar (*table)[2], int limit, UChar base)
{
    UChar buffer[kNumberingBufferSize];
    makeRoman(buffer, n, table, limit, base);
    return UnicodeString(buffer);
}

// A letter token with a language: the first map of the list holding the
// language gives the alphabet.
bool languageAlphabet(const ZtLang& lang, std::initializer_list<const AlphabetMap*> maps, UnicodeString& letters)
{
    // With no language set there is nothing to look up, and the caller uses its default alphabet.
    if (lang.getLanguage()[0] == '\0')
        return false;
    // The order of the list decides when a language is in more than one map. The letters are
    // copied out, so the result does not depend on the map afterwards.
    for (const AlphabetMap* map : maps) {
        if (const UnicodeString* found = lookupAlphabet(map, lang)) {
            letters = *found;
            return true;
        }
    }
    return false;
}

UnicodeString alphabetNumeral(long long n, const UnicodeString& letters)
{
    // The count goes along with the pointer, so the letters need no terminating NUL.
    return alphabetNumeral(n, letters.getBuffer(), letters.length());
}

// Step 4: the numeral of a one-character token. Returns false when the
// character picks no numeral; otherwise text is the numeral, or bogus when
// n is outside the numeral's range.
bool oneCharacterNumeral(UChar c, long long n, const ZtLang& lang, UnicodeString& text)
{
    // Bogus is the starting value, so a case that finds n out of range just returns true. Cases
    // that append to text must call remove() first, which makes the string empty and valid again.
    text.setToBogus();
    UnicodeString letters;
    switch (c) {
    case u'A':
    case u'a': {
        if (n < 1)
            return true;
        bool upper = c == u'A';
        // A bare Latin letter says nothing about the script wanted, so the language may pick a
        // Latin, Greek or Cyrillic alphabet. Without a match the 26 letters from c are used: 26
        // gives Z and 27 gives AA.
        if (languageAlphabet(lang,
                             upper ? std::initializer_list<const AlphabetMap*>{s_upperAlphabetLatin,
                                                                               s_upperAlphabetGreek,
                                                                               s_upperAlphabetCyrillic}
                                   : std::initializer_list<const AlphabetMap*>{s_lowerAlphabetLatin,
                                                                               s_lowerAlphabetGreek,
                                                                               s_lowerAlphabetCyrillic},
                             letters))
            text = alphabetNumeral(n, letters);
        else
            text = sequenceNumeral(n, c, 26);
        return true;
    }
    case 0xFF21:
    case 0xFF41:
        if (n >= 1)
            text = sequenceNumeral(n, c, 26);
        return true;
    case u'I':
    case 0xFF29:
        // Upper case reaches 39999 because its tables have signs for 5000 and 10000; the
        // lower-case tables have none, so they stop at 3999.
        if (n >= 1 && n <= 39999)
            text = romanNumeral(n, c == u'I' ? kRomanUpperLatin : kRomanUpperFullwidth, 39999, 0);
        return true;
    case u'i':
    case 0xFF49:
        if (n >= 1 && n <= 3999)
            text = romanNumeral(n, c == u'i' ? kRomanLowerLatin : kRomanLowerFullwidth, 3999, 0);
        return true;
    case 0x2160:
        // The last argument lets makeRoman write a rest of 1 to 12 as a single sign, so 12 is
        // U+216B and not three signs.
        if (n >= 1 && n <= 39999)
            text = romanNumeral(n, kRomanUpperSigns, 39999, 0x2160);
        return true;
    case 0x2170:
        if (n >= 1 && n <= 3999)
            text = romanNumeral(n, kRomanLowerSigns, 3999, 0x2170);
        return true;
    case 0x00C5:
    case 0x00E5: {
        const FixedAlphabet& a = c == 0x00C5 ? s_upperDanish : s_lowerDanish;
        if (n >= 1)
            text = alphabetNumeral(n, a.letters, a.count);
        return true;
    }
    case 0x0391:
    case 0x03B1:
    case 0x0410:
    case 0x0430: {
        if (n < 1)
            return true;
        bool greek = c == 0x0391 || c == 0x03B1;
        bool upper = c == 0x0391 || c == 0x0410;
        const AlphabetMap* map = greek ? (upper ? s_upperAlphabetGreek : s_lowerAlphabetGreek)
                                       : (upper ? s_upperAlphabetCyrillic : s_lowerAlphabetCyrillic);
        // The token already fixes the script here, so only the map of that script is asked before
        // the built-in alphabet.
        if (languageAlphabet(lang, {map}, letters)) {
            text = alphabetNumeral(n, letters);
        } else {
            const FixedAlphabet& a = greek ? (upper ? s_upperGreek : s_lowerGreek)
                                           : (upper ? s_upperRussian : s_lowerRussian);
            text = alphabetNumeral(n, a.letters, a.count);
        }
        return true;
    }
    case 0x0531:
    case 0x0561:
        if (n >= 1 && n <= 99999999) {
            text.remove();
            makeArmenianNum(text, n, c);
        }
        return true;
    case 0x05D0:
        if (n >= 0) {
            text.remove();
            if (n == 0) {
                // makeHebrewNum writes nothing below 1, so zero needs its own word.
                text = UnicodeString(u"\u05D0\u05E4\u05E1");
            } else if (n % 1000000 == 2000) {
                // Two thousand has a dual word of its own, which the general rule would not
                // produce. It applies when the last six digits are 002000; for 3002000 the 3 is
                // written first, then a space and this word.
                if (n >= 1000000) {
                    makeHebrewNum(text, n / 1000000, UnicodeString(), 0, 2);
                    text.append(static_cast<UChar>(u' '));
                }
                text.append(UnicodeString(u"\u05D0\u05DC\u05E4\u05D9\u05D9\u05DD"));
            } else {
                makeHebrewNum(text, n, UnicodeString(), 0, 0);
            }
        }
        return true;
    case 0x0623:
        // The alphabet starts at 1, so zero is written as the Arabic-Indic digit U+0660.
        if (n == 0)
            text = UnicodeString(static_cast<UChar>(0x0660));
        else if (n > 0)
            text = alphabetNumeral(n, s_Arabic.letters, s_Arabic.count);
        return true;
    case 0x0710:
        // The same bound as in makeSyriacNum, n up to 9999999999. Checking it here leaves text
        // bogus for larger numbers, where the callee would leave it empty and the caller would
        // print nothing.
        if (n >= 1 && n / 10000 < 1000000) {
            text.remove();
            makeSyriacNum(text, n, 0xFFFF);
        }
        return true;
    case 0x0BE7:
        if (n >= 1 && n <= 9999) {
            text.remove();
            makeTamilNum(text, n);
        }
        return true;
    case 0x10D0:
        if (n >= 1 && n <= 19999) {
            text.remove();
            makeGeorgianNum(text, n);
        }
        return true;
    case 0x1369:
        if (n >= 1) {
            text.remove();
            makeEthiopicNum(text, n);
        }
        return true;
    case 0x3131:
    case 0xAC00:
        if (n <= 0) {
            text = UnicodeString(static_cast<UChar>(0xC601));
        } else {
            const FixedAlphabet& a = c == 0x3131 ? s_Hangul_CHOSUNG : s_Hangul_GANADA;
            text = alphabetNumeral(n, a.letters, a.count);
        }
        return true;
    default:
        break;
    }
    const FixedAlphabet* fixed = nullptr;
    // These tokens differ only in their alphabet, so the switch picks it and the range check below
    // is shared. Returning false lets formatNumber go on to the separate digit families and the
    // second split.
    switch (c) {
    case 0x3042: fixed = &s_Aiueo_HIRAGANA; break;
    case 0x3044: fixed = &s_Iroha_HIRAGANA; break;
    case 0x30A2: fixed = &s_Aiueo_KATAKANA; break;
    case 0x30A4: fixed = &s_Iroha_KATAKANA; break;
    case 0xFF71: fixed = &s_Aiueo_HALFWIDTH; break;
    case 0xFF72: fixed = &s_Iroha_HALFWIDTH; break;
    case 0x7532: fixed = &s_Zodiac10; break;
    case 0x5B50: fixed = &s_Zodiac12; break;
    default: return false;
    }
    if (n >= 1)
        text = alphabetNumeral(n, fixed->letters, fixed->count);
    return true;
}

// Step 9: an enclosed form of a one-character token; bogus when there is none.
UnicodeString enclosedNumeral(UChar c, long long n)
{
    struct Enclosed {
        UChar token;
        long long low;
        long long high;
        UChar base; // the character of low
    };
    static const Enclosed kForms[] = {
        {0x2460, 1, 20, 0x2460}, {0x2474, 1, 20, 0x2474}, {0x2488, 1, 20, 0x2488}, {0x249C, 1, 26, 0x249C},
        {0x24B6, 1, 26, 0x24B6}, {0x24D0, 1, 26, 0x24D0}, {0x24EB, 11, 20, 0x24EB}, {0x24F5, 1, 10, 0x24F5},
    };
    UnicodeString text;
    text.setToBogus();
    // The circled zero does not stand next to the circled one in Unicode, so the range arithmetic
    // below cannot reach it.
    if (c == 0x2460 && n == 0)
        return UnicodeString(static_cast<UChar>(0x24EA));
    for (const Enclosed& form : kForms) {
        if (form.token == c) {
            // Each row maps low to base: U+2460 with 3 gives U+2462, and U+24EB, whose row starts
            // at 11, gives U+24EC for 12. Numbers outside the row leave the text bogus.
            if (n >= form.low && n <= form.high)
                text = UnicodeString(static_cast<UChar>(form.base + (n - form.low)));
            break;
        }
    }
    return text;
}

UnicodeString repeated(UChar c, long long times)
{
    UnicodeString text;
    for (long long i = 0; i < times; ++i)
        text.append(c);
    return text;
}

} // namespace

UnicodeString ZtUtil::formatNumber(long long n, const UnicodeString& format, const UnicodeString& groupingSeparator,
                                   int groupingSize, ZtLang lang, ZtNameEnum letterValue)
{
    (void)letterValue;
    // Shortcut for the plain format; a lone digit one would give the same result through the
    // decimal branch below.
    if (format.isEmpty() || format == UnicodeString(u"1"))
        return groupedDecimal(n, groupingSeparator, groupingSize);

    // First split: the first run of numbering characters is the token.
    const int32_t length = format.length();
    int32_t tokenStart = 0;
    while (tokenStart < length && !isNumberingChar(format.charAt(tokenStart)))
        ++tokenStart;
    int32_t tokenEnd = tokenStart;
    while (tokenEnd < length && isNumberingChar(format.charAt(tokenEnd)))
        ++tokenEnd;
    Split split;
    // With no numbering character in the format both positions equal its length: the prefix is
    // then the whole format, and token and suffix are empty.
    split.prefix.setTo(format, 0, tokenStart);
    split.token.setTo(format, tokenStart, tokenEnd - tokenStart);
    split.suffix.setTo(format, tokenEnd);

    // Takes the split as an argument because split is reassigned below, and the second one can put
    // other characters into prefix and suffix.
    auto fallback = [&](const Split& s) {
        return UnicodeString(s.prefix).append(groupedDecimal(n, groupingSeparator, groupingSize)).append(s.suffix);
    };
    auto wrap = [](const Split& s, const UnicodeString& text) {
        return UnicodeString(s.prefix).append(text).append(s.suffix);
    };

    const int32_t width = split.token.length();
    if (width > kMaxTokenWidth)
        return fallback(split);
    // NUL stands for an empty token; it is in no digit family, so control falls through to the
    // second split.
    const UChar first = width > 0 ? split.token.charAt(0) : 0;
    const UChar last = width > 0 ? split.token.charAt(width - 1) : 0;

    // Decimal digits of a contiguous family: "001", "1.", "٠١".
    if (isDecimalOneCont(last) && (width == 1 || first == last - 1)) {
        UChar digits[10];
        // last is the digit one of its family, so the zero is last - 1. For an Arabic-Indic one,
        // U+0661, the digits run from U+0660 to U+0669.
        for (int d = 0; d < 10; ++d)
            digits[d] = static_cast<UChar>(last - 1 + d);
        // Grouping comes after padding, so the padding zeros count: 5 with the format 0001 and
        // groups of three gives 0,005.
        return wrap(split, makeGrouping(familyDigits(n, width, digits), groupingSeparator, groupingSize));
    }

    if (width == 1) {
        ensureAlphabets();
        UnicodeString text;
        // A false result means the character is not a numeral token and later steps may still take
        // it; a bogus text means it is one, but n does not fit, and the search ends here.
        if (oneCharacterNumeral(first, n, lang, text))
            return text.isBogus() ? fallback(split) : wrap(split, text);
    } else if (width == 2 && first == 0x7532 && last == 0x5B50) {
        // Sexagenary cycle: stem and branch.
        if (n < 1 || n > 60)
            return fallback(split);
        UnicodeString text;
        // Both indexes advance together and the pair repeats after 60, the least common multiple
        // of 10 and 12. For 13 they are 2 and 0, for 60 they are 9 and 11.
        text.append(s_Zodiac10.letters[(n - 1) % 10]);
        text.append(s_Zodiac12.letters[(n - 1) % 12]);
        return wrap(split, text);
    }

    // Decimal digits of a separate family: "一", "〇一".
    if (const UChar* digits = isDecimalOneSeparate(last)) {
        if (width == 1 || first == digits[0])
            return wrap(split, makeGrouping(familyDigits(n, width, digits), groupingSeparator, groupingSize));
    }

    // The forms from here on have no sign, so a negative number is settled with the first split
    // still in place.
    if (n < 0)
        return fallback(split);

    // Second split: the first run of characters other than white space.
    tokenStart = 0;
    while (tokenStart < length && isFormatSpace(format.charAt(tokenStart)))
        ++tokenStart;
    tokenEnd = tokenStart;
    while (tokenEnd < length && !isFormatSpace(format.charAt(tokenEnd)))
        ++tokenEnd;
    split.prefix.setTo(format, 0, tokenStart);
    split.token.setTo(format, tokenStart, tokenEnd - tokenStart);
    split.suffix.setTo(format, tokenEnd);
    const int32_t count = split.token.length();
    if (count == 0 || count > kMaxTokenWidth)
        return fallback(split);

    // Comes before the test for n < 1, because the circled form also covers zero.
    if (count == 1) {
        UnicodeString text = enclosedNumeral(split.token.charAt(0), n);
        return text.isBogus() ? fallback(split) : wrap(split, text);
    }
    if (n < 1)
        return fallback(split);

    bool allSame = true;
    bool anyTwice = false;
    bool allNumbering = true;
    for (int32_t i = 0; i < count; ++i) {
        UChar c = split.token.charAt(i);
        allSame = allSame && c == split.token.charAt(0);
        allNumbering = allNumbering && isNumberingChar(c);
        // Compares with the characters before i only, and stops comparing once one repeat is
        // found.
        for (int32_t k = 0; k < i && !anyTwice; ++k)
            anyTwice = split.token.charAt(k) == c;
    }
    // Must precede the test for repeats, since a token such as ** consists of them. The length of
    // the token does not matter: ** with 3 gives three stars.
    if (allSame)
        return n <= kMaxRepeat ? wrap(split, repeated(split.token.charAt(0), n)) : fallback(split);
    if (anyTwice)
        return fallback(split);
    // Distinct letters or digits serve as an alphabet of their own: xyz gives x, y, z for 1 to 3,
    // then xx for 4 and xy for 5.
    if (allNumbering)
        return wrap(split, alphabetNumeral(n, split.token.getBuffer(), count));
    if (n > kMaxRepeat)
        return fallback(split);
    // Distinct symbols are used in turn and repeated once more in each round. With three symbols,
    // 4 gives the first one twice, and 5 the second one twice.
    return wrap(split, repeated(split.token.charAt(static_cast<int32_t>((n - 1) % count)), (n - 1) / count + 1));
}

} // namespace ZtCommonNS
