// Formula, chemistry and form-field objects in each layout that has them:
// their text, their line ends and the bytes they consume.
#include "kswps_test_support.h"

#include <gtest/gtest.h>

using namespace kswpstest;
using namespace qftest;
using namespace vyrkswps;

namespace {

// Length of the head at the start of each object body. Every version other than 2000 and 2001 gets
// 18 bytes; the tests pass 2002 to stand for the shared 2002/2003 layout.
size_t headOf(int version)
{
    return version == 2000 ? 45 : version == 2001 ? 194 : 18;
}

// Builds a whole nested letter object, class tag included, as it appears inside a slot. The
// layouts differ in how the run is stored: 2000 has a length in bytes and 16-bit units, the others
// a 32-bit count of codes and 32-bit cells.
Bytes letters(int version, const std::vector<uint32_t>& codes)
{
    Bytes b;
    b.newClass(669).zeros(headOf(version)).zeros(26);
    if (version == 2000) {
        // The length counts bytes, two for each code. It fits one byte up to 254; from 255 on,
        // 0xFF is written and the length follows in 16 bits. Three codes give the byte 6, while
        // 150 codes give 0xFF and then 300.
        const size_t n = 2 * codes.size();
        if (n >= 255)
            b.u8(0xFF).u16(static_cast<uint16_t>(n));
        else
            b.u8(static_cast<uint8_t>(n));
        for (uint32_t c : codes)
            b.u16(static_cast<uint16_t>(c));
    } else {
        b.u32(static_cast<uint32_t>(codes.size()));
        for (uint32_t c : codes)
            b.u32(c);
    }
    return b.zeros(11);
}

// A slot: its head (short or long, plus extra bytes) and its objects.
Bytes slot(int version, bool longHead, size_t extra, const std::vector<Bytes>& objs)
{
    Bytes b;
    // The 16-bit object count comes directly after the head and the extra bytes. A long 2002 slot
    // with 16 extra bytes has 18 + 14 + 16 = 48 bytes before its count. One byte too many or too
    // few would make the reader take a wrong count.
    b.zeros(headOf(version) + (longHead ? 14 : 2) + extra).u16(static_cast<uint16_t>(objs.size()));
    for (const Bytes& o : objs)
        b.add(o);
    return b;
}

// The flag block: 20 bytes, F, and the 20 bytes a zero test adds.
Bytes flag(uint32_t f, bool zero)
{
    Bytes b;
    b.zeros(20).u32(f);
    // The caller states whether the reader will see zero, because F alone doesn't settle it:
    // 0x10000 goes with true for a 2002 TB and with false for a 2001 TB, which has no extra 20
    // bytes.
    if (zero)
        b.zeros(20);
    return b;
}

// One object body with the text it must give. The body starts after the class tag, since ReadObjV
// receives the class number as an argument. The strings are pointers the case doesn't own, so they
// must outlive the run.
struct Case {
    const char* what;
    int version;
    uint16_t type;
    Bytes body;
    const char* text;
};

void run(const Case& k)
{
    SCOPED_TRACE(k.what);
    SCOPED_TRACE(k.version);
    Harness h;
    h.c.version = k.version;
    Bytes b = k.body;
    // A marker behind the body shows how much was consumed. If the reader stops a byte early or
    // goes a byte too far, the last check reads something other than 0xC0FFEE, even when the text
    // came out right.
    b.u32(0xC0FFEE);
    MemSource s(b.v);
    EXPECT_EQ(ReadObjV(s, k.type, &h.c), 0);
    EXPECT_EQ(h.text(), k.text);
    EXPECT_EQ(s.u32(), 0xC0FFEEu);
}

TEST(KswpsFormula, LetterRuns)
{
    // 150 codes take 300 bytes in the 2000 layout, enough to reach the 16-bit length after 0xFF.
    std::vector<uint32_t> many(150, 'x');
    static const std::string kMany(150, 'x');
    // The code 0xB0A1 holds its GBK bytes in reverse: the low byte A1 leads and B0 follows. GBK A1
    // B0 is U+201C, the left double quotation mark, hence E2 80 9C in UTF-8. The codes 0x80 and
    // 129 show the layouts apart: 2002 and 2000 turn them into the euro sign and "a", while 2001
    // writes U+0080 and U+0081 unchanged.
    const Case cases[] = {
        {"euro and mapping", 2002, 669, Bytes(letters(2002, {0x80, 129, 'A'})).raw(""),
         "\xE2\x82\xAC"
         "aA"},
        {"2001: no mapping; GBK codes", 2001, 669, letters(2001, {0x80, 129, 0xB0A1}),
         "\xC2\x80\xC2\x81\xE2\x80\x9C"},
        {"2000: units", 2000, 669, letters(2000, {0x80, 0x81, 0xD2, 0xB0A1}),
         "\xE2\x82\xAC"
         "a\xC2\xAE\xE2\x80\x9C"},
        {"2000: a 16-bit length after 0xFF", 2000, 669, letters(2000, many), kMany.c_str()},
    };
    for (const Case& k : cases) {
        Case c = k;
        // letters() starts with the class tag; the dispatch gets the body.
        c.body.v.erase(c.body.v.begin(), c.body.v.begin() + 6 + classNameFor(669).size());
        run(c);
    }
}

TEST(KswpsFormula, SlotsAndLineEndsPerLayout)
{
    std::vector<Case> cases;
    for (int v : {2002, 2000, 2001}) {
        // Each of the two slots holds one letter; 2000 and 2001 end the line after each slot,
        // 2002/2003 not at all.
        const char* frac = v == 2002 ? "ab" : "a\r\nb\r\n";
        cases.push_back({"fraction", v, 851,
                         Bytes()
                             .zeros(headOf(v))
                             .add(flag(1, false))
                             .add(slot(v, true, 16, {letters(v, {'a'})}))
                             .add(slot(v, true, 0, {letters(v, {'b'})}))
                             .zeros(4),
                         frac});
        // Three slots, and three different rules: 2000 ends the line after each one, 2001 after
        // the first alone, 2002/2003 after none.
        const char* tb = v == 2002 ? "abc" : v == 2000 ? "a\r\nb\r\nc\r\n" : "a\r\nbc";
        cases.push_back({"TB", v, 621,
                         Bytes()
                             .zeros(headOf(v))
                             .add(flag(1, false))
                             .add(slot(v, false, 31, {letters(v, {'a'})}))
                             .add(slot(v, false, 0, {letters(v, {'b'})}))
                             .add(slot(v, false, 0, {letters(v, {'c'})}))
                             .zeros(4),
                         tb});
        // One slot with two objects tells a line end per object (2000) from a single one after the
        // slot (2001 and 2002/2003). So 2002/2003 does write a line end here, unlike for a
        // fraction.
        const char* label = v == 2000 ? "a\r\nb\r\n" : "ab\r\n";
        cases.push_back({"label", v, 951,
                         Bytes()
                             .zeros(headOf(v))
                             .add(flag(1, false))
                             .add(slot(v, false, 36, {letters(v, {'a'}), letters(v, {'b'})}))
                             .zeros(4),
                         label});
        // The objects follow a bare count, without flag block or slot. This time 2000 writes no
        // line end and 2001 is the layout that does.
        const char* formula = v == 2001 ? "ab\r\n" : "ab";
        cases.push_back({"formula", v, 793,
                         Bytes()
                             .zeros(headOf(v))
                             .zeros(12)
                             .u16(2)
                             .add(letters(v, {'a'}))
                             .add(letters(v, {'b'}))
                             .zeros(2),
                         formula});
        // A chemistry link: a line end after each object (2000), after
        // the slot (2001), none (2002/2003).
        const char* link = v == 2002 ? "ab" : v == 2000 ? "a\r\nb\r\n" : "ab\r\n";
        cases.push_back({"chemical link", v, 846,
                         Bytes()
                             .zeros(headOf(v))
                             .add(flag(1, false))
                             .add(slot(v, false, 44, {letters(v, {'a'}), letters(v, {'b'})}))
                             .zeros(4),
                         link});
    }
    // A response symbol of 2002/2003 writes its line end with empty slots.
    cases.push_back({"empty response symbol", 2002, 1171,
                     Bytes()
                         .zeros(18)
                         .add(flag(1, false))
                         .zeros(4)
                         .add(slot(2002, false, 0, {}))
                         .add(slot(2002, false, 0, {}))
                         .zeros(4),
                     "\r\n"});
    for (const Case& k : cases)
        run(k);
}

// The matrix rows work out as follows. With N1 = 2 and N2 = 3 both formulas give 28 bytes, so
// those rows differ in whether the 12 bytes come before or after. With N1 = 16383 and N2 = 0 the
// 2002 sum is 65532 + 0 + 8 = 65540, which wraps to 4, so four bytes are skipped. A reader that
// didn't wrap would run far past the body.
TEST(KswpsFormula, ZeroTestOfTheFlagAndFixedBodies)
{
    // F = 0x10000: zero in its low 16 bits. The 2002/2003 kinds test 16
    // bits; in 2000/2001 only fractions and radicals do.
    const Case cases[] = {
        {"TB 2002", 2002, 621,
         Bytes()
             .zeros(18)
             .add(flag(0x10000, true))
             .add(slot(2002, false, 31, {}))
             .add(slot(2002, false, 0, {}))
             .add(slot(2002, false, 0, {}))
             .zeros(4),
         ""},
        {"TB 2001", 2001, 621,
         Bytes()
             .zeros(194)
             .add(flag(0x10000, false))
             .add(slot(2001, false, 31, {}))
             .add(slot(2001, false, 0, {}))
             .add(slot(2001, false, 0, {}))
             .zeros(4),
         "\r\n"},
        {"radical 2000", 2000, 1159,
         Bytes()
             .zeros(45)
             .add(flag(0x10000, true))
             .add(slot(2000, true, 0, {}))
             .add(slot(2000, true, 0, {}))
             .zeros(4),
         "\r\n\r\n"},
        {"object list, 32 bits everywhere", 2002, 754,
         Bytes().zeros(18).u16(0).zeros(10).u32(0x10000).zeros(2), ""},
        {"bond 2001, F zero", 2001, 835, Bytes().zeros(194).add(flag(0, true)).zeros(16), ""},
        {"bond 2001", 2001, 835, Bytes().zeros(194).add(flag(7, false)).zeros(16), ""},
        {"logogram 2000", 2000, 1272, Bytes().zeros(45).add(flag(7, false)).zeros(40), ""},
        {"symbol 2002", 2002, 1101, Bytes().zeros(18).add(flag(0x10000, true)).zeros(15), ""},
        // Matrix blocks: 2002/2003 12 bytes then (4*N1 + 4*N2 + 8) mod 65536;
        // 2000/2001 4*(N1 + N2 + 2) then 12.
        {"matrix 2002", 2002, 875,
         Bytes()
             .zeros(18)
             .add(flag(1, false))
             .zeros(2)
             .u32(2)
             .u32(3)
             .zeros(12)
             .zeros(28)
             .u16(0)
             .zeros(2),
         ""},
        {"matrix 2002, 65540", 2002, 875,
         Bytes()
             .zeros(18)
             .add(flag(1, false))
             .zeros(2)
             .u32(16383)
             .u32(0)
             .zeros(12)
             .zeros(4)
             .u16(0)
             .zeros(2),
         ""},
        {"matrix 2001", 2001, 875,
         Bytes()
             .zeros(194)
             .add(flag(1, false))
             .zeros(2)
             .u32(2)
             .u32(3)
             .zeros(28)
             .zeros(12)
             .u16(0)
             .zeros(2),
         ""},
    };
    // Most rows expect no text, so the marker check in run() carries the test here. The rows that
    // do expect text show that 2000 and 2001 write their line ends even for slots without objects.
    for (const Case& k : cases)
        run(k);
}

// The count is passed apart from the cells so that a case can make them disagree: 65538 is 65536 +
// 2, and a reader that takes the low 16 bits gets the two cells really present.
Bytes value(const std::vector<uint32_t>& cells, uint32_t countWord)
{
    Bytes b;
    b.u32(countWord);
    for (uint32_t c : cells)
        b.u32(c);
    return b;
}

Bytes value(const std::vector<uint32_t>& cells)
{
    return value(cells, static_cast<uint32_t>(cells.size()));
}

// Where a field has a value, 2001 ends the line after it, even after an empty one, and 2002/2003
// writes no line end. In the multi-line field the line end comes between the value and the text of
// the nested objects, which gets none of its own.
TEST(KswpsFormula, FormFields)
{
    Bytes items2002, items2001;
    // The same three lengths, 1, 255 and 0, are read differently. For a 2002 combo box 255 is a
    // plain length with 255 bytes behind it; for 2001 it announces a 16-bit length, here 3. The
    // mail button rows have it the other way round, so the two fields can't share one rule per
    // layout.
    items2002.u32(3).u8(1).raw("a").u8(255).zeros(255).u8(0);
    items2001.u32(3).u8(1).raw("a").u8(255).u16(3).raw("xyz").u8(0);
    Bytes manyItems;
    // 70000 needs more than 16 bits. Cut to 16 it would be 4464, and the remaining items would be
    // left unread in front of the marker.
    manyItems.u32(70000);
    for (int i = 0; i < 70000; ++i)
        manyItems.u8(1).raw("i");
    const Case cases[] = {
        {"text field 2002: no line end", 2002, 1179,
         Bytes().zeros(18).prop().prop().prop().prop().add(value({'A', 'B'})).u32(0).u8(0).zeros(6),
         "AB"},
        {"text field 2002: the count's low 16 bits", 2002, 1179,
         Bytes()
             .zeros(18)
             .prop()
             .prop()
             .prop()
             .prop()
             .add(value({'A', 'B'}, 65538))
             .u32(0)
             .u8(0)
             .zeros(6),
         "AB"},
        {"text field 2002: empty", 2002, 1179,
         Bytes().zeros(18).prop().prop().prop().prop().add(value({})).u32(0).u8(0).zeros(6), ""},
        {"text field 2001: a line end", 2001, 1179,
         Bytes().zeros(310).add(value({'A', 'B'})).zeros(180).u8(0).zeros(6), "AB\r\n"},
        {"text field 2001: GBK cells and U+0080", 2001, 1179,
         Bytes().zeros(310).add(value({0xB0A1, 0x80})).zeros(180).u8(0).zeros(6),
         "\xE2\x80\x9C\xC2\x80\r\n"},
        {"text field 2001: empty", 2001, 1179,
         Bytes().zeros(310).add(value({})).zeros(180).u8(0).zeros(6), "\r\n"},
        {"combo box 2002: items stepped over", 2002, 1551,
         Bytes()
             .zeros(18)
             .prop()
             .prop()
             .prop()
             .prop()
             .add(value({'V'}))
             .u32(2)
             .raw("zz")
             .zeros(8)
             .add(items2002)
             .zeros(2),
         "V"},
        {"combo box 2001: 255 escapes to 16 bits", 2001, 1551,
         Bytes().zeros(310).add(value({'V'})).zeros(188).add(items2001).zeros(2), "V\r\n"},
        {"combo box of 70,000 items", 2001, 1551,
         Bytes().zeros(310).add(value({'V'})).zeros(188).add(manyItems).zeros(2), "V\r\n"},
        {"check box 2001", 2001, 1533, Bytes().zeros(338), ""},
        {"option button 2001", 2001, 1391, Bytes().zeros(342), ""},
        {"check box 2002", 2002, 1533, Bytes().zeros(18).prop().prop().prop().zeros(32), ""},
        {"mail button 2002: 255 escapes to 16 bits", 2002, 1781,
         Bytes()
             .zeros(18)
             .prop()
             .prop()
             .prop()
             .prop()
             .add(value({'M'}))
             .u32(0)
             .zeros(4)
             .u8(255)
             .u16(2)
             .raw("ab")
             .u8(0)
             .u8(0)
             .zeros(2),
         "M"},
        {"mail button 2001: 255 means 255 bytes", 2001, 1781,
         Bytes()
             .zeros(20)
             .u8(0)
             .zeros(289)
             .add(value({'M'}))
             .zeros(184)
             .u8(255)
             .zeros(255)
             .u8(0)
             .u8(0)
             .zeros(2),
         "M\r\n"},
        {"calendar 2001", 2001, 1552, Bytes().zeros(310).add(value({'D'})).zeros(199), "D\r\n"},
        {"multi-line text 2001 with an object list", 2001, 1332,
         Bytes()
             .zeros(282)
             .add(value({'T'}))
             .newClass(1000)
             .u16(1)
             .add(letters(2001, {'z'}))
             .zeros(26)
             .u8(0)
             .zeros(6),
         "T\r\nz"},
    };
    for (const Case& k : cases)
        run(k);
    // The 2000 layout has no form fields: the body stays unread.
    Harness h;
    // The source holds nothing but the marker, so consuming even one byte would show. The call
    // still returns 0: an object that the layout lacks is not an error.
    h.c.version = 2000;
    Bytes b;
    b.u32(0xC0FFEE);
    MemSource s(b.v);
    EXPECT_EQ(ReadObjV(s, 1179, &h.c), 0);
    EXPECT_EQ(s.u32(), 0xC0FFEEu);
}

} // namespace
