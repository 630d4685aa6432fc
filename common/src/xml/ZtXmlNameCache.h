#ifndef ZTXMLNAMECACHE_H
#define ZTXMLNAMECACHE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZtName.h"

namespace ZtCommonNS {

// A parser's own memory of the names it has read: text to interned name,
// without the shared name table's lock. Element and attribute names repeat
// endlessly in a document, so nearly every name read is found here.
//
// It is also the budget of the names one input may add: every name the
// shared table holds stays there for the life of the process, so an input
// of ever new names (millions of distinct element and attribute names in a
// few megabytes of a package) would hold hundreds of megabytes for good.
// Past MAX_NEW_NAMES names that are not builtin, or past MAX_NEW_UNITS
// units of them, a name not met before is answered as unkeptName() and the
// refusal is recorded: the parser leaves such names' attributes out and
// reads such elements as nameless, and its user tells the cut.
class ZtXmlNameCache
{
public:
    static constexpr int MAX_NEW_NAMES = 65536;
    static constexpr int64_t MAX_NEW_UNITS = int64_t(1) << 22;

    ZtXmlNameCache();

    ZtName intern(const UChar* text, int32_t length);
    // The same, with the text's hash already taken (a reader that hashes
    // while it reads spares the second pass over the name).
    ZtName intern(const UChar* text, int32_t length, uint32_t hash);
    // Forgets every name and refusal: the budget starts again (a new input).
    void clear();

    // The name that stands for every name past the budget. Its text is no
    // XML name ("#" cannot start one), so no document can write it.
    ZtName unkeptName() const { return m_unkept; }
    bool isUnkept(ZtName name) const { return name == m_unkept; }
    // A name was refused since the last clear.
    bool refusedNames() const { return m_refused; }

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
    int m_newNames;
    int64_t m_newUnits;
    bool m_refused;
    // Interned with the cache: the shared table is made again after the
    // library's clean-up, so the name's id is not a process constant.
    ZtName m_unkept;
};

// Qualified names as their ASCII bytes stand in the input ("w:p") to the
// two interned halves: a tag or attribute name found here costs one
// comparison of its bytes instead of a trip through the name cache per
// half. A name's hash chooses a set of two slots; a new name takes the one
// used less recently, so two names that take turns (an element and its
// attribute, met millions of times) keep their places even when their
// hashes choose one set, and a document of ever new names only makes the
// slots change hands. A name once written stays in its slot until another
// takes the slot: the slot is the name's place (see at).
class ZtXmlQNameCache
{
public:
    static constexpr int MAX_LENGTH = 32; // longer names are not cached
    // Names up to this long are compared as one word.
    static constexpr int WORD_LENGTH = 8;

    struct Entry {
        uint64_t head; // the first WORD_LENGTH bytes, zeros behind the name
        uint32_t hash;
        uint8_t length; // 0: the slot is empty
        char bytes[MAX_LENGTH];
        ZtNameEnum prefix;
        ZtNameEnum localName;
    };

    // How a host lays a word out in memory.
    enum class ByteOrder { LITTLE, BIG };
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    static constexpr ByteOrder HOST_ORDER = ByteOrder::BIG;
#else
    static constexpr ByteOrder HOST_ORDER = ByteOrder::LITTLE;
#endif

    // The word a host of that order loads from the eight bytes at b.
    template <ByteOrder order> static uint64_t loadWord(const unsigned char* b)
    {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i)
            word |= uint64_t(b[i]) << (order == ByteOrder::LITTLE ? 8 * i : 56 - 8 * i);
        return word;
    }

    // The first WORD_LENGTH bytes of a name of length bytes, its first byte
    // lowest, zeros behind it; available: how many bytes may be read at
    // bytes. The same number on every host: the word a host loads is put
    // in the name's order before the mask keeps its low bytes, which hold
    // the name only then (a big-endian host that masked the word as it
    // loaded it would keep the bytes after a short name instead, and "ab"
    // and "cd" followed by the same bytes would share a head).
    template <ByteOrder order>
    static uint64_t headOfOn(const char* bytes, size_t length, size_t available)
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
        if (available >= WORD_LENGTH) {
            // Compilers make one load of the eight (and a byte swap where
            // the host is big-endian).
            uint64_t head = loadWord<order>(b);
            if (order == ByteOrder::BIG)
                head = __builtin_bswap64(head);
            if (length < WORD_LENGTH)
                head &= (uint64_t(1) << (8 * length)) - 1;
            return head;
        }
        uint64_t head = 0;
        const size_t n = length < WORD_LENGTH ? length : WORD_LENGTH;
        for (size_t i = 0; i < n; ++i)
            head |= uint64_t(b[i]) << (8 * i);
        return head;
    }
    static uint64_t headOf(const char* bytes, size_t length, size_t available)
    {
        return headOfOn<HOST_ORDER>(bytes, length, available);
    }
    static uint32_t hashOf(const char* bytes, size_t length, uint64_t head)
    {
        uint64_t h = (head ^ length) * 0x9E3779B97F4A7C15u;
        for (size_t i = WORD_LENGTH; i < length; ++i)
            h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3u;
        // A product's low bits depend only on the factors' low bits, so the
        // set (the hash's low byte) would not see a name's later bytes:
        // "text:p", "text:s" and "text:c" would share one set of two slots
        // and push each other out at every tag. The high half folded in
        // and multiplied again spreads every byte over the low ones.
        h ^= h >> 32;
        h *= 0x9E3779B97F4A7C15u;
        return static_cast<uint32_t>(h >> 32);
    }

    // The entry of the length bytes; null when not held.
    const Entry* find(const char* bytes, size_t length, uint64_t head, uint32_t hash) const
    {
        if (!m_entries)
            return nullptr;
        const size_t set = hash & (SETS - 1);
        for (size_t way = 0; way < WAYS; ++way) {
            const Entry& e = m_entries[set * WAYS + way];
            if (e.head != head || e.length != length)
                continue;
            if (length > WORD_LENGTH && std::memcmp(e.bytes + WORD_LENGTH, bytes + WORD_LENGTH,
                                                    length - WORD_LENGTH) != 0)
                continue;
            m_next[set] = static_cast<uint8_t>(way ^ 1);
            return &e;
        }
        return nullptr;
    }
    // Holds the name; the slot it took, or -1 when it is not held (too long,
    // or without a local name).
    int add(const char* bytes, size_t length, uint64_t head, uint32_t hash, ZtName prefix,
            ZtName localName);
    // Forgets every name (what a name maps to may change with the budget
    // of a new input).
    void clear();
    // The slot of an entry find answered.
    uint16_t slotOf(const Entry* e) const { return static_cast<uint16_t>(e - m_entries.get()); }
    // The entry of a slot (null before the first name; an empty one has
    // length 0).
    const Entry* at(uint16_t slot) const
    {
        return m_entries && slot < SETS * WAYS ? &m_entries[slot] : nullptr;
    }

private:
    static constexpr size_t SETS = 256;
    static constexpr size_t WAYS = 2;
    std::unique_ptr<Entry[]> m_entries; // from the first name on
    // Per set, the way a new name takes.
    mutable std::unique_ptr<uint8_t[]> m_next;
};

} // namespace ZtCommonNS

#endif
