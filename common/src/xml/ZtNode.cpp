/*
 * Implements the base node of a reference-counted document tree: edits, navigation, and namespace,
 * base URI and position lookups. Children form a ring: the parent stores only m_lastChild, whose
 * m_nextSibling is the first child, while the first child's m_previousSibling is null. The parent
 * holds one reference on each child, taken when the child is linked and released or handed to the
 * caller when it is unlinked. While FLAG_LOADING is set, forward navigation pulls more nodes
 * through the owner document, so even a const getter can grow the tree; code that follows the raw
 * links sees only what is already loaded. The edit methods validate first, then detach the new
 * child from its old parent, then link it.
 */
#include "ZtNode.h"

#include <vector>

#include "ZtAttr.h"
#include "ZtChar.h"
#include "ZtCommonError.h"
#include "ZtDocument.h"
#include "ZtDomInternal.h"
#include "ZtElement.h"
#include "ZtNameTable.h"
#include "ZtNamedNodeMap.h"
#include "ZtUri.h"

namespace ZtCommonNS {

namespace {

// The node type rules out almost every other node in one call (the class
// check walks the whole hierarchy); every attribute class answers it.
bool isAttribute(const ZtNode* node)
{
    return node->getNodeType() == ZtNode::ATTRIBUTE_NODE && node->isA(ZtAttr::TYPE_ID);
}

// An element of exactly the plain Element class: its namespace is resolved
// from the tree, so the namespace lookups never consult its own name.
bool isPlainElement(const ZtNode* node)
{
    return node->getTypeID() == Element::TYPE_ID;
}

// The parent when it is an element, else null.
const ZtNode* parentElement(const ZtNode* node)
{
    const ZtNode* parent = node->getParentNode();
    // A document or fragment parent gives null, so walks built on this stop at the topmost
    // element.
    return parent && parent->getNodeType() == ZtNode::ELEMENT_NODE ? parent : nullptr;
}

// The element from which a namespace lookup on node starts: the node itself
// for an element, the owner element of an attribute, the document element
// of a document, the parent element of other nodes; null for the node types
// that have no namespace context.
const ZtNode* lookupStart(const ZtNode* node)
{
    switch (node->getNodeType()) {
    case ZtNode::ELEMENT_NODE:
        return node;
    case ZtNode::ATTRIBUTE_NODE:
        // An attribute that belongs to no element yields null here, and the lookups then answer as
        // if nothing were declared.
        return isAttribute(node) ? static_cast<const ZtAttr*>(node)->getOwnerElement() : nullptr;
    case ZtNode::DOCUMENT_NODE:
        return node->isA(ZtDocument::TYPE_ID)
                   ? static_cast<const ZtDocument*>(node)->getDocumentElement()
                   : nullptr;
    case ZtNode::ENTITY_NODE:
    case ZtNode::DOCUMENT_TYPE_NODE:
    case ZtNode::DOCUMENT_FRAGMENT_NODE:
    case ZtNode::NOTATION_NODE:
        return nullptr;
    default:
        return parentElement(node);
    }
}

// The first of node and its following siblings that matches.
template <class Match> ZtNode* firstSibling(const ZtNode* node, Match match)
{
    // Steps with getNextSibling, which may load input. A search in a tree still being loaded
    // therefore reads only as far as the first match, but a failed search reads the rest of the
    // sibling list.
    for (; node; node = node->getNextSibling()) {
        if (match(node))
            return const_cast<ZtNode*>(node);
    }
    return nullptr;
}

// The first of node and its ancestors that matches.
template <class Match> ZtNode* firstAncestor(const ZtNode* node, Match match)
{
    for (; node; node = node->getParentNode()) {
        if (match(node))
            return const_cast<ZtNode*>(node);
    }
    return nullptr;
}

// Compares the local name alone, so nodes of different namespaces or prefixes match alike. Use
// matchesNameNS where the namespace matters.
bool matchesName(const ZtNode* node, ZtName localName)
{
    return node->getLocalName() == localName;
}

bool matchesNameNS(const ZtNode* node, ZtName namespaceUri, ZtName localName)
{
    return node->getLocalName() == localName && node->getNamespaceUri() == namespaceUri;
}

} // namespace

// Walks up the element ancestors iteratively: trees may be arbitrarily deep.
ZtName resolveNamespace(const ZtNode* element, ZtName prefix, bool skipOwnName)
{
    // skipOwnName applies to the starting element only: the loop step resets it, so the names of
    // the ancestors are consulted again.
    for (const ZtNode* e = element; e; e = parentElement(e), skipOwnName = false) {
        if (!skipOwnName && !isPlainElement(e) && e->getPrefix() == prefix) {
            ZtName ns = e->getNamespaceUri();
            // An element whose prefix matches but whose namespace is empty does not settle the
            // question; its attributes and then its ancestors are still searched.
            if (!ns.isEmpty())
                return ns;
        }
        ZtNamedNodeMap* attrs = e->hasAttributes() ? e->getAttributes() : nullptr;
        if (!attrs)
            continue;
        for (ZtNode* a = attrs->getFirstNode(); a; a = attrs->getNextNode(a)) {
            ZtName local = a->getLocalName();
            // For prefix "a" the first test finds xmlns:a, whose local name is "a" and whose
            // prefix is xmlns. For the empty prefix the second test finds the bare xmlns
            // attribute. The nearest declaration ends the walk whatever its value, so an inner one
            // hides those further out.
            if ((local == prefix && a->getPrefix() == ZtName(ZtNAME_xmlns)) ||
                (prefix.isEmpty() && local == ZtName(ZtNAME_xmlns)))
                return ZtName(a->getNodeValue());
        }
    }
    return ZtName();
}

// ---- Construction and destruction -----------------------------------------------

ZtNode::~ZtNode()
{
    if (m_lastChild)
        tearDown();
}

// Example: this has children A and B, and A has a1 and a2. The walk enters A, passes a1, and at a2
// empties A; it then climbs to A, moves on to B, and as B is the last child it empties this and
// returns.
void ZtNode::tearDown()
{
    if (!m_lastChild)
        return;
    // Each node is emptied at its exit, after its children were emptied at
    // theirs, so every node deleted here has no subtree left: the teardown
    // runs in constant stack depth however deep the tree is. A node held
    // elsewhere is not entered and keeps its subtree. The walk follows the
    // links themselves: a teardown never pulls nodes from the parser, and
    // every node it reaches has its loading flag cleared.
    m_flags &= ~FLAG_LOADING;
    ZtNode* node = m_lastChild->m_nextSibling;
    for (;;) {
        node->m_flags &= ~FLAG_LOADING;
        // A count of one is the parent's own reference, so the node will die when its parent is
        // emptied and its subtree must be emptied first. With a higher count the node survives and
        // is merely unlinked.
        if (node->m_lastChild && node->getRefCount() <= 1) {
            node = node->m_lastChild->m_nextSibling;
            continue;
        }
        // Past node: on to its next sibling, or out of its parent, whose
        // children are then all empty.
        for (;;) {
            // A node that lost its parent on the way (a release may run
            // anything) ends the walk.
            ZtNode* parent = node->m_parent;
            if (!parent)
                return;
            if (node != parent->m_lastChild) {
                node = node->m_nextSibling;
                break;
            }
            // node is the last child, so all its siblings were passed before it. The parent may
            // drop them now, and the pointer node is dead from here until it is set to parent.
            parent->removeAllChildNodes();
            if (parent == this)
                return;
            node = parent;
        }
    }
}

unsigned ZtNode::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNode::isA(unsigned id) const
{
    return id == TYPE_ID || ZtRCObject::isA(id);
}

UnicodeString ZtNode::getTypeName() const
{
    return UnicodeString(u"ZtNode");
}

// ---- Names and values -------------------------------------------------------------

ZtName ZtNode::getNodeName() const
{
    ZtName prefix = getPrefix();
    if (prefix.isEmpty())
        return getLocalName();
    // Joins the two parts anew on each call: prefix "p" and local name "item" give "p:item".
    // Comparing the local name directly avoids building the string.
    UnicodeString text(prefix.toString());
    text.append(static_cast<UChar>(u':')).append(getLocalName().toString());
    return ZtName(text);
}

ZtName ZtNode::getFOName() const
{
    return getLocalName();
}

ZtName ZtNode::getNamespaceUri() const
{
    return ZtName();
}

ZtName ZtNode::getPrefix() const
{
    return ZtName();
}

// Ignores the new prefix silently, unlike setNodeValue below, which throws for a node that has no
// value to set.
void ZtNode::setPrefix(ZtName) {}

ZtValue ZtNode::getNodeValue() const
{
    return ZtValue::NULL_VALUE;
}

void ZtNode::setNodeValue(const ZtValue&)
{
    throwCommonError(ZtCOMMON_ERR_NODE_VALUE, ZtSRC_ZtNode_setNodeValue, getTypeName());
}

// ---- Navigation ---------------------------------------------------------------------

bool ZtNode::loadNext() const
{
    // Returns false without an owner document or when the document delivers no further node, which
    // is what ends the loading loops below. It is const only by signature: the call can add nodes
    // to the tree.
    return m_ownerDocument && m_ownerDocument->loadNextNode() != nullptr;
}

ZtNode* ZtNode::getParentNode() const
{
    return m_parent;
}

bool ZtNode::hasChildNodes() const
{
    // An existing child answers at once, and so does a node that is no longer loading. Only an
    // empty node that is still loading needs one step of input to decide.
    if (m_lastChild || !(m_flags & FLAG_LOADING))
        return m_lastChild != nullptr;
    loadNext();
    return m_lastChild != nullptr;
}

ZtPtr<ZtNodeList> ZtNode::getChildNodes() const
{
    return ZtPtr<ZtNodeList>(new ChildNodeList(const_cast<ZtNode*>(this)));
}

ZtNode* ZtNode::getFirstChild() const
{
    if (m_lastChild)
        return m_lastChild->m_nextSibling;
    if (!(m_flags & FLAG_LOADING))
        return nullptr;
    loadNext();
    return m_lastChild ? m_lastChild->m_nextSibling : nullptr;
}

ZtNode* ZtNode::getLastChild() const
{
    // The last child is not known until this node is complete, so the loop loads until the flag
    // clears or the input ends. On a node high in the tree this can read most of the document;
    // getFirstChild takes one step at most.
    while ((m_flags & FLAG_LOADING) && loadNext()) {
    }
    return m_lastChild;
}

ZtNode* ZtNode::getPreviousSibling() const
{
    return m_previousSibling;
}

ZtNode* ZtNode::getNextSibling() const
{
    if (!m_parent)
        return nullptr;
    // The ring makes the last child's m_nextSibling point back to the first child, so this test
    // must come before the link is used. Without it a forward walk over the siblings would never
    // end.
    if (m_parent->m_lastChild != this)
        return m_nextSibling;
    if (m_flags & FLAG_LOADING) {
        // This node's own subtree is completed first.
        while ((m_flags & FLAG_LOADING) && loadNext()) {
        }
        // m_parent is tested again after each load, because loading changes the tree and the
        // parent seen earlier may not hold any more.
        if (m_parent && m_parent->m_lastChild != this)
            return m_nextSibling;
    }
    // This node is complete but still the last child. A parent that is still loading may get
    // another one, so one more step is taken before null is returned.
    if (m_parent && (m_parent->m_flags & FLAG_LOADING)) {
        loadNext();
        if (m_parent && m_parent->m_lastChild != this)
            return m_nextSibling;
    }
    return nullptr;
}

ZtDocument* ZtNode::getOwnerDocument() const
{
    return m_ownerDocument;
}

// ---- Edits --------------------------------------------------------------------------

bool ZtNode::isChild(const ZtNode* node) const
{
    // An attribute's parent link holds its element, but an attribute never
    // has a previous sibling and never is in the ring of children.
    return node->m_parent == this &&
           (node->m_previousSibling || (m_lastChild && m_lastChild->m_nextSibling == node));
}

void ZtNode::checkNewChild(ZtNode* newChild, int source) const
{
    ZtCommonErrorSource src = static_cast<ZtCommonErrorSource>(source);
    // The second comparison admits children of the document node itself: their owner is this,
    // while the document's own m_ownerDocument may differ. Nodes of another document are refused,
    // not adopted.
    if (newChild->m_ownerDocument != m_ownerDocument && newChild->m_ownerDocument != this)
        throwCommonError(ZtCOMMON_ERR_WRONG_DOCUMENT, src, UnicodeString(u"newChild"));
    // Only a node with children can be an ancestor of this one, which keeps
    // the check constant for the leaves the tree builder appends.
    if (newChild == this || isAttribute(newChild) ||
        (newChild->m_lastChild && isDescendantOf(newChild)))
        throwCommonError(ZtCOMMON_ERR_HIERARCHY, src, UnicodeString(u"newChild"));
}

void ZtNode::detachFromParent(ZtNode* node)
{
    if (node->m_parent)
        node->m_parent->removeChild(node);
}

ZtNode* ZtNode::appendChild(ZtNode* newChild)
{
    if (!newChild)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtNode_appendChild,
                         UnicodeString(u"newChild"));
    // The checks run before any link changes, so when they throw, newChild is still in its old
    // place.
    checkNewChild(newChild, ZtSRC_ZtNode_appendChild);
    // A node without a parent, the usual case while a tree is built, skips the extra reference. A
    // node that is already a child here is detached and linked again, which moves it to the end.
    if (newChild->m_parent) {
        // Held across the move so that the old parent's release cannot
        // delete it.
        ZtPtr<ZtNode> keep(newChild);
        detachFromParent(newChild);
        return linkLastChild(newChild);
    }
    return linkLastChild(newChild);
}

// Does no checks: newChild must be non-null and without a parent. Appending B to a ring that holds
// only A sets B's next to A, A's next to B and m_lastChild to B, so the last child still leads to
// the first.
ZtNode* ZtNode::linkLastChild(ZtNode* newChild)
{
    ZtNode* last = m_lastChild;
    newChild->m_parent = this;
    newChild->m_previousSibling = last;
    if (last) {
        newChild->m_nextSibling = last->m_nextSibling;
        last->m_nextSibling = newChild;
    } else {
        newChild->m_nextSibling = newChild;
    }
    m_lastChild = newChild;
    // This is the parent's reference on the child. Each path that unlinks a child must release it
    // or pass it on exactly once.
    newChild->addRef();
    return newChild;
}

ZtNode* ZtNode::insertBefore(ZtNode* newChild, ZtNode* refChild)
{
    if (!newChild)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtNode_insertBefore,
                         UnicodeString(u"newChild"));
    if (!refChild)
        return appendChild(newChild);
    if (!isChild(refChild))
        throwCommonError(ZtCOMMON_ERR_NOT_CHILD, ZtSRC_ZtNode_insertBefore,
                         UnicodeString(u"refChild"));
    // Inserting a node before itself changes nothing. It has to return here, since the detach
    // below would unlink the very node that serves as the reference.
    if (newChild == refChild)
        return newChild;
    checkNewChild(newChild, ZtSRC_ZtNode_insertBefore);
    ZtPtr<ZtNode> keep(newChild);
    detachFromParent(newChild);

    // Taken only now: the detach may have changed the reference's links.
    ZtNode* predecessor = refChild->m_previousSibling;
    newChild->m_nextSibling = refChild;
    newChild->m_parent = this;
    newChild->m_previousSibling = predecessor;
    refChild->m_previousSibling = newChild;
    // Without a predecessor newChild is the new first child, so the last child's link, which
    // closes the ring, has to point to it.
    if (predecessor)
        predecessor->m_nextSibling = newChild;
    else
        m_lastChild->m_nextSibling = newChild;
    newChild->addRef();
    return newChild;
}

ZtPtr<ZtNode> ZtNode::replaceChild(ZtNode* newChild, ZtNode* oldChild)
{
    if (!newChild)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtNode_replaceChild,
                         UnicodeString(u"newChild"));
    if (!oldChild)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtNode_replaceChild,
                         UnicodeString(u"oldChild"));
    if (!isChild(oldChild))
        throwCommonError(ZtCOMMON_ERR_NOT_CHILD, ZtSRC_ZtNode_replaceChild,
                         UnicodeString(u"oldChild"));
    if (newChild == oldChild)
        return ZtPtr<ZtNode>(newChild);
    checkNewChild(newChild, ZtSRC_ZtNode_replaceChild);
    ZtPtr<ZtNode> keep(newChild);
    detachFromParent(newChild);

    // Read after the detach because newChild may have been a neighbour of oldChild. For an only
    // child the successor is oldChild itself; that link is passed to newChild for a moment and
    // corrected when the ring is closed below.
    ZtNode* successor = oldChild->m_nextSibling;
    ZtNode* predecessor = oldChild->m_previousSibling;
    oldChild->m_parent = nullptr;
    oldChild->m_nextSibling = nullptr;
    oldChild->m_previousSibling = nullptr;
    newChild->m_parent = this;
    newChild->m_nextSibling = successor;
    newChild->m_previousSibling = predecessor;
    if (m_lastChild == oldChild)
        m_lastChild = newChild;
    else
        successor->m_previousSibling = newChild;
    // Without a predecessor the new child is the first: the ring closes on
    // it (on itself when it replaced an only child).
    if (predecessor)
        predecessor->m_nextSibling = newChild;
    else
        m_lastChild->m_nextSibling = newChild;
    newChild->addRef();
    // The parent's reference on oldChild is not released but moves into the returned pointer. If
    // the caller drops the result and nobody else holds the node, it is deleted.
    return adoptReference(oldChild);
}

ZtPtr<ZtNode> ZtNode::removeChild(ZtNode* oldChild)
{
    if (!oldChild)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtNode_removeChild,
                         UnicodeString(u"oldChild"));
    if (!isChild(oldChild))
        throwCommonError(ZtCOMMON_ERR_NOT_CHILD, ZtSRC_ZtNode_removeChild,
                         UnicodeString(u"oldChild"));
    // In the ring A, B, C, removing A clears B's previous link and points C to B. Removing C makes
    // B the last child and points B to A, which was C's successor. Removing an only child leaves
    // m_lastChild null and no ring to close.
    ZtNode* successor = oldChild->m_nextSibling;
    ZtNode* predecessor = oldChild->m_previousSibling;
    oldChild->m_parent = nullptr;
    oldChild->m_nextSibling = nullptr;
    oldChild->m_previousSibling = nullptr;
    if (m_lastChild == oldChild)
        m_lastChild = predecessor;
    else
        successor->m_previousSibling = predecessor;
    if (predecessor)
        predecessor->m_nextSibling = successor;
    else if (m_lastChild)
        m_lastChild->m_nextSibling = successor;
    return adoptReference(oldChild);
}

// Unlinks the direct children from last to first and releases them. A child held elsewhere
// survives with its own subtree intact but without a parent or siblings.
void ZtNode::removeAllChildNodes()
{
    ZtNode* child = m_lastChild;
    m_lastChild = nullptr;
    while (child) {
        // The previous link is read before it is cleared and before the release, which may delete
        // the child. Going backwards needs no ring test, because the first child's previous link
        // is null.
        ZtNode* previous = child->m_previousSibling;
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        child->m_previousSibling = nullptr;
        child->release();
        child = previous;
    }
}

// Unlike removeAllChildNodes, this takes the whole subtree apart, including nodes held elsewhere,
// which end up empty and alone. The result counts the descendants unlinked: two children, one of
// them with three children, give 5. The node itself is not counted.
long ZtNode::deleteAllChildNodes()
{
    // Post-order without recursion: always take the last child of the
    // deepest node reached, unlink it once it is empty, climb.
    long count = 0;
    ZtNode* node = this;
    for (;;) {
        if (node->m_lastChild) {
            node = node->m_lastChild;
            continue;
        }
        if (node == this)
            break;
        ZtNode* parent = node->m_parent;
        ZtNode* previous = node->m_previousSibling;
        parent->m_lastChild = previous;
        // node is the last child, so its next link is the first child. Passing that link to
        // previous keeps the ring closed while the parent still has children.
        if (previous)
            previous->m_nextSibling = node->m_nextSibling;
        node->m_parent = nullptr;
        node->m_nextSibling = nullptr;
        node->m_previousSibling = nullptr;
        ++count;
        node->release();
        node = parent;
    }
    return count;
}

// Empties node and each sibling before it, but leaves these nodes themselves linked. To cover a
// whole sibling list, pass its last node.
long ZtNode::deleteAllChildNodes(ZtNode* node)
{
    long count = 0;
    for (; node; node = node->m_previousSibling)
        count += node->deleteAllChildNodes();
    return count;
}

ZtNode* ZtNode::appendChildEx(ZtNode* child)
{
    return appendChild(child);
}

ZtNode* ZtNode::appendChildText(const UnicodeString& text)
{
    if (!m_ownerDocument)
        return nullptr;
    ZtPtr<ZtNode> node = m_ownerDocument->createTextNodeElement(text, this);
    if (!node)
        return nullptr;
    // The local pointer gives up its reference on return; the raw pointer stays valid because the
    // parent now holds one of its own.
    return appendChild(node.get());
}

ZtNode* ZtNode::appendChildTextLF()
{
    return appendChildText(UnicodeString(u"\n"));
}

ZtNode* ZtNode::insertBeforeTextLF(ZtNode* refChild)
{
    if (!m_ownerDocument)
        return nullptr;
    ZtPtr<ZtNode> node = m_ownerDocument->createTextNodeElement(UnicodeString(u"\n"), this);
    if (!node)
        return nullptr;
    // A null refChild makes insertBefore append the line feed as the last child.
    return insertBefore(node.get(), refChild);
}

void ZtNode::appendChildren(ZtNode* first, ZtNode* stop)
{
    ZtNode* node = first;
    while (node && node != stop) {
        // The successor is fetched before the move, since appendChild rewrites the sibling links.
        // The node stop is not moved itself; with a null stop the run goes to the end of the
        // sibling list.
        ZtNode* next = node->getNextSibling();
        appendChild(node);
        node = next;
    }
}

// ---- Attributes, cloning --------------------------------------------------------------

ZtNamedNodeMap* ZtNode::getAttributes() const
{
    return nullptr;
}

bool ZtNode::hasAttributes() const
{
    return false;
}

ZtPtr<ZtNode> ZtNode::cloneNode(bool) const
{
    // The base class copies nothing and returns an empty pointer, so a caller must test the result
    // before using it.
    return ZtPtr<ZtNode>();
}

void ZtNode::cloneMembers(ZtNode* target) const
{
    if (target)
        target->m_flags = m_flags;
}

// ---- Namespace lookups ------------------------------------------------------------------

ZtName ZtNode::lookupNamespaceUri(ZtName prefix) const
{
    const ZtNode* start = lookupStart(this);
    return start ? resolveNamespace(start, prefix, false) : ZtName();
}

bool ZtNode::isDefaultNamespace(ZtName namespaceUri) const
{
    const ZtValue wanted{namespaceUri};
    for (const ZtNode* e = lookupStart(this); e; e = parentElement(e)) {
        // The nearest element without a prefix decides the answer by its own namespace, whether or
        // not it matches. Only elements with a prefix are searched for a bare xmlns attribute
        // before the walk goes up.
        if (e->getPrefix().isEmpty())
            return e->getNamespaceUri() == namespaceUri;
        ZtNamedNodeMap* attrs = e->hasAttributes() ? e->getAttributes() : nullptr;
        if (!attrs)
            continue;
        for (ZtNode* a = attrs->getFirstNode(); a; a = attrs->getNextNode(a)) {
            if (a->getLocalName() == ZtName(ZtNAME_xmlns))
                return a->getNodeValue() == wanted;
        }
    }
    return false;
}

ZtName ZtNode::lookupPrefix(ZtName namespaceUri) const
{
    const ZtNode* asking = lookupStart(this);
    const ZtValue wanted{namespaceUri};
    for (const ZtNode* e = asking; e; e = parentElement(e)) {
        if (!isPlainElement(e)) {
            ZtName prefix = e->getPrefix();
            // A prefix found further up may be declared anew closer to the asking element. If an
            // outer xmlns:a names u1 and an inner one names u2, a search for u1 from inside finds
            // "a" on the outer element, but there "a" resolves to u2, so it is rejected and the
            // search goes on.
            if (!prefix.isEmpty() && e->getNamespaceUri() == namespaceUri &&
                asking->lookupNamespaceUri(prefix) == namespaceUri)
                return prefix;
        }
        ZtNamedNodeMap* attrs = e->hasAttributes() ? e->getAttributes() : nullptr;
        if (!attrs)
            continue;
        for (ZtNode* a = attrs->getFirstNode(); a; a = attrs->getNextNode(a)) {
            if (a->getPrefix() == ZtName(ZtNAME_xmlns) && a->getNodeValue() == wanted &&
                asking->lookupNamespaceUri(a->getLocalName()) == namespaceUri)
                return a->getLocalName();
        }
    }
    return ZtName();
}

// ---- Hooks and predicates -----------------------------------------------------------------

void ZtNode::finishAttributes() {}
// From here on the base class answers false to each question about the node's kind. getInnerText,
// for one, relies on isElementNode and isText to tell an element from a text node.
bool ZtNode::isElementNode() const
{
    return false;
}
bool ZtNode::isProcessingInstruction() const
{
    return false;
}
bool ZtNode::isText() const
{
    return false;
}
bool ZtNode::saveTextTag() const
{
    return false;
}
bool ZtNode::isFO() const
{
    return false;
}
bool ZtNode::isZtXFO() const
{
    return false;
}
bool ZtNode::isArea() const
{
    return false;
}
bool ZtNode::isCSS() const
{
    return false;
}
bool ZtNode::isHTML() const
{
    return false;
}
bool ZtNode::isXML() const
{
    return false;
}
bool ZtNode::isHTMLSyntax() const
{
    return false;
}
bool ZtNode::isXHTMLSyntax() const
{
    return false;
}
bool ZtNode::isBlock() const
{
    return false;
}
bool ZtNode::isInline() const
{
    return false;
}
bool ZtNode::isNeutral() const
{
    return false;
}
bool ZtNode::isInlineBlock() const
{
    return false;
}
bool ZtNode::isOutOfLine() const
{
    return false;
}
bool ZtNode::isBidiOverride() const
{
    return false;
}
bool ZtNode::isBlockOrBdo(bool)
{
    return false;
}
bool ZtNode::isBidiDone() const
{
    return false;
}
void ZtNode::bidiDone(int) {}

UnicodeString ZtNode::getText() const
{
    return UnicodeString();
}

void ZtNode::setText(const UnicodeString&) {}

// ---- Live lists -----------------------------------------------------------------------------

ZtPtr<ZtNodeList> ZtNode::getElementsByTagName(ZtName name) const
{
    return ZtPtr<ZtNodeList>(
        new TreeNodeList(const_cast<ZtNode*>(this), TreeNodeList::FILTER_NAME, ZtName(), name));
}

ZtPtr<ZtNodeList> ZtNode::getElementsByTagNameNS(ZtName namespaceUri, ZtName localName) const
{
    return ZtPtr<ZtNodeList>(new TreeNodeList(
        const_cast<ZtNode*>(this), TreeNodeList::FILTER_NAME_NS, namespaceUri, localName));
}

ZtPtr<ZtNodeList> ZtNode::getDescendantNodes() const
{
    return ZtPtr<ZtNodeList>(
        new TreeNodeList(const_cast<ZtNode*>(this), TreeNodeList::FILTER_ALL, ZtName(), ZtName()));
}

ZtNodeIterator ZtNode::getIterator() const
{
    return ZtNodeIterator(this, nullptr);
}

// ---- Base URI and source position -----------------------------------------------------------

UnicodeString ZtNode::computeBaseUri(const ZtNode* node)
{
    // xml:base values are applied from the outermost down; they are
    // collected on the way up so that deep trees cost no recursion.
    std::vector<UnicodeString> relative;
    UnicodeString base;
    for (const ZtNode* n = node;;) {
        // The document's own base URI is asked for only when the walk began below it. For node
        // itself the call could come straight back here through getBaseUri and never end.
        if (n != node && n->getNodeType() == DOCUMENT_NODE) {
            base = n->getBaseUri();
            break;
        }
        if (n->isA(ZtElement::TYPE_ID)) {
            UnicodeString text = static_cast<const ZtElement*>(n)
                                     ->getAttributeNS(ZtName(ZtNAME_NS_XML), ZtName(ZtNAME_base))
                                     .toString();
            if (!text.isEmpty()) {
                // An absolute value makes everything further out irrelevant. In a detached tree
                // the topmost element's value is taken as it stands even if relative, since there
                // is no ancestor to resolve it against.
                if (!n->m_parent || ZtUri(text, ZtUri::URISTR_AUTO).isAbsolute()) {
                    base = text;
                    break;
                }
                relative.push_back(text);
            }
        }
        if (n->m_parent) {
            n = n->m_parent;
            continue;
        }
        // The top of a detached tree falls back on its owner document. The comparison with n keeps
        // a document that owns itself from asking itself again.
        if (n->m_ownerDocument && n->m_ownerDocument != n)
            base = n->m_ownerDocument->getBaseUri();
        break;
    }
    // The values were collected from the innermost out, so the loop runs from the back. With "b/"
    // on the inner and "a/" on the outer element, "a/" is applied to the base first and "b/" to
    // that result.
    for (size_t i = relative.size(); i-- > 0;)
        base = ZtUri(ZtUri(base, ZtUri::URISTR_AUTO), relative[i], ZtUri::URISTR_AUTO).m_uri;
    return base;
}

UnicodeString ZtNode::getBaseUri() const
{
    return computeBaseUri(this);
}

int ZtNode::sourcePosition(const ZtNode* node, bool column)
{
    // The nearest element before the node: its previous siblings, then its
    // parent and the parent's previous siblings, and so on upwards.
    for (const ZtNode* n = node; n; n = n->m_previousSibling ? n->m_previousSibling : n->m_parent) {
        if (n->isA(ZtElement::TYPE_ID)) {
            const ZtElement* e = static_cast<const ZtElement*>(n);
            int value = column ? e->m_sourceColumn : e->m_sourceLine;
            // An element with the value -1 has no recorded position and is passed over, so the
            // result may come from an earlier sibling or from an ancestor. The final -1 means that
            // none was found.
            if (value != -1)
                return value;
        }
    }
    return -1;
}

int ZtNode::getSourceLineNumber() const
{
    return sourcePosition(this, false);
}

void ZtNode::setSourceLineNumber(int) {}

int ZtNode::getSourceColumnNumber() const
{
    return sourcePosition(this, true);
}

void ZtNode::setSourceColumnNumber(int) {}

// ---- Tree helpers -----------------------------------------------------------------------------

ZtNode* ZtNode::getNextSiblingOrSelfIgnoreEmptyOrWhitespace() const
{
    const ZtNode* node = this;
    // Returns null if only blank text is left. The first node that is not text ends the search,
    // whatever it contains.
    while (node && node->isText() && ZtChar::isEmptyOrWhitespace(node->getText()))
        node = node->getNextSibling();
    return const_cast<ZtNode*>(node);
}

bool ZtNode::isDescendantOf(const ZtNode* other) const
{
    if (!other)
        return false;
    // The test is strict: a node is not its own descendant. checkNewChild therefore compares
    // newChild with this separately.
    for (const ZtNode* n = m_parent; n; n = n->m_parent) {
        if (n == other)
            return true;
    }
    return false;
}

bool ZtNode::isDescendantOrSelfOf(const ZtNode* other) const
{
    return other && (other == this || isDescendantOf(other));
}

// True if this comes after other in document order and neither contains the other. The walk goes
// back through the previous siblings at each level, then up. If other is an ancestor, the climb
// ends on it with false; if it lies inside this node, no sibling on the way contains it.
bool ZtNode::isFollowingOf(const ZtNode* other) const
{
    if (!other)
        return false;
    const ZtNode* node = this;
    while (node && node != other) {
        const ZtNode* previous = node->getPreviousSibling();
        if (!previous) {
            node = node->m_parent;
            continue;
        }
        // other precedes this node if it is one of the earlier siblings met on the way or lies
        // inside one.
        if (previous == other || other->isDescendantOf(previous))
            return true;
        node = previous;
    }
    return false;
}

// The mirror image of isFollowingOf: it steps forward at each level before climbing, and again
// answers false for the node itself, its ancestors and its descendants.
bool ZtNode::isPrecedingOf(const ZtNode* other) const
{
    if (!other)
        return false;
    const ZtNode* node = this;
    while (node && node != other) {
        // The links as loaded: the walk never reads more input.
        const ZtNode* next =
            node->m_parent && node->m_parent->m_lastChild != node ? node->m_nextSibling : nullptr;
        if (!next) {
            node = node->m_parent;
            continue;
        }
        if (next == other || other->isDescendantOf(next))
            return true;
        node = next;
    }
    return false;
}

int ZtNode::countPrecedingSiblings() const
{
    int count = 0;
    for (const ZtNode* n = getPreviousSibling(); n; n = n->getPreviousSibling())
        ++count;
    return count;
}

int ZtNode::countFollowingSiblings() const
{
    int count = 0;
    // Unlike countPrecedingSiblings, this goes through getNextSibling and so may load the rest of
    // the parent's children before it can answer.
    for (const ZtNode* n = getNextSibling(); n; n = n->getNextSibling())
        ++count;
    return count;
}

ZtNode* ZtNode::getChildNodeByName(ZtName localName) const
{
    return firstSibling(getFirstChild(),
                        [&](const ZtNode* n) { return matchesName(n, localName); });
}

ZtNode* ZtNode::getChildNodeByName(ZtName localName, const ZtNode* after) const
{
    // Passing the previous result as after continues the search behind it, so a loop can visit
    // each match in turn; null starts at the first child. That after is a child of this node is
    // not checked.
    return firstSibling(after ? after->getNextSibling() : getFirstChild(),
                        [&](const ZtNode* n) { return matchesName(n, localName); });
}

ZtNode* ZtNode::getChildNodeByNameNS(ZtName namespaceUri, ZtName localName) const
{
    return firstSibling(getFirstChild(),
                        [&](const ZtNode* n) { return matchesNameNS(n, namespaceUri, localName); });
}

ZtNode* ZtNode::getChildNodeByNameNS(ZtName namespaceUri, ZtName localName,
                                     const ZtNode* after) const
{
    return firstSibling(after ? after->getNextSibling() : getFirstChild(),
                        [&](const ZtNode* n) { return matchesNameNS(n, namespaceUri, localName); });
}

ZtNode* ZtNode::getChildNodeByTypeID(unsigned typeId) const
{
    return firstSibling(getFirstChild(), [&](const ZtNode* n) { return n->isA(typeId); });
}

ZtNode* ZtNode::getAncestorByName(ZtName localName) const
{
    return firstAncestor(getParentNode(),
                         [&](const ZtNode* n) { return matchesName(n, localName); });
}

ZtNode* ZtNode::getAncestorOrSelfByName(ZtName localName) const
{
    return firstAncestor(this, [&](const ZtNode* n) { return matchesName(n, localName); });
}

ZtNode* ZtNode::getAncestorByNameNS(ZtName namespaceUri, ZtName localName) const
{
    return firstAncestor(getParentNode(), [&](const ZtNode* n) {
        return matchesNameNS(n, namespaceUri, localName);
    });
}

ZtNode* ZtNode::getAncestorByTypeID(unsigned typeId) const
{
    return firstAncestor(getParentNode(), [&](const ZtNode* n) { return n->isA(typeId); });
}

ZtNode* ZtNode::getAncestorOrSelfByTypeID(unsigned typeId) const
{
    return firstAncestor(this, [&](const ZtNode* n) { return n->isA(typeId); });
}

ZtNode* ZtNode::getCommonAncestorOrSelf(const ZtNode* other) const
{
    // Climbs from other and stops at the first node that is this node or contains it, which is the
    // deepest common one. A null other gives null, because the climb has nowhere to start.
    return firstAncestor(other, [&](const ZtNode* n) { return isDescendantOrSelfOf(n); });
}

ZtNode* ZtNode::getCommonAncestor(const ZtNode* other) const
{
    // Neither node can be the answer itself. If other is the parent of this node,
    // getCommonAncestorOrSelf returns other, while this method returns the parent of other.
    return other ? firstAncestor(other->getParentNode(),
                                 [&](const ZtNode* n) { return isDescendantOf(n); })
                 : nullptr;
}

UnicodeString ZtNode::getInnerText() const
{
    // Text nodes and nodes that are not elements answer with their own text; only elements gather
    // the text of their descendants.
    if (isText() || !isElementNode())
        return getText();
    // The first text is taken as it is, not copied: an element whose text
    // is one long node (a preserved run of white space, a long shared
    // string) answers without a second copy of it.
    UnicodeString text;
    for (const ZtNode* n = TreeNodeList::nextInSubtree(this, this); n;
         n = TreeNodeList::nextInSubtree(this, n)) {
        if (!n->isText())
            continue;
        if (text.isEmpty())
            text = n->getText();
        else
            text.append(n->getText());
    }
    return text;
}

int ZtNode::getNodeDepth() const
{
    int depth = 0;
    // The document node is not counted, so the document element has depth 0 and its children depth
    // 1. The top of a detached tree also has depth 0.
    for (const ZtNode* n = getParentNode(); n && n->getNodeType() != DOCUMENT_NODE;
         n = n->getParentNode())
        ++depth;
    return depth;
}

int ZtNode::getChildNodeCount() const
{
    int count = 0;
    // Counts afresh on each call and loads the children still to come, so the cost grows with the
    // list. To learn whether there is a child at all, hasChildNodes is enough.
    for (const ZtNode* n = getFirstChild(); n; n = n->getNextSibling())
        ++count;
    return count;
}

int ZtNode::getPreviousOrSelfNodeCount(const ZtNode* node) const
{
    // The position counts from 1: a first child gives 1, a third child gives 3, and null gives 0.
    return node ? node->countPrecedingSiblings() + 1 : 0;
}

ZtNode* ZtNode::getParentNodeUncomplemental() const
{
    ZtNode* n = getParentNode();
    // Parents marked FLAG_COMPLEMENTAL are skipped however many follow one another. The result is
    // null if no unmarked ancestor exists.
    while (n && (n->m_flags & FLAG_COMPLEMENTAL))
        n = n->getParentNode();
    return n;
}

} // namespace ZtCommonNS
