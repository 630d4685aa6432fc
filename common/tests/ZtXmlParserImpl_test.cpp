/*
 * Runs two static scanners of the parser over tables of strings, without a parser object. Both
 * take a text and a position by reference and move the position past what they accept; if nothing
 * matches, or the position is negative or beyond the text, they leave it as it was.
 */
#include "ZtNameTable.h"
#include "ZtXmlParserImpl.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtXmlParserImpl, ReadNCName)
{
    const struct {
        const char* text;
        int pos;
        const char* name; // empty: no name
        // The expected position after the call, in UTF-16 units rather than bytes: U+00B7 counts
        // as one, U+10000 as two, so the latter followed by z ends at 3.
        int end;
    } cases[] = {
        {"abc def", 0, "abc", 3},
        {"abc def", 3, "", 3},
        {"abc def", 4, "def", 7},
        {"a:b", 0, "a", 1}, // the colon ends an NCName
        {":a", 0, "", 0},
        {"1ab", 0, "", 0},
        {"-x", 0, "", 0},
        {"x-1.2_\xC2\xB7y", 0, "x-1.2_\xC2\xB7y", 8},
        {"\xC2\xB7x", 0, "", 0},                           // U+00B7 cannot start a name
        {"\xF0\x90\x80\x80z=", 0, "\xF0\x90\x80\x80z", 3}, // U+10000 is a name start
        {"auto", 0, "auto", 4},
        {"x", 1, "", 1},
        {"x", -1, "", -1},
        {"x", 5, "", 5},
    };
    for (const auto& c : cases) {
        UnicodeString text = u(c.text);
        int pos = c.pos;
        ZtName n = ZtXmlParserImpl::readNCName(text, pos);
        EXPECT_EQ(c.name, utf8(n.toString())) << c.text;
        EXPECT_EQ(c.end, pos) << c.text;
    }
    int pos = 0;
    EXPECT_EQ(250, ZtXmlParserImpl::readNCName(u("auto"), pos).getID());
}

TEST(ZtXmlParserImpl, SkipWhitespace)
{
    const struct {
        const char* text;
        int pos;
        // The return value tells whether the position moved. A form feed does not count as
        // whitespace.
        bool moved;
        int end;
    } cases[] = {
        {" \t\r\nx", 0, true, 4}, {"x ", 0, false, 0}, {"x ", 1, true, 2},    {"x", 1, false, 1},
        {"", 0, false, 0},        {"\f", 0, false, 0}, {"  ", -1, false, -1}, {"a", 9, false, 9},
    };
    for (const auto& c : cases) {
        int pos = c.pos;
        EXPECT_EQ(c.moved, ZtXmlParserImpl::skipWhitespace(u(c.text), pos)) << c.text;
        EXPECT_EQ(c.end, pos) << c.text;
    }
}

} // namespace
