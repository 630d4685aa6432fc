// The line reader over the read window, the transfer decoders and the
// charset names, each on its own.
#include "eml_internal.h"
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace vyreml;

namespace {

// A message context reading the bytes from a file of its own.
class Reader
{
public:
    explicit Reader(const std::string& bytes)
    {
        path_ = dir_.write("in.eml", bytes);
        h_.reset(new EmlHobj);
        h_->inFile = std::fopen(path_.c_str(), "rb");
        h_->fileSize = static_cast<int64_t>(bytes.size());
        loadWindow(h_.get(), 0);
    }
    ~Reader() { std::fclose(h_->inFile); }
    EmlHobj* h() { return h_.get(); }
    // Every line up to the end of the file, read with MemEveryLineRead.
    std::vector<std::string> everyLine()
    {
        std::vector<std::string> out;
        while (h_->winBase + h_->winPos < h_->fileSize) {
            MemEveryLineRead(h_.get(), h_->winLen);
            out.push_back(h_->lineBuf);
            if (h_->winPos >= h_->winLen && h_->winBase + h_->winPos < h_->fileSize)
                EmlReadAgain(h_.get());
        }
        return out;
    }

private:
    mailtest::TempDir dir_;
    std::string path_;
    std::unique_ptr<EmlHobj> h_;
};

TEST(LineReader, LineEndsOfEveryKind)
{
    Reader r("one\rtwo\nthree\r\nfour\r\rsix");
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four", "", "six"}), r.everyLine());
}

TEST(LineReader, LongLineComesInPieces)
{
    Reader r(std::string(5000, 'a') + "\r\nb");
    EmlHobj* h = r.h();
    EXPECT_EQ(2047, MemEveryLineRead(h, h->winLen));
    EXPECT_EQ(0, h->lineEnded);
    EXPECT_EQ(2047, MemEveryLineRead(h, h->winLen));
    EXPECT_EQ(906, MemEveryLineRead(h, h->winLen));
    EXPECT_EQ(1, h->lineEnded);
    EXPECT_EQ(1, MemEveryLineRead(h, h->winLen));
    EXPECT_STREQ("b", h->lineBuf);
}

TEST(LineReader, CrLfSplitByTheWindow)
{
    // CR is the window's last byte, LF the first of the next window: one
    // line end, and the next line starts behind the LF.
    std::string bytes = std::string(kWindow - 1, 'x') + "\r\nnext\r\n";
    Reader r(bytes);
    std::vector<std::string> lines = r.everyLine();
    ASSERT_EQ(10u, lines.size()); // eight pieces of 2047, one of 7, then "next"
    std::string joined;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        joined += lines[i];
    EXPECT_EQ(std::string(kWindow - 1, 'x'), joined);
    EXPECT_EQ("next", lines.back());
    EXPECT_EQ(1, r.h()->lastWindow);
}

TEST(LineReader, MemLineReadSkipsEmptyLines)
{
    Reader r("\r\n\n\rabc\r\n");
    EXPECT_EQ(3, MemLineRead(r.h(), r.h()->winLen));
    EXPECT_STREQ("abc", r.h()->lineBuf);
}

TEST(LineReader, PeekAcrossTheWindowMovesIt)
{
    std::string bytes = std::string(kWindow - 3, 'y') + "\r\nlong line behind\r\n";
    Reader r(bytes);
    EmlHobj* h = r.h();
    h->winPos = kWindow - 1; // the first byte of the line, the window's last
    char buf[256];
    // The peek starts in the window's last byte and goes on behind it.
    EXPECT_EQ(static_cast<int>(std::strlen("long line behind")), peekLine(h, buf, 255));
    EXPECT_STREQ("long line behind", buf);
    EXPECT_EQ(kWindow - 1, h->winBase);
    EXPECT_EQ(0, h->winPos);
}

// readLine gives a line whole across windows, whatever its length up to
// the cap; beyond the cap the rest comes as the next line, not ended. A CR
// LF split by the window is one line end; the end of the file ends a line.
TEST(LineReader, WholeLinesAcrossWindows)
{
    // The first line's CR is the first window's last byte.
    const std::string longLine(3 * kWindow + 5, 'a');
    Reader r(std::string(kWindow - 1, 'x') + "\r\n" + longLine + "\r\nnext\rlast");
    EmlHobj* h = r.h();
    EXPECT_EQ(kWindow - 1, readLine(h, kLineCap));
    EXPECT_EQ(1, h->lineEnded);
    EXPECT_EQ(static_cast<int>(longLine.size()), readLine(h, kLineCap));
    EXPECT_EQ(longLine, h->line);
    EXPECT_EQ(static_cast<int64_t>(kWindow + 1), h->lineAt);
    EXPECT_EQ(1, h->lineEnded);
    readLine(h, kLineCap);
    EXPECT_EQ("next", h->line);
    readLine(h, kLineCap);
    EXPECT_EQ("last", h->line);
    EXPECT_EQ(1, h->lineEnded);

    Reader capped(std::string(10, 'c') + "\n");
    EXPECT_EQ(4, readLine(capped.h(), 4));
    EXPECT_EQ(0, capped.h()->lineEnded);
    EXPECT_EQ(4, readLine(capped.h(), 4));
    EXPECT_EQ(2, readLine(capped.h(), 4));
    EXPECT_EQ("cc", capped.h()->line);
    EXPECT_EQ(1, capped.h()->lineEnded);
}

TEST(LineReader, FailedLoadIsAStatusNotALength)
{
    // A window that cannot be loaded (here: an input that cannot seek)
    // leaves a status of 3000 beside an ordinary line length.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    FILE* in = fdopen(fds[0], "rb");
    ASSERT_NE(nullptr, in);
    std::unique_ptr<EmlHobj> h(new EmlHobj);
    h->inFile = in;
    h->fileSize = 100000;
    EXPECT_EQ(QF_ERR_IO, loadWindow(h.get(), kWindow));
    EXPECT_EQ(QF_ERR_IO, h->ioStatus);
    const int n = MemEveryLineRead(h.get(), h->winLen);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, kLineMax);
    std::fclose(in);
    close(fds[1]);
}

TEST(Base64, StreamsAcrossLines)
{
    struct {
        std::vector<std::string> lines;
        std::string expected;
    } cases[] = {
        {{"SGVsbG8="}, "Hello"},
        {{"SGV", "sbG", "8="}, "Hello"},     // groups carried to the next line
        {{"SG!V s", "b\tG8", "="}, "Hello"}, // characters outside the alphabet
        {{"SGVsbG8=", "QUJD"}, "Hello"},     // padding ends the data
        {{"SGVsbA=="}, "Hell"},
        {{"SGVsbG8"}, "Hello"}, // unpadded: the last group finished
    };
    for (const auto& c : cases) {
        Base64State s;
        std::string out;
        for (const std::string& l : c.lines)
            s.decode(l.data(), l.size(), out);
        s.finish(out);
        EXPECT_EQ(c.expected, out) << c.lines[0];
    }
}

TEST(CharsetNames, Table)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        // The label table of browsers and mail programs: each legacy label
        // by its superset.
        {" gb2312", "GB18030"},
        {"GBK", "GB18030"},
        {"big5", "Big5-HKSCS"},
        {"Big5-HKSCS", "Big5-HKSCS"},
        {"utf-8", "UTF-8"},
        {"ks_c_5601-1987", "KoreanKSC"},
        {"euc-kr", "KoreanKSC"},
        {"iso-8859-1", "windows-1252"},
        {"unicode", "UTF-16LE"},
        {"utf-7", "UTF-7"},
        {"hz-gb-2312", "HZ-GB-2312"},
        {"iso-2022-jp", "ISO-2022-JP"},
        {"ISO-8859-15", "ISO-8859-15"},
        {"iso-8859-13", "ISO-8859-13"},
        {"\tShift_JIS", "WINDOWS31J"},
        // Beyond the table: a label that begins like a row is that row's
        // set, unless a digit goes on; an unknown one stays itself.
        {"gb2312-x", "ChineseGBK"},
        {"ISO-8859-1x", "ISO-8859-1"},
        {"iso-8859-100", "iso-8859-100"},
        {"x-unknown", "x-unknown"},
    };
    for (const auto& c : cases) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "%s", c.in);
        normaliseCharset(name, sizeof name);
        EXPECT_STREQ(c.out, name) << c.in;
    }
}

TEST(HeaderValues, ParametersByName)
{
    char v[80];
    ASSERT_TRUE(paramValue("multipart/mixed; boundary=TOKEN_1", "boundary", v, sizeof v));
    EXPECT_STREQ("TOKEN_1", v);
    ASSERT_TRUE(
        paramValue("text/plain; charset=iso-2022-jp; name=\"a.txt\"", "charset", v, sizeof v));
    EXPECT_STREQ("iso-2022-jp", v);
    ASSERT_TRUE(
        paramValue("text/plain; name=\"charset=x\"; Charset=\"utf-8\"", "charset", v, sizeof v));
    EXPECT_STREQ("utf-8", v);
    ASSERT_TRUE(paramValue("a; boundary=\"q\\\"uote\"", "boundary", v, sizeof v));
    EXPECT_STREQ("q\"uote", v);
    EXPECT_FALSE(paramValue("text/plain; xcharset=a", "charset", v, sizeof v));
    // A boundary longer than its field is cut, never written past it.
    std::string longValue = "a; boundary=" + std::string(200, 'b');
    ASSERT_TRUE(paramValue(longValue.c_str(), "boundary", v, sizeof v));
    EXPECT_EQ(79u, std::strlen(v));
}

TEST(HeaderValues, MediaTypesAndTransfers)
{
    std::unique_ptr<EmlHobj> h(new EmlHobj);
    analyzeContentType(h.get(), " text/enriched");
    EXPECT_EQ(kKindNone, h->contentKind); // unknown at message level: unchanged
    analyzeContentType(h.get(), "multipart/related; type=x");
    EXPECT_EQ(kKindRelated, h->contentKind);
    findTransfer(h.get(), "  Base64");
    EXPECT_EQ(kXferBase64, h->transferEnc);
    EXPECT_EQ(kXferQP, transferOf(" Quoted-Printable"));
    EXPECT_EQ(kXferOther, transferOf(" 7bit"));
}

} // namespace
