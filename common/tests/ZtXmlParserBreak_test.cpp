#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZtCommonNS;
using namespace xmltest;
using namespace std::string_literals;

namespace {

// The events of next() up to the error it throws, and the error's code (0
// when the document parses).
struct UpToBreak {
    std::string events;
    int code = 0;
};

UpToBreak traceUpToBreak(Doc& d)
{
    UpToBreak r;
    d.open();
    try {
        for (int i = 0; i < 200; ++i) {
            const ZtXmlParser::EventType t = d.parser->next();
            if (!r.events.empty())
                r.events += ' ';
            r.events += describe(*d.parser, t);
            if (t == ZtXmlParser::END_DOCUMENT)
                break;
        }
    } catch (const ZtError& e) {
        r.code = e.getErrorCode();
    }
    return r;
}

// A document, its events up to the break and the break's code.
struct TraceCase {
    const char* doc;
    const char* events;
    int code;
};

void expectTraces(const std::vector<TraceCase>& cases)
{
    for (const auto& c : cases) {
        Doc d(c.doc);
        const UpToBreak r = traceUpToBreak(d);
        EXPECT_EQ(c.events, r.events) << c.doc;
        EXPECT_EQ(c.code, r.code) << c.doc;
    }
}

// A break inside a text keeps the characters read before it, to the
// character: text, CDATA sections and references folded into one event,
// which comes before the error. What the broken token was reading goes
// when it is no text (a comment, a reference).
TEST(ZtXmlParserBreak, TheTextBeforeABreakIsAnEventBeforeTheError)
{
    expectTraces({
        {"<r><t>HALF<![CDATA[ one <two> ]]>&amp;&lt; BREAK &bogus; after</t></r>",
         "S(r) S(t) T(HALF one <two> &< BREAK )", 158},
        // Text that is all one token, and one cut by "]]>".
        {"<r>plain \x01 more</r>", "S(r) T(plain )", 179},
        {"<r>abc]]>def</r>", "S(r) T(abc)", 144},
        // A CDATA section the input ends in keeps what it holds.
        {"<r>a<![CDATA[bc", "S(r) T(abc)", 145},
        // A broken comment's characters are no text.
        {"<r>abc<!-- c -- x --></r>", "S(r) T(abc)", 147},
        // A broken character reference stands for nothing kept.
        {"<r>abc&#0;</r>", "S(r) T(abc)", 179},
        {"<r>abc&#xZZ;</r>", "S(r) T(abc)", 178},
        // Nothing read: the error comes at once.
        {"<r>&bogus;</r>", "S(r)", 158},
        {"<r><a/>&bogus;</r>", "S(r) S(a/) E(a)", 158},
        // White space packed while it was read is kept with the rest.
        {"<r>x   \x01</r>", "S(r) T(x   )", 179},
    });
}

// The text is one event, the error the next call's, which ends the input
// as a thrown error always did.
TEST(ZtXmlParserBreak, TheHeldErrorComesOnceThenTheInputIsOver)
{
    Doc d("<r>kept&bogus;lost</r>");
    d.open();
    EXPECT_EQ(ZtXmlParser::START_TAG, d.parser->next());
    EXPECT_EQ(ZtXmlParser::TEXT, d.parser->next());
    EXPECT_EQ("kept", utf8(d.parser->getText()));
    try {
        d.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(158, e.getErrorCode());
    }
    try {
        d.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(129, e.getErrorCode());
    }
}

// An entity value naming an entity declared later, or itself, is read as
// written; the reference is resolved where the value is used (XML 1.0,
// 4.4.7). A loop is refused where it is met, after the text before it.
TEST(ZtXmlParserBreak, EntityValuesNameEntitiesWhereTheyAreUsed)
{
    expectTraces({
        {"<!DOCTYPE r [<!ENTITY a 'x&b;y'><!ENTITY b 'B'>]><r>&a;</r>", "S(r) T(xBy) E(r) END", 0},
        {"<!DOCTYPE r [<!ENTITY a 'x&b;y'><!ENTITY b 'B&c;'><!ENTITY c 'C'>]><r>&a;|&b;</r>",
         "S(r) T(xBCy|BC) E(r) END", 0},
        // Declared, never used: no error at all.
        {"<!DOCTYPE r [<!ENTITY self 'x&self;'><!ENTITY u '&undeclared;'>]><r>ok</r>",
         "S(r) T(ok) E(r) END", 0},
        // In an attribute value as in text.
        {"<!DOCTYPE r [<!ENTITY a '1&b;'><!ENTITY b '2'>]><r v='&a;'>t</r>", "S(r) T(t) E(r) END",
         0},
        // Used: the loop, or the undeclared name, breaks where it is met.
        // A loop refuses the reference it began with, which gives no text.
        {"<!DOCTYPE r [<!ENTITY self 'x&self;'>]><r>before &self;</r>", "S(r) T(before )", 184},
        {"<!DOCTYPE r [<!ENTITY a 'x&b;'><!ENTITY b 'y&a;'>]><r>&a;</r>", "S(r)", 184},
        {"<!DOCTYPE r [<!ENTITY u 'x&undeclared;'>]><r>t &u;</r>", "S(r) T(t x)", 158},
        // Character references in a value are read where it is declared.
        {"<!DOCTYPE r [<!ENTITY c '&#65;&#x42;'>]><r>&c;</r>", "S(r) T(AB) E(r) END", 0},
    });
    // The value keeps the reference as written.
    Doc d("<!DOCTYPE r [<!ENTITY a 'x&later;'>]><r/>");
    d.open();
    d.parser->next();
    EXPECT_EQ("x&later;", utf8(d.parser->getEntityMaps().generalEntities.at(ZtName(u("a")))));
}

// White space of n characters that repeats no short pattern.
std::string unevenBlanks(size_t n)
{
    std::string s;
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += " \t\n "[(x >> 16) & 3];
    }
    return s;
}

// An expansion refused (a loop, nesting too deep, the budget spent) is cut
// short: the reference of the document's own text it began with gives
// none of its text, and the text kept ends where that reference stood.
TEST(ZtXmlParserBreak, ARefusedExpansionGivesNoneOfItsText)
{
    std::string nested = "<!DOCTYPE r [<!ENTITY e0 'deep'>";
    for (int i = 1; i < 40; ++i)
        nested += "<!ENTITY e" + std::to_string(i) + " 'n&e" + std::to_string(i - 1) + ";'>";
    nested += "]>";
    // Long white space is held counted or packed, before the reference
    // and inside its expansion alike.
    const std::string spaces(5000, ' ');
    const std::string uneven = unevenBlanks(5000);
    const std::string blanks =
        "<!DOCTYPE r [<!ENTITY s 'y" + spaces + "z&s;'><!ENTITY u 'y" + uneven + "z&u;'>]>";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {nested + "<r>kept &e39;</r>", "S(r) T(kept )"},
        {blanks + "<r>ab &s;</r>", "S(r) T(ab )"},
        {blanks + "<r>ab &u;</r>", "S(r) T(ab )"},
        {blanks + "<r>a" + spaces + "b &s;</r>", "S(r) T(a" + spaces + "b )"},
        {blanks + "<r>a" + uneven + "b &u;</r>", "S(r) T(a" + uneven + "b )"},
        {blanks + "<r>a" + uneven + "b &s;</r>", "S(r) T(a" + uneven + "b )"},
        // A value that gives markup is refused before any of it is
        // given: its elements would otherwise be delivered already.
        {"<!DOCTYPE r [<!ENTITY m 'x<i>y</i>z&m;'>]><r>t &m;</r>", "S(r) T(t )"},
        {"<!DOCTYPE r [<!ENTITY m 'x<i>y</i>z&n;'><!ENTITY n '<j>w</j>&m;'>]><r>t &m;</r>",
         "S(r) T(t )"},
        {nested + "<r>kept <x>&e39;</x></r>", "S(r) T(kept ) S(x)"},
    };
    for (const auto& c : cases) {
        Doc d(c.first);
        const UpToBreak r = traceUpToBreak(d);
        EXPECT_EQ(c.second, r.events) << c.first.substr(0, 200);
        EXPECT_EQ(184, r.code) << c.first.substr(0, 200);
    }

    // The budget: 60 copies of 100,000 characters pass the 5 Mi units a
    // small document may expand. Neither the copies made before the
    // refusal nor the text after the reference are kept.
    std::string refs;
    for (int i = 0; i < 60; ++i)
        refs += "&b;";
    const std::string big =
        "<!DOCTYPE r [<!ENTITY b '" + std::string(100000, 'x') + "'><!ENTITY a '" + refs + "'>]>";
    for (const bool callback : {false, true}) {
        Doc d(big + "<r>kept &a; lost</r>");
        if (callback)
            d.recordErrors();
        d.open();
        ASSERT_EQ(ZtXmlParser::START_TAG, d.parser->next());
        try {
            ASSERT_EQ(ZtXmlParser::TEXT, d.parser->next());
            const std::string text = utf8(d.parser->getText());
            EXPECT_EQ("kept ", text.substr(0, 100)) << text.size() << " characters";
            d.parser->next();
        } catch (const ZtError& e) {
            EXPECT_FALSE(callback);
            EXPECT_EQ(184, e.getErrorCode());
        }
        EXPECT_EQ(callback, d.hasCode(184));
    }
}

// After the error: whether anything a reader takes as text follows it.
// givesText takes the elements named "p" (any namespace); the skipped
// element, when there is one, is the open one at that parser depth.
TEST(ZtXmlParserBreak, WhatFollowsTheBreak)
{
    const struct {
        std::string doc;
        int skipDepth;
        bool follows;
    } cases[] = {
        // After the document element, as the parser read it: nothing.
        {"<r><p>a</p></r>\0\0\0"s, 0, false},
        {"<r><p>a</p></r><r><p>b</p></r>", 0, false},
        // Before it: everything.
        {"<?xml version='1.0'?>\x01<r><p>a</p></r>", 0, true},
        {"<r a='1' a='2'><p>a</p></r>", 0, true},
        // Padding, end tags, comments, white space: nothing.
        {"<r><p>a</p>\x01\n </r>", 0, false},
        {"<r><p>a</p></x>\n<!-- note --><?pi x?></r>", 0, false},
        // An element no reader takes, with nothing in it that gives text.
        {"<r><p>a</p></x><q><s/></q></r>", 0, false},
        // Text, a reference, a CDATA section with text, an element taken.
        {"<r><p>a</p></x>b</r>", 0, true},
        {"<r><p>a</p></x>&amp;</r>", 0, true},
        {"<r><p>a</p></x><![CDATA[ b ]]></r>", 0, true},
        {"<r><p>a</p></x><![CDATA[  ]]></r>", 0, false},
        {"<r><p>a</p></x><q><p/></q></r>", 0, true},
        // A stray end tag does not end the document element.
        {"<r><p>a</p></x></r></r><p>b</p></r>", 0, true},
        // A prefix nobody declared, or one declared after the break.
        {"<r><p>a</p></x><z:q/></r>", 0, true},
        {"<r><p>a</p></x><q xmlns='urn:x'/></r>", 0, true},
        // The break's own token: a reference is lost, and a start tag of an
        // element that gives text, or whose name was not read.
        {"<r><p>a&bogus;</p></r>", 0, true},
        {"<r><p>a</p><p b='1' b='2'/></r>", 0, true},
        {"<r><p>a</p><q b='1' b='2'/></r>", 0, false},
        {"<r><p>a</p>< p/></r>", 0, true},
        // Inside an element nobody reads: what follows in it is passed
        // over up to its end tag, or one of an element it stands in.
        {"<r><n><p>a</x>b<p>c</p></n></r>", 2, false},
        {"<r><n><p>a</x>b<p>c</p></n><p>d</p></r>", 2, true},
        {"<r><n><p>a</x>b</r><p>d</p>", 2, true},
        {"<r><n><p>a</p>\x01<p>c</p></n></r>", 2, false},
        // The broken end tag may close it.
        {"<r><n><p>a</p></m><p>d</p></r>", 2, true},
        {"<r><n><p>a</p></n x><p>d</p></r>", 2, true},
        {"<r><n><p>a</p></n x></r>", 2, false},
        // The input ends while the document element is open: the rest of
        // it is missing, whatever the break was.
        {"<office><body><table></body>", 0, true},
        {"<r><p>a</p><p>b", 0, true},
        {"<r><p>a</p></x>", 0, true},
        {"<r><p>a</p></x><!-- c -->", 0, true},
        {"<r><n><p>a</x>b</n>", 2, true},
        // Its end tag, broken or stray, closes it.
        {"<r><p>a</p></r x>", 0, false},
        {"<w:r xmlns:w='urn:w'><w:p>a</w:p></w:x></w:r>", 0, false},
        // A refused expansion cuts its reference short, wherever it stands.
        {"<!DOCTYPE r [<!ENTITY a '&a;'>]><r><p>x&a;</p></r>", 0, true},
        {"<!DOCTYPE r [<!ENTITY a '&a;'>]><r><n><p>x&a;</p></n></r>", 2, true},
        {"<!DOCTYPE r [<!ENTITY a 'y&a;'>]><r><n>x&a;</n></r>", 2, true},
    };
    for (const auto& c : cases) {
        Doc d(c.doc);
        if (traceUpToBreak(d).code == 0) {
            ADD_FAILURE() << "no error: " << c.doc;
            continue;
        }
        const bool follows = d.parser->contentFollowsBreak(
            c.skipDepth, [](ZtName, ZtName local) { return local.toString() == u("p"); });
        EXPECT_EQ(c.follows, follows) << c.doc;
    }
}

// After the error, an element the reader passes over reads nothing of what
// it holds: here an "n" whose "id" (in the namespace of prefix w, or in
// none) is not 1. The skipped element is the open "n" at parser depth 2.
TEST(ZtXmlParserBreak, AnElementPassedOverAfterTheBreakGivesNoText)
{
    const struct {
        std::string doc;
        bool follows;
    } cases[] = {
        {"<r><n id='2'><p>a</x>b</n><n id='3'><p>c</p></n></r>", false},
        {"<r><n id='2'><p>a</x>b</n><n id='1'><p>c</p></n></r>", true},
        // Without an id, or one read otherwise by the parser, it is read.
        {"<r><n id='2'><p>a</x>b</n><n><p>c</p></n></r>", true},
        {"<r><n id='2'><p>a</x>b</n><n id='&#51;'><p>c</p></n></r>", true},
        // Elements of its name inside it; one that is empty.
        {"<r><n id='2'><p>a</x></n><n id='3'><n><p>c</p></n><p>d</p></n></r>", false},
        {"<r><n id='2'><p>a</x></n><n id='3'/><p>c</p></r>", true},
        {"<r><n id='2'><p>a</x></n><n id = \"3\" other='1'/></r>", false},
        // An element open at the break closes it too.
        {"<r><q><n id='2'><p>a</x></n><n id='3'>c</q><p>d</p></r>", true},
        {"<r><q><n id='2'><p>a</x></n><n id='3'>c</q></r>", false},
        // Prefixed names resolve as declared before the break.
        {"<r xmlns:w='urn:w'><w:n w:id='2'><p>a</x></w:n><w:n w:id='3'><p>c</p></w:n></r>", false},
        {"<r xmlns:w='urn:w'><w:n w:id='2'><p>a</x></w:n><w:n id='3'><p>c</p></w:n></r>", true},
    };
    const ZtName w(u("urn:w"));
    for (const auto& c : cases) {
        Doc d(c.doc);
        if (traceUpToBreak(d).code == 0) {
            ADD_FAILURE() << "no error: " << c.doc;
            continue;
        }
        const bool follows = d.parser->contentFollowsBreak(
            2, [](ZtName, ZtName local) { return local.toString() == u("p"); },
            [&](ZtName ns, ZtName local, const ZtXmlParserImpl::RestAttribute& attribute) {
                if (local.toString() != u("n"))
                    return false;
                const UnicodeString id = attribute(ns, ZtName(u("id")));
                return !id.isBogus() && id != u("1");
            });
        EXPECT_EQ(c.follows, follows) << c.doc;
    }
}

} // namespace
