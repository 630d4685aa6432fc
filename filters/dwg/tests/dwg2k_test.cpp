// The R2000/R2004 plug-in through its exported entries, on the AC1015 and
// AC1018 drawings that fixtures/gen_dwg2k.py writes.
#include "dwg_test_support.h"

#include <gtest/gtest.h>

#include "vyr_comm.h"

#include <cstring>
#include <sstream>
#include <string>

extern "C" {
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
}

namespace {

using namespace dwgtest;

// A conversion with the given LangCode (the document's code page).
Extracted extractLang(const std::string& src, TEXTINFO_V5 ti, int16_t lang)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.LangCode = lang;
    const int st = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

// The texts, each followed by the separator '|'.
std::string crlf(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines)
        s += std::string(l) + "|";
    return s;
}

// Output set and options, with '|' behind each text.
TEXTINFO_V5 sep(const char* set = "UTF-8", uint32_t option = 0)
{
    TEXTINFO_V5 ti = textInfo(set, option | QF_OPT_CSV_CHAR);
    ti.Csv_c = '|';
    return ti;
}

TEST(Dwg2kStructure, Ac1015LocatorsByPositionAndObjectsWithAGap)
{
    // The locator records carry the numbers 2, 0, 1, 3; one object is
    // followed by filler bytes.
    const Extracted e = extract(fixture("r2000_basic.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("first line|same line|lower|caf\xC3\xA9 \xC2\xB0|"));
}

TEST(Dwg2kStructure, SignaturesOtherThanAc1015AndAc1018AreRefused)
{
    const TEXTINFO_V5 ti = sep();
    std::string file = readFile(fixture("r2000_basic.dwg"));
    file[6] = 1; // "AC1015" followed by a non-zero byte
    Extracted e = extractBytes(file, ti);
    EXPECT_EQ(e.status, -1);
    EXPECT_FALSE(e.exists);
    // An R2007 drawing: refused here, read by the R2007/R2010 plug-in.
    e = extract(fixture("lines.dwg"), ti);
    EXPECT_EQ(e.status, -1);
    EXPECT_FALSE(e.exists);
    e = extractBytes(std::string("AC1014\0", 7) + std::string(200, '\0'), ti);
    EXPECT_EQ(e.status, -1);
    e = extractBytes(std::string("AC10", 4), ti);
    EXPECT_EQ(e.status, QF_ERR_READ);
}

TEST(Dwg2kStructure, Ac1018WithoutAuxHeaderAndEmptyAc1015Map)
{
    Extracted e = extract(fixture("r2004_noaux.dwg"), sep());
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("no aux header|"));
    // A map whose first section has size 2: no objects, no text.
    e = extract(fixture("r2000_emptymap.dwg"), sep());
    EXPECT_EQ(e.status, QF_ERR_NO_TEXT);
    EXPECT_FALSE(e.exists);
}

// Sections that list their one page 9,000 times more and claim the room
// (close to 256 MB each): the page is read once and its text written.
TEST(Dwg2kStructure, Ac1018SectionsClaimingMoreThanTheirPages)
{
    const Extracted e = extract(fixture("r2004_amplify.dwg"), sep());
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("kept|"));
}

TEST(Dwg2kObjects, Ole2FrameClassInAnyCase)
{
    const std::string src = fixture("r2000_oleclass.dwg");
    Extracted e = extract(src, sep("UTF-8", QF_OPT_EMBED | QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(e.status, QF_CHILD_LIMIT);
    EXPECT_FALSE(e.exists);
    e = extract(src, sep("UTF-8", QF_OPT_EMBED));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("with classes|"));
    // Without 0x1000 the class section is not read: a damaged size does
    // not matter; with it, a size below the section's frame is refused.
    std::string file = readFile(src);
    file[25 + 9 + 5] = 10;
    file[25 + 9 + 6] = file[25 + 9 + 7] = file[25 + 9 + 8] = 0;
    e = extractBytes(file, sep("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(e.status, 0);
    e = extractBytes(file, sep("UTF-8", QF_OPT_EMBED));
    EXPECT_EQ(e.status, QF_ERR_FORMAT);
}

TEST(Dwg2kObjects, Ac1018ObjectWithTwoWordSize)
{
    const Extracted e = extract(fixture("r2004_big.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8(std::string(33000, 'B') + "|after|"));
}

TEST(Dwg2kObjects, EmbeddedObjectsOfBothVersions)
{
    for (const char* name : {"r2004_ole.dwg", "r2000_ole.dwg"}) {
        SCOPED_TRACE(name);
        const std::string src = fixture(name);
        Extracted e = extract(src, sep("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE));
        ASSERT_EQ(e.status, 0);
        EXPECT_NE(e.bytes.find("Embedded words"), std::string::npos);
        EXPECT_NE(e.bytes.find("after object"), std::string::npos);
        EXPECT_LT(e.bytes.find("Embedded words"), e.bytes.find("after object"));
        e = extract(src, sep("UTF-8", QF_OPT_REFUSE_EMBED));
        EXPECT_EQ(e.status, QF_CHILD_LIMIT);
        e = extract(src, sep());
        EXPECT_EQ(e.bytes, bom8("after object|"));
    }
}

TEST(Dwg2kCollection, BlocksInsertsDimensionsOfBothVersions)
{
    // The block's texts stand at each insert; the insert's own attribute
    // at its own insertion point; the dimension's text at its midpoint;
    // the paper-space text where it stands.
    for (const char* name : {"r2000_blocks.dwg", "r2004_blocks.dwg"}) {
        SCOPED_TRACE(name);
        const Extracted e = extract(fixture(name), sep());
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(e.bytes, bom8(crlf({"paper text", "42.5", "value one", "inside", "note", "inside",
                                      "note"})));
    }
}

TEST(Dwg2kCollection, DimensionBlockThatIsTheFirstBlockRecord)
{
    const Extracted e = extract(fixture("r2000_dimfirst.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("12.5|below|"));
}

TEST(Dwg2kCollection, OrderOfTenAndElevenEntries)
{
    // Higher y first; at equal y a lower x first, however small the step.
    Extracted e = extract(fixture("r2004_order10.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes,
              bom8(crlf({"t09", "t08", "t07", "t06", "t05", "t04", "t03", "t02", "t01", "t00"})));
    e = extract(fixture("r2004_order.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8(crlf({"t09-left", "t09", "t08", "t07", "t06", "t05", "t04", "t03",
                                  "t02", "t01", "t00"})));
}

// The build's own sort: a partition leaves texts at one position in the
// order it made, and a text whose y is no number compares equal with every
// other, so the insertion sort moves nothing past it.
TEST(Dwg2kCollection, OrderOfEqualAndUnorderedPositions)
{
    const struct {
        const char* file;
        std::string want;
    } cases[] = {
        {"r2000_ties.dwg", crlf({"t00", "t09", "t08", "t07", "t06", "t05", "t04", "t03", "t02",
                                 "t01", "t10", "t11"})},
        {"r2004_nan.dwg", crlf({"low", "nan", "high", "mid"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Extracted e = extract(fixture(c.file), sep());
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(e.bytes, bom8(c.want));
    }
}

// An AC1018 block lists its first and last entity only: the text between
// them belongs to the block too and is written where the insert puts it.
TEST(Dwg2kCollection, Ac1018EntityBetweenTheListedOnes)
{
    const Extracted e = extract(fixture("r2004_range.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8(crlf({"model", "first", "middle", "last"})));
}

TEST(Dwg2kText, CodePagesOfAc1018Strings)
{
    const std::string src = fixture("r2004_cjk.dwg");
    // WINDOWS31J: the paragraph code ends the line; the escape is a
    // WINDOWS31J character; a lead byte before 0x7F goes with it.
    Extracted e = extractLang(src, sep(), 2000);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8(crlf({"\xE8\xA1\xA8\xE7\xA4\xBA\r\nend",
                                  "A\xE3\x80\x80"
                                  "B",
                                  "badpair", "90\xC2\xB0"})));
    // LangCode -1: the Western page, which holds no ideographic space.
    e = extractLang(src, sep(), -1);
    ASSERT_EQ(e.status, 0);
    EXPECT_NE(e.bytes.find("A?B|"), std::string::npos);
    // Korean: the degree sign in that set.
    e = extractLang(src, sep("KoreanKSC"), 5000);
    ASSERT_EQ(e.status, 0);
    EXPECT_NE(e.bytes.find("90\xA1\xC6|"), std::string::npos);
}

// A Western drawing's 8-bit strings are Windows-1252, as AutoCAD writes
// them: the dash, euro sign and quotes between 0x80 and 0x9F are those
// characters, not control codes.
TEST(Dwg2kText, WesternStringsInWindows1252)
{
    const std::string src = fixture("r2004_cp1252.dwg");
    for (int16_t lang : {1000, -1}) {
        const Extracted e = extractLang(src, sep(), lang);
        ASSERT_EQ(e.status, 0) << lang;
        EXPECT_EQ(e.bytes,
                  bom8(crlf({"A\xE2\x80\x93"
                             "B \xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9"})))
            << lang;
    }
}

TEST(Dwg2kText, ParagraphCodeByVersion)
{
    Extracted e = extract(fixture("r2004_mtext.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("word|"));
    e = extract(fixture("r2000_mtext.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("\r\ni1;word|"));
    e = extract(fixture("r2000_tolerance.dwg"), sep());
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("L0.5|"));
}

TEST(Dwg2kOutput, SeparatorAndEngineTag)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_CSV_CHAR);
    ti.Csv_c = ',';
    Extracted e = extract(fixture("r2004_noaux.dwg"), ti);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("no aux header,"));
    // Without the option the texts follow each other.
    e = extract(fixture("r2004_order10.dwg"), textInfo("UTF-8"));
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, bom8("t09t08t07t06t05t04t03t02t01t00"));
}

std::string g_tag;
int g_code = -2;

int record(LDVYR_OLEERR* e)
{
    g_tag = e->DtctResult;
    g_code = e->ErrCode;
    return 1;
}

TEST(Dwg2kOutput, LimitAndUnknownOutputSet)
{
    // The output stops at the limit on a character boundary and is kept.
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 10;
    Extracted e = extract(fixture("r2000_basic.dwg"), ti);
    EXPECT_EQ(e.status, QF_ERR_LIMIT);
    EXPECT_EQ(e.bytes, bom8("first l"));
    // A converter that cannot be started: 3000, no output.
    e = extract(fixture("r2000_basic.dwg"), textInfo("NO-SUCH-SET"));
    EXPECT_EQ(e.status, QF_ERR_IO);
    EXPECT_FALSE(e.exists);
}

TEST(Dwg2kOutput, StorageEntryReportsTheEngineTag)
{
    tag_VYR_STORAGE* st = VYR_2OLEopen(fixture("r2000_contents.cfb").c_str());
    ASSERT_NE(st, nullptr);
    TEXTINFO_V5 ti = sep();
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::ostringstream os;
    EXPECT_EQ(GetText2StreamWithErrCallback(st, &os, &ti, &di, &fen, record), 0);
    VYR_2OLEclose(st);
    EXPECT_EQ(os.str(), bom8("first line|same line|lower|caf\xC3\xA9 \xC2\xB0|"));
    EXPECT_EQ(g_tag, "dwg2004");
    EXPECT_EQ(g_code, 0);
}

TEST(Dwg2kProperties, BothVersions)
{
    TEXTINFO_V5 ti = sep();
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    VYR_PROPERTY prop;
    ASSERT_EQ(GetProperty(fixture("r2004_props.dwg").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Title 2004");
    EXPECT_STREQ(prop.author, "Author \xC3\xA9");
    EXPECT_STREQ(prop.subject, "Subject");
    EXPECT_STREQ(prop.keyword, "keys");
    EXPECT_STREQ(prop.comment, "comment");
    EXPECT_STREQ(prop.manager, "last saver");
    EXPECT_STREQ(prop.edittime, "1 hours 30 minutes ");
    EXPECT_NE(prop.createdate[0], 0);
    EXPECT_NE(prop.lastsavetime[0], 0);

    ASSERT_EQ(GetProperty(fixture("r2000_props.dwg").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Title 2000");
    EXPECT_STREQ(prop.subject, "Subject");
    EXPECT_STREQ(prop.author, "Author");
    EXPECT_STREQ(prop.comment, "comment");
    EXPECT_STREQ(prop.keyword, "keys");
    EXPECT_STREQ(prop.creator, "");
    EXPECT_NE(prop.createdate[0], 0);
    EXPECT_NE(prop.lastsavetime[0], 0);
    EXPECT_NE(prop.edittime[0], 0);

    // Strings longer than 256 bytes are cut, not refused.
    ASSERT_EQ(GetProperty(fixture("r2004_longprop.dwg").c_str(), &ti, &prop, &di), 0);
    EXPECT_EQ(std::string(prop.title), std::string(160, 'T'));
    EXPECT_EQ(std::string(prop.subject), std::string(160, 'S'));

    // An R2007 drawing: -1 with the record zeroed.
    std::memset(&prop, 0x55, sizeof prop);
    EXPECT_EQ(GetProperty(fixture("lines.dwg").c_str(), &ti, &prop, &di), -1);
    EXPECT_EQ(prop.title[0], 0);
}

} // namespace
