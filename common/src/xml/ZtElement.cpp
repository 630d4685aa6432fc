/*
 * Implements elements and above all their attributes, which exist in one of two forms: the records
 * left by the tree builder (m_loaded) or a map of attribute nodes (m_attributes). Once a map is
 * published it alone answers, and loadedAttributes() returns null. Plain value and existence
 * queries read the records directly, while writes and whatever hands out nodes go through
 * attributeMap(), which turns the records into nodes first. Maps are published by compare and
 * exchange, so concurrent readers agree on one. Element finds its namespace through the tree on
 * each call, ElementNS stores it.
 */
#include "ZtElement.h"

#include <utility>
#include <vector>

#include "ZtAttr.h"
#include "ZtCommonError.h"
#include "ZtDocument.h"
#include "ZtDomInternal.h"
#include "ZtNamedNodeMap.h"
#include "ZtTreeIterator.h"

namespace ZtCommonNS {

namespace {

// The maps hand out plain ZtNode pointers, so the cast is made only after the type test; null, or
// a node of another class, comes back as null.
ZtAttr* asAttr(ZtNode* node)
{
    return node && node->isA(ZtAttr::TYPE_ID) ? static_cast<ZtAttr*>(node) : nullptr;
}

// The value of a loaded attribute, as its node would answer it.
ZtValue loadedValue(const LoadedAttribute& a)
{
    if (!a.runs) {
        ZtValue value(a.value);
        value.setMemberNameID(a.localName.getID());
        return value;
    }
    // An empty string with room for the joined runs: the two zeros are the fill character and its
    // count, so only the capacity is set and appendAll need not reallocate.
    UnicodeString text(ZtTextRun::lengthOf(*a.runs), 0, 0);
    ZtTextRun::appendAll(*a.runs, text);
    ZtValue value(text);
    value.setMemberNameID(a.localName.getID());
    return value;
}

} // namespace

// ---- ZtElement ------------------------------------------------------------------------

ZtElement::~ZtElement()
{
    if (AttrNodeMap* map = __atomic_load_n(&m_attributes, __ATOMIC_ACQUIRE)) {
        // A map still held elsewhere must not keep pointing to this element.
        map->detachOwner();
        map->release();
    }
    // The records live as long as the element, even after a map was built from them, because
    // another reader may still be iterating over them when the map is published.
    delete m_loaded;
}

// Returns null only if there is neither a map nor a set of records. The first call on an element
// with records builds the nodes, so callers that need just values try loadedAttributes() before
// this. The pointer is borrowed; the element keeps its own reference.
AttrNodeMap* ZtElement::attributeMap() const
{
    AttrNodeMap* map = __atomic_load_n(&m_attributes, __ATOMIC_ACQUIRE);
    if (map || !m_loaded)
        return map;
    return makeLoadedMap();
}

// A non-null result means that no map exists yet and the records are the whole truth. The
// acquiring load pairs with the exchange that publishes a map, so a reader that sees the map also
// sees its contents.
const LoadedAttributes* ZtElement::loadedAttributes() const
{
    return m_loaded && !__atomic_load_n(&m_attributes, __ATOMIC_ACQUIRE) ? m_loaded : nullptr;
}

// Takes ownership of the records and deletes the earlier ones. If a map already exists it goes on
// answering, so records set at that point stay hidden until clearAttributesForReuse() drops the
// map.
void ZtElement::setLoadedAttributes(LoadedAttributes* attributes)
{
    delete m_loaded;
    m_loaded = attributes;
}

// Brings the element back to the record form with an empty list for the builder to fill. Someone
// still holding the old map keeps a detached, empty one. The element goes on owning the returned
// records. This must not run while other threads read the element, since it frees the map and
// empties the list they may be using.
LoadedAttributes* ZtElement::clearAttributesForReuse()
{
    if (AttrNodeMap* map = __atomic_load_n(&m_attributes, __ATOMIC_ACQUIRE)) {
        map->detachOwner();
        map->release();
        __atomic_store_n(&m_attributes, nullptr, __ATOMIC_RELEASE);
    }
    if (!m_loaded)
        m_loaded = new LoadedAttributes();
    m_loaded->list.clear();
    return m_loaded;
}

// Builds the node map from the records in a private object and publishes it only when complete, so
// no other thread sees it half filled. The records themselves are left unchanged.
AttrNodeMap* ZtElement::makeLoadedMap() const
{
    AttrNodeMap* made = new AttrNodeMap(const_cast<ZtElement*>(this));
    // This is the element's own reference, given back in the destructor or in
    // clearAttributesForReuse().
    made->addRef();
    try {
        for (const LoadedAttribute& a : m_loaded->list) {
            // Without a document there is no factory for attribute nodes, so the map stays empty.
            if (!m_ownerDocument)
                break;
            ZtPtr<ZtAttr> attr =
                m_ownerDocument->createAttributeNS(a.namespaceUri, a.prefix, a.localName);
            // A subclassed factory may refuse the attribute.
            if (!attr || attr->getOwnerElement())
                continue;
            // Linked first and given its value afterwards, the same order as in setAttribute, so
            // the attribute already knows its element when the value arrives.
            made->append(attr.get());
            // Only the Attr class can take the runs as they are; an attribute of another class
            // gets the joined text from loadedValue.
            Attr* plain = a.runs ? dynamic_cast<Attr*>(attr.get()) : nullptr;
            if (plain)
                plain->setValueRuns(*a.runs);
            else
                attr->setValue(a.runs ? loadedValue(a) : ZtValue(a.value));
        }
    } catch (...) {
        // The attributes made so far point to this element through their parent link, so they are
        // unhooked before the map goes. As nothing was published, the records still answer and a
        // later call can try again.
        made->detachOwner();
        made->release();
        throw;
    }
    // As in ensureAttributeMap: several readers may ask at once.
    AttrNodeMap* expected = nullptr;
    // On failure the exchange writes the winner's pointer into expected, which is then returned in
    // place of the map made here.
    if (!__atomic_compare_exchange_n(&m_attributes, &expected, made, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE)) {
        made->detachOwner();
        made->release();
        return expected;
    }
    // Counts published maps only, as a thread that lost the exchange has returned before this
    // point. Relaxed order is enough for a mere count.
    if (m_ownerDocument)
        __atomic_add_fetch(&m_ownerDocument->m_attributeMapsMade, 1, __ATOMIC_RELAXED);
    return made;
}

// Unlike attributeMap() this does not return null: an element without attributes gets an empty
// map, which append or setNamedItem can then fill.
AttrNodeMap* ZtElement::ensureAttributeMap() const
{
    if (AttrNodeMap* map = attributeMap())
        return map;
    // getAttributes() is a reading operation, which several threads may ask
    // of one element at once: the first map published wins, the others go.
    AttrNodeMap* made = new AttrNodeMap(const_cast<ZtElement*>(this));
    made->addRef();
    AttrNodeMap* expected = nullptr;
    if (!__atomic_compare_exchange_n(&m_attributes, &expected, made, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE)) {
        // The losing map is still empty, so releasing it is enough; makeLoadedMap has attributes
        // to unhook first.
        made->release();
        return expected;
    }
    if (m_ownerDocument)
        __atomic_add_fetch(&m_ownerDocument->m_attributeMapsMade, 1, __ATOMIC_RELAXED);
    return made;
}

unsigned ZtElement::getTypeID() const
{
    return TYPE_ID;
}

// Each class tests its own ID and then asks its base, so an ElementNS also answers to Element,
// ZtElement and whatever ZtNode accepts.
bool ZtElement::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtElement::getTypeName() const
{
    return UnicodeString(u"ZtElement");
}

ZtNode::ZtNodeType ZtElement::getNodeType() const
{
    return ELEMENT_NODE;
}

ZtNamedNodeMap* ZtElement::getAttributes() const
{
    return ensureAttributeMap();
}

// Answered from the records where possible, so that asking does not cost a set of attribute nodes.
bool ZtElement::hasAttributes() const
{
    if (const LoadedAttributes* loaded = loadedAttributes())
        return !loaded->list.empty();
    AttrNodeMap* map = attributeMap();
    return map && !map->isEmpty();
}

// Copies the element and its attributes without children; null if there is no document to create
// the copy or the factory returns none. Reading the attributes as nodes turns this element's
// records into a map, while the clone gets its attributes through setAttributeNS.
ZtPtr<ZtNode> ZtElement::cloneShallow() const
{
    if (!m_ownerDocument)
        return ZtPtr<ZtNode>();
    ZtPtr<ZtElement> clone =
        m_ownerDocument->createElementNS(getNamespaceUri(), getPrefix(), getLocalName());
    if (!clone)
        return ZtPtr<ZtNode>();
    AttrNodeMap* map = attributeMap();
    for (ZtNode* a = map ? map->getFirstNode() : nullptr; a; a = map->getNextNode(a))
        clone->setAttributeNS(a->getNamespaceUri(), a->getPrefix(), a->getLocalName(),
                              a->getNodeValue());
    cloneMembers(clone.get());
    return ZtPtr<ZtNode>(clone);
}

ZtPtr<ZtNode> ZtElement::cloneNode(bool deep) const
{
    ZtPtr<ZtNode> clone = cloneShallow();
    if (!deep || !clone)
        return clone;
    // A pre-order walk with the clones of the open ancestors on a stack, so
    // that deep trees cost heap, not call stack.
    std::vector<std::pair<const ZtNode*, ZtNode*>> open;
    // For a(b(c), d) the stack grows to a, b, c; when d arrives its parent is a, so c and b are
    // popped and d's copy is appended to a's. The clones are raw pointers here, kept alive by the
    // tree they were appended to, and the root by clone.
    open.emplace_back(this, clone.get());
    ZtNode* self = const_cast<ZtElement*>(this);
    ZtTreeIterator it = {self, self, false, ZtTreeIterator::MODE_ENTRY};
    while (ZtNode* source = it.nextNode()) {
        const ZtNode* parent = source->getParentNode();
        // The bottom entry is this element and stays, so there is a clone to append to for each
        // child met in the walk.
        while (open.size() > 1 && open.back().first != parent)
            open.pop_back();
        // Shallow on purpose: the children come up later in the same walk, and a deep copy here
        // would duplicate them.
        ZtPtr<ZtNode> copy = source->cloneNode(false);
        if (!copy) {
            // A node class without a clone (processing instructions,
            // fragments) is left out with its subtree.
            it.leaving = true;
            continue;
        }
        open.back().second->appendChild(copy.get());
        open.emplace_back(source, copy.get());
    }
    return clone;
}

bool ZtElement::isElementNode() const
{
    return true;
}

UnicodeString ZtElement::getBaseUri() const
{
    return computeBaseUri(this);
}

// The answer goes through sourcePosition and is not read straight from m_sourceLine; the flag
// selects the line (false) or the column (true).
int ZtElement::getSourceLineNumber() const
{
    return sourcePosition(this, false);
}

void ZtElement::setSourceLineNumber(int line)
{
    m_sourceLine = line;
}

int ZtElement::getSourceColumnNumber() const
{
    return sourcePosition(this, true);
}

void ZtElement::setSourceColumnNumber(int column)
{
    m_sourceColumn = column;
}

// Looks up by qualified name, so the same attribute under another prefix is not found. A missing
// attribute gives NULL_VALUE, which differs from an attribute whose value is empty text.
ZtValue ZtElement::getAttribute(ZtName name) const
{
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& a : loaded->list) {
            if (qualifiedNameEquals(name, a.prefix, a.localName))
                return loadedValue(a);
        }
        return ZtValue::NULL_VALUE;
    }
    // Reached only when a map exists or there are no records, so this normally just loads the
    // pointer.
    AttrNodeMap* map = attributeMap();
    ZtAttr* attr = map ? asAttr(map->getNamedItem(name)) : nullptr;
    return attr ? attr->getValue() : ZtValue::NULL_VALUE;
}

ZtValue ZtElement::getAttributeNS(ZtName namespaceUri, ZtName localName) const
{
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        // Loaded attributes carry their namespace (the builder keeps the
        // others as nodes, which resolve it through the tree).
        for (const LoadedAttribute& a : loaded->list) {
            // Both comparisons are on names, not text, and the prefix plays no part: x:id and y:id
            // bound to the same URI are the same attribute here.
            if (a.localName == localName && a.namespaceUri == namespaceUri)
                return loadedValue(a);
        }
        return ZtValue::NULL_VALUE;
    }
    AttrNodeMap* map = attributeMap();
    ZtAttr* attr = map ? asAttr(map->getNamedItemNS(namespaceUri, localName)) : nullptr;
    return attr ? attr->getValue() : ZtValue::NULL_VALUE;
}

void ZtElement::setAttribute(ZtName name, const ZtValue& value)
{
    // Any records become nodes before the write; a value changed beside them would leave two forms
    // that disagree.
    AttrNodeMap* map = attributeMap();
    if (ZtAttr* attr = map ? asAttr(map->getNamedItem(name)) : nullptr) {
        attr->setValue(value);
        return;
    }
    // An element without a document can change attributes it has but not gain new ones; the call
    // then does nothing.
    if (!m_ownerDocument)
        return;
    ZtPtr<ZtAttr> attr = m_ownerDocument->createAttribute(name);
    // A subclassed factory may refuse the attribute.
    if (!attr || attr->getOwnerElement())
        return;
    // The name was just looked up and not found, which append relies on, as it does not check for
    // duplicates itself. An attribute that already has an owner was turned away above because
    // linking it here would break the other element's ring.
    ensureAttributeMap()->append(attr.get());
    attr->setValue(value);
}

void ZtElement::setAttributeNS(ZtName namespaceUri, ZtName qualifiedName, const ZtValue& value)
{
    ZtName prefix, localName;
    splitQualifiedName(qualifiedName, prefix, localName);
    setAttributeNS(namespaceUri, prefix, localName, value);
}

// The namespace and local name identify the attribute, and the prefix is merely updated. With x:id
// present in some namespace, setting y:id in that namespace leaves one attribute, now y:id with
// the new value, in its old position.
void ZtElement::setAttributeNS(ZtName namespaceUri, ZtName prefix, ZtName localName,
                               const ZtValue& value)
{
    AttrNodeMap* map = attributeMap();
    if (ZtAttr* attr = map ? asAttr(map->getNamedItemNS(namespaceUri, localName)) : nullptr) {
        attr->setPrefix(prefix);
        attr->setValue(value);
        return;
    }
    if (!m_ownerDocument)
        return;
    ZtPtr<ZtAttr> attr = m_ownerDocument->createAttributeNS(namespaceUri, prefix, localName);
    if (!attr || attr->getOwnerElement())
        return;
    ensureAttributeMap()->append(attr.get());
    attr->setValue(value);
}

// Removing an attribute that is absent does nothing. The pointer returned by the map is dropped at
// once, so the attribute lives on only if someone else holds it.
void ZtElement::removeAttribute(ZtName name)
{
    if (AttrNodeMap* map = attributeMap())
        map->removeNamedItem(name);
}

void ZtElement::removeAttributeNS(ZtName namespaceUri, ZtName localName)
{
    if (AttrNodeMap* map = attributeMap())
        map->removeNamedItemNS(namespaceUri, localName);
}

// Needs a real node, so records are converted on the first call. The pointer is borrowed from the
// map: a caller that may remove the attribute, or outlive the element, has to take its own
// reference.
ZtAttr* ZtElement::getAttributeNode(ZtName name) const
{
    AttrNodeMap* map = attributeMap();
    return map ? asAttr(map->getNamedItem(name)) : nullptr;
}

ZtAttr* ZtElement::getAttributeNodeNS(ZtName namespaceUri, ZtName localName) const
{
    AttrNodeMap* map = attributeMap();
    return map ? asAttr(map->getNamedItemNS(namespaceUri, localName)) : nullptr;
}

// Adds to out without clearing it, so results of several calls can be gathered; several attributes
// may share a local name under different prefixes. A null out is ignored.
void ZtElement::getAttributeNodeLocal(ZtName localName, std::vector<ZtPtr<ZtAttr>>* out) const
{
    if (!out)
        return;
    AttrNodeMap* map = attributeMap();
    for (ZtNode* a = map ? map->getFirstNode() : nullptr; a; a = map->getNextNode(a)) {
        if (a->getLocalName() == localName)
            if (ZtAttr* attr = asAttr(a))
                out->push_back(ZtPtr<ZtAttr>(attr));
    }
}

// Works like getAttributeNodeLocal but delivers values, which lets it answer from the records
// without making nodes.
void ZtElement::getAttributeLocal(ZtName localName, std::vector<ZtValue>* out) const
{
    if (!out)
        return;
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& a : loaded->list) {
            if (a.localName == localName)
                out->push_back(loadedValue(a));
        }
        return;
    }
    AttrNodeMap* map = attributeMap();
    for (ZtNode* a = map ? map->getFirstNode() : nullptr; a; a = map->getNextNode(a)) {
        if (a->getLocalName() == localName)
            if (ZtAttr* attr = asAttr(a))
                out->push_back(attr->getValue());
    }
}

// Returns the attribute that was replaced, or an empty pointer if the name was new. The checks for
// null, a foreign document or an attribute in use are made in AttrNodeMap::setItem, which throws.
ZtPtr<ZtAttr> ZtElement::setAttributeNode(ZtAttr* attr)
{
    ZtPtr<ZtNode> replaced = ensureAttributeMap()->setNamedItem(attr);
    return ZtPtr<ZtAttr>(asAttr(replaced.get()));
}

ZtPtr<ZtAttr> ZtElement::setAttributeNodeNS(ZtAttr* attr)
{
    ZtPtr<ZtNode> replaced = ensureAttributeMap()->setNamedItemNS(attr);
    return ZtPtr<ZtAttr>(asAttr(replaced.get()));
}

// Null is an error, but an attribute that does not belong to this element just yields an empty
// pointer. On success the map's reference passes to the caller.
ZtPtr<ZtAttr> ZtElement::removeAttributeNode(ZtAttr* oldAttr)
{
    if (!oldAttr)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtElement_removeAttributeNode,
                         UnicodeString(u"oldAttr"));
    AttrNodeMap* map = attributeMap();
    return map ? map->removeAttrNode(oldAttr) : ZtPtr<ZtAttr>();
}

bool ZtElement::hasAttribute(ZtName name) const
{
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& a : loaded->list) {
            if (qualifiedNameEquals(name, a.prefix, a.localName))
                return true;
        }
        return false;
    }
    AttrNodeMap* map = attributeMap();
    return map && map->getNamedItem(name) != nullptr;
}

bool ZtElement::hasAttributeNS(ZtName namespaceUri, ZtName localName) const
{
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& a : loaded->list) {
            if (a.localName == localName && a.namespaceUri == namespaceUri)
                return true;
        }
        return false;
    }
    AttrNodeMap* map = attributeMap();
    return map && map->getNamedItemNS(namespaceUri, localName) != nullptr;
}

// Ignores prefix and namespace, so one match under whatever prefix is enough.
bool ZtElement::hasAttributeLocal(ZtName localName) const
{
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& a : loaded->list) {
            if (a.localName == localName)
                return true;
        }
        return false;
    }
    AttrNodeMap* map = attributeMap();
    for (ZtNode* a = map ? map->getFirstNode() : nullptr; a; a = map->getNextNode(a)) {
        if (a->getLocalName() == localName)
            return true;
    }
    return false;
}

void ZtElement::setAttributeEx(ZtName namespaceUri, ZtName prefix, ZtName localName,
                               const UnicodeString& value)
{
    setAttributeNS(namespaceUri, prefix, localName, ZtValue(value));
}

// Skips the search for an existing attribute, so the caller must know that the name is new; with a
// duplicate, lookups would find the earlier one. Returns null without a document or if the factory
// refuses, otherwise a pointer borrowed from the map.
ZtAttr* ZtElement::appendAttributeEx(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                     const UnicodeString& value)
{
    if (!m_ownerDocument)
        return nullptr;
    ZtPtr<ZtAttr> attr = m_ownerDocument->createAttributeNS(namespaceUri, prefix, localName);
    if (!attr || attr->getOwnerElement())
        return nullptr;
    ensureAttributeMap()->append(attr.get());
    attr->setValue(ZtValue(value));
    return attr.get();
}

// ---- Element --------------------------------------------------------------------------------

Element::Element(ZtDocument* ownerDocument, ZtName prefix, ZtName localName)
    : ZtElement(ownerDocument), m_prefix(prefix), m_localName(localName)
{}

Element::~Element() {}

unsigned Element::getTypeID() const
{
    return TYPE_ID;
}

bool Element::isA(unsigned id) const
{
    return id == TYPE_ID || ZtElement::isA(id);
}

UnicodeString Element::getTypeName() const
{
    return UnicodeString(u"Element");
}

ZtName Element::getLocalName() const
{
    return m_localName;
}

ZtName Element::getNamespaceUri() const
{
    // Its own name is never consulted: that would ask this operation again.
    return resolveNamespace(this, m_prefix, true);
}

ZtName Element::getPrefix() const
{
    return m_prefix;
}

// For a plain Element this can change the namespace as well, since that is resolved from the
// prefix at each call; an ElementNS keeps its stored URI.
void Element::setPrefix(ZtName prefix)
{
    m_prefix = prefix;
}

// ---- ElementNS --------------------------------------------------------------------------------

ElementNS::ElementNS(ZtDocument* ownerDocument, ZtName namespaceUri, ZtName prefix,
                     ZtName localName)
    : Element(ownerDocument, prefix, localName), m_namespaceUri(namespaceUri)
{}

ElementNS::~ElementNS() {}

unsigned ElementNS::getTypeID() const
{
    return TYPE_ID;
}

bool ElementNS::isA(unsigned id) const
{
    return id == TYPE_ID || Element::isA(id);
}

UnicodeString ElementNS::getTypeName() const
{
    return UnicodeString(u"ElementNS");
}

// Fixed at construction, so moving the element to another place in the tree does not alter it,
// unlike in the base class.
ZtName ElementNS::getNamespaceUri() const
{
    return m_namespaceUri;
}

} // namespace ZtCommonNS
