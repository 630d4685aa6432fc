#ifndef OOXNAME_H
#define OOXNAME_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

#include "OoxNameEnum.h"
#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {
class ZtValue;
}

namespace OoxCommon {

using icu::UnicodeString;

// One id of the OOXML name table. Names compare by id only; the table holds
// every text once, so equal ids mean equal texts. Lookups by text are exact
// and case-sensitive: a text outside the table is the empty name 0.
//
// The table is built when the library is loaded and only read afterwards,
// so any number of threads may convert names at once.
class OXName
{
public:
    constexpr OXName() : m_id(OX_EMPTY) {}
    constexpr OXName(OXNameEnum id) : m_id(id) {}
    // The id of the name's text. Element and attribute names of every OOXML
    // part pass through here, so it is an index into a table kept by shared
    // name id: no text comparison, no lock, no allocation.
    explicit OXName(ZtCommonNS::ZtName name)
        : m_id(static_cast<OXNameEnum>(lookupShared(name.getID())))
    {}
    explicit OXName(const UnicodeString& text);
    // The id of the value's text (ZtValue::toString).
    explicit OXName(const ZtCommonNS::ZtValue& value);

    OXNameEnum getID() const { return m_id; }
    bool isEmpty() const { return m_id == OX_EMPTY; }
    // The table text, valid for the life of the library.
    const UnicodeString& toString() const;
    // The shared name of the text (its id was interned once, on first use).
    operator ZtCommonNS::ZtName() const;

    friend bool operator==(OXName a, OXName b) { return a.m_id == b.m_id; }
    friend bool operator!=(OXName a, OXName b) { return a.m_id != b.m_id; }
    friend bool operator<(OXName a, OXName b) { return a.m_id < b.m_id; }

private:
    // The table ids by shared name id, published once built.
    struct SharedIds {
        const uint16_t* ids;
        size_t count;
    };
    static std::atomic<const SharedIds*> s_sharedIds;
    static int32_t lookupSharedSlow(int32_t sharedId);
    static int32_t lookupShared(int32_t sharedId)
    {
        const SharedIds* table = s_sharedIds.load(std::memory_order_acquire);
        if (table && sharedId > 0 && static_cast<size_t>(sharedId) < table->count)
            return table->ids[sharedId];
        return lookupSharedSlow(sharedId);
    }

    OXNameEnum m_id;
};

// The texts by id; entry 0 is the empty string. Read-only once loaded.
extern UnicodeString s_builtinNameStrings[OX_NAME_COUNT];
// Every text of the table to its id (the empty text to 0).
extern std::map<UnicodeString, OXNameEnum> s_builtinStrNameMap;

// Fills s_builtinStrNameMap when the library is loaded.
class NameTableInitializer
{
public:
    NameTableInitializer();
};

extern NameTableInitializer s_nameTableInitializer;

} // namespace OoxCommon

#endif
