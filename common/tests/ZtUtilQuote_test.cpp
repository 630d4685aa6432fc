/*
 * Checks the helpers that collapse or remove white space, quote strings and URIs and take the
 * quotes off again, and build, escape and test URIs. Most tests walk a table of inputs and compare
 * each result as UTF-8 with a fixed text. Quoting modes are written as plain integers and cast by
 * `mode`, so a row can combine bits freely. Quoting and parsing are first checked apart against
 * such tables, then together on random texts, where parsing has to give back exactly what was
 * quoted.
 */
#include "ZtString.h"
#include "ZtUri.h"
#include "ZtUtil.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace ZtCommonNS;

namespace {

ZtUtil::QuoteMode mode(int m)
{
    return static_cast<ZtUtil::QuoteMode>(m);
}

std::string quote(const char* text, int m)
{
    return utf8(ZtUtil::quoteString(u(text), mode(m)));
}

TEST(ZtUtilSpaces, NormalizeAndOmit)
{
    EXPECT_EQ("two words", utf8(ZtUtil::normalizeSpaces(u("\ttwo\r\nwords "))));
    EXPECT_EQ("a b c", utf8(ZtUtil::normalizeSpaces(u("a  b\t\t\nc"))));
    // Form feed is not treated as a space here, and `omitSpace` below keeps it too. `parseString`
    // differs: it skips a form feed in front of the opening quote.
    EXPECT_EQ("a\fb", utf8(ZtUtil::normalizeSpaces(u("a\fb"))));
    EXPECT_EQ("", utf8(ZtUtil::normalizeSpaces(u(" \t "))));
    EXPECT_EQ("abc\f", utf8(ZtUtil::omitSpace(u(" a\tb\r\nc\f "))));
}

TEST(ZtUtilQuote, QuoteString)
{
    const struct {
        const char* text;
        int mode;
        const char* quoted;
    } cases[] = {
        {"say \"hi\"", 0x03, "'say \"hi\"'"},
        {"it's", 0x03, "\"it's\""},
        {"a\"b'c", 0x07, "\"a\"\"b'c\""},
        {"a\"b", 0x04, "a\"b"},
        {"a\"b", 0x00, "a\"b"},
        {"x", 0x02, "'x'"},
        {"it's", 0x06, "'it''s'"},
        {"\"b", 0x09, "\"\\22 b\""},
        {"\"x", 0x09, "\"\\22x\""},
        {"a\nb", 0x09, "\"a\\A b\""},
        {"a\ng", 0x09, "\"a\\Ag\""},
        {"a\\", 0x09, "\"a\\5C\""},
        {"\f\r", 0x08, "\\C \\D"},
        {"'\"", 0x0B, "\"'\\22\""},
        {"\t", 0x09, "\"\t\""},
        {"\\", 0x10, "\\u005C"},
        {"a'`\xC3\xA9", 0x11, "\"a\\u0027\\u0060\\u00E9\""},
        {"\xF0\x9F\x98\x80", 0x11, "\"\\uD83D\\uDE00\""},
        {"a\"b", 0x15, "\"a\\u0022b\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.quoted, quote(c.text, c.mode)) << c.text << " mode " << c.mode;
}

TEST(ZtUtilQuote, ParseString)
{
    // The end counts from the start of the text and includes skipped white space, the quotes and
    // the one space that ends a hex escape. For `"\1F600 x"` that is 1 for the quote, 6 for the
    // escape, 1 for the space, then `x` and the closing quote: 10. Without 0x04 a doubled quote
    // simply closes the string, so `"a""b"c` ends after 3 units instead of 6.
    const struct {
        const char* text;
        int mode;
        const char* result; // null: bogus
        int end;            // units read (0 for bogus)
    } cases[] = {
        {"'a' rest", 0x01, nullptr, 0},
        {"'a\"b' rest", 0x03, "a\"b", 5},
        {"  \f\"x\"", 0x01, "x", 6},
        {"\"a\"\"b\"c", 0x05, "a\"b", 6},
        {"\"a\"\"b\"c", 0x01, "a", 3},
        {"\"abc", 0x01, nullptr, 0},
        {"\"\\22 b\"", 0x09, "\"b", 7},
        {"\"\\1F600 x\"", 0x09, "\xF0\x9F\x98\x80x", 10},
        {"\"\\110000x\"", 0x09, "x", 10},          // above U+10FFFF: nothing
        {"\"a\\\"b\"", 0x09, "a\"b", 6},            // escaped quote does not close
        {"\"a\\\r\nb\"", 0x09, "ab", 7},            // escaped CR LF is dropped
        {"\"a\\\nb\"", 0x09, "ab", 6},
        {"\"a\\", 0x09, nullptr, 0},
        {"\"\\u0041\\u00e9\"", 0x11, "A\xC3\xA9", 14},
        {"\"\\u41x\"", 0x11, "Ax", 7},
        {"\"\\uz\"", 0x11, "uz", 5},                 // \u without digits: plain text
        {"\"\\u\"\"", 0x11, "u\"", 5},              // ...even a quote after it
        {"\"a\\b\"", 0x11, nullptr, 0},
        {"a\\b", 0x10, "a", 2},                     // stops behind the backslash
        {"ab\\", 0x08, "ab", 3},                    // a final backslash ends the text
        {" a \\ b", 0x00, " a \\ b", 6},
        {"x\\41 y", 0x08, "xAy", 6},
    };
    for (const auto& c : cases) {
        UnicodeString text = u(c.text);
        // `buffer` points into `text`, so `text` must stay alive and unchanged while `buffer` and
        // `end` are in use.
        const UChar* buffer = text.getTerminatedBuffer();
        const UChar* end = nullptr;
        UnicodeString r = ZtUtil::parseString(buffer, &end, mode(c.mode));
        if (!c.result) {
            EXPECT_TRUE(r.isBogus()) << c.text;
            // `end` was null before the call, so a failed parse must store it too, pointing at the
            // start: nothing consumed.
            EXPECT_EQ(buffer, end) << c.text;
        } else {
            EXPECT_FALSE(r.isBogus()) << c.text;
            EXPECT_EQ(c.result, utf8(r)) << c.text;
            EXPECT_EQ(c.end, end - buffer) << c.text;
        }
    }
    EXPECT_TRUE(ZtUtil::parseString(nullptr, nullptr, mode(1)).isBogus());
}

TEST(ZtUtilQuote, UnquoteString)
{
    // Unlike `parseString`, this must use up the whole text: white space around the quotes is
    // dropped, but `"a" b` is bogus. An inner quote of the enclosing kind is accepted in mode
    // 0x03, yet makes the same text bogus once doubling (0x07) or escaping (0x0B) is on.
    const struct {
        const char* text;
        int mode;
        const char* result; // null: bogus
    } cases[] = {
        {"  'it's'  ", 0x03, "it's"},
        {"'it's'", 0x07, nullptr},
        {"'it's'", 0x0B, nullptr},
        {"\"a\" b", 0x03, nullptr},
        {" \"a\\22 b\" ", 0x09, "a\"b"},
        {"'a''b'", 0x06, "a'b"},
        {"\"x\"", 0x01, "x"},
        {"x", 0x01, nullptr},
        {"plain", 0x00, "plain"},
    };
    for (const auto& c : cases) {
        UnicodeString r = ZtUtil::unquoteString(u(c.text), mode(c.mode));
        if (!c.result)
            EXPECT_TRUE(r.isBogus()) << c.text;
        else
            EXPECT_EQ(c.result, utf8(r)) << c.text;
    }
}

// Random texts of every kind of UTF-16 unit except NUL (the readers scan
// NUL-terminated text), weighted towards the characters that quoting treats
// specially.
UnicodeString randomText(std::mt19937& rng, bool bothQuotes)
{
    // The hex digits, `u` and the space matter as much as the quotes: right after an escape they
    // could be read as part of it.
    static const UChar special[] = {u'"', u'\'', u'\\', u'`', u'\n', u'\r', u'\f', u'\t', u' ',
                                    u'a', u'F', u'0', u'9', u'u', u'x', 0x7F, 0x01, 0xE9};
    std::uniform_int_distribution<int> len(0, 24);
    // Five picks in ten come from `special`, three are printable ASCII (0x20 to 0x7E), one is a
    // character above U+FFFF and one is any single unit, which may be an unpaired surrogate.
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> pick(0, sizeof special / sizeof special[0] - 1);
    // Starting at 1 keeps NUL out of the last branch, where the value is appended as it is.
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    UnicodeString s;
    for (int n = len(rng); n > 0; --n) {
        int k = kind(rng);
        if (k < 5)
            s.append(special[pick(rng)]);
        else if (k < 8)
            s.append(static_cast<UChar>(0x20 + unit(rng) % 0x5F));
        else if (k < 9)
            s.append(static_cast<UChar32>(0x10000 + unit(rng)));
        else
            s.append(static_cast<UChar>(unit(rng)));
    }
    // Single quotes are replaced only if a double quote is present, so texts with single quotes
    // alone still occur: `"a'` becomes `"aq`, while `a'` stays.
    if (!bothQuotes && s.indexOf(static_cast<UChar>(u'"')) >= 0)
        s.findAndReplace(UnicodeString(static_cast<UChar>(u'\'')), UnicodeString(u"q"));
    return s;
}

TEST(ZtUtilQuote, RoundTripProperty)
{
    // Mode 3 copies the text unescaped, so it is safe only for texts that
    // hold at most one kind of quote; the other modes take any text.
    const struct {
        // 43 is 0x2B, that is 0x0B plus the bit 0x20, which no table above uses.
        int mode;
        bool bothQuotes;
    } modes[] = {{3, false}, {7, true}, {43, true}, {0x11, true}};
    // The fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced. The generator runs on across the modes, which therefore get different texts.
    std::mt19937 rng(20240613);
    for (const auto& m : modes) {
        for (int i = 0; i < 3000; ++i) {
            UnicodeString text = randomText(rng, m.bothQuotes);
            UnicodeString quoted = ZtUtil::quoteString(text, mode(m.mode));
            const UChar* buffer = quoted.getTerminatedBuffer();
            const UChar* end = nullptr;
            UnicodeString back = ZtUtil::parseString(buffer, &end, mode(m.mode));
            ASSERT_FALSE(back.isBogus()) << "mode " << m.mode << " " << utf8(quoted);
            // Compared as UTF-16 because an unpaired surrogate has no UTF-8 form, and a conversion
            // could hide a difference.
            ASSERT_TRUE(back == text) << "mode " << m.mode << " " << utf8(quoted);
            // The parse must end exactly behind the closing quote; an inner quote taken for the
            // closing one would leave `end` short.
            ASSERT_EQ(buffer + quoted.length(), end) << "mode " << m.mode;
            ASSERT_TRUE(ZtUtil::unquoteString(quoted, mode(m.mode)) == text) << "mode " << m.mode;
        }
    }
}

TEST(ZtUtilQuote, QuoteAndUnquoteUri)
{
    EXPECT_EQ("url(\"a%22b.css\")", utf8(ZtUtil::quoteUri(u("a\"b.css"))));
    EXPECT_EQ("url(\"\")", utf8(ZtUtil::quoteUri(UnicodeString())));
    // The `url(` wrapper, inner white space and quotes come off first, then the rest is escaped. A
    // `%` with two hex digits behind it is kept, any other becomes `%25`, so `a%2Fb` stays and
    // `a%2zb` turns into `a%252zb`. The wrapper is matched in lower case only.
    const struct {
        const char* text;
        const char* uri;
    } cases[] = {
        {"url('a b.css')", "a%20b.css"},
        {"url(  \"x.png\"  )", "x.png"},
        {"\"quoted.css\"", "quoted.css"},
        {"url(http://h/a b)", "http://h/a b"}, // a text with a scheme stays as it is
        {"url()", ""},
        {"   ", ""},
        {"", ""},
        {"a%2zb", "a%252zb"},
        {"a%2Fb", "a%2Fb"},
        {"URL(x)", "URL(x)"},
        {"url(x\\y)", "x%5Cy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.uri, utf8(ZtUtil::unquoteUri(u(c.text)))) << c.text;
}

TEST(ZtUri, Unescape)
{
    // Escapes stand for UTF-8 bytes, so three of them can form one character. An incomplete or
    // malformed escape stays as text, and a byte that is not valid UTF-8 becomes U+FFFD.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"%E3%81%82", "\xE3\x81\x82"},
        {"%41%4a", "AJ"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"a%zz%20b", "a%zz b"},
        {"plain", "plain"},
        {"\xC3\xA9%C3%A9", "\xC3\xA9\xC3\xA9"},
        {"%FF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, utf8(ZtUri::unescape(u(c.text)))) << c.text;
}

TEST(ZtUri, TextForms)
{
    EXPECT_EQ("file:///tmp/x.xml", utf8(ZtUri(u("/tmp/x.xml"), ZtUri::URISTR_PATH).m_uri));
    EXPECT_EQ("rel/a b.xml", utf8(ZtUri(u("rel/a b.xml"), ZtUri::URISTR_PATH).m_uri));
    // An absolute path loses everything from `?` on and is escaped, whereas the relative path
    // above keeps even its space.
    EXPECT_EQ("file:///tmp/a%20b.xml", utf8(ZtUri(u("/tmp/a b.xml?x"), ZtUri::URISTR_PATH).m_uri));
    EXPECT_EQ("file://s/x", utf8(ZtUri(u("//s/x"), ZtUri::URISTR_PATH).m_uri));
    EXPECT_EQ("%22a%22", utf8(ZtUri(u("\"a\""), ZtUri::URISTR_URI).m_uri));
    EXPECT_EQ("C:/x", utf8(ZtUri(u("C:/x"), ZtUri::URISTR_URI).m_uri));

    const char* home = std::getenv("HOME");
    // The value is copied before `setenv`, which may invalidate the string that `getenv` returned.
    std::string saved = home ? home : "";
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ("file:///home/u", utf8(ZtUri(u("~"), ZtUri::URISTR_PATH).m_uri));
    EXPECT_EQ("/home/u/a", utf8(ZtUri(u("~/a"), ZtUri::URISTR_CSS_URI).m_uri));
    EXPECT_EQ("/home/bob/x", utf8(ZtUri(u("~bob/x"), ZtUri::URISTR_URI).m_uri));
    EXPECT_EQ("~-/x", utf8(ZtUri(u("~-/x"), ZtUri::URISTR_URI).m_uri));
    // `saved` is empty both for an unset and for an empty HOME, so the pointer decides which state
    // to restore. The checks above are `EXPECT`, which do not return early and skip this.
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(ZtUri, SchemesAndValidity)
{
    // The result is the index of the colon, or -1 without a scheme. A single letter is refused,
    // which keeps `C:/x` a path.
    EXPECT_EQ(-1, ZtUriSub::checkScheme(u("C:/x")));
    EXPECT_EQ(-1, ZtUriSub::checkScheme(u("a:b")));
    EXPECT_EQ(2, ZtUriSub::checkScheme(u("ab:c")));
    EXPECT_EQ(-1, ZtUriSub::checkScheme(u("1ab:c")));
    EXPECT_EQ(-1, ZtUriSub::checkScheme(u("+a:b")));
    EXPECT_EQ(7, ZtUriSub::checkScheme(u("x.y-z+w:q")));
    EXPECT_FALSE(ZtUriSub::isValidUri(u("a%2zb")));
    EXPECT_TRUE(ZtUriSub::isValidUri(u("a%2Fb")));
    EXPECT_TRUE(ZtUriSub::isValidUri(u("http://x/a b")));
    EXPECT_FALSE(ZtUriSub::isValidUri(u("a%2")));
    EXPECT_EQ("a%20%25%22\xC3\xA9", utf8(ZtUriSub::escapeURI(u("a %\"\xC3\xA9"))));
}

TEST(ZtUri, CleanupFreesUserAgent)
{
    // This first call gives a known start, whatever earlier tests left in the static pointer.
    ZtUri::cleanup();
    EXPECT_EQ(nullptr, ZtUriStreamParam::s_userAgent);
    ZtUriStreamParam::s_userAgent = new UnicodeString(u"agent/1.0");
    ZtUri::cleanup();
    EXPECT_EQ(nullptr, ZtUriStreamParam::s_userAgent);
}

} // namespace
