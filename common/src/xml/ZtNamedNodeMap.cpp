/*
 * Keeps the attributes of one element in document order as a ring linked through m_nextSibling.
 * Only m_last is stored, and its successor is the first attribute, so both ends are reached at
 * once and appending takes constant time. Each linked attribute has the element as its m_parent
 * and carries one reference held by the map. Removal and replacement unlink the node and pass that
 * reference to the caller through adoptReference. After detachOwner the map is empty and has no
 * element, but can still be held and asked.
 */
#include "ZtNamedNodeMap.h"

#include "ZtAttr.h"
#include "ZtCommonError.h"
#include "ZtDomInternal.h"
#include "ZtElement.h"

namespace ZtCommonNS {

// ---- ZtNamedNodeMap -----------------------------------------------------------------

unsigned ZtNamedNodeMap::getTypeID() const
{
    return TYPE_ID;
}

bool ZtNamedNodeMap::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNodeIterable::isA(id);
}

UnicodeString ZtNamedNodeMap::getTypeName() const
{
    return UnicodeString(u"ZtNamedNodeMap");
}

// ---- AttrNodeMap ------------------------------------------------------------------------

AttrNodeMap::AttrNodeMap(ZtElement* owner) : m_owner(owner), m_last(nullptr) {}

// Calling detachOwner a second time does nothing, because the first call left m_last null.
AttrNodeMap::~AttrNodeMap()
{
    detachOwner();
}

unsigned AttrNodeMap::getTypeID() const
{
    return TYPE_ID;
}

bool AttrNodeMap::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNamedNodeMap::isA(id);
}

UnicodeString AttrNodeMap::getTypeName() const
{
    return UnicodeString(u"AttrNodeMap");
}

// Lets go of the element and of all attributes. The fields are cleared before the first release,
// so whatever a release sets off finds an empty map and not a ring being taken apart.
void AttrNodeMap::detachOwner()
{
    ZtNode* last = m_last;
    m_last = nullptr;
    m_owner = nullptr;
    if (!last)
        return;
    ZtNode* attr = last->m_nextSibling;
    for (;;) {
        // Read before the link is cleared and the attribute released, which may destroy it.
        ZtNode* next = attr->m_nextSibling;
        attr->m_parent = nullptr;
        attr->m_nextSibling = nullptr;
        attr->release();
        if (attr == last)
            break;
        attr = next;
    }
}

ZtNode* AttrNodeMap::getFirstNode() const
{
    return m_last ? m_last->m_nextSibling : nullptr;
}

ZtNode* AttrNodeMap::getLastNode() const
{
    return m_last;
}

// Ends at m_last, as following the ring further would start over. A removed attribute has no
// parent and so ends a walk too; fetch the successor before removing.
ZtNode* AttrNodeMap::getNextNode(const ZtNode* node) const
{
    // An attribute of another element never leads into that element's ring.
    if (!node || node == m_last || !m_owner || node->m_parent != m_owner)
        return nullptr;
    return node->m_nextSibling;
}

// The links run forward only, so this searches from the first attribute. In a ring A, B, C it
// finds B for C; for A it returns null, because the loop stops before testing m_last, whose
// successor is A.
ZtNode* AttrNodeMap::getPreviousNode(const ZtNode* node) const
{
    if (!m_last || !node)
        return nullptr;
    for (ZtNode* a = m_last->m_nextSibling; a != m_last; a = a->m_nextSibling) {
        if (a->m_nextSibling == node)
            return a;
    }
    return nullptr;
}

// The first match in document order wins. Prefix and local name are compared with the name as
// text, and nothing is interned.
ZtNode* AttrNodeMap::getNamedItem(ZtName name) const
{
    for (ZtNode* a = getFirstNode(); a; a = getNextNode(a)) {
        if (qualifiedNameEquals(name, a->getPrefix(), a->getLocalName()))
            return a;
    }
    return nullptr;
}

ZtNode* AttrNodeMap::getNamedItemNS(ZtName namespaceUri, ZtName localName) const
{
    for (ZtNode* a = getFirstNode(); a; a = getNextNode(a)) {
        // The local name is tested first, since an attribute may have to resolve its namespace
        // through the tree.
        if (a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri)
            return a;
    }
    return nullptr;
}

void AttrNodeMap::getNamedItemLocal(ZtName localName, std::vector<ZtPtr<ZtNode>>* out) const
{
    if (!out)
        return;
    for (ZtNode* a = getFirstNode(); a; a = getNextNode(a)) {
        if (a->getLocalName() == localName)
            out->push_back(ZtPtr<ZtNode>(a));
    }
}

// The caller guarantees that the attribute is in no ring and that its name is new. With A, B in
// the ring, C takes over B's link to A, B then points to C, and C becomes m_last.
void AttrNodeMap::append(ZtNode* attr)
{
    attr->addRef();
    attr->m_parent = m_owner;
    if (m_last) {
        attr->m_nextSibling = m_last->m_nextSibling;
        m_last->m_nextSibling = attr;
    } else {
        // A lone attribute is its own successor, so m_last->m_nextSibling is the first one in this
        // case too.
        attr->m_nextSibling = attr;
    }
    m_last = attr;
}

// Puts node in the place of the attribute with the same name, or at the end. The checks come
// before the first change, so an error leaves both map and node as they were.
ZtPtr<ZtNode> AttrNodeMap::setItem(ZtNode* node, bool byNamespace)
{
    ZtCommonErrorSource source =
        byNamespace ? ZtSRC_AttrNodeMap_setNamedItemNS : ZtSRC_AttrNodeMap_setNamedItem;
    if (!node)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, source);
    // A map that outlived its element has no owner, and reports the same error.
    if (!m_owner || node->m_ownerDocument != m_owner->m_ownerDocument)
        throwCommonError(ZtCOMMON_ERR_WRONG_DOCUMENT, source);
    // The ring relies on the attribute classes: a node merely answering type
    // 2 is refused as well.
    if (node->getNodeType() != ZtNode::ATTRIBUTE_NODE || !node->isA(ZtAttr::TYPE_ID))
        throwCommonError(ZtCOMMON_ERR_NOT_ATTRIBUTE, source);
    // This also refuses an attribute that is already in this very map.
    if (node->m_parent)
        throwCommonError(ZtCOMMON_ERR_ATTRIBUTE_IN_USE, source);

    ZtName localName = node->getLocalName();
    ZtName namespaceUri = byNamespace ? node->getNamespaceUri() : ZtName();
    ZtName nodeName = byNamespace ? ZtName() : node->getNodeName();
    // Starting at m_last makes previous the ring predecessor of the first attribute as well, so no
    // special case is needed for replacing it.
    ZtNode* previous = m_last;
    ZtNode* match = nullptr;
    if (m_last) {
        for (ZtNode* a = m_last->m_nextSibling;; previous = a, a = a->m_nextSibling) {
            bool equal =
                byNamespace ? a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri
                            : qualifiedNameEquals(nodeName, a->getPrefix(), a->getLocalName());
            if (equal) {
                match = a;
                break;
            }
            if (a == m_last)
                break;
        }
    }
    if (!match) {
        append(node);
        return ZtPtr<ZtNode>();
    }
    // In place: the new attribute takes the old one's position.
    node->addRef();
    node->m_parent = m_owner;
    // If the old attribute was alone, node must point to itself. Otherwise, with A, B and B
    // replaced by N: N points to A, A to N, and m_last moves to N.
    node->m_nextSibling = match->m_nextSibling == match ? node : match->m_nextSibling;
    if (previous != match)
        previous->m_nextSibling = node;
    if (m_last == match)
        m_last = node;
    match->m_parent = nullptr;
    match->m_nextSibling = nullptr;
    // The map's reference on the old attribute goes to the caller, so it is not released here.
    return adoptReference(match);
}

ZtPtr<ZtNode> AttrNodeMap::setNamedItem(ZtNode* node)
{
    return setItem(node, false);
}

ZtPtr<ZtNode> AttrNodeMap::setNamedItemNS(ZtNode* node)
{
    return setItem(node, true);
}

// Unlinks the first attribute that match accepts, or returns null. The map's reference is still on
// the returned node, so the caller must adopt it or it leaks.
template <class Match> ZtNode* AttrNodeMap::unlinkFirst(Match match)
{
    if (!m_last)
        return nullptr;
    for (ZtNode* previous = m_last;;) {
        ZtNode* a = previous->m_nextSibling;
        if (match(a)) {
            // A node that follows itself is the only one, and the ring becomes empty.
            if (a == previous) {
                m_last = nullptr;
            } else {
                previous->m_nextSibling = a->m_nextSibling;
                if (a == m_last)
                    m_last = previous;
            }
            a->m_parent = nullptr;
            a->m_nextSibling = nullptr;
            return a;
        }
        if (a == m_last)
            return nullptr;
        previous = a;
    }
}

ZtPtr<ZtNode> AttrNodeMap::removeNamedItem(ZtName name)
{
    return adoptReference(unlinkFirst([name](const ZtNode* a) {
        return qualifiedNameEquals(name, a->getPrefix(), a->getLocalName());
    }));
}

ZtPtr<ZtNode> AttrNodeMap::removeNamedItemNS(ZtName namespaceUri, ZtName localName)
{
    return adoptReference(unlinkFirst([namespaceUri, localName](const ZtNode* a) {
        return a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri;
    }));
}

// On a detached map an attribute without a parent passes the first test, since both pointers are
// null, but the empty ring then yields null.
ZtPtr<ZtAttr> AttrNodeMap::removeAttrNode(ZtAttr* attr)
{
    if (!attr || attr->m_parent != m_owner)
        return ZtPtr<ZtAttr>();
    ZtNode* node = unlinkFirst([attr](const ZtNode* a) { return a == attr; });
    return adoptReference(static_cast<ZtAttr*>(node));
}

} // namespace ZtCommonNS
