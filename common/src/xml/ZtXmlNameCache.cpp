/*
 * Looks up names already read in two tables, one by the text of a single name and one by the bytes
 * of a qualified name. The first grows and probes onward from a taken slot; the second has a fixed
 * size and overwrites. A text missing from the first is tried as a builtin name before it is
 * charged to the budget of new names.
 */
#include "ZtXmlNameCache.h"

#include "ZtNameTable.h"

namespace ZtCommonNS {

namespace {

uint32_t hashText(const UChar* text, int32_t length)
{
    uint32_t h = ZtXmlNameCache::HASH_START;
    for (int32_t i = 0; i < length; ++i)
        h = ZtXmlNameCache::hashStep(h, text[i]);
    return h;
}

// Names are a few units long: a plain loop beats a call to memcmp.
bool sameUnits(const char16_t* a, const UChar* b, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

ZtXmlNameCache::ZtXmlNameCache()
    : m_slots(256), m_count(0), m_newNames(0), m_newUnits(0), m_refused(false),
      m_unkept(UnicodeString(u"#unkept-name"))
{}

void ZtXmlNameCache::clear()
{
    // The swap frees the memory of a grown table, which emptying the vector would keep; an unused
    // table is left alone.
    if (m_count != 0 || m_slots.size() != 256)
        std::vector<Slot>(256).swap(m_slots);
    m_count = 0;
    m_newNames = 0;
    m_newUnits = 0;
    m_refused = false;
    m_unkept = ZtName(UnicodeString(u"#unkept-name"));
}

ZtName ZtXmlNameCache::intern(const UChar* text, int32_t length)
{
    if (length <= 0)
        return ZtName();
    return intern(text, length, hashText(text, length));
}

ZtName ZtXmlNameCache::intern(const UChar* text, int32_t length, uint32_t h)
{
    if (length <= 0)
        return ZtName();
    // The size is a power of two, so the mask wraps the index: after slot 255 of 256 comes slot 0.
    // The probe ends because the table is never more than half full.
    size_t mask = m_slots.size() - 1;
    size_t i = h & mask;
    for (;;) {
        Slot& slot = m_slots[i];
        if (slot.id == 0)
            break;
        if (slot.hash == h && slot.text.size() == static_cast<size_t>(length) &&
            sameUnits(slot.text.data(), text, length))
            return ZtName(slot.id);
        i = (i + 1) & mask;
    }
    ZtName name;
    if (ZtNameEnum id = ZtNameTable::getBuiltinNameEnum(text, length)) {
        name = ZtName(id);
    } else {
        // A refused text takes no slot, so it comes back here each time it is met, while names
        // stored earlier are still found above.
        if (m_newNames >= MAX_NEW_NAMES || m_newUnits + length > MAX_NEW_UNITS) {
            m_refused = true;
            return m_unkept;
        }
        name = ZtName(UnicodeString(text, length));
        // An id of 0 marks an empty slot, so a name without a positive id cannot be stored.
        if (name.getID() <= 0)
            return name;
        ++m_newNames;
        m_newUnits += length;
    }
    Slot& slot = m_slots[i];
    slot.hash = h;
    slot.id = name.getID();
    slot.text.assign(text, static_cast<size_t>(length));
    // The 129th name doubles a table of 256. Growing comes last because it invalidates both the
    // slot reference and the index.
    if (++m_count * 2 > static_cast<int>(m_slots.size()))
        grow();
    return name;
}

void ZtXmlQNameCache::clear()
{
    m_entries.reset();
    m_next.reset();
}

int ZtXmlQNameCache::add(const char* bytes, size_t length, uint64_t head, uint32_t hash,
                         ZtName prefix, ZtName localName)
{
    // Length 0 is refused because it marks an empty slot.
    if (length == 0 || length > MAX_LENGTH || localName.getID() <= 0 || prefix.getID() < 0)
        return -1;
    if (!m_entries) {
        m_entries.reset(new Entry[SETS * WAYS]());
        m_next.reset(new uint8_t[SETS]());
    }
    const size_t set = hash & (SETS - 1);
    // Hash 0x305 selects set 5, slots 10 and 11. The flip makes the other slot next in line.
    // Nothing checks for an equal entry, so callers should try find first.
    const size_t slot = set * WAYS + m_next[set];
    m_next[set] ^= 1;
    Entry& e = m_entries[slot];
    e.head = head;
    e.hash = hash;
    e.length = static_cast<uint8_t>(length);
    std::memcpy(e.bytes, bytes, length);
    e.prefix = prefix.getID();
    e.localName = localName.getID();
    return static_cast<int>(slot);
}

void ZtXmlNameCache::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    size_t mask = m_slots.size() - 1;
    // The stored hashes place the names again without reading their texts, and no comparison is
    // needed since all of them differ.
    for (Slot& slot : old) {
        if (slot.id == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].id != 0)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}

} // namespace ZtCommonNS
