// The reader builds only the elements its handlers take: text, tabs,
// fields, notes, text boxes and parts must come out the same wherever the
// elements stand among properties, wrappers and foreign elements.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_DOCX_FIXTURES;

TEST(DocxStructure, ElementsWhereverTheyStand)
{
    const std::string body = "props and space\n"
                             "\ts\te\n"       // a tab below a run inside the tab stops counts
                             "F=\n9 after\n"  // a field over two paragraphs
                             "A\nB\nC\n\nD\n" // nested tables
                             "link sdt tag custom ins\n"
                             "inside! around\n"    // foreign elements in a text, round a run
                             "box: end\n"          // the text box follows the parts
                             "\n"                  // alternate content: its fallback's box
                             "keptgonea-b-c\nde\n" // deleted text, hyphens, break
                             "note\n"
                             "last\n";
    const std::string boxes = "boxed\nboxcell\nfallback\n";
    struct Case {
        uint32_t option;
        std::string expected;
    } cases[] = {
        {0, body + " the note\nhead\nfoot\n" + boxes},
        {0x40000, body + " the note\n<Header:head\n>\n<Footer:foot\n>\n" + boxes},
        {0x80000, body + " the note\n" + boxes},
    };
    for (const Case& c : cases) {
        Result r = extract("docx2016", kDir + "/structure.docx", textInfo("UTF-8", c.option));
        ASSERT_EQ(0, r.status) << c.option;
        EXPECT_EQ(c.expected, plain(r.bytes)) << c.option;
    }
}

} // namespace
