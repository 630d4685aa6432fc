// AC1024 drawings: the header mask, the R2004 LZ77 decoder on hand-made
// bytes, and the page and section maps of the drawings gen_dwg.py writes.
#include "dwg_internal.h"
#include "dwg_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

extern "C" int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*,
                                             VYR_DOCINFO*, FEN*, OleErrCallback);

using namespace dwgtest;
using namespace vyrdwg;

namespace {

using Bytes = std::vector<uint8_t>;

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

Bytes decode(const Bytes& src, size_t cap, size_t* written = nullptr)
{
    Bytes out(cap, 0xAA);
    const size_t n = DoDecode(src.data(), src.size(), out.data(), cap);
    if (written)
        *written = n;
    return out;
}

} // namespace

TEST(DwgR2010, MaskSequence)
{
    uint8_t mask[128];
    MaskSequence(mask);
    EXPECT_EQ(mask[0], 0x29);
    EXPECT_EQ(mask[1], 0x23);
    EXPECT_EQ(mask[2], 0xBE);
    EXPECT_EQ(mask[3], 0x84);
    // A drawing's header block read back: the stored bytes XOR the mask.
    const std::string file = readFile(fixture("simple2010.dwg"));
    ASSERT_GT(file.size(), 0x100u);
    EXPECT_EQ(static_cast<uint8_t>(file[0x80]) ^ mask[0], 'A');
    EXPECT_EQ(static_cast<uint8_t>(file[0x81]) ^ mask[1], 'c');
}

TEST(DwgR2010, Lz77Instructions)
{
    size_t n = 0;
    // Four literals, then offset 1 length 6: the last byte six times.
    EXPECT_EQ(decode({0x01, 'A', 'B', 'C', 'D', 0x70, 0x00}, 10, &n),
              (Bytes{'A', 'B', 'C', 'D', 'D', 'D', 'D', 'D', 'D', 'D'}));
    EXPECT_EQ(n, 10u);
    // Opcode 0: 0x12 + an extended length (a zero byte adds 0xFF).
    {
        Bytes src = {0x00, 0x01};
        for (int i = 0; i < 0x13; ++i)
            src.push_back(static_cast<uint8_t>(i));
        const Bytes out = decode(src, 0x13, &n);
        EXPECT_EQ(n, 0x13u);
        EXPECT_EQ(out[0x12], 0x12);
        Bytes longer = {0x00, 0x00, 0x01};
        longer.resize(3 + 0x12 + 0x100, 7);
        decode(longer, 0x12 + 0x100, &n);
        EXPECT_EQ(n, 0x112u);
    }
    // 0x21-0x3F: length (b & 0x1F) + 2, offset (w >> 2) + 1, w & 3 literals.
    EXPECT_EQ(decode({0x01, 'a', 'b', 'c', 'd', 0x22, (3 << 2) | 1, 0x00, 'z'}, 9),
              (Bytes{'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'z'}));
    // At the destination's end the trailing literals end exactly there.
    EXPECT_EQ(decode({0x01, 'a', 'b', 'c', 'd', 0x22, (3 << 2) | 2, 0x00, 'y', 'z'}, 7),
              (Bytes{'a', 'b', 'c', 'd', 'a', 'y', 'z'}));
    // A reference before the start, or operands past the source's end,
    // stop the block.
    decode({0x70, 0x00}, 8, &n);
    EXPECT_EQ(n, 0u);
    decode({0x01, 'a', 'b'}, 8, &n);
    EXPECT_EQ(n, 0u);
    decode({0x01, 'a', 'b', 'c', 'd', 0x22}, 8, &n);
    EXPECT_EQ(n, 4u);
}

TEST(DwgR2010, DrawingsRead)
{
    struct Case {
        const char* file;
        int status;
        std::string want;
    } cases[] = {
        {"simple2010.dwg", QF_OK, bom8("C2A0B5")},
        // The handle stream's size in front of each object's data counts
        // neither in its size nor in its bit positions.
        {"mtext2010.dwg", QF_OK, bom8(repeat("Lorem ipsum ", 22) + "\r\ndolorbelow")},
        // Page map entries with negative numbers: not entered, their sizes
        // still move the pages that follow.
        {"gaps2010.dwg", QF_OK, bom8("gap")},
        // A section of one page whose description lists a second page that
        // does not exist: read from its first page.
        {"firstpage2010.dwg", QF_OK, bom8("first")},
        // The section map's page number beyond the page map: no sections.
        {"nomap2010.dwg", QF_ERR_NO_TEXT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Extracted e = extract(fixture(c.file), textInfo());
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.exists, c.status == QF_OK);
        EXPECT_EQ(e.bytes, c.want);
    }
}

TEST(DwgR2010, DrawingInAStorage)
{
    tag_VYR_STORAGE* s = VYR_2OLEopen(fixture("contents2010.cfb").c_str());
    ASSERT_NE(s, nullptr);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::ostringstream os;
    EXPECT_EQ(GetText2StreamWithErrCallback(s, &os, &ti, &di, &fen, nullptr), QF_OK);
    EXPECT_EQ(os.str(), bom8("C2A0B5"));
    VYR_2OLEclose(s);
}

TEST(DwgR2010, DamagedContainersEndInAStatus)
{
    const std::string good = readFile(fixture("simple2010.dwg"));
    // Cut anywhere, or with the page map address and a page's bytes
    // damaged: a status, never a crash.
    for (size_t cut : {size_t(7), size_t(0x90), size_t(0x100), size_t(0x140), good.size() - 40}) {
        SCOPED_TRACE(cut);
        const Extracted e = extractBytes(good.substr(0, cut), textInfo());
        EXPECT_NE(e.status, QF_OK);
        EXPECT_FALSE(e.exists);
    }
    for (size_t at = 0x80; at < good.size(); at += 7) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        const Extracted e = extractBytes(bad, textInfo());
        (void)e;
    }
}

namespace {

// The container of a fixture decoded into a fresh context: the status, and
// the bytes all gathered sections and maps hold.
struct Gathered {
    int status = 0;
    size_t bytes = 0;
};

Gathered gather(const char* name, int (*structure)(DwgContext*))
{
    DwgContext ctx;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    Gathered g;
    g.status = Initial2(&ctx, fixture(name).c_str(), &ti, &di);
    if (g.status == QF_OK)
        g.status = structure(&ctx);
    for (const std::vector<uint8_t>& sec : ctx.Section)
        g.bytes += sec.capacity();
    g.bytes += ctx.SectionMap.capacity();
    Dwg_Close(&ctx);
    return g;
}

} // namespace

// Section descriptions that list one page thousands of times and claim the
// room those pages would take (close to 256 MB a section in the AC1024
// drawing, a section map of 720 KB in a 4 KB file): the sections hold only
// what the pages in the file decode to.
TEST(DwgR2010, SectionsHoldOnlyWhatTheirPagesDecode)
{
    struct Case {
        const char* file;
        int (*structure)(DwgContext*);
        int status;
        size_t most; // bytes all sections and the section map may hold
        std::string text;
        int textStatus;
    } cases[] = {
        // A page listed again ends its section: the page's own data are read.
        {"amplify2010.dwg", AnalysisFileStruct2010, QF_OK, 1 << 20, bom8("kept"), QF_OK},
        // The R2007 reader refuses such a section map.
        {"amplify.dwg", AnalysisFileStruct2007, QF_ERR_FORMAT, 1 << 20, "", QF_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Gathered g = gather(c.file, c.structure);
        EXPECT_EQ(g.status, c.status);
        EXPECT_LE(g.bytes, c.most);
        const Extracted e = extract(fixture(c.file), textInfo());
        EXPECT_EQ(e.status, c.textStatus);
        EXPECT_EQ(e.bytes, c.text);
    }
}

// A system page whose stated size is far beyond what its bytes decode to is
// held at the size they can reach: the section map of a drawing padded to
// 64 KB claims 16 MB.
TEST(DwgR2010, SectionMapHeldAtWhatItsBytesReach)
{
    std::string bytes = readFile(fixture("simple2010.dwg"));
    const size_t at = bytes.find(std::string("\x3B\x00\x63\x41", 4));
    ASSERT_NE(at, std::string::npos);
    const uint32_t claim = (16u << 20) - 1;
    for (int i = 0; i < 4; ++i)
        bytes[at + 4 + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
    bytes.resize(64 << 10, '\0');
    TempDir dir;
    const std::string path = dir.write("claim.dwg", bytes);
    DwgContext ctx;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di{};
    ASSERT_EQ(Initial2(&ctx, path.c_str(), &ti, &di), QF_OK);
    EXPECT_EQ(AnalysisFileStruct2010(&ctx), QF_OK);
    EXPECT_LE(ctx.SectionMap.capacity(), size_t(1) << 20);
    EXPECT_FALSE(ctx.Section[kSecObjects].empty());
    Dwg_Close(&ctx);
    const Extracted e = extract(path, textInfo());
    EXPECT_EQ(e.status, QF_OK);
    EXPECT_EQ(e.bytes, bom8("C2A0B5"));
}
