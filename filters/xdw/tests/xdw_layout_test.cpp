// Reading order of a page's runs (vertical sort, line numbers, horizontal
// order and gap spaces) and the metafile reader (EMF and WMF text records,
// font angles, scaling before the first escape, damaged records), built as
// bytes in the tests.
#include "xdw_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vyrxdw;

namespace {

// The height comes before the width in the arguments. width is the run's whole extent and cw the
// width of one character, which Xarrange adds when it looks for gaps.
Recode run(int32_t x, int32_t y, int16_t h, int16_t w, uint32_t cw, const char* text, int utf16 = 0)
{
    Recode r;
    r.x = x;
    r.y = y;
    r.height = h;
    r.width = w;
    r.charWidth = cw;
    r.text = text;
    r.isUtf16 = utf16;
    return r;
}

// The order of the three calls matters: line numbers are given along the vertically sorted runs,
// and the horizontal sort works within those numbers. The argument is a copy, so each test keeps
// its own input.
std::vector<Recode> ordered(std::vector<Recode> r)
{
    txtArrange(r);
    GetLineOrder(r);
    Xarrange(r);
    return r;
}

TEST(ReadingOrder, SameLineUpToHalfTheFirstRunsHeight)
{
    // First run at y 100, height 20: the line's middle is 110.
    auto r = ordered({run(300, 110, 20, 10, 0, "B"), run(100, 100, 20, 10, 0, "A"),
                      run(50, 111, 20, 10, 0, "C")});
    ASSERT_EQ(3u, r.size());
    // Just the first character is compared, since Xarrange may have appended gap spaces to a run
    // that has a neighbour on its right.
    EXPECT_EQ("A", r[0].text.substr(0, 1));
    EXPECT_EQ(1, r[0].line);
    EXPECT_EQ("B", r[1].text.substr(0, 1));
    EXPECT_EQ(1, r[1].line);
    EXPECT_EQ("C", r[2].text);
    EXPECT_EQ(2, r[2].line);
}

TEST(ReadingOrder, SmallerXFirstWithinALine)
{
    // The left run lies 2 units lower, so the vertical sort alone would put it second. Both are in
    // one line, as 102 is within the middle of 110, and x then decides.
    auto r = ordered({run(400, 100, 20, 10, 0, "right"), run(100, 102, 20, 10, 0, "left")});
    EXPECT_EQ("left", r[0].text.substr(0, 4));
    EXPECT_EQ("right", r[1].text);
}

TEST(ReadingOrder, GapSpacesFollowTheRunsWidth)
{
    struct Case {
        int32_t secondX;
        int utf16;
        const char* appended;
        // The length is kept apart because the UTF-16 spaces hold zero bytes, at which a plain C
        // string would end.
        size_t n;
    } cases[] = {
        {400, 0, "  ", 2},               // 300 > 100 + 20: two 8-bit spaces
        {400, 1, "\x20\x00\x20\x00", 4}, // the same gap in a UTF-16 run
        {210, 0, "", 0},                 // 110 is not above 120: no spaces
        {220, 1, "", 0},                 // 120 is not above 120 either
    };
    for (const Case& c : cases) {
        // The gap is measured from left edge to left edge and must exceed width plus character
        // width, 100 + 20. A second run at 400 gives 300 and earns spaces; one at 220 gives
        // exactly 120 and does not.
        auto r = ordered({run(100, 100, 20, 100, 20, "a", c.utf16),
                          run(c.secondX, 100, 20, 10, 0, "b", c.utf16)});
        EXPECT_EQ(std::string("a") + std::string(c.appended, c.n), r[0].text) << c.secondX;
        EXPECT_EQ("b", r[1].text);
    }
}

TEST(ReadingOrder, ReferenceMovesToTheLowestRun)
{
    // Three lines; the second line's runs start a new reference each time
    // a run lies below the current middle.
    auto r = ordered({run(0, 0, 10, 1, 0, "a"), run(0, 20, 10, 1, 0, "b"),
                      run(5, 22, 10, 1, 0, "c"), run(0, 40, 10, 1, 0, "d")});
    EXPECT_EQ(1, r[0].line);
    EXPECT_EQ(2, r[1].line);
    EXPECT_EQ(2, r[2].line);
    EXPECT_EQ(3, r[3].line);
}

// ---- metafiles ---------------------------------------------------------------

void put32(std::string& s, uint32_t v)
{
    // Low byte first, as both metafile formats store numbers. The EMF signature 0x464D4520 thus
    // becomes a space followed by "EMF".
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
void put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

std::string emfHeader(uint32_t totalBytes)
{
    std::string h;
    put32(h, 1);
    put32(h, 108);
    // The bounds and frame rectangles, 16 bytes each, left at zero. They put the signature at
    // offset 40, where the format has it.
    for (int i = 0; i < 8; ++i)
        put32(h, 0);
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    put32(h, totalBytes);
    while (h.size() < 108)
        h.push_back(0);
    return h;
}

std::string emfFont(int32_t height, int32_t esc, int32_t orient)
{
    std::string r;
    put32(r, 82);
    // 12 bytes of record head and handle, then 92 bytes of font description. The tests add no
    // select record after it, so the reader must take the font over from this record alone.
    put32(r, 12 + 92);
    put32(r, 1);
    put32(r, static_cast<uint32_t>(height));
    put32(r, 0);
    put32(r, static_cast<uint32_t>(esc));
    put32(r, static_cast<uint32_t>(orient));
    while (r.size() < 104)
        r.push_back(0);
    return r;
}

std::string emfTextW(int32_t x, int32_t y, const std::u16string& text, int32_t l, int32_t t,
                     int32_t rr, int32_t b, uint32_t sizeOverride = 0)
{
    std::string r;
    // 76 bytes of fixed fields, then the text padded to a multiple of 4: "Hello" takes 10 bytes,
    // padded to 12, so the record is 88 bytes long.
    const uint32_t size = 76 + static_cast<uint32_t>((text.size() * 2 + 3) & ~size_t(3));
    put32(r, 84);
    put32(r, sizeOverride ? sizeOverride : size);
    put32(r, static_cast<uint32_t>(l));
    put32(r, static_cast<uint32_t>(t));
    put32(r, static_cast<uint32_t>(rr));
    put32(r, static_cast<uint32_t>(b));
    put32(r, 1);
    put32(r, 0x3F800000);
    put32(r, 0x3F800000);
    put32(r, static_cast<uint32_t>(x));
    put32(r, static_cast<uint32_t>(y));
    put32(r, static_cast<uint32_t>(text.size()));
    // Offset of the string from the start of the record: the text follows the fixed fields
    // directly. The zero written last before the text means that there is no advance array.
    put32(r, 76);
    put32(r, 0);
    for (int i = 0; i < 4; ++i)
        put32(r, 0);
    put32(r, 0);
    for (char16_t ch : text)
        put16(r, ch);
    while (r.size() < size)
        r.push_back(0);
    return r;
}

std::string emf(const std::vector<std::string>& records)
{
    std::string body;
    for (const auto& r : records)
        body += r;
    std::string eof;
    put32(eof, 14);
    put32(eof, 20);
    for (int i = 0; i < 3; ++i)
        put32(eof, 0);
    // The total in the header covers the header's 108 bytes, the records and the 20-byte end
    // record, so the size is consistent whatever records are given.
    return emfHeader(static_cast<uint32_t>(108 + body.size() + eof.size())) + body + eof;
}

RunList runsOf(const std::string& mf, int32_t x0 = 0, int32_t y0 = 0, int expect = 0)
{
    RunList list;
    // A non-fatal check, so the list is returned even when the status differs and the caller's own
    // checks still run.
    EXPECT_EQ(expect, GetMetafilesText(mf, 0, x0, y0, &list));
    return list;
}

TEST(Metafile, EmfTextRunHorizontal)
{
    RunList l = runsOf(emf({emfTextW(100, 50, u"Hello", 100, 50, 200, 70)}));
    ASSERT_EQ(1u, l.runs.size());
    const Recode& r = l.runs[0];
    EXPECT_EQ(100, r.x);
    EXPECT_EQ(50, r.y);
    EXPECT_EQ(10u, r.text.size());
    EXPECT_EQ(1, r.isUtf16);
    EXPECT_EQ(100, r.width);
    EXPECT_EQ(20, r.height);
    // The length is in bytes, not characters: 100 / 10 = 10, although five characters share the
    // width of 100.
    EXPECT_EQ(10u, r.charWidth); // width / length
    EXPECT_EQ(0, l.direction);
}

TEST(Metafile, EmfObjectPositionIsScaled)
{
    // 21000 units of the page are 4961 of the metafile.
    RunList l = runsOf(emf({emfTextW(0, 0, u"a", 0, 0, 10, 10)}), 21000, 42000);
    ASSERT_EQ(1u, l.runs.size());
    // The text itself stands at 0, 0, so these numbers are the scaled object position alone: 21000
    // gives 4961, and twice that gives 9922.
    EXPECT_EQ(4961, l.runs[0].x);
    EXPECT_EQ(9922, l.runs[0].y);
}

// The bounds are 40 wide and 20 high in all cases. A quarter turn takes the run's width from the
// height, 20, while the nearly level 3595 keeps 40.
TEST(Metafile, EmfEscapements)
{
    struct Case {
        int32_t esc, orient;
        int32_t x, y;
        int16_t width;
    } cases[] = {
        {2705, 0, 50, -100, 20}, // snapped to 2700, then turned over: sin 1, cos 0
        {0, 2700, -50, 100, 20}, // the orientation alone: sin -1, cos 0
        {3595, 0, -99, -50, 40}, // not snapped; beyond 180 degrees the signs change
        {-900, 0, 50, -100, 20}, // |e| mod 3600 = 900: sin 1, cos 0
    };
    for (const Case& c : cases) {
        RunList l = runsOf(
            emf({emfFont(-30, c.esc, c.orient), emfTextW(100, 50, u"ab", 100, 50, 140, 70)}));
        ASSERT_EQ(1u, l.runs.size()) << c.esc;
        EXPECT_EQ(2, l.direction) << c.esc;
        EXPECT_EQ(c.x, l.runs[0].x) << c.esc;
        // For 3595 the rotation gives about 99.56 and 50.87. Cutting the fractions and changing
        // the signs yields -99 and -50, so rounding instead would break this case.
        EXPECT_EQ(c.y, l.runs[0].y) << c.esc;
        EXPECT_EQ(30, l.runs[0].height) << c.esc;
        EXPECT_EQ(c.width, l.runs[0].width) << c.esc;
        // Two UTF-16 characters are 4 bytes: 20 / 4 = 5 and 40 / 4 = 10.
        EXPECT_EQ(static_cast<uint32_t>(c.width) / 4, l.runs[0].charWidth) << c.esc;
    }
}

TEST(Metafile, EmfRecordBelowItsHeaderEndsTheWalk)
{
    std::string bad;
    put32(bad, 70);
    put32(bad, 4); // nSize below 8 would never move on
    RunList l =
        runsOf(emf({emfTextW(1, 1, u"a", 0, 0, 1, 1), bad, emfTextW(2, 2, u"b", 0, 0, 1, 1)}));
    // A bad record ends the walk without failing it: the status is still 0, the run before it is
    // kept and "b" behind it is not reached.
    ASSERT_EQ(1u, l.runs.size());
    EXPECT_EQ(std::string("a\0", 2), l.runs[0].text);
}

TEST(Metafile, EmfTextPastItsRecordIsNotRead)
{
    // nChars claims more than the record holds.
    std::string rec = emfTextW(1, 1, u"abcd", 0, 0, 1, 1);
    // Byte 44 is the low byte of the character count, so the record now claims 100 characters, or
    // 200 bytes. It has 84 - 76 = 8 bytes of text, and the run is cut to those.
    rec[44] = 100;
    RunList l = runsOf(emf({rec}));
    ASSERT_EQ(1u, l.runs.size());
    EXPECT_EQ(8u, l.runs[0].text.size());
}

std::string wmfRecord(uint16_t fn, const std::string& params)
{
    std::string r;
    // WMF sizes count 16-bit words and include the 3 words of size and function number, so 4 bytes
    // of parameters give 5. The parameters must have an even length, or the division would lose a
    // byte.
    put32(r, static_cast<uint32_t>(3 + params.size() / 2));
    put16(r, fn);
    return r + params;
}

std::string wmf(const std::vector<std::string>& records)
{
    std::string body;
    for (const auto& r : records)
        body += r;
    // A record with function 0 and no parameters ends the metafile.
    body += wmfRecord(0, "");
    std::string h;
    put16(h, 1);
    put16(h, 9);
    put16(h, 0x300);
    put32(h, static_cast<uint32_t>((18 + body.size()) / 2));
    put16(h, 0);
    put32(h, 0);
    put16(h, 0);
    return h + body;
}

std::string wmfFont(int16_t height, int16_t width, int16_t esc)
{
    std::string p;
    // The cast keeps the two's complement bits, so a negative height or angle is stored as the
    // format expects.
    put16(p, static_cast<uint16_t>(height));
    put16(p, static_cast<uint16_t>(width));
    put16(p, static_cast<uint16_t>(esc));
    put16(p, 0);
    p += std::string(10, '\0');
    return wmfRecord(0x02FB, p);
}

std::string wmfText(int16_t x, int16_t y, const std::string& text, std::vector<int16_t> adv)
{
    std::string p;
    // y is stored before x, the reverse of this helper's arguments. The zero after the length is
    // the option word, so no rectangle stands between it and the text.
    put16(p, static_cast<uint16_t>(y));
    put16(p, static_cast<uint16_t>(x));
    put16(p, static_cast<uint16_t>(text.size()));
    put16(p, 0);
    p += text;
    // The advances must start on a word boundary. "a" needs a padding byte here, "ab" does not.
    if (p.size() % 2)
        p.push_back(0);
    for (int16_t a : adv)
        put16(p, static_cast<uint16_t>(a));
    return wmfRecord(0x0A32, p);
}

TEST(Metafile, WmfTextBeforeTheEscapeIsScaledByEight)
{
    RunList l = runsOf(wmf({wmfFont(-10, 5, 0), wmfText(10, 20, "ab", {6, 7})}));
    ASSERT_EQ(1u, l.runs.size());
    EXPECT_EQ(80, l.runs[0].x);
    EXPECT_EQ(160, l.runs[0].y);
    EXPECT_EQ(80, l.runs[0].height);
    EXPECT_EQ(0, l.runs[0].isUtf16);
    EXPECT_EQ("ab", l.runs[0].text);
    // 6 + 7: the advances are summed without the factor of 8 that position and height receive.
    EXPECT_EQ(13, l.runs[0].width);
}

TEST(Metafile, WmfAfterTheEscapeAndWithoutAFont)
{
    std::string esc = wmfRecord(0x0626, std::string(4, '\0'));
    // The escape record comes first, so the position stays 10, 20 and is not multiplied by 8. The
    // width is again the plain sum, 30 + 50 + 40.
    RunList l = runsOf(wmf({esc, wmfText(10, 20, "abc", {30, 50, 40})}));
    ASSERT_EQ(1u, l.runs.size());
    EXPECT_EQ(10, l.runs[0].x);
    EXPECT_EQ(20, l.runs[0].y);
    EXPECT_EQ(80, l.runs[0].height); // no font record: 80
    EXPECT_EQ(120, l.runs[0].width);
    EXPECT_EQ(0u, l.runs[0].charWidth); // no advance above the reference width 80
}

TEST(Metafile, WmfNegativeEscapementTurnsTheText)
{
    // -900 becomes 2700 here. The EMF reader takes the absolute value instead and gets 900
    // (EmfEscapements), so the two must not share one rule for negative angles.
    RunList l = runsOf(wmf({wmfRecord(0x0626, std::string(4, '\0')), wmfFont(-10, 0, -900),
                            wmfText(10, 20, "a", {5})}));
    ASSERT_EQ(1u, l.runs.size());
    EXPECT_EQ(2, l.direction);
    // 2700: sin -1, cos 0, turned over beyond 180 degrees: X' = Y, Y' = -X.
    EXPECT_EQ(20, l.runs[0].x);
    EXPECT_EQ(-10, l.runs[0].y);
}

TEST(Metafile, PlaceableWmfAndTextOutGiveNoText)
{
    std::string placeable =
        std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0') + wmf({wmfText(1, 1, "a", {5})});
    // The 22 bytes in front hide the WMF header, so the call answers 1.
    RunList l = runsOf(placeable, 0, 0, 1);
    EXPECT_TRUE(l.runs.empty());
    std::string textout;
    put16(textout, 1);
    textout += "ab";
    put16(textout, 0);
    put16(textout, 0);
    // This metafile is well formed and the call answers 0; text in a record of this kind simply
    // yields no run.
    l = runsOf(wmf({wmfRecord(0x0521, textout)}));
    EXPECT_TRUE(l.runs.empty());
}

TEST(Metafile, WmfRecordBelowItsHeaderEndsTheWalk)
{
    std::string bad;
    // Two words is less than the three a record head takes. The walk ends there with status 0 and
    // the first run kept.
    put32(bad, 2);
    put16(bad, 0x0A32);
    RunList l = runsOf(wmf({wmfText(1, 1, "a", {5}), bad, wmfText(2, 2, "b", {5})}));
    ASSERT_EQ(1u, l.runs.size());
}

TEST(Metafile, DamagedHeadersFail)
{
    RunList l;
    // In turn: too short for a header, no known signature, no list to fill, and a version other
    // than the 0x300 that wmf() writes. All answer 1.
    EXPECT_EQ(1, GetMetafilesText(std::string(10, '\0'), 0, 0, 0, &l));
    EXPECT_EQ(1, GetMetafilesText(std::string(200, '\x11'), 0, 0, 0, &l));
    EXPECT_EQ(1, GetMetafilesText(emf({}), 0, 0, 0, nullptr));
    std::string v = wmf({});
    v[4] = 0x02; // version 0x302
    EXPECT_EQ(1, GetMetafilesText(v, 0, 0, 0, &l));
}

} // namespace
