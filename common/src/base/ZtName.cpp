/*
 * Turns a text into an integer id and back through the shared name table.
 */
#include "ZtName.h"

#include "ZtNameTable.h"

namespace ZtCommonNS {

ZtName::ZtName(const UnicodeString& text) : m_id(ZtNameTable::getSharedNameEnum(text)) {}

const UnicodeString& ZtName::toString() const
{
    return ZtNameTable::getSharedNameString(m_id);
}

} // namespace ZtCommonNS
