#ifndef ZTXMLNAMECACHE_H
#define ZTXMLNAMECACHE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZtName.h"

namespace ZtCommonNS {

// A parser's own memory of the names it has read: text to interned name,
// without the shared name table's lock. Element and attribute names repeat
// endlessly in a document, so nearly every name read is found here. The
// cache stops growing at MAX_ENTRIES (names read after that go to the shared
// table each time), so a document of ever new names cannot make it grow
// without bound.
class ZtXmlNameCache
{
public:
    static constexpr int MAX_ENTRIES = 8192;
    static constexpr int MAX_LENGTH = 128; // longer names are not cached

    ZtXmlNameCache();

    ZtName intern(const UChar* text, int32_t length);
    // The same, with the text's hash already taken (a reader that hashes
    // while it reads spares the second pass over the name).
    ZtName intern(const UChar* text, int32_t length, uint32_t hash);

    static constexpr uint32_t HASH_START = 2166136261u;
    static uint32_t hashStep(uint32_t h, UChar unit) { return (h ^ unit) * 16777619u; }
    int size() const { return m_count; }

private:
    struct Slot {
        uint32_t hash;
        ZtNameEnum id; // 0: the slot is empty
        std::u16string text;
    };

    void grow();

    std::vector<Slot> m_slots; // open addressing, a power of two in size
    int m_count;
};

} // namespace ZtCommonNS

#endif
