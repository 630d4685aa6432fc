/*
 * Runs ZtDataUri over literal data URIs and checks what its parser leaves behind. Constructing the
 * object does the parsing, so each test builds one URI and then reads the public fields or asks
 * the parameter getters. Table-driven cases pass their input text or page value as the failure
 * message, which identifies the row that broke. Getters are called with a default that differs
 * from any plausible parsed value where a fallback must be told apart from a real result.
 */
#include "ZtBuiltinNames.h"
#include "ZtDataUri.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtDataUri, HeaderParsing)
{
    const struct {
        const char* text;
        // Index of the first character after the comma, or -1 when the header does not parse: in
        // "data:,abc" the comma is at 5, so the data starts at 6.
        int dataStart;
        // Stays true even when the header fails after the base64 token, as with a further
        // parameter behind it or no comma.
        bool base64;
        // Blanks around the slash are dropped, and a type read before a later header error is
        // kept; "text" without a subtype leaves it empty.
        const char* mediaType;
        const char* charset; // the charset parameter, "" when absent
        // Only the data part is percent-decoded, and only for a parsed header without base64:
        // "a%20b" becomes "a b", while "%2C" in a parameter stays escaped here although the
        // charset value reads as a comma.
        const char* uri;     // m_uri afterwards
    } cases[] = {
        {"data:,abc", 6, false, "", "", "data:,abc"},
        {"data:text/plain;charset=UTF-8,a%20b", 30, false, "text/plain", "UTF-8",
         "data:text/plain;charset=UTF-8,a b"},
        {"data:;base64,eA==", 13, true, "", "", "data:;base64,eA=="},
        {"data:text/plain;base64,x", 23, true, "text/plain", "", "data:text/plain;base64,x"},
        {"data:image/svg+xml;charset=utf-8,%3Csvg%3E", 33, false, "image/svg+xml", "utf-8",
         "data:image/svg+xml;charset=utf-8,<svg>"},
        {"data: text / html ; charset = \"iso-8859-1\" ,x", 44, false, "text/html", "iso-8859-1",
         "data: text / html ; charset = \"iso-8859-1\" ,x"},
        {"data:text/plain;charset=a%2Cb,x", 30, false, "text/plain", "a,b",
         "data:text/plain;charset=a%2Cb,x"},
        {"data:text/plain;charset=a.b/c,x", 30, false, "text/plain", "a.b/c",
         "data:text/plain;charset=a.b/c,x"},
        // Headers that do not parse.
        {"DATA:text/plain,x", -1, false, "", "", "DATA:text/plain,x"},
        {"data:text,x", -1, false, "", "", "data:text,x"},
        {"data:text/plain;charset", -1, false, "text/plain", "", "data:text/plain;charset"},
        {"data:text/plain;charset,a%20", -1, false, "text/plain", "",
         "data:text/plain;charset,a%20"},
        {"data:text/plain;base64", -1, true, "text/plain", "", "data:text/plain;base64"},
        {"data:text/plain;base64;x=1,a", -1, true, "text/plain", "",
         "data:text/plain;base64;x=1,a"},
        {"data:text/plain;charset=x", -1, false, "text/plain", "x", "data:text/plain;charset=x"},
        {"data:text/plain", -1, false, "text/plain", "", "data:text/plain"},
        {"data:", -1, false, "", "", "data:"},
        {"http://h/x", -1, false, "", "", "http://h/x"},
    };
    for (const auto& c : cases) {
        ZtDataUri uri(u(c.text), ZtUri::URISTR_AUTO);
        EXPECT_EQ(c.dataStart, uri.m_dataStart) << c.text;
        EXPECT_EQ(c.base64, uri.m_base64) << c.text;
        EXPECT_EQ(c.mediaType, utf8(uri.m_mediaType)) << c.text;
        EXPECT_EQ(c.charset, utf8(uri.getStringParam(ZtNAME_charset))) << c.text;
        EXPECT_EQ(c.uri, utf8(uri.m_uri)) << c.text;
    }
}

TEST(ZtDataUri, ParameterGetters)
{
    ZtDataUri uri(
        u("data:text/plain;n=12;r=12.5;neg=-3;big=99999999999;x=1x;Lang=DE-at;n=7;empty=,d"),
        ZtUri::URISTR_URI);
    // Stops here if the header was refused, since the expectations below would then say nothing
    // about the getters.
    ASSERT_GT(uri.m_dataStart, 0);
    auto id = [](const char* name) { return ZtName(u(name)).getID(); };
    EXPECT_EQ(12, uri.getIntegerParam(id("n"), -1)); // the first value given wins
    // An integer must fill the whole value: 12.5 is not truncated to 12 but gives the default, as
    // does 1x.
    EXPECT_EQ(-1, uri.getIntegerParam(id("r"), -1));
    EXPECT_EQ(-3, uri.getIntegerParam(id("neg"), 0));
    // A number too large for int yields the default rather than a clamped value, unlike in
    // getPageNumber.
    EXPECT_EQ(-1, uri.getIntegerParam(id("big"), -1));
    EXPECT_EQ(-1, uri.getIntegerParam(id("x"), -1));
    EXPECT_EQ(-1, uri.getIntegerParam(id("empty"), -1));
    EXPECT_EQ(-1, uri.getIntegerParam(id("absent"), -1));
    EXPECT_FLOAT_EQ(12.5f, uri.getRealParam(id("r"), 0.0f));
    // The real getter also accepts a value written as an integer.
    EXPECT_FLOAT_EQ(12.0f, uri.getRealParam(id("n"), 0.0f));
    EXPECT_FLOAT_EQ(2.0f, uri.getRealParam(id("x"), 2.0f));
    EXPECT_EQ("DE-at", utf8(uri.getStringParam(id("Lang"))));
    EXPECT_EQ("", utf8(uri.getStringParam(id("absent"))));
    // The value is lowered only by this getter; getStringParam above returns its case unchanged.
    EXPECT_EQ(ZtName(u("de-at")), uri.getLowerNameParam(id("Lang")));
    EXPECT_TRUE(uri.getLowerNameParam(id("absent")).isEmpty());
}

TEST(ZtDataUri, AnEmptyValueEndsAtTheNextSeparator)
{
    // A value runs from the token after '=' up to the next ';' or ',':
    // a separator right after '=' gives an empty value, and the parameter
    // behind it is read as its own.
    const struct {
        const char* text;
        // Blanks inside an unquoted value are dropped, so "x y" reads as "xy".
        const char* a;
        // -1 is the default passed to the getter, so it marks an empty value.
        int b;
        int dataStart;
    } cases[] = {
        {"data:text/plain;a=;b=1,x", "", 1, 23},
        {"data:text/plain;a=2;b=,x", "2", -1, 23},
        {"data:;a=;b=1;base64,eA==", "", 1, 20},
        {"data:text/plain;a=x y;b=1,x", "xy", 1, 26},
    };
    auto id = [](const char* name) { return ZtName(u(name)).getID(); };
    for (const auto& c : cases) {
        ZtDataUri uri(u(c.text), ZtUri::URISTR_URI);
        EXPECT_EQ(c.dataStart, uri.m_dataStart) << c.text;
        EXPECT_EQ(c.a, utf8(uri.getStringParam(id("a")))) << c.text;
        EXPECT_EQ(c.b, uri.getIntegerParam(id("b"), -1)) << c.text;
    }
}

TEST(ZtDataUri, PageNumbers)
{
    const struct {
        const char* page;
        int first;
        // 0 when the range has no usable end, as in "3-" or "3-0"; an end below the start is
        // raised to it, so "7-3" gives 7 and 7. A malformed value or a start of 0 gives 0 for
        // both.
        int last;
    } cases[] = {
        {"5", 5, 5},     {"3-7", 3, 7},
        {"7-3", 7, 7},   {"3-", 3, 0},
        {"3-0", 3, 0},   {"3--2", 3, 0},
        {"3-4.5", 3, 3}, {"2.5", 0, 0},
        {"5x", 0, 0},    {"-2", 0, 0},
        {"3-7x", 0, 0},  {"0-4", 0, 0},
        {"", 0, 0},      {"99999999999", 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        std::string text = std::string("data:application/pdf;page=") + c.page + ",x";
        ZtDataUri uri(u(text.c_str()), ZtUri::URISTR_URI);
        std::pair<int, int> expected(c.first, c.last);
        EXPECT_EQ(expected, uri.getPageNumber()) << c.page;
    }
    // A missing page parameter must give the same pair as the empty one in the table.
    ZtDataUri none(u("data:application/pdf,x"), ZtUri::URISTR_URI);
    EXPECT_EQ(std::make_pair(0, 0), none.getPageNumber());
}

} // namespace
