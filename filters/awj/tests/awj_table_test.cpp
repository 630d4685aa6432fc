// The table writer on spreadsheets and databases of both builds: quoting,
// empty fields, the fill switch, the caller's separator, cell kinds,
// formats, and the output limit.
#include "awj_test_support.h"

#include <gtest/gtest.h>

using namespace awjtest;

namespace {

constexpr uint32_t kNoQuotes = 0x1000000;
constexpr uint32_t kNoFill = 0x200000;

TEST(AwjTable, SheetWithQuotingOffAndOn)
{
    struct Case {
        const char* build;
        uint32_t option;
        const char* text;
    } cases[] = {
        {"awj", kNoQuotes, "1,,x\n\n,2.5"},
        {"cwj", kNoQuotes, "1,,x\n\n,2.5"},
        {"awj", 0, "\"1\",\"\",\"x\"\n\n\"\",\"2.5\""},
        {"cwj", 0, "\"1\",,\"x\"\n\n,\"2.5\""},
        {"awj", kNoQuotes | kNoFill, "1,x\n\n2.5"},
        {"cwj", kNoQuotes | kNoFill, "1,x\n\n2.5"},
        {"awj", kNoQuotes | QF_OPT_CSV_CHAR, "1;;x\n\n;2.5"},
        {"cwj", kNoQuotes | QF_OPT_CSV_CHAR, "1;;x\n\n;2.5"},
    };
    for (const Case& c : cases) {
        const Plugin& p = plugin(c.build);
        TEXTINFO_V5 ti = textInfo(c.option);
        ti.Csv_c = ';';
        Extracted e = extract(p, fixture(std::string("sheet.") + c.build), ti, docInfo(p));
        EXPECT_EQ(e.status, 0) << c.build << " " << c.option;
        EXPECT_EQ(e.bytes, utf8(c.text)) << c.build << " " << c.option;
    }
}

TEST(AwjTable, CellKinds)
{
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        Extracted e =
            extract(p, fixture(std::string("kinds.") + b), textInfo(kNoQuotes), docInfo(p));
        ASSERT_EQ(e.status, 0) << b;
        // Boolean, error 2 and a formula's text result; a text without its
        // CR; a cell of kind 9 passed over; the cell of column 255 ends its
        // line with one more line feed before the next cell.
        const std::string fill(255, ',');
        EXPECT_EQ(e.bytes, utf8("TRUE,#DIV/0!,res\nab,,-7\n\n\n\n" + fill + "3\n\n4")) << b;
    }
}

TEST(AwjTable, Database)
{
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        Extracted e = extract(p, fixture(std::string("db.") + b), textInfo(), docInfo(p));
        EXPECT_EQ(e.status, 0) << b;
        // Field names first; records in display order (the second first);
        // a number field by its fixed format; choices counted from 1.
        EXPECT_EQ(e.bytes, utf8("\"Name\",\"Qty\",\"Kind\"\n\"ink\",\"12.5\",\"red\"\n"
                                "\"pen\",\"3.0\",\"blue\""))
            << b;
    }
}

TEST(AwjTable, DatabaseBeforeASheet)
{
    const std::string db = "Name,Qty,Kind\nink,12.5,red\npen,3.0,blue";
    Extracted a = extract(awj(), fixture("db_sheet.awj"), textInfo(kNoQuotes), docInfo(awj()));
    EXPECT_EQ(a.status, 0);
    // The database's table, then the sheet's (no line end between them).
    EXPECT_EQ(a.bytes, utf8(db + "s1\n,7"));
    Extracted c = extract(cwj(), fixture("db_sheet.cwj"), textInfo(kNoQuotes), docInfo(cwj()));
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.bytes, utf8(db));
}

TEST(AwjTable, FormatsOfBothBuilds)
{
    const std::string line1 = "1,234,567.5,1.99,(\\1,234.50),12.5%,1.23e+3\n";
    struct Case {
        const char* build;
        std::string text;
    } cases[] = {
        {"awj", line1 + "14. 1. 4,S64. 1. 6,12:30PM,\xE6\x98\xAD\xE5\x92\x8C"
                        "64\xE5\xB9\xB4"
                        "1"
                        "\xE6\x9C\x88"
                        "5\xE6\x97\xA5,2014\xE5\xB9\xB4"
                        "1\xE6\x9C\x88"
                        "4\xE6\x97\xA5 "
                        "\xE5\x9C\x9F\xE6\x9B\x9C\xE6\x97\xA5"},
        {"cwj", line1 + "14/01/04,S64/01/06,12:30\xE5\x8D\x88\xE5\xBE\x8C,\xE6\x98\xAD\xE5\x92\x8C"
                        "64\xE5\xB9\xB4"
                        "1\xE6\x9C\x88"
                        "5\xE6\x97\xA5,2014\xE5\xB9\xB4"
                        "1"
                        "\xE6\x9C\x88"
                        "4\xE6\x97\xA5 \xE5\x9C\x9F\xE6\x9B\x9C\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        const Plugin& p = plugin(c.build);
        Extracted e = extract(p, fixture(std::string("formats.") + c.build), textInfo(kNoQuotes),
                              docInfo(p, 2000));
        EXPECT_EQ(e.status, 0) << c.build;
        EXPECT_EQ(e.bytes, utf8(c.text)) << c.build;
    }
}

TEST(AwjTable, NothingMoreIsWrittenPastTheLimit)
{
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        const std::string name = std::string("many.") + b;
        const std::string whole = extract(p, fixture(name), textInfo(), docInfo(p)).bytes;
        for (int64_t size : {0, 3, 10, 25}) {
            TEXTINFO_V5 ti = textInfo(QF_OPT_LIMIT);
            ti.Size = size;
            Extracted e = extract(p, fixture(name), ti, docInfo(p));
            EXPECT_EQ(e.status, 3005) << b << " " << size;
            EXPECT_EQ(e.bytes, whole.substr(0, static_cast<size_t>(size))) << b << " " << size;
            Extracted s = extractStream(p, fixture(name), ti, docInfo(p));
            EXPECT_EQ(s.status, 3005) << b << " " << size;
            EXPECT_EQ(s.bytes, e.bytes) << b << " " << size;
        }
    }
}

TEST(AwjTable, LimitWithEmbeddedDocuments)
{
    const uint32_t both = QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_LIMIT;
    struct Case {
        const char* name;
        uint32_t option;
        int status;
    } cases[] = {
        // The child's 3005 stays 3005.
        {"embedded_draw.awj", both, 3005},
        // Passed over: the limit stops the walk, which the entry answers 3005.
        {"embedded_draw.awj", both | QF_OPT_GO_ON, 3005},
        // A damaged style area after the limit keeps its own status.
        {"embedded_badstyle.awj", both | QF_OPT_GO_ON, 3000},
    };
    for (const Case& c : cases) {
        TEXTINFO_V5 ti = textInfo(c.option);
        ti.Size = 6;
        Extracted e = extract(awj(), fixture(c.name), ti, docInfo(awj()));
        EXPECT_EQ(e.status, c.status) << c.name << " " << c.option;
    }
}

} // namespace
