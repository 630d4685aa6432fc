#include "ZtXmlNameCache.h"

#include "ZtNameTable.h"

namespace ZtCommonNS {

namespace {

uint32_t hashText(const UChar* text, int32_t length)
{
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < length; ++i) {
        h ^= text[i];
        h *= 16777619u;
    }
    return h;
}

} // namespace

ZtXmlNameCache::ZtXmlNameCache() : m_slots(256), m_count(0) {}

ZtName ZtXmlNameCache::intern(const UChar* text, int32_t length)
{
    if (length <= 0)
        return ZtName();
    if (length > MAX_LENGTH) {
        ZtNameEnum id = ZtNameTable::getBuiltinNameEnum(text, length);
        return id ? ZtName(id) : ZtName(UnicodeString(text, length));
    }
    uint32_t h = hashText(text, length);
    size_t mask = m_slots.size() - 1;
    size_t i = h & mask;
    for (;;) {
        Slot& slot = m_slots[i];
        if (slot.id == 0)
            break;
        if (slot.hash == h && slot.text.size() == static_cast<size_t>(length) &&
            slot.text.compare(0, slot.text.size(), text, static_cast<size_t>(length)) == 0)
            return ZtName(slot.id);
        i = (i + 1) & mask;
    }
    ZtNameEnum id = ZtNameTable::getBuiltinNameEnum(text, length);
    ZtName name = id ? ZtName(id) : ZtName(UnicodeString(text, length));
    if (name.getID() <= 0 || m_count >= MAX_ENTRIES)
        return name;
    Slot& slot = m_slots[i];
    slot.hash = h;
    slot.id = name.getID();
    slot.text.assign(text, static_cast<size_t>(length));
    if (++m_count * 2 > static_cast<int>(m_slots.size()))
        grow();
    return name;
}

void ZtXmlNameCache::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    size_t mask = m_slots.size() - 1;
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
