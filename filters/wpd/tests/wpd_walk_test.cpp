// The prefix and the function-code walker, seen through the source codes
// each flush hands to the converter and through the text that comes out.
#include "wpd_test_support.h"

#include <gtest/gtest.h>

using namespace wpdtest;

namespace {

std::string d0(uint8_t sub)
{
    return std::string("\xD0", 1) + char(sub) + std::string("\x08\0\0\0\0\xD0", 6);
}
std::string e0()
{
    return std::string("\xE0\0\x08\0\0\0\0\xE0", 8);
}
std::string f1(uint8_t on)
{
    return std::string("\xF1", 1) + char(on) + std::string("\0\0\xF1", 3);
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(WpdWalker, CharactersAndSingleByteFunctions)
{
    Walk w = walk(buildDoc("\x48\x69\xCC\x58"));
    ASSERT_EQ(QF_OK, w.status);
    EXPECT_EQ("Hi\nX\r\n", w.textCodes());
    EXPECT_EQ(kBom + "Hi\r\nX\r\n", w.output);
    Walk spaces = walk(buildDoc("a\x80"
                                "b\x84"
                                "c\x81\xCF"
                                "d"));
    EXPECT_EQ("a b-cd\r\n", spaces.textCodes());
}

TEST(WpdWalker, ExtendedCharacterFollowsTheTextBeforeIt)
{
    Walk w = walk(buildDoc("ab\xF0\x41\x01\xF0"
                           "c"));
    ASSERT_EQ(QF_OK, w.status);
    ASSERT_GE(w.flushes.size(), 3u);
    EXPECT_EQ(std::make_pair(0, std::string("ab")), w.flushes[0]);
    EXPECT_EQ(std::make_pair(1, std::string("\x01\x41")), w.flushes[1]);
    EXPECT_EQ("c\r\n", w.flushes.back().second);
    // Set 0 is the single-byte set; a character of another set that the
    // converter's table lacks comes out as the replacement character.
    EXPECT_EQ(kBom + "ab\xC3\xA9\xEF\xBF\xBD"
                     "c\r\n",
              walk(buildDoc(std::string("ab\xF0\xE9\x00\xF0"
                                        "\xF0\x41\x01\xF0"
                                        "c",
                                        11)))
                  .output);
}

TEST(WpdWalker, SoftLineEndIsABlankUnlessAHyphenOrBlankEndsTheLine)
{
    // Subfunction 1 of 0xD0: where the line was wrapped (wordperfect_soft_ends.wpd:
    // "test, TEST KC t test").
    const struct {
        std::string doc;
        const char* codes;
    } cases[] = {
        {"test," + d0(1) + "TEST", "test, TEST\r\n"},
        {"test1-" + d0(1) + "2", "test1-2\r\n"},           // a hyphen of the text
        {"test1\x84" + d0(1) + "2", "test1-2\r\n"},        // a hard hyphen
        {"hyphen\x83" + d0(1) + "ated", "hyphenated\r\n"}, // a soft hyphen at the end
        {"a\x80" + d0(1) + "b", "a b\r\n"},                // the blank is there
        {"a" + d0(1) + d0(1) + "b", "a b\r\n"},            // an empty line
        {d0(1) + "b", "b\r\n"},                            // nothing before it
        {"a\xF0\x1D\x04\xF0" + d0(1) + "b", "a b\r\n"},    // an extended character
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.codes, walk(buildDoc(c.doc)).textCodes()) << c.codes;
    Walk wide = walk(buildDoc("\x01x" + d0(1) + "\x01y", {{6, languagePacket(128)}}));
    EXPECT_EQ(kBom + "x y\r\n", wide.output);
}

TEST(WpdWalker, TypographicAndIconicSetsAreMapped)
{
    // Sets 4 and 5: the curly quotation marks of wordperfect_soft_ends.wpd
    // (4,29 and 4,28), dashes, bullets, card suits.
    const struct {
        uint8_t set, chr;
        const char* utf8;
    } cases[] = {
        {4, 29, "\u2018"}, {4, 28, "\u2019"}, {4, 32, "\u201c"}, {4, 31, "\u201d"},
        {4, 33, "\u2013"}, {4, 34, "\u2014"}, {4, 3, "\u2022"},  {4, 41, "\u2122"},
        {4, 56, "\u2026"}, {4, 62, "\u201a"}, {4, 72, "\u20ac"}, {5, 0, "\u2665"},
        {5, 3, "\u2660"},  {5, 10, "\u266c"},
    };
    for (const auto& c : cases) {
        const std::string doc = std::string("\xF0", 1) + char(c.chr) + char(c.set) + "\xF0";
        EXPECT_EQ(kBom + c.utf8 + "\r\n", walk(buildDoc(doc)).output)
            << int(c.set) << "," << int(c.chr);
    }
    // Past what the sets hold: the replacement character.
    EXPECT_EQ(kBom + "\xEF\xBF\xBD\r\n", walk(buildDoc("\xF0\xF0\x05\xF0")).output);
}

TEST(WpdWalker, OutputSwitchHidesCharactersButNotLineEndsAndTabs)
{
    Walk w = walk(buildDoc("a" + f1(0) + "bc\x80\xCC" + d0(4) + e0() + f1(1) + "d"));
    ASSERT_EQ(QF_OK, w.status);
    EXPECT_EQ("a\n\td\r\n", w.textCodes());
    // A switch value other than 0 and 1 leaves output as it is.
    Walk keep = walk(buildDoc("a" + f1(7) + "b"));
    EXPECT_EQ("ab\r\n", keep.textCodes());
}

TEST(WpdWalker, VariableFunctionsBySubfunction)
{
    struct Case {
        uint8_t sub;
        const char* codes;
    } cases[] = {{4, "x\ny\r\n"},  {28, "x\ny\r\n"}, {8, "x\ty\r\n"},
                 {27, "x\ty\r\n"}, {0, "xy\r\n"},    {3, "xy\r\n"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.codes, walk(buildDoc("x" + d0(c.sub) + "y")).textCodes()) << int(c.sub);
    // The size decides how much is skipped.
    std::string big("\xD1\x00\x0C\x00\0\0\0\0zzz\xD1", 12);
    EXPECT_EQ("xy\r\n", walk(buildDoc("x" + big + "y")).textCodes());
}

TEST(WpdWalker, FunctionShorterThanItsHeaderEndsTheWalk)
{
    std::string bad("\xD0\x04\x02\x00\0\0\0\0", 8);
    Walk w = walk(buildDoc("ab" + bad + "cd"));
    EXPECT_EQ(QF_OK, w.status);
    EXPECT_EQ("ab", w.textCodes()) << "no text after it and no closing line end";
}

TEST(WpdWalker, TwoByteDocumentsPairTheirCodes)
{
    std::string doc = buildDoc("AB\xCC", {{6, languagePacket(128)}});
    Walk w = walk(doc);
    EXPECT_EQ(QF_OK, w.status);
    EXPECT_EQ(std::string("AB\x01\n\x01\r\x01\n", 8), w.textCodes());
    // Such a document holds ASCII as 0x01 and the character, which convert
    // with the inserted line ends.
    Walk ascii = walk(buildDoc("\x01H\x01i\xCC\x01!", {{6, languagePacket(128)}}));
    EXPECT_EQ(QF_OK, ascii.status);
    EXPECT_EQ(kBom + "Hi\r\n!\r\n", ascii.output);
}

TEST(WpdWalker, LastLanguagePacketDecides)
{
    std::string doc = buildDoc("Hi", {{6, languagePacket(128)}, {6, languagePacket(130)}});
    Walk w = walk(doc);
    EXPECT_EQ(QF_OK, w.status);
    EXPECT_EQ(std::string("Hi\x01\r\x01\n", 6), w.textCodes());
    EXPECT_EQ("", w.output) << "the empty source name converts to nothing";
    // A packet too short for its byte reads as no language byte (kind 0).
    Walk shortPacket = walk(buildDoc("Hi", {{6, std::string("\0", 1)}}));
    EXPECT_EQ(std::string("Hi\x01\r\x01\n", 6), shortPacket.textCodes());
}

TEST(WpdWalker, IndexWithoutEntries)
{
    for (uint16_t n : {0, 1}) {
        std::string doc = buildDoc("Hi", {{6, languagePacket(128)}});
        doc[514] = static_cast<char>(n);
        Walk w = walk(doc);
        EXPECT_EQ(kBom + "Hi\r\n", w.output) << n;
    }
}

TEST(WpdWalker, TextBoxesComeFirstInIndexOrder)
{
    std::string doc = buildDoc(
        "Main", {{8, textBoxPacket("One")}, {18, std::string()}, {8, textBoxPacket("Two")}});
    Walk w = walk(doc);
    EXPECT_EQ(kBom + "One\r\nTwo\r\nMain\r\n", w.output);
}

TEST(WpdWalker, LongTextIsWrittenInPiecesWithTheSameResult)
{
    std::string line = "0123456789abcdefghijklmnopqrstuvwxyz\xCC";
    std::string text;
    while (text.size() < 5000)
        text += line;
    Walk w = walk(buildDoc(text));
    ASSERT_EQ(QF_OK, w.status);
    EXPECT_GE(w.flushes.size(), 4u);
    for (const auto& f : w.flushes)
        EXPECT_LE(f.second.size(), 1290u);
    std::string expected = kBom;
    for (char ch : text)
        expected += ch == '\xCC' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(expected + "\r\n", w.output);
}

TEST(WpdWalker, LastItemOverrunningTheEndGetsNoClosingLineEnd)
{
    std::string doc = buildDoc("ab\xF0\x41\x01\xF0");
    // End offset two bytes before the end: the 4-byte function overruns it.
    uint32_t end = static_cast<uint32_t>(doc.size() - 2);
    for (int i = 0; i < 4; ++i)
        doc[20 + i] = static_cast<char>((end >> (8 * i)) & 0xFF);
    EXPECT_EQ("ab", walk(doc).textCodes());
    // A 3-byte function that leaves one byte over: a single line feed
    // closes the text.
    std::string one = buildDoc(std::string("a\xF2\0\0", 4));
    one[20] = static_cast<char>(one[20] - 1);
    EXPECT_EQ("a\n", walk(one).textCodes());
}

TEST(WpdWalker, OutputLimit)
{
    // Exactly the whole text: the last flush reaches the limit.
    Walk exact = walk(buildDoc("Hello"), QF_OPT_LIMIT, 3 + 7);
    EXPECT_EQ(QF_ERR_LIMIT, exact.status);
    EXPECT_EQ(kBom + "Hello\r\n", exact.output);
    Walk cut = walk(buildDoc("Hello"), QF_OPT_LIMIT, 6);
    EXPECT_EQ(QF_ERR_LIMIT, cut.status);
    EXPECT_EQ(kBom + "Hel", cut.output);
    Walk room = walk(buildDoc("Hello"), QF_OPT_LIMIT, 100);
    EXPECT_EQ(QF_OK, room.status);
}

TEST(WpdWalker, CraftedLengthsEndTheWalk)
{
    // Offsets and sizes far beyond the file, a huge entry count.
    std::string doc = buildDoc("Hi", {{8, textBoxPacket("Box")}, {18, textGroup(5, {'A', 0})}});
    struct Patch {
        size_t at;
        uint32_t value;
    } patches[] = {{4, 0xFFFFFFF0u},        {20, 0xFFFFFFFFu},      {526 + 6, 0xFFFFFFFFu},
                   {526 + 10, 0x7FFFFFFFu}, {540 + 6, 0xFFFFFFFFu}, {514, 0xFFFFu}};
    for (const Patch& p : patches) {
        std::string d = doc;
        for (int i = 0; i < 4 && p.at + i < d.size(); ++i)
            d[p.at + i] = static_cast<char>((p.value >> (8 * i)) & 0xFF);
        Walk w = walk(d);
        EXPECT_TRUE(w.status == QF_OK || w.status == QF_ERR_LIMIT) << p.at << " " << w.status;
    }
}

} // namespace
