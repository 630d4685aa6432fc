// The text-code steps of one string, as a table of input and output, and
// the multibyte escapes with their conversion.
#include "dwg_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyrdwg;

namespace {

std::vector<uint8_t> utf16le(const std::u16string& s)
{
    std::vector<uint8_t> b;
    for (char16_t c : s) {
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

std::u16string fromBytes(const std::vector<uint8_t>& b, uint32_t len)
{
    std::u16string s;
    for (uint32_t p = 0; p + 1 < len; p += 2)
        s.push_back(static_cast<char16_t>(b[p] | (b[p + 1] << 8)));
    return s;
}

// A call context as the entries set it up, for the steps that convert.
struct Context {
    TEXTINFO_V5 ti{};
    DwgContext ctx;
    Context()
    {
        std::strcpy(ti.GroupName, "UTF-8");
        Initial3(&ctx, &ti, nullptr);
    }
};

std::u16string clean(int kind, const std::u16string& in, int* status = nullptr)
{
    Context c;
    c.ctx.TextKind = kind;
    std::vector<uint8_t> s = utf16le(in);
    uint32_t len = static_cast<uint32_t>(2 * in.size());
    const int st = CleanText(&c.ctx, s, &len);
    if (status)
        *status = st;
    EXPECT_EQ(c.ctx.GdtFlag, 0);
    return fromBytes(s, len);
}

} // namespace

// The three steps one by one, each on what it alone changes: codes with
// arguments and '%%' codes; GDT symbol letters; paragraph breaks and the
// codes still left, then brace pairs.
TEST(DwgCodes, StepsOneByOne)
{
    struct Case {
        int step; // 0 RemoveAttrib, 1 SearchEnter, 2 SCodeChg
        int kind;
        std::u16string in, want;
    } cases[] = {
        {0, kKindMText, u"\\A1;ab\\Pcd %%d", u"ab\\Pcd \u00B0"},
        {1, kKindTolerance, u"a\\Fgdt;lb", u"a\uFF2Cb"},
        {2, kKindMText, u"ab\\Pcd", u"ab\r\ncd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Context x;
        x.ctx.TextKind = c.kind;
        std::vector<uint8_t> s = utf16le(c.in);
        uint32_t len = static_cast<uint32_t>(2 * c.in.size());
        int st = 0;
        if (c.step == 0)
            st = RemoveAttrib(s, &len, &x.ctx);
        else if (c.step == 1)
            st = SearchEnter(s, &len);
        else
            st = SCodeChg(s, &len);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(fromBytes(s, len), c.want);
    }
}

TEST(DwgCodes, Table)
{
    const int M = kKindMText, T = kKindText, L = kKindTolerance, O = kKindOther;
    struct Case {
        int kind;
        std::u16string in, want;
    } cases[] = {
        {M, u"\\A1;\\C2;Text\\P2nd", u"Text\r\n2nd"},
        {M, u"{\\H0.7x;abc}", u"abc"},
        {L, u"{\\H0.7x;abc}", u"abc"},
        {T, u"{\\H0.7x;abc}", u"abc"},
        {O, u"{\\H0.7x;abc}", u"abc"},
        {O, u"ab\\fArial|b0 cd", u"ab"},
        // stacked text
        {M, u"\\S1/2;", u"1/2"},
        {M, u"\\S1#2;", u"1/2"},
        {M, u"\\S 1^ 2;", u"12"},
        {M, u"\\S1 ^2;", u"1 2"},
        {M, u"\\S1^2^3;", u"12^3"},
        {M, u"\\S^2;", u"^2"},
        {M, u"\\S1/2", u"1/2"},
        {O, u"ab\\", u"ab\\"},
        // percent codes
        {T, u"%%c25",
         u"\u03C6"
         u"25"},
        {T, u"%%d", u"\u00B0"},
        {T, u"%%%", u"%"},
        {T, u"%%u", u""},
        {T, u"%%o", u""},
        {T, u"%%065", u"A"},
        {T, u"%%0", u""},
        {T, u"%%5", u"?"},
        {T, u"%%200", u"?"},
        {O, u"%%065", u"%%065"},
        {L, u"%%v", u""},
        {M, u"%%v", u""},
        {T, u"%%v", u"v"},
        {T, u"ab%%", u"ab"},
        {T, u"%%99", u"c"},
        {T, u"%%99z", u"cz"},
        {T, u"%%123456", u"{456"},
        {M, u"\\%%p", u"\u00B1"},
        // braces of attribute strings: the scan goes on after the old '}'
        {O, u"a{b}c{d}e", u"abc{d}e"},
        {O, u"{a}{b}", u"a{b}"},
        {O, u"{\\L\\lZ}w", u"Zw"},
        // escapes
        {O, u"\\U+00B0", u"\u00B0"},
        {O, u"\\U+zz", u"\\U+zz"},
        {O, u"a\\U+0000b", u"a"},
        {L, u"{\\Fgdt;n}", u"\u03C6"},
        {L, u"{\\Fgdt;n}0.5",
         u"\u03C6"
         u"0.5"},
        {L, u"\\Fgdt;j", u"\u3013"},
        {O, u"a\\\\Pb", u"a\r\nb"},
        {O, u"\\~x\\Ly", u" xy"},
        {M, u"OPEN\\~SOURCE\\~RELEASE", u"OPEN SOURCE RELEASE"},
        {M, u"\u041F\u043E\u0434\u043F.\\~\u0438\\~\u0434\u0430\u0442\u0430",
         u"\u041F\u043E\u0434\u043F. \u0438 \u0434\u0430\u0442\u0430"},
        {O, u"\\Q15;", u"15;"},
        {O, u"\\^x", u"\\^x"},
        {O, u"\\Xy", u"Xy"},
        {M, u"", u""},
        // multibyte escapes (their backslash goes in the first step)
        {T, u"\\M+18342", u"\u30A3"},
        {T, u"x\\M+10041y", u"xAy"},
        {T, u"x\\M+10000y", u"xy"},
        {T, u"\\M+68342", u"M+68342"},
        {T, u"\\M+1834a", u"M+1834a"},
        {T, u"\\M+183", u"M+183"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        int st = -1;
        EXPECT_EQ(clean(c.kind, c.in, &st), c.want);
        EXPECT_EQ(st, QF_OK);
    }
}

TEST(DwgCodes, Str2i)
{
    const uint16_t hex[] = {'1', 'f', 'G', '2'};
    EXPECT_EQ(str2i(hex, 4, 16), 0x1F);
    const uint16_t bin[] = {'1', '0', '2'};
    EXPECT_EQ(str2i(bin, 3, 2), 2);
    const uint16_t dec[] = {'x', '1'};
    EXPECT_EQ(str2i(dec, 2, 10), 0);
}

TEST(DwgConv, ConversionAndTheFirstFlag)
{
    Context c;
    DwgContext* ctx = &c.ctx;
    // A one-unit CJK text to UTF-8 gets the mark on the first conversion.
    ctx->ConvIn = {0x42, 0x30};
    ctx->ConvInLen = 2;
    ASSERT_EQ(CodeConv(ctx, 0, 1, 0), QF_OK);
    EXPECT_EQ(std::string(ctx->ConvOut.begin(), ctx->ConvOut.begin() + ctx->ConvOutLen),
              "\xEF\xBB\xBF\xE3\x81\x82");
    EXPECT_TRUE(ctx->Flags & kFlagOutputStarted);
    ASSERT_EQ(CodeConv(ctx, 0, 1, 0), QF_OK);
    EXPECT_EQ(std::string(ctx->ConvOut.begin(), ctx->ConvOut.begin() + ctx->ConvOutLen),
              "\xE3\x81\x82");
    // A text that converts to nothing gives the flag back to the next one.
    ctx->Flags &= ~kFlagOutputStarted;
    ctx->ConvInLen = 0;
    ASSERT_EQ(CodeConv(ctx, 0, 1, 0), QF_OK);
    EXPECT_EQ(ctx->ConvOutLen, 0u);
    EXPECT_FALSE(ctx->Flags & kFlagOutputStarted);
    ctx->ConvInLen = 2;
    ASSERT_EQ(CodeConv(ctx, 0, 1, 0), QF_OK);
    EXPECT_EQ(ctx->ConvOutLen, 6u);
    // The no-mark flag leaves the flag alone.
    ctx->Flags &= ~kFlagOutputStarted;
    ASSERT_EQ(CodeConv(ctx, 0, 1, 1), QF_OK);
    EXPECT_EQ(ctx->ConvOutLen, 3u);
    EXPECT_FALSE(ctx->Flags & kFlagOutputStarted);
}

TEST(DwgConv, UnknownOutputSetFailsTheCall)
{
    TEXTINFO_V5 ti{};
    std::strcpy(ti.GroupName, "NO-SUCH-SET");
    DwgContext ctx;
    Initial3(&ctx, &ti, nullptr);
    ctx.ConvIn = {0x41, 0x00};
    ctx.ConvInLen = 2;
    EXPECT_EQ(CodeConv(&ctx, 0, 1, 0), QF_ERR_IO);
}
