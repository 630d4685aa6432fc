#include "ZtXmlNameCache.h"

#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// The head of a qualified name is the same number on every host: the
// name's bytes with its first byte lowest, zeros behind it. The expected
// heads are written out from the bytes' ASCII codes, and the head is
// computed as a host of each byte order computes it, whatever this host's
// order: a word masked in the order it was loaded in keeps the bytes after
// a short name on a big-endian host, and fails here on any host.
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
    using Order = ZtXmlQNameCache::ByteOrder;
    for (const auto& c : cases) {
        const size_t available = c.available ? c.available : std::string(c.bytes).size();
        EXPECT_EQ(c.head, ZtXmlQNameCache::headOfOn<Order::LITTLE>(c.bytes, c.length, available))
            << c.bytes << " length " << c.length << " available " << available;
        EXPECT_EQ(c.head, ZtXmlQNameCache::headOfOn<Order::BIG>(c.bytes, c.length, available))
            << c.bytes << " length " << c.length << " available " << available
            << " on a big-endian host";
        EXPECT_EQ(c.head, ZtXmlQNameCache::headOf(c.bytes, c.length, available)) << c.bytes;
    }
    // The word each host loads: the first byte at the top of a big-endian
    // word, at the bottom of a little-endian one.
    const unsigned char word[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0x0807060504030201u, ZtXmlQNameCache::loadWord<Order::LITTLE>(word));
    EXPECT_EQ(0x0102030405060708u, ZtXmlQNameCache::loadWord<Order::BIG>(word));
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

// Two names whose hashes choose the same place, met in turn (an element
// and its attribute, millions of times), are both held: neither pushes the
// other out, and the third name of that place takes the one met longest
// ago. The names' slots are what the end tag's check goes back to.
TEST(ZtXmlQNameCache, TwoNamesOfOnePlaceAreBothHeld)
{
    const std::string p = "t:s", c = "t:c", x = "t:x";
    const uint64_t pHead = ZtXmlQNameCache::headOf(p.data(), 3, 3);
    const uint64_t cHead = ZtXmlQNameCache::headOf(c.data(), 3, 3);
    const uint64_t xHead = ZtXmlQNameCache::headOf(x.data(), 3, 3);
    const uint32_t hash = 77; // one place for all three
    const ZtName prefix(UnicodeString(u"t"));
    ZtXmlQNameCache cache;
    const int pSlot = cache.add(p.data(), 3, pHead, hash, prefix, ZtName(UnicodeString(u"s")));
    const int cSlot = cache.add(c.data(), 3, cHead, hash, prefix, ZtName(UnicodeString(u"c")));
    ASSERT_GE(pSlot, 0);
    ASSERT_GE(cSlot, 0);
    EXPECT_NE(pSlot, cSlot);
    for (int i = 0; i < 3; ++i) {
        const ZtXmlQNameCache::Entry* e = cache.find(p.data(), 3, pHead, hash);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(ZtName(UnicodeString(u"s")).getID(), e->localName);
        EXPECT_EQ(pSlot, cache.slotOf(e));
        e = cache.find(c.data(), 3, cHead, hash);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(ZtName(UnicodeString(u"c")).getID(), e->localName);
        EXPECT_EQ(cSlot, cache.slotOf(e));
    }
    // c was met last: x takes the place of p.
    EXPECT_EQ(pSlot, cache.add(x.data(), 3, xHead, hash, prefix, ZtName(UnicodeString(u"x"))));
    EXPECT_EQ(nullptr, cache.find(p.data(), 3, pHead, hash));
    EXPECT_NE(nullptr, cache.find(c.data(), 3, cHead, hash));
    EXPECT_NE(nullptr, cache.find(x.data(), 3, xHead, hash));
    // A name the cache does not hold takes no slot.
    EXPECT_EQ(-1, cache.add(p.data(), 0, pHead, hash, prefix, ZtName(UnicodeString(u"s"))));
}

// Names that differ only in their last byte (a namespace's elements and
// attributes: "text:p", "text:s", "text:c") are spread over the cache's
// sets: each of twenty such names added in turn is still held.
TEST(ZtXmlQNameCache, NamesPartedOnlyByTheirLastByteAreAllHeld)
{
    for (const std::string stem : {"text:", "w:", "table:table-", "draw:frame-x"}) {
        std::vector<std::string> names;
        for (char last = 'a'; last < 'a' + 20; ++last)
            names.push_back(stem + last);
        ZtXmlQNameCache cache;
        const ZtName prefix(UnicodeString(u"p"));
        auto hashOf = [](const std::string& n) {
            return ZtXmlQNameCache::hashOf(n.data(), n.size(),
                                           ZtXmlQNameCache::headOf(n.data(), n.size(), n.size()));
        };
        for (const std::string& n : names) {
            const uint64_t head = ZtXmlQNameCache::headOf(n.data(), n.size(), n.size());
            ASSERT_GE(cache.add(n.data(), n.size(), head, hashOf(n), prefix,
                                ZtName(UnicodeString::fromUTF8(n.substr(stem.size())))),
                      0);
        }
        for (const std::string& n : names) {
            const uint64_t head = ZtXmlQNameCache::headOf(n.data(), n.size(), n.size());
            EXPECT_NE(nullptr, cache.find(n.data(), n.size(), head, hashOf(n))) << n;
        }
    }
}

} // namespace
