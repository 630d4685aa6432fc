// The output of a collector: its bytes, line ends and blanks, the size
// limit, failed writes, the helpers of the output set and the status map
// of the engine's results.
#include "pdf_layout_test.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vyrpdf;
using namespace pdftest;

namespace {

TEST(LineOutput, TwoLinesWithBlankAndLineEnds)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"A", 0, 700, 50, 10});
    add(t, {"B", 53, 700, 20, 10});
    add(t, {"Cc", 0, 680, 20, 10});
    t.AddEnter();
    std::ostringstream os;
    int64_t written = 0;
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    ASSERT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), 0);
    EXPECT_EQ(os.str(), std::string(reinterpret_cast<const char*>(t.lead), size_t(t.leadLength)) +
                            "A B\r\nCc\r\n");
    EXPECT_EQ(written, int64_t(os.str().size()));
    // Written once already: no second lead-in.
    std::ostringstream again;
    ASSERT_EQ(OutPutTextContent(t, &again, nullptr, ti, &written), 0);
    EXPECT_EQ(again.str(), "A B\r\nCc\r\n");
}

// Many lines in one collector (its bytes outgrow their first run) and the
// same store reused for a second page: the output is every line with its
// line end, nothing of the first page left.
TEST(LineOutput, ManyLinesAndAReusedStore)
{
    LineStore store;
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    std::string want;
    for (int page = 0; page < 2; ++page) {
        CPdfText t;
        t.lines.useStore(&store);
        utf8Collector(t);
        want.clear();
        std::string line;
        for (int i = 0; i < 30000; ++i) {
            line = std::to_string(page) + "-" + std::to_string(i) + "-line of some length";
            add(t, {line.c_str(), 0, float(30000 - i) * 20, 50, 10});
            want += line + "\r\n";
        }
        t.AddEnter();
        std::ostringstream os;
        int64_t written = 1; // no lead-in
        ASSERT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), 0);
        EXPECT_EQ(os.str(), want);
        EXPECT_EQ(t.lines.size(), 30000u);
    }
}

// Blocks of every short length (short ones are copied by their own paths)
// keep their bytes exactly.
TEST(LineOutput, BlockBytesOfEveryShortLength)
{
    CPdfText t;
    utf8Collector(t);
    std::string want;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    for (size_t n = 1; n <= 40; ++n) {
        const std::string text = letters.substr(n % 5, n);
        add(t, {text.c_str(), 0, float(1000 - n * 20), 50, 10});
        want += text + "\r\n";
    }
    t.AddEnter();
    std::ostringstream os;
    int64_t written = 1;
    ASSERT_EQ(OutPutTextContent(t, &os, nullptr, qftest::textInfo("UTF-8"), &written), 0);
    EXPECT_EQ(os.str(), want);
}

// The limit falls inside a later block: that block alone is cut, on a
// character boundary of its own bytes.
TEST(LineOutput, LimitInsideALaterBlock)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"ab", 0, 700, 50, 10});
    add(t, {"\xC3\xA9\xC3\xA9", 0, 680, 50, 10});
    t.AddEnter();
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = 8;
    std::ostringstream os;
    int64_t written = 1;
    EXPECT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), QF_ERR_LIMIT);
    EXPECT_EQ(os.str(), "ab\r\n\xC3\xA9");
    EXPECT_EQ(written, 7);
}

struct LimitCase {
    const char* name;
    int64_t startWritten, size;
    const char* expected;
    int status;
};

class OutputLimit : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(OutputLimit, CutsOnCharacterBoundary)
{
    const LimitCase& c = GetParam();
    CPdfText t;
    utf8Collector(t);
    add(t, {"\xC3\xA9\xC3\xA9x", 0, 700, 50, 10});
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LIMIT);
    ti.Size = c.size;
    std::ostringstream os;
    int64_t written = c.startWritten;
    EXPECT_EQ(OutPutTextContent(t, &os, nullptr, ti, &written), c.status);
    EXPECT_EQ(os.str(), c.expected);
    EXPECT_EQ(written, c.startWritten + int64_t(os.str().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLimit,
    ::testing::Values(LimitCase{"inside_second_char", 1, 4, "\xC3\xA9", QF_ERR_LIMIT},
                      LimitCase{"equal_to_written", 5, 5, "", QF_ERR_LIMIT},
                      LimitCase{"room_enough", 1, 6, "\xC3\xA9\xC3\xA9x", 0},
                      // Beyond 32 bits: the count and the limit are 64-bit.
                      LimitCase{"large_counts", int64_t(1) << 32, (int64_t(1) << 32) + 2,
                                "\xC3\xA9", QF_ERR_LIMIT}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

TEST(LineOutput, FailedWriteIs24)
{
    CPdfText t;
    utf8Collector(t);
    add(t, {"A", 0, 700, 50, 10});
    qftest::FailingStream fs;
    int64_t written = 0;
    EXPECT_EQ(OutPutTextContent(t, &fs, nullptr, qftest::textInfo("UTF-8"), &written),
              QF_ERR_WRITE);
}

TEST(Helpers, CheakCodeNumAndBasicCodes)
{
    struct {
        const char* set;
        const char* text;
        bool many;
    } cases[] = {
        {"Shift_JIS", "\x8A\xBF", false},     {"WINDOWS31J", "ab", true},
        {"UTF-8", "\xE6\xBC\xA2", false},     {"UTF-8", "\xE6\xBC\xA2\xE6\xBC\xA2", true},
        {"UTF-8", "\xC3\xA9", false},         {"UTF-8", "a", false},
        {"UTF-16", "\x00\x41\x00\x42", true}, {"EUC-JP", "abc", false},
    };
    for (const auto& c : cases) {
        const int n = std::strcmp(c.set, "UTF-16") == 0 ? 4 : int(std::strlen(c.text));
        EXPECT_EQ(
            CPdfPageBase::cheakCodeNum(n, reinterpret_cast<const unsigned char*>(c.text), c.set),
            c.many)
            << c.set << " " << n;
    }
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(AddBasicCode(out, 2001), 0);
    EXPECT_EQ(out[0], 9);
    const struct {
        int state;
        const char* bytes;
    } codes[] = {
        {2002, "\x1B(J"}, {2003, "\x1B(I"}, {2004, "\x1B$@"}, {2005, "\x1B$B"}, {2006, "\x1B$B"}};
    for (const auto& c : codes) {
        ASSERT_EQ(AddBasicCode(out, c.state), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), c.bytes);
        EXPECT_EQ(out[3], 9) << "exactly three bytes";
    }
}

TEST(Helpers, ConversionsInAConverterScopeStartAsAFreshRecordDoes)
{
    // Within a scope each pair of sets keeps one converter record open;
    // every conversion still starts as one of a record of its own would:
    // in ISO-2022-JP's initial state whatever shift the piece before
    // left open, with no carriage return pending from a piece that ended
    // in one, and a stateful output closing its shift in each piece.
    auto set = [](const char* name, bool bigEndian) {
        TEXTINFO_V5 ti = qftest::textInfo(name);
        ti.bBigEndian = bigEndian ? 1 : 0;
        return ti;
    };
    const TEXTINFO_V5 utf16 = set("UTF-16", true), iso = set("ISO-2022-JP", false);
    const TEXTINFO_V5 utf16le = set("UTF-16", false), ucs4 = set("UCS-4", true);
    const struct {
        TEXTINFO_V5 from, to;
        std::string bytes;
    } steps[] = {
        {iso, utf16, "\x1B$BF|"},
        {iso, utf16, "AB"},
        {iso, utf16, "\x1B$BF|K\\\x1B(BA"},
        {iso, utf16, "\x1B$B"},
        {iso, utf16, "CD"},
        {utf16, iso, std::string("\x65\xE5", 2)},
        {utf16, iso, std::string("\0A", 2)},
        {utf16, utf16le, std::string("\0a\0\r", 4)},
        {utf16, utf16le, std::string("\0\n\0b", 4)},
        {ucs4, utf16, std::string("\0\0\xFE\xFF\0\0\0a", 8)},
        {ucs4, utf16, std::string("\0\0\0\r", 4)},
        {ucs4, utf16, std::string("\0\0\0\n", 4)},
    };
    auto convertAll = [&] {
        std::vector<std::string> out;
        for (const auto& s : steps) {
            std::vector<unsigned char> buf(s.bytes.size() * 4 + 5);
            int n = 0;
            const int ok =
                CConvConvert(buf.data(), n, reinterpret_cast<const unsigned char*>(s.bytes.data()),
                             int(s.bytes.size()), s.from, s.to);
            out.push_back(std::to_string(ok) + ":" +
                          std::string(reinterpret_cast<char*>(buf.data()), size_t(n)));
        }
        return out;
    };
    const std::vector<std::string> fresh = convertAll();
    EXPECT_EQ(fresh[1], "1:" + std::string("\0A\0B", 4));
    EXPECT_EQ(fresh[4], "1:" + std::string("\0C\0D", 4));
    EXPECT_EQ(fresh[8].substr(0, 2), "1:");
    EXPECT_NE(fresh[8].find(std::string("\n\0", 2)), std::string::npos);
    {
        const ConverterScope scope;
        EXPECT_EQ(convertAll(), fresh);
        {
            const ConverterScope inner;
            EXPECT_EQ(convertAll(), fresh);
        }
        EXPECT_EQ(convertAll(), fresh);
    }
    EXPECT_EQ(convertAll(), fresh);
}

TEST(Helpers, ErrorInfoMapTable)
{
    const int table[][2] = {{0, 0},       {12, 12},     {22, 22},     {24, 24},     {25, 25},
                            {1000, 3002}, {1002, 3002}, {1004, 27},   {2001, 3002}, {3000, 3001},
                            {3104, 3001}, {3116, 3001}, {4003, 3002}, {5000, 12},   {5001, 3002},
                            {5002, 3001}, {5003, 11},   {5004, 3002}, {7000, 3002}, {6000, 3000},
                            {-1, 3000}};
    for (const auto& row : table)
        EXPECT_EQ(ErrorInfoMap(row[0]), row[1]) << row[0];
}

} // namespace
