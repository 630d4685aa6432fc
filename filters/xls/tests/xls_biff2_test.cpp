// Workbooks of other writers read whole: SheetJS writes BIFF2 worksheets as
// plain record files (BOF version 2, LABEL, INTEGER, NUMBER and BOOLERR
// records, no DIMENSIONS or INDEX), and BIFF5 and BIFF8 workbooks as
// compound files; and the BIFF2 records no fixture holds (formats named in
// a cell's attribute bytes, FORMULA results and their STRING).
#include "xls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

} // namespace
