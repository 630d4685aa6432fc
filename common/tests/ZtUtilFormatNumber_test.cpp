/*
 * Checks how a number is written out from a format string, a language and grouping settings, and
 * then the numeral functions and alphabet tables behind that. The first tests go through
 * ZtUtil::formatNumber and compare UTF-8 text; the later ones call the numeral functions with a
 * caller's buffer. The language alphabets are shared global tables that appear with the first
 * lettered number, so a test that reads them must format one first. The last test runs in a new
 * process to watch that first build.
 */
#include "ZtUtil.h"
#include "ZtUtilNumbering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

using namespace ZtCommonNS;

namespace {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

UnicodeString u(const char* text)
{
    return UnicodeString::fromUTF8(text);
}

// One ungrouped call of formatNumber and the text it must give.
struct FormatCase {
    // A value outside the range of the chosen form is written in decimal instead: 4000 with "i"
    // gives "4000", though "I" carries on to 39999 with larger Roman signs. Letters have no zero,
    // so 0 with "a" gives "0".
    long long n;
    // The numbering token together with the text around it, which is kept: 28 with "(a)" gives
    // "(ab)". For padded decimals the token's length is a minimum width that includes the sign, so
    // -5 with "001" gives "-05" and 12345 is not cut.
    const char* format;
    // The language can replace the alphabet of a Latin token: "A" with "el" counts in Greek
    // letters. A token that is already in another script keeps it, as U+0410 does with "el".
    const char* lang;
    const char* expected;
};

// Tokens without grouping.
const FormatCase kFormats[] = {
    // Decimal digit families, zero padding and text around the token.
    {7, "001", "", "007"},
    {12345, "001", "", "12345"},
    {1234, "1.", "", "1234."},
    {5, "\u0660\u0661", "", "\u0660\u0665"},
    {25, "\u0660\u0661", "", "\u0662\u0665"},
    {42, "\u0967", "", "\u096A\u0968"},
    {3, "(\uFF10\uFF11)", "", "(\uFF10\uFF13)"},
    {-5, "001", "", "-05"},
    // Separate digit families.
    {2023, "\u4E00", "", "\u4E8C\u3007\u4E8C\u4E09"},
    {7, "\u3007\u4E00", "", "\u3007\u4E03"},
    {15, "\uC77C", "", "\uC77C\uC624"},
    {90, "\u00B9", "", "\u2079\u2070"},
    // Letters, with and without a language alphabet.
    {28, "(a)", "", "(ab)"},
    {27, "A.", "", "AA."},
    {1, "A", "el", "\u0391"},
    {1, "A", "fr", "A"},
    {27, "a", "de", "\u00DF"},
    {28, "a", "de", "aa"},
    {27, "a", "de-CH", "aa"},
    {1, "A", "de", "A"},
    {2, "a", "ru", "\u0431"},
    {703, "a", "", "aaa"},
    {65536, "a", "", "crxp"},
    {702, "A", "", "ZZ"},
    {27, "\uFF41", "", "\uFF41\uFF41"},
    {27, "\u00E5", "", "\u00E6"},
    {25, "\u03B1", "", "\u03B1\u03B1"},
    {24, "\u0391", "", "\u03A9"},
    {30, "\u0430", "", "\u0430\u0430"},
    {30, "\u0430", "uk", "\u044E"},
    {1, "\u0410", "el", "\u0410"},
    {0, "a", "", "0"},
    {-1, "a", "", "-1"},
    // Roman numerals.
    {4, "i", "", "iv"},
    {4000, "i", "", "4000"},
    {3999, "i", "", "mmmcmxcix"},
    {4000, "I", "", "M\u2181"},
    {9000, "I", "", "M\u2182"},
    {30000, "I", "", "\u2182\u2182\u2182"},
    {39999, "I", "", "\u2182\u2182\u2182M\u2182CMXCIX"},
    {40000, "I", "", "40000"},
    {1994, "\uFF29", "", "\uFF2D\uFF23\uFF2D\uFF38\uFF23\uFF29\uFF36"},
    {12, "\u2160", "", "\u216B"},
    {13, "\u2160", "", "\u2169\u2162"},
    {1000, "\u2160", "", "\u216F"},
    {1988, "\u2160", "", "\u216F\u216D\u216F\u216C\u2169\u2169\u2169\u2167"},
    {11, "\u2170", "", "\u217A"},
    // Hebrew.
    {0, "\u05D0", "", "\u05D0\u05E4\u05E1"},
    {5, "\u05D0", "", "\u05D4"},
    {15, "\u05D0", "", "\u05D8\u05D5"},
    {16, "\u05D0", "", "\u05D8\u05D6"},
    {115, "\u05D0", "", "\u05E7\u05D8\u05D5"},
    {900, "\u05D0", "", "\u05EA\u05EA\u05E7"},
    {1000, "\u05D0", "", "\u05D0\u05DC\u05E3"},
    {1234, "\u05D0", "", "\u05D0 \u05E8\u05DC\u05D3"},
    {2000, "\u05D0", "", "\u05D0\u05DC\u05E4\u05D9\u05D9\u05DD"},
    {3002000, "\u05D0", "", "\u05D2 \u05D0\u05DC\u05E4\u05D9\u05D9\u05DD"},
    {5000, "\u05D0", "", "\u05D4 \u05D0\u05DC\u05E4\u05D9\u05DD"},
    {1000000, "\u05D0", "", "\u05D0\u05DC\u05E3 \u05D0\u05DC\u05E4\u05D9\u05DD"},
    {-3, "\u05D0", "", "-3"},
    // Armenian, Georgian, Syriac, Tamil, Ethiopic.
    {7000, "\u0531", "", "\u0548\u0552"},
    {7000, "\u0561", "", "\u0578\u0582"},
    {10000, "\u0531", "", "\u0531\u0302"},
    {20001, "\u0531", "", "\u0532\u0302\u0531"},
    {1234, "\u0531", "", "\u054C\u0544\u053C\u0534"},
    {100000000, "\u0531", "", "100000000"},
    {10000, "\u10D0", "", "\u10F5"},
    {11000, "\u10D0", "", "\u10F5\u10E9"},
    {1987, "\u10D0", "", "\u10E9\u10E8\u10DE\u10D6"},
    {20000, "\u10D0", "", "20000"},
    {1000, "\u0710", "", "\u0710\u0301"},
    {10000, "\u0710", "", "\u0710\u0331"},
    {10000000, "\u0710", "", "\u0710\u032D"},
    {965, "\u0710", "", "\u072C\u072C\u0729\u0723\u0717"},
    {10000000000LL, "\u0710", "", "10000000000"},
    {10, "\u0BE7", "", "\u0BE7\u0BF0"},
    {100, "\u0BE7", "", "\u0BE7\u0BF1"},
    {1005, "\u0BE7", "", "\u0BE7\u0BF2\u0BEB"},
    {110, "\u0BE7", "", "\u0BE7\u0BF1\u0BE7\u0BF0"},
    {9999, "\u0BE7", "", "\u0BEF\u0BF2\u0BEF\u0BF1\u0BEF\u0BF0\u0BEF"},
    {10000, "\u0BE7", "", "10000"},
    {100, "\u1369", "", "\u137B"},
    {123, "\u1369", "", "\u137B\u1373\u136B"},
    {10000, "\u1369", "", "\u137C"},
    {100010000, "\u1369", "", "\u137C\u1369\u137C"},
    {1000000, "\u1369", "", "\u137B\u137C"},
    // Arabic, kana, Hangul, stems and branches.
    {0, "\u0623", "", "\u0660"},
    {29, "\u0623", "", "\u0623\u0623"},
    {47, "\uFF71", "", "\uFF71\uFF71"},
    {46, "\u3042", "", "\u3093"},
    {47, "\u3044", "", "\u3059"},
    {48, "\u3044", "", "\u3044\u3044"},
    {2, "\u30A2", "", "\u30A4"},
    {45, "\uFF72", "", "\uFF7D"},
    {0, "\uAC00", "", "\uC601"},
    {-3, "\u3131", "", "\uC601"},
    {15, "\uAC00", "", "\uAC00\uAC00"},
    {11, "\u7532", "", "\u7532\u7532"},
    {12, "\u5B50", "", "\u4EA5"},
    {1, "\u7532\u5B50", "", "\u7532\u5B50"},
    {2, "\u7532\u5B50", "", "\u4E59\u4E11"},
    {60, "\u7532\u5B50", "", "\u7678\u4EA5"},
    {61, "\u7532\u5B50", "", "61"},
    // Enclosed forms.
    {0, "\u2460", "", "\u24EA"},
    {5, "\u2460", "", "\u2464"},
    {21, "\u2460", "", "21"},
    {20, "\u2474", "", "\u2487"},
    {1, "\u2488", "", "\u2488"},
    {26, "\u24D0", "", "\u24E9"},
    {11, "\u24EB", "", "\u24EB"},
    {10, "\u24EB", "", "10"},
    {10, "\u24F5", "", "\u24FE"},
    // Repeated symbols and token alphabets.
    {3, "*", "", "3"},
    {3, "**", "", "***"},
    {5, "11", "", "11111"},
    {3, "*\u2020", "", "**"},
    {4, "*\u2020", "", "\u2020\u2020"},
    {1000, "**", "", "1000"},
    {3, "*\u2020*", "", "3"},
    {5, "abc", "", "ab"},
    {3, "abc", "", "c"},
    {5, "(x)", "", "xx"},
    {3, " * ", "", " 3 "},
    {2, " ** .", "", " ** ."},
    {0, "**", "", "0"},
};

TEST(ZtUtilFormatNumber, Tokens)
{
    // Letter forms count like a number system without a zero: with 26 letters, 28 is 1 x 26 + 2
    // and gives "ab". The size of the alphabet shifts the point where a second letter starts, so
    // 27 with "a" is a single letter in "de", which has 27, and 28 is "aa".
    for (const FormatCase& c : kFormats) {
        UnicodeString result =
            ZtUtil::formatNumber(c.n, u(c.format), UnicodeString(), 0, ZtLang(c.lang), ZtNAME_auto);
        EXPECT_EQ(c.expected, utf8(result)) << c.n << " with \"" << c.format << "\" (" << c.lang << ")";
    }
}

// The same call with a separator and a group size, run without a language.
struct GroupingCase {
    long long n;
    const char* format;
    const char* separator;
    // Digits per group, counted from the right. Zero turns grouping off, and -3 groups like 3.
    int size;
    const char* expected;
};

TEST(ZtUtilFormatNumber, Grouping)
{
    // The sign is not counted as a digit, so -123 stays whole while -1234 becomes "-1,234". With
    // "001." and groups of two, 12345 splits from the right into 1, 23 and 45, and the full stop
    // of the format follows the last group.
    const GroupingCase cases[] = {
        {1234567, "1", ",", 3, "1,234,567"},
        {1234567, "", ",", 3, "1,234,567"},
        {1234567, "1", "", 3, "1234567"},
        {1234567, "1", ",", 0, "1234567"},
        {1234567, "1", ",", -3, "1,234,567"},
        {123, "1", ",", 3, "123"},
        {-1234, "1", ",", 3, "-1,234"},
        {-123, "1", ",", 3, "-123"},
        {1234567, "\u0661", "\u066C", 3, "\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667"},
        {12345, "001.", " ", 2, "1 23 45."},
        {2023, "\u4E00", ",", 3, "\u4E8C,\u3007\u4E8C\u4E09"},
        // Fallbacks are grouped too.
        {12345, "\u2460", ",", 3, "12,345"},
        {-12345, "a", ",", 3, "-12,345"},
        // Non-decimal forms are not.
        {1234, "I", ",", 3, "MCCXXXIV"},
    };
    for (const GroupingCase& c : cases) {
        UnicodeString result =
            ZtUtil::formatNumber(c.n, u(c.format), u(c.separator), c.size, ZtLang(), ZtNAME_auto);
        EXPECT_EQ(c.expected, utf8(result)) << c.n << " with \"" << c.format << "\"";
    }
}

TEST(ZtUtilFormatNumber, WideTokens)
{
    // 998 zeros and a one: a width of 999 digits.
    UnicodeString token(998, u'0', 998);
    // The constructor takes a capacity, a character and a repeat count, so the token now has 998
    // zeros and a final one.
    token.append(u'1');
    UnicodeString result = ZtUtil::formatNumber(7, token, UnicodeString(), 0, ZtLang(), ZtNAME_auto);
    // The length is asserted first because the next checks read a fixed position near the end.
    ASSERT_EQ(999, result.length());
    EXPECT_EQ(u'7', result.charAt(998));
    EXPECT_EQ(u'0', result.charAt(0));

    // One more and the token falls back to decimal, with the text around it.
    UnicodeString wide(999, u'0', 999);
    // This makes 1000 digits, one above the limit. The brackets in the expected text show that
    // only the token is replaced and not the whole format.
    wide.append(u'1');
    EXPECT_EQ("[7]", utf8(ZtUtil::formatNumber(7, UnicodeString(u"[") + wide + UnicodeString(u"]"),
                                               UnicodeString(), 0, ZtLang(), ZtNAME_auto)));
    // So does a symbol token of more than 999 characters.
    UnicodeString symbols(1000, u'*', 1000);
    EXPECT_EQ("2", utf8(ZtUtil::formatNumber(2, symbols, UnicodeString(), 0, ZtLang(), ZtNAME_auto)));
    // Large numbers in forms without an upper limit stay bounded.
    EXPECT_EQ(14, ZtUtil::formatNumber(LLONG_MAX, u("a"), UnicodeString(), 0, ZtLang(), ZtNAME_auto).length());
    // LLONG_MIN has no positive counterpart in long long, so its digits cannot be found by plain
    // negation. The text is already longer than the three places of "001", so no zeros are added.
    EXPECT_EQ("-9223372036854775808",
              utf8(ZtUtil::formatNumber(LLONG_MIN, u("001"), UnicodeString(), 0, ZtLang(), ZtNAME_auto)));
    // "①" is no numbering character: it stays as text before the digits.
    EXPECT_EQ("\u2460-9223372036854775808",
              utf8(ZtUtil::formatNumber(LLONG_MIN, u("\u2460"), UnicodeString(), 0, ZtLang(), ZtNAME_auto)));
}

// ---- Numeral functions --------------------------------------------------------------

TEST(ZtUtilNumerals, Alphabetic)
{
    // With three letters the places are worth 1, 3, 9 and so on, and the digits run from 1 to 3.
    // So 12 is 3 x 3 + 3 and gives "CC", and 13 is 9 + 3 + 1 and gives "AAA".
    const UChar abc[] = {u'A', u'B', u'C'};
    // The buffer has to hold the longest result plus its terminator. That is the two-letter case
    // below: LLONG_MAX is 2^63 - 1, the sum of the powers of two from 2^0 to 2^62, which makes 63
    // times the first letter.
    UChar buffer[kNumberingBufferSize];
    const struct {
        long long n;
        const char* expected;
    } cases[] = {{1, "A"}, {3, "C"}, {4, "AA"}, {12, "CC"}, {13, "AAA"}, {0, ""}, {-4, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, utf8(UnicodeString(makeABCNum(buffer, c.n, abc, 3)))) << c.n;
    // makeABCSeq takes a first letter and a count instead of a table, for alphabets whose code
    // points follow each other. 703 is 676 + 26 + 1, hence three times the first letter.
    EXPECT_EQ("aaa", utf8(UnicodeString(makeABCSeq(buffer, 703, u'a', 26))));
    // Worked through, c, r, x and p are 3, 18, 24 and 16, and 3 x 17576 + 18 x 676 + 24 x 26 + 16
    // is 65536.
    EXPECT_EQ("crxp", utf8(UnicodeString(makeABCSeq(buffer, 65536, u'a', 26))));
    // The longest form: 63 letters over two.
    EXPECT_EQ(63, UnicodeString(makeABCSeq(buffer, LLONG_MAX, u'a', 2)).length());
}

TEST(ZtUtilNumerals, RomanKeepsToItsLimit)
{
    UChar buffer[kNumberingBufferSize];
    // 3888 is the longest Roman numeral below 4000: mmm, dccc, lxxx and viii make 3 + 4 + 4 + 4 =
    // 15 letters.
    UChar* end = makeRoman(buffer, 3888, kRomanLowerLatin, 3999, 0);
    EXPECT_EQ("mmmdccclxxxviii", utf8(UnicodeString(buffer)));
    // The returned pointer is the end of the text, so its distance from the buffer is the length.
    // When it equals the buffer, as below, nothing was written.
    EXPECT_EQ(15, end - buffer);
    // Outside the limit nothing is written rather than a run of letters.
    EXPECT_EQ(buffer, makeRoman(buffer, 4000, kRomanLowerLatin, 3999, 0));
    // Zero is refused as well, although it lies below the upper limit.
    EXPECT_EQ(buffer, makeRoman(buffer, 0, kRomanUpperLatin, 39999, 0));
    // The buffer held "mmm..." before, so this shows that a refused number still leaves an empty,
    // terminated string and not the previous numeral.
    EXPECT_EQ(0, buffer[0]);
}

TEST(ZtUtilNumerals, GroupingAndDigitFamilies)
{
    EXPECT_EQ("1234", utf8(makeGrouping(u("1234"), UnicodeString(), 3)));
    EXPECT_EQ("1234", utf8(makeGrouping(u("1234"), u(","), 0)));
    EXPECT_EQ("12.34", utf8(makeGrouping(u("1234"), u("."), 2)));
        // The magnitude of INT_MIN does not fit in an int, so it cannot be negated into a group
        // size the way -3 can. The digits must come back ungrouped.
        EXPECT_EQ("1234567", utf8(makeGrouping(u("1234567"), u(","), INT_MIN)));

    // The digit one of 19 decimal families whose ten digits have consecutive code points, so that
    // a digit is found by adding its value to the zero. A token is recognised by its one, which is
    // why 0x0030 is refused below.
    const UChar ones[] = {0x0031, 0x0661, 0x06F1, 0x0967, 0x09E7, 0x0A67, 0x0AE7, 0x0B67, 0x0C67, 0x0CE7,
                          0x0D67, 0x0E51, 0x0ED1, 0x0F21, 0x1041, 0x17E1, 0x1811, 0x2081, 0xFF11};
    for (UChar c : ones)
        EXPECT_TRUE(isDecimalOneCont(c)) << std::hex << c;
    EXPECT_FALSE(isDecimalOneCont(0x0030));
    EXPECT_FALSE(isDecimalOneCont(0x4E00));
    // The digits of these families are scattered over the code space, so the function returns a
    // table indexed by digit value, or null for a character it does not handle. The null check
    // must come before the indexing.
    ASSERT_NE(nullptr, isDecimalOneSeparate(0x4E00));
    EXPECT_EQ(0x3007, isDecimalOneSeparate(0x4E00)[0]);
    EXPECT_EQ(0xAD6C, isDecimalOneSeparate(0xC77C)[9]);
    // U+00B9 is a superscript one, but the superscript zero is at U+2070, so no fixed offset joins
    // them.
    EXPECT_EQ(0x2070, isDecimalOneSeparate(0x00B9)[0]);
    EXPECT_EQ(nullptr, isDecimalOneSeparate(0x0031));
}

// ---- Alphabet tables --------------------------------------------------------------

void expectAlphabetCounts()
{
    // These two checks come first because the sizes below are read through the table pointers,
    // which are null until the tables are built.
    ASSERT_TRUE(alphabetsLoaded());
    ASSERT_NE(nullptr, s_lowerAlphabetLatin);
    // The lower-case Latin map has one language more than the upper-case one: "de" is listed only
    // there, for its additional letter.
    EXPECT_EQ(25u, s_lowerAlphabetLatin->size());
    EXPECT_EQ(24u, s_upperAlphabetLatin->size());
    EXPECT_EQ(1u, s_lowerAlphabetGreek->size());
    EXPECT_EQ(1u, s_upperAlphabetGreek->size());
    EXPECT_EQ(8u, s_lowerAlphabetCyrillic->size());
    EXPECT_EQ(8u, s_upperAlphabetCyrillic->size());
}

TEST(ZtUtilAlphabets, Tables)
{
    // The result is not used. The call makes sure that the tables exist, so the test also works
    // when it runs alone or first.
    ZtUtil::formatNumber(1, u("a"), UnicodeString(), 0, ZtLang(), ZtNAME_auto);
    expectAlphabetCounts();

    EXPECT_EQ(s_upperAlphabetLatin->end(), s_upperAlphabetLatin->find(ZtLang("de")));
    auto de = s_lowerAlphabetLatin->find(ZtLang("de"));
    ASSERT_NE(s_lowerAlphabetLatin->end(), de);
    EXPECT_EQ(27, de->second.length());
    // The 27th letter, at index 26, is U+00DF. This is what 27 with "a" and "de" prints.
    EXPECT_EQ(0x00DF, de->second.charAt(26));
    // "de-CH" has no entry of its own and does not borrow the one of "de", in line with the format
    // case that expects "aa" for 27.
    EXPECT_EQ(s_lowerAlphabetLatin->end(), s_lowerAlphabetLatin->find(ZtLang("de-CH")));

    // Every letter count of the table.
    const struct {
        const char* lang;
        int upper;
        int lower;
    } counts[] = {{"it", 21, 21}, {"fi", 21, 21}, {"da", 29, 29}, {"no", 29, 29}, {"sv", 29, 29},
                  {"nl", 27, 27}, {"hu", 31, 31}, {"et", 32, 32}, {"es", 27, 27}, {"pl", 32, 32},
                  {"cs", 41, 41}, {"sk", 42, 42}, {"sl", 25, 25}, {"lt", 32, 32}, {"tr", 29, 29},
                  {"is", 34, 34}, {"eo", 28, 28}, {"ro", 28, 28}, {"ga", 18, 18}, {"lv", 33, 33},
                  {"sq", 27, 27}, {"eu", 27, 27}, {"mt", 28, 28}, {"vi", 29, 29}, {"el", 24, 24},
                  {"ru", 29, 29}, {"uk", 32, 32}, {"bg", 29, 29}, {"sr", 30, 30}, {"mk", 31, 31},
                  {"be", 29, 29}, {"tg", 34, 34}, {"uz", 30, 30}};
    for (const auto& c : counts) {
        ZtLang lang(c.lang);
        // Upper and lower maps alternate here, and the loop relies on it: an even index sets the
        // upper count and an odd one the lower count. A new map has to keep this order.
        const AlphabetMap* maps[] = {s_upperAlphabetLatin, s_lowerAlphabetLatin, s_upperAlphabetGreek,
                                     s_lowerAlphabetGreek, s_upperAlphabetCyrillic, s_lowerAlphabetCyrillic};
        // The counts start at zero, so a language found in none of the maps fails instead of
        // passing with the numbers of the previous one.
        int upper = 0;
        int lower = 0;
        for (int i = 0; i < 6; ++i) {
            auto it = maps[i]->find(lang);
            if (it != maps[i]->end())
                (i % 2 == 0 ? upper : lower) = it->second.length();
        }
        EXPECT_EQ(c.upper, upper) << c.lang;
        EXPECT_EQ(c.lower, lower) << c.lang;
    }
    const FixedAlphabet* fixed[] = {&s_Arabic, &s_Zodiac10, &s_Zodiac12, &s_Aiueo_HIRAGANA, &s_Iroha_HIRAGANA,
                                    &s_Aiueo_KATAKANA, &s_Iroha_KATAKANA, &s_Aiueo_HALFWIDTH,
                                    &s_Iroha_HALFWIDTH, &s_Hangul_CHOSUNG, &s_Hangul_GANADA};
    // Entry by entry these match the pointers in fixed. The order, the length and the loop bound
    // of 11 have to change together.
    const int fixedCounts[] = {28, 10, 12, 46, 47, 46, 47, 46, 45, 14, 14};
    for (int i = 0; i < 11; ++i) {
        // The stored count and the real length of the letters are checked separately, since a
        // table could hold a wrong count beside correct letters.
        EXPECT_EQ(fixedCounts[i], fixed[i]->count) << i;
        EXPECT_EQ(fixedCounts[i], UnicodeString(fixed[i]->letters).length()) << i;
    }
    // Index 10 is the eleventh branch. The code point is checked because the stem U+620A looks
    // almost the same, and the length check would not notice a mix-up.
    EXPECT_EQ(0x620C, s_Zodiac12.letters[10]);
}

// A fresh process: the tables do not exist before the first lettered number,
// and two threads that format their first one at once build them once (a
// second build would leak the first, which the leak check reports).
TEST(ZtUtilAlphabetsDeathTest, BuiltOnceOnFirstUse)
{
    // In this style the child process runs the test program again from its start. A plain fork
    // would inherit tables that earlier tests had already built, and the first check would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code, so the conditions are gathered in ok and
    // become 0 or 1 at the end.
    EXPECT_EXIT(
        {
            bool ok = !alphabetsLoaded() && s_lowerAlphabetLatin == nullptr;
            // A decimal token does not build them.
            ZtUtil::formatNumber(5, u("01"), UnicodeString(), 0, ZtLang(), ZtNAME_auto);
            ok = ok && !alphabetsLoaded();
            std::atomic<int> ready(0);
            std::string results[2];
            auto work = [&](int i) {
                // Both threads announce themselves and then spin until the other has arrived, so
                // that their first lettered numbers start as close together as possible.
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                // Each thread writes to its own slot, and the slots are read only after both
                // joins, so the results need no lock.
                results[i] = utf8(ZtUtil::formatNumber(27, u("a"), UnicodeString(), 0, ZtLang("de"), ZtNAME_auto));
            };
            std::thread a(work, 0);
            std::thread b(work, 1);
            a.join();
            b.join();
            ok = ok && results[0] == "\u00DF" && results[1] == "\u00DF";
            ok = ok && alphabetsLoaded() && s_lowerAlphabetLatin && s_lowerAlphabetLatin->size() == 25;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
