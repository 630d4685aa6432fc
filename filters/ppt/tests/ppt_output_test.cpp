// The text writer: layout characters of the document's text, line ends of
// the caller's kind with their optional NUL, the output character set, and
// the output limit.
#include "ppt_test_support.h"

#include <gtest/gtest.h>

using namespace ppttest;

namespace {

// Text with '|' standing for a zero byte.
std::string nul(std::string s)
{
    for (char& c : s)
        if (c == '|')
            c = '\0';
    return s;
}

struct WriterCase {
    const char* label;
    int page; // slide of writer.ppt
    const char* text;
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.label;
}

// Slide 7 is not in this table; the charset and limit tests below read it.
const WriterCase kWriter[] = {
    {"carriage_return_ends_a_line", 1, "A\nB\n"},
    {"line_feed_is_dropped", 2, "AB\n"},
    {"geta_mark_is_a_space", 3, "x y\n"},
    {"no_break_space_is_dropped", 4, "xy\n"},
    {"vertical_tab_ends_a_line", 5, "A\nB\n"},
    {"eight_bit_text_is_latin1", 6, "caf\xC3\xA9\n"},
    {"control_codes_but_tab_are_dropped", 8, "tab\there ctl\n"},
};

class PptWriter : public ::testing::TestWithParam<WriterCase>
{};

TEST_P(PptWriter, SlideText)
{
    const WriterCase& c = GetParam();
    int page = c.page;
    Extracted r = extractPage(fixture("writer.ppt"), &page, textInfo());
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(c.text), r.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rules, PptWriter, ::testing::ValuesIn(kWriter),
                         [](const ::testing::TestParamInfo<WriterCase>& i) {
                             return std::string(i.param.label);
                         });

TEST(PptLineEnds, NulBeforeEachLineEnd)
{
    int page = 1;
    Extracted utf8 = extractPage(fixture("writer.ppt"), &page, textInfo("UTF-8", 0x4000000));
    // The mark stands in a literal of its own because "A" is a hex digit and would be taken into
    // the escape \xBF.
    EXPECT_EQ(nul("\xEF\xBB\xBF"
                  "A|\r\nB|\r\n"),
              utf8.bytes);
    page = 1;
    // After the mark, "A" is 00 41, the NUL is one 00, then come 00 0D and 00 0A. The characters
    // behind the first NUL therefore start at odd offsets until the second NUL shifts them back.
    Extracted utf16 = extractPage(fixture("writer.ppt"), &page, [] {
        TEXTINFO_V5 ti = textInfo("UTF-16", 0x4000000);
        ti.bBigEndian = 1;
        return ti;
    }());
    // a single zero byte, also in UTF-16 output
    EXPECT_EQ(nul("\xFE\xFF|A||\r|\n|B||\r|\n"), utf16.bytes);
}

TEST(PptLineEnds, NulOf0x8000000SparesHeaderAndFooterLines)
{
    int page = 1;
    Extracted r = extractPage(fixture("deck.ppt"), &page, textInfo("UTF-8", 0x8000000));
    EXPECT_EQ(nul("\xEF\xBB\xBF"
                  "Master box text|\r\nFooter words\r\nFirst slide title|\r\n"
                  "Body line one|\r\n"),
              r.bytes);
}

TEST(PptLineEnds, KindFromTheOptionWord)
{
    // 0x10 and 0x40 together: the first of the five bits, kind 2 (CR)
    int page = 1;
    Extracted r = extractPage(fixture("writer.ppt"), &page, textInfo("UTF-8", 0x10 | 0x40));
    EXPECT_EQ("\xEF\xBB\xBF"
              "A\rB\r",
              r.bytes);
}

TEST(PptCharset, OutputSetsWithoutAMark)
{
    int page = 7;
    Extracted latin1 = extractPage(fixture("writer.ppt"), &page, textInfo("ISO-8859-1"));
    // Three characters at one byte each and CR LF make 5 bytes, with no mark in front.
    EXPECT_EQ("\xE9\xE9\xE9\r\n", latin1.bytes);
    page = 3;
    Extracted sjis = extractPage(fixture("writer.ppt"), &page, textInfo("WINDOWS31J"));
    EXPECT_EQ("x y\r\n", sjis.bytes);
}

TEST(PptLimit, CutBeforeAMultibyteCharacter)
{
    // page 7 is U+00E9 three times: mark (3 bytes), then 2 bytes each
    for (int64_t size : {6, 5}) {
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
        ti.Size = size;
        int page = 7;
        Extracted r = extractPage(fixture("writer.ppt"), &page, ti);
        EXPECT_EQ(QF_ERR_LIMIT, r.status) << size;
        // The mark and one character take 5 bytes and a second character would need 7. With 6 the
        // spare byte stays unused; 5 is met exactly, so both sizes give the same bytes.
        EXPECT_EQ("\xEF\xBB\xBF\xC3\xA9", r.bytes) << size;
    }
}

TEST(PptLimit, ZeroIsAnEmptyOutputAnd4GiBIsNoLimit)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 0;
    Extracted zero = extract(fixture("deck.ppt"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, zero.status);
    // Unlike the failures that leave no file, a reached limit keeps the output; here it lacks even
    // the mark.
    EXPECT_TRUE(zero.exists);
    EXPECT_EQ("", zero.bytes);

    // The cast comes before the shift, as a 32-bit int cannot be shifted by 32. The low 32 bits
    // are zero, so a size narrowed to them would act like the case above.
    ti.Size = int64_t(1) << 32;
    Extracted big = extract(fixture("deck.ppt"), ti);
    EXPECT_EQ(QF_OK, big.status);
    EXPECT_EQ(extractFixture("deck.ppt").bytes, big.bytes);
}

TEST(PptLimit, StreamOutputIsCutToo)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // The mark's 3 bytes and the 7 of "Master " with its space make 10.
    ti.Size = 10;
    Extracted r = extractStream(fixture("deck.ppt"), ti);
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_EQ("\xEF\xBB\xBF"
              "Master ",
              r.bytes);
}

} // namespace
