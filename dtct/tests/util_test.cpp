// The detector utilities: searches, case-blind comparisons and number readers.
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Calls the helper functions directly on short byte arrays and pins their edge cases: empty and
// null input, the last possible position, values above 127 and limits that cut a result short.
// Return conventions differ from one helper to the next, with 0 meaning equal in one, no match in
// another and position 0 in a third, so the tests spell out each one. The number readers take a
// byte-order argument and are tried on the same bytes.
TEST(Utilities, SearchAnswersMinusOneOnlyWhenAbsent)
{
    const char text[] = "hello world!"; // 12 bytes
    EXPECT_EQ(6, t_search(text, 12, "world", 5));
    EXPECT_EQ(0, t_search(text, 12, "hello", 5));
    EXPECT_EQ(-1, t_search(text, 12, "earth", 5));
    // A pattern longer than the text, or empty lengths: 0, like a match at 0.
    EXPECT_EQ(0, t_search(text, 12, "hello world!!", 13));
    EXPECT_EQ(0, t_search(text, 0, "h", 1));
    EXPECT_EQ(0, t_search(text, 12, "h", 0));
    // The last possible position, with bytes above 127.
    const char bin[] = {'\x00', '\x80', '\xFF', '\xFE'};
    EXPECT_EQ(2, t_search(bin, 4, "\xFF\xFE", 2));
}

TEST(Utilities, SearchListFindsEveryEntryAndNothingBetween)
{
    std::vector<std::string> words;
    // Every list length from 1 to 38 is tried, with each entry looked up, so first, middle and
    // last positions are covered for odd and even lengths. The first letters run from B up to 'B'
    // + 37, which is 'g', in ascending byte order.
    for (int n = 1; n <= 38; ++n) {
        words.clear();
        for (int i = 0; i < n; ++i)
            words.push_back(std::string(1, static_cast<char>('B' + i)) + "X");
        // The pointers are taken once words is complete. Taken earlier, they could dangle, because
        // a growing vector moves its strings.
        std::vector<const char*> list;
        for (const std::string& w : words)
            list.push_back(w.c_str());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(i, adSearchList(list.data(), static_cast<unsigned short>(n), list[i]));
            // "BY" sorts between "BX" and "CX"
            std::string between = std::string(1, static_cast<char>('B' + i)) + "Y";
            EXPECT_EQ(-1,
                      adSearchList(list.data(), static_cast<unsigned short>(n), between.c_str()));
        }
        // "A" sorts before the first entry, "BX".
        EXPECT_EQ(-1, adSearchList(list.data(), static_cast<unsigned short>(n), "A"));
    }
}

TEST(Utilities, EndsWithNoCase)
{
    EXPECT_EQ(1, endsWithNoCase("/x/PAGE.HTML", ".html"));
    EXPECT_EQ(1, endsWithNoCase("page.html", ".HTML"));
    EXPECT_EQ(0, endsWithNoCase("page.htm", ".html"));
    EXPECT_EQ(0, endsWithNoCase("html", ".html"));
    EXPECT_EQ(0, endsWithNoCase(nullptr, ".html"));
    EXPECT_EQ(0, endsWithNoCase("a.html", nullptr));
    EXPECT_EQ(1, endsWithNoCase("a", ""));
}

TEST(Utilities, CaseBlindComparisons)
{
    EXPECT_EQ('A', adUpper('a'));
    EXPECT_EQ(0xE9, adUpper(0xE9)); // only a to z
    EXPECT_EQ(0, adUpperCaseCmp("ABC", "abc", 3));
    EXPECT_EQ(0, adUpperCaseCmp("ABC", "xyz", 0));
    // The result is the difference of the first unequal pair after upper-casing, here 'B' - 'C' =
    // -1.
    EXPECT_EQ('B' - 'C', adUpperCaseCmp("AB", "ac", 2));
    // The sense is the reverse of adUpperCaseCmp: 1 means the contents match.
    EXPECT_EQ(1, CmpCheckContent("mime-version: 1.0", "MIME-VERSION:", 13));
    EXPECT_EQ(0, CmpCheckContent("abc", "ABD", 3));
    char out[16];
    adLtoUstring(out, "Html5-x");
    EXPECT_STREQ("HTML5-X", out);
    // On a little-endian CPU these are the units 0x61, 0x3062, 0x63, 0 and 0x64. The second still
    // gives B, so its high byte is dropped, and the zero unit ends the text before 'd'.
    const unsigned char wide[] = {'a', 0, 'b', 0x30, 'c', 0, 0, 0, 'd', 0};
    adLtoUstring_1(out, wide, IsCPUBigEndian(), 16);
    EXPECT_STREQ("ABC", out);
    // The limit counts the terminating zero: 2 leaves room for one letter.
    adLtoUstring_1(out, wide, IsCPUBigEndian(), 2);
    EXPECT_STREQ("A", out);
}

TEST(Utilities, ScanForLine)
{
    const char text[] = "\r\nfirst line\r\n%!PS-Adobe-3.0\nlast";
    const char* end = text + sizeof text - 1;
    const char* hit = adScanForLine(text, end, "%!PS-ADOBE", 10, 0, 1);
    ASSERT_NE(nullptr, hit);
    // The answer points just behind the 10 matched bytes, at the '-' before "3.0".
    EXPECT_EQ('-', *hit);
    // One line only: a mismatch at the first position is final.
    EXPECT_EQ(nullptr, adScanForLine(text, end, "%!PS-ADOBE", 10, 1, 1));
    EXPECT_EQ(nullptr, adScanForLine(text, end, "%!PS-ADOBE", 10, 0, 0)) << "exact case";
    // The line ends at the start do not use up the single line allowed: "first" stands behind a CR
    // LF and is still found.
    EXPECT_NE(nullptr, adScanForLine(text, end, "FIRST", 5, 1, 1));
    // Fewer bytes left than the pattern.
    EXPECT_EQ(nullptr, adScanForLine(text, text + 4, "first", 5, 0, 0));
}

TEST(Utilities, NumbersAndDigits)
{
    const unsigned char b[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE};
    EXPECT_EQ(0x12345678, myGetLong(b, 0));
    EXPECT_EQ(0x78563412, myGetLong(b, 1));
    EXPECT_EQ(0x1234, myGetShort(b, 0));
    EXPECT_EQ(-257, myGetShort(b + 4, 1)); // 0xFEFF as signed
    EXPECT_EQ(0xFEFF, Htm_GetWord(b + 4, IsCPUBigEndian()));
    EXPECT_EQ(0x78563412, Htm_GetDWord(b, IsCPUBigEndian()));
    int v = -1;
    const char digits[] = "123456x";
    // At most four digits are taken: "123456x" gives 1234 and a pointer to the '5'.
    EXPECT_EQ(digits + 4, adAsciiToInt(digits, digits + 7, &v));
    EXPECT_EQ(1234, v);
    // Without a leading digit the answer is null, and the number is set to 0 rather than left as
    // it was.
    EXPECT_EQ(nullptr, adAsciiToInt("x1", digits + 2, &v));
    EXPECT_EQ(0, v);
    char t[] = "12";
    // The buffer passed in is also the one returned.
    EXPECT_EQ(t, adCnv_a2n(t));
}
