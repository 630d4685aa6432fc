/*
 * Checks the shared empty and bogus strings, then how ZtCStr keeps a byte form beside its UTF-16
 * text. Building from bytes stores both; getMBString reuses the stored bytes while the charset
 * name matches and the text is unchanged, and converts otherwise. Since a call can replace what is
 * stored, the order of calls within a test matters.
 */
#include "ZtString.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtSharedStrings, EmptyAndBogus)
{
    const UnicodeString& a = ZtEmptyString::getEmptyString();
    const UnicodeString& b = ZtEmptyString::getEmptyString();
    EXPECT_EQ(&a, &b);
    // Compares addresses: the accessor must return the shared object itself, not an equal copy.
    EXPECT_EQ(&a, static_cast<const UnicodeString*>(&ZtEmptyString::EMPTY_VALUE));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.isBogus());
    EXPECT_TRUE(ZtBogusString::BOGUS_VALUE.isBogus());
    // Length can't tell bogus from empty, as both are 0; isBogus has to be asked.
    EXPECT_EQ(0, ZtBogusString::BOGUS_VALUE.length());
}

TEST(ZtCStr, EmptyText)
{
    // Braces, because parentheses here would declare a function.
    ZtCStr s{UnicodeString()};
    EXPECT_EQ("", s.getMBString());
    EXPECT_EQ("", s.getMBString());
    ZtCStr fromNull(nullptr, nullptr);
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ("", fromNull.getMBString());
}

// Bytes that are not valid UTF-8 decode to U+FFFD while the cache keeps the
// original bytes, which shows whether a call converted again.
TEST(ZtCStr, CacheHitsAndMisses)
{
    ZtCStr s("\xFF", "UTF-8");
    EXPECT_TRUE(s == UnicodeString(static_cast<UChar>(0xFFFD)));
    EXPECT_EQ("\xFF", s.getMBString());        // cache of the constructor
    EXPECT_EQ("\xFF", s.getMBString("UTF-8")); // same name: no conversion
    EXPECT_EQ("\xEF\xBF\xBD", s.getMBString("utf-8")); // other spelling: converts
    EXPECT_EQ("\xEF\xBF\xBD", s.getMBString("utf-8"));
    EXPECT_EQ("\xEF\xBF\xBD", s.makeMBString("UTF-8"));
}

TEST(ZtCStr, ChangedTextIsConvertedAgain)
{
    ZtCStr s(UnicodeString(u"ab"));
    const std::string& first = s.getMBString();
    EXPECT_EQ("ab", first);
    // Append and the assignment below both change the text while bytes are stored; neither may
    // leave the old bytes in use.
    s.append(UnicodeString(u"\u3042"));
    EXPECT_EQ("ab\xE3\x81\x82", s.getMBString());
    s = UnicodeString(u"x");
    EXPECT_EQ("x", s.getMBString(nullptr));
}

TEST(ZtCStr, BytesKeptExactly)
{
    ZtCStr s("caf\xC3\xA9", "UTF-8");
    EXPECT_EQ(4, s.length());
    EXPECT_EQ("caf\xC3\xA9", s.getMBString());
}

TEST(ZtCStr, OtherCharsets)
{
    ZtCStr s(UnicodeString(u"\u3042A"));
    // The literal is split because "\xA0A" would be read as a single hex escape.
    EXPECT_EQ("\x82\xA0" "A", s.getMBString("Shift_JIS"));
    EXPECT_EQ("\xE3\x81\x82" "A", s.getMBString());
    ZtCStr latin("\xE9t\xE9", "ISO-8859-1");
    EXPECT_TRUE(latin == UnicodeString(u"\u00E9t\u00E9"));
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", latin.getMBString());
}

TEST(ZtCStr, UnknownCharsetGivesEmpty)
{
    ZtCStr s(UnicodeString(u"abc"));
    EXPECT_EQ("", s.getMBString("no-such-charset-xyz"));
    EXPECT_EQ("", s.getMBString("no-such-charset-xyz"));
    // The failed conversions must not stick: the default charset still gives the text.
    EXPECT_EQ("abc", s.getMBString());
}

TEST(ZtCStr, CopiesAreIndependent)
{
    ZtCStr a("\xFF", "UTF-8");
    ZtCStr b(a);
    // The text holds U+FFFD, so \xFF can come only from copied bytes.
    EXPECT_EQ("\xFF", b.getMBString()); // the cache travels with the copy
    a.append(UnicodeString(u"z"));
    EXPECT_EQ("\xEF\xBF\xBDz", a.getMBString());
    EXPECT_EQ("\xFF", b.getMBString());
    ZtCStr c;
    c = b;
    EXPECT_EQ("\xFF", c.getMBString());
}

TEST(ZtUtfStr, Utf8Form)
{
    // Two UTF-16 units, a surrogate pair, must become one four-byte sequence.
    ZtUtfStr s(UnicodeString(u"\U0001F600"));
    EXPECT_EQ("\xF0\x9F\x98\x80", s.getMBString("UTF-8"));
    ZtUtfStr t("x\xC3\xA9", "UTF-8");
    EXPECT_EQ(2, t.length());
}

} // namespace
