/*
 * Checks the conversion of digits in text to kanji numerals: digit by digit, in groups of four,
 * and in the spoken form with units. Each input travels from a UTF-8 literal through u() into the
 * converter and back through utf8(), so a failed comparison prints readable text. The table covers
 * ordinary numbers, and later tests take numbers longer than the units reach, replaced digits and
 * units, and the mapping of single characters, whose result depends on the digit set last chosen
 * on the object.
 */
#include "ZtKansuji.h"
#include "ZtUtil.h"

#include <gtest/gtest.h>

#include <string>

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

struct KansujiCase {
    ZtNameEnum style;
    const char* text;
    const char* expected;
};

// Characters that are not digits pass through and end a run, so "1 20000" is two numbers. Grouping
// cuts a run into fours from the right: 12345 is 1|2345 and gives 一万二三四五. Groups of zeros vanish
// below a higher value (120000 is 一二万), but a run made up of zeros keeps them. Readable drops
// zeros, and also the one before ten, hundred and thousand, but keeps it before a myriad unit:
// 1111 is 千百十一 while 10000 is 一万. A lone zero still has to give 〇.
const KansujiCase kCases[] = {
    {ZtNAME_simple, "2023", "二〇二三"},
    {ZtNAME_simple, "No.15", "No.一五"},
    {ZtNAME_simple, "-12,5", "-一二,五"},
    {ZtNAME_auto, "907", "九〇七"},
    {ZtNAME_grouping, "12345", "一万二三四五"},
    {ZtNAME_grouping, "120000", "一二万"},
    {ZtNAME_grouping, "100000000", "一億"},
    {ZtNAME_grouping, "100005", "一〇万〇〇〇五"},
    {ZtNAME_grouping, "0000", "〇〇〇〇"},
    {ZtNAME_grouping, "00000", "〇万〇〇〇〇"},
    {ZtNAME_grouping, "1 20000", "一 二万"},
    {ZtNAME_readable, "1234", "千二百三十四"},
    {ZtNAME_readable, "10", "十"},
    {ZtNAME_readable, "21", "二十一"},
    {ZtNAME_readable, "10000", "一万"},
    {ZtNAME_readable, "20001", "二万一"},
    {ZtNAME_readable, "100000000", "一億"},
    {ZtNAME_readable, "100005678", "一億五千六百七十八"},
    {ZtNAME_readable, "007", "七"},
    {ZtNAME_readable, "0", "〇"},
    {ZtNAME_readable, "-12", "-十二"},
    {ZtNAME_readable, "0x", "〇x"},
    {ZtNAME_readable, "1111", "千百十一"},
    {ZtNAME_readable, "2.5", "二.五"},
    {ZtNAME_readable, "1000000000000", "一兆"},
};

TEST(Kansuji, Styles)
{
    for (const KansujiCase& c : kCases) {
        Kansuji kansuji{ZtName(c.style)};
        EXPECT_EQ(c.expected, utf8(kansuji.convert(u(c.text)))) << c.text;
    }
}

TEST(Kansuji, ReadableBeyondTheLastUnit)
{
    Kansuji kansuji{ZtName(ZtNAME_readable)};
    // Thirteen groups: the last unit names the highest.
    EXPECT_EQ("一極", utf8(kansuji.convert(u(("1" + std::string(48, '0')).c_str()))));
    // 52 digits fill thirteen groups of four exactly. The highest group is 1000, which is still
    // read with its own small unit.
    EXPECT_EQ("千極", utf8(kansuji.convert(u(("1" + std::string(51, '0')).c_str()))));
    // Beyond it the leading digits come one by one before it.
    EXPECT_EQ("一二〇〇〇極", utf8(kansuji.convert(u(("12" + std::string(51, '0')).c_str()))));
    // 54 digits less the 48 of the lower twelve groups leave 123000 for 極. That is more than four
    // digits, so all six are spelled out, zeros included, and the final 1 follows as usual.
    EXPECT_EQ("一二三〇〇〇極一", utf8(kansuji.convert(u(("123" + std::string(50, '0') + "1").c_str()))));
    // Of 53 digits, the top five (10000) are spelled out before 極. The next group is 0002, the
    // twelfth from the right, which reads as 二載.
    EXPECT_EQ("一〇〇〇〇極二載", utf8(kansuji.convert(u(("10000" + std::string(3, '0') + "2"
                                                           + std::string(44, '0')).c_str()))));
    // Grouping has no unit above the last one.
    Kansuji grouping{ZtName(ZtNAME_grouping)};
    // The highest group takes five digits here, 1 and 0000, and the 48 zeros below it disappear.
    UnicodeString g = grouping.convert(u(("1" + std::string(52, '0')).c_str()));
    EXPECT_EQ("一〇〇〇〇極", utf8(g));
}

TEST(Kansuji, DigitSetsAndUnits)
{
    // The digit set changes the digits alone: units stay kanji, and the one before 千 is still left
    // out.
    EXPECT_EQ("千２百３十４", utf8(ZtUtil::convertKansuji(u("1234"), ZtName(ZtNAME_readable),
                                                     ZtName(ZtNAME_latin), UnicodeString(), UnicodeString())));
    // The integer overload has to give the same reading as text: 30500 is 3|0500, hence 三万 and 五百.
    EXPECT_EQ("三万五百", utf8(ZtUtil::convertKansuji(30500LL, ZtName(ZtNAME_readable), ZtName(ZtNAME_kanji),
                                                  UnicodeString(), UnicodeString())));
    EXPECT_EQ("-五", utf8(ZtUtil::convertKansuji(-5LL, ZtName(ZtNAME_readable), ZtName(ZtNAME_kanji),
                                              UnicodeString(), UnicodeString())));
    // A digit-set name gives its characters in order; digits it does not
    // reach stay kanji.
    ZtName digits(u("零壹貳"));
    EXPECT_EQ("貳零壹三", utf8(ZtUtil::convertKansuji(u("2013"), ZtName(ZtNAME_simple), digits, UnicodeString(),
                                                  UnicodeString())));
    // The empty name changes nothing.
    EXPECT_EQ("二〇", utf8(ZtUtil::convertKansuji(u("20"), ZtName(ZtNAME_simple), ZtName(), UnicodeString(),
                                               UnicodeString())));
    // Units replace ten, hundred, thousand and then the myriad units.
    EXPECT_EQ("二拾", utf8(ZtUtil::convertKansuji(u("20"), ZtName(ZtNAME_readable), ZtName(ZtNAME_kanji),
                                               u("拾"), UnicodeString())));
    // The first three characters serve ten, hundred and thousand, so the first myriad unit is the
    // fourth. A replacement for 万 needs the other three before it.
    EXPECT_EQ("一萬", utf8(ZtUtil::convertKansuji(u("10000"), ZtName(ZtNAME_readable), ZtName(ZtNAME_kanji),
                                               u("十百千萬"), UnicodeString())));
}

TEST(Kansuji, SingleCharacters)
{
    Kansuji kansuji{ZtName(ZtNAME_simple)};
    // Printable ASCII moves to its full-width form by adding 0xFEE0: 'A' is 0x41 and becomes
    // 0xFF21. Space, full stop and comma are exceptions with their own results, unlike convert(),
    // which leaves punctuation as it is.
    EXPECT_EQ(0xFF21, kansuji.toKansuji(u'A'));
    EXPECT_EQ(u' ', kansuji.toKansuji(u' '));
    EXPECT_EQ(0x30FB, kansuji.toKansuji(u'.'));
    EXPECT_EQ(0x3001, kansuji.toKansuji(u','));
    EXPECT_EQ(0x4E09, kansuji.toKansuji(u'3'));
    EXPECT_EQ(0xFF5E, kansuji.toKansuji(u'~'));
    EXPECT_EQ(0x3042, kansuji.toKansuji(0x3042));
    // The digit set is state of the object and holds for later calls until it is set again. Latin
    // digits come out full-width, not as ASCII.
    kansuji.setDigitLatin();
    EXPECT_EQ(0xFF13, kansuji.toKansuji(u'3'));
    kansuji.setDigitKanji();
    EXPECT_EQ(0x4E09, kansuji.toKansuji(u'3'));
}

} // namespace
