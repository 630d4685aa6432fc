/*
 * Checks an input stream that reads bytes in a named or detected character set and delivers them
 * as UTF-16, low byte first. `encode` makes the sample bytes with ICU, `utf16le` builds the bytes
 * expected back, and `readAll` drains the stream for the comparison. Detection is tested on its
 * own through streams, paths and URIs, and again through the constructor, which detects the set
 * when its name is null. The last test changes the shared table path and sets it back to empty.
 */
#include "ZtVYRIStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ZtVYROStreamBuf.h"

using namespace ZtCommonNS;

namespace {

std::string readAll(std::istream& in)
{
    std::string out;
    char buf[1000];
    // A short last block sets the fail bit although it delivered bytes, so `gcount` decides
    // whether to go on. 2,500 bytes arrive as 1,000, 1,000 and 500; the next read delivers none
    // and ends the loop. A stream that never opened gives an empty string the same way.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

// The text as the stream delivers it: UTF-16, low byte first.
std::string utf16le(const UnicodeString& s)
{
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        // Each UTF-16 unit is split by itself, so U+65E5 becomes E5 65 and a surrogate pair
        // becomes four bytes.
        out += static_cast<char>(s.charAt(i) & 0xFF);
        out += static_cast<char>(s.charAt(i) >> 8);
    }
    return out;
}

std::string encode(const UnicodeString& s, const char* charset)
{
    // With no target and a capacity of 0, ICU only returns the length needed. The second call then
    // fills a buffer of exactly that size, leaving no room for a terminating NUL, which
    // `std::string` does not need.
    int32_t n = s.extract(0, s.length(), nullptr, 0, charset);
    std::string out(static_cast<size_t>(n), '\0');
    s.extract(0, s.length(), &out[0], static_cast<uint32_t>(n), charset);
    return out;
}

UnicodeString repeat(const char16_t* text, int times)
{
    UnicodeString s;
    for (int i = 0; i < times; ++i)
        s += UnicodeString(text);
    return s;
}

const char16_t* const kJapanese =
    u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002\u3053\u308C\u306F\u6587"
    u"\u5B57\u30B3\u30FC\u30C9\u306E\u5224\u5B9A\u3092\u8A66\u3059\u305F\u3081\u306E\u6587\u7AE0"
    u"\u3067\u3001\u3072\u3089\u304C\u306A\u3068\u30AB\u30BF\u30AB\u30CA\u3001\u6F22\u5B57\u3092"
    u"\u542B\u307F\u307E\u3059\u3002";
const char16_t* const kSimplified =
    u"\u8FD9\u662F\u4E00\u4E2A\u7528\u4E8E\u6D4B\u8BD5\u5B57\u7B26\u7F16\u7801\u68C0\u6D4B\u7684"
    u"\u4E2D\u6587\u53E5\u5B50\uFF0C\u5176\u4E2D\u5305\u542B\u5E38\u7528\u7684\u6C49\u5B57\u3002"
    u"\u6211\u4EEC\u7684\u56FD\u5BB6\u6709\u5F88\u591A\u4EBA\u5728\u5B66\u4E60\u4E2D\u6587\u3002";
// Much the same sentences as `kSimplified` in traditional characters, for instance U+9019 for
// U+8FD9, so GBK and Big5 are told apart on comparable text.
const char16_t* const kTraditional =
    u"\u9019\u662F\u4E00\u500B\u7528\u65BC\u6E2C\u8A66\u5B57\u5143\u7DE8\u78BC\u5075\u6E2C\u7684"
    u"\u4E2D\u6587\u53E5\u5B50\uFF0C\u5176\u4E2D\u5305\u542B\u5E38\u7528\u7684\u6F22\u5B57\u3002"
    u"\u6211\u5011\u7684\u570B\u5BB6\u6709\u5F88\u591A\u4EBA\u5728\u5B78\u7FD2\u4E2D\u6587\u3002";
// The trailing space keeps the sentences apart when `repeat` joins copies.
const char16_t* const kKorean =
    u"\uC774\uAC83\uC740 \uBB38\uC790 \uC778\uCF54\uB529 \uAC10\uC9C0\uB97C \uD14C\uC2A4\uD2B8"
    u"\uD558\uAE30 \uC704\uD55C \uD55C\uAD6D\uC5B4 \uBB38\uC7A5\uC785\uB2C8\uB2E4. \uC6B0\uB9AC"
    u"\uB294 \uD55C\uAD6D\uC5B4\uB97C \uACF5\uBD80\uD558\uACE0 \uC788\uC2B5\uB2C8\uB2E4. ";

// Owns a file under /tmp from construction to destruction. The pointer from `path` is valid only
// while the object lives.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        // Must be a writable array, because `mkstemp` replaces the X characters in place; `m_path`
        // is therefore set only afterwards.
        char name[] = "/tmp/ztvyristream_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        // `EXPECT_GE` records a failure but does not leave the constructor, so this test keeps -1
        // away from `write` and `close`.
        if (fd >= 0) {
            EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            close(fd);
        }
        m_path = name;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

} // namespace

TEST(ZtVYRIStream, NamedCharsetsReadAsLittleEndianUtf16)
{
    struct Case {
        // The two names often differ: the stream has names of its own, such as `KoreanKSC`, for
        // sets that ICU knows under another one.
        const char* name;     // as the caller gives it
        const char* icuName;  // to make the sample
        UnicodeString text;
    } cases[] = {
        {"Shift_JIS", "windows-31j", repeat(kJapanese, 1)},
        {"EUC-JP", "EUC-JP", repeat(kJapanese, 1)},
        {"utf-8", "UTF-8", repeat(kKorean, 1)},
        {"GBK", "windows-936", repeat(kSimplified, 1)},
        {"Big5", "windows-950", repeat(kTraditional, 1)},
        {"KoreanKSC", "windows-949", repeat(kKorean, 1)},
        {"ISO-8859-1", "ISO-8859-1", UnicodeString(u"caf\u00E9 cr\u00E8me")},
        // "US-ASCII" and its aliases open as ISO-646IRV
        {"US-ASCII", "US-ASCII", UnicodeString(u"plain ascii\r\n")},
        {"ascii", "US-ASCII", UnicodeString(u"plain ascii\n")},
        {"ANSI_X3.4-1968", "US-ASCII", UnicodeString(u"plain ascii")},
    };
    for (const Case& c : cases) {
        // Declared before the stream that reads through a pointer to it, and so destroyed after
        // it.
        std::istringstream in(encode(c.text, c.icuName));
        ZtVYRIStream s(&in, c.name);
        ASSERT_TRUE(s.is_open()) << c.name;
        EXPECT_EQ(readAll(s), utf16le(c.text)) << c.name;
        EXPECT_TRUE(s.is_open()) << c.name; // stays open after the end
    }

    std::istringstream in("abc");
    ZtVYRIStream unknown(&in, "NO-SUCH-CHARSET");
    EXPECT_FALSE(unknown.is_open());
    // An unknown set leaves the stream closed, and reading it simply yields nothing.
    EXPECT_EQ(readAll(unknown), "");
    ZtVYRIStream noInput(nullptr, "UTF-8");
    EXPECT_FALSE(noInput.is_open());
}

TEST(ZtVYRIStream, DetectsTheEncodingOfSamples)
{
    struct Case {
        const char* what;
        // The UTF-16 samples hold NUL bytes, so they are built with an explicit length; a bare
        // literal would end at the first NUL.
        std::string bytes;
        const char* name;
        // Both marks report the name `UTF-16`, so only this flag tells the byte orders apart. The
        // sets without a byte order report true.
        bool bigEndian;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "abc", "UTF-8", true},
        {"UTF-16BE mark", std::string("\xFE\xFF\0a\0b", 6), "UTF-16", true},
        {"UTF-16LE mark", std::string("\xFF\xFE" "a\0b\0", 6), "UTF-16", false},
        {"UTF-8", encode(repeat(kJapanese, 4), "UTF-8"), "UTF-8", true},
        {"Shift_JIS", encode(repeat(kJapanese, 4), "windows-31j"), "WINDOWS31J", true},
        {"EUC-JP", encode(repeat(kJapanese, 4), "EUC-JP"), "EUC-JP", true},
        {"GBK", encode(repeat(kSimplified, 4), "windows-936"), "ChineseGBK", true},
        {"Big5", encode(repeat(kTraditional, 4), "windows-950"), "ChineseBIG5", true},
        {"EUC-KR", encode(repeat(kKorean, 4), "EUC-KR"), "KoreanKSC", true},
        {"ASCII", "<?xml version=\"1.0\"?><a>plain</a>", "US-ASCII", true},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        UnicodeString name;
        // Starts as the opposite of the expected value, so the check below passes only if the call
        // really sets it.
        bool bigEndian = !c.bigEndian;
        EXPECT_TRUE(ZtVYRIStream::detectEncoding(&in, name, bigEndian)) << c.what;
        std::string got;
        name.toUTF8String(got);
        EXPECT_EQ(got, c.name) << c.what;
        EXPECT_EQ(bigEndian, c.bigEndian) << c.what;
        // Detection has to rewind the stream, or a reader that follows would lose the bytes
        // already examined.
        EXPECT_EQ(in.tellg(), 0) << c.what;
    }

    // Nothing to recognise: binary data, an empty stream.
    std::istringstream binary(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x00\x00\x10\x11", 12));
    UnicodeString name;
    bool bigEndian = true;
    EXPECT_FALSE(ZtVYRIStream::detectEncoding(&binary, name, bigEndian));
    std::istringstream empty("");
    EXPECT_FALSE(ZtVYRIStream::detectEncoding(&empty, name, bigEndian));
    // Reading an empty stream sets its end and fail bits, so detection must clear them as well as
    // rewind.
    EXPECT_TRUE(empty.good());
    EXPECT_EQ(empty.tellg(), 0);
    // The cast picks the overload; a bare `nullptr` would fit both the stream and the path form.
    EXPECT_FALSE(ZtVYRIStream::detectEncoding(static_cast<std::istream*>(nullptr), name, bigEndian));

    // The path form.
    TempFile f(encode(repeat(kJapanese, 4), "EUC-JP"));
    EXPECT_TRUE(ZtVYRIStream::detectEncoding(f.path(), name, bigEndian));
    EXPECT_EQ(name, UnicodeString(u"EUC-JP"));
    EXPECT_FALSE(ZtVYRIStream::detectEncoding("/nonexistent/file", name, bigEndian));
    // Any URI the stream access opens: a file: URI, a data: URI.
    name.remove();
    // `name` was emptied first, since the path form had already left `EUC-JP` in it and the next
    // check expects that same value.
    EXPECT_TRUE(ZtVYRIStream::detectEncoding((std::string("file://") + f.path()).c_str(), name, bigEndian));
    EXPECT_EQ(name, UnicodeString(u"EUC-JP"));
    bigEndian = false;
    EXPECT_TRUE(ZtVYRIStream::detectEncoding("data:;base64,/v8AYQBi", name, bigEndian));
    EXPECT_EQ(name, UnicodeString(u"UTF-16"));
    EXPECT_TRUE(bigEndian);
    // A data URI without content fails just as the empty stream does.
    EXPECT_FALSE(ZtVYRIStream::detectEncoding("data:,", name, bigEndian));
    EXPECT_FALSE(ZtVYRIStream::detectEncoding(static_cast<const char*>(nullptr), name, bigEndian));
}

TEST(ZtVYRIStream, NullCharsetOpensTheDetectedSet)
{
    struct Case {
        const char* icuName;
        UnicodeString text;
    } cases[] = {
        {"windows-31j", repeat(kJapanese, 30)},
        {"EUC-KR", repeat(kKorean, 30)},
        {"UTF-16LE", UnicodeString(u"\uFEFFlittle endian text with a mark")},
    };
    for (const Case& c : cases) {
        std::istringstream in(encode(c.text, c.icuName));
        ZtVYRIStream s(&in, nullptr);
        ASSERT_TRUE(s.is_open()) << c.icuName;
        std::string got = readAll(s);
        // The byte-order mark is part of the expected text: the stream passes U+FEFF on as an
        // ordinary unit.
        std::string want = utf16le(c.text);
        EXPECT_EQ(got.size(), want.size()) << c.icuName;
        // Comparing through `EXPECT_TRUE` keeps thousands of bytes out of a failure message; the
        // size check above gives the useful hint.
        EXPECT_TRUE(got == want) << c.icuName;
    }
    // When nothing is recognised the stream stays closed instead of falling back to some default
    // set.
    std::istringstream binary(std::string(100, '\x01'));
    ZtVYRIStream s(&binary, nullptr);
    EXPECT_FALSE(s.is_open());
}

TEST(ZtVYRIStream, RefillsAndPutBack)
{
    // Multibyte characters cut by the 4,096-byte reads.
    UnicodeString text = repeat(kJapanese, 200);
    std::istringstream in(encode(text, "windows-31j"));
    // `kJapanese` has 50 characters of two bytes each in this set, so 200 copies make 20,000
    // bytes, which takes five reads of 4,096.
    ZtVYRIStream s(&in, "Shift_JIS");
    std::string want = utf16le(text);
    std::string got = readAll(s);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);

    // Sixteen bytes of put-back after a refill.
    std::string ascii(5000, 'x');
    // Neighbouring letters differ, so a position that is off by one unit shows up as a wrong
    // letter.
    for (size_t i = 0; i < ascii.size(); ++i)
        ascii[i] = static_cast<char>('a' + i % 26);
    std::istringstream in2(ascii);
    ZtVYRIStream s2(&in2, "ISO-8859-1");
    std::string first(4096, '\0');
    // 4,096 output bytes are 2,048 units, so the next byte is the low byte of unit 2,048.
    s2.read(&first[0], 4096);
    EXPECT_EQ(s2.get(), ascii[2048]);
    // After that `get` the position is 4,097. Sixteen steps back lead to 4,081, which is 2 * 2,040
    // + 1; fifteen of the bytes put back lie in front of byte 4,096.
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(s2.unget()) << k;
    // Back to the high byte of unit 2040.
    EXPECT_EQ(s2.get(), 0);
    EXPECT_EQ(s2.get(), ascii[2041]);

    // An empty input with a named set: open, and at its end at once.
    std::istringstream none("");
    ZtVYRIStream s3(&none, "UTF-8");
    EXPECT_TRUE(s3.is_open());
    EXPECT_EQ(s3.get(), std::char_traits<char>::eof());
}

TEST(ZtVYRIStream, TablePath)
{
    // The path is shared by all streams and outlives this test, hence the reset at the end. UTF-8
    // has to convert even though the directory holds no tables.
    ZtVYRIStream::setVYRTablePath(UnicodeString(u"/tmp/no-tables-here"));
    EXPECT_EQ(s_VYRtblpath, UnicodeString(u"/tmp/no-tables-here"));
    std::istringstream in("abc");
    ZtVYRIStream s(&in, "UTF-8");
    EXPECT_EQ(readAll(s), std::string("a\0b\0c\0", 6));
    ZtVYRIStream::setVYRTablePath(UnicodeString());
    EXPECT_TRUE(s_VYRtblpath.isEmpty());
}
