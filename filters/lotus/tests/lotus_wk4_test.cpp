// The WK4 filter's number formats, calendar helpers, text filter, record
// walk and cell layout on their own, over record streams built as bytes.
#include "bento_builder.h"
#include "lotus_wk4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace vyrlotus;
using lotustest::BentoBuilder;

namespace {

// The low byte comes first and anything above 16 bits is cut off, so 60000 (0xEA60) becomes the
// bytes 60 EA.
std::string le16(unsigned v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)};
}

// A record is its type, the length of its body and the body, with both numbers in 16 bits. The
// length is taken from the string, so a test that needs a false length joins the le16 parts by
// hand, as the last check of StreamFramingAndStatuses does.
std::string rec(unsigned type, const std::string& body = std::string())
{
    return le16(type) + le16(unsigned(body.size())) + body;
}

std::string bof(int lastSheet = 0)
{
    std::string b(26, '\0');
    // The explicit count of 4 matters: the literal's fourth byte is zero, and a plain C string
    // would lose it. Replacing four bytes by three would shorten the body and shift the sheet
    // byte's surroundings.
    b.replace(0, 4, "\x02\x10\x04\x00", 4);
    // Index of the last sheet, counted from 0: bof(2) goes with a stream that has sheets 0 to 2.
    b[10] = char(lastSheet);
    return rec(0, b);
}

// A bare header, 01 00 00 00. Streams that are meant to end well carry two of these; with a single
// one after a label the walk is expected to answer 1.
const std::string kEof = rec(1);

// Four bytes: the row takes two, the sheet and the column one each. Tests that patch a finished
// body rely on this, since index 3 is the column.
std::string addr(int row, int sheet, int col)
{
    return le16(unsigned(row)) + char(sheet) + char(col);
}

// The text stands between an apostrophe and a zero byte. The expected outputs lack the apostrophe
// for this record type, whereas the string of record 26 in RecordsOfEachKind keeps it.
std::string label(int row, int sheet, int col, const std::string& text)
{
    return rec(22, addr(row, sheet, col) + "'" + text + std::string(1, '\0'));
}

// Builds the 80-bit extended form: eight mantissa bytes, low byte first and with an explicit
// leading 1 bit, then sign and exponent in two bytes. For 1.0 the mantissa is 0x8000000000000000
// and the last two bytes are FF 3F.
std::string ext80(double v)
{
    std::string b(10, '\0');
    // Zero needs its own way out, because the exponent computed below would be 16382 rather than
    // the all-zero form.
    if (v == 0)
        return b;
    int e = 0;
    // frexp gives m in [0.5, 1), so m times 2^64 has its top bit set and still fits 64 bits.
    const double m = std::frexp(std::fabs(v), &e);
    const uint64_t mant = uint64_t(std::ldexp(m, 64));
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = char(mant >> (8 * i));
    // The format counts its mantissa from 1 and frexp from 0.5, hence e - 1. For -2, e is 2 and
    // the word becomes 16384 | 0x8000 = 0xC000.
    const unsigned ex = unsigned(e - 1 + 16383) | (v < 0 ? 0x8000u : 0u);
    b[8] = char(ex & 0xFF);
    b[9] = char(ex >> 8);
    return b;
}

std::string number(int row, int sheet, int col, double v)
{
    return rec(23, addr(row, sheet, col) + ext80(v));
}

// One entry of four bytes per column, starting at column 0, with the format in its first byte. The
// fourth byte stays 0 here; FormatLookupWithCopiesAndGlobals sets its top bit to make an entry
// repeat.
std::string formats(int sheet, int row, const std::vector<int>& fmts)
{
    std::string b = std::string{char(sheet), 0} + le16(unsigned(row));
    for (int f : fmts)
        b += std::string{char(f), 0, 0, 0};
    return rec(19, b);
}

// Record 27 holds several kinds of content, told apart by its first word: 14000 is a sheet name,
// and the format test uses 6010 for a block copy.
std::string sheetName(int sheet, const std::string& name)
{
    return rec(27, le16(14000) + le16(unsigned(sheet)) + name + std::string(1, '\0'));
}

// The stream as the value of "WK3 Property" in `pieces` segments, with the
// names after their use.
std::string container(const std::string& stream, size_t pieces = 1)
{
    BentoBuilder b;
    std::vector<std::pair<uint32_t, uint32_t>> segs;
    // Rounds up so that no more than the wanted number of segments results: 10 bytes in 3 pieces
    // give 4, 4 and 2. Short streams can give fewer, as 4 bytes in 3 pieces make two segments of
    // 2.
    const size_t step = (stream.size() + pieces - 1) / pieces;
    for (size_t k = 0; k < stream.size(); k += step) {
        const std::string part = stream.substr(k, step);
        // The bytes are stored ahead of the header, and what put() returns is kept with the length
        // for the segment() calls that follow.
        segs.emplace_back(b.put(part), uint32_t(part.size()));
    }
    b.header();
    b.object(lotustest::kStreamObj, lotustest::kPropId, lotustest::kTypeId);
    for (auto& s : segs)
        b.segment(s.first, s.second);
    b.names("WK3", "WK3 Property");
    return b.finish();
}

// Records each piece; document text goes through the WK4 text filter.
class RecordingSink : public Wk4Sink
{
public:
    // These two have to agree with the options given to the Wk4Walk under test, because the
    // filtering happens here and not in the walk. walk() copies them over.
    int lang = 1000;
    bool noQuote = false;
    std::vector<std::string> pieces;
    std::string out;
    int put(const std::string& text, bool docText, bool* wrote) override
    {
        const std::string t = docText ? FilterWk4(text, lang, noQuote) : text;
        // A piece that filters down to nothing leaves *wrote alone, so the caller can tell it from
        // real output. With quoting on, an empty document text still counts, as it turns into a
        // pair of quotes.
        if (t.empty())
            return 0;
        pieces.push_back(t);
        out += t;
        *wrote = true;
        return 0;
    }
};

struct WalkRun {
    int status;
    std::string out;
    std::vector<std::string> pieces;
};

// Packs the stream into a container, runs getBentoData() twice on the same BentoWalk, pass 0
// before pass 1, and then walks the one object found. Page 0 takes all sheets, and other pages
// count from 1. The status is the walk's own, or -1 when no object turned up.
WalkRun walk(const std::string& stream, uint32_t option = 0, int page = 0, int lang = 1000,
             size_t pieces = 1, int16_t csv = 0)
{
    const std::string file = container(stream, pieces);
    BentoMemoryInput in(file.data(), file.size());
    BentoWalk bw;
    bw.form = BentoForm::kWk4;
    bw.pass = 0;
    EXPECT_EQ(0, getBentoData(in, bw));
    bw.pass = 1;
    EXPECT_EQ(0, getBentoData(in, bw));
    EXPECT_EQ(1u, bw.objects.size());
    // The expectation above records a failure but does not stop the function, so the empty list
    // has to be caught before its first element is used.
    if (bw.objects.empty())
        return {-1, {}, {}};
    Wk4Walk w(in, bw.objects[0], option, lang, csv);
    RecordingSink sink;
    sink.lang = lang;
    sink.noQuote = (option & kWk4OptNoQuotes) != 0;
    // A single page needs the last sheet's index read before run().
    if (page) {
        int last = -1;
        EXPECT_TRUE(w.readLastSheet(&last));
    }
    const int st = w.run(sink, page);
    return {st, sink.out, sink.pieces};
}

std::string fmtText(int fmt, double v, int lang = 1000, int currency = 0, bool* quote = nullptr)
{
    NumberText nt;
    FormatNumber(uint8_t(fmt), currency, v, lang, nt);
    if (quote)
        *quote = nt.quote;
    return nt.text;
}

} // namespace

// The high digit of the format byte picks the kind and the low digit the decimals: 0x02 gives
// 3.14, 0x31 gives 12.5%. Under 0x7_ the low digit selects a date or time layout instead. Expected
// texts are bytes of the language's own character set. The last column says whether the text asks
// for quotes, as 1,234,567.89 does and 999.40 does not. Dates count from day 1 = 1 January 1900,
// so 36526 is 1 January 2000 and 73050 is the last day that still prints.
TEST(Wk4Format, NumberDateAndTimeTable)
{
    struct Case {
        int fmt;
        double v;
        int lang;
        int currency;
        const char* text;
        bool quote;
    };
    const Case cases[] = {
        // fixed: 0 decimals round by floor(v + 0.5)
        {0x00, 2.5, 1000, 0, "3", false},
        {0x00, -2.5, 1000, 0, "-2", false},
        {0x02, 3.14159, 1000, 0, "3.14", false},
        // comma
        {0x42, 1234567.891, 1000, 0, "1,234,567.89", true},
        {0x42, 999.4, 1000, 0, "999.40", false},
        {0x42, -1234, 1000, 0, "-1,234.00", true},
        // currency: $ before, DM after, 22 for an index outside 1-44
        {0x22, 12.5, 1000, 43, "$12.50", true},
        {0x22, -12.5, 1000, 43, "-$12.50", true},
        {0x22, 1234.5, 1000, 43, "$1,234.50", true},
        {0x22, 12.5, 1000, 14, "12.50 DM", true},
        {0x22, 12.5, 2000, 45, "\\12.50", true},
        // national symbol sets: English after the number, Chinese moved before
        {0x22, 12.5, 1000, 3, "12.50\xD6S", true},
        {0x22, 12.5, 3000, 8,
         "\xA3\xA4"
         "12.50",
         true},
        {0x22, 12.5, 2000, 8, "12.50\x8C\xB3", true},
        {0x22, 12.5, 1000, 0,
         "\xA5"
         "12.50",
         true},
        // percent, scientific by language, general
        {0x31, 0.125, 1000, 0, "12.5%", true},
        {0x12, 12345, 2000, 0, "1.23E+04", true},
        {0x12, 12345, 1000, 0, "1.23E+004", true},
        {0x50, 0.1, 1000, 0, "0.1", false},
        {0x50, 123.456, 1000, 0, "123.456", false},
        {0x50, 1e15, 1000, 0, "1E+015", true},
        {0x50, 1e15, 2000, 0, "1E+15", true},
        {0x50, 1e100, 1000, 0, "*****", true},
        // bar: up to 50 signs; below 1 and above 50 general
        {0x70, 3.7, 1000, 0, "+++", true},
        {0x70, -2, 1000, 0, "--", true},
        {0x70, 0.5, 1000, 0, "0.5", false},
        {0x70, 51, 1000, 0, "51", false},
        // dates
        {0x72, 36526, 1000, 0, "01-Jan-2000", true},
        {0x72, 36526, 2000, 0, "2000/01/01", true},
        {0x72, 1, 1000, 0, "01-Jan-00", true},
        {0x72, 1, 2000, 0, "00/01/01", true},
        {0x72, 73051, 1000, 0, "*****", true},
        {0x72, 60, 1000, 0, "29-Feb-00", true},
        {0x73, 36526, 1000, 0, "01-Jan", true},
        {0x74, 36526, 1000, 0, "Jan-2000", true},
        {0x79, 32515, 2000, 0, "S64.01.07", true},
        {0x79, 32516, 2000, 0, "H01.01.08", true},
        {0x79, 36526, 3000, 0, "2000.01.01", true},
        {0x79, 36526, 1000, 0, "01/01/2000", true},
        {0x7A, 36526, 2000, 0, "01.01", true},
        // times
        {0x77, 0.75, 1000, 0, "18-00-00", true},
        {0x77, 0.75, 2000, 0, "06:00:00 PM", true},
        {0x7C, 0.0, 1000, 0, "12:00 AM", true},
        {0x7C, 0.0, 2000, 0, "00:00", true},
        {0x7B, 36526.5, 2000, 0, "12:00:00", true},
        {0x78, 0.5, 2000, 0, "12:00 PM", true},
    };
    for (const Case& c : cases) {
        bool quote = false;
        // All rows fail at this same place, so the message has to name the row. std::dec is needed
        // to print the language in decimal again.
        EXPECT_EQ(c.text, fmtText(c.fmt, c.v, c.lang, c.currency, &quote))
            << "fmt " << std::hex << c.fmt << std::dec << " v " << c.v << " lang " << c.lang;
        EXPECT_EQ(c.quote, quote) << "fmt " << std::hex << c.fmt << std::dec << " v " << c.v;
    }
    // With bit 0 clear the value is halved: 0x0014 is 20 and gives 10. With bit 0 set the upper
    // twelve bits are a signed multiplier and the bits between choose a factor, so 0x0003 has
    // multiplier 0 and gives 0.
    EXPECT_EQ(0, Wk4SmallNumber(0x0003));
    EXPECT_EQ(10, Wk4SmallNumber(0x0014));
    EXPECT_DOUBLE_EQ(-0.15, Wk4SmallNumber(int16_t(-0x30 | 0x5))); // 0.05 × −3
}

TEST(Wk4Format, CalendarAndPropertyTexts)
{
    // Day 60 is a 29 February 1900 that the real calendar lacks; the sheet format counts it, and
    // all later days depend on that. Years are counted from 1900, which makes 2099 come out as
    // 199.
    const Wk4Date d60 = GetDate(60), d61 = GetDate(61), d2k = GetDate(73050);
    EXPECT_EQ(2, d60.month);
    EXPECT_EQ(29, d60.day);
    EXPECT_EQ(3, d61.month);
    EXPECT_EQ(1, d61.day);
    EXPECT_EQ(199, d2k.year);
    EXPECT_EQ(12, d2k.month);
    EXPECT_EQ(31, d2k.day);
    const Wk4Time t = GetTimeN(0.999999);
    EXPECT_EQ(0, t.hour); // 23:59:59.9 rounds over midnight
    // A negative time runs back from midnight: -0.25 is the same as 0.75 of a day, 18:00.
    const Wk4Time n = GetTimeN(-0.25);
    EXPECT_EQ(18, n.hour);

    // Four 16-bit words, low byte first: the day (0x8EAE = 36526), an unused zero here, the hour
    // and the minute.
    const uint8_t date[8] = {0xAE, 0x8E, 0, 0, 13, 0, 5, 0}; // day 36526, 13:05
    EXPECT_EQ("01/01/2000 13:05", MakeTimeText(date, 8, 1000));
    EXPECT_EQ("2000/01/01 13:05", MakeTimeText(date, 8, 2000));
    // The remaining six bytes are zero. Day 1 at midnight yields no text at all instead of a date
    // in 1900.
    const uint8_t day1[8] = {1, 0};
    EXPECT_EQ("", MakeTimeText(day1, 8, 1000));
    // Minutes in a 16-bit word: 125 is 2 * 60 + 5, and the hours are left out when there are none.
    const uint8_t m125[2] = {125, 0}, m5[2] = {5, 0};
    EXPECT_EQ("2 hours 5 minutes", EditTimeText(m125, 2));
    EXPECT_EQ("5 minutes", EditTimeText(m5, 2));
}

TEST(Wk4Filter, QuotingAndLmbcs)
{
    EXPECT_EQ("\"A\\\"B\"", FilterWk4("A\"B", 1000, false));
    EXPECT_EQ("A\"B", FilterWk4("A\"B", 1000, true));
    EXPECT_EQ("\"\"", FilterWk4("", 1000, false));
    // group 1: 01 82 is e acute; high bytes of an English document by the
    // same table; a tab behind a group byte stays a tab
    EXPECT_EQ("\"caf\xE9\"", FilterWk4("caf\x01\x82", 1000, false));
    EXPECT_EQ("\xE9\t", FilterWk4("\x82\x01\t", 1000, true));
    // double-byte group bytes keep their two bytes; 0x18-0x1F drop a pair
    EXPECT_EQ("a\x88\x9F"
              "b",
              FilterWk4(std::string("a\x10\x88\x9F\x18xb", 7), 2000, true));
    // Shift_JIS pairs kept whole, a quote byte inside one untouched
    EXPECT_EQ("\x83\x41", FilterWk4("\x83\x41", 2000, true));
    EXPECT_EQ("\x83\x22", FilterWk4("\x83\x22", 3000, true));
    EXPECT_EQ("\xB0\xA1", FilterWk4("\xB0\xA1", 5000, true));
    // With language -1 the 0x83 does not pair with the byte behind it: it is dropped alone and the
    // x survives.
    EXPECT_EQ("x", FilterWk4("\x83x", -1, true));
    // group 0x0F: control characters, a line break in a cell quoted once
    EXPECT_EQ("\"abc\r\ndef\"", FilterWk4("abc\x0F\x2D\x0F\x2A"
                                          "def",
                                          1000, false));
    // 2,000 quotes: every one escaped, nothing cut
    const std::string q(2000, '"');
    // Each quote becomes two bytes, and the enclosing pair adds two: 2 * 2000 + 2.
    EXPECT_EQ(4002u, FilterWk4(q, 1000, false).size());
}

TEST(Wk4Walk, CellLayoutAndSheets)
{
    // two cells of one row in columns 0 and 3; row 5 of sheet 2 below its name
    const std::string s = bof(2) + sheetName(0, "Budget") + label(0, 0, 0, "a") +
                          label(0, 0, 3, "b") + label(5, 2, 1, "c") + kEof + kEof;
    // Rows and columns count from 0. Cell c in row 5, column 1 gets five line ends and one
    // separator in front, after the line of its sheet name. Sheet 1 has no cells and no name
    // record, so it shows only its letter.
    WalkRun r = walk(s);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\"Budget\"\r\n\"a\",,,\"b\"\r\n\r\n\"B\"\r\n\"C\"\r\n\r\n\r\n\r\n\r\n\r\n,\"c\"",
              r.out);

    // The gap between columns 0 and 3 shrinks to one separator and the one before c disappears,
    // while empty rows keep their line ends.
    r = walk(s, kWk4OptOneSeparator | kWk4OptNoQuotes);
    EXPECT_EQ("Budget\r\na,b\r\n\r\nB\r\nC\r\n\r\n\r\n\r\n\r\n\r\nc", r.out);

    // Seven line ends follow b: two close the first sheet, as above, and five stand for rows 0 to
    // 4 of sheet 2. The empty sheet adds nothing once names are off.
    r = walk(s, kWk4OptNoSheetNames | kWk4OptNoQuotes);
    EXPECT_EQ("a,,,b\r\n\r\n\r\n\r\n\r\n\r\n\r\n,c", r.out);

    // Csv_c: a tab; 0x0100 and 0x0007 refused
    r = walk(s, kWk4OptCsvChar | kWk4OptNoQuotes | kWk4OptNoSheetNames, 0, 1000, 1, 9);
    EXPECT_EQ("a\t\t\tb\r\n\r\n\r\n\r\n\r\n\r\n\r\n\tc", r.out);
    EXPECT_EQ(3000, walk(s, kWk4OptCsvChar, 0, 1000, 1, 0x0100).status);
    EXPECT_EQ(3000, walk(s, kWk4OptCsvChar, 0, 1000, 1, 7).status);

    // sheet letters past Z
    BentoMemoryInput none("", 0);
    ObjNode obj;
    // PutSheetName() is called directly, without run(), so an empty input and object are enough,
    // but the sink has to be set by hand.
    Wk4Walk w(none, obj, kWk4OptNoQuotes, 1000, 0);
    RecordingSink sink;
    sink.noQuote = true;
    w.setSink(&sink);
    EXPECT_EQ(0, w.PutSheetName(26));
    EXPECT_EQ(0, w.PutSheetName(255));
    EXPECT_EQ("AA\r\nIV\r\n", sink.out);
}

TEST(Wk4Walk, PagesAndLineEndBatches)
{
    const std::string s = bof(1) + label(0, 0, 0, "a") + label(2, 1, 2, "b") +
                          formats(0, 4, {0x02}) + formats(1, 4, {0x31}) + number(4, 0, 0, 1) +
                          number(4, 1, 0, 1) + kEof + kEof;
    // Page 2 is sheet index 1. The records of both sheets are mixed, so each page has to pass over
    // the other's cells and formats: the same value 1 in row 4 prints as 100.0% here and as 1.00
    // on page 1.
    WalkRun r = walk(s, kWk4OptNoQuotes, 2);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("B\r\n\r\n\r\n,,b\r\n\r\n100.0%", r.out);
    r = walk(s, kWk4OptNoQuotes, 1);
    EXPECT_EQ("A\r\na\r\n\r\n\r\n\r\n1.00", r.out);

    BentoMemoryInput none("", 0);
    ObjNode obj;
    Wk4Walk w(none, obj, 0, 1000, 0);
    RecordingSink sink;
    w.setSink(&sink);
    // 2500 line ends are 5000 bytes, handed over in pieces of at most 2000 bytes, which is 1000
    // line ends each.
    EXPECT_EQ(0, w.PutEol(2500));
    ASSERT_EQ(3u, sink.pieces.size());
    EXPECT_EQ(2000u, sink.pieces[0].size());
    EXPECT_EQ(2000u, sink.pieces[1].size());
    EXPECT_EQ(1000u, sink.pieces[2].size());
}

TEST(Wk4Walk, RecordsOfEachKind)
{
    // The body is the address followed by a ten-byte number at offset 4. Bytes 12 and 13 hold sign
    // and exponent, FF FF for a NaN, and byte 11 is the top of the mantissa: C0 there means ERR,
    // D0 means NA, and 0 leaves the cell empty. The copies move to columns 2 and 3 through byte 3.
    std::string formula(14, '\0');
    formula.replace(0, 4, addr(0, 0, 1));
    formula[11] = char(0xC0);
    formula[12] = formula[13] = char(0xFF);
    std::string naFormula = formula;
    naFormula[11] = char(0xD0);
    naFormula[3] = 2;
    std::string strFormula = formula;
    strFormula[11] = 0;
    strFormula[3] = 3;
    const std::string s =
        bof() + rec(20, addr(0, 0, 0)) + rec(25, formula) + rec(25, naFormula) +
        rec(25, strFormula) + rec(26, addr(0, 0, 4) + "'s" + std::string(1, '\0')) +
        rec(24, addr(1, 0, 0) + le16(0x14)) + rec(21, addr(1, 0, 1)) +
        rec(186, std::string("Page @ of #\\x^y+z") + char(1) + '\0') +
        rec(209, le16(4) + "Box" + std::string(1, '\0') + le16(5) + "Note" + std::string(1, '\0')) +
        rec(100, "skipped") + kEof + kEof;
    WalkRun r = walk(s);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\"A\"\r\n\"ERR\",\"ERR\",\"NA\",,\"'s\"\r\n10,\"NA\"\r\n\"Page  of xyz\"\r\n"
              "\"Box\",\"Note\"",
              r.out);
}

TEST(Wk4Walk, ErrMarkerBeforeAStringOfItsCellIsAStringResult)
{
    // Quattro Pro marks a formula's string result with the NaN of ERR and
    // puts the string in the record behind (quattro_string_result.wk4).
    std::string formula(14, '\0');
    formula.replace(0, 4, addr(0, 0, 0));
    formula[11] = char(0xC0);
    formula[12] = formula[13] = char(0xFF);
    // Carries the same address as the formula, which is what makes it that formula's result. The
    // variant below differs only in its column, and then both cells appear.
    const std::string str = rec(26, addr(0, 0, 0) + "abc" + std::string(1, '\0'));
    WalkRun r = walk(bof() + rec(25, formula) + str + kEof + kEof);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\"A\"\r\n\"abc\"", r.out);
    // A string of another cell, or none before the end: the ERR stands.
    const std::string next = rec(26, addr(0, 0, 1) + "abc" + std::string(1, '\0'));
    r = walk(bof() + rec(25, formula) + next + kEof + kEof);
    EXPECT_EQ("\"A\"\r\n\"ERR\",\"abc\"", r.out);
    r = walk(bof() + rec(25, formula) + kEof + kEof);
    EXPECT_EQ("\"A\"\r\n\"ERR\"", r.out);
}

TEST(Wk4Walk, StreamFramingAndStatuses)
{
    // records split over segments and over 4 KB reads: a long label crosses
    std::string s = bof();
    // Each label record takes 160 bytes, so the stream is 30 + 6400 + 8 = 6438 bytes long. Seven
    // pieces make segments of 920 bytes and thirteen of 496, neither a multiple of 160, so records
    // straddle the borders.
    for (int i = 0; i < 40; ++i)
        s += label(i, 0, 0, std::string(150, char('a' + i % 26)));
    s += kEof + kEof;
    for (size_t pieces : {size_t(1), size_t(7), size_t(13)}) {
        WalkRun r = walk(s, kWk4OptNoQuotes | kWk4OptNoSheetNames, 0, 1000, pieces);
        EXPECT_EQ(0, r.status) << pieces;
        // Line ends stand between rows only, so 40 rows have 39 of two bytes each.
        EXPECT_EQ(40u * 150 + 39 * 2, r.out.size()) << pieces;
    }
    // an EOF header as the stream's last four bytes ends the walk
    EXPECT_EQ(0, walk(bof() + kEof + kEof).status);
    EXPECT_EQ(1, walk(bof() + label(0, 0, 0, "x") + kEof).status);
    EXPECT_EQ(1, walk(bof() + label(0, 0, 0, "x")).status);
    EXPECT_EQ(3001, walk(bof() + rec(2) + kEof + kEof).status);
    EXPECT_EQ(3002, walk(bof() + rec(210, "ab") + kEof + kEof).status);
    // a body above 2,052 bytes
    EXPECT_EQ(3002, walk(bof() + rec(22, std::string(2053, 'x')) + kEof + kEof).status);
    // 2,052 is the largest body that passes. Type 100 is used because its content is skipped and
    // only the length counts.
    EXPECT_EQ(0, walk(bof() + rec(100, std::string(2052, 'x')) + kEof + kEof).status);
    // a record whose body runs past the stream
    EXPECT_EQ(1, walk(bof() + le16(22) + le16(100) + "abc").status);
}

TEST(Wk4Walk, FormatLookupWithCopiesAndGlobals)
{
    // row 3 of sheet 0 copies row 1; a repeated entry covers columns 0-2;
    // the sheet's global format is percent; a kind-15 cell takes it
    std::string row1 = std::string{0, 0} + le16(1) + std::string{0x02, 0, 0, char(0x80), 2} +
                       std::string{0x7F, 0, 0, 0};
    std::string dup = std::string{0, 2} + le16(3) + le16(0) + le16(1);
    std::string gbl = std::string{0, 1} + le16(0) + std::string{0x31, 0, 0, 0} + le16(0) + le16(1) +
                      std::string(1, '\0') + "zero" + std::string(1, '\0');
    // a block copy: rows 64-127 of sheet 0 take the formats of block 0
    std::string blk = le16(6010) + std::string{0, 1, 1, 0, 0};
    const std::string s = bof() + rec(19, row1) + rec(19, dup) + rec(19, gbl) + rec(27, blk) +
                          number(1, 0, 2, 1.5) + number(1, 0, 3, 0.5) + number(3, 0, 1, 2) +
                          number(5, 0, 0, 0.25) + number(5, 0, 1, 0) + number(65, 0, 0, 7) + kEof +
                          kEof;
    // Column 2 of row 1 is still within the repeated entry and prints 1.50; column 3 has 0x7F and
    // falls back to the global percent. Row 5 has no formats and takes the global one too, where
    // the value 0 prints the text stored in that record. Row 65 is row 1 of the second 64-row
    // block, so it gets 7.00.
    WalkRun r = walk(s, kWk4OptNoQuotes | kWk4OptNoSheetNames | kWk4OptOneSeparator);
    EXPECT_EQ(0, r.status);
    std::string lines;
    // From row 5 to row 65 there are 60 line ends.
    for (int i = 0; i < 60; ++i)
        lines += "\r\n";
    EXPECT_EQ("\r\n1.50,50.0%\r\n\r\n2.00\r\n\r\n25.0%,zero" + lines + "7.00", r.out);
}

TEST(Wk4Walk, CraftedLengthsStayInsideTheRecord)
{
    // layer texts whose lengths point far past the body
    std::string big = le16(60000) + "abc";
    // The first text is well formed and the second claims 60000 bytes, so the walk has to keep a
    // and take only xyz from what the body still holds.
    std::string second =
        le16(2) + "a" + std::string(1, '\0') + le16(60000) + "xyz" + std::string(1, '\0');
    std::string name = le16(14000) + le16(0) + std::string(40, 'N');
    const std::string s = bof() + rec(27, name) + rec(209, big) + rec(209, second) +
                          rec(209, le16(1)) + rec(186, "") + rec(186, std::string(1, 'h')) +
                          label(0, 0, 0, std::string(2000, '"')) + kEof + kEof;
    WalkRun r = walk(s, 0);
    EXPECT_EQ(0, r.status);
    // The name has 40 letters and no zero byte. This finds the shortened name between its quotes,
    // and the next check rules out a run one letter longer.
    EXPECT_NE(std::string::npos, r.out.find("\"NNNNNNNNNNNNNNN\"\r\n"));
    EXPECT_EQ(std::string::npos, r.out.find("NNNNNNNNNNNNNNNN"));
    EXPECT_NE(std::string::npos, r.out.find("\"abc\""));
    EXPECT_NE(std::string::npos, r.out.find("\"a\",\"xyz\""));
    // The escaped label is twice as long as its record's text, so it has to come through in one
    // stretch with nothing cut.
    std::string quotes = "\"";
    for (int i = 0; i < 2000; ++i)
        quotes += "\\\"";
    EXPECT_NE(std::string::npos, r.out.find(quotes + "\""));
}
