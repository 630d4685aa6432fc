// What one input may make the parser hold: the attributes of the open
// elements, the names it adds to the process, the white space of a value.
#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

std::string attributes(int count, const std::string& prefix = "a")
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += " " + prefix + std::to_string(i) + "=\"1\"";
    return s;
}

// Moves to the next START_TAG or TEXT; the event found.
ZtXmlParser::EventType nextContent(ZtXmlParserImpl& p)
{
    for (;;) {
        ZtXmlParser::EventType t = p.next();
        if (t == ZtXmlParser::START_TAG || t == ZtXmlParser::TEXT || t == ZtXmlParser::END_DOCUMENT)
            return t;
    }
}

// The open elements keep 32,768 attributes together; those past are read
// and left out, and the room comes back as elements close. A namespace
// declaration past the room still binds.
TEST(ZtXmlParserBudget, AttributesPastTheOpenElementsRoomAreLeftOut)
{
    const std::string doc = "<doc><r" + attributes(35000) +
                            " xmlns:p=\"urn:p\" b=\"2\"><p:c/>text</r><s" + attributes(20000) +
                            "><t" + attributes(20000) + "/></s><u" + attributes(20000) +
                            "/>after</doc>";
    Doc d(doc);
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // doc
    EXPECT_FALSE(p.isMarkupCut());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // r
    EXPECT_EQ(32768, p.getAttributeCount());
    EXPECT_EQ("a32767", utf8(p.getAttributeName(32767).toString()));
    EXPECT_TRUE(p.getAttributeValue(ZtName(), ZtName(UnicodeString(u"b"))).isBogus());
    EXPECT_TRUE(p.isMarkupCut());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // p:c
    EXPECT_EQ("urn:p", utf8(p.getNamespace().toString()));
    ASSERT_EQ(ZtXmlParser::TEXT, nextContent(p));
    EXPECT_EQ("text", utf8(p.getText()));
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // s
    EXPECT_EQ(20000, p.getAttributeCount());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // t, below s
    EXPECT_EQ(12768, p.getAttributeCount());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // u, s closed
    EXPECT_EQ(20000, p.getAttributeCount());
    ASSERT_EQ(ZtXmlParser::TEXT, nextContent(p));
    EXPECT_EQ("after", utf8(p.getText()));
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, nextContent(p));

    // A new input has the whole room and no cut.
    std::istringstream again("<r" + attributes(100) + "/>");
    p.setInput(again, UnicodeString(), UnicodeString());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p));
    EXPECT_EQ(100, p.getAttributeCount());
    EXPECT_FALSE(p.isMarkupCut());
}

// An input adds at most 65,536 names to the process (builtin names do not
// count). Past that a new name is not kept: its attribute is left out and
// its element reads as one nameless element; names met before stay, and
// the text goes on.
TEST(ZtXmlParserBudget, NamesPastTheBudgetAreNotKept)
{
    std::string doc = "<doc xmlns:w=\"urn:w\">";
    for (int i = 0; i < 70000; ++i)
        doc += "<n" + std::to_string(i) + " a=\"1\" b" + std::to_string(i) + "=\"2\"/>";
    doc += "<w:p w:a=\"3\" xmlns:q70000=\"urn:q70000\" q70000:v=\"4\"><q70000:p/>after</w:p>"
           "<n5 b5=\"5\"/></doc>";
    Doc d(doc);
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // doc
    int kept = 0, lacking = 0;
    std::string firstUnkept;
    for (int i = 0; i < 70000; ++i) {
        ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p));
        const std::string name = utf8(p.getName().toString());
        if (name == "n" + std::to_string(i)) {
            // Every name kept comes before the first one refused.
            ASSERT_TRUE(firstUnkept.empty()) << name;
            ++kept;
            // Where the budget ran out between the two names, the
            // attribute's is the one refused.
            if (p.getAttributeCount() == 1) {
                ++lacking;
                continue;
            }
            ASSERT_EQ(2, p.getAttributeCount()) << name;
            EXPECT_EQ("b" + std::to_string(i), utf8(p.getAttributeName(1).toString()));
        } else {
            if (firstUnkept.empty())
                firstUnkept = name;
            // The name "a" (builtin) stays.
            ASSERT_EQ(1, p.getAttributeCount()) << i;
            EXPECT_EQ("a", utf8(p.getAttributeName(0).toString()));
        }
    }
    // Each element adds two names, after the few of the document element.
    EXPECT_GE(kept, 32760);
    EXPECT_LE(kept, 32768);
    EXPECT_LE(lacking, 1);
    EXPECT_EQ("#unkept-name", firstUnkept);
    EXPECT_TRUE(p.isMarkupCut());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // w:p
    EXPECT_EQ("p", utf8(p.getName().toString()));
    EXPECT_EQ("urn:w", utf8(p.getNamespace().toString()));
    ASSERT_EQ(1, p.getAttributeCount());
    EXPECT_EQ("3", utf8(p.getAttributeValue(0)));
    // A prefix past the budget still resolves where its declaration is.
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // q70000:p
    EXPECT_EQ("p", utf8(p.getName().toString()));
    ASSERT_EQ(ZtXmlParser::TEXT, nextContent(p));
    EXPECT_EQ("after", utf8(p.getText()));
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p)); // n5, kept
    EXPECT_EQ("n5", utf8(p.getName().toString()));
    ASSERT_EQ(1, p.getAttributeCount());
    EXPECT_EQ(ZtXmlParser::END_DOCUMENT, nextContent(p));

    // The budget is the input's: the next one keeps its names again.
    std::istringstream again("<m69999 b69999=\"1\"/>");
    p.setInput(again, UnicodeString(), UnicodeString());
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p));
    EXPECT_EQ("m69999", utf8(p.getName().toString()));
    EXPECT_EQ(1, p.getAttributeCount());
    EXPECT_FALSE(p.isMarkupCut());
}

// A name longer than what an input may add in all is not kept either.
TEST(ZtXmlParserBudget, ANameLongerThanTheBudgetIsNotKept)
{
    const std::string name((size_t(1) << 22) + 1, 'x');
    Doc d("<r><" + name + "/>after</r>");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p));
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(p));
    // (Compared, not printed: a failure would print megabytes.)
    EXPECT_TRUE(utf8(p.getName().toString()) == "#unkept-name");
    ASSERT_EQ(ZtXmlParser::TEXT, nextContent(p));
    EXPECT_EQ("after", utf8(p.getText()));
    EXPECT_TRUE(p.isMarkupCut());
}

// A value's run of white space past the threshold holds one character, not
// the threshold's worth: a value of many such runs (a hundred megabytes of
// them in one attribute, or thousands of attributes of one run) held
// a thousand blanks for each. The value reads the same.
TEST(ZtXmlParserBudget, LongRunsOfWhiteSpaceInAValueHoldOneCharacter)
{
    const struct {
        const char* label;
        std::string written;
        std::string value;
    } cases[] = {
        {"blanks", "x" + std::string(1025, ' ') + "y" + std::string(3000, ' ') + "z",
         "x" + std::string(1025, ' ') + "y" + std::string(3000, ' ') + "z"},
        {"tabs and line ends", "x\t" + std::string(1030, '\n') + "y",
         "x" + std::string(1031, ' ') + "y"},
        {"references", "&amp;" + std::string(2000, ' ') + "&lt;\t" + std::string(1100, ' '),
         "&" + std::string(2000, ' ') + "< " + std::string(1100, ' ')},
        {"runs at the threshold", std::string(1024, ' ') + "y" + std::string(1025, ' '),
         std::string(1024, ' ') + "y" + std::string(1025, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Doc d("<r a=\"" + c.written + "\"/>");
        d.open();
        ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(*d.parser));
        EXPECT_EQ(c.value, utf8(d.parser->getAttributeValue(0)));
        std::vector<ZtTextRun> runs;
        ASSERT_TRUE(d.parser->getAttributeRuns(0, runs));
        size_t held = 0;
        for (const ZtTextRun& run : runs)
            held += static_cast<size_t>(run.head.length());
        // What is not white space, one character of each long run and the
        // runs under the threshold.
        EXPECT_LT(held, size_t(1040)) << held;
        if (std::string(c.label) != "runs at the threshold")
            EXPECT_LT(held, size_t(16)) << held;
    }

    // Many attributes of one run each: what each holds is a few characters.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += " a" + std::to_string(i) + "=\"" + std::string(1025, ' ') + "x\"";
    Doc d("<r" + many + "/>");
    d.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, nextContent(*d.parser));
    ASSERT_EQ(2000, d.parser->getAttributeCount());
    size_t held = 0;
    for (int i = 0; i < 2000; ++i) {
        std::vector<ZtTextRun> runs;
        ASSERT_TRUE(d.parser->getAttributeRuns(i, runs));
        for (const ZtTextRun& run : runs)
            held += static_cast<size_t>(run.head.length());
    }
    EXPECT_LT(held, size_t(2000 * 4));
    EXPECT_EQ(std::string(1025, ' ') + "x", utf8(d.parser->getAttributeValue(1999)));
}

// A reference cut short by a long run of white space meets the same
// character as where the run is held: the same report.
TEST(ZtXmlParserBudget, AReferenceCutShortBeforeALongRunIsTheSameError)
{
    std::vector<unsigned short> shortRun, longRun;
    for (size_t blanks : {size_t(10), size_t(1500)}) {
        Doc d("<r a=\"&amp" + std::string(blanks, ' ') + "x\"/>");
        (blanks == 10 ? shortRun : longRun) = traceRecorded(d).codes;
    }
    EXPECT_FALSE(shortRun.empty());
    EXPECT_EQ(shortRun, longRun);
}

// A comment or an instruction that next() folds away is read, not held: a
// package may inflate to hundreds of megabytes of one. nextToken still
// reports them whole.
TEST(ZtXmlParserBudget, FoldedCommentsAreNotHeld)
{
    const std::string big(4 << 20, 'c');
    const std::string doc = "<r>a<!--" + big + "-->b<?pi " + big + "?>c</r>";
    Doc d(doc);
    d.open();
    ASSERT_EQ(ZtXmlParser::START_TAG, d.parser->next());
    ASSERT_EQ(ZtXmlParser::TEXT, d.parser->next());
    EXPECT_EQ("abc", utf8(d.parser->getText()));
    EXPECT_LT(d.parser->getTextBuffer().capacity(), size_t(1) << 20);
    Doc tokens(doc);
    tokens.open();
    std::vector<size_t> lengths;
    for (ZtXmlParser::EventType t = tokens.parser->nextToken(); t != ZtXmlParser::END_DOCUMENT;
         t = tokens.parser->nextToken()) {
        if (t == ZtXmlParser::COMMENT || t == ZtXmlParser::PROCESSING_INSTRUCTION)
            lengths.push_back(static_cast<size_t>(tokens.parser->getText().length()));
    }
    EXPECT_EQ((std::vector<size_t>{big.size(), big.size()}), lengths);
}

// The length of the text of the first element, or -1 and the error's code
// when the input breaks.
std::pair<long, int> firstText(ZtXmlParserImpl& p)
{
    try {
        for (;;) {
            const ZtXmlParser::EventType t = p.next();
            if (t == ZtXmlParser::TEXT)
                return {p.getText().length(), 0};
            if (t == ZtXmlParser::END_DOCUMENT)
                return {0, 0};
        }
    } catch (const ZtError& e) {
        return {-1, e.getErrorCode()};
    }
}

// Parsers sharing an account expand within one budget, as if their inputs
// were one: three inputs of 3 Mi units each fit one budget of 5 Mi units
// apiece, two of them do not fit one together. The account counts a
// parser's inputs one after the other, and the characters read add to it.
TEST(ZtXmlParserBudget, ParsersSharingAnAccountShareOneBudget)
{
    std::string refs;
    for (int i = 0; i < 300; ++i)
        refs += "&b;";
    const std::string doc = "<!DOCTYPE r [<!ENTITY b '" + std::string(10000, 'x') +
                            "'><!ENTITY a '" + refs + "'>]><r>&a;</r>";
    const std::pair<long, int> whole{3000000, 0};
    const std::pair<long, int> refused{-1, 184};
    {
        // Each input its own budget.
        Doc first(doc), second(doc);
        first.open();
        second.open();
        EXPECT_EQ(whole, firstText(*first.parser));
        EXPECT_EQ(whole, firstText(*second.parser));
    }
    {
        auto account = std::make_shared<ZtXmlExpansionAccount>();
        Doc first(doc), second(doc);
        first.parser->shareExpansionAccount(account);
        second.parser->shareExpansionAccount(account);
        first.open();
        second.open();
        EXPECT_EQ(whole, firstText(*first.parser));
        EXPECT_EQ(refused, firstText(*second.parser));
        // The second reference is refused before its copies are read.
        EXPECT_GE(account->expanded, 3000000);
        EXPECT_LT(account->expanded, 3010000);
    }
    {
        // One parser's next input, and the characters read: a document
        // of 400,000 characters before it allows 8 Mi units.
        auto account = std::make_shared<ZtXmlExpansionAccount>();
        Doc d(doc);
        d.parser->shareExpansionAccount(account);
        d.open();
        EXPECT_EQ(whole, firstText(*d.parser));
        std::istringstream again(doc);
        d.parser->setInput(again, UnicodeString(), UnicodeString());
        EXPECT_EQ(refused, firstText(*d.parser));

        auto readFirst = std::make_shared<ZtXmlExpansionAccount>();
        Doc big("<r>" + std::string(400000, 'y') + "</r>"), after(doc);
        big.parser->shareExpansionAccount(readFirst);
        after.parser->shareExpansionAccount(readFirst);
        big.open();
        EXPECT_EQ((std::pair<long, int>{400000, 0}), firstText(*big.parser));
        // Told when the input is done, or the parser goes.
        big.parser = nullptr;
        after.open();
        EXPECT_EQ(whole, firstText(*after.parser));
        std::istringstream more(doc);
        after.parser->setInput(more, UnicodeString(), UnicodeString());
        EXPECT_EQ(whole, firstText(*after.parser));
    }
}

} // namespace
