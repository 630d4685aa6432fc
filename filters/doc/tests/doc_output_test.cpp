// Conversion and output: byte-order marks, line ends, the NUL-before-line-end
// options, output character sets, the size limit and stream output.
#include "doc_builder.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace doctest;

namespace {

// "ab", a paragraph mark, an empty paragraph, "cd", a paragraph mark.
std::string twoLines(const TempDir& dir)
{
    // Seven characters with three paragraph marks; the second and third marks have only another
    // mark or "cd" between them, so tests can tell a line end after text from one that closes an
    // empty paragraph.
    WordDoc doc;
    doc.pieces = {{u16("ab\r\rcd\r"), false}};
    return dir.write("lines.doc", buildWord97(doc));
}

// Takes ints so that values such as 0xFF, character literals and zeros can stand in one list;
// appending byte by byte also keeps the NULs, at which a string built from a plain literal would
// end.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(DocOutput, Utf16StartsWithOneByteOrderMarkInTheRequestedOrder)
{
    TempDir dir;
    std::string doc = twoLines(dir);
    TEXTINFO_V5 ti = textInfo("UTF-16");
    Extracted le = extract(doc, ti);
    EXPECT_EQ(QF_OK, le.status);
    EXPECT_EQ(bytes({0xFF, 0xFE, 'a', 0,   'b', 0,   '\r', 0,    '\n', 0,    '\r',
                     0,    '\n', 0,   'c', 0,   'd', 0,    '\r', 0,    '\n', 0}),
              le.bytes);
    // Only the byte order changes between the two runs, and the mark must turn with the text: FF
    // FE becomes FE FF, and 'a' moves from the first to the second byte of its unit.
    ti.bBigEndian = 1;
    Extracted be = extract(doc, ti);
    EXPECT_EQ(bytes({0xFE, 0xFF, 0,    'a', 0,   'b', 0,   '\r', 0,    '\n', 0,
                     '\r', 0,    '\n', 0,   'c', 0,   'd', 0,    '\r', 0,    '\n'}),
              be.bytes);
}

TEST(DocOutput, LineEndKindsFromTheOptionWord)
{
    struct Case {
        uint32_t option;
        std::string end;
    };
    // With no bit set the result is the same as for 0x8. The values 0x40 and 0x80 give U+2028 and
    // U+2029, three bytes each in UTF-8. Of combined bits, 0x18 holds 0x8 and 0x10 and gives the
    // end of 0x8, while 0x30 holds 0x10 and 0x20 and gives that of 0x10.
    const Case cases[] = {{0, "\r\n"},    {0x8, "\r\n"},          {0x10, "\r"},
                          {0x20, "\n"},   {0x40, "\xE2\x80\xA8"}, {0x80, "\xE2\x80\xA9"},
                          {0x18, "\r\n"}, // the lowest bit set wins
                          {0x30, "\r"}};
    TempDir dir;
    std::string doc = twoLines(dir);
    for (const Case& c : cases) {
        Extracted r = extract(doc, textInfo("UTF-8", c.option));
        EXPECT_EQ(QF_OK, r.status);
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows, and 'a' and 'b' are hex digits.
        EXPECT_EQ("\xEF\xBB\xBF"
                  "ab" +
                      c.end + c.end + "cd" + c.end,
                  r.bytes)
            << c.option;
    }
}

TEST(DocOutput, NulBeforeLineEnds)
{
    TempDir dir;
    std::string doc = twoLines(dir);
    // Built with a length, since a "\0" literal would convert to an empty string and the expected
    // text would lack its NULs.
    const std::string nul(1, '\0');
    // 0x4000000: before every line end; 0x8000000: only after text.
    Extracted every = extract(doc, textInfo("UTF-8", 0x4000000));
    EXPECT_EQ("\xEF\xBB\xBF"
              "ab" +
                  nul + "\r\n" + nul + "\r\ncd" + nul + "\r\n",
              every.bytes);
    // The empty paragraph's line end directly follows another line end, so it gets no NUL here:
    // two in the output instead of the three above.
    Extracted afterText = extract(doc, textInfo("UTF-8", 0x8000000));
    EXPECT_EQ("\xEF\xBB\xBF"
              "ab" +
                  nul + "\r\n\r\ncd" + nul + "\r\n",
              afterText.bytes);
}

TEST(DocOutput, NulAfterTextWhereverTheWriterSplitsItsWork)
{
    // The writer takes 64 KB of text at a time; a paragraph mark that opens
    // the next 64 KB still follows text, so it gets its NUL (as the one
    // before it, in the middle of the first).
    TempDir dir;
    const std::string nul(1, '\0');
    for (bool narrow : {false, true}) {
        const size_t slice = narrow ? 65536 : 32768; // characters per 64 KB
        const size_t write = slice / 2;
        // Puts the second mark exactly at index slice, the first character of the next 64 KB. For
        // 8-bit text: 32768 x's, a mark at index 32768, 32767 y's up to index 65535, and the mark
        // at 65536. A writer that forgot at the boundary that text came before would drop that
        // NUL.
        std::u16string text = std::u16string(write, u'x') + u"\r" +
                              std::u16string(slice - write - 1, u'y') + u"\rz\r";
        WordDoc doc;
        doc.pieces = {{text, narrow}};
        std::string path = dir.write(narrow ? "narrow.doc" : "wide.doc", buildWord97(doc));
        Extracted r = extract(path, textInfo("UTF-8", 0x8000000));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ("\xEF\xBB\xBF" + std::string(write, 'x') + nul + "\r\n" +
                      std::string(slice - write - 1, 'y') + nul + "\r\nz" + nul + "\r\n",
                  r.bytes)
            << (narrow ? "8-bit" : "16-bit");
    }
}

TEST(DocOutput, ByteOrderMarkComesBeforeALeadingLineEnd)
{
    WordDoc doc;
    // The first thing to write is a line end, not text, so the mark must not depend on text having
    // been written; with 0x4000000 the NUL also has to go behind the mark.
    doc.pieces = {{u16("\rx\r"), false}};
    TempDir dir;
    std::string path = dir.write("lead.doc", buildWord97(doc));
    EXPECT_EQ("\xEF\xBB\xBF\r\nx\r\n", extract(path, textInfo()).bytes);
    const std::string nul(1, '\0');
    EXPECT_EQ("\xEF\xBB\xBF" + nul + "\r\nx" + nul + "\r\n",
              extract(path, textInfo("UTF-8", 0x4000000)).bytes);
}

TEST(DocOutput, OtherCharacterSets)
{
    Extracted sjis = extract(fixture("japanese.doc"), textInfo("WINDOWS31J"));
    EXPECT_EQ(QF_OK, sjis.status);
    EXPECT_EQ("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7"
              "\x81\x42\x0D\x0A\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81\x41\x83\x4A\x83\x5E\x83\x4A"
              "\x83\x69\x81\x41\x8A\xBF\x8E\x9A\x81\x42\xB6\xC0\xB6\xC5\x0D\x0A\x4D\x69\x78\x65"
              "\x64\x20\x89\x70\x90\x94\x8E\x9A\x20\x41\x42\x43\x31\x32\x33\x81\x42\x0D\x0A",
              sjis.bytes);
    // Latin-1 has no mark and shows a character it lacks as '?'.
    WordDoc doc;
    // U+00E9 exists in Latin-1 as the single byte E9, while U+65E5 does not and becomes one '?'.
    doc.pieces = {{u"caf\u00e9 \u65e5\r", false}};
    TempDir dir;
    Extracted latin = extract(dir.write("latin.doc", buildWord97(doc)), textInfo("ISO-8859-1"));
    EXPECT_EQ(QF_OK, latin.status);
    EXPECT_EQ("caf\xE9 ?\r\n", latin.bytes);
}

TEST(DocLimit, CutsAtSizeKeepsTheOutputAndReturns3005)
{
    TempDir dir;
    std::string doc = twoLines(dir);
    TEXTINFO_V5 ti = textInfo("UTF-16", QF_OPT_LIMIT);
    // The mark counts towards the limit: 2 bytes of mark, 4 of "ab" and 4 of the line end make 10,
    // so the cut falls just before the empty paragraph's line end.
    ti.Size = 10;
    Extracted r = extract(doc, ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(bytes({0xFF, 0xFE, 'a', 0, 'b', 0, '\r', 0, '\n', 0}), r.bytes);
}

TEST(DocLimit, NeverSplitsACharacter)
{
    // Three bytes of mark, then three-byte characters: a limit one byte
    // into a character stops before it.
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // A limit of 10 leaves 9 bytes: the mark and two whole characters.
    ti.Size = 3 + 3 * 2 + 1;
    Extracted r = extract(fixture("japanese.doc"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ("\xEF\xBB\xBF日本", r.bytes);
    // UTF-16: an odd limit keeps whole units.
    ti = textInfo("UTF-16", QF_OPT_LIMIT);
    // Seven bytes hold the mark and two units; the odd byte stays unused.
    ti.Size = 7;
    r = extract(fixture("japanese.doc"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ(6u, r.bytes.size());
}

TEST(DocLimit, SizeIsSixtyFourBits)
{
    Extracted whole = extractFixture("basic.doc");
    // Cut down to 32 bits these sizes would be 0 and 5, and the second would end the text after
    // two bytes behind the mark. Read in full, both lie far above the output, so nothing is cut.
    for (int64_t size : {int64_t(1) << 32, (int64_t(1) << 32) + 5}) {
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
        ti.Size = size;
        Extracted r = extract(fixture("basic.doc"), ti);
        EXPECT_EQ(QF_OK, r.status) << size;
        EXPECT_EQ(whole.bytes, r.bytes) << size;
    }
}

TEST(DocLimit, WithoutTheLimitBitSizeIsIgnored)
{
    TEXTINFO_V5 ti = textInfo("UTF-8");
    // Were this size applied, only one byte would fit behind the three-byte mark.
    ti.Size = 4;
    Extracted r = extract(fixture("basic.doc"), ti);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(extractFixture("basic.doc").bytes, r.bytes);
}

TEST(DocStreamOutput, SameBytesAsTheFileEntry)
{
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_OK,
              GetTextStreamWithErrCallback(fixture("complex.doc").c_str(), &os, &ti, &di, nullptr));
    EXPECT_EQ(extractFixture("complex.doc").bytes, os.str());
}

TEST(DocStreamOutput, LimitOnAStream)
{
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo("UTF-16", QF_OPT_LIMIT);
    // The limit holds for streams as for files: mark and 'F' take 4 bytes, and the fifth cannot
    // hold a whole unit.
    ti.Size = 5;
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_LIMIT,
              GetTextStreamWithErrCallback(fixture("basic.doc").c_str(), &os, &ti, &di, nullptr));
    EXPECT_EQ(bytes({0xFF, 0xFE, 'F', 0}), os.str());
}

TEST(DocStreamOutput, FailingStreamGives24)
{
    std::ostringstream os;
    // The stream is already bad before the call, so every insertion into it fails and the error
    // has to come back as the status.
    os.setstate(std::ios::badbit);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_WRITE,
              GetTextStreamWithErrCallback(fixture("basic.doc").c_str(), &os, &ti, &di, nullptr));
}

TEST(DocContinuedOutput, ChildContinuingItsParentWritesNoMarkAndCarriesTheCount)
{
    TempDir dir;
    std::string out = dir.file("child.txt");
    FEN parent;
    // Everything but the count is zero, so the child has only OutBytes to carry on from. The start
    // value of 100 shows whether the count is added to or replaced.
    std::memset(&parent, 0, sizeof parent);
    parent.OutBytes = 100;
    TEXTINFO_V5 ti = textInfo("UTF-16", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK, GetText5WithErrCallback(twoLines(dir).c_str(), out.c_str(), &ti, &di, &parent,
                                             nullptr));
    std::string text = readFile(out);
    EXPECT_EQ(bytes({'a',  0, 'b', 0, '\r', 0, '\n', 0, '\r', 0,
                     '\n', 0, 'c', 0, 'd',  0, '\r', 0, '\n', 0}),
              text);
    // The ten UTF-16 units make 20 bytes, so the parent's count goes from 100 to 120.
    EXPECT_EQ(100 + static_cast<int64_t>(text.size()), parent.OutBytes);

    // Without 0x4000 the output is the child's own: a mark, and the
    // parent's count stays.
    parent.OutBytes = 100;
    // The same output path is used again; finding the mark in its first two bytes also shows that
    // this run did not append to the text of the one before.
    ti = textInfo("UTF-16", QF_OPT_EMBED);
    ASSERT_EQ(QF_OK, GetText5WithErrCallback(twoLines(dir).c_str(), out.c_str(), &ti, &di, &parent,
                                             nullptr));
    EXPECT_EQ(bytes({0xFF, 0xFE}), readFile(out).substr(0, 2));
    EXPECT_EQ(100, parent.OutBytes);
}

} // namespace
