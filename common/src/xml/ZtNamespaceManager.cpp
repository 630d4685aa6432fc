#include "ZtNamespaceManager.h"

#include <algorithm>

#include "ZtNameTable.h"

namespace ZtCommonNS {

// ---- ZtNamespaceMap ---------------------------------------------------------

ZtNamespaceMap::ZtNamespaceMap() {}

ZtNamespaceMap::~ZtNamespaceMap() {}

unsigned ZtNamespaceMap::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNamespaceMap::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtNamespaceMap::getTypeName() const
{
    return UnicodeString(u"ZtNamespaceMap");
}

std::vector<PrefixNS>::const_iterator ZtNamespaceMap::find(ZtName prefix) const
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), prefix,
                            [](const PrefixNS& e, ZtName p) { return e.prefix < p; });
}

ZtName ZtNamespaceMap::getNamespacePrefix(int index) const
{
    if (index < 0 || index >= getCount())
        return ZtName();
    return m_entries[static_cast<size_t>(index)].prefix;
}

ZtName ZtNamespaceMap::getNamespaceUri(int index) const
{
    if (index < 0 || index >= getCount())
        return ZtName();
    return m_entries[static_cast<size_t>(index)].uri;
}

ZtName ZtNamespaceMap::getDefaultNamespace() const
{
    return lookupNamespace(ZtName());
}

bool ZtNamespaceMap::hasNamespace(ZtName prefix) const
{
    auto it = find(prefix);
    return it != m_entries.end() && it->prefix == prefix;
}

ZtName ZtNamespaceMap::lookupNamespace(ZtName prefix) const
{
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix)
        return it->uri;
    return ZtName();
}

ZtName ZtNamespaceMap::lookupPrefix(ZtName uri) const
{
    for (const PrefixNS& e : m_entries) {
        if (e.uri == uri && !e.prefix.isEmpty())
            return e.prefix;
    }
    return ZtName();
}

void ZtNamespaceMap::addNamespace(ZtName prefix, ZtName uri)
{
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix) {
        m_entries[static_cast<size_t>(it - m_entries.begin())].uri = uri;
        return;
    }
    m_entries.insert(it, PrefixNS{prefix, uri});
}

void ZtNamespaceMap::removeNamespace(ZtName prefix, ZtName uri)
{
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix && it->uri == uri)
        m_entries.erase(it);
}

// ---- ZtNamespaceMapIterator -------------------------------------------------

ZtNamespaceMapIterator::ZtNamespaceMapIterator(const ZtNamespaceMap* map) : m_map(map), m_index(0)
{}

PrefixNS ZtNamespaceMapIterator::next()
{
    if (!hasNext())
        return PrefixNS();
    return m_map->m_entries[static_cast<size_t>(m_index++)];
}

PrefixNS ZtNamespaceMapIterator::previous()
{
    if (!hasPrevious())
        return PrefixNS();
    return m_map->m_entries[static_cast<size_t>(--m_index)];
}

bool ZtNamespaceMapIterator::hasNext() const
{
    return m_map && m_index < m_map->getCount();
}

bool ZtNamespaceMapIterator::hasPrevious() const
{
    return m_map && m_index > 0;
}

void ZtNamespaceMapIterator::setToEnd()
{
    m_index = m_map ? m_map->getCount() : 0;
}

// ---- ZtNamespaceManager -----------------------------------------------------

ZtNamespaceManager::ZtNamespaceManager()
{
    ZtNameTable::addRefSharedNameTable();
    m_scopes.reserve(32);
    m_scopes.emplace_back();
    ZtNamespaceMap* base = new ZtNamespaceMap();
    m_scopes.back().map = base;
    base->addNamespace(ZtName(ZtNAME_xml), ZtName(ZtNAME_NS_XML));
    base->addNamespace(ZtName(ZtNAME_xmlns), ZtName(ZtNAME_NS_XMLNS));
}

ZtNamespaceManager::~ZtNamespaceManager()
{
    m_scopes.clear();
    ZtNameTable::releaseSharedNameTable();
}

unsigned ZtNamespaceManager::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNamespaceManager::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtNamespaceManager::getTypeName() const
{
    return UnicodeString(u"ZtNamespaceManager");
}

void ZtNamespaceManager::pushScope()
{
    m_scopes.emplace_back();
}

bool ZtNamespaceManager::popScope()
{
    if (m_scopes.size() <= 1)
        return false;
    m_scopes.pop_back();
    return true;
}

const ZtNamespaceManager::NSScope* ZtNamespaceManager::getScope(int depth) const
{
    if (depth < 0 || depth >= static_cast<int>(m_scopes.size()))
        return nullptr;
    return &m_scopes[static_cast<size_t>(depth)];
}

ZtName ZtNamespaceManager::lookupNamespace(ZtName prefix) const
{
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        if (it->prefix == prefix && !it->namespaceUri.isEmpty())
            return it->namespaceUri;
        if (!it->map)
            continue;
        ZtName uri = it->map->lookupNamespace(prefix);
        if (!uri.isEmpty())
            return uri;
        // xmlns="" undeclares the default namespace for everything inside;
        // a prefix bound to nothing does not stop the search.
        if (prefix.isEmpty() && it->map->hasNamespace(prefix))
            return ZtName();
    }
    return ZtName();
}

ZtName ZtNamespaceManager::lookupPrefix(ZtName uri) const
{
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        if (it->namespaceUri == uri && !it->prefix.isEmpty())
            return it->prefix;
        if (it->map) {
            ZtName prefix = it->map->lookupPrefix(uri);
            if (!prefix.isEmpty())
                return prefix;
        }
    }
    return ZtName();
}

ZtName ZtNamespaceManager::getDefaultNamespace() const
{
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        if (it->map && it->map->hasNamespace(ZtName()))
            return it->map->getDefaultNamespace();
    }
    return ZtName();
}

bool ZtNamespaceManager::hasNamespace(ZtName prefix) const
{
    for (const NSScope& scope : m_scopes) {
        if (scope.map && scope.map->hasNamespace(prefix))
            return true;
    }
    return false;
}

void ZtNamespaceManager::addNamespace(ZtName prefix, ZtName uri)
{
    if (lookupNamespace(prefix) == uri)
        return;
    NSScope& top = m_scopes.back();
    if (!top.map)
        top.map = new ZtNamespaceMap();
    top.map->addNamespace(prefix, uri);
}

void ZtNamespaceManager::removeNamespace(ZtName prefix, ZtName uri)
{
    if (m_scopes.back().map)
        m_scopes.back().map->removeNamespace(prefix, uri);
}

ZtNamespaceMap* ZtNamespaceManager::getNamespaceMap() const
{
    return m_scopes.back().map.get();
}

ZtNamespaceMap* ZtNamespaceManager::getNamespaceMap(int depth) const
{
    const NSScope* scope = getScope(depth);
    return scope ? scope->map.get() : nullptr;
}

int ZtNamespaceManager::getNamespaceCount(int depth) const
{
    ZtNamespaceMap* map = getNamespaceMap(depth);
    return map ? map->getCount() : 0;
}

ZtName ZtNamespaceManager::getNamespacePrefix(int index) const
{
    ZtNamespaceMap* map = getNamespaceMap();
    return map ? map->getNamespacePrefix(index) : ZtName();
}

ZtName ZtNamespaceManager::getNamespaceUri(int index) const
{
    ZtNamespaceMap* map = getNamespaceMap();
    return map ? map->getNamespaceUri(index) : ZtName();
}

bool ZtNamespaceManager::hasTagName(ZtName prefix, ZtName localName) const
{
    // Scope 0 stands for no element.
    for (size_t i = 1; i < m_scopes.size(); ++i) {
        if (m_scopes[i].prefix == prefix && m_scopes[i].localName == localName)
            return true;
    }
    return false;
}

} // namespace ZtCommonNS
