// The line and group readers and the section state machine, over every
// build through the text pass.
#include "dxf_test_support.h"

#include <gtest/gtest.h>

using namespace dxftest;

namespace {

TEXTINFO_V5 utf8()
{
    return qftest::textInfo("UTF-8");
}

// Tests that depend on a character set pass their own language: in the code-page builds 3000 reads
// as GBK and 2000 as Shift_JIS.
VYR_DOCINFO doc(int16_t lang = 1000, uint16_t format = 18008)
{
    return qftest::docInfo(lang, format);
}

// Holds no state; the parameter is the build, so each TEST_P below runs once for every ASCII
// build.
class EveryAsciiBuild : public ::testing::TestWithParam<Build>
{};

TEST_P(EveryAsciiBuild, LineEndsOfEveryKindPairTheLines)
{
    const Pairs p = entities(textEntity("Hello", 0, 0));
    for (const char* eol : {"\r\n", "\n"}) {
        Result r = extract(GetParam(), ascii(p, eol), utf8(), doc());
        EXPECT_EQ(r.status, 0) << eol[0];
        EXPECT_EQ(r.text, "Hello");
    }
}

TEST_P(EveryAsciiBuild, ALastLineWithoutLineEndKeepsItsLastByte)
{
    std::string bytes = ascii(entities(textEntity("Hello", 0, 0)));
    bytes.resize(bytes.size() - 2); // "EOF" without its line end
    Result r = extract(GetParam(), bytes, utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Hello");
    // The text itself as the unterminated last line.
    std::string cut =
        ascii({{0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {100, "AcDbText"}, {1, "Tail"}});
    // This drops the CR LF after "Tail". The drawing then has neither ENDSEC nor EOF, and the open
    // entity must still be written with status 0.
    cut.resize(cut.size() - 2);
    r = extract(GetParam(), cut, utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Tail");
}

TEST_P(EveryAsciiBuild, LongLinesAreCutTo1024Bytes)
{
    // The rest of the long line has to be skipped, not returned as further lines, or codes and
    // values would no longer pair up for the ENDSEC and EOF that follow.
    Result r = extract(GetParam(), ascii(entities(textEntity(std::string(5000, 'a'), 0, 0))),
                       utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, std::string(1024, 'a'));
}

TEST_P(EveryAsciiBuild, GroupCodeRange)
{
    Pairs p = entities(textEntity("x", 0, 0));
    // 1072 is one above the highest code accepted. The pair stands before a good drawing, so the
    // status shows that the whole run is given up and no output file is left.
    std::string bad = " 1072\r\nvalue\r\n" + ascii(p);
    Result r = extract(GetParam(), bad, utf8(), doc());
    EXPECT_EQ(r.status, QF_ERR_FORMAT);
    EXPECT_FALSE(r.exists);
    // Negative codes and 1071 itself are within the range: both pairs are passed over and the
    // drawing behind them is read.
    std::string neg = " -4\r\nvalue\r\n1071\r\nv\r\n" + ascii(p);
    r = extract(GetParam(), neg, utf8(), doc());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "x");
}

TEST_P(EveryAsciiBuild, CarriageReturnAloneIsDropped)
{
    Result r = extract(GetParam(), ascii(entities(textEntity("A\rB", 0, 0))), utf8(), doc());
    EXPECT_EQ(r.text, "AB");
}

TEST_P(EveryAsciiBuild, SectionNameWithoutSectionIsIgnored)
{
    // The name counts only after a "0 SECTION" pair. Without one, the complete TEXT entity that
    // follows is not collected, which gives the no-text status.
    Pairs p{{2, "ENTITIES"}};
    Pairs t = textEntity("x", 0, 0);
    p.insert(p.end(), t.begin(), t.end());
    p.push_back({0, "EOF"});
    Result r = extract(GetParam(), ascii(p), utf8(), doc());
    EXPECT_EQ(r.status, QF_ERR_NO_TEXT);
    EXPECT_FALSE(r.exists);
}

TEST_P(EveryAsciiBuild, EmptyInputGives3003)
{
    Result r = extract(GetParam(), "", utf8(), doc());
    EXPECT_EQ(r.status, QF_ERR_NO_TEXT);
    EXPECT_FALSE(r.exists);
    r = extractStream(GetParam(), "", utf8(), doc());
    EXPECT_EQ(r.status, QF_ERR_NO_TEXT);
}

// Adding 7 skips as many characters as "libvyr_" has. What remains must differ between builds and
// hold only letters, digits and underscores, since gtest uses it as the test's name.
INSTANTIATE_TEST_SUITE_P(Dxf, EveryAsciiBuild, ::testing::ValuesIn(kAllAscii),
                         [](const auto& info) { return std::string(nameOf(info.param) + 7); });

TEST(DxfReader, HighByteBeforeCarriageReturnInDoubleByteSets)
{
    // 0xB0 and CR are one GBK character in the code-page builds: the
    // carriage return stays in the line. Shift_JIS has no such pair.
    qftest::TempDir dir;
    // The GBK reading takes B0 0D as one character, and the LF behind it still ends the line, so
    // the row count is 1 in both languages.
    const std::string in = dir.write("in.dxf", std::string("a\xB0\r\nb\r\n"));
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    for (Build b : {Build::Dxf2k, Build::Dxf14}) {
        for (int16_t lang : {3000, 2000}) {
            vyrdxf::DxfContext c;
            VYR_DOCINFO di = doc(lang, 0);
            vyrdxf::SetUpContext(&c, vyrdxf::traitsOf(b), &ti, &di);
            // ReadContent reads from the context's In handle, which this test opens after
            // SetUpContext and closes itself.
            c.In = VYR_FileOpen(in.c_str(), "rb");
            ASSERT_EQ(vyrdxf::ReadContent(&c), 1);
            EXPECT_EQ(c.Line, lang == 3000 ? std::string("a\xB0\r") : std::string("a\xB0"));
            EXPECT_EQ(c.RowNo, 1);
            VYR_FileClose(c.In);
        }
    }
}

TEST(DxfReader, CodeOfLineIsTheExactDecimalText)
{
    // Leading blanks are the only padding accepted; a trailing blank, a leading zero, a tab or a
    // minus sign gives -1. The parsed number still reaches v, as the 10 and the -4 show, so a
    // caller can tell what number stood in a refused line.
    long long v = 0;
    EXPECT_EQ(vyrdxf::CodeOfLine("  0", &v), 0);
    EXPECT_EQ(vyrdxf::CodeOfLine("100", &v), 100);
    EXPECT_EQ(vyrdxf::CodeOfLine("0 ", &v), -1);
    EXPECT_EQ(vyrdxf::CodeOfLine("010", &v), -1);
    EXPECT_EQ(vyrdxf::CodeOfLine("\t10", &v), -1);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(vyrdxf::CodeOfLine(" -4", &v), -1);
    EXPECT_EQ(v, -4);
}

TEST(DxfReader, WalkLimitEndsLongFiles)
{
    // 0x41000 is 266,240 comment pairs, or 532,480 lines, enough to pass the limit that
    // QF_OPT_WALK_LIMIT switches on. Running into it is an error that leaves no output file, not a
    // shortened text.
    Pairs body;
    for (int i = 0; i < 0x41000; ++i)
        body.push_back({999, "c"});
    std::string bytes = ascii(entities(body));
    Result r = extract(Build::Dxf2k, bytes, qftest::textInfo("UTF-8", QF_OPT_WALK_LIMIT), doc());
    EXPECT_EQ(r.status, QF_ERR_WALK_LIMIT);
    EXPECT_FALSE(r.exists);
}

} // namespace
