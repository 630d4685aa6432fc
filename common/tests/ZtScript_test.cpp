/*
 * Table-driven checks of how ZtScript turns text, names, numeric codes and characters into script
 * codes, and codes back into names. A row pairs an input with its expected code, and the loops use
 * EXPECT with the input streamed in, so one bad row is reported while the rest still run. Negative
 * codes stand apart from real scripts: -1 comes from unreadable input, -2 from "auto" or empty
 * text, -3 from "none". The later tests ask a built script for a sample letter, character widths
 * and group membership.
 */
#include "ZtScript.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZtCommonNS;

namespace {

// Used in both directions: text is the input where codes are looked up, and the expected result in
// BackToAName.
struct TextCase {
    const char* text;
    int32_t code;
};

TEST(ZtScript, FromText)
{
    const TextCase cases[] = {
        {"zh-TW", 74}, {"zh-HK", 74}, {"zh", 73},    {"zh-SG", 73},   {"zh-CN", 73},  {"ja", 105},
        {"ja-JP", 105}, {"ko", 119},  {"ko-KR", 119}, {"auto", -2},   {"none", -3},   {"", -2},
        {"Hans", 73},  {"Hant", 74},  {"Hira", 20},   {"Jpan", 105},  {"Kana", 22},   {"Zmth", 128},
        {"Latn", 25},  {"Arab", 2},   {"Cyrillic", 8}, {"en", 25},    {"Kore", 119},  {"Hrkt", 54},
        {"Qzzz", -1},  {"xx-nonsense", -1},
        // ICU gives several scripts for these locales; the first is taken.
        {"jpn", 22},   {"kor", 18},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.code, ZtScript(UnicodeString::fromUTF8(c.text)).getCode()) << c.text;
}

TEST(ZtScript, FromName)
{
    // The name route differs from the text route: "jpn" and "kor" give 105 and 119 here but 22 and
    // 18 in FromText, so the two constructors can't be swapped.
    const TextCase cases[] = {
        {"zh-TW", 74}, {"zho-TWN", 74}, {"zh-SG", 73}, {"zho", 73}, {"jpn", 105}, {"ja", 105},
        {"kor", 119},  {"Latf", 25},    {"Latg", 25},  {"auto", -2}, {"none", -3}, {"Qaai", 1},
        {"Zyyy", 0},   {"Tibt", 39},    {"Arab", 2},
        // Names outside the table are read as text.
        {"zh-Hant-TW", 74}, {"Cyrillic", 8}, {"Hrkt", 54},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.code, ZtScript(ZtName(UnicodeString::fromUTF8(c.text))).getCode()) << c.text;
    // A default name gives -1, whereas empty text gives -2.
    EXPECT_EQ(-1, ZtScript(ZtName()).getCode());
}

TEST(ZtScript, BackToAName)
{
    // Going back loses information: 18 and 119 both become "Hang", though "Kore" is what reads as
    // 119. The negative codes and the out-of-range 100000 give empty text.
    const TextCase cases[] = {
        {"Latn", 25}, {"Hang", 119}, {"Hang", 18}, {"Zyyy", 0},  {"Qaai", 1},  {"Hrkt", 54},
        {"Jpan", 105}, {"Zmth", 128}, {"Hans", 73}, {"Ethi", 11}, {"Copt", 7}, {"", -1},
        {"", -2},     {"", -3},      {"", 100000},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.text, utf8(ZtScript::fromCode(c.code).getScriptCode().toString())) << c.code;
    EXPECT_EQ(25, ZtScript(ZtScript(UnicodeString(u"Latn")).getScriptCode()).getCode());
}

TEST(ZtScript, OfCharacters)
{
    // The character is an int so that -1 and 0x110000, one past the last code point, can be
    // passed; both must give -1.
    const struct {
        int c;
        int32_t code;
    } cases[] = {
        {0x00A6, 0},   {0x00A9, 25},   {0x00AE, 25},   {0x00A2, 25},  {0x00B8, 25},   {0x00BB, 0},
        {0x05BE, 19},  {0x0600, 2},    {0x066A, 2},   {0x0950, 10},
        {0x30FC, 54},  {0x3099, 54},   {0x2200, 128},  {0x2A00, 128}, {0x1D400, 128}, {0x3042, 20},
        {0x0041, 25},   {-1, -1},       {0x110000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, ZtScript::getScript(c.c).getCode()) << std::hex << c.c;
    // The Arabic-Indic digits are left to ICU; U+32FF is asked as U+337B.
    EXPECT_EQ(ZtScript::getScript(0x0661).getCode(), ZtScript::getScript(0x0660).getCode());
    EXPECT_EQ(ZtScript::getScript(0x337B).getCode(), ZtScript::getScript(0x32FF).getCode());
}

TEST(ZtScript, OfTexts)
{
    UnicodeString latinThenHiragana(u"a\u3042");
    // The flag decides mixed text: with false the Latin letter gives way to the Hiragana (20),
    // with true Latin stands (25).
    EXPECT_EQ(20, ZtScript::getScriptFromText(latinThenHiragana, false).getCode());
    EXPECT_EQ(25, ZtScript::getScriptFromText(latinThenHiragana, true).getCode());
    // Digits and spaces settle nothing, so the result stays 0; in "1 abc" below they are passed
    // over until a letter gives 25.
    EXPECT_EQ(0, ZtScript::getScriptFromText(UnicodeString(u"12 34"), false).getCode());
    EXPECT_EQ(0, ZtScript::getScriptFromText(UnicodeString(), true).getCode());
    EXPECT_EQ(25, ZtScript::getScriptFromText(UnicodeString(u"1 abc"), false).getCode());
    // Supplementary code points are taken whole.
    EXPECT_EQ(128, ZtScript::getScriptFromText(UnicodeString(u"x \U0001D400"), false).getCode());
}

TEST(ZtScript, LettersGroupsAndWidths)
{
    EXPECT_EQ(0x4E9C, ZtScript::fromCode(74).getA());
    EXPECT_EQ(0xAC00, ZtScript::fromCode(119).getA());
    EXPECT_EQ(0x3042, ZtScript::fromCode(54).getA());
    EXPECT_EQ(0x0041, ZtScript::fromCode(25).getA());
    // A code without a script of its own still yields a letter, U+0041.
    EXPECT_EQ(0x0041, ZtScript::fromCode(-2).getA());

    // Width can depend on the script: U+00A7 is wide under 17 but not under 25, while U+3042 is
    // wide even under 25. An invalid character such as -5 gives false.
    ZtScript han = ZtScript::fromCode(17);
    ZtScript latin = ZtScript::fromCode(25);
    EXPECT_TRUE(han.isZenkakuScript(0x00A7));
    EXPECT_FALSE(latin.isZenkakuScript(0x00A7));
    EXPECT_TRUE(han.isZenkakuScript(0x03B1));
    EXPECT_FALSE(han.isZenkakuScript(0x00E9));
    EXPECT_TRUE(latin.isZenkakuScript(0x3042));
    EXPECT_FALSE(han.isZenkakuScript(0x0041));
    EXPECT_FALSE(han.isZenkakuScript(-5));

    // In these rows cjkJustify is narrower than cjk: 18 and 119 are CJK without it. Code -1
    // belongs to no group.
    const struct {
        int32_t code;
        bool latinGroup, cjk, cjkJustify, hanging;
    } groups[] = {
        {0, true, false, false, false},   {3, true, false, false, false},   {25, true, false, false, false},
        {5, false, true, true, false},    {18, false, true, false, false},  {119, false, true, false, false},
        {105, false, true, true, false},  {54, false, true, true, false},   {10, false, false, false, true},
        {39, false, false, false, true},  {2, false, false, false, false},  {-1, false, false, false, false},
    };
    for (const auto& g : groups) {
        ZtScript s = ZtScript::fromCode(g.code);
        EXPECT_EQ(g.latinGroup, s.isLatinGroup()) << g.code;
        EXPECT_EQ(g.cjk, s.isCJK()) << g.code;
        EXPECT_EQ(g.cjkJustify, s.isCJKJustify()) << g.code;
        EXPECT_EQ(g.hanging, s.isHangingBaseline()) << g.code;
    }
}

} // namespace
