#include "XmlParserTest.h"

#include <gtest/gtest.h>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

const char* const kExample = "<?xml version=\"1.0\"?>\n<!--c--><?p d?><r><e/>t</r>";

TEST(ZtXmlParser, ExampleDocumentTokens)
{
    Doc d(kExample);
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    EXPECT_EQ(ZtXmlParser::START_DOCUMENT, p.getEventType());
    EXPECT_EQ(ZtXmlParser::IGNORABLE_WHITESPACE, p.nextToken());
    EXPECT_EQ("\n", utf8(p.getText()));
    EXPECT_TRUE(p.isWhitespace());
    EXPECT_EQ(ZtXmlParser::COMMENT, p.nextToken());
    EXPECT_EQ("c", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::PROCESSING_INSTRUCTION, p.nextToken());
    EXPECT_EQ("p", utf8(p.getTarget().toString()));
    EXPECT_EQ("d", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::START_TAG, p.nextToken());
    EXPECT_EQ("r", utf8(p.getName().toString()));
    EXPECT_EQ(1, p.getDepth());
    EXPECT_FALSE(p.isEmptyElementTag());
    EXPECT_EQ(ZtXmlParser::START_TAG, p.nextToken());
    EXPECT_EQ("e", utf8(p.getName().toString()));
    EXPECT_EQ(2, p.getDepth());
    EXPECT_TRUE(p.isEmptyElementTag());
    EXPECT_EQ(ZtXmlParser::END_TAG, p.nextToken());
    EXPECT_EQ("e", utf8(p.getName().toString()));
    EXPECT_EQ(2, p.getDepth());
    EXPECT_EQ(ZtXmlParser::TEXT, p.nextToken());
    EXPECT_EQ("t", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::END_TAG, p.nextToken());
    EXPECT_EQ(1, p.getDepth());
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, p.nextToken());
    EXPECT_EQ(0, p.getDepth());
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, p.nextToken());
    EXPECT_TRUE(p.hasXmlDecl());
}

TEST(ZtXmlParser, ExampleDocumentEvents)
{
    EXPECT_EQ("S(r) S(e/) E(e) T(t) E(r) END", traceOf(kExample));
}
} // namespace
