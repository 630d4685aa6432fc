#include "ZtVYROStreamBuf.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

using namespace ZtCommonNS;

namespace {

typedef ZtVYROStreamBuf Sink;

// The sink takes big-endian byte pairs on every host.
void writeUnits(std::ostream& os, const std::u16string& s)
{
    for (char16_t u : s) {
        os.put(static_cast<char>(u >> 8));
        os.put(static_cast<char>(u & 0xFF));
    }
}

std::string convert(const std::u16string& text, const char* charset, Sink::LF_CONVERT lf,
                    bool bom = false, bool bigEndian = true)
{
    std::ostringstream out;
    {
        Sink sink(&out, charset, bigEndian, lf, bom);
        EXPECT_TRUE(sink.is_open()) << charset;
        std::ostream os(&sink);
        writeUnits(os, text);
    }
    return out.str();
}

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

class BreakableSink : public Sink {
public:
    using Sink::Sink;
    void breakConverter() { term(); }
};

} // namespace

TEST(ZtVYROStreamBuf, LineEndsAndCharsets)
{
    struct Case {
        std::u16string text;
        const char* charset;
        Sink::LF_CONVERT lf;
        bool bigEndian;
        std::string want;
    } cases[] = {
        {u"a\r\nb\rc\nd", "UTF-8", Sink::LF_CRLF, true, "a\r\nb\r\nc\r\nd"},
        {u"a\r\nb\rc\nd", "UTF-8", Sink::LF_CR, true, "a\rb\rc\rd"},
        {u"a\r\nb\rc\nd", "UTF-8", Sink::LF_LF, true, "a\nb\nc\nd"},
        {u"a\nb", "UTF-8", Sink::LF_LS, true, "a\xE2\x80\xA8" "b"},
        {u"a\nb", "UTF-8", Sink::LF_PS, true, "a\xE2\x80\xA9" "b"},
        {u"\u3042\n", "WINDOWS31J", Sink::LF_CRLF, true, "\x82\xA0\r\n"},
        {u"A\u3042", "UTF-16", Sink::LF_CRLF, true, bytes({0, 'A', 0x30, 0x42})},
        {u"A\u3042", "UTF-16", Sink::LF_CRLF, false, bytes({'A', 0, 0x42, 0x30})},
        // a character the set lacks becomes the geta mark, or "?" where
        // that is missing too
        {u"\u4E00\U0001F600", "WINDOWS31J", Sink::LF_CRLF, true, "\x88\xEA\x81\xAC"},
        {u"\u00E9\u3042", "ISO-8859-1", Sink::LF_CRLF, true, "\xE9?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.text, c.charset, c.lf, false, c.bigEndian), c.want) << c.charset;
}

TEST(ZtVYROStreamBuf, LimitCutsAtCharacterBoundaries)
{
    struct Case {
        const char* charset;
        std::u16string text;
        unsigned long limit;
        std::string written;
        unsigned long counted;
        bool over;
    } cases[] = {
        {"ISO-8859-1", u"ABCDEFGHIJKL", 10, "ABCDEFGHIJ", 12, true},
        {"ISO-8859-1", u"ABCDEFGHIJKL", 12, "ABCDEFGHIJKL", 12, false},
        {"ISO-8859-1", u"ABCDEFGHIJKL", 0, "ABCDEFGHIJKL", 12, false},
        // the limit falls inside a three-byte character: none of it
        {"UTF-8", u"a\u3042", 3, "a", 4, true},
        {"UTF-8", u"a\u3042", 4, "a\xE3\x81\x82", 4, false},
        // a surrogate pair is one four-byte character
        {"UTF-8", u"ab\U0001F600", 5, "ab", 6, true},
        // a line end is one character of two bytes
        {"UTF-8", u"abc\n", 4, "abc", 5, true},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Sink sink(&out, c.charset, true, Sink::LF_CRLF, false);
        sink.setLimit(c.limit);
        std::ostream os(&sink);
        writeUnits(os, c.text);
        EXPECT_EQ(sink.isLimitOver(), c.over) << c.limit;
        EXPECT_EQ(out.str(), c.written) << c.limit;
        EXPECT_EQ(sink.getOutputLength(), c.counted) << c.limit;

        // Once over, further text is neither written nor counted.
        writeUnits(os, u"more");
        os.flush();
        if (c.over) {
            EXPECT_EQ(out.str(), c.written);
            EXPECT_EQ(sink.getOutputLength(), c.counted);
        }
    }
}

TEST(ZtVYROStreamBuf, NulBeforeLineFeed)
{
    // The NUL waits for the next unit; before a line feed it is written as
    // a NUL of the output's width, followed by the converted line end.
    std::ostringstream out;
    {
        Sink sink(&out, "UTF-8", true, Sink::LF_CRLF, false);
        std::ostream os(&sink);
        writeUnits(os, u"A");
        writeUnits(os, std::u16string(1, u'\0'));
        os.flush();
        EXPECT_EQ(out.str(), "A");
        writeUnits(os, u"\n");
        os.flush();
        EXPECT_EQ(out.str(), std::string("A\0\r\n", 4));
    }

    struct Case {
        std::u16string text;
        const char* charset;
        bool bom;
        std::string want;
    } cases[] = {
        {std::u16string(u"x\0\ny", 4), "UTF-16", false, bytes({0, 'x', 0, 0, 0, '\r', 0, '\n', 0, 'y'})},
        {std::u16string(u"\0\nz", 3), "UCS-4", false,
         bytes({0, 0, 0, 0, 0, 0, 0, '\r', 0, 0, 0, '\n', 0, 0, 0, 'z'})},
        // a byte-order mark written first survives the NUL
        {std::u16string(u"\0\nz", 3), "UTF-8", true, bytes({0xEF, 0xBB, 0xBF, 0, '\r', '\n', 'z'})},
        {std::u16string(u"\0\nz", 3), "UTF-16", true, bytes({0xFE, 0xFF, 0, 0, 0, '\r', 0, '\n', 0, 'z'})},
        // a NUL without a line feed is an ordinary character
        {std::u16string(u"a\0b", 3), "UTF-8", false, std::string("a\0b", 3)},
        // a final NUL never reaches the output
        {std::u16string(u"a\0", 2), "UTF-8", false, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.text, c.charset, Sink::LF_CRLF, c.bom), c.want) << c.charset;
}

TEST(ZtVYROStreamBuf, PairsSplitAcrossPasses)
{
    // A pass holds 2,048 units; the 2,048th is the last of the first pass.
    const std::u16string head(2047, u'A');
    struct Case {
        std::u16string tail;
        std::string want;
    } cases[] = {
        {u"\U0001F600B", "\xF0\x9F\x98\x80" "B"},
        {std::u16string(u"\0\nB", 3), std::string("\0\r\nB", 4)},
        {std::u16string(u"\xD83D", 1), ""}, // an unpaired final high surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert(head + c.tail, "UTF-8", Sink::LF_CRLF), std::string(2047, 'A') + c.want);

    // A unit written in two pieces with a flush between them.
    std::ostringstream out;
    {
        Sink sink(&out, "UTF-8", true, Sink::LF_CRLF, false);
        std::ostream os(&sink);
        os.put(0x30);
        os.flush();
        os.put(0x42);
        os.flush();
        EXPECT_EQ(out.str(), "\xE3\x81\x82");
    }
}

TEST(ZtVYROStreamBuf, LongTextInRandomPiecesMatchesIcu)
{
    std::mt19937 rng(7);
    const std::u16string alphabet[] = {u"a", u"Z", u" ", u"\u00E9", u"\u3042", u"\u4E2D",
                                       u"\U0001F600", u"\U00020000", u"\n",
                                       std::u16string(u"\0\n", 2)};
    std::u16string text;
    while (text.size() < 50000)
        text += alphabet[rng() % 10];
    text += u"end";

    std::ostringstream out;
    {
        Sink sink(&out, "UTF-8", true, Sink::LF_LF, false);
        std::ostream os(&sink);
        size_t i = 0;
        while (i < text.size()) {
            size_t n = std::min<size_t>(rng() % 3000 + 1, text.size() - i);
            writeUnits(os, text.substr(i, n));
            if (rng() % 4 == 0)
                os.flush();
            i += n;
        }
    }
    std::string want;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(want);
    EXPECT_EQ(out.str().size(), want.size());
    EXPECT_TRUE(out.str() == want);
}

TEST(ZtVYROStreamBuf, RawWrites)
{
    struct Case {
        unsigned long limit;
        unsigned long before; // bytes of text written first
        std::string raw;
        std::string written;
        unsigned long counted;
    } cases[] = {
        {0, 0, "12345678", "12345678", 8},
        {5, 0, "12345678", "12345", 8},
        {10, 3, "12345678", "abc1234567", 11},
        {3, 3, "12345678", "abc", 11},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Sink sink(&out, "ISO-8859-1", true, Sink::LF_CRLF, false);
        sink.setLimit(c.limit);
        std::ostream os(&sink);
        writeUnits(os, std::u16string(u"abc").substr(0, c.before));
        sink.writeRawBuffer(c.raw.data(), c.raw.size());
        EXPECT_EQ(out.str(), c.written) << c.limit;
        EXPECT_EQ(sink.getOutputLength(), c.counted) << c.limit;
    }

    // Streams: all of it without a limit; cut at the limit otherwise, and
    // nothing at all once the limit is passed.
    const std::string big(20000, 'r');
    struct StreamCase {
        unsigned long limit;
        size_t written;
        unsigned long counted;
    } streams[] = {{0, 20000, 20000}, {30000, 20000, 20000}, {10000, 10000, 16384}, {8192, 8192, 16384}};
    for (const StreamCase& c : streams) {
        std::ostringstream out;
        Sink sink(&out, "ISO-8859-1", true, Sink::LF_CRLF, false);
        sink.setLimit(c.limit);
        std::istringstream in(big);
        sink.writeRawStream(in);
        EXPECT_EQ(out.str().size(), c.written) << c.limit;
        EXPECT_EQ(sink.getOutputLength(), c.counted) << c.limit;
        EXPECT_EQ(sink.getOutputStream(), &out);
    }
    std::ostringstream out;
    Sink sink(&out, "ISO-8859-1", true, Sink::LF_CRLF, false);
    sink.setLimit(2);
    sink.writeRawBuffer("abc", 3);
    std::istringstream in("more");
    sink.writeRawStream(in);
    EXPECT_EQ(out.str(), "ab");
    EXPECT_EQ(sink.getOutputLength(), 3u);
}

TEST(ZtVYROStreamBuf, ClosedSinkAndStalledConverter)
{
    std::ostringstream out;
    {
        Sink sink(&out, "NO-SUCH-CHARSET", true, Sink::LF_CRLF, false);
        EXPECT_FALSE(sink.is_open());
        EXPECT_EQ(sink.pubsync(), -1);
        std::ostream os(&sink);
        writeUnits(os, u"abc");
        EXPECT_TRUE(os.bad());
        EXPECT_EQ(sink.getOutputLength(), 0u);
    }
    EXPECT_EQ(out.str(), "");

    // A converter that neither consumes nor produces cannot make a pass
    // spin: without a limit the units are dropped, with one the text ends.
    for (unsigned long limit : {0ul, 100ul}) {
        std::ostringstream o;
        BreakableSink sink(&o, "UTF-8", true, Sink::LF_CRLF, false);
        sink.setLimit(limit);
        sink.breakConverter();
        std::ostream os(&sink);
        writeUnits(os, std::u16string(5000, u'x'));
        os.flush();
        EXPECT_EQ(o.str(), "");
        EXPECT_EQ(sink.isLimitOver(), limit != 0);
    }
}
