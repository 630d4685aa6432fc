// The WK4 filter through its exported entries, as a host calls them, on
// the fixtures that wk4.py writes.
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

// Runs the WK4 filter's exported entries over fixture workbooks and checks statuses, text, page
// selection, the trace log and document properties. Text and page calls that write a file go
// through wrappers that return the status with the state of the output file, since several
// failures must leave no file behind. Two tests build their own Bento container, one to exceed the
// limit on table tokens and one with a title too long for its slot, and delete it afterwards.
VYR_DOCINFO docInfo(int16_t lang = 1000)
{
    return docInfoOf(19004, lang);
}

// Options and language have defaults, so most tests name just the fixture. The path is kept in a
// variable because the entry writes to it and readOut then reads from it.
Out text(const char* name, TEXTINFO_V5 ti = textInfo(), int16_t lang = 1000)
{
    const std::string p = outPath();
    VYR_DOCINFO di = docInfo(lang);
    return readOut(GetTextWithErrCallback(fixture(name).c_str(), p.c_str(), &ti, &di, nullptr), p);
}

Out pageText(const char* name, int* page, TEXTINFO_V5 ti = textInfo())
{
    const std::string p = outPath();
    VYR_DOCINFO di = docInfo();
    return readOut(
        GetPageTextWithErrCallback(fixture(name).c_str(), p.c_str(), &ti, page, &di, nullptr), p);
}

// A formatted number is quoted when it contains a comma, so 12.50 stands bare and 1,234.50 does
// not. The last line has no line end. The literal is broken after the yen sign so that the
// following 1 is not read as part of the hex escape.
const std::string kWhole = "\"Budget\"\r\n\"Item\",\"Say \\\"hi\\\"\",,\"caf\xC3\xA9\"\r\n"
                           "12.50,\"1,234.50\",\"-\xC2\xA5"
                           "1,234.00\"\r\n10,\"ERR\"\r\n\r\n\"B\"\r\n,,\"memo\"\r\n"
                           "\"Box\",\"Note\"\r\n\"Report  page \"";

TEST(Wk4Entry, WholeWorkbookToFileAndStream)
{
    Out o = text("basic.wk4");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.bytes, kWhole);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetTextStreamWithErrCallback(fixture("basic.wk4").c_str(), &os, &ti, &di, nullptr),
              0);
    EXPECT_EQ(os.str(), kWhole);
}

TEST(Wk4Entry, Pages)
{
    int page = 0;
    Out o = pageText("basic.wk4", &page);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(page, 2);
    EXPECT_FALSE(o.exists);

    // 3 is just past the last page. 257 has 1 as its low byte, so it would pass for page 1 if the
    // number were cut to eight bits.
    for (int p : {3, 257}) {
        page = p;
        o = pageText("basic.wk4", &page);
        EXPECT_EQ(o.status, 3000) << p;
        EXPECT_FALSE(o.exists) << p;
    }
    page = 257;
    // The file is missing too, but the page number decides the status: 3000 and not 22.
    EXPECT_EQ(pageText("missing.wk4", &page).status, 3000);

    page = 2;
    o = pageText("basic.wk4", &page);
    EXPECT_EQ(o.status, 0);
    // The leading empty cells of the memo row are kept in page output here.
    EXPECT_EQ(o.bytes, "\"B\"\r\n,,\"memo\"\r\n\"Box\",\"Note\"\r\n\"Report  page \"");

    page = 1;
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo(0x100000 | 0x1000000);
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetPageTextStreamWithErrCallback(fixture("basic.wk4").c_str(), &os, &ti, &page, &di,
                                               nullptr),
              0);
    // Sheet name and quotes are both gone. The closing Report line belongs to page 1 as well as
    // page 2, while Box and Note appear in page 2 alone.
    EXPECT_EQ(os.str(), "Item,Say \"hi\",,caf\xC3\xA9\r\n12.50,1,234.50,-\xC2\xA5"
                        "1,234.00\r\n10,ERR\r\nReport  page ");
}

TEST(Wk4Entry, TraceLog)
{
    const std::string out = outPath();
    TEXTINFO_V5 ti = textInfo(QF_OPT_LOG);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(GetTextWithErrCallback(fixture("basic.wk4").c_str(), out.c_str(), &ti, &di, nullptr),
              0);
    std::remove(out.c_str());
    // The log's name is the output path with a suffix, so it is derived from the same variable
    // that was passed to the entry.
    const std::string logPath = out + ".wk4.log";
    std::ifstream f(logPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    std::remove(logPath.c_str());
    // Each line is searched for on its own, so their order is not checked. The leading line break
    // ties a match to the start of a log line.
    for (const char* line :
         {"\nLib VYR_TXWK4 export function:GETTEXT() start!", "\nopened Appfile!",
          "\nopened Txtfile!", "\nFirst do getBentoData!", "\nSecond do getBentoData!",
          "\nRecord data:Type: 22, Len: 10, Row: 0, Col: 0, Sheet: 0", "\nclosed Txtfile!",
          "\nclosed Appfile!", "\nGETTEXT() operate successful!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(Wk4Entry, Statuses)
{
    struct Case {
        const char* name;
        int status;
    };
    // The last case is a valid .123 workbook handed to this filter, which must refuse it as a
    // wrong format.
    const Case cases[] = {
        {"protected.wk4", 3001}, {"type210.wk4", 3002}, {"oneeof.wk4", 1},
        {"missing.wk4", 22},     {"basic.123", 3002},
    };
    for (const Case& c : cases) {
        Out o = text(c.name);
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_FALSE(o.exists) << c.name;
    }
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(GetTextWithErrCallback(fixture("basic.wk4").c_str(), "/nonexistent/dir/out.txt", &ti,
                                     &di, nullptr),
              23);
}

TEST(Wk4Entry, SeparatorAndLimit)
{
    TEXTINFO_V5 ti = textInfo(QF_OPT_CSV_CHAR | 0x1000000 | 0x100000);
    ti.Csv_c = 9;
    Out o = text("basic.wk4", ti);
    EXPECT_EQ(o.status, 0);
    // The 28 bytes reach just past the tab after 12.50; the accented letter counts as two of them.
    EXPECT_EQ(o.bytes.substr(0, 28), "Item\tSay \"hi\"\t\tcaf\xC3\xA9\r\n12.50\t");
    // The low byte of this separator is 0, so the value has to be checked before it is narrowed to
    // a character.
    ti.Csv_c = 0x0100;
    o = text("basic.wk4", ti);
    EXPECT_EQ(o.status, 3000);
    EXPECT_FALSE(o.exists);

    ti = textInfo(QF_OPT_LIMIT);
    ti.Size = 10;
    o = text("basic.wk4", ti);
    EXPECT_EQ(o.status, 3005);
    EXPECT_TRUE(o.exists);
    EXPECT_EQ(o.bytes, kWhole.substr(0, 10));
    // The low 32 bits of this limit are 0; a size cut to 32 bits would leave no room for output.
    ti.Size = int64_t(1) << 32;
    o = text("basic.wk4", ti);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.bytes, kWhole);
}

TEST(Wk4Entry, WalkLimit)
{
    // a TOC of more than 0x80000 tokens
    lotustest::BentoBuilder b;
    b.put(std::string(32, '\0'));
    b.header();
    // ignored tokens filling each 1024-byte block up to its end token
    b.raw(std::string(1024 - 32 - 1, char(9)));
    b.endBlock();
    // The first block holds 991 ignored tokens and these add 520 times 1023, or 531,960, which
    // takes the sum past 524,288.
    for (int block = 0; block < 520; ++block) {
        b.raw(std::string(1023, char(9)));
        b.endBlock();
    }
    const std::string path = outPath() + ".wk4";
    std::ofstream(path, std::ios::binary) << b.finish();
    TEXTINFO_V5 ti = textInfo(0x20000);
    VYR_DOCINFO di = docInfo();
    const std::string out = outPath();
    Out o = readOut(GetTextWithErrCallback(path.c_str(), out.c_str(), &ti, &di, nullptr), out);
    EXPECT_EQ(o.status, 3006);
    EXPECT_FALSE(o.exists);
    // The same file without 0x20000 ends in the format status 3002 instead of 3006.
    ti = textInfo();
    o = readOut(GetTextWithErrCallback(path.c_str(), out.c_str(), &ti, &di, nullptr), out);
    EXPECT_EQ(o.status, 3002);
    std::remove(path.c_str());
}

TEST(Wk4Entry, Properties)
{
    VYR_PROPERTY prop;
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(GetProperty(fixture("basic.wk4").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.title, "Quarterly");
    EXPECT_STREQ(prop.author, "Mara");
    EXPECT_STREQ(prop.createdate, "01/01/2000 13:05");
    EXPECT_STREQ(prop.edittime, "2 hours 5 minutes");
    EXPECT_STREQ(prop.revisioncount, "7");
    EXPECT_STREQ(prop.subject, "");

    // without the values: the header's word at offset 16 and no editing time
    ASSERT_EQ(GetProperty(fixture("noinfo.wk4").c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.revisioncount, "5");
    EXPECT_STREQ(prop.edittime, "0 minutes");
    // The structure is reused from the first call, so the empty title shows that the old one was
    // cleared.
    EXPECT_STREQ(prop.title, "");

    EXPECT_EQ(GetProperty(fixture("missing.wk4").c_str(), &ti, &prop, &di), 22);
    EXPECT_STREQ(prop.title, "");
}

TEST(Wk4Entry, LongDocumentInformationIsCutToItsSlot)
{
    using namespace lotustest;
    // The length exceeds what 16 bits can hold, as well as the slot.
    const std::string title(70000, 'T');
    BentoBuilder b;
    uint32_t tn = b.put(std::string("Doc Info Object") + '\0');
    uint32_t pt = b.put(std::string("Doc Info Title") + '\0');
    uint32_t vt = b.put(std::string(4, '\0') + title);
    b.header(0x80000);
    // The value is listed before the property and type objects that it refers to, so a reader
    // cannot count on having seen them when it meets the value.
    b.object(0x10040, 0x10031, 0x10030);
    b.segment(vt, uint32_t(title.size() + 4));
    b.object(0x10030, 23, 0);
    b.segment(tn, 16);
    b.object(0x10031, 24, 0);
    b.segment(pt, 15);
    const std::string path = outPath() + ".wk4";
    std::ofstream(path, std::ios::binary) << b.finish();
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(GetProperty(path.c_str(), &ti, &prop, &di), 0);
    EXPECT_EQ(std::strlen(prop.title), sizeof prop.title - 1);
    std::remove(path.c_str());
}

} // namespace
