// The .123 filter through its exported entries, as a host calls them, on
// the fixtures that bento.py writes.
#include "bento_builder.h"
#include "entry_support.h"
#include "vyr_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace lotustest;

namespace {

// Drives the .123 filter's exported entries and checks both the status they return and the text or
// properties they produce. The file-based tests go through two small wrappers, which pick an
// output path, call the entry and hand its status and the path to readOut, so that a test sees
// status, bytes and existence of the file together. The stream and property entries are called
// directly. One test reads a workbook that it builds itself out of records and a Bento container,
// and removes it at the end.
VYR_DOCINFO docInfo(int16_t lang = 1000)
{
    return docInfoOf(19100, lang);
}

// The entry runs while the arguments of readOut are evaluated, so it has returned before the
// output is read. The options come by value, so a test can reuse its own copy for the next call.
Out text(const char* name, TEXTINFO_V5 ti = textInfo())
{
    const std::string p = outPath();
    VYR_DOCINFO di = docInfo();
    return readOut(GetTextWithErrCallback(fixture(name).c_str(), p.c_str(), &ti, &di, nullptr), p);
}

// The page number goes in and comes back through the pointer: 0 asks for the number of pages,
// which replaces the 0.
Out pageText(const char* name, int* page, TEXTINFO_V5 ti = textInfo())
{
    const std::string p = outPath();
    VYR_DOCINFO di = docInfo();
    return readOut(
        GetPageTextWithErrCallback(fixture(name).c_str(), p.c_str(), &ti, page, &di, nullptr), p);
}

// The blank line separates the two sheets. The two commas before memo are empty cells, and the
// quotes inside a text are escaped with a backslash.
const std::string kWhole =
    "\"Budget\"\r\n\"Item\",\"Cost\"\r\n\"Say \\\"hi\\\"\",12.5\r\n\"caf\xC3\xA9\",-3\r\n\r\n"
    "\"Notes\"\r\n,,\"memo\"\r\n";

TEST(Lotus123Entry, WholeWorkbookToFileAndStream)
{
    Out o = text("basic.123");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.bytes, kWhole);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("basic.123").c_str(), &os, &ti, &di, nullptr),
              0);
    EXPECT_EQ(os.str(), kWhole);
}

TEST(Lotus123Entry, Pages)
{
    int page = 0;
    Out o = pageText("basic.123", &page);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(page, 2);
    EXPECT_FALSE(o.exists);

    // The workbook has two pages, so 3 is the first number out of range.
    page = 3;
    o = pageText("basic.123", &page);
    EXPECT_EQ(o.status, 3000);
    EXPECT_FALSE(o.exists);

    // In page output memo comes without the two leading commas that it has in kWhole.
    page = 2;
    o = pageText("basic.123", &page);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.bytes, "\"Notes\"\r\n\"memo\"\r\n");

    // With 0x100000 set, the expected page starts at the Item row, without the Budget line above
    // it.
    page = 1;
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo(0x100000);
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetPageTextStreamWithErrCallback(fixture("basic.123").c_str(), &os, &ti, &page, &di,
                                               nullptr),
              0);
    EXPECT_EQ(os.str(), "\"Item\",\"Cost\"\r\n\"Say \\\"hi\\\"\",12.5\r\n\"caf\xC3\xA9\",-3\r\n");
}

TEST(Lotus123Entry, Statuses)
{
    Out o = text("protected.123");
    EXPECT_EQ(o.status, 3001);
    EXPECT_FALSE(o.exists);
    o = text("nostream.123");
    EXPECT_EQ(o.status, 3002);
    EXPECT_FALSE(o.exists);
    o = text("missing.123");
    EXPECT_EQ(o.status, 22);
    // The input is good here and the output directory does not exist, which has a status of its
    // own: 23, against 22 for an input that cannot be opened.
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetTextWithErrCallback(fixture("basic.123").c_str(), "/nonexistent/dir/out.txt", &ti,
                                     &di, nullptr),
              23);
}

TEST(Lotus123Entry, SeparatorsQuotesAndLimit)
{
    // A tab as separator, and with 0x1000000 neither enclosing quotes nor backslashes: the third
    // row starts with Say "hi" as typed.
    TEXTINFO_V5 ti = textInfo(QF_OPT_CSV_CHAR | 0x1000000);
    ti.Csv_c = 9;
    Out o = text("basic.123", ti);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(
        o.bytes,
        "Budget\r\nItem\tCost\r\nSay \"hi\"\t12.5\r\ncaf\xC3\xA9\t-3\r\n\r\nNotes\r\n\t\tmemo\r\n");
    ti.Csv_c = 7;
    EXPECT_EQ(text("basic.123", ti).status, 3000);

    // Reaching the limit is reported as 3005, yet the file stays with what fits. Ten bytes are
    // exactly the first line: eight for "Budget" with its quotes, two for the line end.
    ti = textInfo(QF_OPT_LIMIT);
    ti.Size = 10;
    o = text("basic.123", ti);
    EXPECT_EQ(o.status, 3005);
    EXPECT_TRUE(o.exists);
    EXPECT_EQ(o.bytes, kWhole.substr(0, 10));
    // a limit of 2^32 is no limit of 0
    ti.Size = int64_t(1) << 32;
    o = text("basic.123", ti);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.bytes, kWhole);
}

TEST(Lotus123Entry, Properties)
{
    VYR_PROPERTY prop;
    // The fill makes an untouched field visible: subject compares equal to an empty string only if
    // the entry has written to it.
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(GetProperty(fixture("basic.123").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Quarterly");
    EXPECT_STREQ(prop.author, "Mara");
    EXPECT_STREQ(prop.revisioncount, "7");
    EXPECT_STREQ(prop.lastprintdate, "2000-01-01 13:05:09");
    EXPECT_STREQ(prop.subject, "");
    EXPECT_EQ(GetProperty(fixture("missing.123").c_str(), &ti, &prop, &di), 22);
    // The failed call must clear the structure, which still held Quarterly from the call before.
    EXPECT_STREQ(prop.title, "");
}

std::string rec(uint16_t type, const std::string& body)
{
    // Type and length are 16-bit, low byte first: rec(262, "") gives 06 01 00 00. A body must stay
    // below 65,536 bytes for its length to fit.
    std::string r{char(type & 0xFF), char(type >> 8), char(body.size() & 0xFF),
                  char(body.size() >> 8)};
    return r + body;
}

// A workbook built here: the record stream and a document title.
std::string writeWorkbook(const std::string& records, const std::string& title)
{
    using namespace lotustest;
    BentoBuilder b;
    // Each put returns the offset that a segment below refers to, so the values are stored before
    // the table that lists them.
    uint32_t s = b.put(records);
    uint32_t tn = b.put(std::string("Doc Info Object") + '\0');
    uint32_t pt = b.put(std::string("Doc Info Title") + '\0');
    uint32_t vt = b.put(std::string(4, '\0') + title);
    b.header();
    b.names("123", "123 Property");
    b.object(kStreamObj, kPropId, kTypeId);
    b.segment(s, uint32_t(records.size()));
    b.object(0x10030, 23, 0);
    // The length counts the closing NUL: 15 characters and one more. The property name below has
    // 14, hence 15.
    b.segment(tn, 16);
    b.object(0x10031, 24, 0);
    b.segment(pt, 15);
    // The title's value refers to the two objects above by their ids, 0x10031 and 0x10030.
    b.object(0x10040, 0x10031, 0x10030);
    b.segment(vt, uint32_t(title.size() + 4));
    const std::string path = outPath() + ".123";
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary) << b.finish();
    return path;
}

TEST(Lotus123Entry, JapaneseWorkbookAndLongTexts)
{
    std::string bof(26, '\0');
    bof[14] = 0x26;
    bof[16] = 16; // a code byte of 16 or more: high bytes are the code page's
    // The explicit length is needed because a plain literal would end at its first NUL.
    const std::string addr("\0\0\0\0", 4);
    std::string date = addr + std::string(8, '\0');
    // Day 36526 is 1 January 2000, the twelfth year of Heisei, so the expected date reads year 12,
    // month 1, day 1.
    const double serial = 36526;
    std::memcpy(&date[4], &serial, 8);
    // label "日本" in Shift_JIS, 2,000 quote characters, and a date in the
    // era format (2000-release code 121 + 12) through the default formats
    const std::string records =
        rec(0, bof) + rec(262, "") + rec(658, "") + rec(262, "") +
        rec(2048, std::string("\1\0\0\0", 4)) + rec(2049, std::string("\0\0\x85\0", 4)) +
        rec(263, "") + rec(22, addr + "'\x93\xFA\x96\x7B" + '\0') +
        rec(22, std::string("\1\0\0\0'", 5) + std::string(2000, '"') + '\0') +
        rec(39, std::string("\2\0\0\0", 4) + date.substr(4)) + rec(263, "");
    const std::string longTitle(70000, 'T');
    const std::string path = writeWorkbook(records, longTitle);

    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo(2000);
    const std::string out = outPath();
    Out o = readOut(GetTextWithErrCallback(path.c_str(), out.c_str(), &ti, &di, nullptr), out);
    EXPECT_EQ(o.status, 0);
    std::string quotes;
    for (int i = 0; i < 2000; ++i)
        quotes += "\\\"";
    // The literal is split before the digits because a hex escape would otherwise take them in as
    // further hex digits.
    EXPECT_EQ(o.bytes, "\"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n\"" + quotes +
                           "\"\r\n\"\xE5\xB9\xB3\xE6\x88\x90"
                           "12\xE5\xB9\xB4"
                           "1\xE6\x9C\x88"
                           "1\xE6\x97\xA5\"\r\n");

    // a document-information value longer than its slot is cut to the slot
    VYR_PROPERTY prop;
    ASSERT_EQ(GetProperty(path.c_str(), &ti, &prop, &di), 0);
    // The last byte of the slot is kept for the closing NUL.
    EXPECT_EQ(std::strlen(prop.title), sizeof prop.title - 1);
    std::remove(path.c_str());
}

} // namespace
