// LMBCS decoding into runs and the quoting of cell texts.
#include "lotus_lmbcs.h"
#include "lotus_numfmt.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyrlotus;

namespace {

struct LRun {
    std::string text;
    int index;
    bool operator==(const LRun& o) const { return text == o.text && index == o.index; }
};

std::vector<LRun> decode(const std::string& in, int lang, int codeByte)
{
    std::vector<LRun> runs;
    LmbcsOptions o;
    o.langCode = lang;
    o.codeByte = codeByte;
    std::string log;
    o.log = [&log](const char* line) { log += line; };
    EXPECT_EQ(ReadLmbcs(reinterpret_cast<const uint8_t*>(in.data()), in.size(), o,
                        [&](const std::string& r, int i) {
                            runs.push_back({r, i});
                            return 0;
                        }),
              0);
    EXPECT_EQ(log, "Get LMBCS Information\n");
    return runs;
}

TEST(LotusLmbcs, Decoding)
{
    // code byte below 16: 0x82 is e-acute of code page 850
    EXPECT_EQ(decode("caf\x82", kLangEnglish, 0), (std::vector<LRun>{{"caf\xE9", 0}}));
    // group 1 with 0x20 is the diaeresis; 0xA0 is a space
    EXPECT_EQ(decode(std::string("a\x01\x20", 3), kLangEnglish, 0),
              (std::vector<LRun>{{"a", 0}, {"\xA8", 10}}));
    EXPECT_EQ(decode("x\xA0y", kLangEnglish, 0), (std::vector<LRun>{{"x y", 0}}));
    // a switch into a group and back gives three runs
    EXPECT_EQ(decode(std::string("ab\x01\x82\x01\x82"
                                 "cd",
                                 8),
                     kLangEnglish, 0),
              (std::vector<LRun>{{"ab", 0}, {"\xE9\xE9", 10}, {"cd", 0}}));
    // double-byte characters stay whole with a code byte of 16 or more
    EXPECT_EQ(decode("\x82\xA0z", kLangJapanese, 16), (std::vector<LRun>{{"\x82\xA0z", 0}}));
    // NUL ends the text, 24 to 31 skip their operand, a cut group byte ends it
    EXPECT_EQ(decode(std::string("a\x18Zb\0c", 6), kLangEnglish, 0),
              (std::vector<LRun>{{"ab", 0}}));
    EXPECT_EQ(decode(std::string("a\x10\x82", 3), kLangEnglish, 0), (std::vector<LRun>{{"a", 0}}));
    // group 0x0F holds control characters: a line break in a cell
    // (lotus_crlf.wk4: "abc" 0F 2D 0F 2A "def") stays in the cell's one run
    EXPECT_EQ(decode("abc\x0F\x2D\x0F\x2A"
                     "def",
                     kLangEnglish, 0),
              (std::vector<LRun>{{"abc\r\ndef", 0}}));
    EXPECT_EQ(decode("\x01\x82\x0F\x29x\x0F\x20\x0F\x9Fy", kLangEnglish, 0),
              (std::vector<LRun>{{"\xE9", 10},
                                 {"\tx"
                                  "y",
                                  0}}));
}

TEST(LotusLmbcs, Quoting)
{
    EXPECT_EQ(Filter("A\"B", kLangEnglish), "\"A\\\"B\"");
    EXPECT_EQ(Filter("a\nb\rc", kLangEnglish), "\"ab\rc\"");
    EXPECT_EQ(Filter("abc\r\ndef", kLangEnglish), "\"abc\rdef\""); // quoted once
    // a trail byte that looks like a quote stays with its lead byte
    EXPECT_EQ(Filter("\x81\x22", kLangJapanese), "\"\x81\x22\"");
    // 2,000 quotes double and keep their enclosing quotes
    std::string q(2000, '"');
    std::string f = Filter(q, kLangEnglish);
    EXPECT_EQ(f.size(), 4002u);
    EXPECT_EQ(f.front(), '"');
    EXPECT_EQ(f.back(), '"');
}

TEST(LotusLmbcs, CharacterSets)
{
    bool dbcs = false;
    EXPECT_STREQ(GetString_123(kLangJapanese, &dbcs), "WINDOWS31J");
    EXPECT_TRUE(dbcs);
    EXPECT_STREQ(GetString_123(kLangTaiwanese, &dbcs), "ISO-8859-1");
    EXPECT_FALSE(dbcs);
    EXPECT_STREQ(GetLanName(10), "ISO-8859-1");
    EXPECT_STREQ(GetLanName(99), "");
    EXPECT_EQ(lmbcs01(0x3B), 0xA0);
    EXPECT_EQ(lmbcs01(0xFF), 0x80);
}

} // namespace
