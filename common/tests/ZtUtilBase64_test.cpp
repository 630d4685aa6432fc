/*
 * Checks how ZtUtil encodes streams as Base64 and decodes UTF-16 text back to bytes. Small helpers
 * turn the stream interfaces into plain string functions, so that a case is mostly one input and
 * one expected output. The encoder is also run across its block borders and with a data URI
 * header, the decoder with stray characters, early padding and odd lengths.
 */
#include "ZtUtil.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

using namespace ZtCommonNS;

namespace {

std::string encode(const std::string& bytes, int sizeHint = 0)
{
    std::istringstream in(bytes);
    return utf8(ZtUtil::encodeBase64(in, sizeHint));
}

// The length is separate from the text's real length, so that a test can pass one that is too
// short, zero or negative.
std::string decode(const UnicodeString& text, int length)
{
    std::ostringstream out;
    ZtUtil::decodeBase64(text.getBuffer(), length, out);
    return out.str();
}

std::string decode(const UnicodeString& text)
{
    return decode(text, text.length());
}

TEST(ZtUtilBase64, Encode)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
        {"\xFB\xEF", "++8="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, encode(c.bytes)) << c.text;

    // The stream is left at its end, with end-of-file and fail set.
    std::istringstream in("abcdef");
    // Taking one byte first shows that encoding starts at the read position: the five bytes left,
    // bcdef, make one full group and a two-byte group with one pad.
    in.get();
    EXPECT_EQ("YmNkZWY=", utf8(ZtUtil::encodeBase64(in, 6)));
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());
    // A failed stream encodes as nothing; the hint never limits the text.
    EXPECT_EQ("", utf8(ZtUtil::encodeBase64(in, 10)));
    EXPECT_EQ("YWJj", encode("abc", -5));
    EXPECT_EQ("YWJj", encode("abc", INT_MAX));
}

TEST(ZtUtilBase64, LongStreams)
{
    // 3072 bytes fill one read block; one more byte is a final group.
    std::string bytes(3073, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    std::string text = encode(bytes, 3073);
    // 3073 bytes are 1024 groups of three and one byte over, so 1025 groups of four characters,
    // the last with two pads.
    ASSERT_EQ(1025u * 4, text.size());
    EXPECT_EQ("==", text.substr(text.size() - 2));
    EXPECT_EQ(text.size() - 2, text.find('='));
    EXPECT_EQ(bytes, decode(UnicodeString::fromUTF8(text)));

    // Exactly two blocks: no pad at all.
    std::string twoBlocks(6144, 'x');
    std::string text2 = encode(twoBlocks);
    EXPECT_EQ(8192u, text2.size());
    EXPECT_EQ(std::string::npos, text2.find('='));
    EXPECT_EQ(twoBlocks, decode(UnicodeString::fromUTF8(text2)));
}

TEST(ZtUtilBase64, DataUri)
{
    std::istringstream empty("");
    EXPECT_EQ("data:text/plain;base64,",
              utf8(ZtUtil::encodeBase64(empty, 0, UnicodeString(u"text/plain"), UnicodeString())));
    std::istringstream in("abc");
    EXPECT_EQ("data:text/plain;charset=utf-8;base64,YWJj",
              utf8(ZtUtil::encodeBase64(in, 3, UnicodeString(u"text/plain"), UnicodeString(u"charset=utf-8"))));
    std::istringstream in2("ab");
    EXPECT_EQ("data:;base64,YWI=", utf8(ZtUtil::encodeBase64(in2, 2, UnicodeString(), UnicodeString())));
}

TEST(ZtUtilBase64, Decode)
{
    // Characters outside the alphabet are skipped, and the first = ends the text. Bits that do not
    // fill a byte are dropped: YR carries 12 bits, of which 8 give a and 4 are lost, and a lone Y
    // has too few for a byte.
    const struct {
        const char16_t* text;
        std::string bytes;
    } cases[] = {
        {u"YWJj", "abc"},
        {u"YW\r\nJj", "abc"},
        {u" Y W J j ", "abc"},
        {u"YQ", "a"},
        {u"YQ==", "a"},
        {u"Y", ""},
        {u"YQ==YWJj", "a"},
        {u"=YWJj", ""},
        {u"YW-_Jj", "abc"},
        {u"YW\u00E9Jj", "abc"},
        {u"YR", "a"},
        {u"AP/+", std::string("\0\xFF\xFE", 3)},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, decode(UnicodeString(c.text))) << utf8(UnicodeString(c.text));

    // A length shorter than the text stops there, even inside a group.
    EXPECT_EQ("ab", decode(UnicodeString(u"YWJj"), 3));
    EXPECT_EQ("", decode(UnicodeString(u"YWJj"), 0));
    EXPECT_EQ("", decode(UnicodeString(u"YWJj"), -2));
    std::ostringstream out;
    ZtUtil::decodeBase64(nullptr, 4, out);
    EXPECT_EQ("", out.str());
}

} // namespace
