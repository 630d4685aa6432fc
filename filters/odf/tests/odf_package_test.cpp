// What the three filters make of packages built here: line breaks and tabs
// and blanks inside paragraphs, and the paragraphs of one cell.
#include "OdfTestPackage.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xmltest;
using qftest::textInfo;

namespace {

Result run(const std::string& kind, const std::string& bytes, TEXTINFO_V5 ti = textInfo())
{
    qftest::TempDir dir;
    return extract(kind, dir.write("in." + kind, bytes), ti);
}

TEST(OdfBreaks, LineBreaksEndALineAndTabsWriteATab)
{
    // A line break in a cell is a line feed of the cell's text, which the
    // quoted cell holds as a blank, as the workbook filters do.
    const std::vector<std::string> paragraphs = {
        "<text:p>first line<text:line-break/>second line</text:p>",
        "<text:p>a<text:tab/>b<text:span>c<text:line-break/></text:span>d</text:p>"};
    const struct {
        const char* kind;
        const char* expected;
    } cases[] = {
        {"odt", "first line\nsecond line\na\tbc\nd\n"},
        {"odp", "first line\nsecond line\na\tbc\nd\n"},
        {"ods", "S\n\"first line second line\",\"a\tbc d\""},
    };
    for (const auto& c : cases) {
        Result r = run(c.kind, odftest::package(c.kind, odftest::body(c.kind, paragraphs)));
        ASSERT_EQ(0, r.status) << c.kind;
        EXPECT_EQ(c.expected, plain(r.bytes)) << c.kind;
    }
    // The line break reaches the output as the line end the caller chose.
    Result cr = run("odt", odftest::package("odt", odftest::body("odt", paragraphs)),
                    textInfo("UTF-8", 0x10));
    EXPECT_EQ("first line\rsecond line\ra\tbc\rd\r", qftest::withoutUtf8Bom(cr.bytes));
}

TEST(OdsLayout, TheParagraphsOfACellAreOneQuotedText)
{
    // A cell of two paragraphs is one text of two lines, quoted once: a
    // reader of separated values sees one field.
    const std::vector<std::string> cells = {"<text:p>line1</text:p><text:p>line2</text:p>",
                                            "<text:p>x</text:p>", "<text:p/><text:p>y</text:p>"};
    Result r = run("ods", odftest::package("ods", odftest::body("ods", cells)));
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("S\n\"line1 line2\",\"x\",\" y\"", plain(r.bytes));
    Result bare = run("ods", odftest::package("ods", odftest::body("ods", cells)),
                      textInfo("UTF-8", 0x1000000));
    ASSERT_EQ(0, bare.status);
    EXPECT_EQ("S\nline1 line2,x, y", plain(bare.bytes));
}

TEST(OdfBlanks, EverySpaceElementGivesItsBlanksWhereverItStands)
{
    // Office suites write a space element after every field, so the blank
    // between a field's text and the next word depends on it as much as
    // one between two words does. A count asks for that many blanks.
    const std::vector<std::string> paragraphs = {
        "<text:p>alpha<text:s/>beta</text:p>",
        "<text:p>title is <text:title>Quasar</text:title><text:s/>ok</text:p>",
        "<text:p>see Figure <text:sequence>1</text:sequence><text:s/>for</text:p>",
        "<text:p>page <text:page-number>1</text:page-number><text:s/>of<text:s/>"
        "<text:page-count>3</text:page-count></text:p>",
        "<text:p><text:span>a</text:span><text:s text:c=\"3\"/><text:span>b</text:span></text:p>",
        "<text:p><text:s text:c=\"2\"/>lead<text:span><text:s/></text:span>x</text:p>"};
    const struct {
        const char* kind;
        const char* expected;
    } cases[] = {
        {"odt", "alpha beta\ntitle is Quasar ok\nsee Figure 1 for\npage 1 of 3\na   b\n  lead x\n"},
        {"odp", "alpha beta\ntitle is Quasar ok\nsee Figure 1 for\npage 1 of 3\na   b\n  lead x\n"},
        {"ods", "S\n\"alpha beta\",\"title is Quasar ok\",\"see Figure 1 for\",\"page 1 of 3\","
                "\"a   b\",\"  lead x\""},
    };
    for (const auto& c : cases) {
        Result r = run(c.kind, odftest::package(c.kind, odftest::body(c.kind, paragraphs)));
        ASSERT_EQ(0, r.status) << c.kind;
        EXPECT_EQ(c.expected, plain(r.bytes)) << c.kind;
    }
    // A count that is no number is one blank; one of billions is cut to a
    // bounded run, not gigabytes of blanks.
    Result odd = run(
        "odt",
        odftest::package(
            "odt", odftest::body("odt", {"<text:p>a<text:s text:c=\"many\"/>b</text:p>",
                                         "<text:p>x<text:s text:c=\"4000000000\"/>y</text:p>"})));
    ASSERT_EQ(0, odd.status);
    const std::string text = plain(odd.bytes);
    EXPECT_EQ("a b\nx", text.substr(0, 5));
    EXPECT_LT(text.size(), 100000u);
    EXPECT_EQ("y\n", text.substr(text.size() - 2));
}

} // namespace

namespace {

// Space elements, tabs and line breaks in every place a paragraph's reader
// meets them: after text and after closed spans, first and last, in a
// comment's paragraph (a line of its own, nested in the line around it),
// in a footnote's and a text box's paragraphs (part of the line around
// them only).
TEST(OdfBlanks, BreakElementsReadTheSameInOwnAndNestedLines)
{
    const std::vector<std::string> paragraphs = {
        "<text:p><text:s/>a<text:s text:c=\"2\"/>b<office:annotation><dc:creator>Ann</dc:creator>"
        "<text:p>r<text:s/>s<text:tab/>t</text:p></office:annotation><text:span>c</text:span>"
        "<text:s/><text:line-break/>d<text:tab/></text:p>",
        "<text:p>n<text:note><text:note-citation>1</text:note-citation><text:note-body>"
        "<text:p>f<text:s text:c=\"3\"/>g</text:p></text:note-body></text:note>"
        "<text:s text:c=\"4\"/>h</text:p>",
        "<text:p>x<draw:frame><draw:text-box><text:p>i<text:tab/>j<text:span><text:s/>"
        "</text:span></text:p></draw:text-box></draw:frame><text:span/><text:s/>y</text:p>"};
    Result r = run("odt", odftest::package("odt", odftest::body("odt", paragraphs)));
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(" a  b Ann r s\tt c \nd\t\n"
              "r s\tt\n"
              "n1 f   g    h\n"
              "x i\tj  y\n",
              plain(r.bytes));
}

} // namespace
