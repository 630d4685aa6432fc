/*
 * Exercises the static parsing functions of ZtParser with short literals, which u() turns into
 * UnicodeString and utf8() turns back for comparison. Most checks are table-driven: a row holds
 * the input, its options and the expected toString text, and a loop parses the row and streams the
 * input into any failure message. Because expectations are printed values, they depend on number
 * formatting and on the name ids that order members, as well as on the parsing itself. The tests
 * share no state and can run in any order.
 */
#include "ZtParser.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ZtNameTable.h"

using namespace ZtCommonNS;

namespace {

typedef ZtTokenizer T;

// Kind and unit are checked beside the printed text because the text alone is ambiguous: "12"
// prints the same as an integer and as the string left by PARSE_NO_NUMBER. A quoted and an
// unrecognised text are both strings and differ only in unit.
struct ParseCase {
    const char* text;
    int flags;
    ZtValue::ValueKind kind;
    ZtUnitType unit;
    const char* shown; // toString of the result
};

TEST(ZtParserParse, SingleValuesAndStrings)
{
    const auto I = ZtValue::KIND_INTEGER;
    const auto R = ZtValue::KIND_REAL;
    const auto S = ZtValue::KIND_STRING;
    // A number with a unit is real even when its digits are whole, as in 10pt. Six colour digits
    // fit an integer, while eight give a compound with alpha: 0x80 is 128, and 128/255 prints as
    // 0.501961. Outer blanks are dropped around a number but kept when the text stays a string.
    const ParseCase cases[] = {
        {"12", 0, I, ZtUNIT_NUMBER, "12"},
        {"  12  ", 0, I, ZtUNIT_NUMBER, "12"},
        {"-3", 0, I, ZtUNIT_NUMBER, "-3"},
        {"+4", 0, I, ZtUNIT_NUMBER, "4"},
        {"1.5", 0, R, ZtUNIT_NUMBER, "1.5"},
        {"10pt", 0, R, ZtUNIT_PT, "10pt"},
        {"50%", 0, R, ZtUNIT_PERCENT, "50%"},
        {"-2.5cm", 0, R, ZtUNIT_CM, "-2.5cm"},
        {"red", 0, ZtValue::KIND_NAME, ZtUNIT_NAME, "red"},
        {"'a b'", 0, S, ZtUNIT_QUOTED, "a b"},
        {"#FF0000", 0, I, ZtUNIT_COLOR, "#FF0000"},
        {"#ff000080", 0, ZtValue::KIND_COMPOUND, ZtUNIT_COLOR, "rgba(255,0,0,0.501961)"},
        // Texts that stay strings (unit 0, the text exactly as given).
        {"12 px", 0, S, ZtUNIT_NONE, "12 px"},
        {"1e5", 0, S, ZtUNIT_NONE, "1e5"},
        {"- 3", 0, S, ZtUNIT_NONE, "- 3"},
        {"", 0, S, ZtUNIT_NONE, ""},
        {" a b ", 0, S, ZtUNIT_NONE, " a b "},
        {";", 0, S, ZtUNIT_NONE, ";"},
        {"'open", 0, S, ZtUNIT_NONE, "'open"},
        {"url(x)", 0, S, ZtUNIT_NONE, "url(x)"},
        {"12", ZtParser::PARSE_NO_NUMBER, S, ZtUNIT_NONE, "12"},
        {"#fff", ZtParser::PARSE_NO_COLOR, S, ZtUNIT_NONE, "#fff"},
        {"#fff", ZtParser::PARSE_NO_NUMBER, I, ZtUNIT_COLOR, "#FFFFFF"},
        {"abc", ZtParser::PARSE_NO_NUMBER | ZtParser::PARSE_NO_COLOR, ZtValue::KIND_NAME, ZtUNIT_NAME, "abc"},
    };
    for (const ParseCase& c : cases) {
        ZtValue v = ZtParser::parse(u(c.text), c.flags, T::TOKENIZER_GENERIC);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(c.kind, v.getKind()) << c.text;
        EXPECT_EQ(c.unit, v.getUnit()) << c.text;
        EXPECT_EQ(c.shown, utf8(v.toString())) << c.text;
    }
    // The readers of numeric attributes take the integer of the result.
    EXPECT_EQ(12, ZtParser::parse(u("12"), T::TOKENIZER_GENERIC).getIntegerValue());
    // A real is rounded, not truncated, and the half goes up: 2.5 reads as 3.
    EXPECT_EQ(3, ZtParser::parse(u("2.5"), T::TOKENIZER_GENERIC).getIntegerValue());
    // Text that is no number also reads as 0, so a caller that must tell it from a real "0" has to
    // look at the kind.
    EXPECT_EQ(0, ZtParser::parse(u("n/a"), T::TOKENIZER_GENERIC).getIntegerValue());
    // A bogus UnicodeString is a state distinct from the empty one, and parsing it must still give
    // a string value.
    UnicodeString bogus;
    bogus.setToBogus();
    EXPECT_TRUE(ZtParser::parse(bogus, T::TOKENIZER_GENERIC).isString());
}

// Numbers and colours stay strings here, while names and quoted strings are still recognised, so
// the unit still tells "q" in quotes from plain text.
TEST(ZtParserParse, NonNumeric)
{
    ZtValue n = ZtParser::parseNonNumeric(u("12"), T::TOKENIZER_GENERIC);
    EXPECT_TRUE(n.isString());
    EXPECT_EQ("12", utf8(n.toString()));
    EXPECT_TRUE(ZtParser::parseNonNumeric(u("abc"), T::TOKENIZER_GENERIC).isName());
    EXPECT_EQ(ZtUNIT_QUOTED, ZtParser::parseNonNumeric(u("\"q\""), T::TOKENIZER_GENERIC).getUnit());
    EXPECT_TRUE(ZtParser::parseNonNumeric(u("-x"), T::TOKENIZER_GENERIC).isString());
    EXPECT_TRUE(ZtParser::parseNonNumeric(u("#fff"), T::TOKENIZER_GENERIC).isString());
}

struct AttributeCase {
    const char* text;
    int flags;
    bool result;
    const char* pairs; // name=value;... in name id order
};

// An empty map gives "". Values are copied unescaped, so the first semicolon in
// "href=a&amp;b;title=t;" belongs to the value and the second ends the pair.
std::string pairsOf(const std::map<ZtName, UnicodeString>& attributes)
{
    std::string out;
    for (const auto& entry : attributes)
        out += utf8(entry.first.toString()) + "=" + utf8(entry.second) + ";";
    return out;
}

TEST(ZtParserAttributes, Lists)
{
    // Strict parsing fails on a repeat, a bare name or an unquoted value, and leaves no pairs
    // behind. ATTRIBUTES_ALLOW_REPEATED keeps the first value of a repeated name;
    // ATTRIBUTES_LENIENT skips the malformed piece and keeps the well-formed pairs. Entities are
    // not decoded.
    const AttributeCase cases[] = {
        {"href=\"a b\"title='x\"y'", 0, true, "href=a b;title=x\"y;"},
        {" href = 'v' ", 0, true, "href=v;"},
        {"", 0, true, ""},
        {" \t\n", 0, true, ""},
        {"href='1' href='2'", 0, false, ""},
        {"href='1' href='2'", ZtParser::ATTRIBUTES_ALLOW_REPEATED, true, "href=1;"},
        {"bare href='1'", 0, false, ""},
        {"bare href='1'", ZtParser::ATTRIBUTES_LENIENT, true, "href=1;"},
        {"href=1 title='t'", ZtParser::ATTRIBUTES_LENIENT, true, "title=t;"},
        {"href=1", 0, false, ""},
        {"href='unterminated", 0, false, ""},
        {"title='t' href='unterminated", ZtParser::ATTRIBUTES_LENIENT, true, "title=t;"},
        {"title='t' href='a&amp;b'", 0, true, "href=a&amp;b;title=t;"},
        {"\xF0\x9F\x98\x80 title='t'", ZtParser::ATTRIBUTES_LENIENT, true, "title=t;"},
    };
    for (const AttributeCase& c : cases) {
        std::map<ZtName, UnicodeString> attributes;
        // The leftover entry appears in no expected text, so each row also proves that the map is
        // cleared, on failure and on empty input too.
        attributes[ZtName(u("stale"))] = u("x");
        EXPECT_EQ(c.result, ZtParser::parseAttributes(u(c.text), attributes, c.flags)) << c.text;
        EXPECT_EQ(c.pairs, pairsOf(attributes)) << c.text;
    }
}

// ---- View, destination and fragment parameters ------------------------------

std::string members(const ZtValue& v)
{
    return utf8(v.toString());
}

struct ViewCase {
    const char* text;
    // When true, "doc.pdf" gives an empty result instead of the page 1 default, and so does a
    // fragment that names a destination.
    bool fragmentRequired;
    const char* expected; // toString of the result
};

// Bare lengths are points, so 1in becomes 72pt. A page range never ends before it starts: 5-2
// gives last-page 5. A named destination drops page and view, javascript takes the whole rest of
// the text including '&', and an empty parameter ends the parse, so the zoom after "&&" is lost.
TEST(ZtParserView, PdfOpenParameters)
{
    // Members print in name id order: bottom 365, height 740, javascript
    // 855, last-page 891, left 910, nameddest 1069, page 1167, top 1506,
    // uri 1536, view 1552, width 1569, zoom 1641.
    const ViewCase cases[] = {
        {"doc.pdf#page=3&zoom=150,10,20", false,
         "{last-page: 3; left: 10pt; page: 3; top: 20pt; uri: doc.pdf; view: xyz; zoom: 150}"},
        {"d#page=2-5", false, "{last-page: 5; page: 2; uri: d; view: xyz}"},
        {"d#page=5-2", false, "{last-page: 5; page: 5; uri: d; view: xyz}"},
        {"d#page=0", false, "{page: 1; uri: d; view: xyz}"},
        {"d#view=FitH,100", false, "{page: 1; top: 100pt; uri: d; view: fith}"},
        {"d#view=FitH", false, "{page: 1; top: 0pt; uri: d; view: fith}"},
        {"d#view=fitbv,1in", false, "{left: 72pt; page: 1; uri: d; view: fitbv}"},
        {"d#view=FitR,1,2,3,4", false, "{page: 1; uri: d; view: xyz}"},
        {"d#viewrect=0,0,100,200", false,
         "{height: 200pt; left: 0pt; page: 1; top: 0pt; uri: d; view: viewrect; width: 100pt}"},
        {"d#viewrect=0,0,100", false, "{page: 1; uri: d; view: xyz}"},
        {"d#zoom=0", false, "{page: 1; uri: d; view: xyz; zoom: 0}"},
        {"d#zoom=150%", false, "{page: 1; uri: d; view: xyz; zoom: 1.5}"},
        {"d#nameddest=chapter1&page=4", false, "{nameddest: chapter1; uri: d}"},
        {"d#nameddest=chapter1&page=4", true, ""},
        {"d#javascript=a();b=1&c", false, "{javascript: a();b=1&c; page: 1; uri: d; view: xyz}"},
        {"d#foo=a,b&page=4", false, "{page: 1; uri: d; view: xyz; foo: a}"},
        {"d#page=2&&zoom=50", false, "{last-page: 2; page: 2; uri: d; view: xyz}"},
        {"d#PAGE=7", true, "{last-page: 7; page: 7; uri: d; view: xyz}"},
        {"#page=2", false, ""},
        {"doc.pdf", false, "{page: 1; uri: doc.pdf; view: xyz}"},
        {"doc.pdf", true, ""},
    };
    for (const ViewCase& c : cases)
        EXPECT_EQ(c.expected, members(ZtParser::parsePDFOpenParameters(u(c.text), c.fragmentRequired))) << c.text;

    // Printed text hides the kind, so the members whose kind matters are fetched and checked
    // directly.
    ZtValue zoom = ZtParser::parsePDFOpenParameters(u("d#zoom=0"), false).getNamedItem(ZtName(ZtNAME_zoom));
    EXPECT_TRUE(zoom.isInteger());
    ZtValue page = ZtParser::parsePDFOpenParameters(u("d#page=3"), false).getNamedItem(ZtName(ZtNAME_page));
    EXPECT_TRUE(page.isInteger());
    ZtValue nameddest =
        ZtParser::parsePDFOpenParameters(u("d#nameddest=x"), false).getNamedItem(ZtName(ZtNAME_nameddest));
    EXPECT_TRUE(nameddest.isName());
}

TEST(ZtParserView, XlinkAndInternalDestinations)
{
    EXPECT_EQ("{nameddest: chapter1}", members(ZtParser::parseXlinkHref(u("#chapter1"))));
    // A fragment without a document is accepted here and gives no uri, whereas
    // parsePDFOpenParameters returns an empty result for the same text.
    EXPECT_EQ("{last-page: 2; page: 2; view: xyz}", members(ZtParser::parseXlinkHref(u("#page=2"))));
    EXPECT_EQ("{page: 1; uri: a.xml; view: xyz}", members(ZtParser::parseXlinkHref(u("a.xml#12"))));
    EXPECT_EQ("{page: 1; uri: a.xml; view: xyz}", members(ZtParser::parseXlinkHref(u("a.xml"))));
    EXPECT_TRUE(ZtParser::parseXlinkHref(u("")).isNull());

    ZtValue twelve = ZtParser::parseInternalDestination(u("12"), 1);
    // The member with name id 0 prints as "." and holds the destination value itself, beside the
    // page derived from it.
    EXPECT_EQ("{.: 12; page: 12}", members(twelve));
    EXPECT_EQ(12, twelve.getNamedItem(ZtName(0)).getIntegerValue());
    EXPECT_EQ("{nameddest: intro}", members(ZtParser::parseInternalDestination(u(" intro "), 1)));
    EXPECT_EQ("{.: 12; page: 12; view: xyz; zoom: 50}",
              members(ZtParser::parseInternalDestination(u("12#zoom=50"), 1)));
    // The second argument supplies the page, 9, as the text has no page number of its own.
    EXPECT_EQ("{nameddest: a; page: 9}", members(ZtParser::parseInternalDestination(u("a#x=&y"), 9)));
    EXPECT_TRUE(ZtParser::parseInternalDestination(u(""), 1).isNull());
    // With the third argument true, '#' is part of the name and no fragment is split off.
    EXPECT_EQ("{nameddest: a#b}", members(ZtParser::parseInternalDestination(u("a#b"), 1, true)));
    // Only a whole number counts as a page, so 1.5 is kept as a named destination.
    EXPECT_EQ("{.: 1.5; nameddest: 1.5}", members(ZtParser::parseInternalDestination(u("1.5"), 1)));
}

TEST(ZtParserView, DestinationTypes)
{
    // A type without usable parameters prints as a plain name; otherwise it becomes a compound
    // with the type under ".". Lengths need a unit, so "fith 72" loses its 72. Parameters are
    // positional: fitr takes left, bottom, right, top, and an unreadable one leaves its slot unset
    // without shifting the rest. A zoom of 0 is left out, and unknown text falls back to xyz-top.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"FitH 72pt", "{.: fith; top: 72pt}"},
        {"fith 72", "fith"},
        {"xyz-top 72pt", "xyz-top"},
        {"xyz-top 150% 72pt", "{.: xyz-top; top: 72pt; zoom: 150}"},
        {"xyz 2", "{.: xyz; zoom: 2}"},
        {"200%", "{.: xyz-top; zoom: 200}"},
        {"0", "xyz-top"},
        {"nonsense", "xyz-top"},
        {"", "xyz-top"},
        {"fit", "fit"},
        {"fitr 1in 2in 3in 4cm", "{.: fitr; bottom: 2in; left: 1in; right: 3in; top: 4cm}"},
        {"fitr 1in x 3in", "{.: fitr; left: 1in; right: 3in}"},
        {"xyz-left-top 0 1pt 2pt", "{.: xyz-left-top; left: 1pt; top: 2pt}"},
        {"xyz-left 100% 5mm", "{.: xyz-left; left: 5mm; zoom: 100}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, members(ZtParser::parseDestinationType(u(c.text)))) << c.text;
    EXPECT_TRUE(ZtParser::parseDestinationType(u("fit")).isName());
}

TEST(ZtParserView, ExcelAndUriFragments)
{
    // sheet 1350 orders after chart 418.
    EXPECT_EQ("{chart: 0; sheet: 2}", members(ZtParser::parseExcelOpenParameters(u("b.xls#Sheet=2&chart=0"))));
    // A negative sheet is rejected, and with no other parameter left the result is null, while
    // chart=0 above is accepted.
    EXPECT_TRUE(ZtParser::parseExcelOpenParameters(u("#sheet=-1")).isNull());
    EXPECT_TRUE(ZtParser::parseExcelOpenParameters(u("b.xls")).isNull());
    EXPECT_TRUE(ZtParser::parseExcelOpenParameters(u("#other=1")).isNull());

    // With true, keys are lower-cased after percent-decoding: K%20Y becomes "k y". Values are
    // decoded but keep their case, so v%41 becomes "vA".
    ZtValue fragment = ZtParser::parseUriFragmentParameters(u("a#K%20Y=v%41"), true);
    EXPECT_EQ("a", utf8(fragment.getNamedItem(ZtName(0)).toString()));
    EXPECT_EQ("vA", utf8(fragment.getNamedItem(ZtName(u("k y"))).toString()));
    // The two entries are the part before '#', stored under name id 0, and the one parameter.
    EXPECT_EQ(2, fragment.getNamedValueMap()->getCount());

    // With false, Key and key stay separate entries, and the last value of a repeated key wins,
    // unlike repeated attributes, where the first does.
    ZtValue kept = ZtParser::parseUriFragmentParameters(u("#Key=1&key=2&Key=3& =x"), false);
    EXPECT_EQ("3", utf8(kept.getNamedItem(ZtName(u("Key"))).toString()));
    EXPECT_EQ("2", utf8(kept.getNamedItem(ZtName(u("key"))).toString()));
    EXPECT_TRUE(kept.getNamedItem(ZtName(0)).isNull());

    // Without a '#' the input comes back as a plain string, not a compound, so callers must check
    // the kind before asking for members.
    ZtValue whole = ZtParser::parseUriFragmentParameters(u("plain text"), true);
    EXPECT_TRUE(whole.isString());
    EXPECT_EQ("plain text", utf8(whole.toString()));
}

} // namespace
