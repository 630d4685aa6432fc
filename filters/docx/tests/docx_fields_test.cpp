// Field instructions of docx documents, through the text entry: what each
// instruction adds beside its result.
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

const std::string kDir = QF_DOCX_FIXTURES;

TEST(DocxFields, InstructionsAndResults)
{
    Result r = extract("docx2016", kDir + "/fields.docx", textInfo());
    ASSERT_EQ(0, r.status);
    std::string text = plain(r.bytes);
    const char* lines[] = {
        "a\tb\n",         // run, tab, run
        "P=7\n",          // PAGE shows only its result
        "E=AB\n",         // EQ \o(A,B) without a result renders its arguments
        "M=Click here\n", // MACROBUTTON shows its display text
        "S= 183 \n",      // SYMBOL with a font switch shows its code
        "D=2020-01-01\n", // DATE shows only its result
        "x\n",            // tab stops of the paragraph properties are no tabs
        "keptgone\n",     // deleted text is written by default
        "fallback\n",     // of an alternate content only the fallback
    };
    std::string expected;
    for (const char* l : lines)
        expected += l;
    EXPECT_EQ(expected, text);
}

TEST(DocxFields, DeletedTextDroppedWithOption1)
{
    Result r = extract("docx2016", kDir + "/fields.docx", textInfo("UTF-8", 0, 0x2000));
    ASSERT_EQ(0, r.status);
    std::string text = plain(r.bytes);
    EXPECT_NE(std::string::npos, text.find("\nkept\n"));
    EXPECT_EQ(std::string::npos, text.find("gone"));
    EXPECT_EQ(std::string::npos, text.find("choice"));
}

} // namespace
