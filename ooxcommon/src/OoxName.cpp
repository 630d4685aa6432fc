#include "OoxName.h"

#include "OoxNameIndex.h"
#include "OoxNameTable.h"
#include "ZtValue.h"

namespace OoxCommon {

using ZtCommonNS::ZtName;

namespace {

const SharedNameIndex& sharedNameIndex()
{
    static const SharedNameIndex index(s_builtinNameStrings, OX_NAME_COUNT);
    return index;
}

} // namespace

std::atomic<const OXName::SharedIds*> OXName::s_sharedIds{nullptr};

int32_t OXName::lookupSharedSlow(int32_t sharedId)
{
    const SharedNameIndex& index = sharedNameIndex();
    if (!s_sharedIds.load(std::memory_order_acquire)) {
        // Every thread that gets here publishes the same table.
        static const SharedIds table = {index.bySharedId().data(), index.bySharedId().size()};
        s_sharedIds.store(&table, std::memory_order_release);
    }
    return index.find(ZtName(static_cast<ZtCommonNS::ZtNameEnum>(sharedId)));
}

// Constructed in this order (one translation unit, definition order): the
// strings, the map, then the initializer that fills both.
UnicodeString s_builtinNameStrings[OX_NAME_COUNT];
std::map<UnicodeString, OXNameEnum> s_builtinStrNameMap;
NameTableInitializer s_nameTableInitializer;

NameTableInitializer::NameTableInitializer()
{
    // The strings alias the constant texts: building them allocates nothing.
    for (int32_t i = 1; i < OX_NAME_COUNT; ++i)
        s_builtinNameStrings[i].setTo(true, kOXNameTexts[i], -1);
    // Ascending ids; an insertion never replaces an existing text.
    for (int32_t i = 0; i < OX_NAME_COUNT; ++i)
        s_builtinStrNameMap.emplace(s_builtinNameStrings[i], static_cast<OXNameEnum>(i));
}

OXName::OXName(const UnicodeString& text) : m_id(OX_EMPTY)
{
    auto it = s_builtinStrNameMap.find(text);
    if (it != s_builtinStrNameMap.end())
        m_id = it->second;
}

OXName::OXName(const ZtCommonNS::ZtValue& value) : OXName(value.toString()) {}

const UnicodeString& OXName::toString() const
{
    int32_t id = m_id;
    return s_builtinNameStrings[id >= 0 && id < OX_NAME_COUNT ? id : 0];
}

OXName::operator ZtName() const
{
    return sharedNameIndex().sharedName(m_id);
}

} // namespace OoxCommon
