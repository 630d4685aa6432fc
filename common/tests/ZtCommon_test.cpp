#include "ZtCommon.h"
#include "ZtLang.h"
#include "ZtName.h"
#include "ZtNameTable.h"
#include "ZtUri.h"
#include "ZtUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
