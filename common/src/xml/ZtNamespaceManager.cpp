/*
 * Answers which namespace a prefix stands for, and related questions, over a stack of nested
 * scopes. ZtNamespaceMap holds one scope's declarations sorted by prefix and takes a new stamp
 * when changed. ZtNamespaceManager keeps the scopes and, beside them, recorded answers, so that a
 * lookup need not walk the stack. Recording a scope notes where its entries in an undo log begin,
 * and popping it rolls the answers back to that mark. The lookups are const but first bring these
 * records up to date through syncTop or track, so they too write state shared by the whole
 * manager.
 */
#include "ZtNamespaceManager.h"

#include <algorithm>
#include <atomic>

#include "ZtNameTable.h"

namespace ZtCommonNS {

// ---- ZtNamespaceMap ---------------------------------------------------------

namespace {

// One counter for all maps, so no two maps carry the same stamp. The first one given out is 1,
// which leaves 0 for a scope without a map.
std::atomic<uint64_t> s_lastStamp{0};

} // namespace

ZtNamespaceMap::ZtNamespaceMap()
{
    touch();
}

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

void ZtNamespaceMap::touch()
{
    // Relaxed order is enough, because only the uniqueness of the number matters.
    m_stamp = s_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Returns the place where prefix is or would be inserted, possibly the end, so callers must still
// check that the entry found has this prefix.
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

// An empty result can mean either no declaration or one with an empty URI; hasNamespace tells them
// apart.
ZtName ZtNamespaceMap::lookupNamespace(ZtName prefix) const
{
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix)
        return it->uri;
    return ZtName();
}

// Several prefixes may share a URI, and the first in prefix order answers. The default namespace
// is passed over, since it has no prefix to return.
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
    touch();
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix) {
        // The search gives a const iterator, so the entry is reached again by its index in order
        // to write to it.
        m_entries[static_cast<size_t>(it - m_entries.begin())].uri = uri;
        return;
    }
    // Inserting where the search ended keeps the entries sorted, which find relies on.
    m_entries.insert(it, PrefixNS{prefix, uri});
}

// Removes the declaration only if the URI agrees as well; otherwise the map keeps its stamp, and
// records made from it stay current.
void ZtNamespaceMap::removeNamespace(ZtName prefix, ZtName uri)
{
    auto it = find(prefix);
    if (it != m_entries.end() && it->prefix == prefix && it->uri == uri) {
        touch();
        m_entries.erase(it);
    }
}

// ---- ZtNamespaceMapIterator -------------------------------------------------

ZtNamespaceMapIterator::ZtNamespaceMapIterator(const ZtNamespaceMap* map) : m_map(map), m_index(0)
{}

// The index stands between entries: next reads and then advances, previous steps back and then
// reads, so calling one after the other returns the same entry twice. At either end an empty
// PrefixNS comes back and the index stays put.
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
    // From here previous walks backwards: with two entries the index is 2, and entries 1 and 0
    // follow.
    m_index = m_map ? m_map->getCount() : 0;
}

// ---- ZtNamespaceManager -----------------------------------------------------

namespace {

// The tables of the binding map, in the upper half of a key.
const uint64_t kPrefixTable = 1;  // lookupNamespace: prefix to URI
const uint64_t kUriTable = 2;     // lookupPrefix: URI to prefix
const uint64_t kDefaultTable = 3; // getDefaultNamespace: the declared default

// Gives each table its own key range in one map: name ID 5 becomes 2 * 2^32 + 5 = 8589934597 in
// the URI table. The cast keeps the ID within the lower half, so it cannot disturb the table
// number.
uint64_t bindingKey(uint64_t table, ZtName name)
{
    return table << 32 | static_cast<uint32_t>(name.getID());
}

// Packs the pair without loss, so two tag names share a key only if both IDs agree: prefix 3 and
// local name 7 give 3 * 2^32 + 7 = 12884901895.
uint64_t nameKey(ZtName prefix, ZtName localName)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(prefix.getID())) << 32 |
           static_cast<uint32_t>(localName.getID());
}

} // namespace

// The reference on the name table comes first, as the names below need it. m_scopes and m_recorded
// run in parallel from here on, one record for each scope. Scope 0 stands for no element and holds
// the two built-in prefixes.
ZtNamespaceManager::ZtNamespaceManager()
{
    ZtNameTable::addRefSharedNameTable();
    m_scopes.reserve(32);
    m_recorded.reserve(32);
    m_scopes.emplace_back();
    m_recorded.push_back(Recorded{});
    ZtNamespaceMap* base = new ZtNamespaceMap();
    m_scopes.back().map = base;
    base->addNamespace(ZtName(ZtNAME_xml), ZtName(ZtNAME_NS_XML));
    base->addNamespace(ZtName(ZtNAME_xmlns), ZtName(ZtNAME_NS_XMLNS));
}

ZtNamespaceManager::~ZtNamespaceManager()
{
    // Cleared by hand because members are destroyed only after this body, when the table has
    // already been released.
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

// ---- The recorded answers -----------------------------------------------------

// A key whose answer was taken back keeps its node with depth -1, so that
// a key used at every level costs no allocation per element.
const ZtNamespaceManager::Binding* ZtNamespaceManager::findBinding(uint64_t key) const
{
    const Binding* b = bindingNode(key);
    return !b || b->depth < 0 ? nullptr : b;
}

// Finds the stored node whether or not its answer is in force; findBinding filters out those at
// depth -1. The cache keeps pointers into m_bindings, so entries must stay at their address as the
// map grows and must not be erased without resetting the cache.
ZtNamespaceManager::Binding* ZtNamespaceManager::bindingNode(uint64_t key) const
{
    // Folding in the table number spreads one name over several slots: for ID 5 the lower half is
    // 4 in the prefix table and 7 in the URI table.
    CachedNode& cached = m_cachedNodes[(key ^ (key >> 32)) % kCachedNodes];
    if (cached.key == key)
        return cached.node;
    auto it = m_bindings.find(key);
    if (it == m_bindings.end())
        return nullptr;
    cached.key = key;
    cached.node = &it->second;
    return cached.node;
}

// keepEqual: an answer equal to the one in force from an outer scope is not
// recorded again, which spares an undo entry per element for the usual
// document whose elements all repeat the same few prefixes.
void ZtNamespaceManager::setBinding(uint64_t key, ZtName value, int32_t depth, bool keepEqual) const
{
    Binding* node = bindingNode(key);
    if (!node) {
        // Depth -1 as the earlier state means that undoing this leaves the key present but without
        // an answer.
        m_undo.push_back(Undo{key, Binding{ZtName(), -1}, UNDO_BINDING});
        m_bindings.emplace(key, Binding{value, depth});
        return;
    }
    Binding& b = *node;
    // No undo entry is needed: the one made when this scope first set the key already holds the
    // outer answer.
    if (b.depth == depth) {
        b.value = value; // the same scope answers anew
        return;
    }
    if (keepEqual && b.depth >= 0 && b.value == value)
        return;
    // The outer answer is saved whole. If depth 1 bound a prefix to U and depth 3 binds it to V,
    // the log holds U at 1, and popping depth 3 puts exactly that back.
    m_undo.push_back(Undo{key, b, UNDO_BINDING});
    b = Binding{value, depth};
}

void ZtNamespaceManager::addCount(uint64_t key, UndoKind kind) const
{
    ++(kind == UNDO_TAG ? m_tags : m_declared)[key];
    m_undo.push_back(Undo{key, Binding{ZtName(), -1}, kind});
}

// One declaration of a scope, in the order the lookups ask: the element's
// own name answers before the declarations of its scope.
void ZtNamespaceManager::recordEntry(const NSScope& scope, ZtName prefix, ZtName uri,
                                     int32_t depth) const
{
    // Counted even if the element's own name answers for the prefix or the URI is empty, because
    // hasNamespace asks about declarations and not about the resolved namespace.
    if (m_tracked & TRACK_DECLARED)
        addCount(static_cast<uint32_t>(prefix.getID()), UNDO_DECLARED);
    // An element p:e in namespace U goes on answering U for p even if its scope declares p as V.
    if (!(scope.prefix == prefix && !scope.namespaceUri.isEmpty())) {
        // xmlns="" undeclares the default namespace for everything inside;
        // a prefix bound to nothing does not stop the search.
        if (!uri.isEmpty())
            setBinding(bindingKey(kPrefixTable, prefix), uri, depth, true);
        else if (prefix.isEmpty())
            setBinding(bindingKey(kPrefixTable, prefix), ZtName(), depth, true);
    }
    if ((m_tracked & TRACK_URIS) && !prefix.isEmpty() &&
        !(scope.namespaceUri == uri && !scope.prefix.isEmpty())) {
        // Within one scope the first prefix in key order answers.
        const Binding* b = findBinding(bindingKey(kUriTable, uri));
        // The depth test needs this scope's answers recorded even when equal to an outer one,
        // hence keepEqual false. If the outer scope has a for U and this one declares a and b for
        // U, a is recorded at this depth and b then fails to replace it; with a skipped, b would
        // win. The comparison also makes the result independent of the order in which addNamespace
        // delivers the prefixes.
        if (!b || b->depth != depth || prefix < b->value)
            setBinding(bindingKey(kUriTable, uri), prefix, depth, false);
    }
    // Here an empty URI is recorded as well, so xmlns="" hides an outer default.
    if ((m_tracked & TRACK_DEFAULT) && prefix.getID() == 0)
        setBinding(bindingKey(kDefaultTable, prefix), uri, depth, false);
}

// Copies what the scope looks like now and enters its answers. The undo mark must be taken before
// the first binding, or undoTop would leave part of them behind. The scope's own name goes in
// ahead of its declarations, and recordEntry then steers around it.
void ZtNamespaceManager::recordScope(size_t index) const
{
    const NSScope& scope = m_scopes[index];
    const int32_t depth = static_cast<int32_t>(index);
    Recorded& r = m_recorded[index];
    r.undoMark = m_undo.size();
    r.mapStamp = scope.map ? scope.map->m_stamp : 0;
    r.prefix = scope.prefix;
    r.localName = scope.localName;
    r.namespaceUri = scope.namespaceUri;
    r.valid = true;
    if (!scope.namespaceUri.isEmpty())
        setBinding(bindingKey(kPrefixTable, scope.prefix), scope.namespaceUri, depth, true);
    if ((m_tracked & TRACK_URIS) && !scope.prefix.isEmpty())
        setBinding(bindingKey(kUriTable, scope.namespaceUri), scope.prefix, depth, true);
    // Scope 0 stands for no element.
    if ((m_tracked & TRACK_TAGS) && depth > 0)
        addCount(nameKey(scope.prefix, scope.localName), UNDO_TAG);
    if (scope.map) {
        for (const PrefixNS& e : scope.map->m_entries)
            recordEntry(scope, e.prefix, e.uri, depth);
    }
}

// Works on the last record, so it has to run before that record is popped. Entries are taken back
// newest first, down to the mark.
void ZtNamespaceManager::undoTop() const
{
    Recorded& r = m_recorded.back();
    while (m_undo.size() > r.undoMark) {
        const Undo& u = m_undo.back();
        if (u.kind == UNDO_BINDING)
            *bindingNode(u.key) = u.previous;
        else
            --(u.kind == UNDO_TAG ? m_tags : m_declared).find(u.key)->second;
        m_undo.pop_back();
    }
    r.valid = false;
}

// Looks at the top scope only; the scopes below must have been recorded before another was put on
// them. An outdated record is rolled back first, otherwise its answers would be counted twice.
void ZtNamespaceManager::syncTop() const
{
    if (topRecorded())
        return;
    if (m_recorded.back().valid)
        undoTop();
    recordScope(m_scopes.size() - 1);
}

// The answers that only some owners ask for (the writer the prefixes and
// the default, an HTML parser the open tag names) are kept from the first
// question on: the whole stack is read once then.
void ZtNamespaceManager::track(unsigned what) const
{
    syncTop();
    if (m_tracked & what)
        return;
    // Set before the replay, because recordScope and recordEntry look at these flags to decide
    // what to keep.
    m_tracked |= what;
    m_bindings.clear();
    // The cached pointers lead into the bindings just cleared and would dangle.
    for (CachedNode& cached : m_cachedNodes)
        cached = CachedNode();
    m_tags.clear();
    m_declared.clear();
    // Must be empty before the replay, since each scope takes its mark from the size of the log.
    // Scopes are then read from the outermost inwards, so that inner answers override outer ones.
    m_undo.clear();
    for (size_t i = 0; i < m_scopes.size(); ++i)
        recordScope(i);
}

// ---- Scopes -------------------------------------------------------------------------

bool ZtNamespaceManager::popScope()
{
    // The base scope with the built-in prefixes cannot be popped, so m_scopes.back() stays valid
    // throughout.
    if (m_scopes.size() <= 1)
        return false;
    if (m_recorded.back().valid)
        undoTop();
    m_recorded.pop_back();
    m_scopes.pop_back();
    return true;
}

// Depth 0 is the base scope. The pointer leads into m_scopes and is good only until a scope is
// added or popped.
const ZtNamespaceManager::NSScope* ZtNamespaceManager::getScope(int depth) const
{
    if (depth < 0 || depth >= static_cast<int>(m_scopes.size()))
        return nullptr;
    return &m_scopes[static_cast<size_t>(depth)];
}

// ---- Lookups ------------------------------------------------------------------------

ZtName ZtNamespaceManager::lookupRecorded(ZtName prefix) const
{
    syncTop();
    const Binding* b = findBinding(bindingKey(kPrefixTable, prefix));
    return b ? b->value : ZtName();
}

ZtName ZtNamespaceManager::lookupPrefix(ZtName uri) const
{
    track(TRACK_URIS);
    const Binding* b = findBinding(bindingKey(kUriTable, uri));
    return b ? b->value : ZtName();
}

// Goes by declarations alone: an element's own unprefixed name does not count here, whereas it
// does in the prefix table.
ZtName ZtNamespaceManager::getDefaultNamespace() const
{
    track(TRACK_DEFAULT);
    const Binding* b = findBinding(bindingKey(kDefaultTable, ZtName()));
    return b ? b->value : ZtName();
}

bool ZtNamespaceManager::hasNamespace(ZtName prefix) const
{
    track(TRACK_DECLARED);
    auto it = m_declared.find(static_cast<uint32_t>(prefix.getID()));
    return it != m_declared.end() && it->second > 0;
}

// Tells whether an element of this name is open at some level, by a count and not by walking the
// scopes; the same tag nested twice counts 2 and still answers after one pop.
bool ZtNamespaceManager::hasTagName(ZtName prefix, ZtName localName) const
{
    track(TRACK_TAGS);
    auto it = m_tags.find(nameKey(prefix, localName));
    return it != m_tags.end() && it->second > 0;
}

void ZtNamespaceManager::addNamespace(ZtName prefix, ZtName uri)
{
    // A binding already in force is not declared again, so the top scope's map and its count do
    // not show it.
    if (lookupNamespace(prefix) == uri)
        return;
    // A new entry is recorded on its own, so that a tag with many
    // declarations costs no quadratic time; a replaced one leaves the
    // record behind, and the next lookup reads the scope again.
    syncTop();
    NSScope& top = m_scopes.back();
    if (!top.map)
        top.map = new ZtNamespaceMap();
    bool replaced = top.map->hasNamespace(prefix);
    top.map->addNamespace(prefix, uri);
    if (replaced)
        return;
    recordEntry(top, prefix, uri, getScopeDepth());
    // Marks the record as matching the changed map; without this the next lookup would roll the
    // scope back and read all of it again.
    m_recorded.back().mapStamp = top.map->m_stamp;
}

// Affects the top scope only and leaves the recorded answers alone. A removal gives the map a new
// stamp, by which the next lookup notices that the record is out of date.
void ZtNamespaceManager::removeNamespace(ZtName prefix, ZtName uri)
{
    if (m_scopes.back().map)
        m_scopes.back().map->removeNamespace(prefix, uri);
}

// ---- The declarations of one scope ----------------------------------------------------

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

// The index counts within the top scope's declarations in prefix order, so adding one can shift
// the others; an index out of range gives an empty name.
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

} // namespace ZtCommonNS
