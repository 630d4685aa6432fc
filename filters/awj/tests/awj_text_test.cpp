// Word-processing data sets of both builds: the byte table, characters cut
// between runs, runs that end in a lead byte or 0x00, the CWJ object texts,
// the source character set by language code, and a damaged run.
#include "awj_test_support.h"

#include <gtest/gtest.h>

using namespace awjtest;

namespace {

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // three characters in UTF-8

std::string repeated(const char* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

TEST(AwjText, RunsByTheByteTable)
{
    struct Case {
        const char* build;
        const char* stem;
        int16_t lang;
        std::string text;
    } cases[] = {
        {"awj", "abc", 2000, "AB\nC\n"},
        {"cwj", "abc", 2000, "AB\nC\n"},
        // A two-byte character whose lead byte ends the first run.
        {"awj", "lead_split", 2000, "a" + kNihongo + "b\n"},
        {"cwj", "lead_split", 2000, "a" + kNihongo + "b\n"},
        // A run of one lead byte goes in front of the next run.
        {"awj", "lead_run", 2000, "a" + kNihongo + "\n"},
        {"cwj", "lead_run", 2000, "a" + kNihongo + "\n"},
        // A run ending in 0x00 loses that byte.
        {"awj", "nul_end", 2000, "abcd\n"},
        {"cwj", "nul_end", 2000, "abcd\n"},
        // 0xD0 is a dash in AWJ; CWJ keeps the byte (Latin-1 here).
        {"awj", "d0", 1000, "x-y\n"},
        {"cwj", "d0", 1000, "x\xC3\x90y\n"},
        // Language code 2000 reads Shift_JIS, -1 (and every other) Latin-1.
        {"awj", "japanese", 2000, kNihongo + "\n"},
        {"cwj", "japanese", -1, "\xC2\x93\xC3\xBA\xC2\x96{\xC2\x8C\xC3\xAA\n"},
        // CWJ: X, the object's text (longer than eleven bytes), Y; a second
        // 0x06 finds no object left and inserts nothing.
        {"cwj", "objects", 2000, "Xobj-text-15byteYZ\n"},
        // One run of 9,000 bytes goes out whole.
        // One run of 9,000 bytes goes out whole, in both builds.
        {"awj", "long_run", 2000, repeated("0123456789", 900) + "\n"},
        {"cwj", "long_run", 1000, repeated("0123456789", 900) + "\n"},
    };
    for (const Case& c : cases) {
        const Plugin& p = plugin(c.build);
        const std::string name = std::string(c.stem) + "." + c.build;
        Extracted e = extract(p, fixture(name), textInfo(), docInfo(p, c.lang));
        EXPECT_EQ(e.status, 0) << name;
        EXPECT_EQ(e.bytes, utf8(c.text)) << name;
    }
}

TEST(AwjText, RunLengthMismatchStopsAfterEarlierRuns)
{
    for (const char* b : {"awj", "cwj"}) {
        const Plugin& p = plugin(b);
        const std::string name = std::string("run_mismatch.") + b;
        Extracted s = extractStream(p, fixture(name), textInfo(), docInfo(p));
        EXPECT_EQ(s.status, 3000) << b;
        EXPECT_EQ(s.bytes, utf8("first")) << b;
        Extracted f = extract(p, fixture(name), textInfo(), docInfo(p));
        EXPECT_EQ(f.status, 3000) << b;
        EXPECT_FALSE(f.exists) << b;
    }
}

TEST(AwjText, OutputSetsAndLineEnds)
{
    // ISO-8859-1 output: characters it lacks become '?'.
    Extracted e =
        extract(cwj(), fixture("japanese.cwj"), textInfo(0, 0, "ISO-8859-1"), docInfo(cwj(), 2000));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.bytes, "???\r\n");
    // Line-end kind 3 (LF).
    e = extract(awj(), fixture("abc.awj"), textInfo(QF_OPT_LINEEND_3), docInfo(awj()));
    EXPECT_EQ(e.bytes, "\xEF\xBB\xBF"
                       "AB\nC\n");
}

} // namespace
