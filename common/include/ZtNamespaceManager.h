#ifndef ZTNAMESPACEMANAGER_H
#define ZTNAMESPACEMANAGER_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtPtr.h"

namespace ZtCommonNS {

// One prefix binding. A uri of 0 means the prefix is undeclared (the default
// namespace reset by xmlns="").
struct PrefixNS {
    ZtName prefix;
    ZtName uri;
};

// The bindings declared on one element: at most one entry per prefix, kept
// in ascending order of the prefix's name id. The empty prefix (0) is the
// default namespace.
class ZtNamespaceMap : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0xE8F3CB34u;

    ZtNamespaceMap();
    ~ZtNamespaceMap() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    int getCount() const { return static_cast<int>(m_entries.size()); }
    // The prefix and URI of the entry at index in key order; 0 out of range.
    ZtName getNamespacePrefix(int index) const;
    ZtName getNamespaceUri(int index) const;
    // The URI bound to the empty prefix; 0 without such an entry.
    ZtName getDefaultNamespace() const;
    // Whether an entry for prefix exists (also one whose URI is 0).
    bool hasNamespace(ZtName prefix) const;
    // The URI bound to prefix; 0 when absent.
    ZtName lookupNamespace(ZtName prefix) const;
    // The first prefix in key order bound to uri, never the default
    // namespace's empty prefix; 0 when none.
    ZtName lookupPrefix(ZtName uri) const;
    // Inserts the binding, or replaces the URI of prefix's entry.
    void addNamespace(ZtName prefix, ZtName uri);
    // Erases prefix's entry only when it is bound to uri.
    void removeNamespace(ZtName prefix, ZtName uri);

private:
    friend class ZtNamespaceMapIterator;
    friend class ZtNamespaceManager;

    // The entry of prefix, or where it would be inserted.
    std::vector<PrefixNS>::const_iterator find(ZtName prefix) const;
    // A number no other map state of the process has had: the manager
    // tells from it whether a scope's map changed since it was read.
    void touch();

    // Few bindings per element: a sorted vector beats a tree here.
    std::vector<PrefixNS> m_entries;
    uint64_t m_stamp;
};

// Walks a map in key order. It holds no reference: the map must outlive it.
class ZtNamespaceMapIterator
{
public:
    explicit ZtNamespaceMapIterator(const ZtNamespaceMap* map);

    // The entry at the position, then one step on; only while hasNext().
    PrefixNS next();
    // One step back, then the entry there; only while hasPrevious().
    PrefixNS previous();
    bool hasNext() const;
    bool hasPrevious() const;
    void setToStart() { m_index = 0; }
    void setToEnd();

private:
    const ZtNamespaceMap* m_map;
    int m_index;
};

// The stack of namespace scopes of an XML stream being read or written: one
// scope per open element with the element's name and the bindings declared
// on it. Scope 0 binds "xml" and "xmlns" and is never popped; the depth is
// the number of scopes minus 1, so the root element's scope has depth 1.
//
// After pushScope the owner (parser or writer) fills the new top scope's
// prefix, localName and namespaceUri through getCurrentScope().
//
// Every question is answered in constant time however deep the stack is:
// what the scopes answer is kept per prefix (per URI, per tag name, from
// the first question of that kind) with the innermost scope's answer in
// force, and a scope's contributions are undone when it is popped. The top
// scope is read again whenever its name fields or its map changed since it
// was last read; the scopes below it are read once, when a scope is pushed
// over them, so bindings are changed only in the top scope (as the parser
// and the writer do).
class ZtNamespaceManager : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0xFD1182ADu;

    struct NSScope {
        ZtPtr<ZtNamespaceMap> map; // null until the scope declares something
        ZtName prefix;             // of the element that opened the scope
        ZtName localName;
        ZtName namespaceUri;
    };

    ZtNamespaceManager();
    ~ZtNamespaceManager() override;
    // Not copied: its cache points into its own tables.
    ZtNamespaceManager(const ZtNamespaceManager&) = delete;
    ZtNamespaceManager& operator=(const ZtNamespaceManager&) = delete;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // Pushes a scope with empty name fields and no map.
    void pushScope()
    {
        // The scope that goes below is read now, for good (unless it was
        // read already and has not changed since).
        if (!topRecorded())
            syncTop();
        m_scopes.emplace_back();
        m_recorded.push_back(Recorded{});
    }
    // Removes the top scope and its map; false (and no change) at the base.
    bool popScope();
    int getScopeDepth() const { return static_cast<int>(m_scopes.size()) - 1; }

    // The top scope, for its owner to fill in after pushScope.
    NSScope& getCurrentScope() { return m_scopes.back(); }
    const NSScope& getCurrentScope() const { return m_scopes.back(); }
    // The scope at depth (0 is the base scope); null out of range.
    const NSScope* getScope(int depth) const;

    // The URI in effect for prefix, searching from the top scope down: a
    // scope whose element uses the prefix answers the element's namespace,
    // then the scope's declarations; an undeclared default namespace hides
    // the outer ones. 0 when nothing binds it.
    ZtName lookupNamespace(ZtName prefix) const
    {
        // The top element's own name is asked first: most lookups end there
        // without touching the recorded answers.
        const NSScope& top = m_scopes.back();
        if (top.prefix == prefix && !top.namespaceUri.isEmpty())
            return top.namespaceUri;
        // A top scope that declares nothing answers what the scope below it
        // answers, and that one's own name answers first there: the usual
        // element of the parent's prefix is found without recording its
        // scope.
        if (!top.map && m_scopes.size() >= 2) {
            const NSScope& below = m_scopes[m_scopes.size() - 2];
            if (below.prefix == prefix && !below.namespaceUri.isEmpty())
                return below.namespaceUri;
        }
        return lookupRecorded(prefix);
    }
    // A prefix bound to uri, searching from the top scope down (element
    // names first, then declarations); not checked against re-bindings of
    // that prefix further in. 0 when none.
    ZtName lookupPrefix(ZtName uri) const;
    // The declared default namespace in effect (element names are not
    // consulted); 0 when none or undeclared.
    ZtName getDefaultNamespace() const;
    // Whether any scope declares prefix.
    bool hasNamespace(ZtName prefix) const;
    // Declares the binding in the top scope unless it is already in effect,
    // so the top scope's map holds exactly the declarations that differ
    // from the outer scopes (what a writer must print on the start tag).
    void addNamespace(ZtName prefix, ZtName uri);
    // removeNamespace of the top scope's map, when it has one.
    void removeNamespace(ZtName prefix, ZtName uri);

    // The top scope's map, or null.
    ZtNamespaceMap* getNamespaceMap() const;
    // The map of the scope at depth; null out of range or without a map.
    ZtNamespaceMap* getNamespaceMap(int depth) const;
    // The number of declarations of the scope at depth only; 0 without map.
    int getNamespaceCount(int depth) const;
    // The declarations of the top scope only; 0 out of range or without map.
    ZtName getNamespacePrefix(int index) const;
    ZtName getNamespaceUri(int index) const;
    // Whether some open scope's element has this prefix and local name.
    bool hasTagName(ZtName prefix, ZtName localName) const;

private:
    // What one scope answered for one key, and the depth of that scope.
    struct Binding {
        ZtName value;
        int32_t depth;
    };
    enum UndoKind : uint8_t { UNDO_BINDING, UNDO_TAG, UNDO_DECLARED };
    // How to take back one contribution of a scope: the binding it
    // replaced (depth -1: none), or one count to take off.
    struct Undo {
        uint64_t key;
        Binding previous;
        UndoKind kind;
    };
    // What a scope looked like when its contributions were recorded.
    struct Recorded {
        size_t undoMark;   // its contributions are the undo entries from here
        uint64_t mapStamp; // 0 without map
        ZtName prefix;
        ZtName localName;
        ZtName namespaceUri;
        bool valid;
    };

    // The tables kept besides the prefixes, each from its first question.
    enum Tracked : unsigned {
        TRACK_URIS = 1,
        TRACK_DEFAULT = 2,
        TRACK_DECLARED = 4,
        TRACK_TAGS = 8,
    };

    // Brings the top scope's contributions in line with the scope.
    void syncTop() const;
    // Whether the top scope's contributions are in line with it already.
    bool topRecorded() const
    {
        const NSScope& top = m_scopes.back();
        const Recorded& r = m_recorded.back();
        return r.valid && r.mapStamp == (top.map ? top.map->m_stamp : 0) &&
               r.prefix == top.prefix && r.localName == top.localName &&
               r.namespaceUri == top.namespaceUri;
    }
    // lookupNamespace from the recorded answers.
    ZtName lookupRecorded(ZtName prefix) const;
    void recordScope(size_t index) const;
    void undoTop() const;
    void track(unsigned what) const;
    void setBinding(uint64_t key, ZtName value, int32_t depth, bool keepEqual) const;
    void addCount(uint64_t key, UndoKind kind) const;
    // The binding-table answer for key, or null.
    const Binding* findBinding(uint64_t key) const;
    // The node of key in m_bindings (answer taken back or not), or null.
    Binding* bindingNode(uint64_t key) const;
    // The contributions of one map entry of the top scope.
    void recordEntry(const NSScope& scope, ZtName prefix, ZtName uri, int32_t depth) const;

    std::vector<NSScope> m_scopes;
    // The answers of lookupNamespace, lookupPrefix and getDefaultNamespace
    // (keys: table number and name id), the open tag names and the
    // declared prefixes with their number of scopes; the undo log; and one
    // record per scope.
    mutable std::unordered_map<uint64_t, Binding> m_bindings;
    mutable std::unordered_map<uint64_t, int32_t> m_tags;
    mutable std::unordered_map<uint64_t, int32_t> m_declared;
    mutable std::vector<Undo> m_undo;
    mutable std::vector<Recorded> m_recorded;
    mutable unsigned m_tracked = 0;
    // The last nodes of m_bindings found, by the low bits of their key: a
    // document asks for the same few prefixes at every element. The nodes
    // stay where they are until m_bindings is cleared.
    struct CachedNode {
        uint64_t key = 0; // 0: empty (no key is 0)
        Binding* node = nullptr;
    };
    static constexpr size_t kCachedNodes = 8;
    mutable CachedNode m_cachedNodes[kCachedNodes];
};

} // namespace ZtCommonNS

#endif
