/*
 * Checks the lookup of the one known key: its default, its environment override and the limits of
 * the caller's buffer. The fixture removes the variable before and after each test, so neither the
 * caller's environment nor an earlier test decides the result.
 */
#include "vyr_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class ConfTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("VYR_TBLPATH"); }
    void TearDown() override { unsetenv("VYR_TBLPATH"); }
};

TEST_F(ConfTest, DefaultPathAndRoom)
{
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(6, vyr_GetKeyValue("Charsetpath", buf, 64));
    EXPECT_STREQ("base2/", buf);

    // Room for the text but not its NUL: nothing is copied.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(0, vyr_GetKeyValue("Charsetpath", buf, 6));
    EXPECT_EQ('x', buf[0]);
    EXPECT_EQ(6, vyr_GetKeyValue("Charsetpath", buf, 7));
}

TEST_F(ConfTest, KeyIsCaseSensitiveAndUnique)
{
    char buf[64] = "keep";
    EXPECT_EQ(0, vyr_GetKeyValue("charsetpath", buf, 64));
    EXPECT_EQ(0, vyr_GetKeyValue("Charsetpath ", buf, 64));
    EXPECT_EQ(0, vyr_GetKeyValue("", buf, 64));
    EXPECT_STREQ("keep", buf);
}

TEST_F(ConfTest, EnvironmentWins)
{
    setenv("VYR_TBLPATH", "/opt/tables/", 1);
    char buf[64];
    EXPECT_EQ(12, vyr_GetKeyValue("Charsetpath", buf, 64));
    EXPECT_STREQ("/opt/tables/", buf);
    EXPECT_EQ(0, vyr_GetKeyValue("Charsetpath", buf, 12));
    // Set but empty is a value too.
    setenv("VYR_TBLPATH", "", 1);
    // The result 0 is also the length of an empty value; only the buffer, now emptied of the
    // earlier path, tells this apart from a refusal.
    EXPECT_EQ(0, vyr_GetKeyValue("Charsetpath", buf, 64));
    EXPECT_STREQ("", buf);
}

} // namespace
