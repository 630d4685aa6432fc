// The Bento container reader: trailer checks, TOC walk, names, document
// information and the segmented stream.
#include "bento_builder.h"
#include "lotus_bento.h"

#include <gtest/gtest.h>

using namespace vyrlotus;
using lotustest::BentoBuilder;
using lotustest::kPropId;
using lotustest::kStreamObj;
using lotustest::kTypeId;

namespace {

// Runs the walk as a caller must: once for .123, twice on the same BentoWalk for WK4, with pass
// set to 0 and then 1. An error in the first pass ends it.
int walk(const std::string& file, BentoWalk& w)
{
    BentoMemoryInput in(file.data(), file.size());
    if (w.form == BentoForm::kWk4) {
        w.pass = 0;
        if (int rc = getBentoData(in, w))
            return rc;
        w.pass = 1;
    }
    return getBentoData(in, w);
}

// Reads with a buffer of the given size until a read comes back short. If the length is a multiple
// of chunk, one more read returning 0 ends the loop.
std::string readStream(const std::string& file, const ObjNode& obj, size_t chunk)
{
    BentoMemoryInput in(file.data(), file.size());
    BentoStream s(in, obj, true);
    std::string out;
    std::string buf(chunk, '\0');
    for (;;) {
        size_t n = s.read(buf.data(), chunk);
        out.append(buf.data(), n);
        if (n < chunk)
            break;
    }
    return out;
}

TEST(LotusBento, ShortFileAndTocInTrailerAre3002)
{
    BentoWalk w;
    // One byte less than the 24-byte trailer.
    EXPECT_EQ(walk(std::string(23, '\0'), w), 3002);

    BentoBuilder b;
    b.header();
    std::string f = b.finish();
    // move the TOC 1 byte later: it then ends inside the last 24 bytes
    uint32_t off = uint32_t(uint8_t(f[f.size() - 8])) + 1;
    // No data was put, so the stored offset is 0 and changing its low byte is enough; the TOC
    // length stays the same.
    f[f.size() - 8] = char(off);
    BentoWalk w2;
    EXPECT_EQ(walk(f, w2), 3002);
}

TEST(LotusBento, StreamFoundAndSplitAcrossSegmentsAndBlocks)
{
    BentoBuilder b;
    uint32_t s1 = b.put("AAAA"), s2 = b.put("BB"), s3 = b.put("CCCCCC");
    b.header();
    b.names("123", "123 Property");
    b.object(kStreamObj, kPropId, kTypeId);
    b.segment(s1, 4);
    b.segment(s2, 2);
    b.endBlock(); // the value continues in the next TOC block
    b.segment(s3, 6);
    std::string f = b.finish();

    BentoWalk w;
    ASSERT_EQ(walk(f, w), 0);
    ASSERT_EQ(w.objects.size(), 1u);
    // With 4 bytes a time the second read is "BBCC", which crosses from the second segment into
    // the third.
    EXPECT_EQ(readStream(f, w.objects[0], 4), "AAAABBCCCCCC");

    BentoWalk w4;
    w4.form = BentoForm::kWk4;
    BentoBuilder b4;
    s1 = b4.put("AAAA"), s2 = b4.put("BB"), s3 = b4.put("CCCCCC");
    b4.header();
    b4.names("WK3", "FM3 Property");
    b4.object(kStreamObj, kPropId, kTypeId);
    b4.segment(s1, 4);
    b4.segment(s2, 2);
    b4.endBlock();
    b4.segment(s3, 6);
    std::string f4 = b4.finish();
    ASSERT_EQ(walk(f4, w4), 0);
    ASSERT_EQ(w4.objects.size(), 1u);
    // The segments lie next to each other in the file, yet each keeps a range of its own.
    ASSERT_EQ(w4.objects[0].ranges.size(), 3u);
    // Sizes that divide the 12 bytes (1 and 3), one that does not (5) and one larger than the
    // whole stream.
    for (size_t chunk : {1, 3, 5, 64})
        EXPECT_EQ(readStream(f4, w4.objects[0], chunk), "AAAABBCCCCCC");
}

TEST(LotusBento, NoLimitMeansNoValues)
{
    BentoBuilder b;
    uint32_t s = b.put("data");
    // A limit of 0 makes the builder leave out the limit token; the walk still succeeds but
    // collects no stream.
    b.header(0);
    b.names("123", "123 Property");
    b.object(kStreamObj, kPropId, kTypeId);
    b.segment(s, 4);
    BentoWalk w;
    EXPECT_EQ(walk(b.finish(), w), 0);
    EXPECT_TRUE(w.objects.empty());
}

// The object is used before its type and property are named. The single .123 walk has passed it by
// then, while the second WK4 pass already knows the names.
TEST(LotusBento, NameAfterUseFoundOnlyByWk4)
{
    for (BentoForm form : {BentoForm::k123, BentoForm::kWk4}) {
        BentoBuilder b;
        uint32_t s = b.put("data");
        b.header();
        b.object(kStreamObj, kPropId, kTypeId);
        b.segment(s, 4);
        b.names(form == BentoForm::k123 ? "123" : "WK3",
                form == BentoForm::k123 ? "123 Property" : "WK3 Property");
        BentoWalk w;
        w.form = form;
        EXPECT_EQ(walk(b.finish(), w), 0);
        EXPECT_EQ(w.objects.size(), form == BentoForm::kWk4 ? 1u : 0u);
    }
}

TEST(LotusBento, DocumentInformation)
{
    BentoBuilder b;
    const uint32_t kInfoType = 0x10003, kTitle = 0x10004, kCount = 0x10005, kShort = 0x10006;
    uint32_t tn = b.put(std::string("Doc Info Object") + '\0');
    uint32_t pt = b.put(std::string("Doc Info Title") + '\0');
    uint32_t pc = b.put(std::string("Doc Info Revisions Count") + '\0');
    uint32_t ps = b.put(std::string("Doc Info Author") + '\0');
    // Four bytes come before the value proper, so the six letters of the title make a length of
    // 10.
    uint32_t vt = b.put(std::string("\0\0\0\0Budget", 10));
    uint32_t vc = b.put(std::string("\0\0\0\0\x07\x00", 6));
    uint32_t vs = b.put("abc");
    b.header();
    b.object(kInfoType, 23, 0);
    // The name lengths include the closing NUL: 15 letters and one more byte.
    b.segment(tn, 16);
    b.object(kTitle, 24, 0);
    b.segment(pt, 15);
    b.object(kCount, 24, 0);
    b.segment(pc, 25);
    b.object(kShort, 24, 0);
    b.segment(ps, 16);
    b.object(0x10020, kTitle, kInfoType);
    b.segment(vt, 10);
    b.property(kCount, kInfoType);
    b.segment(vc, 6);
    b.property(kShort, kInfoType);
    b.segment(vs, 3); // 3 bytes: ignored
    BentoWalk w;
    std::vector<std::pair<std::string, std::string>> got;
    w.docInfo = [&](const std::string& n, const std::string& v) {
        got.emplace_back(n, docInfoText123(n, v));
        return 0;
    };
    ASSERT_EQ(walk(b.finish(), w), 0);
    // Title and count arrive, without the "Doc Info " prefix of their names; the 3-byte value
    // never reaches the callback.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(std::string("Title"), std::string("Budget")));
    EXPECT_EQ(got[1], std::make_pair(std::string("Revisions Count"), std::string("7")));
}

TEST(LotusBento, DateValues)
{
    // Day 60 is the 29 February 1900 of Lotus serials, and day 0 gives a day of 00 instead of an
    // error.
    struct {
        uint32_t day;
        const char* text;
    } cases[] = {{60, "1900-02-29 10:20:30"},
                 {61, "1900-03-01 10:20:30"},
                 {0, "1900-01-00 10:20:30"},
                 {36526, "2000-01-01 10:20:30"}};
    for (const auto& c : cases) {
        // The day takes four little-endian bytes, followed by hour, minute and second as 16-bit
        // words.
        uint8_t v[10] = {
            uint8_t(c.day), uint8_t(c.day >> 8), uint8_t(c.day >> 16), 0, 10, 0, 20, 0, 30, 0};
        EXPECT_EQ(dateA(v, sizeof v), c.text);
    }
}

TEST(LotusBento, DamagedTocs)
{
    // first token not an object token: .123 ends quietly, WK4 says 3002
    for (BentoForm form : {BentoForm::k123, BentoForm::kWk4}) {
        BentoBuilder b;
        b.property(2, 0);
        BentoWalk w;
        w.form = form;
        EXPECT_EQ(walk(b.finish(), w), form == BentoForm::kWk4 ? 3002 : 0);
    }
    // a name segment outside the file
    BentoBuilder b;
    b.header();
    b.object(kTypeId, 23, 0);
    // The offset lies far past the end of this small file, though offset plus length still fits 32
    // bits.
    b.segment(0xFFFFFF00u, 8);
    BentoWalk w;
    EXPECT_EQ(walk(b.finish(), w), 3002);
    // a stream segment outside the file reads as nothing
    ObjNode obj{"123", {{0xFFFFFFF0u, 0xFFFFFFFFu}}};
    EXPECT_EQ(readStream(std::string(40, '\0'), obj, 16), "");
    // a block end with nothing after it, and a TOC of 600,000 ignored tokens
    BentoBuilder big;
    big.header();
    big.endBlock();
    // Each round fills exactly one block, 1023 token bytes and the end mark, so 600 rounds give
    // 613,800 tokens.
    for (int i = 0; i < 600; ++i)
        big.raw(std::string(1023, char(9)) + char(24));
    BentoWalk limited;
    // The limit is switched on for this walk alone, which then stops with 3006 instead of going
    // through the whole TOC.
    limited.walkLimit = true;
    EXPECT_EQ(walk(big.finish(), limited), 3006);
}

} // namespace
