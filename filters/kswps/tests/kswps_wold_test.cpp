// The WPS 2000 and WPS 97 layouts: their sections, units, tables and the
// protection mark.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

TEST(KswpsWOld, Wps2000Text)
{
    Result r = extractFile(fixture("w2000.wps"), kCode2000);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, lines("[WpsText]\n"
                            "xy\n"    // <sub>x</sub>y: only the tags go
                            "a < b\n" // an ordinary "<" stays
                            "5\xE2\x82\xAC"
                            "a\xC2\xAE"
                            "Z\n"  // 0x35FF the digit 5; euro; pinyin letter; mapped sign
                            "\n\n" // four empty paragraphs: two line ends
                            "end\n"
                            "[page header and footer]\n"
                            "\x7F"
                            "5<b>\n" // in a text box the unit's bytes as stored; "<" is text
                            "[Anchor Obj]\n"
                            "[Obj]\n"
                            "A,B2,C\n" // table text cells; the tag rule inside a cell
                            "12.5,\n"  // a number cell without its 100; kind 16; a 2-byte value
                            "\n"
                            "ab\nc\n\n"  // fraction: a line end after each slot
                            "B20\n\n")); // bar code
}

TEST(KswpsWOld, Wps2000ProtectionMark)
{
    std::ifstream in(fixture("w2000.wps"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (unsigned char mark : {0xC0, 0xC1, 0xC2, 0xC3}) {
        SCOPED_TRACE(static_cast<int>(mark));
        bytes[96] = static_cast<char>(mark);
        TempDir dir;
        Result r = extractFile(dir.write("m.wps", bytes), kCode2000);
        const bool locked = mark == 0xC1 || mark == 0xC2;
        EXPECT_EQ(r.status, locked ? QF_ERR_PASSWORD : QF_OK);
        EXPECT_EQ(r.exists, !locked);
    }
}

TEST(KswpsWOld, Wps97Text)
{
    Result r = extractFile(fixture("w97.wps"), kCode97);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, lines("[WpsText]\n"
                            // 0xB0A1 the GBK bytes A1 B0; 0xE9 a lone byte the
                            // converter drops; 0x80 the byte 0x80 (GBK's euro)
                            "Hello 97\xE2\x80\x9C\xE2\x82\xAC\n"
                            "AB\n" // an escape with 10 hides four units, others two
                            "\n\n" // three empty paragraphs: two line ends
                            "end\n"
                            "[page header and footer]\n"
                            "Head 97\n"
                            "[Obj]\n"
                            "AB,C,\n" // carriage return left out; a 1-byte value writes nothing
                            "D\n"
                            "Line 97\n" // fourteen tail objects read, then the line texts
                            "\n"));     // an empty line text: its line end
}

// The units of a 2000 line text (the text-box rules), and of a 97 body run,
// written as GBK bytes.
TEST(KswpsWOld, UnitRules)
{
    const struct {
        std::vector<uint16_t> units;
        const char* gbk2000;
        const char* gbk97;
    } cases[] = {
        {{0x41, 0xB0A1}, "A\xA1\xB0", "A\xA1\xB0"},
        {{0x80}, "\x80", "\x80"},
        // 0xFF35 in a text box is its two bytes as stored;
        // only the body text reads it as the digit 5
        {{0x35FF},
         "\xFF"
         "5",
         "\xFF"
         "5"}, // the euro sign either way in GBK
        // 2000 folds pinyin letters; 97 writes the lone bytes, which GBK drops
        {{0x81, 0x85}, "ae", ""},
        {{27, 1, 2, 'x'}, "x", "x"},                // an escape and two units
        {{27, 10, 'a', 'b', 'c', 'y'}, "bcy", "y"}, // in 97 a 10 after it hides four
        {{'<', 'b', '>'}, "<b>", "<b>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.gbk97);
        {
            Harness h(0, 0, "ChineseGBK");
            h.c.version = 2000;
            Bytes b;
            b.zeros(44).u8(0).zeros(68).u32(0).zeros(20).u32(0).u32(0);
            b.u8(static_cast<uint8_t>(2 * k.units.size()));
            for (uint16_t u : k.units)
                b.u16(u);
            b.zeros(180).u32(0xC0FFEE);
            MemSource s(b.v);
            ReadLtxtObj_2000(s, &h.c);
            EXPECT_EQ(h.text(), std::string(k.gbk2000) + "\r\n");
            EXPECT_EQ(s.u32(), 0xC0FFEEu);
        }
        {
            Harness h(0, 0, "ChineseGBK");
            h.c.version = 1997;
            h.c.textPos = 0;
            Bytes b;
            b.raw("[").zeros(22).u16(1).zeros(2).u16(1).u16(static_cast<uint16_t>(k.units.size()));
            for (uint16_t u : k.units)
                b.u16(u);
            MemSource s(b.v);
            // The body walk of the layout, through its text box reader.
            Bytes box;
            box.zeros(68).u16(0).zeros(38).u16(1).zeros(2).u16(1).u16(
                static_cast<uint16_t>(k.units.size()));
            for (uint16_t u : k.units)
                box.u16(u);
            box.u16(0).u16(0).zeros(2).u32(0xC0FFEE);
            MemSource bs(box.v);
            ReadTextBox_97(bs, &h.c);
            EXPECT_EQ(h.text(), std::string(k.gbk97) + "\r\n");
            EXPECT_EQ(bs.u32(), 0xC0FFEEu);
        }
    }
}

TEST(KswpsWOld, TextBoxLineEnds)
{
    // A one-paragraph box writes no line end for its empty paragraph; a
    // box of no paragraph writes nothing and still reads its two bytes.
    const struct {
        int paras;
        const char* text;
    } cases[] = {{0, ""}, {1, ""}, {3, "\r\n\r\n"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.paras);
        Harness h;
        h.c.version = 2000;
        Bytes b;
        b.zeros(44).u8(0).zeros(68).u32(0).zeros(52).u16(0).zeros(60).u32(k.paras);
        for (int i = 0; i < k.paras; ++i)
            b.zeros(16);
        for (int i = 0; i < k.paras; ++i)
            b.zeros(4).u8(0).u16(0);
        b.zeros(2).u32(0xC0FFEE);
        MemSource s(b.v);
        ReadTextBox_2000(s, &h.c);
        EXPECT_EQ(h.text(), k.text);
        EXPECT_EQ(s.u32(), 0xC0FFEEu);
    }
}

} // namespace
