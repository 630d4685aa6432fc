// The document's tables as the entries read them: the identifier and its
// byte order, the file-information block, the piece table, the Word 6/95
// section table, and the status of a read that comes short; and the story
// starts with their pieces (doc_stories.cpp, compiled into this test).
#include "doc_builder.h"
#include "doc_internal.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace doctest;

namespace {

// The position of the FIB in a file: the identifier on a 64-byte boundary.
size_t fibAt(const std::string& file, const std::string& ident)
{
    for (size_t i = 0; i + ident.size() <= file.size(); i += 64)
        if (file.compare(i, ident.size(), ident) == 0)
            return i;
    return std::string::npos;
}

void put32At(std::string& file, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        file[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A fixture whose FIB (found by its identifier) is edited.
std::string patched(const char* name, const std::string& ident,
                    const std::vector<std::pair<size_t, std::string>>& edits)
{
    std::string file = readFile(fixture(name));
    const size_t fib = fibAt(file, ident);
    if (fib == std::string::npos)
        return std::string();
    for (const auto& e : edits)
        file.replace(fib + e.first, e.second.size(), e.second);
    return file;
}

std::string u32(uint32_t v)
{
    std::string s(4, '\0');
    put32At(s, 0, v);
    return s;
}

const std::string kWord6("\xDC\xA5\x65\x00", 4);
const std::string kWord95Wide("\x97\xA6", 2);

const char kWord6Text[] =
    "Word six caf\u00e9 text.\nDate 2.1.2020 end.\nc1\nc2\nMarked x and (y) nb-hy.\nDeleted: "
    "[gone]kept.\nHeader 95\nFooter 95\n\n\n";
const char kWord95WideText[] = "Japanese: 日本語あ。\nTable: \u20ac 'q' \"d\" - \u2014 \u2122 "
                               "\u00e9 \uff71 \u2026 \u2026\nDropped: end\n\n";

TEST(DocIdentification, BigEndianIdentifiersReadTextInTheirOrder)
{
    TempDir dir;
    // Word 97-2003 stored as A5 EC: 16-bit text most significant byte
    // first; 8-bit text reads the same in either order.
    WordDoc doc;
    doc.bigEndian = true;
    doc.pieces = {{u"Big endian \u00e9t\u00e9\r\tTab", false}, {u16(" and narrow\r"), true}};
    Extracted r = extract(dir.write("be97.doc", buildWord97(doc)), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Big endian \u00e9t\u00e9\n\tTab and narrow\n"), r.bytes);

    // Word 6/95 with one-byte text stored as A5 DC: the same text as DC A5.
    const std::string be6 = patched("word6.doc", kWord6, {{0, std::string("\xA5\xDC", 2)}});
    ASSERT_FALSE(be6.empty());
    r = extract(dir.write("be6.doc", be6), textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kWord6Text), r.bytes);
}

TEST(DocIdentification, UnknownIdentifierIsWord6InTheHostsOrder)
{
    // An identifier of neither generation is read as Word 6/95; its text is
    // one byte a character only when the detected language is 1000.
    TempDir dir;
    const std::string unknown("\x34\x12", 2);
    const std::string narrow = patched("word6.doc", kWord6, {{0, unknown}});
    const std::string wide = patched("word95_dbcs.doc", kWord95Wide, {{0, unknown}});
    ASSERT_FALSE(narrow.empty());
    ASSERT_FALSE(wide.empty());
    const std::string narrowPath = dir.write("narrow.doc", narrow);
    Extracted r = extract(narrowPath, textInfo(), docInfo(1000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kWord6Text), r.bytes);
    r = extract(dir.write("wide.doc", wide), textInfo(), docInfo(2000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(kWord95WideText), r.bytes);
    // Any other language reads the one-byte text two bytes a character.
    r = extract(narrowPath, textInfo(), docInfo(2000));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_NE(utf8Output(kWord6Text), r.bytes);
}

TEST(DocReadFailures, ShortReadsOfTheStreamsGive25)
{
    // Every range below lies inside the file, so the FIB's size check
    // passes, but outside the stream that holds it.
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases;

    // A main stream too short for the Word 97 FIB, and for the Word 6 one.
    std::string shortMain(600, '\0');
    shortMain[0] = '\xEC';
    shortMain[1] = '\xA5';
    cases.push_back({"short FIB 97", buildCompoundFile({{"WordDocument", shortMain},
                                                        {"1Table", std::string(600, '\0')}})});
    shortMain[0] = '\xDC';
    cases.push_back({"short FIB 6", buildCompoundFile({{"WordDocument", shortMain}})});

    // The CLX behind the end of the table stream.
    WordDoc doc;
    doc.pieces = {{u16("Some text\r"), false}};
    const std::string built = buildWord97(doc);
    std::string clx = built;
    patchFib32(clx, 418, 0x1F0);
    cases.push_back({"CLX outside the table stream", clx});

    // A piece whose text lies behind the end of the main stream.
    std::string piece = built;
    const size_t at = piece.find(std::string("\x02\x10\x00\x00\x00", 5));
    ASSERT_NE(std::string::npos, at);
    put32At(piece, at + 5 + 8 + 2, 0x4000);
    cases.push_back({"piece text outside the main stream", piece});

    // Word 6/95: the CLX of a complex document, and the text run of one
    // that is not complex, behind the end of the main stream (2,700 bytes).
    const std::string complex6 =
        patched("word95_complex.doc", std::string("\xDC\xA5\x68\x00", 4), {{352, u32(2700)}});
    ASSERT_FALSE(complex6.empty());
    cases.push_back({"Word 6 CLX", complex6});
    const std::string run6 = patched("word6.doc", kWord6, {{28, u32(2800)}});
    ASSERT_FALSE(run6.empty());
    cases.push_back({"Word 6 text run", run6});

    for (const auto& c : cases) {
        Extracted r = extract(dir.write("short.doc", c.second), textInfo());
        EXPECT_EQ(QF_ERR_READ, r.status) << c.first;
        EXPECT_FALSE(r.exists) << c.first;
    }
}

TEST(DocWord6Sections, SectionTableShorterThan20BytesGives3002)
{
    TempDir dir;
    for (uint32_t lcb : {0u, 4u, 16u, 19u}) {
        const std::string file = patched("word6.doc", kWord6, {{140, u32(lcb)}});
        ASSERT_FALSE(file.empty());
        Extracted r = extract(dir.write("sed.doc", file), textInfo());
        EXPECT_EQ(QF_ERR_FORMAT, r.status) << lcb;
        EXPECT_FALSE(r.exists) << lcb;
    }
}

// ---- story starts ---------------------------------------------------------------

TEST(DocStoryStarts, StartsAndTheirPieces)
{
    const uint32_t none = 0xFFFFFFFF;
    struct Case {
        const char* what;
        uint32_t ccp[8];
        std::vector<uint32_t> pieceCp; // n + 1 boundaries
        uint32_t start[8];
        uint32_t piece[8];
    } cases[] = {
        {"main text only",
         {10, 0, 0, 0, 0, 0, 0, 0},
         {0, 10},
         {0, none, none, none, none, none, none, none},
         {}},
        // Every story: the macro count is never added into a start; each
        // story begins at a boundary of its own.
        {"every story",
         {10, 5, 7, 3, 4, 6, 2, 1},
         {0, 10, 15, 22, 26, 32, 34, 35},
         {0, 10, 15, none, 22, 26, 32, 34},
         {0, 1, 2, 0, 3, 4, 5, 6}},
        // Stories that begin inside a piece keep piece 0.
        {"starts inside pieces",
         {8, 5, 0, 0, 5, 0, 0, 0},
         {0, 4, 10, 18},
         {0, 8, none, none, 13, none, none, none},
         {}},
        // An empty piece at a story's start: the later boundary names it.
        {"empty piece at a start",
         {4, 3, 0, 0, 0, 0, 0, 0},
         {0, 4, 4, 7},
         {0, 4, none, none, none, none, none, none},
         {0, 2, 0, 0, 0, 0, 0, 0}},
        // The last boundary (the end of the text) names no piece.
        {"end boundary",
         {4, 3, 0, 0, 0, 0, 0, 0},
         {0, 4},
         {0, 4, none, none, none, none, none, none},
         {}},
        {"no pieces",
         {0, 0, 2, 0, 0, 0, 0, 0},
         {},
         {none, none, 0, none, none, none, none, none},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t cp[8];
        uint32_t piece[8];
        const uint32_t n = c.pieceCp.empty() ? 0 : static_cast<uint32_t>(c.pieceCp.size() - 1);
        vyrdoc::StoryStarts(c.ccp, c.pieceCp.empty() ? nullptr : c.pieceCp.data(), n, cp, piece);
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(c.start[s], cp[s]) << "story " << s;
            EXPECT_EQ(c.piece[s], piece[s]) << "story " << s;
        }
    }
    // Starts past 32 bits are kept whole.
    const uint32_t big[8] = {0xF0000000, 0x20000000, 1, 0, 0, 0, 0, 0};
    uint64_t cp[8];
    uint32_t piece[8];
    vyrdoc::StoryStarts(big, nullptr, 0, cp, piece);
    EXPECT_EQ(0x110000000ull, cp[2]);
}

TEST(DocStoryStarts, StartFunctionsAnswerTheTable)
{
    using Start = uint32_t (*)(vyrdoc::BIGBUS*);
    const Start starts[8] = {vyrdoc::GetMainTextCP, vyrdoc::GetFootNoteCP,     vyrdoc::GetHeaderCP,
                             vyrdoc::GetMacroCP,    vyrdoc::GetAnnotationCP,   vyrdoc::GetEndNoteCP,
                             vyrdoc::GetTextBoxCP,  vyrdoc::GetHeaderTextBoxCP};
    const uint32_t none = 0xFFFFFFFF;
    struct Case {
        const char* what;
        uint32_t ccp[8];
        uint32_t start[8];
    } cases[] = {
        {"every story", {10, 5, 7, 3, 4, 6, 2, 1}, {0, 10, 15, none, 22, 26, 32, 34}},
        {"no main text", {0, 5, 0, 0, 4, 0, 0, 1}, {none, 0, none, none, 5, none, none, 9}},
        // A start that 32 bits cannot hold reads as none.
        {"past 32 bits",
         {0xF0000000, 0x20000000, 1, 0, 0, 0, 0, 0},
         {0, 0xF0000000, none, none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyrdoc::BIGBUS b;
        uint32_t* counts[8] = {&b.ccpText, &b.ccpFtn, &b.ccpHdd,  &b.ccpMcr,
                               &b.ccpAtn,  &b.ccpEdn, &b.ccpTxbx, &b.ccpHdrTxbx};
        for (int s = 0; s < 8; ++s)
            *counts[s] = c.ccp[s];
        EXPECT_EQ(QF_OK, vyrdoc::SetTextPos(&b));
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(c.start[s], starts[s](&b)) << "story " << s;
    }
}

TEST(DocStoryStarts, DistanceOfTwoNumbers)
{
    EXPECT_EQ(3u, vyrdoc::Max_Min(5, 2));
    EXPECT_EQ(3u, vyrdoc::Max_Min(2, 5));
    EXPECT_EQ(0u, vyrdoc::Max_Min(7, 7));
    EXPECT_EQ(0xFFFFFFFFu, vyrdoc::Max_Min(0, 0xFFFFFFFF));
}

} // namespace
