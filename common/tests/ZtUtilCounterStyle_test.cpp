/*
 * Checks how counter styles turn numbers into list markers, both the predefined styles found by
 * name and styles put together by the caller. Tables of expected text and symbol counts cover the
 * predefined set; later tests build styles step by step and look at one rule at a time, such as
 * ranges, padding, signs and limits on length. When a style cannot show a value, a resolver
 * callback supplies the next style by name, and the test resolvers here record or provoke long and
 * circular chains. Two tests repeat the work from two threads at once.
 */
#include "ZtNameTable.h"
#include "ZtUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ZtCommonNS;

namespace {

typedef ZtUtil::CounterStyle CounterStyle;
typedef CounterStyle::Symbol Symbol;

// Expected values are UTF-8 literals, so results are brought to the same form, which also keeps
// failure messages readable.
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

const CounterStyle* predefined(const char* name)
{
    return ZtUtil::getPredefinedCounterStyle(ZtName(u(name)), nullptr);
}

// Passes the predefined lookup as resolver too, so that a value outside the style's range can go
// on to another predefined style. The text for a missing style shows up as an ordinary mismatch in
// the table test instead of a null dereference.
std::string format(const char* name, long long value)
{
    const CounterStyle* style = predefined(name);
    if (!style)
        return "(no style)";
    return utf8(style->formatNumber(value, &ZtUtil::getPredefinedCounterStyle, nullptr, false));
}

// The expected text includes the style's prefix and suffix, since format() asks for the complete
// marker.
struct StyleCase {
    const char* name;
    long long value;
    const char* expected;
};

// Many rows sit on either side of a limit. In the alphabetic styles 702 is 26 * 26 + 26, the last
// two-letter value, so 703 needs three letters. The symbolic styles repeat one letter instead: 28
// is the second letter on the second round, bb, and 53 the first on the third, aaa. Upper-roman
// stops at 3999, so 4000 comes out in decimal digits but keeps the suffix of upper-roman.
const StyleCase kPredefinedCases[] = {
    {"decimal", 0, "0. "},
    {"decimal", -5, "-5. "},
    {"decimal", LLONG_MAX, "9223372036854775807. "},
    {"decimal", LLONG_MIN, "-9223372036854775808. "},
    {"lower-alpha", 27, "aa. "},
    {"lower-alpha", 0, "0. "},
    {"lower-alpha", -3, "-3. "},
    {"upper-alpha", 702, "ZZ. "},
    {"upper-alpha", 703, "AAA. "},
    {"lower-alpha-symbolic", 27, "aa. "},
    {"lower-alpha-symbolic", 28, "bb. "},
    {"lower-alpha-symbolic", 53, "aaa. "},
    {"upper-roman", 1994, "MCMXCIV. "},
    {"upper-roman", 4000, "4000. "},
    {"lower-roman", 3999, "mmmcmxcix. "},
    {"simple-upper-roman", 4999, "MMMMDCCCCLXXXXVIIII. "},
    {"hebrew", 15, "טו. "},
    {"hebrew", 16, "טז. "},
    {"hebrew", 10999, "י׳תתקצט. "},
    {"hebrew", 11000, "11000. "},
    {"upper-armenian", 1, "Ա. "},
    {"lower-armenian", 9999, "քջղթ. "},
    {"georgian", 19999, "ჵჰშჟთ. "},
    {"greek", 6, "στ. "},
    {"greek", 999, "ϡϟθ. "},
    {"trad-chinese-informal", 10, "十、"},
    {"trad-chinese-informal", 12, "十二、"},
    {"trad-chinese-informal", 20, "二十、"},
    {"trad-chinese-informal", 100, "一百、"},
    {"trad-chinese-informal", 105, "一百零五、"},
    {"trad-chinese-informal", 1010, "一千零一十、"},
    {"trad-chinese-informal", 10000, "一〇〇〇〇、"},
    {"trad-chinese-informal", 0, "零、"},
    {"cjk-ideographic", 11, "十一、"},
    {"trad-chinese-formal", 9999, "玖仟玖佰玖拾玖、"},
    {"trad-chinese-formal", -10, "負壹拾、"},
    {"simp-chinese-formal", -12, "负壹拾贰、"},
    {"simp-chinese-informal", 1001, "一千零一、"},
    {"japanese-informal", 0, "〇、"},
    {"japanese-informal", -5, "マイナス五、"},
    {"japanese-informal", 1010, "千十、"},
    {"japanese-formal", 1010, "壱阡壱拾、"},
    {"japanese-formal", 10000, "一〇〇〇〇、"},
    {"korean-hangul-formal", 1234, "일천이백삼십사, "},
    {"korean-hangul-formal", -1, "마이너스 일, "},
    {"korean-hanja-informal", 0, "零, "},
    {"kansuji", 1234, "千二百三十四、"},
    {"kansuji", 100000005, "一億五、"},
    {"kansuji", -5, "マイナス五、"},
    {"kansuji", 0, "〇、"},
    {"ancient-tamil", 110, "௱௰. "},
    {"ancient-tamil", 0, "0. "},
    {"ethiopic-numeric", 0, "0/ "},
    {"ethiopic-numeric", 123, "፻፳፫/ "},
    {"ethiopic-numeric", 100010000, "፼፩፼/ "},
    {"circled-decimal", 0, "⓪ "},
    {"circled-decimal", 50, "㊿ "},
    {"circled-decimal", 51, "51 "},
    {"decimal-leading-zero", 5, "05. "},
    {"decimal-leading-zero", -9, "-09. "},
    {"decimal-leading-zero", 10, "10. "},
    {"disc", -7, "• "},
    {"square", 3, "◾ "},
    {"cjk-decimal", -1, "-1、"},
    {"cjk-decimal", 2024, "二〇二四、"},
    {"fullwidth-decimal", 12, "１２．"},
    {"binary", 5, "101. "},
    {"lower-hexadecimal", 255, "ff. "},
    {"new-base-60", 60, "10. "},
    {"arabic-indic", -42, "-٤٢. "},
    {"persian-abjad", 5, "ه\u200D. "},
    {"circled-ideograph", 10, "㊉ "},
    {"hiragana", 49, "ああ、"},
    {"afar", 20, "ሀሀㅦ"},
    {"lower-russian", 2, "б) "},
    {"upper-russian", 2, "Б. "},
    {"lower-oromo-qubee", 2, "aa. "},
    {"lower-oromo-qubee", 38, "aa. "},
};

TEST(CounterStyle, PredefinedOutputs)
{
    for (const StyleCase& c : kPredefinedCases)
        EXPECT_EQ(c.expected, format(c.name, c.value)) << c.name << " " << c.value;
}

// Holds the expected lengths of a style's two lists. A style may use neither: ethiopic-numeric has
// zero in both columns, as its digits are computed and not listed.
struct StyleCount {
    const char* name;
    int symbols;
    int tuples;
};

// Every predefined style with its numbers of symbols and additive tuples.
const StyleCount kStyleCounts[] = {
    {"afar", 19, 0}, {"agaw", 24, 0}, {"ancient-tamil", 0, 36}, {"arabic-indic", 10, 0}, {"ari", 16, 0},
    {"armenian", 0, 36}, {"bengali", 10, 0}, {"binary", 2, 0}, {"blin", 23, 0}, {"box", 1, 0},
    {"cambodian", 10, 0}, {"check", 1, 0}, {"circle", 1, 0}, {"circled-decimal", 51, 0},
    {"circled-ideograph", 10, 0}, {"circled-katakana", 47, 0}, {"circled-korean-consonant", 14, 0},
    {"circled-korean-syllable", 14, 0}, {"circled-lower-latin", 26, 0}, {"circled-upper-latin", 26, 0},
    {"cjk-decimal", 10, 0}, {"cjk-earthly-branch", 12, 0}, {"cjk-heavenly-stem", 10, 0},
    {"cjk-ideographic", 13, 0}, {"decimal", 10, 0}, {"decimal-leading-zero", 19, 0}, {"devanagari", 10, 0},
    {"diamond", 1, 0}, {"disc", 1, 0}, {"dizi", 19, 0}, {"dotted-decimal", 20, 0},
    {"double-circled-decimal", 10, 0}, {"ethiopic-numeric", 0, 0}, {"filled-circled-decimal", 20, 0},
    {"fullwidth-decimal", 10, 0}, {"fullwidth-lower-alpha", 26, 0}, {"fullwidth-lower-roman", 12, 0},
    {"fullwidth-upper-alpha", 26, 0}, {"fullwidth-upper-roman", 12, 0}, {"gedeo", 19, 0},
    {"georgian", 0, 37}, {"greek", 0, 27}, {"gujarati", 10, 0}, {"gumuz", 20, 0}, {"gurmukhi", 10, 0},
    {"hadiyya", 18, 0}, {"harari", 17, 0}, {"hebrew", 0, 37}, {"hindi", 33, 0}, {"hiragana", 48, 0},
    {"hiragana-iroha", 47, 0}, {"hyphen", 1, 0}, {"japanese-formal", 0, 37}, {"japanese-informal", 0, 37},
    {"kaffa", 21, 0}, {"kannada", 10, 0}, {"kansuji", 25, 0}, {"katakana", 48, 0}, {"katakana-iroha", 47, 0},
    {"kebena", 18, 0}, {"kembata", 18, 0}, {"khmer", 10, 0}, {"khmer-consonant", 33, 0}, {"konso", 15, 0},
    {"korean-consonant", 14, 0}, {"korean-hangul-formal", 0, 37}, {"korean-hanja-formal", 0, 37},
    {"korean-hanja-informal", 0, 37}, {"korean-syllable", 14, 0}, {"kunama", 13, 0}, {"lao", 10, 0},
    {"lepcha", 10, 0}, {"lower-alpha", 26, 0}, {"lower-alpha-symbolic", 26, 0}, {"lower-armenian", 0, 36},
    {"lower-belorussian", 32, 0}, {"lower-bulgarian", 30, 0}, {"lower-greek", 24, 0},
    {"lower-hexadecimal", 16, 0}, {"lower-macedonian", 31, 0}, {"lower-oromo-qubee", 37, 0},
    {"lower-roman", 0, 13}, {"lower-russian", 28, 0}, {"lower-russian-full", 33, 0},
    {"lower-serbo-croatian", 30, 0}, {"lower-ukrainian", 28, 0}, {"lower-ukrainian-full", 33, 0},
    {"malayalam", 10, 0}, {"meen", 20, 0}, {"mongolian", 10, 0}, {"myanmar", 10, 0}, {"new-base-60", 60, 0},
    {"octal", 8, 0}, {"oriya", 10, 0}, {"oromo", 25, 0}, {"parenthesized-decimal", 20, 0},
    {"parenthesized-hangul-consonant", 14, 0}, {"parenthesized-hangul-syllable", 13, 0},
    {"parenthesized-ideograph", 10, 0}, {"parenthesized-lower-latin", 26, 0}, {"persian", 10, 0},
    {"persian-abjad", 28, 0}, {"persian-alphabetic", 32, 0}, {"saho", 16, 0}, {"shan", 10, 0},
    {"sidama", 25, 0}, {"silti", 18, 0}, {"simp-chinese-formal", 13, 0}, {"simp-chinese-informal", 13, 0},
    {"simple-lower-roman", 0, 7}, {"simple-upper-roman", 0, 7}, {"square", 1, 0}, {"super-decimal", 10, 0},
    {"tamil", 10, 0}, {"telugu", 10, 0}, {"thai", 10, 0}, {"thai-alphabetic", 41, 0}, {"tibetan", 10, 0},
    {"tigre", 27, 0}, {"trad-chinese-formal", 13, 0}, {"trad-chinese-informal", 13, 0},
    {"upper-alpha", 26, 0}, {"upper-alpha-symbolic", 26, 0}, {"upper-armenian", 0, 36},
    {"upper-belorussian", 32, 0}, {"upper-bulgarian", 30, 0}, {"upper-hexadecimal", 16, 0},
    {"upper-macedonian", 31, 0}, {"upper-oromo-qubee", 37, 0}, {"upper-roman", 0, 13},
    {"upper-russian", 28, 0}, {"upper-russian-full", 33, 0}, {"upper-serbo-croatian", 30, 0},
    {"upper-ukrainian", 28, 0}, {"upper-ukrainian-full", 33, 0}, {"wolaita", 21, 0}, {"yemsa", 21, 0},
};

TEST(CounterStyle, PredefinedTable)
{
    // Ties the length of the table to the count expected of the distinct styles below; a style
    // added to the table means changing both numbers.
    ASSERT_EQ(137u, sizeof kStyleCounts / sizeof kStyleCounts[0]);
    std::set<const CounterStyle*> distinct;
    for (const StyleCount& c : kStyleCounts) {
        const CounterStyle* style = predefined(c.name);
        // Must be an assertion that ends the test, because the pointer is dereferenced right after
        // it.
        ASSERT_NE(nullptr, style) << c.name;
        EXPECT_TRUE(style->isPredefined()) << c.name;
        EXPECT_EQ(c.symbols, style->getSymbolCount()) << c.name;
        EXPECT_EQ(c.tuples, style->getAdditiveSymbolCount()) << c.name;
        distinct.insert(style);
        // Each style shows its first values without an exception or an
        // endless loop, whatever its system.
        for (long long v : {-1LL, 0LL, 1LL, 2LL, 1000000LL, LLONG_MIN, LLONG_MAX})
            EXPECT_FALSE(style->formatNumber(v, &ZtUtil::getPredefinedCounterStyle, nullptr, false).isEmpty());
    }
    // Gathering pointers in a set shows that no two names share one object: a shared one would
    // make the set smaller than the table.
    EXPECT_EQ(137u, distinct.size());
}

TEST(CounterStyle, LookupByName)
{
    // The comparisons below are of pointers: each spelling has to lead to the very same object,
    // not just to an equal style.
    const CounterStyle* decimal = predefined("decimal");
    ASSERT_NE(nullptr, decimal);
    EXPECT_EQ(decimal, predefined("Decimal"));
    EXPECT_EQ(decimal, predefined("DECIMAL"));
    EXPECT_EQ(decimal, ZtUtil::getPredefinedCounterStyle(ZtName(ZtNAME_decimal), nullptr));
    // The host's locale plays no part in the lookup (a Turkish lower case
    // of "I" is a dotless i).
    Locale saved = Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    Locale::setDefault(Locale("tr"), status);
    const CounterStyle* disc = predefined("DISC");
    // The old default is put back right after the one lookup, so that the Turkish locale does not
    // reach the rest of this test or later ones.
    Locale::setDefault(saved, status);
    EXPECT_NE(nullptr, disc);
    EXPECT_EQ(predefined("disc"), disc);
    for (const char* missing : {"lower-latin", "upper-latin", "disclosure-open", "disclosure-closed", "none",
                                "no-such-style", "", "d\u00E9cimal"})
        EXPECT_EQ(nullptr, predefined(missing)) << missing;
    // A miss is remembered like a hit.
    ASSERT_NE(nullptr, ZtUtil::s_predefinedCounterStyles);
    // Relies on the loop above having asked for this name already; the entry exists with a null
    // style, which differs from having no entry.
    auto it = ZtUtil::s_predefinedCounterStyles->find(ZtName(u("no-such-style")));
    ASSERT_NE(ZtUtil::s_predefinedCounterStyles->end(), it);
    EXPECT_EQ(nullptr, it->second);

    const CounterStyle* hebrew = predefined("hebrew");
    ASSERT_NE(nullptr, hebrew);
    EXPECT_EQ(hebrew, predefined("hebrew"));
    EXPECT_TRUE(hebrew->isPredefined());
    // Starts as a different style on purpose, so that the checks below can pass only if the
    // assignment replaced its contents. Neither object ordering before the other means they are
    // equal under operator<, and formatting without a resolver shows that the copy has its own
    // Hebrew tuples to work with.
    CounterStyle copy{ZtName(ZtNAME_decimal)};
    copy = *hebrew;
    EXPECT_TRUE(copy.isPredefined());
    EXPECT_FALSE(copy < *hebrew);
    EXPECT_FALSE(*hebrew < copy);
    EXPECT_EQ("טו. ", utf8(copy.formatNumber(15, nullptr, nullptr, false)));

    // "decimal" never falls back.
    EXPECT_EQ(ZtName(), decimal->getFallback());
    EXPECT_EQ(10, decimal->getSymbolCount());
}

// ---- Styles built by the caller --------------------------------------------------------

CounterStyle numericStyle(const char* digits)
{
    // A single Symbol given to addSymbols is split into one symbol per character, so a string of
    // ten digits makes a base 10 style and "01" a base 2 style.
    CounterStyle style{ZtName(ZtNAME_numeric)};
    style.addSymbols(Symbol(u(digits)));
    return style;
}

TEST(CounterStyle, PadSignPrefixSuffix)
{
    CounterStyle style = numericStyle("0123456789");
    // The width counts the digits without the sign: 5 is filled up to 005 and the sign then goes
    // in front, which makes four characters.
    style.setPad(3, "0");
    EXPECT_EQ("-005", utf8(style.formatNumber(-5, nullptr, nullptr, true)));
    EXPECT_EQ("-005. ", utf8(style.formatNumber(-5, nullptr, nullptr, false)));
    EXPECT_EQ("12345", utf8(style.formatNumber(12345, nullptr, nullptr, true)));
    // A pad symbol of two code points may overshoot the width.
    style.setPad(4, Symbol(u("ab")));
    // One digit and one ab make 3 characters, still below 4, so a second ab is added and the
    // result has 5.
    EXPECT_EQ("abab7", utf8(style.formatNumber(7, nullptr, nullptr, true)));
    // A huge width is bounded.
    style.setPad(INT_MAX, Symbol(u("x")));
    // The bound covers the whole number, not the padding alone: 999 pad characters and the digit
    // 7.
    EXPECT_EQ(1000, style.formatNumber(7, nullptr, nullptr, true).countChar32());
    style.setPad(0, Symbol());

    // The negative sign has two parts that enclose the digits, and the prefix and suffix go around
    // the outside of both. Leaving out the affixes, as the last argument does when true, keeps the
    // sign.
    style.setNegative("(", ")");
    style.setPrefix("[");
    style.setSuffix(0x5D);
    EXPECT_EQ("[(42)]", utf8(style.formatNumber(-42, nullptr, nullptr, false)));
    EXPECT_EQ("(42)", utf8(style.formatNumber(-42, nullptr, nullptr, true)));
    style.setPrefix(Symbol(u("→")));
    style.setSuffix("←");
    EXPECT_EQ("→0←", utf8(style.formatNumber(0, nullptr, nullptr, false)));
}

TEST(CounterStyle, Systems)
{
    CounterStyle cyclic{ZtName(ZtNAME_cyclic)};
    // The zero ends the argument list and is not a symbol, so this style cycles through three.
    cyclic.addSymbols(0x41, 0x42, 0x43, 0);
    cyclic.setSuffix("");
    const struct {
        long long value;
        const char* expected;
    } cyclicCases[] = {{1, "A"}, {3, "C"}, {4, "A"}, {0, "C"}, {-1, "B"}, {LLONG_MIN, "A"}, {LLONG_MAX, "A"}};
    // The index is (value - 1) modulo 3, brought into 0 to 2 for negative values as well: 0 gives
    // index 2, C, and -1 gives index 1, B. At LLONG_MIN a plain value - 1 would overflow, so that
    // row checks that the extreme value still lands on index 0.
    for (const auto& c : cyclicCases)
        EXPECT_EQ(c.expected, utf8(cyclic.formatNumber(c.value, nullptr, nullptr, false))) << c.value;

    CounterStyle fixed{ZtName(ZtNAME_fixed)};
    fixed.addSymbols("one", "two", "three", nullptr);
    // With the first value at -1 the three symbols stand for -1, 0 and 1. Values on either side of
    // that span, such as 2, come out as decimal digits with this style's suffix.
    fixed.setFirst(-1);
    EXPECT_EQ("one. ", utf8(fixed.formatNumber(-1, nullptr, nullptr, false)));
    EXPECT_EQ("three. ", utf8(fixed.formatNumber(1, nullptr, nullptr, false)));
    EXPECT_EQ("2. ", utf8(fixed.formatNumber(2, nullptr, nullptr, false)));
    EXPECT_EQ("-9223372036854775808. ", utf8(fixed.formatNumber(LLONG_MIN, nullptr, nullptr, false)));
    fixed.setFirst(INT_MAX);
    EXPECT_EQ("-2. ", utf8(fixed.formatNumber(-2, nullptr, nullptr, false)));

    // Too few symbols fall back.
    CounterStyle alphabetic{ZtName(ZtNAME_alphabetic)};
    // An alphabetic style needs at least two symbols. Once b is there, 4 becomes ab: 4 - 1 = 3
    // leaves remainder 1 for the last letter, b, and quotient 1 for the one before it, a.
    alphabetic.addSymbol(0x61);
    EXPECT_EQ("3. ", utf8(alphabetic.formatNumber(3, nullptr, nullptr, false)));
    alphabetic.addSymbol(Symbol(u("b")));
    EXPECT_EQ("ab. ", utf8(alphabetic.formatNumber(4, nullptr, nullptr, false)));

    // A range admits 0 and below, but alphabetic styles still cannot show them.
    alphabetic.addRange(-10, 10);
    EXPECT_EQ("-3. ", utf8(alphabetic.formatNumber(-3, nullptr, nullptr, false)));
    EXPECT_FALSE(alphabetic.checkRange(11));
    // A range whose lower bound is above its upper bound admits nothing; 15 would be inside if the
    // bounds were swapped.
    alphabetic.addRange(20, 10);
    EXPECT_FALSE(alphabetic.checkRange(15));
    // Clearing the ranges does not admit every value. It brings back the range that follows from
    // the system, which for alphabetic styles starts at 1.
    alphabetic.clrRange();
    EXPECT_FALSE(alphabetic.checkRange(0));
    EXPECT_TRUE(alphabetic.checkRange(1));

    // The additive rule: tuples in the order added, zero only by the last.
    CounterStyle additive{ZtName(ZtNAME_additive)};
    additive.addAdditiveSymbol(5, "V");
    additive.addAdditiveSymbol(0, 0x4E);
    additive.addAdditiveSymbol(1, Symbol(u("I")));
    EXPECT_EQ("VII. ", utf8(additive.formatNumber(7, nullptr, nullptr, false)));
    EXPECT_EQ("0. ", utf8(additive.formatNumber(0, nullptr, nullptr, false)));
    EXPECT_FALSE(additive.checkRange(-1));
    additive.addAdditiveSymbol(CounterStyle::IntSymbol(0, Symbol(u("nulla"))));
    EXPECT_EQ("nulla. ", utf8(additive.formatNumber(0, nullptr, nullptr, false)));
    CounterStyle gaps{ZtName(ZtNAME_additive)};
    // V leaves a remainder of 2 that no tuple can cover, so the whole value falls back and no
    // partial V is shown.
    gaps.addAdditiveSymbol(5, "V");
    EXPECT_EQ("7. ", utf8(gaps.formatNumber(7, nullptr, nullptr, false)));

    // Only the six CSS systems can be set.
    CounterStyle style{ZtName(ZtNAME_decimal)};
    // A refused system leaves the earlier one in place, here decimal, and raises no error.
    style.setSystem(ZtName(ZtNAME_kansuji));
    EXPECT_EQ(ZtName(ZtNAME_decimal), style.getSystem());
    style.setSystem(ZtName(ZtNAME_symbolic));
    EXPECT_EQ(ZtName(ZtNAME_symbolic), style.getSystem());
}

TEST(CounterStyle, NoSystemFallsBackInsideItsOwnAffixes)
{
    CounterStyle style{ZtName(u("not-a-system"))};
    style.setPrefix("<");
    style.setSuffix(">");
    // An unknown system sets no limit of its own, so even a negative value is in range; the
    // fallback happens later, when no algorithm can show it.
    EXPECT_TRUE(style.checkRange(-5));
    EXPECT_EQ("<-5>", utf8(style.formatNumber(-5, nullptr, nullptr, false)));
    EXPECT_EQ("-5", utf8(style.formatNumber(-5, nullptr, nullptr, true)));
    // The fallback style's own pad and sign apply, its affixes do not.
    style.setFallback(ZtName(ZtNAME_cjk_decimal));
    EXPECT_EQ("<-1>", utf8(style.formatNumber(-1, &ZtUtil::getPredefinedCounterStyle, nullptr, false)));
    EXPECT_EQ("<一二>", utf8(style.formatNumber(12, &ZtUtil::getPredefinedCounterStyle, nullptr, false)));
}

TEST(CounterStyle, LimitsOfRepetition)
{
    // Symbols of empty text never reach the text limit: the symbol count
    // bounds the work.
    CounterStyle symbolic{ZtName(ZtNAME_symbolic)};
    // A style with a single symbol repeats it as often as the value says. Up to 1000 repetitions
    // are accepted and give empty text, while 1001 falls back. LLONG_MAX has to be turned down
    // before any loop over the count, or the call would practically not return.
    symbolic.addSymbol(Symbol());
    EXPECT_EQ("", utf8(symbolic.formatNumber(1000, nullptr, nullptr, true)));
    EXPECT_EQ("1001", utf8(symbolic.formatNumber(1001, nullptr, nullptr, true)));
    EXPECT_EQ("9223372036854775807", utf8(symbolic.formatNumber(LLONG_MAX, nullptr, nullptr, true)));

    CounterStyle additive{ZtName(ZtNAME_additive)};
    // The additive system has the same bound on repetitions, here for a tuple of weight 1 that
    // would be used once per unit of the value.
    additive.addAdditiveSymbol(1, Symbol());
    EXPECT_EQ("9223372036854775807", utf8(additive.formatNumber(LLONG_MAX, nullptr, nullptr, true)));
    EXPECT_EQ("", utf8(additive.formatNumber(1000, nullptr, nullptr, true)));

    // The text limit: 999 units are still allowed, 1000 are not.
    CounterStyle wide{ZtName(ZtNAME_symbolic)};
    wide.addSymbol(Symbol(UnicodeString(333, u'x', 333)));
    EXPECT_EQ(999, wide.formatNumber(3, nullptr, nullptr, true).length());
    // The old symbol has to go first: with two symbols in the list, 2 would be the second one
    // shown once, 500 units long, and stay within the limit.
    wide.clrSymbols();
    wide.addSymbol(Symbol(UnicodeString(500, u'x', 500)));
    EXPECT_EQ("2", utf8(wide.formatNumber(2, nullptr, nullptr, true)));

    CounterStyle numeric{ZtName(ZtNAME_numeric)};
    // Each binary digit is 100 units long. 511 has nine digits and so 900 units, while 1023 has
    // ten, reaches 1000 and falls back to decimal.
    numeric.addSymbol(Symbol(UnicodeString(100, u'0', 100)));
    numeric.addSymbol(Symbol(UnicodeString(100, u'1', 100)));
    EXPECT_EQ(900, numeric.formatNumber(511, nullptr, nullptr, true).length());
    EXPECT_EQ("1023", utf8(numeric.formatNumber(1023, nullptr, nullptr, true)));
}

TEST(CounterStyle, SpecialSystemsOutsideTheirLists)
{
    // A Chinese style without a range cannot write five digits with its
    // thirteen symbols: it falls back instead of failing.
    CounterStyle chinese{ZtName(ZtNAME_trad_chinese_informal)};
    // The thirteen symbols are the ten digits followed by the units for ten, hundred and thousand,
    // so four digits are the most they can express.
    chinese.addSymbols(Symbol(u("零一二三四五六七八九十百千")));
    EXPECT_EQ("一千", utf8(chinese.formatNumber(1000, nullptr, nullptr, true)));
    EXPECT_EQ("12345. ", utf8(chinese.formatNumber(12345, nullptr, nullptr, false)));
    EXPECT_EQ("-9223372036854775808. ", utf8(chinese.formatNumber(LLONG_MIN, nullptr, nullptr, false)));
    // A fourteenth symbol serves as the unit for ten thousand, and the value that fell back above
    // can now be written in this style.
    chinese.addSymbol(0x4E07);
    EXPECT_EQ("一\u4E07二千三百四十五. ", utf8(chinese.formatNumber(12345, nullptr, nullptr, false)));

    // Kansuji needs ten digits.
    CounterStyle kansuji{ZtName(ZtNAME_kansuji)};
    // These are nine digits, zero to eight. The tenth, added below, turns on plain positional
    // writing, in which 12 is simply the digits one and two.
    kansuji.addSymbols(Symbol(u("〇一二三四五六七八")));
    EXPECT_EQ("12. ", utf8(kansuji.formatNumber(12, nullptr, nullptr, false)));
    kansuji.addSymbol(0x4E5D);
    EXPECT_EQ("一二. ", utf8(kansuji.formatNumber(12, nullptr, nullptr, false)));
    // Grouping mode with 22 symbols and its own myriad units.
    kansuji.addSymbols(Symbol(u("萬億兆京垓秭穰溝澗正載極")));
    EXPECT_EQ("一萬二三四五. ", utf8(kansuji.formatNumber(12345, nullptr, nullptr, false)));

    // Without a range, zero is accepted but has no digits to show, so just the suffix is left. The
    // predefined style gives "0/ " for the same value.
    CounterStyle ethiopic{ZtName(ZtNAME_ethiopic_numeric)};
    EXPECT_EQ(". ", utf8(ethiopic.formatNumber(0, nullptr, nullptr, false)));
    EXPECT_EQ("-3. ", utf8(ethiopic.formatNumber(-3, nullptr, nullptr, false)));
}

// ---- Fallback chains -------------------------------------------------------------------

struct Styles {
    // Holds plain pointers, so the styles entered here must outlive each formatting call that
    // resolves through the map. The counter is atomic because the thread test resolves from two
    // threads at once; the map itself is filled beforehand and then just read.
    std::map<int32_t, const CounterStyle*> byName;
    std::atomic<int> calls{0};
};

const CounterStyle* resolveFromMap(ZtName name, void* context)
{
    Styles* styles = static_cast<Styles*>(context);
    // Counted before the lookup, so that a request for an unknown name counts too. The lookup uses
    // find and not the index operator, which would insert an entry and thereby change the map
    // under a second thread.
    styles->calls.fetch_add(1);
    auto it = styles->byName.find(name.getID());
    return it == styles->byName.end() ? nullptr : it->second;
}

CounterStyle fallingStyle(const char* prefix, ZtName fallback)
{
    // A system name that is no system: every value falls back.
    CounterStyle style{ZtName(u("falls-back"))};
    style.setPrefix(prefix);
    // The suffix is the same for all styles built here; the prefix is what tells in a result which
    // style's affixes were used.
    style.setSuffix("]");
    style.setFallback(fallback);
    return style;
}

TEST(CounterStyle, FallbackChains)
{
    ZtName nameA(u("chain-a"));
    ZtName nameB(u("chain-b"));
    ZtName nameC(u("chain-c"));
    ZtName nameSelf(u("chain-self"));
    // a and b name each other as fallback, which makes a loop of two, and self makes a loop of
    // one.
    CounterStyle a = fallingStyle("a[", nameB);
    CounterStyle b = fallingStyle("b[", nameA);
    CounterStyle self = fallingStyle("s[", nameSelf);
    CounterStyle toC = fallingStyle("a[", nameC);
    CounterStyle c = numericStyle("0123456789");
    // The negative sign and the prefix of c are both distinctive, so a result shows which of the
    // two was carried over when another style falls back to c.
    c.setNegative("(", ")");
    c.setPrefix("c[");
    Styles styles;
    styles.byName[nameA.getID()] = &a;
    styles.byName[nameB.getID()] = &b;
    styles.byName[nameC.getID()] = &c;
    styles.byName[nameSelf.getID()] = &self;

    // The chain ends in "decimal" once it comes back to a style in it; the
    // styles fallen back to add no prefix or suffix of their own.
    EXPECT_EQ("a[5]", utf8(a.formatNumber(5, &resolveFromMap, &styles, false)));
    // One call resolves b for a and a second resolves a for b. That a is already in the chain is
    // noticed after the second call, and no third one is made.
    EXPECT_EQ(2, styles.calls.load());
    EXPECT_EQ("b[-5]", utf8(b.formatNumber(-5, &resolveFromMap, &styles, false)));
    // Set back so that the next count covers the style that falls back to itself, which needs a
    // single call.
    styles.calls = 0;
    EXPECT_EQ("s[5]", utf8(self.formatNumber(5, &resolveFromMap, &styles, false)));
    EXPECT_EQ(1, styles.calls.load());
    EXPECT_EQ("5", utf8(self.formatNumber(5, &resolveFromMap, &styles, true)));
    // The style fallen back to applies its own negative sign.
    EXPECT_EQ("a[(5)]", utf8(toC.formatNumber(-5, &resolveFromMap, &styles, false)));
    // Without a resolver, or with one that knows nothing, "decimal" ends it.
    EXPECT_EQ("a[5]", utf8(toC.formatNumber(5, nullptr, nullptr, false)));
    Styles empty;
    EXPECT_EQ("a[5]", utf8(a.formatNumber(5, &resolveFromMap, &empty, false)));
    // The first name without an answer ends the chain, and the resolver is not asked again.
    EXPECT_EQ(1, empty.calls.load());

    // A resolver that keeps answering new styles stops at a fixed depth.
    struct Endless {
        // Owns the styles handed out. Growing the vector moves just the unique_ptrs, so addresses
        // given to the formatter earlier stay valid.
        std::vector<std::unique_ptr<CounterStyle>> made;
        // Static so that it can be passed as a plain function pointer, with the object coming in
        // through the context. Each answer is a new style that falls back again, so this chain has
        // no end of its own.
        static const CounterStyle* resolve(ZtName name, void* context)
        {
            Endless* self = static_cast<Endless*>(context);
            self->made.emplace_back(new CounterStyle(fallingStyle("", name)));
            return self->made.back().get();
        }
    } endless;
    CounterStyle start = fallingStyle("<", ZtName(u("anything")));
    EXPECT_EQ("<9]", utf8(start.formatNumber(9, &Endless::resolve, &endless, false)));
    // Leaves the exact depth open, so the limit may change as long as it stays below 100 resolved
    // styles.
    EXPECT_LT(endless.made.size(), 100u);
}

// Two threads format through the same pair of styles that fall back to each
// other. The chain of each call is its own: one thread never finds a style
// marked as visited by the other, so the first thread always reaches the
// padded numeric style while the second one is falling back through it.
TEST(CounterStyle, TwoThreadsThroughACyclicResolver)
{
    ZtName nameA(u("thread-a"));
    ZtName nameB(u("thread-b"));
    const CounterStyle a = fallingStyle("a[", nameB);
    CounterStyle b = numericStyle("0123456789");
    // The range sends the two values different ways. 7 is inside it, so a gets bb7 from b; 1000 is
    // outside, so b goes to a, which leads back to b, and decimal ends the chain.
    b.addRange(0, 100);
    b.setPad(3, "b");
    b.setPrefix("b[");
    b.setSuffix("]");
    b.setFallback(nameA);
    Styles styles;
    styles.byName[nameA.getID()] = &a;
    styles.byName[nameB.getID()] = &b;
    // Both expected texts are first confirmed on one thread, so that a later mismatch points to
    // the threads and not to the styles.
    ASSERT_EQ("a[bb7]", utf8(a.formatNumber(7, &resolveFromMap, &styles, false)));
    ASSERT_EQ("b[1000]", utf8(b.formatNumber(1000, &resolveFromMap, &styles, false)));

    std::atomic<int> ready(0);
    std::atomic<int> wrong(0);
    auto work = [&](const CounterStyle* first, long long value, const char* expected) {
        ready.fetch_add(1);
        // Each thread waits here until the other has started too, since otherwise the first could
        // finish its loop before the second begins and nothing would overlap.
        while (ready.load() < 2) {
        }
        for (int i = 0; i < 2000; ++i) {
            // Mismatches are added to an atomic counter and checked once after the joins, which
            // keeps a broken run to one failure instead of thousands.
            if (utf8(first->formatNumber(value, &resolveFromMap, &styles, false)) != expected)
                wrong.fetch_add(1);
        }
    };
    std::thread t1(work, &a, 7, "a[bb7]");
    std::thread t2(work, &b, 1000, "b[1000]");
    // The lambda captures locals by reference, so both threads must end before those go out of
    // scope; the joins also make the count below final.
    t1.join();
    t2.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(CounterStyle, PredefinedFromSeveralThreads)
{
    std::atomic<int> wrong(0);
    auto work = [&]() {
        for (int i = 0; i < 200; ++i) {
            // The values 4000 to 4002 lie above the roman range, so each round exercises the
            // shared lookup by name as well as a fallback.
            if (format("upper-roman", 4000 + i % 3) != std::to_string(4000 + i % 3) + ". ")
                wrong.fetch_add(1);
            if (format("japanese-informal", 10000) != "一〇〇〇〇、")
                wrong.fetch_add(1);
        }
    };
    std::thread t1(work);
    std::thread t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(0, wrong.load());
}

// ---- Copies and ordering ---------------------------------------------------------------

TEST(CounterStyle, CopiesAndOrdering)
{
    CounterStyle original = numericStyle("01");
    original.addAdditiveSymbol(1, "I");
    original.addRange(0, 9);
    original.setPad(2, "0");
    CounterStyle copy(original);
    EXPECT_FALSE(copy < original);
    EXPECT_FALSE(original < copy);
    // Changes the copy alone: the original still having two symbols shows that the lists are not
    // shared between them.
    copy.addSymbol(0x32);
    EXPECT_EQ(2, original.getSymbolCount());
    EXPECT_EQ(3, copy.getSymbolCount());
    EXPECT_TRUE(original < copy); // shorter symbol list first
    EXPECT_FALSE(copy < original);
    // Self-assignment must leave the lists intact; code that freed the old lists before copying
    // would lose the three symbols here.
    copy = copy;
    EXPECT_EQ(3, copy.getSymbolCount());

    // An absent list orders before a present one.
    CounterStyle bare{ZtName(ZtNAME_numeric)};
    CounterStyle listed{ZtName(ZtNAME_numeric)};
    listed.addSymbols("", nullptr); // creates the list, adds nothing
    EXPECT_EQ(0, listed.getSymbolCount());
    EXPECT_TRUE(bare < listed);
    EXPECT_FALSE(listed < bare);
    // Removes the list itself and not just its contents, so this style no longer orders after one
    // that never had a list.
    listed.clrSymbols();
    EXPECT_FALSE(bare < listed);

    // The system decides first, then the prefix.
    CounterStyle cyclic{ZtName(ZtNAME_cyclic)};
    // The expected order is computed from the name constants, so the check does not depend on
    // which of the two has the smaller number.
    EXPECT_EQ(ZtNAME_numeric < ZtNAME_cyclic, bare < cyclic);
    CounterStyle prefixed{ZtName(ZtNAME_numeric)};
    prefixed.setPrefix("b");
    bare.setPrefix("a");
    EXPECT_TRUE(bare < prefixed);

    // Symbols: unflagged before flagged, then by text.
    Symbol plain(u("b"));
    // Its text a would come before b, so the result can come only from the flag being compared
    // first.
    Symbol flagged(u("a"), true);
    EXPECT_TRUE(plain < flagged);
    EXPECT_FALSE(flagged < plain);
    EXPECT_TRUE(Symbol(u("a")) < plain);
    EXPECT_FALSE(Symbol(u("a"), true) == Symbol(u("a")));
    // The weight is compared before the symbol: 1 comes first even though its flagged symbol
    // orders after the plain one. With equal weights the symbols decide.
    EXPECT_TRUE(CounterStyle::IntSymbol(1, flagged) < CounterStyle::IntSymbol(2, plain));
    EXPECT_TRUE(CounterStyle::IntSymbol(1, plain) < CounterStyle::IntSymbol(1, flagged));
}

} // namespace
