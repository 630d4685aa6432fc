#include "ZtXmlNameCache.h"

#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// The head of a qualified name is the same number on every host: the
// name's bytes with its first byte lowest, zeros behind it. The expected
// heads are written out from the bytes' ASCII codes, so that a head copied
// from memory in the host's order fails here on a big-endian host, where
// the mask kept the bytes after a short name instead of the name.
TEST(ZtXmlQNameCache, TheHeadHoldsTheNamesOwnBytesWhateverTheHost)
{
    const struct {
        const char* bytes; // the name and what follows it in the input
        size_t length;     // the name's length
        size_t available;  // bytes that may be read (0: strlen)
        uint64_t head;
    } cases[] = {
        {"ab x=\"1\"/>", 2, 0, 0x6261u},
        {"cd x=\"1\"/>", 2, 0, 0x6463u},
        {"w:p/>      ", 3, 0, 0x703A77u},
        {"w:t xml:space", 3, 0, 0x743A77u},
        {"a>\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 1, 0, 0x61u},
        {"w:tbl w:", 5, 0, 0x6C62743A77u},
        {"abcdefg>", 7, 0, 0x67666564636261u},
        {"abcdefgh>", 8, 0, 0x6867666564636261u},
        {"abcdefghij>", 10, 0, 0x6867666564636261u},
        // Near the end of the buffer the head is put together from fewer
        // bytes and must come out the same.
        {"ab", 2, 2, 0x6261u},
        {"w:p", 3, 3, 0x703A77u},
        {"abcdefg", 7, 7, 0x67666564636261u},
        {"abcdefgh", 8, 8, 0x6867666564636261u},
        {"abcdefgh", 0, 8, 0u},
    };
    for (const auto& c : cases) {
        const size_t available = c.available ? c.available : std::string(c.bytes).size();
        EXPECT_EQ(c.head, ZtXmlQNameCache::headOf(c.bytes, c.length, available))
            << c.bytes << " length " << c.length << " available " << available;
    }
}

// Two short names followed by the same bytes stay two names for the cache.
TEST(ZtXmlQNameCache, ShortNamesFollowedByTheSameBytesAreTwoNames)
{
    const std::string ab = "ab x=\"1\"/>";
    const std::string cd = "cd x=\"1\"/>";
    const uint64_t abHead = ZtXmlQNameCache::headOf(ab.data(), 2, ab.size());
    const uint64_t cdHead = ZtXmlQNameCache::headOf(cd.data(), 2, cd.size());
    ASSERT_NE(abHead, cdHead);
    const uint32_t abHash = ZtXmlQNameCache::hashOf(ab.data(), 2, abHead);
    const uint32_t cdHash = ZtXmlQNameCache::hashOf(cd.data(), 2, cdHead);

    ZtXmlQNameCache cache;
    cache.add(ab.data(), 2, abHead, abHash, ZtName(), ZtName(UnicodeString(u"ab")));
    EXPECT_EQ(nullptr, cache.find(cd.data(), 2, cdHead, cdHash));
    cache.add(cd.data(), 2, cdHead, cdHash, ZtName(), ZtName(UnicodeString(u"cd")));
    const ZtXmlQNameCache::Entry* e = cache.find(cd.data(), 2, cdHead, cdHash);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(ZtName(UnicodeString(u"cd")).getID(), e->localName);

    // Through the parser: each tag keeps its own name.
    EXPECT_EQ("S(r) S(ab/) E(ab) S(cd/) E(cd) E(r) END",
              traceOf("<r><ab x=\"1\"/><cd x=\"1\"/></r>"));
}

} // namespace
