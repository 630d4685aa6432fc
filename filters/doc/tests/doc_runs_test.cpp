// The piece-modifier test of complex documents (doc_runs.cpp, compiled into
// this test): single-property modifiers and modifiers that name a Prc of
// the CLX, in both generations; and, through the entry, that its answer
// leaves the text as the character runs have it.
#include "doc_builder.h"
#include "doc_internal.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace doctest;

namespace {

// A stream of the document held in memory.
class MemoryStream : public vyrdoc::DocStream
{
public:
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t readAt(uint64_t offset, void* buf, uint64_t n) override
    {
        if (offset > bytes_.size())
            return -1;
        n = std::min<uint64_t>(n, bytes_.size() - offset);
        std::memcpy(buf, bytes_.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    int number() const override { return 9; }

private:
    std::string bytes_;
};

void add16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void add32(std::string& s, uint32_t v)
{
    add16(s, v & 0xFFFF);
    add16(s, v >> 16);
}

// A CLX: the Prc entries, then a Pcdt of one-character pieces with these
// modifiers.
std::string clx(const std::vector<std::string>& prcs, const std::vector<uint16_t>& prms)
{
    std::string out;
    for (const std::string& g : prcs) {
        out += '\x01';
        add16(out, static_cast<uint32_t>(g.size()));
        out += g;
    }
    std::string plc;
    for (size_t i = 0; i <= prms.size(); ++i)
        add32(plc, static_cast<uint32_t>(i));
    for (size_t i = 0; i < prms.size(); ++i) {
        add16(plc, 0);
        add32(plc, 0x1000 + 2 * static_cast<uint32_t>(i));
        add16(plc, prms[i]);
    }
    out += '\x02';
    add32(out, static_cast<uint32_t>(plc.size()));
    return out + plc;
}

// A single-property modifier, and one that names Prc k.
uint16_t prm0(uint32_t isprm, uint32_t val)
{
    return static_cast<uint16_t>((isprm << 1) | (val << 8));
}
uint16_t prm1(uint32_t k)
{
    return static_cast<uint16_t>((k << 1) | 1);
}

std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v)
        s.push_back(static_cast<char>(b));
    return s;
}

struct PieceCase {
    uint16_t prm;
    int deleted;
    const char* what;
};

// Runs the piece-modifier test on every piece of a complex document whose
// CLX (in the table stream for Word 97, in "WordDocument" for Word 6/95)
// is given.
std::vector<int> answers(int version, const std::string& clxBytes, size_t pieces,
                         const std::vector<uint8_t>& styleDeleted = {}, bool complex = true)
{
    vyrdoc::BIGBUS b;
    b.WordVersion = version;
    b.Complex = complex ? 1 : 0;
    b.fcClx = 0;
    b.lcbClx = static_cast<uint32_t>(clxBytes.size());
    b.StyleDeleted = styleDeleted;
    const int kind = version == 95 ? vyrdoc::kStreamMain : vyrdoc::kStreamTable;
    b.Streams[kind] = new MemoryStream(clxBytes);
    const int st = version == 95 ? vyrdoc::Getpcd95(&b) : vyrdoc::Getpcd(&b);
    EXPECT_EQ(QF_OK, st);
    std::vector<int> out;
    for (uint32_t i = 0; i < pieces; ++i) {
        b.CurPiece = i;
        out.push_back(version == 95 ? vyrdoc::GetComp95(&b) : vyrdoc::GetComp(&b));
    }
    return out;
}

TEST(DocPieceModifiers, Word97)
{
    const std::vector<std::string> prcs = {
        bytes({0x35, 0x08, 0x01, 0x00, 0x08, 0x01}), // bold, then deleted
        bytes({0x30, 0x4A, 0x05, 0x00}),             // character style 5
        // a variable sprm (a length byte, three bytes), then deleted with 0
        bytes({0x01, 0xC6, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x08, 0x00}),
        // a variable sprm whose length runs past the list hides what follows
        bytes({0x01, 0xC6, 0x09, 0x00, 0x08, 0x01}),
        bytes({0x00, 0x46, 0x07, 0x00}), // paragraph style 7
        std::string(),                   // empty
    };
    const PieceCase cases[] = {
        {0, 0, "no modifier"},
        {prm0(0x41, 1), 1, "the deletion property"},
        {prm0(0x41, 0), 1, "the deletion property, any operand"},
        {prm0(0x55, 1), 0, "bold"},
        {prm0(0x00, 0x41), 0, "an empty entry of the table"},
        {prm1(0), 1, "a Prc whose second sprm marks deletion"},
        {prm1(1), 0, "a Prc with a style, the style sheet unread"},
        {prm1(2), 1, "deletion behind a variable sprm"},
        {prm1(3), 0, "a sprm running past its Prc"},
        {prm1(4), 0, "a paragraph style"},
        {prm1(5), 0, "an empty Prc"},
        {prm1(6), 0, "a Prc the CLX does not have"},
    };
    std::vector<uint16_t> prms;
    for (const PieceCase& c : cases)
        prms.push_back(c.prm);
    const std::string bytesClx = clx(prcs, prms);
    const std::vector<int> got = answers(97, bytesClx, prms.size());
    ASSERT_EQ(prms.size(), got.size());
    for (size_t i = 0; i < prms.size(); ++i)
        EXPECT_EQ(cases[i].deleted, got[i]) << cases[i].what;
    // A style whose properties mark deletion answers through the style
    // table; the filter never fills it.
    const std::vector<int> styled = answers(97, bytesClx, prms.size(), {0, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(1, styled[6]);
    EXPECT_EQ(1, styled[9]);
    // A document that is not complex has no piece modifiers to ask.
    for (int a : answers(97, bytesClx, prms.size(), {}, false))
        EXPECT_EQ(0, a);
}

TEST(DocPieceModifiers, Word6)
{
    const std::vector<std::string> prcs = {
        bytes({85, 1, 65, 1}),             // bold, then deleted
        bytes({80, 5, 0}),                 // character style 5
        bytes({68, 1, 2, 3, 4, 5, 65, 0}), // a picture location, then deleted
        bytes({81, 9, 65, 1}),             // a variable sprm running past the list
        bytes({2, 7, 0}),                  // paragraph style 7
    };
    const PieceCase cases[] = {
        {0, 0, "no modifier"},
        {prm0(65, 1), 1, "the deletion sprm"},
        {prm0(65, 0), 1, "the deletion sprm, any operand"},
        {prm0(85, 1), 0, "bold"},
        {prm1(0), 1, "a Prc whose second sprm marks deletion"},
        {prm1(1), 0, "a Prc with a style, the style sheet unread"},
        {prm1(2), 1, "deletion behind a five-byte operand"},
        {prm1(3), 0, "a sprm running past its Prc"},
        {prm1(4), 0, "a paragraph style"},
        {prm1(9), 0, "a Prc the CLX does not have"},
    };
    std::vector<uint16_t> prms;
    for (const PieceCase& c : cases)
        prms.push_back(c.prm);
    const std::string bytesClx = clx(prcs, prms);
    const std::vector<int> got = answers(95, bytesClx, prms.size());
    ASSERT_EQ(prms.size(), got.size());
    for (size_t i = 0; i < prms.size(); ++i)
        EXPECT_EQ(cases[i].deleted, got[i]) << cases[i].what;
    const std::vector<int> styled = answers(95, bytesClx, prms.size(), {0, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(1, styled[5]);
    EXPECT_EQ(1, styled[8]);
}

TEST(DocPieceModifiers, TwoByteValuesAndTheTable)
{
    const uint8_t v[2] = {0x34, 0x12};
    EXPECT_EQ(0x1234u, vyrdoc::cbget(v));
    EXPECT_EQ(0x0800u, vyrdoc::Prm0Sprm(0x41));
    EXPECT_EQ(0x0855u, vyrdoc::Prm0Sprm(0x75));
    EXPECT_EQ(0u, vyrdoc::Prm0Sprm(0));
    EXPECT_EQ(0u, vyrdoc::Prm0Sprm(200));
}

// A complex document whose second piece's modifier marks it deleted and
// whose character runs do not: the runs decide, with or without Option1
// 0x2000, and the modifier's answer is kept aside.
TEST(DocPieceModifiers, TheCharacterRunsDecide)
{
    WordDoc doc;
    doc.complex = true;
    doc.pieces = {{u16("Kept "), false},
                  {u16("marked "), false, prm1(0)},
                  {u16("also\r"), true, prm0(0x41, 1)}};
    doc.prcs = {bytes({0x00, 0x08, 0x01})};
    doc.runs = {{0, 5, bytes({0x00, 0x08, 0x01})}}; // the runs delete "Kept "
    TempDir dir;
    const std::string path = dir.write("prm.doc", buildWord97(doc));
    EXPECT_EQ(utf8Output("Kept marked also\n"), extract(path, textInfo()).bytes);
    EXPECT_EQ(utf8Output("marked also\n"), extract(path, textInfo("UTF-8", 0, 0x2000)).bytes);

    // The model on its own: the deleted-text test of the pieces' first
    // characters.
    vyrdoc::BIGBUS b;
    b.InPath = path;
    b.InSize = readFile(path).size();
    b.Option1 = 0x2000;
    ASSERT_EQ(QF_OK, vyrdoc::OLE_open(&b, path.c_str(), nullptr));
    ASSERT_EQ(QF_OK, vyrdoc::InitWordDoc(&b));
    ASSERT_EQ(QF_OK, vyrdoc::GetDocOutline(&b));
    const int expected[3][2] = {{1, 0}, {0, 1}, {0, 1}}; // answer, modifier's answer
    for (uint32_t i = 0; i < 3; ++i) {
        b.CurPiece = i;
        b.CurTextPos = vyrdoc::TransFC2Offset(b.PieceFc[i]);
        EXPECT_EQ(expected[i][0], vyrdoc::GetMarkdel(&b, 0)) << i;
        EXPECT_EQ(expected[i][1], b.CompAnswer) << i;
    }
}

} // namespace
