// The 8-bit string stages of the R2000/R2004 build on hand-made bit
// streams, and what its readers keep of the fixtures' objects.
#include "dwg_internal.h"
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vyrdwg;

// Bits most significant first, as the drawings hold them.
class Bits
{
public:
    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bits_.push_back((v >> i) & 1u);
    }
    void byte(uint8_t b) { put(b, 8); }
    // A string: its byte count as a BS, then the bytes.
    void tv(const std::string& s)
    {
        if (s.size() < 256) {
            put(1, 2);
            byte(static_cast<uint8_t>(s.size()));
        } else {
            put(0, 2);
            byte(static_cast<uint8_t>(s.size() & 0xFF));
            byte(static_cast<uint8_t>(s.size() >> 8));
        }
        for (char c : s)
            byte(static_cast<uint8_t>(c));
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out((bits_.size() + 7) / 8 + 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            out[i / 8] |= static_cast<uint8_t>(bits_[i] << (7 - i % 8));
        return out;
    }

private:
    std::vector<uint8_t> bits_;
};

struct Reader {
    DwgContext ctx;
    VYR_DOCINFO di;
    TEXTINFO_V5 ti;
    std::vector<uint8_t> data;

    Reader(int version, int16_t lang, int kind = kKindText)
    {
        std::memset(&di, 0, sizeof di);
        di.LangCode = lang;
        ti = dwgtest::textInfo("UTF-8");
        ctx.Build = kBuildR2000;
        Initial3(&ctx, &ti, &di);
        ctx.Version = version;
        ctx.TextKind = kind;
    }

    // The string at the start of the bit stream, as UTF-8.
    std::string read(const Bits& b, int64_t objSize = -1)
    {
        data = b.bytes();
        ctx.Bits.reset(data.data(), data.size(),
                       objSize < 0 ? static_cast<int64_t>(data.size()) : objSize);
        ReadBS_BL_BD(ctx.Bits);
        EXPECT_EQ(ReadWord(&ctx), 0);
        std::vector<uint8_t> out;
        EXPECT_EQ(ConvertNamed(&ctx, "UTF-16", "UTF-8", ctx.Work.data(), ctx.Work.size(), out),
                  0);
        return std::string(out.begin(), out.end());
    }
};

TEST(Dwg2kStrings, LengthsAndEnds)
{
    {
        // A leading 1: the real length is the next byte.
        Reader rd(18, 1000);
        Bits b;
        b.tv(std::string("\x01\x05hello", 7));
        EXPECT_EQ(rd.read(b), "hello");
    }
    {
        // Three zero bytes end a string; from the first '@' after its
        // first byte it is blanked.
        Reader rd(18, 1000);
        Bits b;
        b.tv(std::string("ab@cd\0\0\0xyz", 11));
        EXPECT_EQ(rd.read(b), "ab");
        Bits c;
        c.tv(std::string("abcd\0\0\0xyz", 10));
        EXPECT_EQ(rd.read(c), "abcd");
    }
    {
        // A count beyond the object is read to the object's end.
        Reader rd(18, 1000);
        Bits b;
        b.put(1, 2);
        b.byte(200);
        for (char c : std::string("short"))
            b.byte(static_cast<uint8_t>(c));
        EXPECT_EQ(rd.read(b, 7), "short");
    }
}

TEST(Dwg2kStrings, CodePagesAndEscapes)
{
    struct Case {
        int version;
        int16_t lang;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // The escape into WINDOWS31J: an ideographic space.
        {18, 2000, "AM+18140B",
         "A\xE3\x80\x80"
         "B"},
        // AC1015 strings hold no escapes.
        {15, 2000, "AM+18140B", "AM+18140B"},
        // ISO-8859-1 holds no ideographic space.
        {18, -1, "AM+18140B", "A?B"},
        // Lower-case digits and digit 6 are no escapes.
        {18, 2000, "AM+1814aB", "AM+1814aB"},
        {18, 2000, "AM+68140B", "AM+68140B"},
        // A WINDOWS31J character whose second byte is a backslash stays
        // whole; after a byte that is no lead byte it is a backslash.
        {18, 2000, "\x95\x5CPx",
         "\xE8\xA1\xA8"
         "Px"},
        {18, 2000, "a\x5CPx", "a\r\nx"},
        // A lead byte before 0x7F is removed with it.
        {18, 2000,
         "a\x81\x7F"
         "b",
         "ab"},
        // %%d: the degree sign in the drawing's set; %%c: phi, which
        // ISO-8859-1 lacks.
        {18, 5000, "90%%d", "90\xC2\xB0"},
        {18, 1000, "90%%d", "90\xC2\xB0"},
        {18, 1000, "%%c5", "?5"},
        {18, 2000, "%%c5",
         "\xCF\x86"
         "5"},
        // The GDT letters as capitals.
        {18, 1000, "\\Fgdt;l0.5", "L0.5"},
        // A Unicode escape.
        {18, 1000, "\\U+00E9t\\U+0416", "\xC3\xA9t?"},
        {15, 2000, "\\U+00B0t", "\xC2\xB0t"},
        // A non-breaking space is a space in every code page.
        {18, 1000, "OPEN\\~SOURCE", "OPEN SOURCE"},
        {15, 2000, "\x90\x7D\\~\x94\xD4", "\xE5\x9B\xB3 \xE7\x95\xAA"},
        {18, 5000, "A\\~B", "A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Reader rd(c.version, c.lang);
        Bits b;
        b.tv(c.in);
        EXPECT_EQ(rd.read(b), c.out);
    }
}

TEST(Dwg2kStrings, ParagraphCodeOfMText)
{
    Reader r18(18, 1000, kKindMText);
    Bits b;
    b.tv("\\pi1;word");
    EXPECT_EQ(r18.read(b), "word");
    Reader r15(15, 1000, kKindMText);
    EXPECT_EQ(r15.read(b), "\r\ni1;word");
}

// The objects of a fixture as the walk leaves them.
struct Walked {
    DwgContext ctx;
    VYR_DOCINFO di;
    TEXTINFO_V5 ti;

    explicit Walked(const char* name)
    {
        std::memset(&di, 0, sizeof di);
        ti = dwgtest::textInfo("UTF-8");
        ctx.Build = kBuildR2000;
        EXPECT_EQ(Initial2(&ctx, dwgtest::fixture(name).c_str(), &ti, &di), 0);
        EXPECT_EQ(GetDwgTextUpToWalk(), 0);
    }
    ~Walked() { Dwg_Close(&ctx); }

    int GetDwgTextUpToWalk()
    {
        uint8_t sig[7];
        int st = ReadInput(&ctx, 0, sig, 7);
        if (st != 0)
            return st;
        ctx.Version = sig[5] == '5' ? 15 : 18;
        st = ctx.Version == 15 ? AnalysisFileStruct2000(&ctx) : AnalysisFileStruct2010(&ctx);
        if (st == 0)
            st = ReadObjMap(&ctx);
        if (st == 0)
            st = ReadObj(&ctx);
        return st;
    }
};

TEST(Dwg2kReaders, AlignmentOfTextsInBothVersions)
{
    // Data flags 0x40: aligned; 0x00, 0xE0 and 0xF1: not.
    for (const char* name : {"r2004_flags.dwg", "r2000_flags.dwg"}) {
        SCOPED_TRACE(name);
        Walked w(name);
        ASSERT_EQ(w.ctx.Items.size(), 4u);
        const int32_t expected[4] = {1, 0, 0, 0};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(w.ctx.Items[i].AlignedText, expected[i]) << i;
            EXPECT_EQ(w.ctx.Items[i].ItemKind, 1);
        }
        EXPECT_DOUBLE_EQ(w.ctx.Items[0].PosY, 30.0);
    }
}

TEST(Dwg2kReaders, BlockRangesAndLists)
{
    {
        // AC1015: model space is no block; a block names its first and
        // last entity; an insert its first and last ATTRIB.
        Walked w("r2000_blocks.dwg");
        ASSERT_EQ(w.ctx.Blocks.size(), 3u);
        EXPECT_EQ(w.ctx.Blocks[0].PaperSpace, 1);
        EXPECT_EQ(w.ctx.Blocks[1].FirstEntity, 0x70);
        EXPECT_EQ(w.ctx.Blocks[1].LastEntity, 0x72);
        EXPECT_TRUE(w.ctx.Blocks[1].EntityList.empty());
        ASSERT_EQ(w.ctx.Inserts.size(), 2u);
        EXPECT_EQ(w.ctx.Inserts[0].FirstAttrib, 0x81);
        EXPECT_EQ(w.ctx.Inserts[0].LastAttrib, 0x81);
        ExpandRanges(&w.ctx);
        EXPECT_EQ(w.ctx.Blocks[1].EntityList, (std::vector<uint32_t>{0x70, 0x71, 0x72}));
        EXPECT_EQ(w.ctx.Inserts[0].AttribList, (std::vector<uint32_t>{0x81}));
        // The ATTDEF holds its tag, with its own index.
        const DwgTextItem& def = w.ctx.Items[2];
        EXPECT_EQ(def.ItemKind, 4);
        EXPECT_EQ(def.TagText, 1);
        EXPECT_EQ(def.ItemIndex, 2);
        ASSERT_EQ(w.ctx.Dims.size(), 1u);
        EXPECT_EQ(w.ctx.Dims[0].DimBlockRef, 0x63);
    }
    {
        Walked w("r2004_blocks.dwg");
        ASSERT_EQ(w.ctx.Blocks.size(), 3u);
        EXPECT_EQ(w.ctx.Blocks[1].EntityList, (std::vector<uint32_t>{0x70, 0x71, 0x72}));
        EXPECT_EQ(w.ctx.Blocks[1].FirstEntity, -1);
        // An ATTRIB with an owner before its first hard pointer.
        EXPECT_EQ(w.ctx.Items[4].Owned, 1);
    }
    {
        // An empty AC1018 MTEXT adds no item.
        Walked w("r2004_mtext.dwg");
        EXPECT_EQ(w.ctx.Items.size(), 1u);
    }
}

} // namespace
