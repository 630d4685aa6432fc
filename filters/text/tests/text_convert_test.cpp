// Conversion of the plain-text filter through its entries: every detected
// encoding gives the same text, the one-shot and chunked paths agree,
// characters and shift states cross the chunk boundary, byte copies,
// substitutes, line-end kinds, output byte orders and the size limit.
#include "text_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace qftest;
using namespace texttest;

namespace {

constexpr uint32_t kLimit = 0x400000;
const std::string kUtf8Bom = "\xEF\xBB\xBF";

std::string fixtureBytes(const std::string& name)
{
    return readFile(fixture(name));
}

VYR_DOCINFO anyDocInfo()
{
    return docInfo(2000, 1100);
}

Extracted convert(const std::string& path, const char* set = "UTF-8", uint32_t option = 0,
                  uint32_t option1 = kConvert)
{
    return extract(path, textInfo(set, option, option1), anyDocInfo());
}

struct EncodingCase {
    const char* file;
    const char* expected;
};

// Each text in each of its encodings; the marked and unmarked files give
// the same text (the source's own byte-order mark is no character of it).
const EncodingCase kEncodings[] = {
    {"ja_utf8.txt", "ja.expected"},
    {"ja_utf8_bom.txt", "ja.expected"},
    {"ja_utf16le.txt", "ja.expected"},
    {"ja_utf16le_bom.txt", "ja.expected"},
    {"ja_utf16be.txt", "ja.expected"},
    {"ja_utf16be_bom.txt", "ja.expected"},
    {"ja_shift_jis.txt", "ja.expected"},
    {"ja_euc_jp.txt", "ja.expected"},
    {"zh_gbk.txt", "zh.expected"},
    {"tw_big5.txt", "tw.expected"},
    {"ko_euc_kr.txt", "ko.expected"},
    {"boundary_16383.txt", "boundary_16383.expected"},
    {"boundary_16384.txt", "boundary_16384.expected"},
    {"cut_16384.txt", "cut_16384.expected"},
    {"iso2022jp_long.txt", "iso2022jp_long.expected"},
};

class TextEncodings : public ::testing::TestWithParam<EncodingCase>
{};

TEST_P(TextEncodings, GiveTheTextInUtf8)
{
    const EncodingCase& c = GetParam();
    Extracted r = convert(fixture(c.file));
    ASSERT_EQ(QF_OK, r.status);
    EXPECT_EQ(kUtf8Bom, r.bytes.substr(0, 3));
    EXPECT_EQ(fixtureBytes(c.expected), r.bytes.substr(3));
}

TEST_P(TextEncodings, StreamEntryWritesTheSameBytes)
{
    const EncodingCase& c = GetParam();
    Extracted file = convert(fixture(c.file));
    Extracted stream = extractStream(fixture(c.file), textInfo("UTF-8", 0, kConvert), anyDocInfo());
    EXPECT_EQ(QF_OK, stream.status);
    EXPECT_EQ(file.bytes, stream.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TextEncodings, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<EncodingCase>& i) {
                             std::string n = i.param.file;
                             n = n.substr(0, n.find('.'));
                             return n;
                         });

// A file just below the chunk size is converted in one piece and one of
// exactly the chunk size chunk by chunk: the same text either way.
TEST(TextChunks, OneShotAndChunkedPathsAgree)
{
    TempDir dir;
    const std::string small = fixtureBytes("boundary_16383.txt");
    const std::string big = small + "y";
    ASSERT_EQ(16384u, big.size());
    Extracted a = convert(dir.write("a.txt", small));
    Extracted b = convert(dir.write("b.txt", big));
    ASSERT_EQ(QF_OK, a.status);
    ASSERT_EQ(QF_OK, b.status);
    EXPECT_EQ(a.bytes + "y", b.bytes);
}

TEST(TextChunks, LongFilesInEveryChunkSizeAgreeWithTheirText)
{
    // Lines of three-byte characters, so that chunks end inside characters
    // at every offset; CR LF pairs are cut too.
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 70000; ++i)
        text += std::string(static_cast<size_t>(i % 7), 'a') + "\xE6\x97\xA5\xE6\x9C\xAC\r\n";
    Extracted r = convert(dir.write("long.txt", text));
    ASSERT_EQ(QF_OK, r.status);
    EXPECT_EQ(kUtf8Bom + text, r.bytes);
}

TEST(TextCopy, WithoutConversionTheOutputIsAByteCopy)
{
    for (const char* name : {"ja_utf16le_bom.txt", "ja_shift_jis.txt", "boundary_16384.txt",
                             "iso2022jp_long.txt", "cut_16384.txt"}) {
        SCOPED_TRACE(name);
        Extracted r = convert(fixture(name), "UTF-16", 0, 0);
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(fixtureBytes(name), r.bytes);
    }
}

// Whatever name the set goes by: '?' in Latin-1, the geta mark in
// Shift_JIS.
TEST(TextOutput, CharactersTheSetLacksBecomeItsSubstitute)
{
    TempDir dir;
    const std::string src = dir.write("a.txt", "a\xE3\x81\x82"
                                               "b caf\xC3\xA9\n");
    struct Case {
        const char* set;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", "a?b caf\xE9\r\n"},
        {"latin1", "a?b caf\xE9\r\n"},
        {"l1", "a?b caf\xE9\r\n"},
        {"ISO8859-1", "a?b caf\xE9\r\n"},
        {"US-ASCII", "a?b caf?\r\n"},
        {"WINDOWS31J", "a\x82\xA0"
                       "b caf\x81\xAC\r\n"},
        {"Shift_JIS", "a\x82\xA0"
                      "b caf\x81\xAC\r\n"},
    };
    for (const Case& c : cases) {
        Extracted r = convert(src, c.set);
        EXPECT_EQ(QF_OK, r.status) << c.set;
        EXPECT_EQ(c.bytes, r.bytes) << c.set;
    }
}

// The caller's default language decides where the bytes are in doubt: two
// kanji in Shift_JIS are Latin-1 letters too.
TEST(TextDetection, TheDefaultLanguageDecides)
{
    TempDir dir;
    const std::string keizai = dir.write("keizai.txt", "\x8C\x6F\x8D\xCF\n");
    const std::string jingji = dir.write("jingji.txt", "\xBE\xAD\xBC\xC3\n"); // two in GBK
    struct Case {
        const std::string& file;
        const char* lang;
        std::string text;
    } cases[] = {
        // Latin-1 text is windows-1252: 8C is the OE ligature, 8D unassigned
        {keizai, "", "\xC5\x92o\xC2\x8D\xC3\x8F\r\n"},
        {keizai, "English", "\xC5\x92o\xC2\x8D\xC3\x8F\r\n"},
        {keizai, "Japanese", "\xE7\xB5\x8C\xE6\xB8\x88\r\n"},
        {keizai, "jp", "\xE7\xB5\x8C\xE6\xB8\x88\r\n"},
        // what one set spells clearly keeps it
        {jingji, "Japanese", "\xE7\xBB\x8F\xE6\xB5\x8E\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.file);
        TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", c.lang);
        Extracted r = extract(c.file, ti, anyDocInfo());
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(kUtf8Bom + c.text, r.bytes);
    }
}

// Bytes 0x80..0x9F are control characters in ISO-8859-1 that no text
// holds: 8-bit text taken as Latin-1 is read as windows-1252, in one piece
// and in chunks.
TEST(TextDetection, LatinOneTextIsWindows1252)
{
    const std::string line = "\x8C" "uvre \x8A" "koda \x9F" "vonne \x93quoted\x94 \x80 5\n";
    const std::string text = "\xC5\x92uvre \xC5\xA0koda \xC5\xB8vonne "
                             "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5\r\n";
    TempDir dir;
    for (int lines : {1, 1000}) {
        std::string bytes, expected;
        for (int i = 0; i < lines; ++i) {
            bytes += line;
            expected += text;
        }
        const std::string src = dir.write("latin.txt", bytes);
        for (const char* lang : {"", "English"}) {
            SCOPED_TRACE(std::to_string(lines) + " lines, language " + lang);
            TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
            std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", lang);
            Extracted r = extract(src, ti, anyDocInfo());
            EXPECT_EQ(QF_OK, r.status);
            EXPECT_EQ(kUtf8Bom + expected, r.bytes);
        }
    }
}

TEST(TextOutput, Utf16InEitherByteOrder)
{
    TempDir dir;
    const std::string src = dir.write("a.txt", "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\n");
    TEXTINFO_V5 ti = textInfo("UTF-16", 0, kConvert);
    ti.bBigEndian = 1;
    Extracted big = extract(src, ti, anyDocInfo());
    EXPECT_EQ(std::string("\xFE\xFF\x00\x41\x00\xE9\x65\xE5\xD8\x3D\xDE\x00\x00\x0D\x00\x0A", 16),
              big.bytes);
    ti.bBigEndian = 0;
    Extracted little = extract(src, ti, anyDocInfo());
    EXPECT_EQ(std::string("\xFF\xFE\x41\x00\xE9\x00\xE5\x65\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 16),
              little.bytes);
}

// A child whose text goes on in its parent's output (0x4000, which counts
// only with 0x1000) starts its file without a byte-order mark.
TEST(TextOutput, ChildContinuingItsParentsOutputWritesNoByteOrderMark)
{
    TempDir dir;
    const std::string src = dir.write("a.txt", "x\n");
    struct {
        uint32_t option;
        bool mark;
    } cases[] = {{0, true},
                 {QF_OPT_EMBED, true},
                 {QF_OPT_CONTINUE, true},
                 {QF_OPT_EMBED | QF_OPT_CONTINUE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Extracted u8 = convert(src, "UTF-8", c.option);
        EXPECT_EQ((c.mark ? kUtf8Bom : "") + "x\r\n", u8.bytes);
        TEXTINFO_V5 ti = textInfo("UTF-16", c.option, kConvert);
        ti.bBigEndian = 1;
        Extracted u16 = extract(src, ti, anyDocInfo());
        EXPECT_EQ(std::string(c.mark ? "\xFE\xFF" : "") + std::string("\0x\0\r\0\n", 6), u16.bytes);
    }
}

struct LineEndCase {
    uint32_t option;
    const char* lineEnd;
};

TEST(TextOutput, LineEndKinds)
{
    const LineEndCase cases[] = {
        {0, "\r\n"},         {0x8, "\r\n"},          {0x10, "\r"},
        {0x20, "\n"},        {0x40, "\xE2\x80\xA8"}, {0x80, "\xE2\x80\xA9"},
        {0x10 | 0x20, "\r"},
    };
    TempDir dir;
    const std::string src = dir.write("a.txt", "one\r\ntwo\nthree\rfour");
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.option);
        Extracted r = convert(src, "UTF-8", c.option);
        const std::string e = c.lineEnd;
        EXPECT_EQ(kUtf8Bom + "one" + e + "two" + e + "three" + e + "four", r.bytes);
    }
}

TEST(TextLimit, CutsOnACharacterBoundaryWith3005)
{
    TempDir dir;
    const std::string src =
        dir.write("a.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99\n");
    // UTF-16: the mark and four characters fill the ten bytes exactly.
    TEXTINFO_V5 ti = textInfo("UTF-16", kLimit, kConvert);
    ti.bBigEndian = 1;
    ti.Size = 10;
    Extracted file = extract(src, ti, anyDocInfo());
    EXPECT_EQ(QF_ERR_LIMIT, file.status);
    EXPECT_EQ(std::string("\xFE\xFF\x65\xE5\x67\x2C\x8A\x9E\x30\x67", 10), file.bytes);
    Extracted stream = extractStream(src, ti, anyDocInfo());
    EXPECT_EQ(QF_ERR_LIMIT, stream.status);
    EXPECT_EQ(file.bytes, stream.bytes);
    // UTF-8: ten bytes end inside the third character, which is left out.
    ti = textInfo("UTF-8", kLimit, kConvert);
    ti.Size = 10;
    file = extract(src, ti, anyDocInfo());
    EXPECT_EQ(QF_ERR_LIMIT, file.status);
    EXPECT_EQ(kUtf8Bom + "\xE6\x97\xA5\xE6\x9C\xAC", file.bytes);
}

TEST(TextLimit, AppliesAcrossChunks)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", kLimit, kConvert);
    ti.Size = 17000;
    Extracted r = extract(fixture("cut_16384.txt"), ti, anyDocInfo());
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ(kUtf8Bom + fixtureBytes("cut_16384.expected").substr(0, 17000 - 3), r.bytes);
}

TEST(TextLimit, ExactFitIsNoLimit)
{
    TempDir dir;
    const std::string src = dir.write("a.txt", "abc");
    TEXTINFO_V5 ti = textInfo("UTF-8", kLimit, kConvert);
    ti.Size = 6;
    Extracted r = extract(src, ti, anyDocInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(kUtf8Bom + "abc", r.bytes);
}

TEST(TextLimit, SizeIsReadInSixtyFourBits)
{
    // The low 32 bits say 5; the whole value is far above the text.
    TEXTINFO_V5 ti = textInfo("UTF-8", kLimit, kConvert);
    ti.Size = (int64_t(1) << 32) + 5;
    Extracted r = extract(fixture("ja_utf8.txt"), ti, anyDocInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(fixtureBytes("ja.expected"), r.bytes.substr(3));
}

TEST(TextLimit, ByteCopyCutsOnACharacterOfTheSourceSet)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", kLimit, 0);
    ti.Size = 5; // Shift_JIS: two double-byte characters, then half of the third
    Extracted r = extract(fixture("ja_shift_jis.txt"), ti, anyDocInfo());
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ(fixtureBytes("ja_shift_jis.txt").substr(0, 4), r.bytes);
}

} // namespace

// Unlabelled 8-bit text is read in the set whose decoding yields the
// letters of a language: Thai (windows-874 and TIS-620 bytes), Turkish
// (windows-1254) and Cantonese with Hong Kong characters (Big5-HKSCS), while
// Western European texts stay windows-1252.
TEST(TextDetection, UnlabelledTextIsReadInTheSetWhoseLettersItSpells)
{
    for (const char* name : {"thai", "thai_tis620", "turkish", "cantonese", "french", "german",
                             "spanish", "icelandic"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string("guess_") + name;
        TEXTINFO_V5 ti = textInfo("UTF-8", 0, kConvert);
        ti.DefLangName[0] = '\0';
        Extracted r = extract(fixture(base + ".txt"), ti, anyDocInfo());
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(kUtf8Bom + fixtureBytes(base + ".expected"), r.bytes);
    }
}
