/*
 * Builds two lookup tables in one pass over the strings: shared id by index, and index by shared
 * id, where 0 means none.
 */
#include "OoxNameIndex.h"

#include "ZtNameTable.h"

namespace OoxCommon {

using ZtCommonNS::ZtNameEnum;

SharedNameIndex::SharedNameIndex(const UnicodeString* strings, int32_t count)
    : m_sharedIds(static_cast<size_t>(count), 0)
{
    for (int32_t i = 1; i < count; ++i) {
        ZtNameEnum id = ZtCommonNS::ZtNameTable::getSharedNameEnum(strings[i]);
        m_sharedIds[static_cast<size_t>(i)] = id;
        if (id <= 0)
            continue;
        if (static_cast<size_t>(id) >= m_bySharedId.size())
            m_bySharedId.resize(static_cast<size_t>(id) + 1, 0);
        // When two strings have one shared id, the lower index keeps the slot.
        if (m_bySharedId[static_cast<size_t>(id)] == 0)
            m_bySharedId[static_cast<size_t>(id)] = static_cast<uint16_t>(i);
    }
}

} // namespace OoxCommon
