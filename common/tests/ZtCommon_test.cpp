#include "ZtCommon.h"
#include "ZtLang.h"
#include "ZtName.h"
#include "ZtNameTable.h"
#include "ZtScript.h"
#include "ZtUri.h"
#include "ZtUtil.h"
#include "ZtUtilNumbering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

using namespace ZtCommonNS;

namespace {

// The clean-up is the library's last call, so it runs in a child process.
TEST(ZtCommonDeathTest, CleanupIsTheLastCall)
{
    EXPECT_EXIT(
        {
            initialize();
            ZtNameTable::addRefSharedNameTable();
            ZtName dynamic(UnicodeString(u"only-until-cleanup"));
            ZtUriStreamParam::s_userAgent = new UnicodeString(u"agent");
            cleanup();
            bool ok = ZtUriStreamParam::s_userAgent == nullptr;
            ok = ok && ZtNameTable::getSharedNameString(dynamic.getID()).isEmpty();
            // A document's release after the clean-up finds no table.
            ZtNameTable::releaseSharedNameTable();
            // Builtin names stay; the alias map is gone, so names come back
            // unchanged instead of crashing.
            ok = ok && ZtName(UnicodeString(u"auto")).getID() == 250;
            ok = ok && ZtUtil::getCanonicalEncoding(UnicodeString(u"utf8")) == UnicodeString(u"utf8");
            ZtUtil::cleanup();
            ok = ok && ZtLang("ger") == ZtLang("deu");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

bool alphabetsFreed()
{
    return !s_upperAlphabetLatin && !s_lowerAlphabetLatin && !s_upperAlphabetGreek && !s_lowerAlphabetGreek
           && !s_upperAlphabetCyrillic && !s_lowerAlphabetCyrillic;
}

// Every process-wide table the utilities build is freed: the pointers are
// null afterwards, and the leak check of the sanitizer build, which runs
// when the child exits, finds nothing unreachable.
TEST(ZtCommonDeathTest, CleanupAfterUseLeavesNothingBehind)
{
    EXPECT_EXIT(
        {
            ZtUtil::formatNumber(27, UnicodeString(u"a"), UnicodeString(), 0, ZtLang("de"), ZtNAME_auto);
            ZtUtil::formatNumber(3, UnicodeString(u"\u05D0"), UnicodeString(), 0, ZtLang(), ZtNAME_auto);
            ZtUtil::convertKansuji(1234LL, ZtName(ZtNAME_readable), ZtName(ZtNAME_kanji), UnicodeString(),
                                   UnicodeString());
            for (const char16_t* name : {u"hebrew", u"Decimal", u"kansuji", u"lower-latin", u"japanese-formal"}) {
                const ZtUtil::CounterStyle* style =
                    ZtUtil::getPredefinedCounterStyle(ZtName(UnicodeString(name)), nullptr);
                if (style)
                    style->formatNumber(12345, &ZtUtil::getPredefinedCounterStyle, nullptr, false);
            }
            ZtScript(UnicodeString(u"jpn"));
            ZtScript::getScriptFromText(UnicodeString(u"abc\u3042"), false);
            std::istringstream in("some bytes");
            ZtUtil::encodeBase64(in, 10);
            std::ostringstream packed;
            ZtUtil::deflate(packed, reinterpret_cast<const unsigned char*>("abcabcabc"), 9);
            std::ostringstream unpacked;
            ZtUtil::inflate(unpacked, reinterpret_cast<const unsigned char*>(packed.str().data()),
                            static_cast<unsigned>(packed.str().size()));
            bool ok = ZtUtil::s_predefinedCounterStyles && !alphabetsFreed();

            // The utility clean-up alone: the counter styles are built again
            // on request, the alphabets are not.
            ZtUtil::cleanup();
            ok = ok && !ZtUtil::s_predefinedCounterStyles && alphabetsFreed();
            ok = ok && ZtUtil::getPredefinedCounterStyle(ZtName(ZtNAME_decimal), nullptr)
                 && ZtUtil::s_predefinedCounterStyles && ZtUtil::s_predefinedCounterStyles->size() == 1;
            // Letter tokens fall back on their default alphabets.
            ok = ok
                 && ZtUtil::formatNumber(27, UnicodeString(u"a"), UnicodeString(), 0, ZtLang("de"), ZtNAME_auto)
                        == UnicodeString(u"aa");
            ok = ok && alphabetsFreed();

            cleanup();
            ok = ok && !ZtUtil::s_predefinedCounterStyles && alphabetsFreed();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ZtCommonDeathTest, CleanupOfAnUntouchedLibrary)
{
    EXPECT_EXIT(
        {
            cleanup();
            cleanup();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
