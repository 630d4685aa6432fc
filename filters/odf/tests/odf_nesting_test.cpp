// Paragraphs nested in paragraphs (comments in comments, frames in frames,
// tables in frames in table cells), in all three filters: a paragraph's text
// takes in the paragraphs nested in it down to three levels of those that
// have lines of their own, so that the output grows with the document and
// not with the square of its depth.
#include "OdfTestPackage.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

// depth paragraphs L1 .. Ln, each but the last holding the next between
// open and close.
std::string nest(int depth, const std::string& open, const std::string& close)
{
    std::string xml;
    for (int i = 1; i < depth; ++i)
        xml += "<text:p>L" + std::to_string(i) + open;
    xml += "<text:p>L" + std::to_string(depth) + "</text:p>";
    for (int i = 1; i < depth; ++i)
        xml += close + "</text:p>";
    return xml;
}

const std::string kComment = "<office:annotation><dc:creator>c</dc:creator>";
const std::string kCommentEnd = "</office:annotation>";
const std::string kFrame = "<draw:frame><draw:text-box>";
const std::string kFrameEnd = "</draw:text-box></draw:frame>";
const std::string kTableInFrame = kFrame + "<table:table><table:table-row><table:table-cell>";
const std::string kTableInFrameEnd =
    "</table:table-cell></table:table-row></table:table>" + kFrameEnd;

enum Shape { Comments, Frames, TablesInFrames };

struct Case {
    const char* kind;
    Shape shape;
    // The text of six paragraphs, L1 to L6, each nested in the one before.
    const char* sixDeep;
};

// The package of kind (odt, ods or odp) with the nest of the given shape
// and depth: in the body of a text, in one cell of a sheet, on a slide.
std::string package(const Case& c, int depth)
{
    std::string paragraphs = c.shape == Comments ? nest(depth, kComment, kCommentEnd)
                             : c.shape == Frames ? nest(depth, kFrame, kFrameEnd)
                                                 : nest(depth, kTableInFrame, kTableInFrameEnd);
    return odftest::package(c.kind, odftest::body(c.kind, {paragraphs}));
}

Result run(const Case& c, int depth)
{
    qftest::TempDir dir;
    std::string path = dir.write(std::string("nested.") + c.kind, package(c, depth));
    return extract(c.kind, path, textInfo());
}

// Paragraphs in a text box have no line of their own in a text, so a
// nest of frames stays one line; every other paragraph has a line (or
// joins the row) and takes in the next three levels.
const Case kCases[] = {
    {"odt", Comments,
     "L1 c L2 c L3 c L4 c\n"
     "L2 c L3 c L4 c L5 c\n"
     "L3 c L4 c L5 c L6\n"
     "L4 c L5 c L6\n"
     "L5 c L6\n"
     "L6\n"},
    {"odt", Frames, "L1 L2 L3 L4 L5 L6\n"},
    {"odt", TablesInFrames, "L1 L2 L3 L4\nL2 L3 L4 L5\nL3 L4 L5 L6\nL4 L5 L6\nL5 L6\nL6\n"},
    {"ods", Frames, "S\n\"L1L2L3L4 L2L3L4L5 L3L4L5L6 L4L5L6 L5L6 L6\""},
    {"odp", Frames, "L1L2L3L4\nL2L3L4L5\nL3L4L5L6\nL4L5L6\nL5L6\nL6\n"},
};

TEST(OdfNesting, TextsNestedPastThreeLevelsAreLeftToTheirOwnLines)
{
    for (const Case& c : kCases) {
        Result r = run(c, 6);
        ASSERT_EQ(0, r.status) << c.kind << c.shape;
        EXPECT_EQ(c.sixDeep, plain(r.bytes)) << c.kind << c.shape;
    }
}

TEST(OdfNesting, OutputGrowsWithTheDepthNotWithItsSquare)
{
    // Collected into every paragraph around it, each text would be written
    // once per level above it: twice the depth, four times the output.
    for (const Case& c : kCases) {
        Result small = run(c, 500);
        Result large = run(c, 1000);
        ASSERT_EQ(0, small.status) << c.kind << c.shape;
        ASSERT_EQ(0, large.status) << c.kind << c.shape;
        EXPECT_LT(large.bytes.size(), 2.1 * small.bytes.size()) << c.kind << c.shape;
        // At most four copies of each level's few characters.
        EXPECT_LT(large.bytes.size(), 40u * 1000) << c.kind << c.shape;
    }
}

} // namespace
