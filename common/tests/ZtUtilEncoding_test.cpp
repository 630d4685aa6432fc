/*
 * Checks how names of character encodings are reduced to one agreed name. A name is first turned
 * into a comparison key by EncodingMap::normalize, the key is looked up among the aliases, and the
 * canonical name comes back; getStandardEncoding is tested as a separate naming scheme on top of
 * similar input. The tests cover the static ZtUtil calls, the alias table itself, and an
 * EncodingMap object owned by the test.
 */
#include "ZtNameTable.h"
#include "ZtUtil.h"
#include "ZtUtilEncodingTable.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtUtilEncoding, CanonicalNames)
{
    // A name is recognised by its whole key, so the extra letter in "x-utf-8" makes it unknown and
    // it returns as given. "UTF-16" without a byte order maps to ISO-10646-UCS-2, while the LE and
    // BE forms keep names of their own.
    const struct {
        const char* name;
        const char* canonical;
    } cases[] = {
        {"utf8", "UTF-8"},
        {"UTF_8", "UTF-8"},
        {"utf-08", "UTF-8"},
        {"x-utf-8", "x-utf-8"},
        {"UTF-16", "ISO-10646-UCS-2"},
        {"unicode", "ISO-10646-UCS-2"},
        {"UTF-16LE", "UTF-16LE"},
        {"utf-16be", "UTF-16BE"},
        {"UTF-32", "ISO-10646-UCS-4"},
        {"shift_jis", "WINDOWS31J"},
        {"Windows-31J", "WINDOWS31J"},
        {"ks_c_5601-1987", "KoreanKSC"},
        {"gb2312", "ChineseGBK"},
        {"big5", "ChineseBIG5"},
        {"ISO_8859-1:1987", "ISO-8859-1"},
        {"latin-1", "ISO-8859-1"},
        {"ISO-8859-01", "ISO-8859-1"},
        {"iso8859-15", "ISO-8859-15"},
        {"ANSI_X3.4-1968", "US-ASCII"},
        {"euc-jp", "EUC-JP"},
        {"ISO-8859-12", "ISO-8859-12"},
        {"windows-1252", "windows-1252"},
        {"", ""},
        {"--", "--"},
        {" utf8 ", "UTF-8"},              // the key drops the spaces
        {"\xC3\xA9utf8", "UTF-8"},        // ...and characters beyond ASCII
        {"unknown name ", "unknown name "}, // unknown names come back untouched
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.canonical, utf8(ZtUtil::getCanonicalEncoding(u(c.name)))) << c.name;
}

TEST(ZtUtilEncoding, Normalize)
{
    // Leading zeros go from a run of digits as it stood in the input, before the punctuation is
    // lost: "ISO-8859-01" has the runs 8859 and 01 and gives ISO88591, not ISO885901. An all-zero
    // run keeps one zero, as "a0b00" gives A0B0.
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"ISO_8859-1:1987", "ISO885911987"}, {"Shift_JIS", "SHIFTJIS"}, {"latin-1", "LATIN1"},
        {"ISO-8859-01", "ISO88591"},         {"utf8", "UTF8"},           {"0012", "12"},
        {"000", "0"},                        {"100", "100"},             {"a0b00", "A0B0"},
        {"", ""},                            {"\xC3\xBF", ""},            {"\xC3\xBE", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, utf8(EncodingMap::normalize(u(c.name)))) << c.name;
}

TEST(ZtUtilEncoding, AliasTable)
{
    EXPECT_EQ(82, kEncodingAliasCount);
    std::map<std::string, std::string> keys;
    std::set<std::string> canonical;
    for (int i = 0; i < kEncodingAliasCount; ++i) {
        std::string key = utf8(EncodingMap::normalize(UnicodeString(kEncodingAliases[i].alias)));
        std::string name = utf8(ZtNameTable::getBuiltinNameString(kEncodingAliases[i].canonical));
        ASSERT_FALSE(name.empty()) << i;
        // Aliases that share a key share the canonical name.
        auto ins = keys.emplace(key, name);
        // emplace leaves an existing entry alone, so for a repeated key this compares the row with
        // the name stored by the earlier one.
        EXPECT_EQ(ins.first->second, name) << key;
        canonical.insert(name);
        EXPECT_EQ(name, utf8(ZtUtil::getCanonicalEncoding(UnicodeString(kEncodingAliases[i].alias))));
    }
    // The 82 rows fold into 71 keys, so 11 rows differ from another only in ways that normalize
    // removes. Adding an alias means updating these totals.
    EXPECT_EQ(71u, keys.size());
    EXPECT_EQ(27u, canonical.size());
    // A canonical name must map to itself, so that converting a name twice gives the same result
    // as converting it once.
    for (const std::string& name : canonical)
        EXPECT_EQ(name, utf8(ZtUtil::getCanonicalEncoding(u(name.c_str()))));
}

TEST(ZtUtilEncoding, OwnMapAndClear)
{
    EncodingMap map;
    EXPECT_EQ("sjis-is-not", utf8(map.getCanonicalEncoding(u("sjis-is-not"))));
    EXPECT_EQ("WINDOWS31J", utf8(map.getCanonicalEncoding(u("SHIFT-JIS"))));
    // After clear the map no longer knows the alias, and the lookup hands the name back unchanged
    // instead of filling the table again.
    map.clear();
    EXPECT_EQ("SHIFT-JIS", utf8(map.getCanonicalEncoding(u("SHIFT-JIS"))));
}

TEST(ZtUtilEncoding, StandardNames)
{
    const struct {
        const char* name;
        const char* standard;
    } cases[] = {
        {"", "UTF-8"},
        {"   ", "UTF-8"},
        {"utf-16", "UTF-16BE"},
        {"UTF-32", "UTF-32BE"},
        {"utf-16le", "UTF-16LE"},
        {" shift_jis ", "Shift_JIS"},
        {"ChineseBIG5", "Big5"},
        {"ChineseGBK", "GBK"},
        {"ANSI_X3.4", "ANSI_X3.4-1968"},
        {"ISO_646.IRV", "ANSI_X3.4-1968"},
        {"latin1", "ISO_8859-1:1987"},
        {"no-such-charset", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.standard, utf8(ZtUtil::getStandardEncoding(u(c.name)))) << c.name;
}

} // namespace
