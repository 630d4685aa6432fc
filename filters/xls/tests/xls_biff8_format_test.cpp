// Number formats of BIFF8 workbooks, end to end: each case is a workbook
// built here as bytes (a FORMAT record holding the code as the file stores
// it, one XF naming it, one NUMBER cell) and read through the exported
// entry. The expected texts are what the spreadsheet application shows
// for the cell.
#include "compound_builder.h"
#include "xls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

using namespace xlstest;

void put16(std::string& s, uint16_t v)
{
    s += le16(v);
}

void put32(std::string& s, uint32_t v)
{
    s += le32(v);
}

std::string bof(uint16_t kind)
{
    std::string d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 6);
    return record(0x0809, d);
}

// UTF-8 to UTF-16LE code units (the test's texts are in the BMP).
std::string utf16le(const std::string& utf8, uint16_t* units)
{
    std::string out;
    *units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        if (b < 0x80) {
            cp = b;
            i += 1;
        } else if (b < 0xE0) {
            cp = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            i += 2;
        } else {
            cp = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            i += 3;
        }
        put16(out, static_cast<uint16_t>(cp));
        ++*units;
    }
    return out;
}

// A workbook with country 1 (as written for any locale by some
// applications) and code page 1200, whose sheet "S" holds value in A1
// with the number format code; the code is stored as UTF-16.
std::string workbook(const std::string& codeUtf8, double value)
{
    const uint16_t kFormatIndex = 164, kXf = 15;
    std::string globals = bof(0x0005);
    std::string cp;
    put16(cp, 1200);
    globals += record(0x0042, cp);
    std::string fmt;
    put16(fmt, kFormatIndex);
    uint16_t units;
    const std::string code = utf16le(codeUtf8, &units);
    put16(fmt, units);
    fmt += '\x01';
    fmt += code;
    globals += record(0x041E, fmt);
    for (uint16_t i = 0; i <= kXf; ++i) {
        std::string xf;
        put16(xf, 0);
        put16(xf, i == kXf ? kFormatIndex : 0);
        xf.append(16, '\0');
        globals += record(0x00E0, xf);
    }
    std::string sheet;
    put32(sheet, 0); // stream position: set below
    put16(sheet, 0);
    sheet += '\x01';
    sheet += '\x00';
    sheet += 'S';
    const size_t sheetAt = globals.size() + 4;
    globals += record(0x0085, sheet);
    std::string country;
    put16(country, 1);
    put16(country, 1);
    globals += record(0x008C, country);
    globals += record(0x000A, "");

    std::string cell;
    put16(cell, 0);
    put16(cell, 0);
    put16(cell, kXf);
    char bits[8];
    std::memcpy(bits, &value, 8);
    cell.append(bits, 8);
    const std::string body = bof(0x0010) + record(0x0203, cell) + record(0x000A, "");

    std::string stream = globals + body;
    const uint32_t bofAt = static_cast<uint32_t>(globals.size());
    for (int k = 0; k < 4; ++k)
        stream[sheetAt + k] = static_cast<char>((bofAt >> (8 * k)) & 0xFF);
    // Past the small-stream cutoff, as workbooks written by applications are.
    stream.append(4096 > stream.size() ? 4096 - stream.size() : 0, '\0');
    return cfbtest::buildCompoundFile({{"Workbook", stream}});
}

// The text written for the one cell: the second line, without the quotes
// a text gets.
std::string cellText(const std::string& bytes)
{
    const std::string text = qftest::withoutUtf8Bom(bytes);
    const size_t first = text.find("\r\n");
    if (first == std::string::npos)
        return "<no second line>";
    const size_t end = text.find("\r\n", first + 2);
    std::string cell =
        text.substr(first + 2, end == std::string::npos ? std::string::npos : end - first - 2);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        cell = cell.substr(1, cell.size() - 2);
    return cell;
}

struct Case {
    const char* code;
    double value;
    const char* shown;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.code << " with " << c.value;
}

// Serials: 45473 is 2024-06-30 (a Sunday), 45383 2024-04-01.
const Case kCases[] = {
    // General behind a locale or a colour is still General
    {"[$-409]General", 0.333333333, "0.333333333"},
    {"[$-409]General", 1234.56, "1234.56"},
    {"[$-409]General", -0.5, "-0.5"},
    {"[$-409]General", 1E+20, "1E+20"},
    {"[$-F400]General", 42, "42"},
    {"[Red]General", -0.5, "-0.5"},
    {"[Color10]General", 1234.56, "1234.56"},
    {"[Blue][$-409]General", 2.5, "2.5"},
    {"[$-409]General;[Red]-General", 7, "7"},
    // a comma after the last digit placeholder divides by 1,000
    {"#,##0,,\"M\"", 1234567890, "1,235M"},
    {"#,##0,", 1234567, "1,235"},
    {"#,##0.0,", 1234567, "1,234.6"},
    {"0.0,,", 1234567, "1.2"},
    {"#,##0", 1234567, "1,234,567"},
    // the exponent has as many digits as the format gives it
    {"0.0E+0", 123456, "1.2E+5"},
    {"0.0E+0", 0.00015, "1.5E-4"},
    {"0.00E+00", 1500, "1.50E+03"},
    {"0.00E+00", 0.00015, "1.50E-04"},
    {"0.0E+00", 1E+100, "1.0E+100"},
    // a comma of a date is text
    {"dddd mmmm d, yyyy", 45473, "Sunday June 30, 2024"},
    {"mmm d, yyyy", 45473, "Jun 30, 2024"},
    // the literals of a Unicode code are those the file holds
    {"yyyy\"年\"m\"月\"d\"日\"", 45473, "2024年6月30日"},
    {"#,##0\"円\"", 368500, "368,500円"},
    {"[$-411]ggge\"年\"m\"月\"d\"日\"", 45383, "令和6年4月1日"},
    {"[$-1030411]ggge\\年m\\月d\\日", 45383, "令和6年4月1日"},
    {"[$-411]ggge.m.d", 45383, "令和6.4.1"},
    // the engine's own texts in the characters they name, also where the
    // code is read as UTF-8 (a rouble sign) or in the Western code page of
    // the workbook (an ASCII code)
    {"[$-411]ggge\"年\"m\"月\"d\"日 ₽\"", 45473, "令和6年6月30日 ₽"},
    {"[DBNum1][$-411]0\"₽\"", 12, "一二₽"},
    {"[DBNum1][$-412]0", 12, "一二"},
    {"[DBNum1][$-804]0", 12, "一二"},
    {"[DBNum1][$-804]General", 12, "一十二"},
    {"[DBNum2][$-804]0", 123, "壹贰叁"},
    {"[DBNum2][$-404]0\" ₽\"", 123, "壹貳參 ₽"},
    {"[DBNum1][$-411]yyyy\"年\"", 45473, "二〇二四年"},
    {"ggge", 45473, "令和6"},
    {"[$-411]aaaa", 45473, "日曜日"},
    {"[$-411]aaa \"₽\"", 45473, "日 ₽"},
    {"[$-804]aaaa", 45473, "星期日"},
    {"[$-404]aaaa", 45473, "星期日"},
    {"[$-412]aaaa", 45473, "일요일"},
    {"[$-804]上午/下午h\"时\"mm\"分 ₽\"", 0.75, "下午6时00分 ₽"},
    {"[$-411]ge.m.d", 45383, "R6.4.1"},
    {"h\"时\"mm\"分\"", 0.5, "12时00分"},
    {"h\"시\"mm\"분\"", 0.5, "12시00분"},
    {"0.00\" €\"", 3.5, "3.50 €"},
    // signs that no ANSI or East Asian code page holds
    {"#,##0.00 \"₽\"", 1500.5, "1,500.50 ₽"},
    {"[$₩-412]#,##0", 1200, "₩1,200"},
    {"\"₹\"0", 99, "₹99"},
    {"0 \"₺\"", 7, "7 ₺"},
    {"\\₴#,##0.00;-\\₴#,##0.00", -2.5, "-₴2.50"},
    {"0.0_₽\"x\"", 1, "1.0 x"},
    {"[$€-2]\\ #,##0.00 \"₿\"", 10, "€ 10.00 ₿"},
    {"yyyy\"年\"m\"月\" \"₹\"", 45473, "2024年6月 ₹"},
};

class Biff8Format : public ::testing::TestWithParam<Case>
{};

TEST_P(Biff8Format, ShownAsTheApplicationShowsIt)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string src = dir.write("book.xls", workbook(c.code, c.value));
    Extracted r = text(src, options());
    ASSERT_EQ(QF_OK, r.status);
    EXPECT_EQ(c.shown, cellText(r.bytes)) << c.code << " with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Xls, Biff8Format, ::testing::ValuesIn(kCases));

TEST(Biff8FormatProducers, CurrencySignsOutsideTheAnsiPagesKeepTheirCharacters)
{
    // gnumeric and LibreOffice store these codes as UTF-16 FORMAT records
    // (make_producers.py); gnumeric also writes an empty header and footer.
    const char* const kCells = "\"1,500.50 ₽\"\n\"₩1,200\"\n\"₹99\"\n\"7 ₺\"\n";
    const struct {
        const char* file;
        std::string expected;
    } cases[] = {
        {"currency_gnumeric.xls", std::string("\"Money\"\n\n\n") + kCells},
        {"currency_lo.xls", std::string("\"Money\"\n") + kCells},
    };
    for (const auto& c : cases) {
        Extracted r = text(fixture(c.file), options(QF_OPT_LINEEND_3));
        ASSERT_EQ(QF_OK, r.status) << c.file;
        EXPECT_EQ(c.expected, qftest::withoutUtf8Bom(r.bytes)) << c.file;
    }
}

} // namespace
