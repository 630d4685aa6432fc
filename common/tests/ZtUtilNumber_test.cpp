/*
 * Checks conversion of numbers to text, parsing of text into numbers, and a cursor that reads and
 * writes single bits. Number text must not depend on the numeric locale, so one test switches the
 * process to a locale with a decimal comma; the locale is global, and the tests that change it put
 * it back. The parsers are checked for their value and for where they stop. The bit cursor counts
 * from the highest bit of the first byte, and its reading and writing positions move
 * independently.
 */
#include "ZtUtil.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtUtilNumbers, Integers)
{
    EXPECT_EQ("0", utf8(ZtUtil::toString(0)));
    EXPECT_EQ("-7", utf8(ZtUtil::toString(-7)));
    EXPECT_EQ("-7", utf8(ZtUtil::toString(-7LL)));
    EXPECT_EQ("2147483647", utf8(ZtUtil::toString(INT_MAX)));
    // The smallest value of a type has no positive counterpart in that type, so these cases fail
    // if the sign is simply removed by negation.
    EXPECT_EQ("-2147483648", utf8(ZtUtil::toString(INT_MIN)));
    EXPECT_EQ("1000000000000000000", utf8(ZtUtil::toString(1000000000000000000LL)));
    // The zeros in the middle must survive, also if the digits are produced in blocks.
    EXPECT_EQ("1000000001", utf8(ZtUtil::toString(1000000001LL)));
    EXPECT_EQ("9223372036854775807", utf8(ZtUtil::toString(LLONG_MAX)));
    EXPECT_EQ("-9223372036854775808", utf8(ZtUtil::toString(LLONG_MIN)));
    // Depending on the platform, int64_t is long or long long. The call has to find an overload
    // without ambiguity in both cases.
    EXPECT_EQ("-9223372036854775808", utf8(ZtUtil::toString(INT64_MIN)));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", utf8(ZtUtil::toHexString(int64_t(-1), 0)));
}

TEST(ZtUtilNumbers, Hexadecimal)
{
    // The second argument is a minimum number of digits: 255 with 4 is padded to "00FF", while -1
    // with 3 still shows all eight digits. Zero or a negative number asks for no padding. The type
    // decides the width of a negative value, eight digits for int and sixteen for long long.
    EXPECT_EQ("00FF", utf8(ZtUtil::toHexString(255, 4)));
    EXPECT_EQ("FFFFFFFF", utf8(ZtUtil::toHexString(-1, 0)));
    EXPECT_EQ("FFFFFFFF", utf8(ZtUtil::toHexString(-1, 3)));
    EXPECT_EQ("0", utf8(ZtUtil::toHexString(0, 0)));
    EXPECT_EQ("0", utf8(ZtUtil::toHexString(0, -5)));
    EXPECT_EQ("000000000000000A", utf8(ZtUtil::toHexString(10, 16)));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", utf8(ZtUtil::toHexString(-1LL, 0)));
    EXPECT_EQ("8000000000000000", utf8(ZtUtil::toHexString(LLONG_MIN, 0)));
    EXPECT_EQ("0123456789ABCDEF", utf8(ZtUtil::toHexString(0x0123456789ABCDEFLL, 16)));
    EXPECT_EQ("80000000", utf8(ZtUtil::toHexString(INT_MIN, 0)));
}

struct RealCase {
    double value;
    const char* text;
};

// Six significant digits are kept, so 123456789 is rounded to 1.23457e+08. The exponent form
// begins at 1e+06 and below 0.0001, which is why both neighbours of each border are listed.
// Negative zero keeps its sign.
const RealCase kReals[] = {
    {0.5, "0.5"},          {1e20, "1e+20"},     {123456789.0, "1.23457e+08"},
    {0.0, "0"},            {-0.0, "-0"},        {100000.0, "100000"},
    {1000000.0, "1e+06"},  {0.0001, "0.0001"},  {0.00001, "1e-05"},
    {-2.5, "-2.5"},        {3.14159265, "3.14159"}, {1.0 / 3.0, "0.333333"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
};

// Kept apart from the tests so that the same expected texts can be checked under the default
// locale and under one with a decimal comma.
void checkReals()
{
    for (const RealCase& c : kReals)
        EXPECT_EQ(c.text, utf8(ZtUtil::toString(c.value))) << c.text;
}

TEST(ZtUtilNumbers, RealsAsPrintfG)
{
    checkReals();
    // The texts are exactly what "%g" gives in the "C" locale.
    for (const RealCase& c : kReals) {
        char buf[80];
        // snprintf follows LC_NUMERIC, so this comparison holds only while the "C" locale is
        // active. A test that left another locale behind would break it.
        std::snprintf(buf, sizeof buf, "%g", c.value);
        EXPECT_EQ(buf, utf8(ZtUtil::toString(c.value)));
    }
}

TEST(ZtUtilNumbers, RealsUnderACommaLocale)
{
    // With a null name setlocale only reports the current setting. The text is copied because a
    // later call to setlocale may overwrite it.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"};
    const char* found = nullptr;
    // The spelling of locale names differs between systems. A successful call also activates the
    // locale, so the loop stops at the first one found.
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) {
            found = n;
            break;
        }
    if (!found) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_EQ(std::string("0,5"), probe); // the host really formats with a comma
    checkReals();
    // A conversion that followed the locale would stop at the point here and return 1.
    const UChar text[] = {u'1', u'.', u'5', 0};
    EXPECT_EQ(1.5, ZtUtil::parseNumber(text, nullptr, nullptr));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ZtUtilNumbers, SetLocaleC)
{
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ZtUtil::setLocaleC();
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// ---- parsing ------------------------------------------------------------------

struct ParseCase {
    const char16_t* text;
    double value;
    bool fraction;
    int end; // units consumed
};

TEST(ZtUtilParse, ParseNumber)
{
    // Spaces, tabs and line ends before the number are skipped. If no number follows, the end goes
    // back to the very start, before the white space: "- " consumes 0 units. "5." consumes the
    // point and counts as a fraction although no digit follows, and an exponent is not read, so
    // "1e3" stops after the 1.
    const ParseCase cases[] = {
        {u"   -.5", -0.5, true, 6},
        {u"- ", 0.0, false, 0},
        {u"12abc", 12.0, false, 2},
        {u"1e3", 1.0, false, 1},
        {u"5.", 5.0, true, 2},
        {u"5.x", 5.0, true, 2},
        {u"+7", 7.0, false, 2},
        {u"\t\r\n 3.25 ", 3.25, true, 8},
        {u".", 0.0, false, 0},
        {u".x", 0.0, false, 0},
        {u"-", 0.0, false, 0},
        {u"", 0.0, false, 0},
        {u" \f1", 0.0, false, 0}, // FF is not white space for numbers
        {u"0.000", 0.0, true, 5},
        {u"-0012.50", -12.5, true, 8},
    };
    for (const ParseCase& c : cases) {
        const UChar* text = c.text;
        const UChar* end = nullptr;
        // Starts as the opposite of the expected value, so the check fails if the parser leaves it
        // unset.
        bool fraction = !c.fraction;
        EXPECT_EQ(c.value, ZtUtil::parseNumber(text, &end, &fraction)) << utf8(UnicodeString(c.text));
        EXPECT_EQ(c.fraction, fraction) << utf8(UnicodeString(c.text));
        EXPECT_EQ(c.end, end - text) << utf8(UnicodeString(c.text));
    }
    EXPECT_EQ(4.0, ZtUtil::parseNumber(u"4", nullptr, nullptr));
}

TEST(ZtUtilParse, ParseNumberBufferLimits)
{
    // 97 digits fill the buffer; 98 make no number.
    UnicodeString d97(97, u'1', 97);
    UnicodeString d98(98, u'1', 98);
    const UChar* end = nullptr;
    double v = ZtUtil::parseNumber(d97.getTerminatedBuffer(), &end, nullptr);
    EXPECT_EQ(d97.getBuffer() + 97, end);
    // The tolerance is about 1e-15 of the value, a few units in the last place of a double.
    EXPECT_NEAR(1.1111111111111111e96, v, 1e81);
    // Set to true first, so that the check below proves that a failed parse clears it.
    bool fraction = true;
    EXPECT_EQ(0.0, ZtUtil::parseNumber(d98.getTerminatedBuffer(), &end, &fraction));
    EXPECT_EQ(d98.getBuffer(), end);
    EXPECT_FALSE(fraction);

    // A sign counts: "-" and 97 digits are too long, "-" and 96 are not.
    UnicodeString neg97 = UnicodeString(u"-") + d97;
    EXPECT_EQ(0.0, ZtUtil::parseNumber(neg97.getTerminatedBuffer(), &end, nullptr));
    EXPECT_EQ(neg97.getBuffer(), end);
    UnicodeString neg96 = UnicodeString(u"-") + UnicodeString(96, u'1', 96);
    EXPECT_LT(ZtUtil::parseNumber(neg96.getTerminatedBuffer(), &end, nullptr), -1e94);
    EXPECT_EQ(neg96.getBuffer() + 97, end);

    // A full integer part followed by a fraction: the point and the
    // fraction digits are consumed without being written past the buffer.
    UnicodeString full = d97 + UnicodeString(u".") + UnicodeString(200, u'9', 200) + UnicodeString(u"x");
    v = ZtUtil::parseNumber(full.getTerminatedBuffer(), &end, &fraction);
    EXPECT_TRUE(fraction);
    // 97 digits, the point and 200 fraction digits are consumed, and the end stands on the "x".
    EXPECT_EQ(full.getBuffer() + 97 + 1 + 200, end);
    EXPECT_NEAR(1.1111111111111111e96, v, 1e81);

    // A long fraction keeps its first digits.
    UnicodeString longFraction = UnicodeString(u"0.") + UnicodeString(300, u'3', 300);
    v = ZtUtil::parseNumber(longFraction.getTerminatedBuffer(), &end, &fraction);
    EXPECT_NEAR(1.0 / 3.0, v, 1e-15);
    EXPECT_EQ(longFraction.getBuffer() + 302, end);
}

TEST(ZtUtilParse, ParseDigits)
{
    // The pointer form skips leading white space and returns -1 when no digit follows. Its end
    // then stays after the white space, at 2 for "  -4", unlike parseNumber, which goes back to
    // the start. In the wrapping case 10000000000 - 2 x 4294967296 leaves 1410065408.
    const UChar* end = nullptr;
    const char16_t* t1 = u"  42x";
    EXPECT_EQ(42, ZtUtil::parseDigits(t1, &end));
    EXPECT_EQ(4, end - t1);
    const char16_t* t2 = u"  -4";
    EXPECT_EQ(-1, ZtUtil::parseDigits(t2, &end));
    EXPECT_EQ(2, end - t2);
    // A longer run wraps around modulo 2^32.
    EXPECT_EQ(1410065408, ZtUtil::parseDigits(u"10000000000", nullptr));

    // The second form takes a start and a length, and the whole range must be digits. The string
    // has 8 units, with digits at 2 to 4, a space at 5 and digits at 6 and 7. A length of 0 means
    // up to the end.
    UnicodeString s(u"ab123 45");
    EXPECT_EQ(123, ZtUtil::parseDigits(s, 2, 3));
    EXPECT_EQ(-1, ZtUtil::parseDigits(s, 2, 4));   // holds a space
    EXPECT_EQ(45, ZtUtil::parseDigits(s, 6, 100)); // reaches past the end
    EXPECT_EQ(45, ZtUtil::parseDigits(s, 6, 0));   // to the end
    EXPECT_EQ(-1, ZtUtil::parseDigits(s, 8, 1));   // empty range
    EXPECT_EQ(-1, ZtUtil::parseDigits(s, 100, 5));
    EXPECT_EQ(-1, ZtUtil::parseDigits(s, 0, 1));
    EXPECT_EQ(45, ZtUtil::parseDigits(s, 6, INT_MAX)); // no overflow of start + length
}

TEST(ZtUtilParse, ParseHexNum)
{
    // The digits are gathered in 64 bits and the low 32 are returned, so "ABCDEF123" loses its
    // first digit. A limit of zero or less means none. Leading zeros do not count towards the 16
    // significant digits, so 32 digits ending in 1 still give 1. A "0x" prefix is not understood:
    // the parse stops at the "x".
    const struct {
        const char16_t* text;
        int maxDigits;
        unsigned value;
        int end;
    } cases[] = {
        {u"1F600Z", 6, 0x1F600u, 5},
        {u"1F600", 4, 0x1F60u, 4},
        {u"ABCDEF123", 0, 0xBCDEF123u, 9},
        {u"0x1F", 0, 0u, 1},
        {u"  ff ", -1, 0xFFu, 4},
        {u"  zz", 0, 0u, 2},
        {u"", 0, 0u, 0},
        {u"00000000000000000000000000000001", 0, 1u, 32},
        // More than 16 significant digits saturate at the largest 64-bit value.
        {u"123456789ABCDEF01", 0, 0xFFFFFFFFu, 17},
    };
    for (const auto& c : cases) {
        const UChar* end = nullptr;
        EXPECT_EQ(c.value, ZtUtil::parseHexNum(c.text, &end, c.maxDigits)) << utf8(UnicodeString(c.text));
        EXPECT_EQ(c.end, end - c.text) << utf8(UnicodeString(c.text));
    }
    // Hundreds of digits are consumed and stay saturated.
    UnicodeString many(500, u'F', 500);
    const UChar* end = nullptr;
    EXPECT_EQ(0xFFFFFFFFu, ZtUtil::parseHexNum(many.getTerminatedBuffer(), &end, 0));
    EXPECT_EQ(many.getBuffer() + 500, end);
}

// ---- bit cursor -----------------------------------------------------------------

TEST(ZtUtilBits, Fetch)
{
    unsigned char data[] = {0xA5, 0x0F, 0xF0, 0x81, 0x7E};
    // The initialisers are the bytes, the length in bits, the reading position and the writing
    // position.
    ZtUtil::BitIterator it{data, 40, 4, 0};
    // Bits 4 to 11 are the low half of 0xA5 and the high half of 0x0F, so 5 and 0 join into 0x50.
    EXPECT_EQ(0x50u, it.fetch(8));
    EXPECT_EQ(12, it.readPos);
    EXPECT_EQ(0u, it.fetch(0));
    EXPECT_EQ(12, it.readPos);
    EXPECT_EQ(0xFu, it.fetch(4));
    it.readPos = 0;
    EXPECT_EQ(0xA50FF081u, it.fetch(32));
    it.readPos = 2;
    // 0xA5 is 10100101 in binary, so bit 2 is 1 and bit 3 is 0.
    EXPECT_EQ(1u, it.fetch(1));
    EXPECT_EQ(0u, it.fetch(1));
}

TEST(ZtUtilBits, Patch)
{
    unsigned char data[4] = {0xFF, 0x00, 0xFF, 0x00};
    ZtUtil::BitIterator it{data, 32, 0, 4};
    // The zeros replace the low half of the first byte, and its high half must stay set.
    it.patch(0x0, 8); // bits 4 to 11
    EXPECT_EQ(0xF0, data[0]);
    EXPECT_EQ(0x00, data[1]);
    EXPECT_EQ(12, it.writePos);
    it.patch(0x5, 3); // bits 12 to 14: 101
    // 101 lands in bits 12 to 14 and bit 15 keeps its 0, which makes the low half 1010, or 0x0A.
    EXPECT_EQ(0x0A, data[1]);
    it.writePos = 16;
    it.patch(0x1234, 16);
    EXPECT_EQ(0x12, data[2]);
    EXPECT_EQ(0x34, data[3]);
    // What patch writes, fetch reads back.
    ZtUtil::BitIterator rd{data, 32, 12, 0};
    EXPECT_EQ(0x5u, rd.fetch(3));
}

TEST(ZtUtilBits, PatchFill)
{
    unsigned char data[4] = {0, 0, 0, 0xAA};
    ZtUtil::BitIterator it{data, 16, 0, 10};
    // Only bits 10 to 15 are left, so the second byte becomes 00111111, or 0x3F, and the position
    // stops at 16, not 110.
    it.patchFill(true, 100); // cut at the bit length
    EXPECT_EQ(0x00, data[0]);
    EXPECT_EQ(0x3F, data[1]);
    EXPECT_EQ(0x00, data[2]);
    EXPECT_EQ(16, it.writePos);
    it.patchFill(true, 5); // already at the end: nothing
    EXPECT_EQ(16, it.writePos);
    EXPECT_EQ(0x00, data[2]);

    ZtUtil::BitIterator wide{data, 32, 0, 3};
    wide.patchFill(true, 26); // bits 3 to 28, whole bytes in the middle
    EXPECT_EQ(0x1F, data[0]);
    EXPECT_EQ(0xFF, data[1]);
    EXPECT_EQ(0xFF, data[2]);
    // The byte was 0xAA. Bits 24 to 28 become ones and the last three keep 010, which gives
    // 11111010.
    EXPECT_EQ(0xFA, data[3]);
    // Sets the two outermost bits, so that the clearing below can show it leaves the neighbours of
    // its range alone.
    data[0] |= 0x80;
    data[3] |= 0x01;
    wide.writePos = 1;
    wide.patchFill(false, 0);
    EXPECT_EQ(1, wide.writePos);
    wide.patchFill(false, 30); // bits 1 to 30; bits 0 and 31 keep their values
    EXPECT_EQ(0x80, data[0]);
    EXPECT_EQ(0x00, data[1]);
    EXPECT_EQ(0x00, data[2]);
    EXPECT_EQ(0x01, data[3]);
    EXPECT_EQ(31, wide.writePos);
}

TEST(ZtUtilBits, CountRun)
{
    // Twenty zero bits followed by four ones. A run is counted from the reading position, which
    // moves past it, and -1 lets it go on to the end of the data.
    unsigned char data[] = {0x00, 0x00, 0x0F};
    ZtUtil::BitIterator it{data, 24, 0, 0};
    EXPECT_EQ(20, it.countRun(false, -1));
    EXPECT_EQ(20, it.readPos);
    EXPECT_EQ(4, it.countRun(true, -1));
    EXPECT_EQ(24, it.readPos);
    EXPECT_EQ(0, it.countRun(true, -1));

    it.readPos = 0;
    EXPECT_EQ(10, it.countRun(false, 10)); // a skipped byte stops exactly at end
    EXPECT_EQ(10, it.readPos);
    it.readPos = 3;
    // The second argument is a position and not a count: from bit 3 up to bit 8 there are 5 bits.
    EXPECT_EQ(5, it.countRun(false, 8));
    EXPECT_EQ(8, it.readPos);

    unsigned char ones[] = {0xFF, 0xFF};
    ZtUtil::BitIterator all{ones, 16, 5, 0};
    // The run starts inside a byte: 3 bits remain in the first one and 8 follow in the second.
    EXPECT_EQ(11, all.countRun(true, -1));
    EXPECT_EQ(16, all.readPos);
}

} // namespace
