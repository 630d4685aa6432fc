// Layout of the output: sheet labels, rows and fields, compact rows, cell
// records, headers and footers, notes, text boxes and drawing texts.
#include "xls_test_support.h"

#include <gtest/gtest.h>

using namespace xlstest;

namespace {

struct LayoutCase {
    const char* name;
    const char* file;
    uint32_t option;
    uint32_t option1;
    const char* text; // UTF-8 with "\n" for each line end
};

class Layout : public ::testing::TestWithParam<LayoutCase>
{};

TEST_P(Layout, Text)
{
    const LayoutCase& c = GetParam();
    Extracted r = text(c.file, c.option, c.option1);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output(c.text), r.bytes);
}

// cells.xls: "alpha" in A1 and "gamma" in C1; 1.5, 2, 3 in one MULRK; -5
// and 123.45 as RK values (the second with the x100 flag); a NUMBER; a
// number with a thousands separator (quoted because of its comma);
// LibreOffice's TRUE (the number 1), a #DIV/0! formula and a formula
// string; a quote and a line feed in texts. Sheet "Offset" starts at row 3.
const LayoutCase kLayoutCases[] = {
    {"Cells", "cells.xls", 0, 0,
     "\"Cells\"\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \\\"hi\\\"\",\"line1 line2\"\n\n\"Offset\"\n\n\n\n"
     "\"row three\"\n"},
    {"Compact", "cells.xls", 0x200000, 0,
     "\"Cells\"\n\"alpha\",\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \\\"hi\\\"\",\"line1 line2\"\n\n\"Offset\"\n\n\n\n"
     "\"row three\"\n"},
    {"SheetTags", "cells.xls", 0x40000, 0,
     "\"<Sheet01:Cells>\"\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \\\"hi\\\"\",\"line1 line2\"\n\n\"<Sheet02:Offset>\"\n"
     "\n\n\n\"row three\"\n"},
    {"NoSheetLabels", "cells.xls", 0x100000, 0,
     "\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \\\"hi\\\"\",\"line1 line2\"\n\n\n\n\n\"row three\"\n"},
    {"BareTexts", "cells.xls", 0x1000000, 0,
     "Cells\nalpha,,gamma\n1.5,2,3\n-5,123.45,12345678.9,1,234.50\n1,#DIV/0!,concat\n"
     "He said \"hi\",line1 line2\n\nOffset\n\n\n\nrow three\n"},
    {"DoubledQuotes", "cells.xls", 0, 0x80000,
     "\"Cells\"\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \"\"hi\"\"\",\"line1 line2\"\n\n\"Offset\"\n\n\n\n"
     "\"row three\"\n"},
    {"RawLineFeeds", "cells.xls", 0x1000000, 0x40000,
     "\"Cells\"\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n"
     "1,\"#DIV/0!\",\"concat\"\n\"He said \\\"hi\\\"\",\"line1\nline2\"\n\n\"Offset\"\n\n\n\n"
     "\"row three\"\n"},
    {"OneSheetLabel", "onesheet.xls", 0, 0, "\"Only\"\n\"single\"\n7\n"},
    // LibreOffice's number formats in a workbook of country 81 (code page
    // 932 for its 8-bit text): a negative section in parentheses, the
    // Japanese era of 1989-01-07 and of 2019-05-01, percent, scientific,
    // a fraction in quarters, date and time, AM/PM, General.
    {"NumberFormats", "formats.xls", 0, 0,
     "\"Formats\"\n\"(1,234.50)\"\n\"\xE6\x98\xAD\xE5\x92\x8C"
     "64\xE5\xB9\xB4"
     "1\xE6\x9C\x88"
     "7\xE6\x97\xA5\"\n\"\xE4\xBB\xA4\xE5\x92\x8C"
     "1\xE5\xB9\xB4"
     "5\xE6\x9C\x88"
     "1\xE6\x97\xA5\"\n"
     "\"50.00%\"\n\"1.50E+03\"\n\"2 3/4\"\n\"2000-01-01 18:00\"\n\"6:00 PM\"\n0.333333333\n"
     "\"1.23457E+11\"\n"},
    // Option1 0x100000: every number in the format of the first XF (General).
    {"FirstFormatForAll", "formats.xls", 0, 0x100000,
     "\"Formats\"\n-1234.5\n32515\n43586\n0.5\n1500\n2.75\n36526.75\n36526.75\n0.333333333\n"
     "\"1.23457E+11\"\n"},
    // MULRK over columns 1 to 3, RK -5 and 12345 with the x100 flag,
    // BOOLERR #DIV/0!, TRUE and #N/A, a FORMULA with a STRING result, a
    // boolean one and a number.
    {"CellRecords", "records.xls", 0, 0,
     "\"Records\"\n\"A1\",,\"C1\"\n,1,2,3\n-5,123.45,0.1\n\"#DIV/0!\",\"TRUE\",\"#N/A\"\n"
     "\"from formula\",\"TRUE\",2.5\n"},
    // Formatting codes go; the footer's "&&" too.
    {"Headers", "headers.xls", 0, 0,
     "\"First\"\n\"TitlePage \"\n\"Foot \"\n\"one\"\n\n\"Second\"\n\"Second head\"\n\"two\"\n"},
    {"TaggedHeaders", "headers.xls", 0x40000, 0,
     "\"<Sheet01:First>\"\n\"<Sheet01_Header:TitlePage >\"\n\"<Sheet01_Footer:Foot >\"\n\"one\"\n"
     "\n\"<Sheet02:Second>\"\n\"<Sheet02_Header:Second head>\"\n\"two\"\n"},
    // Without headers and footers their line ends stay.
    {"NoHeaders", "headers.xls", 0x80000, 0, "\"First\"\n\n\n\"one\"\n\n\"Second\"\n\n\"two\"\n"},
    // A comment (TXO), a chart (skipped), LibreOffice's header and footer;
    // the 1904 workbook's date 1904-01-02 (serial 1).
    {"NotesChartAnd1904", "notes.xls", 0, 0,
     "\"Notes\"\n\"Head text\"\n\"Left footPage \"\n\"With note\",1\n\"b\",2\n\"c\",3\n"
     "\"Note text here\"\n\n\"Dates\"\n\"Head text\"\n\"Left footPage \"\n\"1904/1/2\"\n"},
    // WordArt text, a comment whose text comes in two CONTINUE records
    // (single bytes, then UTF-16), and a picture atom split over a drawing
    // record and its CONTINUE.
    {"DrawingTexts", "drawing.xls", 0, 0,
     "\"Drawing\"\n\"cell\"\n\"Art text\"\n\"Hello w\xC3\xB6rld\"\n\"after\"\n"},
    {"Japanese", "japanese.xls", 0, 0,
     "\"\xE6\x97\xA5\xE6\x9C\xAC\"\n\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86"
     "\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\",\"\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A\"\n"
     "\"\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Xls, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) {
                             return i.param.name;
                         });

TEST(XlsLayout, LineEndKinds)
{
    // 0x20 asks for LF line ends.
    Extracted r = text("onesheet.xls", 0x20);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ("\xEF\xBB\xBF\"Only\"\n\"single\"\n7\n", r.bytes);
}

} // namespace
