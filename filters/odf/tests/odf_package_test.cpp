// What the three filters make of packages built here: line breaks and tabs
// inside paragraphs, and the paragraphs of one cell.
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

} // namespace
