/*
 * Checks how language codes are normalised when a ZtLang is built: certain three-letter codes are
 * replaced by their counterparts, a country behind a hyphen or underscore is split off, and "none"
 * counts as no language. The first test asks the mapping table directly, and the later ones see
 * the same mapping through the constructors, the three-letter lookup and the ordering used for map
 * keys.
 */
#include "ZtLang.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ZtCommonNS;

namespace {

TEST(ZtLang, Bibliographic)
{
    // The whole language part must match in lower case: "GER" and "germ" stay as they are, and so
    // does "nonea" although it begins with "none". The separator and country are carried over
    // unchanged, so "ger_CH" keeps its underscore.
    const struct {
        const char* code;
        const char* mapped;
    } cases[] = {
        {"ger", "deu"},     {"ger-DE", "deu-DE"}, {"ger_CH", "deu_CH"}, {"none", ""},
        {"de", "de"},       {"GER", "GER"},       {"germ", "germ"},     {"Ger", "Ger"},
        {"jav", "jaw"},     {"fre-CA", "fra-CA"}, {"chi", "zho"},       {"scr", "hrv"},
        {"wel", "cym"},     {"", ""},             {"xyz", "xyz"},       {"nonea", "nonea"},
    };
    for (const auto& c : cases) {
        ZtCStr r = s_ISO639Bibliographic.get(u(c.code));
        EXPECT_EQ(c.mapped, r.getMBString()) << c.code;
    }
}

TEST(ZtLang, CodesKeptAsGiven)
{
    // Two- and three-letter forms are not converted into each other: "fr" stays "fr" and "deu"
    // stays "deu". Code that compares languages therefore sees them as different.
    const struct {
        const char* code;
        const char* language;
        const char* country;
    } cases[] = {
        {"ger", "deu", ""},
        {"fre-CA", "fra", "CA"},
        {"fr", "fr", ""},
        {"deu", "deu", ""},
        {"zh-TW", "zh", "TW"},
        {"zh_TW", "zh", "TW"},
        {"none", "", ""},
        {"", "", ""},
        {"en-US", "en", "US"},
        {"kht", "kht", ""},
        {"jav", "jaw", ""},
    };
    for (const auto& c : cases) {
        ZtLang lang(u(c.code));
        EXPECT_STREQ(c.language, lang.getLanguage()) << c.code;
        EXPECT_STREQ(c.country, lang.getCountry()) << c.code;
    }
    // The cast selects the char pointer constructor, where null acts like an empty code.
    EXPECT_STREQ("", ZtLang(static_cast<const char*>(nullptr)).getLanguage());
    EXPECT_STREQ("deu", ZtLang("ger").getLanguage());
    EXPECT_STREQ("", ZtLang(ZtName(u("none"))).getLanguage());
    EXPECT_STREQ("deu", ZtLang(ZtName(u("ger"))).getLanguage());
    EXPECT_TRUE(ZtLang(u("none")).getLocale() == Locale::getRoot());
    EXPECT_TRUE(ZtLang("").getLocale() == Locale::getRoot());
}

TEST(ZtLang, WithCountry)
{
    // "none" as the country means no country, just as it means no language in first place.
    ZtLang none(u("de"), u("none"));
    EXPECT_STREQ("de", none.getLanguage());
    EXPECT_STREQ("", none.getCountry());
    ZtLang ch(u("de"), u("CH"));
    EXPECT_STREQ("CH", ch.getCountry());
    EXPECT_STREQ("CH", ch.getLocale().getCountry());
    // The language argument is mapped here too, although the country comes separately.
    ZtLang fr(u("fre"), u("CA"));
    EXPECT_STREQ("fra", fr.getLanguage());
    EXPECT_STREQ("CA", fr.getCountry());
}

TEST(ZtLang, Iso3)
{
    // Bibliographic codes are mapped before the lookup, so "ger" gives "deu". An unknown code such
    // as "xyz" gives an empty string instead of being echoed.
    const struct {
        const char* code;
        const char* iso3;
    } cases[] = {
        {"en", "eng"}, {"kht", "kht"}, {"ksw", "ksw"}, {"mnw", "mnw"}, {"xyz", ""},
        {"ger", "deu"}, {"fr-CA", "fra"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.iso3, utf8(ZtLang(u(c.code)).getISO3Language())) << c.code;
}

TEST(ZtLang, OrderAndMaps)
{
    // Languages compare first and countries second, with a missing country before a present one.
    // The reversed check matters because std::map needs a strict order.
    EXPECT_TRUE(ZtLang("de") < ZtLang("deu"));
    EXPECT_TRUE(ZtLang("de") < ZtLang(u("de"), u("CH")));
    EXPECT_FALSE(ZtLang(u("de"), u("CH")) < ZtLang("de"));
    EXPECT_TRUE(ZtLang("ger") == ZtLang("deu"));
    EXPECT_TRUE(ZtLang("de") != ZtLang("deu"));
    // "ger" and "deu" are one key after mapping, so the second assignment overwrites the first:
    // two entries, with 2 under "deu".
    std::map<ZtLang, int> m;
    m[ZtLang("ger")] = 1;
    m[ZtLang("deu")] = 2;
    m[ZtLang("en")] = 3;
    EXPECT_EQ(2u, m.size());
    EXPECT_EQ(2, m[ZtLang("deu")]);
    ZtLang copy = ZtLang("fre-CA");
    ZtLang assigned;
    assigned = copy;
    EXPECT_STREQ("fra", assigned.getLanguage());
    EXPECT_STREQ("CA", assigned.getCountry());
    // The mapping has to work again after cleanup, so nothing built before may be needed for it.
    ZtLang::cleanup();
    EXPECT_STREQ("deu", ZtLang("ger").getLanguage());
}

} // namespace
