/*
 * Pins down the observable behaviour of ZtError, throwCommonError, getCommonErrorSource and
 * ZtMessage as exact codes and strings. The throwCommonError tests go through catchCommon, which
 * turns a throw into a returned ZtError whose fields can then be compared, while the others build
 * their objects directly. Text is passed through utf8 first, so expectations are plain byte
 * strings compared by content. The tests share no mutable state and can run in any order.
 */
#include "ZtCommonError.h"
#include "ZtError.h"
#include "ZtMessage.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace ZtCommonNS;

namespace {

// Takes plain ints and casts them, so the tables can also pass numbers such as 1000 or -1 that
// have no message or source text of their own.
ZtError catchCommon(int code, int source, const UnicodeString& detail = UnicodeString(),
                    const UnicodeString& detail2 = UnicodeString())
{
    try {
        throwCommonError(static_cast<ZtErrorCodeCOMMON>(code), static_cast<ZtCommonErrorSource>(source), detail,
                         detail2);
    } catch (const ZtError& e) {
        // Returns by value: the caught exception object is destroyed when the handler ends, so a
        // reference to it would dangle.
        return e;
    }
    // ADD_FAILURE records the failure and carries on; FAIL would not compile here, because it
    // issues a bare return and this function returns a value.
    ADD_FAILURE() << "throwCommonError returned";
    return ZtError();
}

TEST(ZtError, ErrorLevels)
{
    // These results fit steps at 0, 512, 768 and 896, with a code taking the highest step it
    // reaches. 0x0180 (384) is below 512 and gives 0, 0x0280 (640) gives 512, and 0xFFFF stays at
    // the top step, 896.
    const struct {
        unsigned short code;
        int level;
    } cases[] = {
        {0x0000, 0}, {0x0043, 0}, {0x0180, 0}, {0x0205, 512}, {0x0280, 512},
        {0x0300, 768}, {0x0380, 896}, {0xFFFF, 896}, {0x02FF, 512},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, getErrorLevel(c.code)) << std::hex << c.code;
}

TEST(ZtError, DefaultsAndCopies)
{
    ZtError e;
    EXPECT_EQ(0, e.getErrorCode());
    // -1 stands for "no position", which keeps line and column text out of getMessage().
    EXPECT_EQ(-1, e.getLineNumber());
    EXPECT_EQ(-1, e.getColumnNumber());
    EXPECT_TRUE(e.getMessage().isEmpty());

    ZtError full(67, u"m", u"s", 3, 4, u"u");
    ZtError copy(full);
    ZtError assigned;
    assigned = full;
    // Copy construction and assignment are separate code paths, so the same six fields are checked
    // on both results.
    for (const ZtError* x : {&copy, &assigned}) {
        EXPECT_EQ(67, x->getErrorCode());
        EXPECT_EQ("m", utf8(x->getRawMessage()));
        EXPECT_EQ("s", utf8(x->getSource()));
        EXPECT_EQ(3, x->getLineNumber());
        EXPECT_EQ(4, x->getColumnNumber());
        EXPECT_EQ("u", utf8(x->getUri()));
    }
}

TEST(ZtError, ThrowFatalError)
{
    // Code 0 does not throw, although its level is 0, the same as that of the fatal code 67 below.
    ZtError none;
    EXPECT_NO_THROW(none.throwFatalError());
    // 517 is 0x0205, level 512, so it counts as a warning and the call returns normally.
    ZtError warning(517, u"w", u"", -1, -1, u"");
    EXPECT_NO_THROW(warning.throwFatalError());
    ZtError fatal(67, u"Cannot open file: x", u"src", 7, 8, u"file:///x");
    // The thrown object must carry all six fields of the original, not just its code and message.
    try {
        fatal.throwFatalError();
        FAIL() << "no throw";
    } catch (const ZtError& e) {
        EXPECT_EQ(67, e.getErrorCode());
        EXPECT_EQ("Cannot open file: x", utf8(e.getRawMessage()));
        EXPECT_EQ("src", utf8(e.getSource()));
        EXPECT_EQ(7, e.getLineNumber());
        EXPECT_EQ(8, e.getColumnNumber());
        EXPECT_EQ("file:///x", utf8(e.getUri()));
    }
}

TEST(ZtError, PositionAndMessages)
{
    ZtError bare(3, u"msg", u"", -1, -1, u"");
    EXPECT_EQ("msg", utf8(bare.getMessage()));

    // Column 0 is left out just like -1. The separator after the line number stays even when no
    // column or URI follows, hence the trailing comma and space.
    ZtError lineOnly(3, u"msg", u"", 3, 0, u"");
    EXPECT_EQ("Line 3, ", utf8(lineOnly.getPositionDescription()));
    EXPECT_EQ("msg\nLine 3, ", utf8(lineOnly.getMessage()));

    // getMessage() joins the raw message and the position description with a newline; the raw
    // message itself stays "msg".
    ZtError full(3, u"msg", u"", 12, 5, u"doc.xml");
    EXPECT_EQ("msg\nLine 12, Col 5, doc.xml", utf8(full.getMessage()));

    ZtError uriOnly(3, u"msg", u"", -1, -1, u"u");
    EXPECT_EQ("msg\nu", utf8(uriOnly.getMessage()));

    // setMessage(getMessage()) leaves the message as it was.
    full.setMessage(full.getMessage());
    EXPECT_EQ("msg", utf8(full.getRawMessage()));
    full.setMessage(u"other\nLine 1, ");
    EXPECT_EQ("other\nLine 1, ", utf8(full.getRawMessage()));

    ZtError empty;
    // The newline goes only between two non-empty parts: the first append adds none, and appending
    // an empty string changes nothing.
    empty.appendMessage(u"first");
    EXPECT_EQ("first", utf8(empty.getRawMessage()));
    empty.appendMessage(u"");
    empty.appendMessage(u"second");
    EXPECT_EQ("first\nsecond", utf8(empty.getRawMessage()));
}

TEST(ZtError, FromStandardExceptions)
{
    // std::bad_alloc maps to code 1 with a fixed text, whereas the runtime_error below gets code 2
    // and keeps its what() text.
    std::bad_alloc oom;
    ZtError a(oom, u"op");
    EXPECT_EQ(1, a.getErrorCode());
    EXPECT_EQ("SYSTEM ERROR: Out of memory.", utf8(a.getMessage()));
    EXPECT_EQ("op", utf8(a.getSource()));

    std::runtime_error re("caf\xC3\xA9 failed");
    ZtError b(re, u"op2");
    EXPECT_EQ(2, b.getErrorCode());
    std::string m = utf8(b.getMessage());
    // Only the start and the what() part are checked, so the text between them is left open. The
    // accented letter shows that what() is read as UTF-8.
    EXPECT_EQ(0u, m.find("SYSTEM ERROR: "));
    EXPECT_NE(std::string::npos, m.find(": caf\xC3\xA9 failed"));
    EXPECT_EQ(-1, b.getLineNumber());
}

TEST(ZtCommonError, NullArgumentOnAppendChild)
{
    // With no detail given, the message falls back to the word "arg" as the argument's name.
    ZtError e = catchCommon(3, 9);
    EXPECT_EQ(3, e.getErrorCode());
    EXPECT_EQ("SYSTEM ERROR: arg is null.", utf8(e.getRawMessage()));
    EXPECT_EQ("ZtCommonNS::ZtNode::appendChild", utf8(e.getSource()));
    EXPECT_EQ(-1, e.getLineNumber());
    EXPECT_EQ(-1, e.getColumnNumber());
    EXPECT_TRUE(e.getUri().isEmpty());
}

TEST(ZtCommonError, MessageCatalogue)
{
    // Codes 3 to 18 carry the "SYSTEM ERROR: " prefix, and those from 67 up to 78, plus 517, do
    // not. An empty detail drops the colon for 11, 68 and 70 but leaves it for 67 and 77. For 15,
    // detail is the end tag and detail2 the start tag. Codes 5 and 1000 give a fixed fallback text
    // that ignores the detail.
    const struct {
        int code;
        const char16_t* detail;
        const char16_t* detail2;
        const char* message;
    } cases[] = {
        {3, u"child", u"", "SYSTEM ERROR: child is null."},
        {4, u"x", u"", "SYSTEM ERROR: Argument is out of range."},
        {6, u"", u"", "SYSTEM ERROR: arg is created from a different document."},
        {7, u"n", u"", "SYSTEM ERROR: n is not an ZtAttr object."},
        {8, u"", u"", "SYSTEM ERROR: arg is an ZtAttr that is already an attribute of another ZtElement object."},
        {9, u"", u"", "SYSTEM ERROR: arg is not a child of this node."},
        {11, u"", u"", "SYSTEM ERROR: Cannot set a value on node type."},
        {11, u"7", u"", "SYSTEM ERROR: Cannot set a value on node type: 7"},
        {12, u"", u"", "SYSTEM ERROR: startDocument() must be called just after setOutput()."},
        {13, u"", u"", "SYSTEM ERROR: attribute() must be called just after startTag()."},
        {14, u"", u"", "SYSTEM ERROR: Unexpected endTag()."},
        {15, u"a", u"b", "SYSTEM ERROR: End tag 'a' does not match the start tag 'b'."},
        {15, u"", u"", "SYSTEM ERROR: End tag '' does not match the start tag ''."},
        {16, u"", u"", "SYSTEM ERROR: Unexpected docdecl()."},
        {17, u"", u"", "SYSTEM ERROR: Processing instruction data cannot contain '?>'."},
        {18, u"", u"", "SYSTEM ERROR: Unsupported node type."},
        {67, u"", u"", "Cannot open file: "},
        {67, u"/tmp/x", u"", "Cannot open file: /tmp/x"},
        {517, u"f", u"", "Cannot open file: f"},
        {68, u"", u"", "Unexpected end of input stream."},
        {68, u"x", u"", "Unexpected end of input stream: x"},
        {69, u"", u"", "Output stream is not set."},
        {70, u"", u"", "Input stream error."},
        {70, u"bad", u"", "Input stream error: bad"},
        {71, u"", u"", "Output stream error."},
        {77, u"/tmp/t", u"", "Cannot remove temporary file: /tmp/t"},
        {77, u"", u"", "Cannot remove temporary file: "},
        {78, u"/tmp/t", u"", "Cannot create temporary file: /tmp/t"},
        {5, u"", u"", "SYSTEM ERROR: ZtErrorCodeCOMMON"},
        {1000, u"x", u"", "SYSTEM ERROR: ZtErrorCodeCOMMON"},
    };
    for (const auto& c : cases) {
        ZtError e = catchCommon(c.code, 0, UnicodeString(c.detail), UnicodeString(c.detail2));
        EXPECT_EQ(c.message, utf8(e.getRawMessage())) << c.code;
        EXPECT_EQ(static_cast<unsigned short>(c.code & 0xFFFF), e.getErrorCode());
        EXPECT_EQ("ZtCommonNS::ZtDocument::loadNextNode", utf8(e.getSource()));
    }
    // The code keeps its low 16 bits.
    EXPECT_EQ(0x0003, catchCommon(0x10003, 0).getErrorCode());
}

TEST(ZtCommonError, Sources)
{
    // Numbers without a text, including 23 in the middle of the range, yield an empty string
    // rather than an error.
    const struct {
        int source;
        const char* text;
    } cases[] = {
        {0, "ZtCommonNS::ZtDocument::loadNextNode"},
        {9, "ZtCommonNS::ZtNode::appendChild"},
        {10, "ZtCommonNS::ZtXmlParserImpl::checkStream"},
        {20, "ZtCommonNS::ZtXmlSerializerImpl::startDocumen"},
        {22, "ZtCommonNS::ZtXmlSerializerImpl::endTagt"},
        {23, ""},
        {24, "ZtCommonNS::ZtXmlSerializerImpl::checkStream"},
        {25, "ZtCommonNS::ZtMSXmlParser"},
        {26, "ZtCommonNS::ZtTempFile"},
        {27, "ZtCommonNS::ZtXmlSerializerImpl::processingInstruction"},
        {28, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, utf8(getCommonErrorSource(static_cast<ZtCommonErrorSource>(c.source)))) << c.source;
    // A source without text does not stop the throw; the error just arrives with an empty source.
    EXPECT_TRUE(catchCommon(3, 23).getSource().isEmpty());
}

TEST(ZtMessage, Formatting)
{
    EXPECT_EQ("Cannot read a.xml at 3", utf8(ZtMessage("Cannot read {0} at {1}", u"a.xml", u"3")));
    // Placeholders are resolved by index, not by order of appearance, so {1} takes the second
    // argument, "b".
    EXPECT_EQ("b a", utf8(ZtMessage(UnicodeString(u"{1} {0}"), u"a", u"b")));
    // An apostrophe before an ordinary letter stays literal; doubled it is one.
    EXPECT_EQ("don't x", utf8(ZtMessage("don't {0}", u"x")));
    // A pair of single quotes makes the text between them literal, so {0} survives and the
    // argument "x" goes unused.
    EXPECT_EQ("it's {0}", utf8(ZtMessage("it''s '{0}'", u"x")));
    // The cast selects the const char* overload; a null pattern formats to an empty string.
    EXPECT_EQ("", utf8(ZtMessage(static_cast<const char*>(nullptr))));
    EXPECT_EQ("e", utf8(ZtMessage("{4}", u"a", u"b", u"c", u"d", u"e")));
}

} // namespace
