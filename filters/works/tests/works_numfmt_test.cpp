// Number, date, time and fraction formats, rendered into a cell through
// the shared unit.
#include "works_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace vyrworks;

namespace {

std::string render(int kind, int variant, double value, int selector = 0)
{
    WorksCtx c;
    c.formats.push_back({static_cast<uint16_t>(kind), static_cast<uint16_t>(variant)});
    c.fmt = 0;
    c.selector = selector;
    EXPECT_EQ(QF_OK, GetFloatFormat(&c, value));
    return c.cell;
}

TEST(WorksFormats, NumbersDatesTimesAndFractions)
{
    struct Case {
        int kind, variant;
        double value;
        const char* text;
    } cases[] = {
        {5, 0, 0.25, "0.25"},
        {5, 0, 1e12, "1E+12"},
        {5, 0, 42.5, "42.5"},
        {5, 0, 100, "100"},
        {5, 1, 3, "TRUE"},
        {5, 1, 0, "FALSE"},
        {5, 4, 0.5, "12:00"},
        {5, 5, 0.75, "18:00:00"},
        {6, 0, 36526.5, "00/01/01"},
        {6, 6, 36526.5, "00/01/01"},
        {0, 0, 2.5, "3"},
        {0, 2, 1.005, "1.00"},
        {1, 2, 12345, "1.23E+04"},
        {3, 1, 0.125, "12.5%"},
        {4, 0, 1234567, "1,234,567"},
        {2, 2, -1234.5, "\\-1,234.50"},
        {11, 2, 2.25, "2 1/4"},
        {11, 2, 2.1, "2"},
        {12, 3, 0.5, "0 1/2"},
        {12, 0, 0.75, "0 3/4"},
        {7, 0, 1, ""},
        {15, 0, 1, ""},
        // beyond fifteen digits: the nine digits of %.9G, the variant's
        // decimals, the exponent apart
        {0, 2, 1.234567891234e20, "1.23E+20"},
        {0, 0, 2.5e16, "3E+16"},
        {2, 0, -2.5e16, "\\-3E+16"},
        {4, 1, 1e15, "1.0E+15"},
        {3, 1, 5e13, "5.0E+15%"},
        {0, 3, 1.5e-20, "1.500E-20"},
        {0, 2, 9.996e15, "1.00E+16"},
        {1, 2, 9.9999999999e15, "1.00E+16"},
        {0, 0, 1e-300, "1E-300"},
        {14, 0, 123456789012345.0, "123,456,789,012,345"},
        // kind 10 rounds the printed digits half up at every variant
        {10, 2, 1.005, "1.01"},
        {10, 2, 2.675, "2.68"},
        {10, 1, 9.95, "10.0"},
        {10, 0, 2.5, "3"},
        {10, 3, -0.0005, "-0.001"},
        {10, 7, 0.12345678, "0.1234568"},
        {0, 2, 2.675, "2.67"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, render(c.kind, c.variant, c.value))
            << c.kind << "/" << c.variant << " " << c.value;
    EXPECT_EQ("12:00 \x8C\xDF\x8C\xE3", render(5, 2, 36526.5));
    EXPECT_EQ("1900\x94\x4E"
              "2\x8C\x8E"
              "29\x93\xFA",
              render(6, 1, 60));
    EXPECT_EQ("\xA3\xA4"
              "5",
              render(2, 0, 5, 1));
    EXPECT_EQ("\xD5\xE6", render(5, 1, 1, 1));
}

TEST(WorksFormats, FormatIndexAndVariantOutOfRangeAre3000)
{
    WorksCtx c;
    c.fmt = 0;
    EXPECT_EQ(QF_ERR_IO, GetFloatFormat(&c, 1));
    c.formats.push_back({11, 9});
    EXPECT_EQ(QF_ERR_IO, GetFloatFormat(&c, 1.5));
}

// Cells of a database laid out one after another into a stream; the
// status of the last one.
int layDatabase(const std::vector<std::pair<int, int>>& cells, std::string& out)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::strcpy(ti.GroupName, "ISO-8859-1");
    ti.Option = 0x1000000; // no quotes
    std::ostringstream os;
    WorksCtx c;
    c.build = Build::Database;
    c.ti = &ti;
    c.os = &os;
    c.streamMode = true;
    int rc = QF_OK;
    for (const auto& cell : cells) {
        c.col = static_cast<int16_t>(cell.first);
        c.row = static_cast<int16_t>(cell.second);
        c.cell = "x";
        rc = writeCell(&c);
        if (rc != QF_OK)
            break;
    }
    out = os.str();
    return rc;
}

TEST(WorksLayout, DatabaseFieldsEndAtColumn255)
{
    const std::string fields255(255, ',');
    std::string out;
    // The last field, then the next record: a line feed and its padding.
    EXPECT_EQ(QF_OK, layDatabase({{255, 0}, {2, 1}}, out));
    EXPECT_EQ(fields255 + "x\r\n,,x", out);
    // The last field followed in the same record by an earlier one: one
    // separator, as for any cell that goes back.
    EXPECT_EQ(QF_OK, layDatabase({{254, 0}, {255, 0}, {3, 0}}, out));
    EXPECT_EQ(std::string(254, ',') + "x,x,x", out);
    // No field after 255: a cell there is damage, in the same record or not.
    EXPECT_EQ(QF_ERR_IO, layDatabase({{255, 0}, {256, 0}}, out));
    EXPECT_EQ(fields255 + "x", out);
    EXPECT_EQ(QF_ERR_IO, layDatabase({{0, 0}, {300, 1}}, out));
    EXPECT_EQ("x", out);
}

TEST(WorksFormats, PackedNumbers)
{
    uint8_t body[10] = {};
    auto packed = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            body[6 + i] = static_cast<uint8_t>(v >> (8 * i));
        return GetSFloatNum(body);
    };
    EXPECT_EQ(100.0, packed(0x192));
    EXPECT_EQ(1.0, packed(0x193));
    EXPECT_EQ(-1.0, packed(0xFFFFFFFEu));
    EXPECT_EQ(2.0, packed(0x40000000u)); // the high half of the double 2.0
}

} // namespace
