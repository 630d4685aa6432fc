// The text a page gives: white space, tags, the title, skipped bodies, PRE,
// character references and the list, table and indentation layout, as
// tables of tiny pages with their exact UTF-8 output.
#include "html_internal.h"
#include "html_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace htmltest;

namespace {

struct PageCase {
    const char* name;
    std::string page;
    std::string text;
};

std::string caseName(const ::testing::TestParamInfo<PageCase>& i)
{
    return i.param.name;
}

class HtmlText : public ::testing::TestWithParam<PageCase>
{};

TEST_P(HtmlText, GivesExactText)
{
    EXPECT_EQ(GetParam().text, pageText(GetParam().page));
}

const PageCase kTextRules[] = {
    {"WhiteSpaceCollapses", "  one \t two\r\n\r\n  three   ", "one two three"},
    {"SpaceBesideInlineTagsKept", "a <b>b</b> c", "a b c"},
    {"InlineTagWithoutSpaceJoins", "<b>H</b>ello", "Hello"},
    {"SpaceInsideInlineTagKept", "a<span> </span>b and<i> c</i>", "a b and c"},
    {"CommentIsTransparent", "a <!-- <p> x --> b<!--y-->c", "a bc"},
    {"SpaceBeforeBlockTagDropped", "text <p> more", "text\r\nmore"},
    {"TitleLine", "<title>My  Title </title><p>Text", "{My Title}\r\n\r\nText"},
    {"TitleOnlyWhiteSpace", "<title> \n </title>x", "x"},
    {"TitleWithoutEndTag", "<title>T", "{T"},
    {"ScriptAndStyleSkipped",
     "a<script>var s = \"<p>x</p>\";</script>b<STYLE type=x>p { }</style>c", "abc"},
    {"ScriptWithoutEndSkipsTheRest", "a<script>b c", "a"},
    {"PreKeepsSpacesAndLines", "x<pre>\n  a  b\n\tc<b>d</b>\ne</pre>f",
     "x\r\n  a  b\r\n\tcd\r\ne\r\nf"},
    {"PreCrLfIsOneLineEnd", "<pre>a\r\nb\rc</pre>", "a\r\nb\r\nc\r\n"},
    {"BreakForms", "1<br>2<br/>3<br />4<BR>5", "1\r\n2\r\n3\r\n4\r\n5"},
    {"LessThanAndBlankRemovesToNextGreater", "a < x> b", "a b"},
    {"UnknownElementsAreTransparent", "<html><body><a href=x>li</a>nk</body></html>", "link"},
    {"LoneParagraph", "<p>", "\r\n"},
    {"ParagraphEndIsAHardLineEnd", "<p>a</p><p>b</p>", "\r\na\r\n\r\nb\r\n"},
    {"BlockElements", "<div>a</div><div>b</div><h1>H</h1>x<hr>y<address>z</address>w",
     "a\r\nb\r\nH\r\nx\r\ny\r\nz\r\nw"},
    {"Textarea", "<textarea>\n t  x\n</textarea>y", " t  x\r\ny"},
    {"Blockquote", "<blockquote>q<p>r</blockquote>s", "\tq\r\n\tr\r\ns"},
    {"ByteOrderMarkCharacterDropped",
     "<meta charset=utf-8>a\xEF\xBB\xBF"
     "b",
     "ab"},
};

INSTANTIATE_TEST_SUITE_P(Rules, HtmlText, ::testing::ValuesIn(kTextRules), caseName);

const PageCase kReferences[] = {
    {"Decimal", "&#65;", "A"},
    {"HexLowerX", "&#x41;", "A"},
    {"HexUpperX", "&#X41;", "A"},
    {"WithoutSemicolons", "&#65 &#x41 &amp &lt", "A A & <"},
    {"LtBeforeSpaceKeepsSpace", "&lt x", "< x"},
    {"SpacesAroundKept", "AT &amp; T", "AT & T"},
    {"UpperCaseNameUnchanged", "&AMP;", "&AMP;"},
    {"NineLetterNameUnchanged", "&abcdefghi; &thetasymx;", "&abcdefghi; &thetasymx;"},
    {"UnknownNameUnchanged", "&nosuch;", "&nosuch;"},
    {"EightLetterName", "&thetasym;", "\xCF\x91"},
    {"NbspIsASpace", "a&nbsp;&nbsp;b", "a  b"},
    {"ZeroDropped", "a &#0; b&#0;c", "a bc"},
    {"NoDigitsUnchanged", "&#; &#x; &#xg;", "&#; &#x; &#xg;"},
    {"BeyondUnicode", "&#x110000;", "\xEF\xBF\xBD"},
    {"DigitRunOverflow", "&#99999999999; &#x123456789;", "\xEF\xBF\xBD \xEF\xBF\xBD"},
    {"Surrogate", "&#xD800;&#56320;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"LeadingZeros", "&#0000000000065;", "A"},
    {"Supplementary", "&#x1F600;", "\xF0\x9F\x98\x80"},
    {"LineEndReference", "a&#10;b", "a\r\nb"},
    {"LoneAmpersand", "a & b &", "a & b &"},
    {"InTitle", "<title>&amp;x</title>", "{&x}\r\n"},
    {"Euro", "5&euro;", "5\xE2\x82\xAC"},
};

INSTANTIATE_TEST_SUITE_P(References, HtmlText, ::testing::ValuesIn(kReferences), caseName);

const PageCase kLayout[] = {
    {"OrderedLetters", "<ol type=A start=3><li>x<li>y</ol>", "\tC.x\r\n\tD.y\r\n"},
    {"OrderedStartBeforeType", "<ol start=\"3\" type=\"A\"><li>x<li>y</ol>", "\tC.x\r\n\tD.y\r\n"},
    {"OrderedKinds", "<ol type=a><li>x<li>y</ol><ol type=i><li>z</ol>",
     "\ta.x\r\n\tb.y\r\n\t1.z\r\n"},
    {"ItemValue", "<ol><li value=5>a<li>b</ol>", "\t5.a\r\n\t6.b\r\n"},
    {"ItemTypeOfManyLetters", "<ol><li type=disc>a</ol>", "\t1.a\r\n"},
    {"NestedBullets", "<ul><li>a<ul><li>b</li></ul></li></ul>after", "\t*a\r\n\t\t*b\r\nafter"},
    {"EachCellOnItsOwnLine", "<table><tr><td>a</td><td>b</td></tr><tr><td>c<td>d</table>",
     "\r\na\r\nb\r\nc\r\nd\r\n"},
    {"CompactDefinitionList", "<dl compact><dt>ABC<dd>def<dt>ABCD<dd>ghi</dl>",
     "\r\nABC\tdef\r\nABCD\r\n\tghi\r\n"},
    {"DefinitionList", "<dl><dt>T<dd>D</dl>", "\r\nT\r\n\tD\r\n"},
    {"CompactKeepsReferences", "<dl compact><dt>A&amp;B<dd>x</dl>", "\r\nA&B\tx\r\n"},
    {"StrayListEnd", "a</ul>b", "a\r\nb"},
    {"StrayListEndAtStart", "</ul>x", "x"},
    {"ListLeftOpenInCellEndsAtNextCell", "<table><tr><td><ul><li>a<td><li>b</table>",
     "\r\n\t*a\r\n*b\r\n"},
    {"LoneItem", "<li>lone", "*lone"},
    {"BreakAndParagraphInItem", "<ul><li>a<br>b<p>c</ul>", "\t*a\r\n\tb\r\n\tc\r\n"},
    {"ParagraphAfterMarkerStaysOnItsLine", "<ul>\n <li>\n  <p>x</p>\n</ul>", "\t*x\r\n"},
    {"LineEndReferenceInListDropped", "<ul><li>a&#10;b</ul>", "\t*ab\r\n"},
};

// Built apart: 130 nested lists put 127 tabs before the marker.
TEST(HtmlLayout, ListsDeeperThan127LevelsShareTheDeepest)
{
    std::string page;
    for (int i = 0; i < 130; ++i)
        page += "<ul>";
    page += "<li>x";
    EXPECT_EQ(std::string(127, '\t') + "*x", pageText(page));
}

INSTANTIATE_TEST_SUITE_P(Layout, HtmlText, ::testing::ValuesIn(kLayout), caseName);

std::string repeated(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string tabs(int n)
{
    return std::string(static_cast<size_t>(n), '\t');
}

size_t longestTabRun(const std::string& s)
{
    size_t longest = 0, run = 0;
    for (char c : s) {
        run = c == '\t' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The opening lines of 200 nested blockquotes: one line per level, indented
// by the level, but never by more than the 127 tabs of the deepest list.
std::string quoteLines(int depth)
{
    std::string s;
    for (int d = 1; d <= depth; ++d)
        s += (d > 1 ? "\r\n" : "") + tabs(std::min(d, 127));
    return s;
}

// Built apart: deep blockquotes indent as deep lists do, so that a line
// never carries more than 127 tabs however deep the quotes are nested.
TEST(HtmlLayout, QuoteIndentationIsCappedAsListIndentationIs)
{
    const std::string quotes = repeated("<blockquote>", 200);
    const PageCase cases[] = {
        {"BreaksInDeepQuote", quotes + "x<br>y", quoteLines(200) + "x\r\n" + tabs(127) + "y"},
        {"ParagraphInDeepQuote", quotes + "<p>x", quoteLines(200) + "\r\n" + tabs(127) + "x"},
        {"PreInDeepQuote", quotes + "<pre>x</pre>", quoteLines(200) + "\r\n" + tabs(127) + "x\r\n"},
        {"ListInDeepQuote", quotes + "<ul><li>x", quoteLines(200) + "\r\n" + tabs(127) + "*x"},
        {"DeepQuoteInList", "<ul><li>x" + quotes + "y<br>z", "\t*x\r\ny\r\n" + tabs(127) + "z"},
    };
    for (const PageCase& c : cases) {
        const std::string text = pageText(c.page);
        // Compared whole, reported briefly: the texts are tens of KB of tabs.
        EXPECT_TRUE(text == c.text)
            << c.name << ": " << text.size() << " bytes, longest tab run " << longestTabRun(text)
            << "; expected " << c.text.size() << " bytes";
    }
}

// N nested quotes with N line breaks inside: the text grows with N, not N².
TEST(HtmlLayout, DeepQuoteWithManyBreaksStaysLinear)
{
    const int n = 3000;
    const std::string text = pageText(repeated("<blockquote>", n) + repeated("x<br>", n));
    EXPECT_LE(text.size(), static_cast<size_t>(2 * n * (127 + 3)));
}

struct OptionCase {
    uint32_t option;
    std::string lineEnd;
};

TEST(HtmlLineEnds, OptionBitsChooseTheLineEnd)
{
    const OptionCase cases[] = {
        {0, "\r\n"},
        {0x10, "\r"},
        {0x20, "\n"},
        {0x40, "\xE2\x80\xA8"},
        {0x80, "\xE2\x80\xA9"},
        {0x4000000, std::string("\0\r\n", 3)},
        {0x4000000 | 0x10, std::string("\0\r", 2)},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ("a" + c.lineEnd + "b" + c.lineEnd + "c", pageText("a<br>b\n<p>c", c.option));
    }
}

TEST(HtmlLineEnds, CompactDefinitionSeesCarriageReturnLineEnds)
{
    EXPECT_EQ("\rAB\tx\r", pageText("<dl compact><dt>AB<dd>x</dl>", 0x10));
}

TEST(HtmlReferences, AllNamesOfTheTableResolve)
{
    ASSERT_EQ(252, vyrhtml::kChrefCount);
    int rows = 0;
    std::string page, expected;
    for (const vyrhtml::CHARREFS* row = vyrhtml::theChrefs; row->name; ++row, ++rows) {
        page += std::string("[&") + row->name + ";]";
        expected += "[" + utf8(row->code) + "]";
    }
    EXPECT_EQ(252, rows);
    EXPECT_EQ(expected, pageText(page));
    EXPECT_EQ(std::string("nbsp"), vyrhtml::theChrefs[0].name);
    EXPECT_EQ(0x20, vyrhtml::theChrefs[0].code);
    EXPECT_EQ(std::string("euro"), vyrhtml::theChrefs[251].name);
}

TEST(HtmlReferences, NamesAreFoundOnlyAsTheTableSpellsThem)
{
    // Each name and a variant in other letter case: the variant stays text
    // unless the table has that spelling as well (Alpha and alpha).
    EXPECT_EQ("\xCE\x91\xCE\xB1 &ALPHA; &Amp; &EURO;",
              pageText("&Alpha;&alpha; &ALPHA; &Amp; &EURO;"));
}

} // namespace

// A ">" inside a quoted attribute value is part of the value: script in an
// onclick and JSON in a data attribute stay out of the text.
TEST(HtmlText, GreaterThanInAQuotedAttributeValueDoesNotEndTheTag)
{
    EXPECT_EQ("\r\nBefore link after.\r\n",
              pageText("<p>Before <a onclick=\"if (x > y) go('>')\" data-k='{\"a\":\">\"}' "
                       "href=\"#\">link</a> after.</p>"));
    // A quote that opens no value (not after "=") is an ordinary character.
    EXPECT_EQ("\r\nan\"x b", pageText("<p>an\"x <b class=a\"b>b</b>"));
    // A quote never closed is a stray one: the tag ends at the next ">",
    // and the rest of the page stays text.
    const std::string rest = pageText("<p>one <a href=\"x>two</a> three");
    EXPECT_NE(std::string::npos, rest.find("two")) << rest;
    EXPECT_NE(std::string::npos, rest.find("three")) << rest;
}

// References to 0x80..0x9F mean the windows-1252 characters of those bytes,
// as the HTML Standard reads them; its five undefined bytes stay controls.
TEST(HtmlText, ReferencesToC1ControlsAreWindows1252Characters)
{
    EXPECT_EQ("\r\n\xE2\x82\xAC \xE2\x80\x9C\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6 \xE2\x84\xA2 "
              "\xC5\xB8 \xE2\x82\xAC",
              pageText("<p>&#128; &#147;&#148; &#150; &#133; &#153; &#159; &#x80;"));
}
