#ifndef OOXNAMEINDEX_H
#define OOXNAMEINDEX_H

#include <cstdint>
#include <vector>

#include "ZtCommon.h"
#include "ZtName.h"

namespace OoxCommon {

using icu::UnicodeString;

// The shared-name side of a fixed name table (the OOXML and the ODF one):
// table ids by shared name id and back. Every element and attribute name of
// a part is converted through it, so a conversion is an index into a vector
// instead of a text lookup. Built once, on first use (it interns the
// table's texts in the shared name table); read-only afterwards.
class SharedNameIndex
{
public:
    // strings[0..count-1] are the table's texts; a text listed twice
    // answers its first id.
    SharedNameIndex(const UnicodeString* strings, int32_t count);

    // The table id of a shared name; 0 when its text is not in the table.
    int32_t find(ZtCommonNS::ZtName name) const
    {
        ZtCommonNS::ZtNameEnum id = name.getID();
        return id > 0 && static_cast<size_t>(id) < m_bySharedId.size()
                   ? m_bySharedId[static_cast<size_t>(id)]
                   : 0;
    }
    // The shared name of a table id (the empty name outside the table).
    ZtCommonNS::ZtName sharedName(int32_t id) const
    {
        return id > 0 && static_cast<size_t>(id) < m_sharedIds.size()
                   ? ZtCommonNS::ZtName(m_sharedIds[static_cast<size_t>(id)])
                   : ZtCommonNS::ZtName();
    }

    // The table ids by shared name id (0 where a text is not in the table).
    const std::vector<uint16_t>& bySharedId() const { return m_bySharedId; }

private:
    std::vector<uint16_t> m_bySharedId;
    std::vector<ZtCommonNS::ZtNameEnum> m_sharedIds;
};

} // namespace OoxCommon

#endif
