/*
 * Checks how the pull parser reports faults in its input: thrown as a ZtError out of next(),
 * handed to an error callback, or queued until popError() fetches them. The parsing tests build a
 * Doc from a string, set features or a callback, open it and then pull events with next() or
 * trace(). The route can change the code: a mismatched HTML end tag is 513 for a callback and 134
 * when thrown.
 */
#include "XmlParserTest.h"

#include <gtest/gtest.h>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// By default the position of a thrown error is written into its message, while the line, column
// and URI fields stay at -1, -1 and empty.
TEST(ZtXmlParserErrors, ThrownWithPositionDescription)
{
    Doc d("<r>\n<e></f></r>");
    d.open("", "file:///data/in.xml");
    d.parser->next();
    d.parser->next();
    d.parser->next();
    try {
        d.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(134, e.getErrorCode());
        EXPECT_EQ("End tag 'f' does not match the start tag 'e'.\nEND_TAG, 'file:///data/in.xml', "
                  "Line 2, Col 7.",
                  utf8(e.getRawMessage()));
        EXPECT_EQ(-1, e.getLineNumber());
        EXPECT_EQ(-1, e.getColumnNumber());
        EXPECT_EQ("", utf8(e.getUri()));
        EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl", utf8(e.getSource()));
    }
    // The input is over for this parser: the next call ends the document,
    // reporting the elements still open.
    try {
        d.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(129, e.getErrorCode());
    }
}

TEST(ZtXmlParserErrors, ThrownWithoutPositionDescription)
{
    Doc d("<r>\n<e></f></r>");
    // This feature moves the position out of the message and into the line and column fields.
    d.parser->setFeature(ZtXmlParser::FEATURE_NO_POSITION_DESCRIPTION, true);
    d.open("", "file:///data/in.xml");
    try {
        // The fourth call throws; the bound only keeps the loop finite if no error comes.
        for (int i = 0; i < 5; ++i)
            d.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(134, e.getErrorCode());
        EXPECT_EQ("End tag 'f' does not match the start tag 'e'.", utf8(e.getRawMessage()));
        EXPECT_EQ(2, e.getLineNumber());
        EXPECT_EQ(7, e.getColumnNumber());
    }
}

TEST(ZtXmlParserErrors, CallbackLetsParsingGoOn)
{
    Doc xml("<r><e></f></r>");
    xml.recordErrors();
    xml.open();
    // The wrong end tag still closes e, so the end tag of r then matches as usual.
    EXPECT_EQ("S(r) S(e) E(e) E(r) END", trace(*xml.parser, false));
    ASSERT_EQ(std::vector<unsigned short>{134}, xml.codes());
    EXPECT_EQ(1, xml.errors[0].getLineNumber());
    // The column is that of the last character of the tag: 3 + 3 + 4 characters make 10. An error
    // given to a callback has its position in the fields and a bare message.
    EXPECT_EQ(10, xml.errors[0].getColumnNumber());
    EXPECT_EQ("End tag 'f' does not match the start tag 'e'.", utf8(xml.errors[0].getRawMessage()));

    // In HTML the same mismatch is a warning: the stray end tag becomes an
    // empty element of its own.
    Doc html("<html><b></i></b></html>");
    html.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    html.recordErrors();
    html.open();
    EXPECT_EQ("S(html) S(body) S(b) S(i/) E(i) E(b) E(body) E(html) END",
              trace(*html.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{513}, html.codes());
    // An end tag of an element further out closes the ones inside it.
    Doc outer("<html><b><i></b></html>");
    outer.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    outer.recordErrors();
    outer.open();
    EXPECT_EQ("S(html) S(body) S(b) S(i) E(i) E(b) E(body) E(html) END",
              trace(*outer.parser, false));
    // The one warning is for the end tag of b, which meets the open i. The end tag of html then
    // closes the implied body without a report.
    EXPECT_EQ(std::vector<unsigned short>{513}, outer.codes());
    // Without a callback the warning is thrown as its error twin.
    Doc thrown("<html><b></i></b></html>");
    thrown.parser->setParserType(ZtName(ZtNAME_html), ZtName(ZtNAME_html));
    thrown.open();
    try {
        trace(*thrown.parser, false);
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(134, e.getErrorCode());
    }
}

TEST(ZtXmlParserErrors, QueuedWarnings)
{
    Doc d("<r>&a;&b;</r>");
    d.parser->setFeature(ZtXmlParser::FEATURE_NO_EXTERNAL_ENTITIES, true);
    d.open();
    d.parser->next();
    // The cast gives write access to the parser's own maps, so entries added here are found when
    // next() reaches the references.
    ZtXmlParserImpl::EntityMaps& maps =
        const_cast<ZtXmlParserImpl::EntityMaps&>(d.parser->getEntityMaps());
    maps.externalGeneralEntities[ZtName(u("a"))] = u("a.xml");
    maps.externalGeneralEntities[ZtName(u("b"))] = u("b.xml");
    // The skipped references give no event, and their warnings are queued rather than thrown
    // although no callback is set.
    EXPECT_EQ("E(r) END", trace(*d.parser, false));
    ZtError e;
    ASSERT_TRUE(d.parser->popError(e));
    EXPECT_EQ(516, e.getErrorCode());
    EXPECT_NE(std::string::npos, utf8(e.getRawMessage()).find("a.xml"));
    // Warnings come out in document order, a before b, and popError() returns false once the queue
    // is empty.
    ASSERT_TRUE(d.parser->popError(e));
    EXPECT_NE(std::string::npos, utf8(e.getRawMessage()).find("b.xml"));
    EXPECT_FALSE(d.parser->popError(e));
}

TEST(ZtXmlParserErrors, Messages)
{
    EXPECT_EQ("XML parser error.", utf8(ZtXmlParserImpl::getErrorMessage(183, u("x"), u("y"))));
    EXPECT_EQ("XML parser error.", utf8(ZtXmlParserImpl::getErrorMessage(5, u("x"), u("y"))));
    EXPECT_EQ("End tag 'x' does not match the start tag 'y'.",
              utf8(ZtXmlParserImpl::getErrorMessage(513, u("x"), u("y"))));
    EXPECT_EQ("Reference to undefined entity: %p;",
              utf8(ZtXmlParserImpl::getErrorMessage(514, u("p"), u(""))));
    EXPECT_EQ("Unexpected character: >",
              utf8(ZtXmlParserImpl::getErrorMessage(897, u(">"), u(""))));
    EXPECT_EQ("Unexpected character '--' in comment",
              utf8(ZtXmlParserImpl::getErrorMessage(899, u(""), u(""))));
    EXPECT_EQ("Missing quotation character (\" or ').",
              utf8(ZtXmlParserImpl::getErrorMessage(174, u(""), u(""))));
    EXPECT_EQ("Invalid attribute value: a=\"b\"",
              utf8(ZtXmlParserImpl::getErrorMessage(187, u("a"), u("b"))));
    // An unknown code through throwError.
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    try {
        p->throwError(183, u("x"), u(""));
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(183, e.getErrorCode());
        // With no input set, the position description is just the event name, without URI, line or
        // column.
        EXPECT_EQ("XML parser error.\nSTART_DOCUMENT.", utf8(e.getRawMessage()));
    }
}

void rethrow(const ZtError& error, void* calls)
{
    // Counted before the throw, as nothing after it would run. The pointer is the one given to
    // setCallbackError() and must point to an int.
    ++*static_cast<int*>(calls);
    throw ZtError(error);
}

TEST(ZtXmlParserErrors, CallbackThatThrows)
{
    Doc d("<r><e></f></r>");
    int calls = 0;
    d.parser->setCallbackError(&rethrow, &calls);
    d.open();
    try {
        trace(*d.parser, false);
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(134, e.getErrorCode());
    }
    // The callback is still in place: the open elements are reported to it.
    EXPECT_THROW(d.parser->next(), ZtError);
    // One call was for the mismatched end tag, the other for the elements still open.
    EXPECT_EQ(2, calls);
}

} // namespace
