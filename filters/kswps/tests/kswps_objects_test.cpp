// Class tags, the class map and the object dispatch over records built as
// bytes; the drawing-object bodies; the nesting limit; the byte helpers.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

using namespace kswpstest;
using namespace vyrkswps;

namespace {

TEST(KswpsObjects, ByteHelpers)
{
    const uint8_t sig[2] = {0x90, 0xFF};
    EXPECT_EQ(GetWPSWord(sig), 0xFF90);
    const uint8_t ec[4] = {0xEC, 0xEC, 0xEC, 0xEC};
    EXPECT_EQ(GetWPSDWord(ec), 0xECECECECu);
    const uint16_t s[] = {'<', 's', 'u', 'b', '>', 'x', 0};
    const uint16_t sub[] = {'<', 's', 'u', 'b', '>', 0};
    const uint16_t later[] = {'x', 0};
    const uint16_t empty[] = {0};
    EXPECT_EQ(ucs2str(s, sub), s);
    EXPECT_EQ(ucs2str(s, later), nullptr);
    EXPECT_EQ(ucs2str(s, empty), s);
    EXPECT_EQ(CharMapping(128), 128u);
    EXPECT_EQ(CharMapping(161), 161u);
    EXPECT_EQ(CharMapping(226), 174u);
    EXPECT_EQ(CharMapping(133), static_cast<uint32_t>('e'));
    EXPECT_EQ(CharMapping(212), 8482u);
    EXPECT_EQ(IsCPUBigEndian(), 0);
}

TEST(KswpsObjects, ClassTags)
{
    Harness h;
    WpsCtx& c = h.c;
    uint16_t type = 99;
    {
        // A null tag: two bytes, no body, no index.
        Bytes b;
        b.u16(0).u16(0xBEEF);
        MemSource s(b.v);
        EXPECT_EQ(GetObjType(s, &c, &type), 0);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(s.tell(), 2u);
        EXPECT_EQ(c.objIndex, 1);
    }
    {
        // A known-class tag while the map is empty.
        Bytes b;
        b.u16(0x8001);
        MemSource s(b.v);
        EXPECT_EQ(GetObjType(s, &c, &type), -1);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(c.objIndex, 1);
    }
    {
        // An empty name: type 0, still registered.
        Bytes b;
        b.u16(0xFFFF).u16(1).u16(0);
        MemSource s(b.v);
        EXPECT_EQ(GetObjType(s, &c, &type), 0);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(c.objIndex, 3);
        EXPECT_EQ(c.classMap.size(), 1u);
    }
    {
        // A zero byte inside the name ends the sum; two classes in a row
        // take the indices k and k + 2; a later tag finds the second.
        Bytes b;
        b.u16(0xFFFF).u16(1).u16(4).raw(std::string("AB\0C", 4));
        b.newClass(842);
        b.u16(0x8000 + 5);
        b.u16(0x8000 + 3);
        b.u16(0x0004); // a reference to an object read before
        MemSource s(b.v);
        GetObjType(s, &c, &type);
        EXPECT_EQ(type, 'A' + 'B');
        EXPECT_EQ(c.objIndex, 5);
        GetObjType(s, &c, &type);
        EXPECT_EQ(type, 842);
        EXPECT_EQ(c.objIndex, 7);
        GetObjType(s, &c, &type);
        EXPECT_EQ(type, 842);
        EXPECT_EQ(c.objIndex, 8);
        GetObjType(s, &c, &type);
        EXPECT_EQ(type, 'A' + 'B');
        EXPECT_EQ(c.objIndex, 9);
        EXPECT_EQ(GetObjType(s, &c, &type), 0);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(c.objIndex, 9);
    }
    {
        // Sums wrap at 65,536.
        Bytes b;
        b.u16(0xFFFF).u16(1).u16(600).raw(std::string(600, '\xFF'));
        MemSource s(b.v);
        GetObjType(s, &c, &type);
        EXPECT_EQ(type, (600 * 255) % 65536);
    }
    EXPECT_EQ(TypeCodeOf(reinterpret_cast<const uint8_t*>("CWPSGroup"), 9),
              'C' + 'W' + 'P' + 'S' + 'G' + 'r' + 'o' + 'u' + 'p');
}

// The object read from the bytes: its status; *end the position after it.
int readOne(Harness& h, const Bytes& b, uint64_t* end = nullptr)
{
    MemSource s(b.v);
    uint16_t type = 0;
    GetObjType(s, &h.c, &type);
    const int st = ReadObj(s, type, &h.c);
    if (end)
        *end = s.tell();
    return st;
}

Bytes rect(uint32_t variant)
{
    Bytes b;
    b.newClass(748).zeros(18).prop().prop().prop().u32(variant);
    return b;
}

TEST(KswpsObjects, BodiesAreConsumedExactly)
{
    const struct {
        uint32_t variant;
        size_t bytes;
    } variants[] = {{0, 12}, {3, 0}, {4, 20}, {5, 16}, {6, 16}, {1001, 12}, {7, 0}};
    for (const auto& v : variants) {
        SCOPED_TRACE(v.variant);
        Harness h;
        Bytes b = rect(v.variant);
        const size_t body = b.v.size() + v.bytes + 2;
        b.zeros(v.bytes + 2).u32(0xFFFFFFFF);
        uint64_t end = 0;
        EXPECT_EQ(readOne(h, b, &end), 0);
        EXPECT_EQ(end, body);
    }
    // The chart frame's flag (bit 0 of the word at data offset 8) adds a
    // property block; the OLE frame tests the whole byte there.
    for (uint32_t flag : {0u, 1u, 2u}) {
        SCOPED_TRACE(flag);
        Harness h;
        Bytes chart;
        chart.newClass(1056).zeros(18).prop().prop().prop(12, flag);
        if (flag & 1)
            chart.prop(3);
        chart.u16(0).zeros(162);
        const size_t chartEnd = chart.v.size();
        chart.prop(5); // would be read as the extra block by a wrong test
        uint64_t end = 0;
        readOne(h, chart, &end);
        EXPECT_EQ(end, chartEnd);
        EXPECT_EQ(h.text(), ""); // no nested objects: no line end

        Harness h2;
        Bytes frame;
        frame.newClass(782).zeros(18).prop().prop().prop(12, flag);
        if (flag)
            frame.prop(3);
        frame.zeros(12).u16(0).zeros(2);
        const size_t frameEnd = frame.v.size();
        frame.prop(5);
        readOne(h2, frame, &end);
        EXPECT_EQ(end, frameEnd);
    }
}

TEST(KswpsObjects, BodiesThatWrite)
{
    {
        // A bar code of length 0 still writes its line end.
        Harness h;
        Bytes b;
        b.newClass(1006).zeros(18).prop().prop().prop().zeros(4).u8(0).zeros(6);
        uint64_t end = 0;
        readOne(h, b, &end);
        EXPECT_EQ(end, b.v.size());
        EXPECT_EQ(h.text(), "\r\n");
    }
    {
        // Chart axes: the labels run together.
        Harness h;
        Bytes b;
        b.newClass(966).zeros(18).prop().prop().prop().zeros(118);
        b.u16(2).u32(2).u32('A').u32('B').u32(1).u32('C');
        b.u16(1).u32(1).u32('D');
        uint64_t end = 0;
        readOne(h, b, &end);
        EXPECT_EQ(end, b.v.size());
        EXPECT_EQ(h.text(), "ABCD");
    }
    {
        // A group of none reads no object; a group of a bar code reads it.
        Harness h;
        Bytes b;
        b.newClass(842).zeros(42).u16(0).zeros(2);
        b.newClass(842).zeros(42).u16(1);
        b.newClass(1006).zeros(18).prop().prop().prop().zeros(4).u8(2).raw("XY").zeros(6);
        b.zeros(2);
        MemSource s(b.v);
        for (int i = 0; i < 2; ++i) {
            uint16_t type = 0;
            GetObjType(s, &h.c, &type);
            EXPECT_EQ(ReadObj(s, type, &h.c), 0);
        }
        EXPECT_EQ(s.tell(), b.v.size());
        EXPECT_EQ(h.text(), "XY\r\n");
    }
    {
        // An anchored record whose own tag is 0 ends after two bytes.
        Harness h;
        Bytes b;
        b.u16(0).u16(0xFFFF);
        MemSource s(b.v);
        EXPECT_EQ(ReadAnchorObj(s, &h.c), 0);
        EXPECT_EQ(s.tell(), 2u);
    }
    {
        // An embedded object refused inside an OLE frame: the frame passes
        // the status on.
        Harness h(0, kOpt1Refuse);
        Bytes b;
        b.newClass(782).zeros(18).prop().prop().prop(12, 0).zeros(12);
        b.newClass(1004).zeros(18).u32(3).raw("abc").zeros(2);
        uint64_t end = 0;
        EXPECT_EQ(readOne(h, b, &end), QF_ERR_EMBED_REFUSED);
        EXPECT_EQ(end, b.v.size());
        EXPECT_EQ(h.c.oleCount, 1);
    }
}

TEST(KswpsObjects, UnknownCodesReadNothing)
{
    Harness h;
    Bytes b;
    b.newClass(1179).u32(0x12345678); // a form field: not read by this layout
    uint64_t end = 0;
    EXPECT_EQ(readOne(h, b, &end), 0);
    EXPECT_EQ(end, b.v.size() - 4);
}

TEST(KswpsObjects, DeepNestingEndsAtTheLimit)
{
    for (int depth : {10, 1000}) {
        SCOPED_TRACE(depth);
        Harness h;
        Bytes b;
        for (int i = 0; i < depth; ++i) {
            if (i == 0)
                b.newClass(842);
            else
                b.u16(0x8001);
            b.zeros(42).u16(1);
        }
        b.newClass(1006).zeros(18).prop().prop().prop().zeros(4).u8(1).raw("Z").zeros(6);
        for (int i = 0; i < depth; ++i)
            b.zeros(2);
        uint64_t end = 0;
        EXPECT_EQ(readOne(h, b, &end), 0);
        EXPECT_EQ(h.c.depth, 0);
        if (depth < kMaxObjectDepth) {
            EXPECT_EQ(h.text(), "Z\r\n");
            EXPECT_EQ(end, b.v.size());
            EXPECT_FALSE(h.c.limitHit);
        } else {
            EXPECT_EQ(h.text(), "");
            EXPECT_TRUE(h.c.limitHit);
        }
    }
}

} // namespace
