/*
 * Presents the children of a node, or a filtered subtree, as live lists: no array of nodes is
 * kept, and each answer is found from the tree's links at the moment of the call. Counting and
 * indexing in the base class rest on getFirstNode and getNextNode, which ChildNodeList takes from
 * sibling links and TreeNodeList from a walk in document order. ZtNodeIterator keeps a collection
 * and the node it will hand out next.
 */
#include "ZtNodeList.h"

#include "ZtNameTable.h"
#include "ZtNode.h"

namespace ZtCommonNS {

namespace {

// "*" matches any name in a filtered list. It is recognised by its text, so
// that no lookup in the shared name table is needed.
bool isWildcard(ZtName name)
{
    const UnicodeString& text = ZtNameTable::getSharedNameString(name.getID());
    return text.length() == 1 && text.charAt(0) == u'*';
}

} // namespace

// ---- ZtNodeIterable and ZtNodeList ------------------------------------------------

unsigned ZtNodeIterable::getTypeID() const
{
    return TYPE_ID;
}

// A class answers to its own id and then asks its base, so an object also passes for every class
// it derives from. The overrides further down extend the same chain.
bool ZtNodeIterable::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtNodeIterable::getTypeName() const
{
    return UnicodeString(u"ZtNodeIterable");
}

ZtNodeIterator ZtNodeIterable::getIterator() const
{
    return ZtNodeIterator(this, getFirstNode());
}

// Walks the list from its start at every call, so a loop that asks for the count and for item(i)
// on each pass takes quadratic time; an iterator visits the same nodes in one walk.
int ZtNodeIterable::getCount() const
{
    int count = 0;
    for (ZtNode* n = getFirstNode(); n; n = getNextNode(n))
        ++count;
    return count;
}

// item(2) takes two steps from the first node. An index past the end gives null, because the walk
// stops as soon as the nodes run out.
ZtNode* ZtNodeIterable::item(int index) const
{
    if (index < 0)
        return nullptr;
    ZtNode* n = getFirstNode();
    for (; n && index > 0; --index)
        n = getNextNode(n);
    return n;
}

unsigned ZtNodeList::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNodeList::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNodeIterable::isA(id);
}

UnicodeString ZtNodeList::getTypeName() const
{
    return UnicodeString(u"ZtNodeList");
}

// ---- ZtNodeIterator -----------------------------------------------------------------

ZtNodeIterator::ZtNodeIterator(const ZtNode* node, ZtNode* start)
    : m_collection(node->getDescendantNodes()), m_current(nullptr)
{
    // The start node itself is not handed out: the iteration begins with the list's next node
    // after it. Without a start it begins at the first node.
    m_current = start ? m_collection->getNextNode(start) : m_collection->getFirstNode();
}

ZtNodeIterator::ZtNodeIterator(const ZtNodeIterable* collection, ZtNode* current)
    : m_collection(const_cast<ZtNodeIterable*>(collection)), m_current(current)
{}

ZtNode* ZtNodeIterator::next()
{
    ZtNode* node = m_current;
    // The successor is fetched before the node is returned, so unlinking the returned node does
    // not by itself stop the iteration at that node.
    if (node)
        m_current = m_collection ? m_collection->getNextNode(node) : nullptr;
    return node;
}

// ---- ChildNodeList ----------------------------------------------------------------------

unsigned ChildNodeList::getTypeID() const
{
    return TYPE_ID;
}

bool ChildNodeList::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNodeList::isA(id);
}

UnicodeString ChildNodeList::getTypeName() const
{
    return UnicodeString(u"ChildNodeList");
}

ZtNode* ChildNodeList::getFirstNode() const
{
    return m_node->getFirstChild();
}

ZtNode* ChildNodeList::getLastNode() const
{
    return m_node->getLastChild();
}

ZtNode* ChildNodeList::getNextNode(const ZtNode* node) const
{
    return node ? node->getNextSibling() : nullptr;
}

ZtNode* ChildNodeList::getPreviousNode(const ZtNode* node) const
{
    return node ? node->getPreviousSibling() : nullptr;
}

// ---- TreeNodeList ---------------------------------------------------------------------------

TreeNodeList::TreeNodeList(ZtNode* root, Filter filter, ZtName namespaceUri, ZtName name)
    : m_root(root), m_filter(filter), m_namespace(namespaceUri), m_name(name),
      m_anyNamespace(isWildcard(namespaceUri)), m_anyName(isWildcard(name))
{}

unsigned TreeNodeList::getTypeID() const
{
    return TYPE_ID;
}

bool TreeNodeList::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNodeList::isA(id);
}

UnicodeString TreeNodeList::getTypeName() const
{
    return UnicodeString(u"TreeNodeList");
}

// FILTER_ALL admits nodes of every type; the other filters admit elements only. The namespace
// counts under FILTER_NAME_NS alone, so any other name filter compares just the local name.
bool TreeNodeList::matches(const ZtNode* node) const
{
    if (m_filter == FILTER_ALL)
        return true;
    if (node->getNodeType() != ZtNode::ELEMENT_NODE)
        return false;
    if (!m_anyName && m_name != node->getLocalName())
        return false;
    return m_filter != FILTER_NAME_NS || m_anyNamespace || m_namespace == node->getNamespaceUri();
}

// One step in document order, without a stack. With root a, its children b and d, and c inside b,
// the steps from a give b, c, d and null: c has no child or sibling, so the climb reaches b and
// takes its sibling d. The root is tested before its sibling is asked for, which keeps the walk
// from running into the nodes after the root. The node must not be null.
ZtNode* TreeNodeList::nextInSubtree(const ZtNode* root, const ZtNode* node)
{
    if (node->hasChildNodes())
        return node->getFirstChild();
    for (; node && node != root; node = node->getParentNode()) {
        if (ZtNode* sibling = node->getNextSibling())
            return sibling;
    }
    // Reached the root, or left the tree (a node outside root's subtree).
    return nullptr;
}

ZtNode* TreeNodeList::getNextNode(const ZtNode* node) const
{
    if (!node)
        return nullptr;
    for (ZtNode* candidate = nextInSubtree(m_root, node); candidate;
         candidate = nextInSubtree(m_root, candidate)) {
        if (matches(candidate))
            return candidate;
    }
    return nullptr;
}

// Document order backwards: the node before this one is the deepest last descendant of its
// previous sibling or, without such a sibling, its parent. Nodes that fail the filter are stepped
// over in the same way.
ZtNode* TreeNodeList::getPreviousNode(const ZtNode* node) const
{
    while (node && node != m_root) {
        ZtNode* candidate = node->getPreviousSibling();
        if (candidate) {
            while (candidate->hasChildNodes())
                candidate = candidate->getLastChild();
        } else {
            candidate = node->getParentNode();
            // The root is no member of its own list, so reaching it ends the search, just as
            // getNextNode never answers it.
            if (candidate == m_root)
                return nullptr;
        }
        if (candidate && matches(candidate))
            return candidate;
        node = candidate;
    }
    return nullptr;
}

ZtNode* TreeNodeList::getFirstNode() const
{
    return getNextNode(m_root);
}

ZtNode* TreeNodeList::getLastNode() const
{
    ZtNode* node = m_root->getLastChild();
    if (!node)
        return nullptr;
    // The last node in document order is found by following last children down to a leaf. If the
    // filter turns it down, the backward walk finds the nearest match before it.
    while (node->hasChildNodes())
        node = node->getLastChild();
    if (m_filter == FILTER_ALL || matches(node))
        return node;
    return getPreviousNode(node);
}

} // namespace ZtCommonNS
