/*
 * Tests ZtTokenizer on two levels. The lower one is nextToken, which returns a code and leaves the
 * details in public members such as m_number and m_tokenText; the upper one is the nextTokenValue
 * family, which builds typed values with units, signs, exponents and function notations. Most
 * tests run a table of texts, with a new tokenizer for each row. State carried between reads is
 * tested apart: the cursor, the last token and the m_pushedBack flag, which makes the next read
 * deliver the last token again. Other tests use very long or deeply nested input to show that
 * reading ends.
 */
#include "ZtTokenizer.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ZtNameTable.h"

using namespace ZtCommonNS;

namespace {

typedef ZtTokenizer T;

// The whole token stream as text: num:12.5/em, name:foo, str:x,
// color:FF0000, rgba:FF000080, a quoted punctuation character, END. A
// bounded number of reads, so that a tokenizer that stops moving fails
// instead of hanging.
std::string tokens(const UnicodeString& text, T::TokenizerType type)
{
    T t(text, type);
    std::string out;
    for (int i = 0; i < 1000; ++i) {
        // The code is either one of the TOKEN constants or the character itself, which is why the
        // default branch can print it as text.
        int code = t.nextToken();
        if (!out.empty())
            out += ' ';
        switch (code) {
        case T::TOKEN_END:
            return out + "END";
        // The unit is whatever text follows the digits directly. It is left in m_tokenText, which
        // is empty for a plain number.
        case T::TOKEN_NUMBER:
            out += "num:" + utf8(ZtUtil::toString(t.m_number));
            if (!t.m_tokenText.isEmpty())
                out += "/" + utf8(t.m_tokenText);
            break;
        case T::TOKEN_NAME:
            out += "name:" + utf8(t.m_tokenText);
            break;
        case T::TOKEN_STRING:
            out += "str:" + utf8(t.m_tokenText);
            break;
        case T::TOKEN_COLOR:
            out += "color:" + utf8(ZtUtil::toHexString(static_cast<int>(t.m_number), 6));
            break;
        // The colour goes through unsigned first: FF000080 is 4278190208, which is more than an
        // int holds, and converting such a floating-point number straight to int is undefined.
        case T::TOKEN_COLOR_ALPHA:
            out += "rgba:" + utf8(ZtUtil::toHexString(static_cast<int>(static_cast<unsigned>(t.m_number)), 8));
            break;
        default:
            out += "'" + utf8(UnicodeString(static_cast<UChar>(code))) + "'";
            break;
        }
    }
    // Reached only when 1000 reads did not find the end. No expected text ends like this, so the
    // case fails.
    return out + " ...";
}

// One text read under one tokenizer variant. Text and expected result are UTF-8 and may hold the
// same characters with different results, as 10px-5 does.
struct TokenCase {
    T::TokenizerType type;
    const char* text;
    const char* expected;
};

// The rows for 10px-5 show how the variant decides: the generic and CSS variants take px-5 as the
// unit, while the expression variant ends the unit at the minus so that a subtraction can be read.
// A name such as a-b keeps its minus even there. A type outside the enumeration, 42, still reads
// names and numbers.
TEST(ZtTokenizer, TokenSequences)
{
    // Short colours double each digit, so #1a2B becomes 11AA22BB with BB as alpha. In CSS, a
    // hexadecimal escape ends at the first character that is no hexadecimal digit and swallows one
    // blank after it: "\41 bc" is Abc. A code above 10FFFF, the last Unicode character, adds
    // nothing to the name, and an escaped line break vanishes. A point after digits belongs to the
    // number, so "1." leaves no '.' token, whereas a point standing alone is a character.
    const TokenCase cases[] = {
        {T::TOKENIZER_GENERIC, "12.5em, foo (", "num:12.5/em ',' name:foo '(' END"},
        {T::TOKENIZER_GENERIC, "  ", "END"},
        {T::TOKENIZER_GENERIC, "-5", "'-' num:5 END"},
        {T::TOKENIZER_GENERIC, "10px-5", "num:10/px-5 END"},
        {T::TOKENIZER_GENERIC, "50%;", "num:50/% ';' END"},
        {T::TOKENIZER_GENERIC, ".5 . 1.", "num:0.5 '.' num:1 END"},
        {T::TOKENIZER_GENERIC, "a:b=c/d", "name:a ':' name:b '=' name:c '/' name:d END"},
        {T::TOKENIZER_GENERIC, "\xC3\xA9t\xC3\xA9 \xE2\x80\xBF", "name:\xC3\xA9t\xC3\xA9 '\xE2\x80\xBF' END"},
        // Hexadecimal colours of every length; other counts leave the
        // number sign alone.
        {T::TOKENIZER_GENERIC, "#fff #ffff #ff0000 #ff000080",
         "color:FFFFFF rgba:FFFFFFFF color:FF0000 rgba:FF000080 END"},
        {T::TOKENIZER_GENERIC, "#1a2B", "rgba:11AA22BB END"},
        {T::TOKENIZER_GENERIC, "#ff000", "'#' name:ff000 END"},
        {T::TOKENIZER_GENERIC, "#12345", "'#' num:12345 END"},
        {T::TOKENIZER_GENERIC, "#12", "'#' num:12 END"},
        {T::TOKENIZER_GENERIC, "#123456789", "'#' num:1.23457e+08 END"},
        {T::TOKENIZER_GENERIC, "# x", "'#' name:x END"},
        // Quoted strings by variant.
        {T::TOKENIZER_GENERIC, "'it''s' \"a\"", "str:it's str:a END"},
        {T::TOKENIZER_GENERIC, "\"abc", "'\"' name:abc END"},
        {T::TOKENIZER_PLAIN_QUOTES, "'a''b'", "str:a str:b END"},
        {T::TOKENIZER_PLAIN_QUOTES, "'a\\'", "str:a\\ END"},
        {T::TOKENIZER_CSS, "'it\\27s'", "str:it's END"},
        // CSS names: escapes and the vendor prefix.
        {T::TOKENIZER_CSS, "\\41 bc", "name:Abc END"},
        {T::TOKENIZER_CSS, "a\\ b c", "name:a b name:c END"},
        {T::TOKENIZER_CSS, "\\31 23", "name:123 END"},
        {T::TOKENIZER_CSS, "a\\\r\nb", "name:ab END"},
        {T::TOKENIZER_CSS, "a\\\nb", "name:ab END"},
        {T::TOKENIZER_CSS, "a\\.b", "name:a.b END"},
        {T::TOKENIZER_CSS, "\\1F600x", "name:\xF0\x9F\x98\x80x END"},
        {T::TOKENIZER_CSS, "\\110000 x", "name:x END"},
        {T::TOKENIZER_CSS, "ab\\", "name:ab END"},
        {T::TOKENIZER_CSS, "-zt-box", "name:-zt-box END"},
        {T::TOKENIZER_CSS, "-ZT-box", "name:-ZT-box END"},
        {T::TOKENIZER_CSS, "-moz-box", "'-' name:moz-box END"},
        {T::TOKENIZER_GENERIC, "-zt-box", "'-' name:zt-box END"},
        {T::TOKENIZER_CSS, "10px-5", "num:10/px-5 END"},
        {T::TOKENIZER_CSS_EXPRESSION, "10px-5", "num:10/px '-' num:5 END"},
        {T::TOKENIZER_CSS_EXPRESSION, "a-b", "name:a-b END"},
        // MIME tokens and words.
        {T::TOKENIZER_MIME, "text/html; charset=utf-8",
         "name:text '/' name:html ';' name:charset '=' name:utf-8 END"},
        {T::TOKENIZER_MIME, "x-y.z+1", "name:x-y.z+1 END"},
        {T::TOKENIZER_WORDS, "a\tb c\xC2\xA0" "d", "name:a\tb name:c '\xC2\xA0' name:d END"},
        {T::TOKENIZER_WORDS, "\xC2\xA0 x", "'\xC2\xA0' name:x END"},
        {static_cast<T::TokenizerType>(42), "a-b.c 1", "name:a-b.c num:1 END"},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(c.expected, tokens(u(c.text), c.type)) << c.text << " (type " << c.type << ")";
}

TEST(ZtTokenizer, FlagsOfNumbersAndStrings)
{
    // The flags describe the token just read: m_hasFraction is set by 12.5 and must be cleared
    // again by 3, and m_quoted turns true only at the string.
    T t(u("12.5em 3 'q'"), T::TOKENIZER_GENERIC);
    EXPECT_EQ(T::TOKEN_NUMBER, t.nextToken());
    EXPECT_TRUE(t.m_hasFraction);
    EXPECT_EQ(T::TOKEN_NUMBER, t.nextToken());
    EXPECT_FALSE(t.m_hasFraction);
    EXPECT_FALSE(t.m_quoted);
    EXPECT_EQ(T::TOKEN_STRING, t.nextToken());
    EXPECT_TRUE(t.m_quoted);
}

TEST(ZtTokenizer, LongDigitRunsTerminate)
{
    // Two hundred digits still fit a double, though no integer type. Four hundred nines are beyond
    // its range of about 1.8e308 and become infinity. A fraction after the long run, as in the
    // third case, still belongs to the same number, so the comma is the next token.
    std::string digits(200, '7');
    EXPECT_EQ("num:7.77778e+199 END", tokens(u(digits.c_str()), T::TOKENIZER_GENERIC));
    EXPECT_EQ("num:7.77778e+199/px END", tokens(u((digits + "px").c_str()), T::TOKENIZER_GENERIC));
    EXPECT_EQ("num:7.77778e+199 ',' num:1 END", tokens(u((digits + ".5,1").c_str()), T::TOKENIZER_GENERIC));
    std::string huge(400, '9');
    EXPECT_EQ("num:inf END", tokens(u(huge.c_str()), T::TOKENIZER_GENERIC));
    T t(u(digits.c_str()), T::TOKENIZER_GENERIC);
    // The value has to be real because it does not fit an integer. The null after it shows that
    // the whole run was used up by one read.
    ZtValue v = t.nextTokenValue();
    EXPECT_TRUE(v.isReal());
    EXPECT_TRUE(t.nextTokenValue().isNull());
}

TEST(ZtTokenizer, PushBackAndEnd)
{
    T t(u("a"), T::TOKENIZER_GENERIC);
    EXPECT_EQ(T::TOKEN_NONE, t.m_lastToken);
    EXPECT_EQ(T::TOKEN_NAME, t.nextToken());
    // Setting the flag makes the next nextToken return the same name again without reading
    // further.
    t.m_pushedBack = true;
    // While a token is pushed back, neither separator call may match. The cursor already stands at
    // the end here, so scanSeparator(0) would otherwise succeed although the name is still to be
    // delivered.
    EXPECT_FALSE(t.skipSeparator(u'a'));
    EXPECT_FALSE(t.scanSeparator(0));
    EXPECT_EQ(T::TOKEN_NAME, t.nextToken());
    EXPECT_EQ(T::TOKEN_END, t.nextToken());
    EXPECT_EQ(T::TOKEN_END, t.nextToken());
    t.m_pushedBack = true;
    EXPECT_EQ(T::TOKEN_END, t.nextToken());
    // The pushed-back end has been delivered by now, so the end of the text matches 0 again.
    EXPECT_TRUE(t.scanSeparator(0));

    // A push-back before any read gives the character value of TOKEN_NONE
    // and must not move before the start.
    T fresh(u("-5"), T::TOKENIZER_GENERIC);
    fresh.m_pushedBack = true;
    ZtValue v = fresh.nextTokenValueSigned();
    EXPECT_EQ(-5, v.getIntegerValue());

    // A bogus text reads as empty.
    UnicodeString bogus;
    bogus.setToBogus();
    T b(bogus, T::TOKENIZER_GENERIC);
    EXPECT_EQ(T::TOKEN_END, b.nextToken());
}

TEST(ZtTokenizer, Separators)
{
    T t(u("  ;x ; y"), T::TOKENIZER_GENERIC);
    // Looks past the leading blanks and reports the match without using it up, which is why the
    // skip below still succeeds. The second skip then fails, because x comes next.
    EXPECT_TRUE(t.scanSeparator(u';'));
    EXPECT_TRUE(t.skipSeparator(u';'));
    EXPECT_FALSE(t.skipSeparator(u';'));
    EXPECT_EQ(T::TOKEN_NAME, t.nextToken());
    EXPECT_TRUE(t.skipSeparator(u';'));
    EXPECT_EQ(T::TOKEN_NAME, t.nextToken());
    EXPECT_TRUE(t.skipSeparator(0)); // the end matches 0 and is not passed
    EXPECT_EQ(T::TOKEN_END, t.nextToken());

    T css(u("-zt-a"), T::TOKENIZER_CSS);
    // The same text passes only in the CSS variant, which knows this prefix as the start of a
    // name.
    EXPECT_TRUE(css.checkCSSName());
    T generic(u("-zt-a"), T::TOKENIZER_GENERIC);
    EXPECT_FALSE(generic.checkCSSName());
}

// keepQuotes decides whether a value that is one quoted string keeps its quotes.
struct SeparatedCase {
    const char* text;
    UChar separator;
    bool keepQuotes;
    const char* expected; // the values up to the first empty one, each followed by "|"
};

TEST(ZtTokenizer, SeparatedValues)
{
    // A separator inside quotes does not split: "a,b", c gives two values. Quotes are dropped only
    // when the quoted string is the whole value; beside other text, as in word "quoted", they
    // stay. An unclosed quote takes everything up to the end, separators included.
    const SeparatedCase cases[] = {
        {"text/html; charset=utf-8", u';', false, "text/html|charset=utf-8|"},
        {"\"a,b\", c", u',', false, "a,b|c|"},
        {"\"a,b\", c", u',', true, "\"a,b\"|c|"},
        {"word \"quoted\", x", u',', false, "word \"quoted\"|x|"},
        {"'it''s',b", u',', false, "it's|b|"},
        {"\"abc, d", u',', false, "abc, d|"},
        {",a", u',', false, ""},
        {"a,,b", u',', false, "a|"},
        {"a b  c", u' ', false, "a|b|c|"},
        {"\"x\" y", 0, false, "x|y|"},
        {"a \"b\" 'c' d;e", u';', false, "a \"b\" 'c' d|e|"},
        {"  ", u',', false, ""},
    };
    for (const SeparatedCase& c : cases) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        std::string joined;
        // Reading stops at the first empty value, which means either the end or two separators in
        // a row. So "a,,b" yields only a, and ",a" yields nothing. The bound of 20 keeps a
        // tokenizer that does not advance from looping forever.
        for (int i = 0; i < 20; ++i) {
            UnicodeString v = t.nextSeparatedValue(c.separator, c.keepQuotes);
            EXPECT_EQ(T::TOKEN_STRING == t.m_lastToken || T::TOKEN_END == t.m_lastToken, true);
            joined += utf8(v);
            if (v.isEmpty())
                break;
            joined += "|";
        }
        EXPECT_EQ(c.expected, joined) << c.text;
    }
    T t(u("a;b"), T::TOKENIZER_GENERIC);
    EXPECT_EQ("a", utf8(t.nextSeparatedValue(u';')));
    // The flag works for separated values too: a is delivered once more before b.
    t.m_pushedBack = true;
    EXPECT_EQ("a", utf8(t.nextSeparatedValue(u';')));
    EXPECT_EQ("b", utf8(t.nextSeparatedValue(u';')));
}

// The expected number is a double, so that integer and real results fit the same table.
struct ValueCase {
    const char* text;
    ZtValue::ValueKind kind;
    ZtUnitType unit;
    double number;
};

TEST(ZtTokenValues, NumbersUnitsAndSigns)
{
    const auto I = ZtValue::KIND_INTEGER;
    const auto R = ZtValue::KIND_REAL;
    // A number stays an integer only without fraction and unit and when it fits 32 bits: 12.0 and
    // 3000000000 are real, 2147483647 is not. Units match in any case, so 12PX is px. Letters that
    // form no known unit do not belong to the number, so 12abc is the integer 12.
    const ValueCase plain[] = {
        {"12", I, ZtUNIT_NUMBER, 12},
        {"12.0", R, ZtUNIT_NUMBER, 12},
        {"2147483647", I, ZtUNIT_NUMBER, 2147483647.0},
        {"3000000000", R, ZtUNIT_NUMBER, 3e9},
        {"50%", R, ZtUNIT_PERCENT, 50},
        {"12PX", R, ZtUNIT_PX, 12},
        {"10Hz", R, ZtUNIT_HZ, 10},
        {"10khz", R, ZtUNIT_KHZ, 10},
        {"3vm", R, ZtUNIT_VMIN, 3},
        {"1Lines", R, ZtUNIT_LINES, 1},
        {"2pi", R, ZtUNIT_PI, 2},
        {"12abc", I, ZtUNIT_NUMBER, 12},
    };
    for (const ValueCase& c : plain) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        ZtValue v = t.nextTokenValue();
        EXPECT_EQ(c.kind, v.getKind()) << c.text;
        EXPECT_EQ(c.unit, v.getUnit()) << c.text;
        // Compared as float, where 2147483647 is rounded to 2147483648. The check of the kind
        // above is therefore what proves that the integer was kept.
        EXPECT_FLOAT_EQ(static_cast<float>(c.number), v.getRealValue(ZtUNIT_NONE)) << c.text;
    }
    T rest(u("12abc"), T::TOKENIZER_GENERIC);
    // The text that was no unit is handed back and comes out as the next value.
    rest.nextTokenValue();
    EXPECT_EQ("abc", utf8(rest.nextTokenValue().toString()));
    // A unit text that lower-cases to a different length goes back whole.
    T turkish(u("5\xC4\xB0x"), T::TOKENIZER_GENERIC);
    EXPECT_EQ(5, turkish.nextTokenValue().getIntegerValue());
    EXPECT_EQ("\xC4\xB0x", utf8(turkish.nextTokenValue().toString()));

    // The sign has to be applied before the range is judged: 2147483648 alone is too large for an
    // integer, but -2147483648 fits.
    const ValueCase signedCases[] = {
        {"-5", I, ZtUNIT_NUMBER, -5},
        {"-.5", R, ZtUNIT_NUMBER, -0.5},
        {"+7pt", R, ZtUNIT_PT, 7},
        {"-2147483648", I, ZtUNIT_NUMBER, -2147483648.0},
    };
    for (const ValueCase& c : signedCases) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        ZtValue v = t.nextTokenValueSigned();
        EXPECT_EQ(c.kind, v.getKind()) << c.text;
        EXPECT_EQ(c.unit, v.getUnit()) << c.text;
        EXPECT_FLOAT_EQ(static_cast<float>(c.number), v.getRealValue(ZtUNIT_NONE)) << c.text;
    }
    // A blank between sign and digits keeps them apart. The sign comes back as a character value,
    // 45 for the minus, and the number is left for the next read.
    T spaced(u("- 5"), T::TOKENIZER_GENERIC);
    ZtValue minus = spaced.nextTokenValueSigned();
    EXPECT_EQ(ZtUNIT_CHAR, minus.getUnit());
    EXPECT_EQ(45, minus.getIntegerValue());
    EXPECT_EQ(5, spaced.nextTokenValueSigned().getIntegerValue());
    T plusName(u("+x"), T::TOKENIZER_GENERIC);
    // A plus before a name is a character as well, 43, and the name must not be lost.
    EXPECT_EQ(43, plusName.nextTokenValueSigned().getIntegerValue());
    EXPECT_EQ("x", utf8(plusName.nextTokenValueSigned().toString()));
    // A pushed-back sign joins the number after it.
    T pushed(u("-3"), T::TOKENIZER_GENERIC);
    EXPECT_EQ(u'-', pushed.nextToken());
    pushed.m_pushedBack = true;
    EXPECT_EQ(-3, pushed.nextTokenValueSigned().getIntegerValue());
}

TEST(ZtTokenValues, Exponents)
{
    // An e is an exponent only when digits follow, with an optional sign or blank between: "2E 3"
    // is 2000. Otherwise it can start a unit, as in 2em and 2ex, or is left unread, as in 2e and
    // 2eabc, where the number stays an integer. A unit may follow the exponent, so -2e3px is -2000
    // px.
    const ValueCase cases[] = {
        {"1.5E-3", ZtValue::KIND_REAL, ZtUNIT_NUMBER, 0.0015},
        {"2e3", ZtValue::KIND_REAL, ZtUNIT_NUMBER, 2000},
        {"2e+3", ZtValue::KIND_REAL, ZtUNIT_NUMBER, 2000},
        {"2E 3", ZtValue::KIND_REAL, ZtUNIT_NUMBER, 2000},
        {"-2e3px", ZtValue::KIND_REAL, ZtUNIT_PX, -2000},
        {"2em", ZtValue::KIND_REAL, ZtUNIT_EM, 2},
        {"2e", ZtValue::KIND_INTEGER, ZtUNIT_NUMBER, 2},
        {"2ex", ZtValue::KIND_REAL, ZtUNIT_EX, 2},
        {"2eabc", ZtValue::KIND_INTEGER, ZtUNIT_NUMBER, 2},
    };
    for (const ValueCase& c : cases) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        ZtValue v = t.nextTokenValueExp();
        EXPECT_EQ(c.kind, v.getKind()) << c.text;
        EXPECT_EQ(c.unit, v.getUnit()) << c.text;
        EXPECT_FLOAT_EQ(static_cast<float>(c.number), v.getRealValue(ZtUNIT_NONE)) << c.text;
    }
    T rest(u("2e"), T::TOKENIZER_GENERIC);
    rest.nextTokenValueExp();
    // Trying the exponent must not use up the letter: the cursor is back on the e, and the next
    // read returns it as a name.
    EXPECT_EQ(u'e', *rest.m_cur);
    EXPECT_EQ("e", utf8(rest.nextTokenValue().toString()));

    struct DoubleCase {
        const char* text;
        double expected;
    } doubles[] = {{"-2.5e2", -250}, {"50%", 50}, {"abc", 0}, {" 1.25", 1.25}, {"3e-2", 0.03}, {"#0000ff", 255}};
    // The double form drops the unit, so 50% is 50 and not 0.5. A name counts as 0, and a colour
    // gives its number, 255 for 0000ff.
    for (const DoubleCase& c : doubles) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        EXPECT_DOUBLE_EQ(c.expected, t.nextTokenDoubleExp()) << c.text;
    }
}

TEST(ZtTokenValues, NamesStringsColoursCharacters)
{
    T t(u("foo 'a b' #00000080 #f00 ;"), T::TOKENIZER_GENERIC);
    ZtValue name = t.nextTokenValue();
    EXPECT_TRUE(name.isName());
    EXPECT_EQ(ZtUNIT_NAME, name.getUnit());
    ZtValue str = t.nextTokenValue();
    EXPECT_TRUE(str.isString());
    EXPECT_EQ(ZtUNIT_QUOTED, str.getUnit());
    EXPECT_EQ("a b", utf8(str.toString()));
    ZtColor alpha = t.nextTokenValue().getColorValue();
    EXPECT_EQ(0u, alpha.m_rgb);
    // The last two digits are the alpha, 80 hexadecimal or 128 of 255, and are kept apart from the
    // RGB part.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, alpha.m_alpha);
    ZtValue red = t.nextTokenValue();
    EXPECT_EQ(ZtUNIT_COLOR, red.getUnit());
    EXPECT_EQ(0xFF0000u, red.getColorValue().m_rgb);
    ZtValue semicolon = t.nextTokenValue();
    EXPECT_EQ(ZtUNIT_CHAR, semicolon.getUnit());
    EXPECT_EQ(u';', semicolon.getIntegerValue());
    EXPECT_TRUE(t.nextTokenValue().isNull());
}

// The expected text is what toString gives for the value, whatever its unit.
struct FuncCase {
    const char* text;
    ZtUnitType unit;
    const char* expected;
};

TEST(ZtTokenValues, FunctionNotations)
{
    // A function that is not turned into a typed value comes back as its source text, with nested
    // parentheses kept. One quoted argument of format loses its quotes, while a list of two is
    // kept as written. A missing closing parenthesis makes the value run to the end of the text.
    // The last two rows show that this call also reads signs and exponents.
    const FuncCase cases[] = {
        {"url('a b.png')", ZtUNIT_URI, "a%20b.png"},
        {"url(x.png) next", ZtUNIT_URI, "x.png"},
        {"attr(x)", ZtUNIT_NONE, "attr(x)"},
        {"(1 2)", ZtUNIT_NONE, "(1 2)"},
        {"a(b(c)d)", ZtUNIT_NONE, "a(b(c)d)"},
        {"format('woff')", ZtUNIT_FORMAT, "woff"},
        {"format('a', 'b')", ZtUNIT_FORMAT, "'a', 'b'"},
        {"local( x )", ZtUNIT_LOCAL, "x"},
        {"local()", ZtUNIT_LOCAL, ""},
        {"RGB(1,2,3)", ZtUNIT_NONE, "RGB(1,2,3)"},
        {"rgb(1, 2,", ZtUNIT_NONE, "rgb(1, 2,"},
        {"f(1, 2", ZtUNIT_NONE, "f(1, 2"},
        {"-5", ZtUNIT_NUMBER, "-5"},
        {"1e2", ZtUNIT_NUMBER, "100"},
    };
    for (const FuncCase& c : cases) {
        T t(u(c.text), T::TOKENIZER_GENERIC);
        ZtValue v = t.nextTokenValueFunc();
        EXPECT_EQ(c.unit, v.getUnit()) << c.text;
        EXPECT_EQ(c.expected, utf8(v.toString())) << c.text;
    }
    // Complete and in lower case, rgb becomes a colour. The table above has the contrast: RGB in
    // capitals and an unfinished rgb stay text.
    T colour(u("rgb(255, 0, 0)"), T::TOKENIZER_GENERIC);
    ZtValue red = colour.nextTokenValueFunc();
    EXPECT_EQ(ZtUNIT_COLOR, red.getUnit());
    EXPECT_EQ(0xFF0000u, red.getColorValue().m_rgb);

    T rest(u("url(x) y"), T::TOKENIZER_GENERIC);
    rest.nextTokenValueFunc();
    // The closing parenthesis belongs to the value before, so this read starts at y.
    EXPECT_EQ("y", utf8(rest.nextTokenValueFunc().toString()));
}

TEST(ZtTokenValues, DeepNestingIsBounded)
{
    // A reader that called itself for each parenthesis could run out of stack at this depth.
    std::string open(100000, '(');
    std::string text = "f" + open + "x" + std::string(100000, ')') + " tail";
    T t(u(text.c_str()), T::TOKENIZER_GENERIC);
    ZtValue v = t.nextTokenValueFunc();
    EXPECT_EQ(ZtUNIT_NONE, v.getUnit());
    // The value is everything but the five characters of " tail": 1 + 100000 + 1 + 100000 =
    // 200002.
    EXPECT_EQ(static_cast<int32_t>(text.size() - 5), v.getStringValue().length());
    EXPECT_EQ("tail", utf8(t.nextTokenValueFunc().toString()));

    T unclosed(u(open.c_str()), T::TOKENIZER_GENERIC);
    // With no closing parenthesis at all, the whole run is one value, and the read after it finds
    // the end.
    EXPECT_EQ(static_cast<int32_t>(open.size()), unclosed.nextTokenValueFunc().getStringValue().length());
    EXPECT_TRUE(unclosed.nextTokenValueFunc().isNull());
}

} // namespace
