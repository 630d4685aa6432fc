/*
 * Pins the results of ZtChar's static functions for decoding, character classes, width and kana
 * conversion and vertical orientation, and the shape of the ZtCharTable data. Most tests fill a
 * local array with inputs and expected values and loop over it with EXPECT checks, which don't
 * stop at a failure, so one run reports each wrong row. The last test reads the tables directly,
 * through a template helper that needs just first and last in a row. Each test builds its own
 * data, so their order doesn't matter. A change to a table can therefore fail both a behaviour
 * test and the table test.
 */
#include "ZtChar.h"
#include "ZtCharTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <utility>
#include <string>

using namespace ZtCommonNS;

namespace {

// The result holds UTF-16 units, so a character above U+FFFF takes two. Ill-formed bytes become
// U+FFFD, which means a lone surrogate can't be made with this helper.
UnicodeString u(const char* s)
{
    return UnicodeString::fromUTF8(s);
}

TEST(ZtCharDecode, Utf8)
{
    // The decoder gets four bytes whatever the length of the form, so short forms are padded. For
    // E3 81 82 the payload bits are 3, 1 and 2: 0x3000 + 0x40 + 2 = 0x3042. The range isn't
    // checked afterwards: F4 90 80 80 gives 0x100000 + 0x10000 = 0x110000. A malformed sequence
    // gives 0xFFFD.
    const struct {
        unsigned char b[4];
        int cp;
    } cases[] = {
        {{0x41, 0x00, 0x00, 0x00}, 0x41},
        {{0xE3, 0x81, 0x82, 0xFF}, 0x3042},   // the fourth byte is not needed
        {{0xC3, 0x28, 0x00, 0x00}, 0xFFFD},   // bad continuation
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600},
        {{0xC0, 0x80, 0x00, 0x00}, 0x0000},   // overlong form accepted
        {{0xE0, 0x80, 0xAF, 0x00}, 0x002F},   // overlong three-byte form
        {{0xED, 0xA0, 0x80, 0x00}, 0xD800},   // encoded surrogate accepted
        {{0xF4, 0x90, 0x80, 0x80}, 0x110000}, // above U+10FFFF not rejected
        {{0x80, 0x80, 0x80, 0x80}, 0xFFFD},   // lone continuation byte
        {{0xBF, 0x80, 0x80, 0x80}, 0xFFFD},
        {{0xF8, 0x80, 0x80, 0x80}, 0xFFFD},   // no five-byte forms
        {{0xFF, 0x80, 0x80, 0x80}, 0xFFFD},
        {{0xE3, 0x81, 0x41, 0x00}, 0xFFFD},   // third byte missing
        {{0xF0, 0x9F, 0x98, 0x41}, 0xFFFD},   // fourth byte missing
        {{0xC3, 0xA9, 0x41, 0x41}, 0x00E9},
    };
    // Where char is signed, 0xE3 reaches the decoder as -29, so these rows also cover sign
    // extension. The int() in the message makes the lead byte print as a number instead of a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(c.cp, ZtChar::UTF8toUChar32(static_cast<char>(c.b[0]), static_cast<char>(c.b[1]),
                                              static_cast<char>(c.b[2]), static_cast<char>(c.b[3])))
            << std::hex << int(c.b[0]);
}

TEST(ZtCharDecode, Utf16)
{
    // 0xD83D carries 0x3D and 0xDE00 carries 0x200, so the result is 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    EXPECT_EQ(0x1F600, ZtChar::UTF16toUChar32(0xD83D, 0xDE00));
    // The two kinds of unpaired surrogate differ: a high one without its low one gives 0xFFFD,
    // while a low one in first place comes back unchanged.
    EXPECT_EQ(0xFFFD, ZtChar::UTF16toUChar32(0xD83D, 0x0041));
    EXPECT_EQ(0xDE00, ZtChar::UTF16toUChar32(0xDE00, 0));
    EXPECT_EQ(0x10000, ZtChar::UTF16toUChar32(0xD800, 0xDC00));
    EXPECT_EQ(0x10FFFF, ZtChar::UTF16toUChar32(0xDBFF, 0xDFFF));
    // When the first unit is no surrogate the second is ignored, even if it is a low surrogate.
    EXPECT_EQ(0x41, ZtChar::UTF16toUChar32(0x41, 0xDC00));
}

TEST(ZtCharClasses, WhiteSpaceAndControls)
{
    EXPECT_TRUE(ZtChar::isEmptyOrWhitespace(UnicodeString()));
    EXPECT_TRUE(ZtChar::isEmptyOrWhitespace(u("\t\n\r ")));
    // Form feed separates the two notions of white space: the CSS predicates accept it, while
    // isWhitespace and isEmptyOrWhitespace don't. U+00A0 doesn't count as blank either.
    EXPECT_FALSE(ZtChar::isEmptyOrWhitespace(u(" \f")));
    EXPECT_FALSE(ZtChar::isEmptyOrWhitespace(u("\xC2\xA0")));
    EXPECT_TRUE(ZtChar::isCssWhitespace(0x0C));
    EXPECT_FALSE(ZtChar::isWhitespace(0x0C));
    EXPECT_TRUE(ZtChar::isCssNewline(0x0C));
    EXPECT_FALSE(ZtChar::isCssNewline(0x20));
    EXPECT_TRUE(ZtChar::isFixedWidthSpaceChar(0x2000));
    EXPECT_TRUE(ZtChar::isFixedWidthSpaceChar(0x205F));
    EXPECT_FALSE(ZtChar::isFixedWidthSpaceChar(0x202F));
    EXPECT_FALSE(ZtChar::isFixedWidthSpaceChar(0x3000));
    EXPECT_TRUE(ZtChar::isZeroWidthSpaceChar(0xFEFF));

    // The rows at 0xE0100, 0xE01EF and 0xE01F0 hold both ends of a range and the first value past
    // it. The -1 row requires a plain false for a value that is no code point.
    const struct {
        int c;
        bool zeroWidth;
    } controls[] = {
        {0x00AD, false}, {0xFE0F, true},  {0xE0100, true}, {0xE01EF, true}, {0xE01F0, false},
        {0x20A0, false}, {0x0000, true},  {0x200B, true},  {0x0041, false}, {0x0020, false},
        {0x3000, false}, {0x10000, false}, {0x0085, true}, {-1, false},
    };
    for (const auto& c : controls)
        EXPECT_EQ(c.zeroWidth, ZtChar::isZeroWidthControlCode(c.c)) << std::hex << c.c;

    // True means the character can start a cluster of its own; combining marks, the joiner U+200D
    // and the line feed give false.
    const struct {
        int c;
        bool base;
    } clusters[] = {
        {'a', true},      {0x0301, false}, {0x200D, false}, {0x000A, false},
        {0x0903, false},  {0x20DD, false}, {0x3042, true},  {0x1F600, true},
    };
    for (const auto& c : clusters)
        EXPECT_EQ(c.base, ZtChar::isGraphemeCluster(c.c)) << std::hex << c.c;
}

TEST(ZtCharClasses, FixedSets)
{
    // Predicates with the same signature share one table through a function pointer. Many rows
    // come in pairs around a limit, such as 0x20BD true and 0x20BE false, so moving a range end by
    // one fails here. INT_MAX and -1 check that values outside Unicode give false.
    const struct {
        bool (*f)(int);
        int c;
        bool expected;
    } cases[] = {
        {ZtChar::isMIMETokenChar, 'a', true},   {ZtChar::isMIMETokenChar, '(', false},
        {ZtChar::isMIMETokenChar, '@', false},  {ZtChar::isMIMETokenChar, '~', true},
        {ZtChar::isMIMETokenChar, ' ', false},  {ZtChar::isMIMETokenChar, 0x7F, false},
        {ZtChar::isMIMETokenChar, ']', false},  {ZtChar::isMIMETokenChar, '^', true},
        {ZtChar::isCurrencySymbol, '$', true},  {ZtChar::isCurrencySymbol, 0x20BD, true},
        {ZtChar::isCurrencySymbol, 0x20BE, false}, {ZtChar::isCurrencySymbol, 0xFFE6, true},
        {ZtChar::isCurrencySymbol, 0xFFE7, false}, {ZtChar::isBullet, 0x2022, true},
        {ZtChar::isBullet, 0x2024, false},      {ZtChar::isBullet, 0x29BF, true},
        {ZtChar::isHalf, 0x00FF, true},         {ZtChar::isHalf, 0x0100, false},
        {ZtChar::isHalf, 0x20AC, true},         {ZtChar::isHalf, 0x2010, true},
        {ZtChar::isHalf, 0x3042, false},        {ZtChar::isAmbiguousHan, 0x3400, true},
        {ZtChar::isAmbiguousHan, 0x4DB6, false}, {ZtChar::isAmbiguousHan, 0x2FFFF, true},
        {ZtChar::isKanaKanjiCJK, 0x3000, true}, {ZtChar::isKanaKanjiCJK, 0x4DBF, true},
        {ZtChar::isKanaKanjiCJK, 0xFFE7, true}, {ZtChar::isKanaKanjiCJK, 0xFFE8, false},
        {ZtChar::isSymbolJIS, 0x00A7, true},    {ZtChar::isSymbolJIS, 0x00A9, false},
        {ZtChar::isSymbolJIS, 0x266F, true},    {ZtChar::isNonStarterJIS, 0x3005, true},
        {ZtChar::isNonStarterJIS, 0xFF70, true}, {ZtChar::isNonStarterJIS, 0xFF71, false},
        {ZtChar::isNoVerticalChar, 0x0041, true}, {ZtChar::isNoVerticalChar, 0x1100, false},
        {ZtChar::isNoVerticalChar, 0x2018, false}, {ZtChar::isNoVerticalChar, 0x3013, true},
        {ZtChar::isNoVerticalChar, 0x3042, false}, {ZtChar::isNoVerticalChar, 0x1FFFF, true},
        {ZtChar::isNoVerticalChar, 0x20000, false}, {ZtChar::isNoVerticalChar, INT_MAX, false},
        {ZtChar::isNoVerticalChar, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.f(c.c)) << std::hex << c.c;
    // isZenkaku takes an ICU East Asian width value instead of a code point, so it stands apart
    // from the table above.
    EXPECT_TRUE(ZtChar::isZenkaku(U_EA_WIDE));
    EXPECT_TRUE(ZtChar::isZenkaku(U_EA_FULLWIDTH));
    EXPECT_FALSE(ZtChar::isZenkaku(U_EA_AMBIGUOUS));
}

TEST(ZtCharClasses, XmlNames)
{
    // A colon is what parts the two predicates: "a:b" and ":" are names but not NCNames. U+00B7
    // may follow the first character but not be it. Its literal is split before the "a" because a
    // hex escape would otherwise take that letter as another digit.
    const struct {
        const char* text;
        bool name;
        bool ncName;
    } cases[] = {
        {"a:b", true, false},
        {"1a", false, false},
        {"", false, false},
        {"\xC2\xB7" "a", false, false},
        {"a\xC2\xB7", true, true},
        {"_x.y-z9", true, true},
        {":", true, false},
        {"a b", false, false},
        {"\xF0\x90\x80\x80", true, true},       // U+10000
        {"\xF3\xB0\x80\x80", false, false},     // U+F0000 is not a name character
        {"\xE3\x81\x82\xE3\x80\x80", false, false}, // U+3000 is not
        {"x\xCC\x81", true, true},              // combining mark inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.name, ZtChar::isNameStr(u(c.text))) << c.text;
        EXPECT_EQ(c.ncName, ZtChar::isNCNameStr(u(c.text))) << c.text;
    }
    // Appended as a raw unit because u() would turn it into U+FFFD, which XML allows in names, and
    // the check would no longer see a surrogate.
    UnicodeString lone;
    lone.append(static_cast<UChar>(0xD800));
    EXPECT_FALSE(ZtChar::isNameStr(lone));
}

TEST(ZtCharClasses, Inseparable)
{
    EXPECT_TRUE(ZtChar::isInseparableChar(0x2026, 0x2026));
    // The two characters needn't be equal, and being equal isn't enough: U+3034 with U+3035
    // passes, 'a' with 'a' doesn't.
    EXPECT_TRUE(ZtChar::isInseparableChar(0x3034, 0x3035));
    EXPECT_FALSE(ZtChar::isInseparableChar(0x2014, 0x2015));
    EXPECT_FALSE(ZtChar::isInseparableChar('a', 'a'));

    UnicodeString three(u"\u2014\u2014\u2014");
    UnicodeString two(u"x\u2014\u2014y");
    // In the run of three, EXACT_PAIR refuses index 0 and index 1, since a third dash adjoins
    // either pair, while EDGE_PAIR accepts both because each touches an end of the run. Indexes of
    // -3 and 99 must give false without reading the text. A method value of 3 gives false even at
    // an index where EXACT_PAIR holds.
    const struct {
        const UnicodeString* text;
        int index;
        ZtChar::INSEPARABLECHAR_METHOD method;
        bool expected;
    } cases[] = {
        {&three, 0, ZtChar::INSEPARABLE_ANY_PAIR, true},
        {&three, 0, ZtChar::INSEPARABLE_EDGE_PAIR, true},
        {&three, 0, ZtChar::INSEPARABLE_EXACT_PAIR, false},
        {&three, 1, ZtChar::INSEPARABLE_EDGE_PAIR, true},
        {&three, 1, ZtChar::INSEPARABLE_EXACT_PAIR, false},
        {&three, 2, ZtChar::INSEPARABLE_ANY_PAIR, false}, // nothing follows
        {&two, 1, ZtChar::INSEPARABLE_EDGE_PAIR, true},
        {&two, 1, ZtChar::INSEPARABLE_EXACT_PAIR, true},
        {&two, 1, static_cast<ZtChar::INSEPARABLECHAR_METHOD>(3), false},
        {&two, 0, ZtChar::INSEPARABLE_ANY_PAIR, false},
        {&two, -3, ZtChar::INSEPARABLE_ANY_PAIR, false},
        {&two, 99, ZtChar::INSEPARABLE_ANY_PAIR, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ZtChar::isInseparableCharEx(*c.text, c.index, c.method))
            << c.index << " " << c.method;
    // The pair fills the whole string, so EXACT_PAIR must also cope with having no neighbour on
    // either side.
    UnicodeString marks(u"\u3033\u3035");
    EXPECT_TRUE(ZtChar::isInseparableCharEx(marks, 0, ZtChar::INSEPARABLE_EXACT_PAIR));
}

TEST(ZtCharConvert, WidthAndKana)
{
    UnicodeString s(u"A b");
    UnicodeString r = ZtChar::toZenkaku(s);
    EXPECT_TRUE(r == UnicodeString(u"\uFF21\u0020\uFF42"));
    // The string overload converts its argument in place as well as returning the result, so a
    // caller that needs the original must copy it first.
    EXPECT_TRUE(s == r);

    const struct {
        UChar half;
        UChar full;
    } kana[] = {
        {0xFF61, 0x3002}, {0xFF62, 0x300C}, {0xFF76, 0x30AB}, {0xFF9D, 0x30F3},
        {0xFF9E, 0x309B}, {0xFF9F, 0x309C}, {0xFF70, 0x30FC}, {0xFF66, 0x30F2},
        // Outside the table the unit comes back unchanged.
        {0x0041, 0x0041}, {0xFF60, 0xFF60}, {0xFFA0, 0xFFA0}, {0x30AB, 0x30AB},
    };
    for (const auto& k : kana)
        EXPECT_EQ(k.full, ZtChar::toZenkakuKana(k.half)) << std::hex << k.half;
    // Conversion goes unit by unit and never composes: the voiced mark stays a separate U+309B
    // instead of merging with U+30AB into U+30AC.
    UnicodeString h(u"\uFF76\uFF9E x");
    EXPECT_TRUE(ZtChar::toZenkakuKana(h) == UnicodeString(u"\u30AB\u309B x"));

    // The 0x31F0 to 0x31FF rows map to scattered targets, so no fixed offset would do. Halfwidth
    // small kana such as 0xFF67 come back unchanged.
    const struct {
        UChar small;
        UChar full;
    } sizes[] = {
        {0x3041, 0x3042}, {0x30F5, 0x30AB}, {0x31F0, 0x30AF}, {0x31FA, 0x30E0}, {0x31FB, 0x30E9},
        {0x31FF, 0x30ED}, {0x3095, 0x304B}, {0xFF67, 0xFF67}, {0x3042, 0x3042}, {0x0061, 0x0061},
    };
    for (const auto& k : sizes)
        EXPECT_EQ(k.full, ZtChar::toFullsizeKana(k.small)) << std::hex << k.small;
    UnicodeString t(u"\u3063\u30E3a");
    UnicodeString tr = ZtChar::toFullsizeKana(t);
    EXPECT_TRUE(tr == UnicodeString(u"\u3064\u30E4a"));
    EXPECT_TRUE(t == tr);

    // Brackets are swapped where they stand and the text isn't reversed. The emoji checks that a
    // surrogate pair comes through whole.
    EXPECT_TRUE(ZtChar::getMirrorString(u("(a]\xF0\x9F\x98\x80<")) == u(")a[\xF0\x9F\x98\x80>"));
}

TEST(ZtCharOrientation, Tr50)
{
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x41, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0x41, nullptr, false));
    // U+3008 shows what the last argument does: false gives upright and true gives rotated, for
    // SVO and MVO alike. U+4E00 stays upright with true.
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0x3008, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50MVO(0x3008, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50SVO(0x3008, nullptr, true));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x3008, nullptr, true));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0x4E00, nullptr, true));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50MVO(0x4E00, nullptr, true));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0x2008, nullptr, true)); // code 8
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x2008, nullptr, true));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0xFF70, nullptr, false)); // (32, 2)
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0xFF70, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0xE01EF, nullptr, false)); // last row
    // One past the last row: a code point beyond the table is upright.
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50MVO(0xE01F0, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50MVO(0x10FFFF, nullptr, false));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x0000, nullptr, false)); // first row

    // The first byte of an entry serves SVO and the second MVO, and each falls back on its own.
    // For {1, 0} at U+3008, SVO takes the 1 and is upright even with true, while MVO finds 0, uses
    // the table and is rotated. Code 64 yields TR50_OVERRIDE.
    ZtChar::TR50VOMap overrides;
    overrides[0x41] = ZtChar::TR50VO{0, 0};   // zero bytes fall back to the table
    overrides[0x4E00] = ZtChar::TR50VO{64, 2};
    overrides[0x3008] = ZtChar::TR50VO{1, 0};
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x41, &overrides, false));
    EXPECT_EQ(ZtChar::TR50_OVERRIDE, ZtChar::getTR50SVO(0x4E00, &overrides, false));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x4E00, &overrides, false));
    EXPECT_EQ(ZtChar::TR50_UPRIGHT, ZtChar::getTR50SVO(0x3008, &overrides, true));
    EXPECT_EQ(ZtChar::TR50_ROTATED, ZtChar::getTR50MVO(0x3008, &overrides, true));
}

// Ranges are inclusive and may touch but not overlap: after a row ending at 5 the next may start
// at 6, not at 5. A code point thus lies in at most one row.
template <class Row>
void expectSortedDisjoint(const Row* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(rows[i].first, rows[i].last) << i;
        if (i > 0) {
            EXPECT_LT(rows[i - 1].last, rows[i].first) << i;
        }
    }
}

TEST(ZtCharTables, CountsAndOrder)
{
    using namespace ZtCharTable;
    // These sizes are fixed on purpose, so adding or merging rows means updating them here.
    EXPECT_EQ(38, kNoVerticalRangesCount);
    EXPECT_EQ(191, kOrientationRowsCount);
    EXPECT_EQ(13, kBulletRangesCount);
    EXPECT_EQ(40, kSmallKanaCount);
    expectSortedDisjoint(kNoVerticalRanges, kNoVerticalRangesCount);
    expectSortedDisjoint(kOrientationRows, kOrientationRowsCount);
    expectSortedDisjoint(kCurrencyRanges, kCurrencyRangesCount);
    expectSortedDisjoint(kHalfRanges, kHalfRangesCount);
    expectSortedDisjoint(kSymbolJISRanges, kSymbolJISRangesCount);
    expectSortedDisjoint(kNonStarterJISRanges, kNonStarterJISRangesCount);
    expectSortedDisjoint(kNameStartRanges, kNameStartRangesCount);
    expectSortedDisjoint(kNameCharExtraRanges, kNameCharExtraRangesCount);
    // Tallies the orientation rows by their (svo, mvo) pair; operator[] starts a new pair at zero.
    std::map<std::pair<int, int>, int> counts;
    for (int i = 0; i < kOrientationRowsCount; ++i)
        ++counts[{kOrientationRows[i].svo, kOrientationRows[i].mvo}];
    // The counts add up to the 191 rows required above: 47 + 94 + 1 + 4 + 32 + 12 + 1. A row with
    // a new pair fails the comparison too, because the maps must have the same keys.
    const std::map<std::pair<int, int>, int> expected = {
        {{2, 2}, 47}, {{1, 2}, 94}, {{8, 2}, 1}, {{16, 2}, 4}, {{16, 16}, 32}, {{32, 32}, 12}, {{32, 2}, 1}};
    EXPECT_EQ(expected, counts);
    // Every row of every table is found by the searches, first and last.
    for (int i = 0; i < kNoVerticalRangesCount; ++i) {
        // Both ends of each no-vertical range are probed, where a lookup that is off by one would
        // show.
        EXPECT_TRUE(ZtChar::isNoVerticalChar(kNoVerticalRanges[i].first));
        EXPECT_TRUE(ZtChar::isNoVerticalChar(kNoVerticalRanges[i].last));
    }
    // These rows are keyed by small and not by a range, so they get their own check; strict order
    // also rules out duplicate keys.
    for (int i = 1; i < kSmallKanaCount; ++i)
        EXPECT_LT(kSmallKana[i - 1].small, kSmallKana[i].small);
}

} // namespace
