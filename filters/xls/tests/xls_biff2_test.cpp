// Workbooks of other writers read whole: SheetJS writes BIFF2 worksheets as
// plain record files (BOF version 2, LABEL, INTEGER, NUMBER and BOOLERR
// records, no DIMENSIONS or INDEX), and BIFF5 and BIFF8 workbooks as
// compound files; and the BIFF2 records no fixture holds (formats named in
// a cell's attribute bytes, FORMULA results and their STRING).
#include "vyr_comm.h"
#include "xls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace xlstest;

namespace {

// The rows make_sheetjs.js writes, as the filter writes them (SheetJS's
// Boolean is a BOOLERR record: TRUE).
const std::string kRows = "\"Name\",\"Amount\",\"Ratio\"\n\"alpha\",1,0.5\n\"beta\",-42,3.25\n"
                          "\"gamma\",1234567,0.001\n\"delta\",12.5,\"TRUE\"\n"
                          "\"epsilon\",0,\"text\"\n,99\n\"last row\",7,8\n";

TEST(XlsProducers, SheetJsWorkbooksInEveryVersionItWrites)
{
    const struct {
        const char* file;
        uint16_t formatCode;
        std::string text;
    } cases[] = {
        // A record file holds one sheet and no sheet names.
        {"sheetjs_biff2.xls", kRecordFile, kRows},
        {"sheetjs_biff5.xls", 6002, "\"Sheet1\"\n" + kRows},
        {"sheetjs_biff8.xls", kCompoundFile, "\"Sheet1\"\n" + kRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Extracted r = text(fixture(c.file), options(), formatCode(c.formatCode));
        EXPECT_EQ(QF_OK, r.status);
        EXPECT_EQ(utf8Output(c.text), r.bytes);
    }
}

std::string le64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return s;
}

// Row, column and the three attribute bytes, the second naming the format.
std::string cellHead(uint16_t row, uint16_t col, uint8_t format = 0)
{
    return le16(row) + le16(col) + std::string{0, static_cast<char>(format), 0};
}

std::string pascal(const std::string& s)
{
    return std::string(1, static_cast<char>(s.size())) + s;
}

// A FORMULA whose 8-byte result is given; one token (the number 1).
std::string formula(uint16_t row, uint16_t col, const std::string& result, uint8_t format = 0)
{
    return record(0x0006, cellHead(row, col, format) + result + std::string{0, 3, 0x1E} +
                              std::string("\x01\x00", 2));
}

// A non-numeric FORMULA result: the kind, its value and the 0xFFFF mark.
std::string special(uint8_t kind, uint8_t value)
{
    return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0} +
           std::string("\xFF\xFF", 2);
}

TEST(XlsBiff2, CellsFormatsAndFormulaResults)
{
    const std::string file =
        record(0x0009, le16(2) + le16(0x10)) +
        // Format indexes 0, 1 and 2, in record order.
        record(0x001E, pascal("General")) + record(0x001E, pascal("0.00")) +
        record(0x001E, pascal("yyyy\"-\"mm\"-\"dd")) +
        record(0x0004, cellHead(0, 0) + pascal("label")) +
        record(0x0001, cellHead(0, 1)) + // BLANK: an empty field
        record(0x0002, cellHead(0, 2, 1) + le16(7)) +
        record(0x0003, cellHead(1, 0, 2) + le64(36526)) + formula(1, 1, le64(2.5), 1) +
        formula(1, 2, special(0, 0)) + record(0x0007, pascal("from formula")) +
        formula(2, 0, special(1, 1)) + formula(2, 1, special(2, 0x07)) +
        record(0x0005, cellHead(2, 2) + std::string{0x2A, 1}) + record(0x000A, "");
    TempDir dir;
    const std::string src = dir.write("biff2.xls", file);
    Extracted r = text(src, options(), formatCode(kRecordFile));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"label\",,7.00\n\"2000-01-01\",2.50,\"from formula\"\n"
                         "\"TRUE\",\"#DIV/0!\",\"#N/A\"\n"),
              r.bytes);
    // Every number in General when the caller asks for it.
    r = text(src, options(0, 0x100000), formatCode(kRecordFile));
    EXPECT_EQ(utf8Output("\"label\",,7\n36526,2.5,\"from formula\"\n"
                         "\"TRUE\",\"#DIV/0!\",\"#N/A\"\n"),
              r.bytes);
    // Records cut short are passed over; the cells before them stay.
    r = text(dir.write("cut.xls", record(0x0009, le16(2) + le16(0x10)) +
                                      record(0x0004, cellHead(0, 0) + pascal("kept")) +
                                      record(0x0003, cellHead(0, 1)) +
                                      record(0x0004, cellHead(0, 2) + "\x09"
                                                                      "cut")),
             options(), formatCode(kRecordFile));
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("\"kept\",,\"cut\"\n"), r.bytes);
}

// What the error callback heard: {code, message}.
std::vector<std::pair<int, std::string>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.emplace_back(e->ErrCode, VYR_TextCutMessage(e));
    EXPECT_STREQ("xls", e->DtctResult);
    return 1;
}

Extracted textReported(const std::string& src, uint16_t code)
{
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = options();
    VYR_DOCINFO di = formatCode(code);
    const int st = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, recordReport);
    return Extracted{st, fileExists(out), readFile(out)};
}

TEST(XlsDamage, ARecordPastTheEndOfTheDataKeepsTheCellsBeforeIt)
{
    // A record whose length passes the end of the data (a file cut off, a
    // length damaged) ends the data: the cells before it are written, the
    // caller hears where the data ended, and the call answers 0 (3002 when
    // no cell came before the cut). A record the data holds is read or
    // passed over, however long: other writers do not keep to the longest
    // record the format names.
    const std::string head = record(0x0009, le16(2) + le16(0x10)) +
                             record(0x0004, cellHead(0, 0) + pascal("alpha")) +
                             record(0x0004, cellHead(0, 1) + pascal("beta")) +
                             record(0x0004, cellHead(0, 2) + pascal("gamma"));
    const std::string tail = cellHead(1, 0) + pascal("never read");
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        uint16_t code;
        int status;
        std::string text;
        const char* told; // the start of the report, or null for none
    } cases[] = {
        {"length 0xFFFF", dir.write("ffff.xls", head + le16(0x0004) + le16(0xFFFF) + tail),
         kRecordFile, QF_OK, "\"alpha\",\"beta\",\"gamma\"\n",
         "The record of type 0x0004 at offset 58 states 65535 bytes, but the data ends 18 bytes "
         "after its header"},
        {"length 0x0100", dir.write("0100.xls", head + le16(0x0004) + le16(0x0100) + tail),
         kRecordFile, QF_OK, "\"alpha\",\"beta\",\"gamma\"\n",
         "The record of type 0x0004 at offset 58 states 256 bytes, but the data ends 18 bytes "
         "after its header"},
        // Nothing before the cut: a damaged workbook.
        {"no cell before",
         dir.write("none.xls",
                   record(0x0009, le16(2) + le16(0x10)) + le16(0x0004) + le16(0xFFFF) + tail),
         kRecordFile, QF_ERR_FORMAT, "",
         "The record of type 0x0004 at offset 8 states 65535 bytes, but the data ends 18 bytes "
         "after its header"},
        {"an unknown record of 9,000 bytes",
         dir.write("long.xls", head + record(0x00AA, std::string(9000, '\x5A')) +
                                   record(0x0004, cellHead(0, 3) + pascal("delta")) +
                                   record(0x0004, cellHead(0, 4) + pascal("epsilon")) +
                                   record(0x000A, "")),
         kRecordFile, QF_OK, "\"alpha\",\"beta\",\"gamma\",\"delta\",\"epsilon\"\n", nullptr},
        {"truncated.xls", fixture("truncated.xls"), kCompoundFile, QF_OK,
         "\"Sheet\"\n\"kept text\"\n", "The record of type 0x0204 at offset "},
        {"longrecord.xls", fixture("longrecord.xls"), kCompoundFile, QF_OK,
         "\"Sheet\"\n\"kept text\"\n\"more\"\n\"" + std::string(9000, 'x') + "\"\n", nullptr},
        {"sheetjs_biff2.xls", fixture("sheetjs_biff2.xls"), kRecordFile, QF_OK, kRows, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted r = textReported(c.path, c.code);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.status == QF_OK, r.exists);
        if (c.status == QF_OK)
            EXPECT_EQ(utf8Output(c.text), r.bytes);
        if (!c.told) {
            EXPECT_TRUE(g_reports.empty());
            continue;
        }
        ASSERT_EQ(1u, g_reports.size());
        EXPECT_EQ(QF_ERR_FORMAT, g_reports[0].first);
        EXPECT_EQ(0u, g_reports[0].second.find(c.told)) << g_reports[0].second;
    }
}

} // namespace
