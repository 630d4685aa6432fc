#ifndef ZTNODELIST_H
#define ZTNODELIST_H

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtPtr.h"

namespace ZtCommonNS {

class ZtNode;
class ZtNodeIterator;

// A sequence of nodes that is walked through its own navigation. The lists
// that nodes hand out are live: they store no nodes and every query walks
// the tree as it is now, loading lazily read content on the way.
class ZtNodeIterable : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0x6D959880u;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // An iterator holding a reference to this collection, on its first node.
    virtual ZtNodeIterator getIterator() const;
    virtual ZtNode* getFirstNode() const = 0;
    virtual ZtNode* getLastNode() const = 0;
    // The node after node; null at the end.
    virtual ZtNode* getNextNode(const ZtNode* node) const = 0;
    // The node before node; null at the start.
    virtual ZtNode* getPreviousNode(const ZtNode* node) const = 0;
    // Linear by design: nothing is cached, so the count walks the whole
    // collection (loading what is not read yet) on every call. Walk with the
    // iterator or getNextNode instead of counting and indexing in a loop.
    virtual int getCount() const;
    // The node at a 0-based index, null out of range; linear like getCount.
    virtual ZtNode* item(int index) const;
};

// The result type of the node-list factories of ZtNode.
class ZtNodeList : public ZtNodeIterable
{
public:
    static constexpr unsigned TYPE_ID = 0xB426D516u;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;
};

// A position in a collection: the collection (held) and its current node,
// null when the iteration is over.
//
//     for (ZtNodeIterator it = node->getIterator(); it.hasNext();)
//         visit(it.next());
class ZtNodeIterator
{
public:
    // Over node's descendants: on the node after start when start is given,
    // else on the first descendant.
    ZtNodeIterator(const ZtNode* node, ZtNode* start);
    // Over a collection, on current.
    ZtNodeIterator(const ZtNodeIterable* collection, ZtNode* current);

    ZtNodeIterable* getCollection() const { return m_collection.get(); }
    ZtNode* getNode() const { return m_current; }
    bool hasNext() const { return m_current != nullptr; }
    // The current node, then one step on.
    ZtNode* next();

private:
    ZtPtr<ZtNodeIterable> m_collection;
    ZtNode* m_current;
};

// The children of a node (getCount and item are linear walks, as for every
// collection). The list holds no reference on the node: it must
// not outlive it.
class ChildNodeList : public ZtNodeList
{
public:
    static constexpr unsigned TYPE_ID = 0xA6531568u;

    explicit ChildNodeList(ZtNode* node) : m_node(node) {}

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtNode* getFirstNode() const override;
    ZtNode* getLastNode() const override;
    ZtNode* getNextNode(const ZtNode* node) const override;
    ZtNode* getPreviousNode(const ZtNode* node) const override;

private:
    ZtNode* m_node;
};

// The descendants of a root in document order (the root excluded), all of
// them or the elements matching a local name and possibly a namespace; "*"
// matches any. getCount and item walk the whole subtree on every call
// (linear by design, see ZtNodeIterable). The list holds no reference on the root: it must not
// outlive it.
class TreeNodeList : public ZtNodeList
{
public:
    static constexpr unsigned TYPE_ID = 0x78F0F49Eu;

    enum Filter {
        FILTER_ALL = 0,    // every descendant
        FILTER_NAME = 1,   // elements by local name
        FILTER_NAME_NS = 2 // elements by namespace and local name
    };

    TreeNodeList(ZtNode* root, Filter filter, ZtName namespaceUri, ZtName name);

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtNode* getFirstNode() const override;
    ZtNode* getLastNode() const override;
    ZtNode* getNextNode(const ZtNode* node) const override;
    ZtNode* getPreviousNode(const ZtNode* node) const override;

    // The node after node in document order inside root's subtree, null at
    // its end; unfiltered and without allocation.
    static ZtNode* nextInSubtree(const ZtNode* root, const ZtNode* node);

private:
    bool matches(const ZtNode* node) const;

    ZtNode* m_root;
    Filter m_filter;
    ZtName m_namespace;
    ZtName m_name;
    bool m_anyNamespace; // the namespace field is "*"
    bool m_anyName;      // the name field is "*"
};

} // namespace ZtCommonNS

#endif
