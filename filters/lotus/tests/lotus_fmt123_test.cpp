// .123 number formats, dates, eras and numerals, as one table of cases.
#include "lotus_numfmt.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

using namespace vyrlotus;

namespace {

// The expectations are written in UTF-8 and turned into the document's code
// page, the bytes the formatter writes.
std::string enc(const std::string& utf8, int langCode)
{
    // Languages other than the three named here fall to CP850, the page in which the pound sign of
    // the English cases is encoded.
    const char* cs = langCode == kLangJapanese  ? "CP932"
                     : langCode == kLangChinese ? "GBK"
                     : langCode == kLangKorean  ? "CP949"
                                                : "CP850";
    iconv_t cd = iconv_open(cs, "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    // Four output bytes for each input byte, and four more, leave ample room, so the conversion is
    // not cut short for lack of space. The string is trimmed to the bytes used at the end.
    std::string in = utf8, out(in.size() * 4 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    // A character that the code page lacks can make iconv fail, which points to a mistake in the
    // expectation and not in the formatter.
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), (size_t)-1) << utf8;
    iconv_close(cd);
    // iconv has reduced ol to the bytes left over, so the difference is the length written.
    out.resize(out.size() - ol);
    return out;
}

constexpr int k2000 = 34; // any version byte but 33 is a 2000-release file

// One row of the table, filled by position. The name also becomes the test's name, so it must be
// unique and hold just letters, digits and underscores.
struct FmtCase {
    const char* name;
    int version;
    int lang;
    uint32_t word;
    double value;
    const char* expected; // UTF-8
};

// Words: kind in bits 4 to 6, decimals in 0 to 3, special code in 16 to 23.
constexpr uint32_t kFixed = 0x00, kSci = 0x10, kCurrency = 0x20, kPercent = 0x30, kComma = 0x40,
                   kGeneral = 0x70, kParen = 0x200;
// The code must fit in eight bits or it would spill into the top byte: special(25) is 0x190000.
constexpr uint32_t special(int code)
{
    return uint32_t(code) << 16;
}
// 2000-release files store date codes 12 above the formats' own numbers.
constexpr uint32_t date2000(int code)
{
    // For code 116 this stores 128, giving the word 0x800000.
    return special(code + 12);
}

// Neighbouring rows pin down the edges. Day 60 is 1900-02-29, a date the real calendar lacks, and
// day 61 is 1 March. Day 32515 is the last of Showa, 32516 the first of Heisei. Code 25 means DM
// in a 2000-release file and Dr in a 97 one. Negative amounts take parentheses in English and a
// minus sign in Japanese. The 18-digit value keeps 15 significant digits and is filled up with
// zeros. Dates and times that cannot be shown become ten asterisks.
const FmtCase kFmtCases[] = {
    {"comma2", k2000, kLangJapanese, kComma | 2, 1234.5, "1,234.50"},
    {"comma_neg_english_parens", k2000, kLangEnglish, kComma | 2, -1234.5, "(1,234.50)"},
    {"comma_neg_japanese", k2000, kLangJapanese, kComma | 2, -1234567.25, "-1,234,567.25"},
    {"comma_three_digits", k2000, kLangEnglish, kComma | 0, 999, "999"},
    {"general_small", k2000, kLangEnglish, kGeneral, 0.05, "0.05"},
    {"general_zero", k2000, kLangEnglish, kGeneral, 0, "0"},
    {"general_word_zero", k2000, kLangEnglish, 0, 2.5, "2.5"},
    {"general_1e15", k2000, kLangEnglish, kGeneral, 1e15, "1E+015"},
    {"general_tiny", k2000, kLangEnglish, kGeneral, -2.5e-16, "-2.5E-016"},
    {"general_third", k2000, kLangEnglish, kGeneral, 1.0 / 3, "0.333333333333333"},
    {"fixed_18_digits", k2000, kLangEnglish, 0x80000000u | kFixed, 123456789012345678.0,
     "123456789012345000"},
    {"fixed_round", k2000, kLangEnglish, kFixed | 1, 2.25, "2.2"},
    {"percent0", k2000, kLangEnglish, kPercent | 0, 0.25, "25%"},
    {"scientific2", k2000, kLangEnglish, kSci | 2, 150, "1.50E+002"},
    {"scientific_neg_small", k2000, kLangEnglish, kSci | 1, -0.00123, "-1.2E-003"},
    {"scientific_zero", k2000, kLangEnglish, kSci | 1, 0, "0.0E+000"},
    {"special25_2000_english", k2000, kLangEnglish, special(25), 5, "5 DM"},
    {"special25_2000_english_neg", k2000, kLangEnglish, special(25), -5, "(5 DM)"},
    {"special25_2000_japanese_neg", k2000, kLangJapanese, special(25), -5, "-5 DM"},
    {"special25_97_is_drachma", kRelease97, kLangEnglish, special(25), 5, "5 Dr"},
    {"special24_97_english_neg", kRelease97, kLangEnglish, special(24), -5, "(5 DM)"},
    {"prefix_english_neg", k2000, kLangEnglish, special(54) | 2, -1234, "($1,234.00)"},
    {"prefix_japanese_neg", k2000, kLangJapanese, special(54), -3, "-$3"},
    {"pound_english_cp850", k2000, kLangEnglish, special(16), 7, "£7"},
    {"yen_japanese", k2000, kLangJapanese, special(33) | 2, 5, "\\5.00"},
    {"currency_kind_is_33", k2000, kLangJapanese, kCurrency | 2, 5, "\\5.00"},
    {"currency_kind_97", kRelease97, kLangEnglish, kCurrency | 0, 5, "5 LF"},
    {"special6_2000", k2000, kLangJapanese, special(6), -3, "△3"},
    {"special7_97_fixed", kRelease97, kLangJapanese, special(7) | 1, -3, "▲3.0"},
    {"special6_positive", k2000, kLangJapanese, special(6), 4.5, "4.5"},
    {"paren_wraps", k2000, kLangEnglish, kFixed | 2 | kParen, 5, "(5.00)"},
    {"paren_not_on_dates", k2000, kLangEnglish, date2000(116) | kParen, 60, "1900-02-29"},
    {"unknown_special_general", k2000, kLangEnglish, special(3) | kParen, 2.5, "(2.5)"},
    {"top_byte_fixed", k2000, kLangEnglish, 0x80000003u, 2.5, "2.500"},
    // dates and times
    {"day60", k2000, kLangEnglish, date2000(116), 60, "1900-02-29"},
    {"day61", k2000, kLangEnglish, date2000(116), 61, "1900-03-01"},
    {"day0_stars", k2000, kLangEnglish, date2000(116), 0, "**********"},
    {"too_late_stars", kRelease97, kLangEnglish, special(116), 2958466, "**********"},
    {"day1_sunday", kRelease97, kLangEnglish, special(106), 1, "Sunday"},
    {"noon_japanese_125", kRelease97, kLangJapanese, special(125), 0.5, "12:00:00 PM"},
    {"negative_time", kRelease97, kLangJapanese, special(123), -0.25, "18:00:00"},
    {"huge_time_stars", kRelease97, kLangJapanese, special(123), 1e300, "**********"},
    {"heisei12", kRelease97, kLangJapanese, special(121), 36526, "平成12年1月1日"},
    {"heisei1_letter", kRelease97, kLangJapanese, special(122), 32516, "H01.01.08"},
    {"showa64_letter", kRelease97, kLangJapanese, special(122), 32515, "S64.01.07"},
    {"japanese_118", kRelease97, kLangJapanese, special(118), 36526, "2000年1月1日"},
    {"japanese_gogo", kRelease97, kLangJapanese, special(137), 36526.75, "午後6時00分"},
    {"english_no_era", kRelease97, kLangEnglish, special(121), 36526, "36526"},
    {"english_114", kRelease97, kLangEnglish, special(114), 36526.5208333333,
     "01/01/00 12:30:00 PM"},
    {"korean_114_pm", kRelease97, kLangKorean, special(114), 36526.5208333333,
     "2000-01-01 오후12:30:00"},
    {"korean_99_before_2000", kRelease97, kLangKorean, special(99), 36438, "99-10-05"},
    {"korean_99_after_1999", kRelease97, kLangKorean, special(99), 36526, "2000-01-01"},
    {"korean_121", kRelease97, kLangKorean, special(121), 36438, "一九九九年十月五日"},
    {"korean_119_weekday", kRelease97, kLangKorean, special(119), 36526, "2000년1월1일 토요일"},
    {"chinese_121", kRelease97, kLangChinese, special(121), 36438, "一九九九年十月五日"},
    {"chinese_122", kRelease97, kLangChinese, special(122), 36508, "一九九九年十二月"},
    {"chinese_136", kRelease97, kLangChinese, special(136), 0.75, "下午6时00分"},
    {"chinese_falls_to_english", kRelease97, kLangChinese, special(106), 1, "Sunday"},
    {"time_carry_to_next_day", kRelease97, kLangEnglish, special(117), 36526.99999999,
     "2000-01-02-00:00:00"},
    // Chinese and Korean special words
    {"chinese_turndbnum", k2000, kLangChinese, 0x80000000u | special(6), 1999.5, "一九九九点五"},
    {"chinese_getdbnum", k2000, kLangChinese, 0x80000000u | special(8), 12, "十二"},
    {"chinese_getdbnum_form1", k2000, kLangChinese, 0x80000000u | special(9), 12, "拾贰"},
    {"chinese_euro", k2000, kLangChinese, 0x80000000u | special(22) | 1, 3, "3.0 euro"},
    {"chinese_yen", k2000, kLangChinese, 0x80000000u | special(33), 3, "JPN￥3"},
    {"korean_numeral_form", k2000, kLangKorean, 0x80000000u | special(6), 25, "이오"},
    {"korean_won_sign", k2000, kLangKorean, 0x80000000u | special(47), 3, "\\3"},
};

class FmtTable : public ::testing::TestWithParam<FmtCase>
{};

// Runs once for each row, so a wrong format fails under its own name without stopping the others.
TEST_P(FmtTable, FormatsValue)
{
    const FmtCase& c = GetParam();
    std::string text;
    EXPECT_EQ(fmt(c.version, c.lang, c.word, c.value, text), 0);
    // The comparison is made on code page bytes, since that is what fmt delivers; the UTF-8 text
    // of the row would differ for any non-ASCII character.
    EXPECT_EQ(text, enc(c.expected, c.lang));
}

// The generator replaces the default numbering with the row's name, so a single case can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Lotus123, FmtTable, ::testing::ValuesIn(kFmtCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lotus123Numerals, GetDbNum)
{
    // The form chooses the set of numerals: form 0 writes everyday characters and form 1 the
    // formal ones. In 120000 the group before the ten-thousands word is spelled out with its
    // leading one, and the empty units still give a zero.
    struct {
        int lang;
        int form;
        double value;
        const char* expected;
    } cases[] = {
        {kLangJapanese, 0, -12, "-十二"},
        {kLangJapanese, 0, 0, "〇"},
        // the units zero is written, as the numeral words always did
        {kLangJapanese, 0, 10, "十〇"},
        {kLangJapanese, 0, 0.5, "〇点五"},
        {kLangJapanese, 1, 2345, "弐阡参百四拾五"},
        {kLangJapanese, 0, 120000, "一十二万〇"},
        {kLangChinese, 0, 305, "三百五"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps one result from reaching the next.
        std::string t;
        getdbnum(c.lang, c.form, c.value, t);
        EXPECT_EQ(t, enc(c.expected, c.lang)) << c.value;
    }
}

TEST(Lotus123Numerals, DigitsAndMonthWords)
{
    // Unlike getdbnum, this function writes no zero after the ten, and 12 starts with the ten
    // itself, without a one before it.
    EXPECT_EQ(turndbnum2(kLangChinese, 0, "10"), enc("十", kLangChinese));
    EXPECT_EQ(turndbnum2(kLangChinese, 0, "12"), enc("十二", kLangChinese));
    EXPECT_EQ(turndbnum2(kLangChinese, 0, "25"), enc("二十五", kLangChinese));
    EXPECT_EQ(turndbnum2(kLangChinese, 0, "5"), enc("五", kLangChinese));
    // a double-byte character passes whole, even when its trail byte is a digit
    EXPECT_EQ(turndbnum(kLangJapanese, 0, std::string("1\x83\x30", 3)),
              enc("一", kLangJapanese) + std::string("\x83\x30", 2));
    std::string digits;
    // The decimal point is dropped: 1.25 leaves the digits 125, and the result 3 is their number.
    EXPECT_EQ(getstr(digits, 1.25), 3);
    EXPECT_EQ(digits, "125");
    EXPECT_TRUE(ismblead(kLangJapanese, 0x81));
    // 0xA1 is a single-byte half-width character in the Japanese code page but starts a
    // double-byte one in the Korean. English has no lead bytes at all.
    EXPECT_FALSE(ismblead(kLangJapanese, 0xA1));
    EXPECT_TRUE(ismblead(kLangKorean, 0xA1));
    EXPECT_FALSE(ismblead(kLangEnglish, 0xA1));
}

TEST(Lotus123Numerals, LongNumbersStayBounded)
{
    std::string t;
    // The value has 301 digits before the decimal point, so the numeral text must stay bounded
    // however long the number is.
    getdbnum(kLangJapanese, 0, 1.2345678901234567e300, t);
    EXPECT_LE(t.size(), 1100u);
    std::string f;
    // 15 is the largest count that the four decimals bits can hold, and the value is close to the
    // largest double: 309 digits, with 102 commas between their groups.
    EXPECT_EQ(fmt(k2000, kLangEnglish, kComma | 15, -1.7e308, f), 0);
    EXPECT_LE(f.size(), kFmtTextMax);
    // The double nearest to 1.7e308 lies slightly below it, so the digits start with 169 and not
    // 170. 309 digits divide evenly by three, which makes the first group a full one.
    EXPECT_EQ(f.substr(0, 5), "(169,");
}

} // namespace
