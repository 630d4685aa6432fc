// The WPS 2001 layout: the container (stored, or chained zlib blocks
// expanded into a private temporary file), the document's sections in
// their order, the cells, escapes, tables and rotated text, and the
// status rules of the layout.
#include "kswps_test_support.h"
#include "vyr_dtct.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

// Answers -1 for a path that cannot be examined, so a file that is gone stays distinct from an
// empty one, which answers 0. expandFile relies on the negative answer to tell that the temporary
// file was removed.
int64_t fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::vector<uint8_t> deflate(const std::vector<uint8_t>& data, int level = 9)
{
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites n with the
    // length really used, and the resize cuts the spare bytes so that the vector's size can serve
    // as a block's C. Level 0 stores the data uncompressed, with only framing added.
    uLongf n = compressBound(data.size());
    std::vector<uint8_t> out(n);
    compress2(out.data(), &n, data.data(), data.size(), level);
    out.resize(n);
    return out;
}

// A compressed 2001 file: 204 head bytes, then (U, C, data) blocks.
struct Compressed {
    Bytes b;
    Compressed() { b.zeros(204); }
    // C is taken from the data, while U is whatever the caller passes. A test can therefore
    // declare a wrong expanded size and still have a block whose compressed bytes are complete.
    // Returning the object lets blocks be chained.
    Compressed& block(uint32_t u, const std::vector<uint8_t>& data)
    {
        b.u32(u).u32(static_cast<uint32_t>(data.size()));
        b.v.insert(b.v.end(), data.begin(), data.end());
        return *this;
    }
};

// The head of a compressed file and what its first block expands to.
struct Expanded {
    int status;
    bool tmpInUse;
    // Measured while the reader is still open; -1 when no temporary path was recorded.
    int64_t tmpSize;
    // Also true when there never was a temporary path, so it has to be read together with tmpInUse
    // or tmpSize to show that a file existed and then went away.
    bool removedAtClose;
};

// Writes the bytes to a real file, runs only the head reader on it, and copies out what the tests
// need before the harness goes. The inner block matters: leaving it destroys first the source and
// then the harness, and only after that can the second size check tell whether the temporary file
// was removed. The directory outlives both.
Expanded expandFile(const std::vector<uint8_t>& bytes)
{
    TempDir dir;
    const std::string path = dir.write("doc.wps", std::string(bytes.begin(), bytes.end()));
    Expanded e{};
    std::string tmp;
    {
        Harness h;
        h.c.version = 2001;
        h.c.inFile = VYR_FileOpen(path.c_str(), "rb");
        FileSource s(h.c.inFile);
        e.status = ReadHead_2001(s, &h.c);
        e.tmpInUse = h.c.tmpInUse;
        tmp = h.c.tmpPath;
        e.tmpSize = tmp.empty() ? -1 : fileSize(tmp);
    }
    e.removedAtClose = tmp.empty() || fileSize(tmp) < 0;
    return e;
}

std::vector<uint8_t> pattern(size_t n)
{
    // A repeating cycle of the 23 letters from 'a' to 'w', the same on each run, so expanded data
    // can be compared byte for byte.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>('a' + i % 23);
    return v;
}

TEST(KswpsW2001, StoredFileIsReadInPlace)
{
    // The fixture is copied through expandFile rather than opened directly, so stored and
    // compressed input take the same path through ReadHead_2001. No temporary file may come into
    // use here.
    std::ifstream in(fixture("w2001_stored.wps"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const Expanded e = expandFile(bytes);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.tmpInUse);
}

TEST(KswpsW2001, CompressedBlocksExpandIntoAPrivateFileRemovedAtClose)
{
    // U1 = 1000: the last block; what follows it is not read.
    Compressed one;
    // A U below 0x80000 marks the final block. The text added behind it would give senseless sizes
    // if it were taken for another pair. The expected 1204 bytes are the 204 head bytes, which are
    // carried over, plus the 1000 expanded ones.
    one.block(1000, deflate(pattern(1000)));
    one.b.raw("trailing bytes that are no pair");
    Expanded e = expandFile(one.b.v);
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.tmpInUse);
    EXPECT_EQ(e.tmpSize, 1204);
    EXPECT_TRUE(e.removedAtClose);

    // A full block followed by a pair with C = 0 ends the chain.
    Compressed full;
    // U is exactly 0x80000, so the reader has to look for another pair. That pair declares 7
    // expanded bytes but has C = 0, and the file must stay at 204 + 524288 bytes: neither the 7
    // nor the junk counts.
    full.block(0x80000, deflate(std::vector<uint8_t>(0x80000, 'z')));
    full.b.u32(7).u32(0).raw("junk");
    e = expandFile(full.b.v);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.tmpSize, 204 + 0x80000);
    EXPECT_TRUE(e.removedAtClose);
}

TEST(KswpsW2001, BlockDamageEndsTheCall)
{
    std::vector<uint8_t> bad = deflate(pattern(300));
    // The low four bits of the first zlib byte name the method, which must be 8. 0xFF gives 15, so
    // inflating fails at the header before any data comes out.
    bad[0] = 0xFF; // no zlib header
    // Two statuses are kept apart: data that is present but does not expand as declared gives
    // QF_ERR_DECOMPRESS, while bytes missing from the file give QF_ERR_READ. The 207-byte case is
    // one short of the 204 head bytes and the four bytes of the first U.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        int status;
    } cases[] = {
        {"corrupt block", Compressed().block(300, bad).b.v, QF_ERR_DECOMPRESS},
        {"size above 0x80000", Compressed().block(0x80001, deflate(pattern(10))).b.v,
         QF_ERR_DECOMPRESS},
        // the block expands beyond its declared size
        {"too small a size", Compressed().block(100, deflate(pattern(300))).b.v, QF_ERR_DECOMPRESS},
        {"block cut short",
         [] {
             Compressed c;
             // C promises 5000 bytes but only five follow, so the failure comes from reading and
             // nothing is left for zlib to judge.
             c.b.u32(300).u32(5000).raw("short");
             return c.b.v;
         }(),
         QF_ERR_READ},
        {"head shorter than 208 bytes", std::vector<uint8_t>(207, 0), QF_ERR_READ},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const Expanded e = expandFile(k.file);
        EXPECT_EQ(e.status, k.status);
        EXPECT_TRUE(e.removedAtClose);
        TempDir dir;
        // The same bytes go through the whole extraction as well: the head reader's status must
        // reach the caller unchanged, and no output file may be left behind.
        Result r =
            extractFile(dir.write("d.wps", std::string(k.file.begin(), k.file.end())), kCode2001);
        EXPECT_EQ(r.status, k.status);
        EXPECT_FALSE(r.exists);
    }
    // Nothing of a failed block is kept.
    std::vector<uint8_t> out(300, 0x55);
    // The buffer starts as 0x55 in each byte, so finding zeros afterwards proves that InflateBlock
    // cleared it on failure and did not merely leave it alone.
    EXPECT_EQ(InflateBlock(bad.data(), bad.size(), out.data(), out.size()), QF_ERR_DECOMPRESS);
    EXPECT_EQ(out, std::vector<uint8_t>(300, 0));
}

TEST(KswpsW2001, BlocksAreInflatedInSlicesOf32768Bytes)
{
    // Stored deflate blocks: the compressed size follows the data's; find
    // the data size that gives 70,000 compressed bytes.
    std::vector<uint8_t> data, z;
    // The framing that level 0 adds depends on how zlib splits the data into stored blocks, so the
    // right size is searched for instead of being computed. The range allows for 1 to 100 bytes of
    // overhead.
    for (size_t n = 69900; n < 70000; ++n) {
        data = pattern(n);
        z = deflate(data, 0);
        if (z.size() == 70000)
            break;
    }
    // Needed because the loop can also end without a match, and the slice sizes below hold for
    // 70,000 bytes only.
    ASSERT_EQ(z.size(), 70000u);
    std::vector<uint8_t> out(data.size());
    std::vector<size_t> slices;
    ASSERT_EQ(InflateBlock(z.data(), z.size(), out.data(), out.size(), &slices), 0);
    // Slices count compressed input, not output: 70000 - 2 * 32768 leaves 4464 for the last.
    EXPECT_EQ(slices, (std::vector<size_t>{32768, 32768, 4464}));
    EXPECT_EQ(out, data);
}

TEST(KswpsW2001, StatusesOfTheEntries)
{
    // Text and properties are judged separately because they can differ for one file: a document
    // without a summary still gives its text, and w97_short.wps fails to read its text while its
    // property call answers QF_ERR_NO_TEXT.
    const struct {
        const char* file;
        uint16_t code;
        int text;
        int property;
    } cases[] = {
        {"w2001_zlib.wps", kCode2001, QF_OK, QF_OK},
        {"w2001_protected.wps", kCode2001, QF_ERR_PASSWORD, QF_ERR_PASSWORD},
        {"w2001_no_summary.wps", kCode2001, QF_OK, QF_ERR_NO_TEXT},
        {"w2001_bad_summary.wps", kCode2001, QF_ERR_ENCODING, QF_ERR_ENCODING},
        {"w2000.wps", kCode2000, QF_OK, QF_OK},
        {"w2000_protected.wps", kCode2000, QF_ERR_PASSWORD, QF_ERR_PASSWORD},
        {"w2000_bad_summary.wps", kCode2000, QF_ERR_ENCODING, QF_ERR_ENCODING},
        {"w97.wps", kCode97, QF_OK, QF_ERR_NO_TEXT},
        {"w97_short.wps", kCode97, QF_ERR_READ, QF_ERR_NO_TEXT},
        {"w97_bad_body.wps", kCode97, QF_ERR_ENCODING, QF_ERR_NO_TEXT},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        Result r = extractFile(fixture(k.file), k.code);
        EXPECT_EQ(r.status, k.text);
        // An output file exists exactly when the text call succeeded. That holds for the failures
        // in this table; a size limit, tested further down, leaves its output in place.
        EXPECT_EQ(r.exists, k.text == QF_OK);
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo(3000, k.code);
        VYR_PROPERTY p;
        EXPECT_EQ(GetProperty(fixture(k.file).c_str(), &ti, &p, &di), k.property);
    }
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(3000, kCode2001);
    VYR_PROPERTY p;
    ASSERT_EQ(GetProperty(fixture("w2001_zlib.wps").c_str(), &ti, &p, &di), 0);
    EXPECT_STREQ(p.title, "Title 2001");
    EXPECT_STREQ(p.author, "Author 2001");
    EXPECT_STREQ(p.comment, "Comment 2001");
}

TEST(KswpsW2001, PlainLayoutsThroughTheStreamEntryAndTheSizeLimit)
{
    // Each layout logs its own opening line, but the three share one closing line.
    const struct {
        const char* file;
        uint16_t code;
        const char* log;
    } cases[] = {{"w2001_zlib.wps", kCode2001, "WPS2001 File Open\r\n"},
                 {"w2000.wps", kCode2000, "WPS2000 File Open\r\n"},
                 {"w97.wps", kCode97, "WPS1997 File Open\r\n"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        Result file = extractFile(fixture(k.file), k.code, QF_OPT_LOG);
        ASSERT_EQ(file.status, 0);
        EXPECT_NE(file.log.find(k.log), std::string::npos);
        EXPECT_NE(file.log.find("WPS2001-1997 File close\r\n"), std::string::npos);
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo(3000, k.code);
        std::ostringstream os;
        EXPECT_EQ(GetTextStreamWithErrCallback(fixture(k.file).c_str(), &os, &ti, &di, nullptr), 0);
        // The byte order mark is taken off the stream's output before comparing, so only the text
        // itself has to agree with the file entry's.
        EXPECT_EQ(withoutUtf8Bom(os.str()), file.text);
        // Cut at Size: 3005, and the output that was written stays.
        Result cut = extractFile(fixture(k.file), k.code, QF_OPT_LIMIT, 0, 12);
        EXPECT_EQ(cut.status, QF_ERR_LIMIT);
        EXPECT_TRUE(cut.exists);
        // What was written before the limit has to be an unaltered beginning of the full text.
        // Comparing only up to the cut's own length leaves open where within the 12 bytes the
        // reader stopped.
        EXPECT_EQ(cut.text, file.text.substr(0, cut.text.size()));
        EXPECT_LE(cut.text.size(), 12u);
    }
}

// The breaks between adjacent literals after \xAE and \xAD are required: a hex escape takes in as
// many hex digits as follow it, so a joined "a" or "A" would become part of the escape.
const char* const kDoc2001 = "[WpsText]\n"
                             "Hello 2001\n"
                             "1\xE2\x82\xAC\xC2\xAE"
                             "a\xE4\xB8\xAD"
                             "A\n"        // digit, euro, mapped sign, pinyin letter, GBK character
                             "e6xy\n"     // escapes 6 and 20 hide their cells
                             "n[1]m(2)\n" // notes of kinds 3 and 4 with their mark strings
                             "See[Bob] [PAGE]\n" // the second comment's author; a field
                             "\n\n"              // three empty paragraphs: two line ends
                             "end\n"
                             "[FootNote]\nNote 3\nNote 4\n"
                             "[AnchorObj]\nAnchored box\n\n"
                             "[PageHeader and PageFooter]\nHeader 2001\nFooter 2001\n"
                             "[Postil]\nBob says\n\n" // only the anchored comment
                             "[Obj]\n"
                             "x,y\n"   // a kind-16 cell writes no separator
                             "12%,5\n" // number cells: 100 in the format cell is left out
                             "\n";

TEST(KswpsW2001, StoredAndCompressedGiveTheSameTextInTheLayoutsOrder)
{
    // Both containers are held to one expected text, so a difference can come only from how the
    // file was unpacked, not from the section readers.
    for (const char* f : {"w2001_stored.wps", "w2001_zlib.wps"}) {
        SCOPED_TRACE(f);
        Result r = extractFile(fixture(f), kCode2001);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.text, lines(kDoc2001));
    }
}

TEST(KswpsW2001, ObjectsOfThePage)
{
    Result r = extractFile(fixture("w2001_objects.wps"), kCode2001);
    ASSERT_EQ(r.status, 0);
    // The headings of sections without content are expected too: [AnchorObj] and [Postil] stand
    // here with nothing below them.
    EXPECT_EQ(r.text, lines("[WpsText]\nObjects\n[AnchorObj]\n[PageHeader and PageFooter]\n"
                            "[Postil]\n[Obj]\n"
                            "A\nB\n\n"      // rotated text: 13 a line end, one after it
                            "Line text\n\n" // text line
                            "ab\nc\n\n\n"   // fraction: one after each slot; the formula one
                            "AB\n\n"        // text field: value and its line end
                            "Pick\n\n"      // combo box: the value only
                            "\n"            // check box: nothing
                            "\nBC01\n"      // bar code: a line end, then the text
                            "\n"));         // an embedded document passed over
}

// ---- records built as bytes ------------------------------------------------------

Bytes run(const std::vector<uint32_t>& cells)
{
    Bytes b;
    // A run is a count word followed by one 32-bit word per cell. The count is taken from the
    // list, so it cannot disagree with the cells.
    b.u32(static_cast<uint32_t>(cells.size()));
    for (uint32_t c : cells)
        b.u32(c);
    return b;
}

std::vector<uint32_t> cellsOf(const std::string& s)
{
    std::vector<uint32_t> v;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a huge
    // 32-bit cell.
    for (unsigned char ch : s)
        v.push_back(ch);
    return v;
}

std::string paragraph(Harness& h, const std::vector<uint32_t>& cells)
{
    // Builds one paragraph with a single run and reads it without a Paragraph to store into, so
    // the text goes to the harness. The caller supplies the harness because the notes and comments
    // that the reader changes in it are checked afterwards.
    Bytes b;
    b.zeros(8).u32(1).u32(0xFFFFFFFF).add(run(cells));
    MemSource s(b.v);
    int64_t n = 0;
    ReadParagraph_2001(s, nullptr, &h.c, true, &n);
    return h.text();
}

TEST(KswpsW2001, CellsAndEscapes)
{
    // In these note escapes the fifth cell holds the kind and the sixth the first mark character.
    // Padding to 16 cells with zeros completes the escape, and the zeros must not appear in the
    // mark.
    std::vector<uint32_t> kind3 = {27, 7, 0, 0, 3};
    std::vector<uint32_t> kind4 = {27, 7, 0, 0, 4};
    std::vector<uint32_t> kind9 = {27, 7, 0, 0, 9};
    for (auto* v : {&kind3, &kind4, &kind9}) {
        v->push_back('7');
        v->resize(16, 0);
    }
    // One cell holds two characters of the field name, the low byte first: 'P' | ('G' << 8) is
    // 0x4750 and comes out as "PG". The zero cells that pad it to 21 must add nothing between the
    // brackets.
    std::vector<uint32_t> field = {27, 13, 'P' | ('G' << 8)};
    field.resize(21, 0);
    // A two-byte cell has its lead byte in the low half, so 0x3A7F gives 7F and then ':'. 0x317F
    // would give two bytes as well, but its high byte is the digit '1', and only that digit is
    // written.
    const struct {
        std::vector<uint32_t> cells;
        const char* text;
    } cases[] = {
        {{0x317F}, "1"}, // a digit with the low seven bits set
        {{0x31FF}, "1"},
        {{0x3A7F}, "\x7F:"},        // not a digit: lead and trail bytes
        {{0xB0A1}, "\xE2\x80\x9C"}, // GBK A1 B0
        {{0xD2}, "\xC2\xAE"},       // mapped to U+00AE
        {{0xE4}, "\xE2\x84\xA2"},   // mapped to U+2122
        {{0x81}, "a"},              // pinyin letters fold
        {{0x41}, "A"},
        {{128}, "\xE2\x82\xAC"},
        {{27, 6, 'a', 'b', 'c', 'd', 'x'}, "x"}, // code 6: six cells
        {{27, 20, 'y'}, "y"},                    // code 20: two cells
        {{27, 1, 'a', 'z'}, "z"},                // code 1: three cells
        {{'q', 27}, "q"},                        // an escape cut at the run's end
        {kind3, "<7>"},                          // kinds other than 0, 2, 4, 6: second pair
        {kind4, "(7)"},
        {kind9, "<7>"},
        {field, "[PG]"},
        {{27, 12, 8}, "[Bob]"}, // the second of three comments
        {{27, 12, 99}, "[]"},   // no such comment
        {{27, 12, 9}, "[]"},    // an author number beyond the list
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Harness h;
        h.c.otherInfo.reset(new OtherInfo);
        h.c.otherInfo->notePrefix1 = "(";
        h.c.otherInfo->noteSuffix1 = ")";
        h.c.otherInfo->notePrefix2 = "<";
        h.c.otherInfo->noteSuffix2 = ">";
        // Comments at 7 and 8 get authors 0 and 1, so a lookup of 8 gives "Bob". The one at 9 gets
        // author 5 in a list of two, which must give empty brackets instead of reading past the
        // list.
        for (uint32_t pos : {7u, 8u, 9u}) {
            Postil p;
            p.position = pos;
            p.authorNo = pos == 9 ? 5 : static_cast<uint16_t>(pos - 7);
            h.c.otherInfo->postils.push_back(p);
        }
        h.c.docInfo.reset(new DocInfo);
        h.c.docInfo->authors = {"Ann", "Bob"};
        EXPECT_EQ(paragraph(h, k.cells), k.text);
        // Only the comment that the escape named may be marked as referenced; its neighbours on
        // both sides show that no others are touched.
        if (k.cells.size() > 2 && k.cells[1] == 12 && k.cells[2] == 8) {
            const auto& ps = h.c.otherInfo->postils;
            EXPECT_FALSE(ps[0].referenced);
            EXPECT_TRUE(ps[1].referenced);
            EXPECT_FALSE(ps[2].referenced);
        }
        // Each note escape adds one pending note whatever its kind. The note section later counts
        // this number down to find its end.
        if (k.cells.size() > 2 && k.cells[1] == 7) {
            EXPECT_EQ(h.c.notesPending, 1);
        }
    }
}

TEST(KswpsW2001, CountWordFlagsAndTheNoteSection)
{
    // The run count is the low part of the word: 0x20005 and 0x10005 both mean five runs. Either
    // flag also puts 24 bytes between the paragraph head and the first run, and the position check
    // at the end shows they were consumed.
    const struct {
        uint32_t raw;
        bool extra;
    } cases[] = {{0x20005, true}, {0x10005, true}, {5, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.raw);
        Harness h;
        Bytes b;
        b.zeros(8).u32(k.raw).u32(0);
        if (k.extra)
            b.zeros(24);
        for (int i = 0; i < 5; ++i)
            b.add(run({static_cast<uint32_t>('a' + i)}));
        MemSource s(b.v);
        Paragraph p;
        int64_t cells = 0;
        EXPECT_EQ(ReadParagraph_2001(s, &p, &h.c, true, &cells), 0);
        EXPECT_EQ(p.runCount, 5u);
        EXPECT_EQ(h.text(), "abcde");
        EXPECT_EQ(s.tell(), b.v.size());
    }
    // In the note section a paragraph that starts a note counts down; at
    // zero it ends the section unread.
    Harness h;
    h.c.inNotes = true;
    h.c.notesPending = 1;
    Bytes b;
    b.zeros(8).u32(1).u32(0).add(run({'n'}));
    MemSource s(b.v);
    int64_t cells = 0;
    // Status 2 tells the caller that the section is over, as opposed to 0 for a paragraph that was
    // read. With one note pending, this first note start already brings the count to zero, so the
    // "n" is never written.
    EXPECT_EQ(ReadParagraph_2001(s, nullptr, &h.c, true, &cells), 2);
    EXPECT_EQ(h.text(), "");
}

// A table cell of the 2001 layout.
Bytes tableCell(uint32_t kind, const std::vector<uint32_t>& cells, int kind4Objects = 0)
{
    Bytes b;
    b.u16(0x8001).zeros(246).u32(kind).add(run(cells)).zeros(8).u16(0);
    // Only kind 4 carries an object count and that many object words, here all zero. For other
    // kinds these bytes must be left out, or each later field of the row would be read from the
    // wrong place.
    if (kind == 4) {
        b.u16(static_cast<uint16_t>(kind4Objects));
        for (int i = 0; i < kind4Objects; ++i)
            b.u16(0);
    }
    return b.u16(0).zeros(2);
}

std::string table(const std::vector<std::vector<Bytes>>& rows)
{
    Harness h;
    h.c.version = 2001;
    Bytes b;
    b.zeros(270).u32(0).zeros(52).u16(0).u16(static_cast<uint16_t>(rows.size()));
    for (const auto& row : rows) {
        b.u16(0x8001).zeros(194).u16(static_cast<uint16_t>(row.size()));
        for (const Bytes& cell : row)
            b.add(cell);
        b.zeros(2);
    }
    // The marker word behind the table has to be the next thing read. If a cell or row consumed a
    // byte too many or too few, it would not match, even where the text happened to be right.
    b.zeros(8).u16(0).zeros(2).u32(0xC0FFEE);
    MemSource s(b.v);
    ReadTable_2001(s, &h.c);
    EXPECT_EQ(s.u32(), 0xC0FFEEu);
    return h.text();
}

TEST(KswpsW2001, TableCellKinds)
{
    // Separators follow the cell's kind and place, not its content. With kind 2 and one cell
    // nothing is written for it, yet the comma remains, giving ",z". For kind 3, "ABCDE" writes 5
    // - 3 = 2 cells and then the format cell "C", unless that holds 100.
    const struct {
        const char* what;
        std::vector<std::vector<Bytes>> rows;
        const char* text;
    } cases[] = {
        {"kind 3: all but the last three, then the format cell",
         {{tableCell(3, cellsOf("ABCDE"))}},
         "ABC\r\n"},
        {"kind 3 with 100 in the format cell",
         {{tableCell(3, {'A', 'B', 100, 'D', 'E'})}},
         "AB\r\n"},
        {"kind 2 with fewer than three cells",
         {{tableCell(2, {'A'}), tableCell(0, {'z'})}},
         ",z\r\n"},
        {"a kind-16 cell writes no separator",
         {{tableCell(0, {'x'}), tableCell(16, {'q'}), tableCell(0, {'y'})}},
         "x,y\r\n"},
        {"kind 4 not last: a second separator after its objects",
         {{tableCell(4, {'x'}, 1), tableCell(0, {'y'})}},
         "x,,y\r\n"},
        {"skipped cells and the mapping",
         {{tableCell(7, {5, 6, 8, 13, 0x39FE39FE, 'a', 0x81, 0xD3})}},
         "aa\xC2\xA9\r\n"},
        {"two rows", {{tableCell(0, {'a'})}, {tableCell(0, {'b'})}}, "a\r\nb\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(table(k.rows), k.text);
    }
}

TEST(KswpsW2001, RotatedTextAndControlCodes)
{
    // Here 13 writes a line end, while a table cell skips it. One more line end closes the text,
    // but a single cell gives nothing at all, not even that.
    const struct {
        std::vector<uint32_t> cells;
        const char* text;
    } rotated[] = {
        {{'A'}, ""}, // a single cell writes nothing
        {{'A', 13, 'B'}, "A\r\nB\r\n"},
        {{'A', 5, 6, 0x39FE39FE, 'B'}, "AB\r\n"},
    };
    for (const auto& k : rotated) {
        SCOPED_TRACE(k.text);
        Harness h;
        h.c.version = 2001;
        Bytes b;
        b.zeros(270)
            .u32(3)
            .zeros(12)
            .zeros(8)
            .add(run(k.cells))
            .u16(0)
            .zeros(16)
            .u32(8)
            .zeros(20)
            .zeros(2)
            .u32(0xC0FFEE);
        MemSource s(b.v);
        ReadRotateText_2001(s, &h.c);
        EXPECT_EQ(h.text(), k.text);
        EXPECT_EQ(s.u32(), 0xC0FFEEu);
    }
    // Control codes write nothing and consume their bodies exactly.
    const struct {
        uint16_t code;
        Bytes body;
    } codes[] = {
        {2059, Bytes().zeros(2).u16(0).zeros(2)}, // oblique line, word 0: 6 bytes
        {2059, Bytes().zeros(2).u16(1)},          // otherwise 4
        {1353, Bytes().zeros(2).u16(3).raw("abc")},
        {1530, Bytes().zeros(4).u16(2).raw("ab").u16(1).raw("c")},
        {1340, Bytes().zeros(86)},
        {1184, Bytes().zeros(26)},
        {1741, Bytes().zeros(12)},
        {1568, Bytes().zeros(26)},
    };
    for (const auto& k : codes) {
        SCOPED_TRACE(k.code);
        Harness h;
        h.c.version = 2001;
        Bytes b = k.body;
        b.u32(0xC0FFEE);
        MemSource s(b.v);
        EXPECT_EQ(ReadObjV(s, k.code, &h.c), 0);
        EXPECT_EQ(s.u32(), 0xC0FFEEu);
        EXPECT_EQ(h.text(), "");
    }
}

TEST(KswpsW2001, EmbeddedObjectsOfThePage)
{
    // The same page object refused, passed over, and extracted.
    Result refused = extractFile(fixture("w2001_objects.wps"), kCode2001, 0, kOpt1Refuse);
    // Refusing an embedded object fails the whole call and leaves no output, whereas passing over
    // it or extracting it lets the document through.
    EXPECT_EQ(refused.status, QF_ERR_EMBED_REFUSED);
    EXPECT_FALSE(refused.exists);
    Result plain = extractFile(fixture("w2001_objects.wps"), kCode2001);
    EXPECT_EQ(plain.text.find("Embedded 2001"), std::string::npos);
    Result extracted = extractFile(fixture("w2001_objects.wps"), kCode2001, 0, kOpt1Extract);
    EXPECT_EQ(extracted.status, 0);
    EXPECT_NE(extracted.text.find("Embedded 2001"), std::string::npos);
}

TEST(KswpsW2001, FailingAnchoredObjects)
{
    // Extracted and passed over: the status at the end, the page objects
    // read; extracted alone: the object fails alone and the page objects are
    // read all the same; not extracted: read on.
    const struct {
        // The page string stands in an object that is read after the anchored ones, so finding it
        // shows that the failure did not stop the reading.
        const char* file;
        uint16_t code;
        const char* page;
    } docs[] = {{"w2000_embedded.wps", kCode2000, "P20"}, {"w2001_embedded.wps", kCode2001, "P21"}};
    const struct {
        uint32_t option1;
        int status;
        bool pageRead;
    } cases[] = {{kOpt1Extract | kOpt1GoOn, QF_CHILD_OPEN, true},
                 {kOpt1Extract, QF_OK, true},
                 {0, QF_OK, true}};
    for (const auto& d : docs)
        for (const auto& k : cases) {
            SCOPED_TRACE(d.file);
            SCOPED_TRACE(k.option1);
            Result r = extractFile(fixture(d.file), d.code, 0, k.option1);
            EXPECT_EQ(r.status, k.status);
            // The output is kept even when the status is QF_CHILD_OPEN, unlike the damaged blocks
            // above, which leave no file.
            EXPECT_EQ(r.exists, k.pageRead);
            EXPECT_EQ(r.text.find(d.page) != std::string::npos, k.pageRead);
        }
}

TEST(KswpsW2001, DispatcherRoutesThePlainFileLayouts)
{
    // The three layouts share one format number, so the major version is what tells them apart.
    const struct {
        const char* file;
        int major;
        uint16_t code;
    } cases[] = {{"w2001_stored.wps", 2001, kCode2001},
                 {"w2001_zlib.wps", 2001, kCode2001},
                 {"w2000.wps", 2000, kCode2000},
                 {"w97.wps", 1997, kCode97}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        VYR_FILEINFO info;
        VYR_DTCTINFO detail;
        std::memset(&info, 0, sizeof info);
        std::memset(&detail, 0, sizeof detail);
        ASSERT_EQ(VYR_GetFileDtctInfo(fixture(k.file).c_str(), &info, &detail), 0);
        EXPECT_EQ(detail.adFormat, 371);
        EXPECT_EQ(detail.majorVersion, k.major);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        TEXTINFO_V5 ti = textInfo();
        // No document information is passed, so the layout must be recognised from the file
        // itself. The text has to equal that of the direct call, which is given the version code.
        ASSERT_EQ(VYR_GetText_V5(fixture(k.file).c_str(), out.c_str(), &ti, nullptr), 0);
        EXPECT_EQ(withoutUtf8Bom(readFile(out)), extractFile(fixture(k.file), k.code).text);
    }
    // Protection is part of detection too.
    VYR_FILEINFO info;
    VYR_DTCTINFO detail;
    std::memset(&info, 0, sizeof info);
    std::memset(&detail, 0, sizeof detail);
    // Detection itself succeeds on a protected file and only reports the protection; it is the
    // text call that answers QF_ERR_PASSWORD.
    ASSERT_EQ(VYR_GetFileDtctInfo(fixture("w2000_protected.wps").c_str(), &info, &detail), 0);
    EXPECT_EQ(detail.isEncripted, 1);
}

} // namespace
