/*
 * Implements the two containers a ZtValue can hold, an array of values and a map of values keyed
 * by name, with an iterator over the map and the ZtValue members that create and edit them. A
 * ZtValue keeps its container as a raw pointer and owns one reference to it, which the code here
 * adds by hand. The low nine bits of m_tag hold kind and unit, and the bits above them the member
 * name, so a value can change kind and keep its name. Values that share a container see each
 * other's edits; clone() gives a value its own.
 */
#include <iterator>

#include "ZtValue.h"
#include "ZtValueInternal.h"

namespace ZtCommonNS {

// Answers failed look-ups. The iterator returns it by reference, so it has to outlive the call.
const ZtNamedValue ZtNamedValue::NULL_VALUE;

namespace {

// The key of a name among the members: the 23 bits the tag can hold.
inline ZtNameEnum memberKey(ZtName name)
{
    // Look-ups must cut the ID as the tag does, or an entry stored under its tag's name would not
    // be found again. Names whose IDs agree in these 23 bits share one entry.
    return static_cast<ZtNameEnum>(static_cast<uint32_t>(name.getID()) & 0x7FFFFFu);
}

// Lets an iterator over a null map run on an empty one, so its methods need no null test.
const ZtNamedValueMap::EntryMap s_noEntries;

} // namespace

// ---- ZtValueArray -----------------------------------------------------------

ZtValueArray::~ZtValueArray() {}

unsigned ZtValueArray::getTypeID() const
{
    return TYPE_ID;
}

// The base types are listed by hand, so a change of base class has to be repeated here.
bool ZtValueArray::isA(unsigned id) const
{
    return id == TYPE_ID || id == ZtRCObject::TYPE_ID || id == ZtObjectBase::TYPE_ID;
}

UnicodeString ZtValueArray::getTypeName() const
{
    return UnicodeString("ZtValueArray", -1, US_INV);
}

// Copies one level: the items are separate values, but an array or map inside an item is still
// shared with the original.
ZtPtr<ZtValueArray> ZtValueArray::clone() const
{
    ZtPtr<ZtValueArray> copy(new ZtValueArray);
    copy->m_items = m_items;
    return copy;
}

ZtValue ZtValueArray::item(int index) const
{
    // Negative and too large indexes both give null, so a caller needn't check the count first.
    if (index < 0 || index >= getCount())
        return ZtValue::NULL_VALUE;
    return m_items[static_cast<size_t>(index)];
}

// ---- ZtNamedValueMap --------------------------------------------------------

ZtNamedValueMap::~ZtNamedValueMap() {}

unsigned ZtNamedValueMap::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNamedValueMap::isA(unsigned id) const
{
    return id == TYPE_ID || id == ZtRCObject::TYPE_ID || id == ZtObjectBase::TYPE_ID;
}

UnicodeString ZtNamedValueMap::getTypeName() const
{
    return UnicodeString("ZtNamedValueMap", -1, US_INV);
}

ZtPtr<ZtNamedValueMap> ZtNamedValueMap::clone() const
{
    ZtPtr<ZtNamedValueMap> copy(new ZtNamedValueMap);
    copy->m_entries = m_entries;
    return copy;
}

ZtNamedValue ZtNamedValueMap::item(int index) const
{
    if (index < 0 || index >= getCount())
        return ZtNamedValue::NULL_VALUE;
    auto it = m_entries.begin();
    // May walk entry by entry from the start, which makes a loop over all indexes quadratic;
    // ZtNamedValueMapIterator goes through the map once.
    std::advance(it, index);
    return it->second;
}

ZtNamedValue ZtNamedValueMap::getNamedItem(ZtName name) const
{
    auto it = m_entries.find(memberKey(name));
    if (it == m_entries.end())
        return ZtNamedValue::NULL_VALUE;
    return it->second;
}

void ZtNamedValueMap::setNamedItem(ZtName name, const ZtValue& value)
{
    setNamedItem(ZtNamedValue(name, value));
}

void ZtNamedValueMap::setNamedItem(const ZtNamedValue& entry)
{
    // The key comes from the entry's own tag, so key and stored name can't disagree.
    ZtNameEnum key = entry.getMemberNameID();
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        it->second = entry;
    else
        m_entries.emplace(key, entry);
}

void ZtNamedValueMap::removeNamedItem(ZtName name)
{
    m_entries.erase(memberKey(name));
}

// Removes the entry only if it equals value; a different value under the same name stays.
void ZtNamedValueMap::removeNamedItem(ZtName name, const ZtValue& value)
{
    auto it = m_entries.find(memberKey(name));
    if (it != m_entries.end() && it->second == value)
        m_entries.erase(it);
}

// ---- ZtNamedValueMapIterator ------------------------------------------------

ZtNamedValueMapIterator::ZtNamedValueMapIterator(const ZtNamedValueMap* map)
    : m_entries(map ? &map->m_entries : &s_noEntries), m_pos(m_entries->begin())
{
}

bool ZtNamedValueMapIterator::hasNext() const
{
    return m_pos != m_entries->end();
}

// The position lies between entries: next() returns the one after it and previous() the one
// before, so calling one after the other returns the same entry twice. The reference points into
// the map, and the iterator only borrows the map's entries, so the map must outlive both.
const ZtNamedValue& ZtNamedValueMapIterator::next()
{
    if (m_pos == m_entries->end())
        return ZtNamedValue::NULL_VALUE;
    const ZtNamedValue& entry = m_pos->second;
    ++m_pos;
    return entry;
}

bool ZtNamedValueMapIterator::hasPrevious() const
{
    return m_pos != m_entries->begin();
}

const ZtNamedValue& ZtNamedValueMapIterator::previous()
{
    if (m_pos == m_entries->begin())
        return ZtNamedValue::NULL_VALUE;
    --m_pos;
    return m_pos->second;
}

void ZtNamedValueMapIterator::setToStart()
{
    m_pos = m_entries->begin();
}

void ZtNamedValueMapIterator::setToEnd()
{
    m_pos = m_entries->end();
}

// ---- Array and compound members of ZtValue ----------------------------------

ZtValueArray* ZtValue::getValueArray() const
{
    // The pointer was stored as a ZtRCObject*, so it must be cast back to that first; going
    // straight to the derived class would be wrong if the base doesn't sit at its start.
    return getKind() == KIND_ARRAY ? static_cast<ZtValueArray*>(static_cast<ZtRCObject*>(m_payload.p)) : nullptr;
}

ZtNamedValueMap* ZtValue::getNamedValueMap() const
{
    return getKind() == KIND_COMPOUND ? static_cast<ZtNamedValueMap*>(static_cast<ZtRCObject*>(m_payload.p))
                                      : nullptr;
}

// Together with getNthItem this lets callers loop over any value: null has no items, and a single
// value counts as its own item 0.
int ZtValue::getArrayCount() const
{
    if (isNull())
        return 0;
    if (ZtValueArray* array = getValueArray())
        return array->getCount();
    return 1;
}

ZtValue ZtValue::getNthItem(int index) const
{
    if (ZtValueArray* array = getValueArray())
        return array->getNthItem(index);
    return index == 0 ? *this : NULL_VALUE;
}

// Turns this value into an array with the former content as its only item, or into an empty array
// if there was none. The value keeps its member name.
void ZtValue::makeArray()
{
    if (getValueArray())
        return;
    ZtValueArray* array = new ZtValueArray;
    // This reference belongs to the payload set at the end.
    array->addRef();
    // The former content moves into the array together with whatever it
    // held (string, object or container reference).
    if (hasContent()) {
        ZtValue former;
        former.m_payload = m_payload;
        former.m_tag = m_tag;
        // The reference passes to former without any counting. Clearing the payload here keeps two
        // values from releasing the same content.
        m_payload.i = 0;
        m_tag &= ~0x1FFull;
        array->m_items.push_back(std::move(former));
    }
    // Clears the whole payload first, since a pointer may be narrower than the 64-bit integer.
    m_payload.i = 0;
    m_payload.p = static_cast<ZtRCObject*>(array);
    m_tag = (m_tag & ~0x1FFull) | tagOf(KIND_ARRAY, ZtUNIT_NONE);
}

void ZtValue::addItem(const ZtValue& value)
{
    // A copy first: value may be this value itself or live inside it.
    ZtValue item(value);
    // Appends to the shared array, so other values holding it see the item too. Adding an array to
    // itself makes it contain itself, which is why walks over values limit their depth.
    if (ZtValueArray* array = getValueArray()) {
        array->addItem(item);
        return;
    }
    // The first item added to null becomes the value itself, and an array appears with the second:
    // null plus 1 is 1, then adding 2 gives an array of 1 and 2.
    if (isNull()) {
        *this = std::move(item);
        return;
    }
    makeArray();
    getValueArray()->m_items.push_back(std::move(item));
}

// Takes over a reference the caller has already added and doesn't release the old payload, so the
// caller must have moved that away before.
void ZtValue::setCompound(ZtNamedValueMap* map)
{
    m_payload.i = 0;
    m_payload.p = static_cast<ZtRCObject*>(map);
    m_tag = (m_tag & ~0x1FFull) | tagOf(KIND_COMPOUND, ZtUNIT_NONE);
}

void ZtValue::makeCompound()
{
    if (getNamedValueMap())
        return;
    ZtNamedValueMap* map = new ZtNamedValueMap;
    map->addRef();
    if (hasContent()) {
        ZtNamedValue former;
        former.m_payload = m_payload;
        former.m_tag = m_tag & 0x1FFull; // unnamed entry
        m_payload.i = 0;
        m_tag &= ~0x1FFull;
        // Key 0 is where a look-up with the empty name ID goes, so getNamedItem returns the former
        // content for it both before and after the change.
        map->m_entries.emplace(0, std::move(former));
    }
    setCompound(map);
}

ZtValue ZtValue::getNamedItem(ZtName name) const
{
    if (ZtNamedValueMap* map = getNamedValueMap())
        return map->getNamedItem(name);
    return name.getID() == 0 ? *this : NULL_VALUE;
}

void ZtValue::setNamedItem(ZtName name, const ZtValue& value)
{
    setNamedItem(ZtNamedValue(name, value));
}

// A value that isn't a compound becomes one. The copy must come first, because makeCompound would
// move the content out from under entry.
void ZtValue::setNamedItem(const ZtNamedValue& entry)
{
    ZtNamedValue copy(entry); // entry may be this value or live inside it
    makeCompound();
    getNamedValueMap()->setNamedItem(copy);
}

// Does nothing on other kinds; a map that loses its last entry stays an empty compound.
void ZtValue::removeNamedItem(ZtName name)
{
    if (ZtNamedValueMap* map = getNamedValueMap())
        map->removeNamedItem(name);
}

ZtValue ZtValue::clone() const
{
    ZtValue copy(*this);
    if (ZtValueArray* array = getValueArray()) {
        ZtPtr<ZtValueArray> dup = array->clone();
        // copy still shares the original's container, so that reference is given up first. The one
        // added next belongs to the payload and keeps the duplicate alive once dup goes out of
        // scope.
        copy.releasePayload();
        dup->addRef();
        copy.m_payload.p = static_cast<ZtRCObject*>(dup.get());
    } else if (ZtNamedValueMap* map = getNamedValueMap()) {
        ZtPtr<ZtNamedValueMap> dup = map->clone();
        copy.releasePayload();
        dup->addRef();
        copy.m_payload.p = static_cast<ZtRCObject*>(dup.get());
    }
    return copy;
}

} // namespace ZtCommonNS
