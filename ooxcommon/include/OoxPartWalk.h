#ifndef OOXPARTWALK_H
#define OOXPARTWALK_H

// The pieces of the element walk that the OOXML and ODF part documents
// share: stepping a tree iterator from element to element (dropping the
// elements already walked) and finding the handler of an element in the
// chain of a document class's handler tables.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ZtNode.h"
#include "ZtTreeIterator.h"

namespace OoxCommon {

// Removes node from its parent and drops the tree's reference, unless it is
// null, detached or the walk's current node; whether it was removed.
bool removeWalkedNode(const ZtCommonNS::ZtTreeIterator& walk, ZtCommonNS::ZtNode* node);

// Advances walk to the next report of a node that isA(typeId), passing over
// the others, and answers it with end telling its exit from its entry. Null
// at the end of the walk, or when the node reached is stop (the walk then
// stands on that report). With autoRemove, an element's earlier siblings
// (already walked, whatever their kind) leave the tree at its entry.
// Inline: it runs twice for every element of a part.
inline ZtCommonNS::ZtNode* nextWalkNode(ZtCommonNS::ZtTreeIterator& walk, unsigned typeId,
                                        const ZtCommonNS::ZtNode* stop, bool autoRemove, bool& end)
{
    while (ZtCommonNS::ZtNode* node = walk.nextNode()) {
        if (!node->isA(typeId))
            continue;
        if (node == stop)
            return nullptr;
        end = walk.leaving;
        if (autoRemove && !end) {
            // Mostly there is nothing (or one node) before: no call then.
            for (ZtCommonNS::ZtNode* before = node->getPreviousSibling();
                 before && removeWalkedNode(walk, before); before = node->getPreviousSibling()) {
            }
        }
        return node;
    }
    return nullptr;
}

// The handlers of a chain of handler tables, indexed by local-name id: a
// lookup per element event costs an index and a look at the few rows of
// that local name, whatever the size of the tables. Map is a table record
// {parent, entries}; an entry is {ns, localName, handler}, the entries of a
// table ending with a local name of 0.
template <class Handler> class HandlerIndex
{
public:
    // Indexes the chain from map (the most derived table first). mapNs gives
    // the namespace id a row is compared in (the Strict twin, for one).
    // Local ids outside 1..nameCount-1 can never match and are left out.
    template <class Map, class MapNs> void build(const Map* map, int32_t nameCount, MapNs mapNs)
    {
        m_rows.clear();
        // The chains are static tables; the bound only keeps a table that
        // names itself as its parent from looping.
        int tables = 0;
        for (const Map* m = map; m && tables < kMaxTables; m = m->parent, ++tables) {
            for (auto* e = m->entries; e && e->localName != 0; ++e) {
                if (e->localName > 0 && e->localName < nameCount)
                    m_rows.push_back(
                        Row{e->localName, static_cast<int32_t>(mapNs(e->ns)), e->handler});
            }
        }
        // The first matching row wins: the stable sort keeps the chain's
        // order within a local name, and later rows of the same name and
        // namespace are dropped.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row& a, const Row& b) { return a.local < b.local; });
        std::vector<Row> rows;
        rows.reserve(m_rows.size());
        for (const Row& r : m_rows) {
            bool shadowed = false;
            for (size_t i = rows.size(); i-- > 0 && rows[i].local == r.local;)
                shadowed = shadowed || rows[i].ns == r.ns;
            if (!shadowed)
                rows.push_back(r);
        }
        m_rows.swap(rows);
        m_start.assign(static_cast<size_t>(nameCount) + 1, 0);
        for (const Row& r : m_rows)
            ++m_start[static_cast<size_t>(r.local) + 1];
        for (size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
    }

    // The handler of (ns, local), or a null handler.
    Handler find(int32_t ns, int32_t local) const
    {
        if (local <= 0 || static_cast<size_t>(local) + 1 >= m_start.size())
            return Handler();
        for (uint32_t i = m_start[static_cast<size_t>(local)];
             i < m_start[static_cast<size_t>(local) + 1]; ++i) {
            if (m_rows[i].ns == ns)
                return m_rows[i].handler;
        }
        return Handler();
    }

private:
    static constexpr int kMaxTables = 256;

    struct Row {
        int32_t local;
        int32_t ns;
        Handler handler;
    };

    std::vector<Row> m_rows;       // by local id, chain order within one
    std::vector<uint32_t> m_start; // first row of each local id, and the end
};

} // namespace OoxCommon

#endif
