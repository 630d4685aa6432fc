#include "ZtUUID.h"
#include "ZtUnicodeRange.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ZtNameTable.h"
#include "ZtValue.h"

using namespace ZtCommonNS;

namespace {

struct ListCase {
    const char* text;
    bool result;
    const char* ranges; // toString afterwards
    int endOffset;      // where end points, in UTF-16 units
};

TEST(ZtUnicodeRange, ReadingLists)
{
    const ListCase cases[] = {
        {"U+0041-005A", true, "U+0041-005A", 11},
        {"U+4??", true, "U+04??", 5},
        {"U+??", true, "U+00??", 4},
        {"U+0100-", true, "U+0100-10FFFF", 7},
        {"U+20000-2FFFF", true, "U+2????", 13},
        {"U+0-FFFF", true, "U+????", 8},
        {"U+0030-0039, U+0041-0046", true, "U+0030-0039,U+0041-0046", 24},
        {"U+41,", true, "U+0041", 5},
        {"'abd'", true, "U+0061-0062,U+0064", 5},
        {"\"\xF0\x9F\x98\x80\"", true, "U+1F600", 4},
        {"", true, "", 0},
        {"  ", true, "", 2},
        {"u+41", false, "", 0},
        {"Ux", false, "", 1},
        {"U+0042-0041", true, "", 11},
        {"U+0042-0041, U+0043", false, "", 11},
        {"U+41 U+42", false, "U+0041", 5},
        {"'ab", true, "", 3},
        {"U+41, 'ab", true, "U+0041", 9},
        {"U+30-39,U+35-45", true, "U+0030-0045", 15},
    };
    for (const ListCase& c : cases) {
        ZtUnicodeRange range;
        UnicodeString text = u(c.text);
        const UChar* buffer = text.getTerminatedBuffer();
        const UChar* end = nullptr;
        EXPECT_EQ(c.result, range.parseUnicodeRange(buffer, &end)) << c.text;
        EXPECT_EQ(c.ranges, utf8(range.toString())) << c.text;
        EXPECT_EQ(c.endOffset, end - buffer) << c.text;
    }
}

TEST(ZtUnicodeRange, MembershipAndMerging)
{
    ZtUnicodeRange range;
    UnicodeString text = u("U+0041-005A");
    EXPECT_TRUE(range.parseUnicodeRange(text.getTerminatedBuffer(), nullptr));
    EXPECT_EQ(1, range.getRangeCount());
    EXPECT_TRUE(range.inRange(0x41));
    EXPECT_TRUE(range.inRange(0x5A));
    EXPECT_FALSE(range.inRange(0x40));
    EXPECT_FALSE(range.inRange(0x5B));

    ZtUnicodeRange merged;
    UnicodeString list = u("U+0030-0039, U+0041-0046");
    merged.parseUnicodeRange(list.getTerminatedBuffer(), nullptr);
    merged.addRange(ZtUnicodeRange::URange{0x3A, 0x40});
    EXPECT_EQ("U+0030-0046", utf8(merged.toString()));
    EXPECT_EQ(1, merged.getRangeCount());

    ZtUnicodeRange overlap;
    overlap.addRange(ZtUnicodeRange::URange{0x61, 0x63});
    overlap.addRange(ZtUnicodeRange::URange{0x62, 0x70});
    EXPECT_EQ("U+0061-0070", utf8(overlap.toString()));

    ZtUnicodeRange swallow;
    swallow.addRange(ZtUnicodeRange::URange{1, 2});
    swallow.addRange(ZtUnicodeRange::URange{4, 5});
    swallow.addRange(ZtUnicodeRange::URange{7, 8});
    EXPECT_EQ(3, swallow.getRangeCount());
    swallow.addRange(ZtUnicodeRange::URange{1, 0x20});
    EXPECT_EQ("U+0001-0020", utf8(swallow.toString()));

    ZtUnicodeRange ordered;
    ordered.addRange(ZtUnicodeRange::URange{0x100, 0x100});
    ordered.addRange(ZtUnicodeRange::URange{0x10, 0x10});
    ordered.addRange(ZtUnicodeRange::URange{0x50, 0x5F});
    ordered.addRange(ZtUnicodeRange::URange{0x7FFFFFFF, 0x7FFFFFFF});
    ordered.addRange(ZtUnicodeRange::URange{0x7FFFFFFE, 0x7FFFFFFE});
    EXPECT_EQ("U+0010,U+005?,U+0100,U+7FFFFFFE-7FFFFFFF", utf8(ordered.toString()));
    EXPECT_TRUE(ordered.inRange(0x55));
    EXPECT_FALSE(ordered.inRange(0x60));

    ZtUnicodeRange copy(ordered);
    ZtUnicodeRange assigned;
    assigned = copy;
    copy.clearRange();
    EXPECT_EQ(0, copy.getRangeCount());
    EXPECT_EQ(4, assigned.getRangeCount());
    assigned.addRange(swallow);
    EXPECT_TRUE(assigned.inRange(0x20));
    assigned.addRange(assigned);
    EXPECT_EQ(4, assigned.getRangeCount());
}

TEST(ZtUnicodeRange, FromValues)
{
    ZtUnicodeRange all;
    EXPECT_TRUE(all.parseUnicodeRange(ZtValue(ZtName(ZtNAME_all))));
    EXPECT_EQ("U+0000-10FFFF", utf8(all.toString()));
    EXPECT_TRUE(all.inRange(0x10FFFF));
    EXPECT_FALSE(all.inRange(0x110000));

    ZtUnicodeRange quoted;
    EXPECT_TRUE(quoted.parseUnicodeRange(ZtValue(u("xy"), ZtUNIT_QUOTED)));
    EXPECT_EQ("U+0078-0079", utf8(quoted.toString()));

    ZtUnicodeRange plain;
    EXPECT_TRUE(plain.parseUnicodeRange(ZtValue(u("U+26"))));
    EXPECT_EQ("U+0026", utf8(plain.toString()));

    ZtUnicodeRange number;
    EXPECT_FALSE(number.parseUnicodeRange(ZtValue(12)));
}

TEST(ZtUUID, TextShapeAndDigest)
{
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        ZtUUID id;
        std::string plain = utf8(id.toString(false));
        std::string hyphens = utf8(id.toString(true));
        ASSERT_EQ(32u, plain.size());
        ASSERT_EQ(36u, hyphens.size());
        for (size_t pos : {8u, 13u, 18u, 23u})
            EXPECT_EQ('-', hyphens[pos]);
        std::string stripped;
        for (char c : hyphens)
            if (c != '-')
                stripped += c;
        EXPECT_EQ(plain, stripped);
        EXPECT_EQ(std::string::npos, plain.find_first_not_of("0123456789ABCDEF"));
        seen.insert(plain);

        const unsigned char* b = id.getBytes();
        unsigned digest = 0;
        for (int w = 0; w < 4; ++w)
            digest ^= (unsigned(b[4 * w]) << 24) | (unsigned(b[4 * w + 1]) << 16) | (unsigned(b[4 * w + 2]) << 8)
                      | unsigned(b[4 * w + 3]);
        EXPECT_EQ(digest, id.toUint32());
        char first[3];
        std::snprintf(first, sizeof first, "%02X", b[0]);
        EXPECT_EQ(std::string(first), plain.substr(0, 2));
    }
    EXPECT_EQ(16u, seen.size());
}

} // namespace
