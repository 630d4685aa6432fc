#ifndef ZTNAME_H
#define ZTNAME_H

#include <cstdint>

#include "ZtBuiltinNames.h"
#include "ZtCommon.h"

namespace ZtCommonNS {

class ZtValue;

// Id of an interned name: 0 the empty name, 1 to 2841 the builtin names,
// 2842 and up dynamic names of the shared table; negative ids read as the
// empty text.
typedef int32_t ZtNameEnum;

// An interned name. Two names are equal exactly when their ids are; ordered
// containers of names sort by ascending id.
class ZtName {
public:
    ZtName() : m_id(0) {}
    ZtName(ZtNameEnum id) : m_id(id) {}
    // The id of text, interning it in the shared table when it is neither
    // builtin nor known. The empty (or bogus) text gives 0.
    explicit ZtName(const UnicodeString& text);
    // The name of a name value; for any other value the interned text of
    // its toString().
    explicit ZtName(const ZtValue& value);

    // A new name that no text interned so far has: "-", then prefix (or "N"
    // when it is empty), then a decimal number, normally the id it receives.
    static ZtName generateID(const UnicodeString& prefix);

    ZtNameEnum getID() const { return m_id; }
    bool isEmpty() const { return m_id <= 0; }
    // The name's text (ZtNameTable::getSharedNameString).
    const UnicodeString& toString() const;

    bool operator==(const ZtName& o) const { return m_id == o.m_id; }
    bool operator!=(const ZtName& o) const { return m_id != o.m_id; }
    bool operator<(const ZtName& o) const { return m_id < o.m_id; }
    bool operator<=(const ZtName& o) const { return m_id <= o.m_id; }
    bool operator>(const ZtName& o) const { return m_id > o.m_id; }
    bool operator>=(const ZtName& o) const { return m_id >= o.m_id; }

private:
    ZtNameEnum m_id;
};

} // namespace ZtCommonNS

#endif
