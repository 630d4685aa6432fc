// The exported entries as a host calls them: text to a file and a stream,
// the statuses and the output rule, the summary properties, the log.
#include "wpd_test_support.h"

#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace wpdtest;
using namespace qftest;

namespace {

// The extended character after "B" is of a set that the converter's table
// does not hold: it comes out as the replacement character.
const char kBasicText[] = "Box text\nHello World\nSecond\nCol\tA\tB\xEF\xBF\xBD\nshown\n";

// Two containers through two entries give four results, all held to the same constant, so a
// difference between the file path and the stream path fails here as well as one between the
// containers.
TEST(WpdEntries, PlainAndCompoundDocumentsGiveTheSameText)
{
    for (const char* name : {"basic.wpd", "compound.wpd"}) {
        Extracted r = extract(fixture(name), textInfo(), docInfo(-1, 14007));
        EXPECT_EQ(QF_OK, r.status) << name;
        EXPECT_EQ(utf8Output(kBasicText), r.bytes) << name;
        Extracted s = extractStream(fixture(name), textInfo(), docInfo(-1, 14007));
        EXPECT_EQ(QF_OK, s.status) << name;
        EXPECT_EQ(utf8Output(kBasicText), s.bytes) << name;
    }
}

TEST(WpdEntries, LineEndKindsAndUtf16)
{
    Extracted cr = extract(fixture("long.wpd"), textInfo("UTF-8", 0x10), docInfo(-1, 14007));
    EXPECT_EQ(QF_OK, cr.status);
    EXPECT_EQ(std::string::npos, cr.bytes.find('\n'));
    Extracted u16 = extract(fixture("empty.wpd"), textInfo("UTF-16"), docInfo(-1, 14007));
    EXPECT_EQ(QF_OK, u16.status);
    // The length is passed because the expected units hold zero bytes: FF FE, then 0D 00 and 0A
    // 00, six bytes in all. Without it the string would end at the first zero.
    EXPECT_EQ(std::string("\xFF\xFE\r\0\n\0", 6), u16.bytes) << "an empty text keeps its line end";
}

TEST(WpdEntries, NothingConvertedIs3003ForAFileAnd0ForAStream)
{
    TempDir dir;
    // The two entries differ on purpose for a document that converts to nothing: the file entry
    // answers QF_ERR_NO_TEXT and leaves no file, the stream entry answers QF_OK. The empty stream
    // also shows that no byte-order mark is written ahead of text that never comes.
    Extracted r = extract(fixture("lang130.wpd"), textInfo(), docInfo(-1, 14007));
    EXPECT_EQ(QF_ERR_NO_TEXT, r.status);
    EXPECT_FALSE(r.exists);
    Extracted s = extractStream(fixture("lang130.wpd"), textInfo(), docInfo(-1, 14007));
    EXPECT_EQ(QF_OK, s.status);
    EXPECT_EQ("", s.bytes);
}

TEST(WpdEntries, OpenFailures)
{
    TempDir dir;
    Extracted missing = extract(dir.file("missing.wpd"), textInfo(), docInfo(-1, 14007));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, missing.status);
    EXPECT_FALSE(missing.exists);
    // Neither the signature nor a compound file; a compound file without
    // the document stream.
    Extracted junk = extract(dir.write("junk.wpd", "not a document"), textInfo(), docInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, junk.status);
    Extracted noStream =
        extract(fixture("../../../doc/tests/fixtures/basic.doc"), textInfo(), docInfo());
    EXPECT_EQ(QF_ERR_OPEN_INPUT, noStream.status);

    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    TempDir outDir;
    std::string out = outDir.path() + "/no/such/folder/out.txt";
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("basic.wpd").c_str(), out.c_str(), &ti, &di, nullptr));
    // The missing folders must not be created on the way to the failure, nor anything else left in
    // the directory.
    EXPECT_EQ(0, outDir.count());
}

TEST(WpdEntries, FailedWritesAre24)
{
    FailingStream bad;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_WRITE,
              GetTextStreamWithErrCallback(fixture("basic.wpd").c_str(), &bad, &ti, &di, nullptr));
}

TEST(WpdEntries, OutputLimitKeepsTheCutOutput)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 10;
    Extracted r = extract(fixture("basic.wpd"), ti, docInfo());
    EXPECT_EQ(QF_ERR_LIMIT, r.status);
    EXPECT_TRUE(r.exists);
    // The mark counts towards the limit: 3 bytes for EF BB BF and 7 for "Box tex" make the 10
    // allowed. The literal is split because B is a hex digit and would be read as part of the
    // escape \xBF.
    EXPECT_EQ("\xEF\xBB\xBF"
              "Box tex",
              r.bytes);
    // A limit above 4 GiB is a limit, not its low 32 bits.
    ti.Size = (int64_t(1) << 32) + 4;
    // Cut to 32 bits this size would be 4, which leaves room for the mark and one character and
    // would answer QF_ERR_LIMIT. QF_OK therefore shows that the whole 64-bit value is compared.
    Extracted big = extract(fixture("basic.wpd"), ti, docInfo());
    EXPECT_EQ(QF_OK, big.status);
}

TEST(WpdEntries, LogFileBesideTheOutput)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("basic.wpd").c_str(), out.c_str(), &ti, &di, nullptr));
    char name[1024];
    // The log's name is derived from the output path and the filter's name, so the test asks for
    // it with the same two values instead of spelling it out.
    GetLogFileName(out.c_str(), "wpd", name);
    std::string log = readFile(name);
    // Only two fragments are looked for, so other log lines can change freely. The second depends
    // on basic.wpd having a text box.
    EXPECT_NE(std::string::npos, log.find("Preparing getPrefixInfo"));
    EXPECT_NE(std::string::npos, log.find("Get txtbox content"));
    std::remove(name);
}

struct Props {
    int status;
    VYR_PROPERTY prop;
};

// The record is filled with 0x55 before the call, so a slot that GetProperty leaves untouched
// cannot pass for an empty string. The options are taken by value, which lets a caller reuse its
// own copy for the next call.
Props properties(const std::string& path, TEXTINFO_V5 ti = textInfo())
{
    Props p;
    std::memset(&p.prop, 0x55, sizeof p.prop);
    VYR_DOCINFO di = docInfo();
    p.status = GetProperty(path.c_str(), &ti, &p.prop, &di);
    return p;
}

TEST(WpdProperties, SummaryGroupsFillTheirSlots)
{
    Props p = properties(fixture("basic.wpd"));
    ASSERT_EQ(QF_OK, p.status);
    EXPECT_STREQ("Ann Writer", p.prop.author);
    EXPECT_STREQ("Quarterly", p.prop.subject);
    // Date parts are written without leading zeros: minute 5 stays "5", not "05".
    EXPECT_STREQ("1998/3/15/10:5:30", p.prop.createdate);
    EXPECT_STREQ("comm user", p.prop.typist);
    EXPECT_STREQ("", p.prop.lastsavetime) << "a zero date";
    EXPECT_STREQ("", p.prop.revisioncount) << "a number group";
    EXPECT_STREQ("", p.prop.title);
    Props c = properties(fixture("compound.wpd"));
    // The whole record is compared, including the bytes behind each string's terminator, so both
    // containers must fill it identically.
    EXPECT_EQ(0, std::memcmp(&p.prop, &c.prop, sizeof p.prop));
}

TEST(WpdProperties, UnitsAndEmptyGroups)
{
    // Tag 5 ends up in author, 26 in keyword and 46 in subject. An author group holding only the
    // closing zero reads back as "comm user", not as an empty string. The subject group has no
    // closing zero, and its middle unit 0x141 is character 0x41 of set 1.
    std::string summary = textGroup(5, {0}) + textGroup(13, {0}) + textGroup(26, {0x41, 0x42, 0}) +
                          textGroup(46, {0x43, 0x141, 0x44}) + dateGroup(15, 0, 0, 0, 0, 0, 0);
    TempDir dir;
    Props p = properties(dir.write("s.wpd", buildDoc("x", {{18, summary}})));
    ASSERT_EQ(QF_OK, p.status);
    EXPECT_STREQ("comm user", p.prop.author);
    EXPECT_STREQ("", p.prop.comment);
    EXPECT_STREQ("AB", p.prop.keyword);
    // A WordPerfect character between two single-byte ones keeps their
    // order; a text without its closing unit still ends in its slot.
    EXPECT_EQ(0, std::strncmp(p.prop.subject, "C", 1));
    // Just the first and last characters are pinned down; what the middle unit converts to is left
    // open.
    EXPECT_EQ('D', p.prop.subject[std::strlen(p.prop.subject) - 1]);
    EXPECT_STREQ("", p.prop.lastsavetime);
}

TEST(WpdProperties, NoSummaryIs3003WithAnEmptyRecord)
{
    Props p = properties(fixture("long.wpd"));
    EXPECT_EQ(QF_ERR_NO_TEXT, p.status);
    // Comparing with zeros is meaningful because of the 0x55 fill in properties(): the call must
    // clear the record even when it finds no summary.
    VYR_PROPERTY zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, std::memcmp(&zero, &p.prop, sizeof zero));
    TempDir dir;
    EXPECT_EQ(QF_ERR_OPEN_INPUT, properties(dir.file("missing.wpd")).status);
}

TEST(WpdProperties, LongValuesAreCutInsideTheirSlot)
{
    // The group is 6010 bytes long: 6 of header, 2 of leading word and 3001 units of 2 bytes. That
    // still fits its 16-bit length field.
    std::vector<uint16_t> units(3000, 'x');
    units.push_back(0);
    TempDir dir;
    Props p = properties(
        dir.write("l.wpd", buildDoc("x", {{18, textGroup(1, units)}, {18, std::string()}})));
    ASSERT_EQ(QF_OK, p.status);
    // 255 characters and the terminator are kept of the 3000. The empty second summary packet must
    // not wipe what the first one filled in.
    EXPECT_EQ(255u, std::strlen(p.prop.m_abstract));
    EXPECT_EQ('\0', p.prop.account[0]);
    // A short group length ends the summary.
    std::string bad = std::string("\x02\x00\x05\x00\x00\x00", 6) + textGroup(46, {'Z', 0});
    // The first group claims 2 bytes although its header alone takes 6. Reading stops there, so
    // the subject "Z" behind it is not reached, yet the call still answers QF_OK.
    Props q = properties(dir.write("b.wpd", buildDoc("x", {{18, bad}})));
    EXPECT_EQ(QF_OK, q.status);
    EXPECT_STREQ("", q.prop.subject);
    // Property texts draw on the output limit too, after the text boxes
    // (which a property call walks without output).
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // Three bytes let "Ann" of "Anne" through when there is no text box. In basic.wpd the box text
    // uses them up first, so the author comes back empty.
    ti.Size = 3;
    std::string doc = buildDoc("x", {{18, textGroup(5, {'A', 'n', 'n', 'e', 0})}});
    EXPECT_STREQ("Ann", properties(dir.write("c.wpd", doc), ti).prop.author);
    Props afterBox = properties(fixture("basic.wpd"), ti);
    EXPECT_STREQ("", afterBox.prop.author);
}

TEST(WpdEntries, DamagedDocumentsEndInAStatus)
{
    std::string base = readFile(fixture("basic.wpd"));
    // The fixed seed makes every run damage the same bytes, so the round number printed on a
    // failure is enough to find the case again.
    Random rnd{7};
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string d = base;
        for (int k = 0; k < 6; ++k)
            d[rnd.next() % d.size()] = static_cast<char>(rnd.next());
        // Every third round is also cut to a random length between 0 and one byte less than the
        // original, so an empty file is possible.
        if (round % 3 == 0)
            d.resize(rnd.next() % d.size());
        std::string path = dir.write("d.wpd", d);
        // A damaged signature makes the input a compound file that is none.
        Extracted r = extract(path, textInfo(), docInfo());
        // Any listed status will do, since random damage may leave the document readable; what
        // matters is that both entries return with a known code.
        EXPECT_TRUE(filterStatuses().count(r.status) || r.status == QF_ERR_OPEN_INPUT)
            << round << " " << r.status;
        Props p = properties(path);
        EXPECT_TRUE(filterStatuses().count(p.status) || p.status == QF_ERR_OPEN_INPUT)
            << round << " " << p.status;
    }
}

} // namespace
