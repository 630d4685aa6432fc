#ifndef ZTELEMENT_H
#define ZTELEMENT_H

#include <vector>

#include "ZtNode.h"

namespace ZtCommonNS {

class AttrNodeMap;
class ZtAttr;
struct LoadedAttributes;

// An element: a node with an ordered attribute map (held by it, and made
// only when the element gets its first attribute or a caller asks for the
// map: most elements of a document have none) and the position of its
// start tag in the source.
// Attributes keep their document order; setting an existing one again keeps
// its place. Lookups walk the attributes comparing interned names, without
// allocation.
// The attributes the tree builder reads are kept as their names and
// values; their nodes and the map are made the first time a caller asks for
// a node or the map or changes an attribute (through the owner document's
// factory, as at load), while reading a value, or whether there is one,
// needs neither: most attributes of a document are never read.
class ZtElement : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0x9B60777Du;

    explicit ZtElement(ZtDocument* ownerDocument)
        : ZtNode(ownerDocument), m_attributes(nullptr), m_loaded(nullptr), m_sourceLine(-1),
          m_sourceColumn(-1)
    {}
    ~ZtElement() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtNodeType getNodeType() const override;
    // The map (no reference added), made empty when the element has none
    // yet; it stays the element's map for its life.
    ZtNamedNodeMap* getAttributes() const override;
    bool hasAttributes() const override;
    // The owner document's createElementNS with this element's resolved
    // namespace, prefix and local name, the attributes copied in order, the
    // flags copied, and with deep every descendant cloned the same way (the
    // walk is iterative). Children whose class cannot be cloned are left
    // out. The source position is not copied.
    ZtPtr<ZtNode> cloneNode(bool deep) const override;
    bool isElementNode() const override;
    // xml:base resolved against the parent's base URI when relative.
    UnicodeString getBaseUri() const override;
    int getSourceLineNumber() const override;
    void setSourceLineNumber(int line) override;
    int getSourceColumnNumber() const override;
    void setSourceColumnNumber(int column) override;

    // The value of the attribute whose node name ("prefix:local" or local)
    // is name; the null value when absent.
    virtual ZtValue getAttribute(ZtName name) const;
    virtual ZtValue getAttributeNS(ZtName namespaceUri, ZtName localName) const;
    // Sets the value of the attribute of that node name, made by the owner
    // document's createAttribute when there is none.
    virtual void setAttribute(ZtName name, const ZtValue& value);
    // Splits qualifiedName at its first colon, then the four-name form.
    virtual void setAttributeNS(ZtName namespaceUri, ZtName qualifiedName, const ZtValue& value);
    // An existing attribute of that namespace and local name takes the
    // prefix and the value in place; otherwise the owner document's
    // createAttributeNS makes one at the end.
    virtual void setAttributeNS(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                const ZtValue& value);
    virtual void removeAttribute(ZtName name);
    virtual void removeAttributeNS(ZtName namespaceUri, ZtName localName);
    // The attribute node (no reference added), or null.
    virtual ZtAttr* getAttributeNode(ZtName name) const;
    virtual ZtAttr* getAttributeNodeNS(ZtName namespaceUri, ZtName localName) const;
    // Appends every attribute of that local name, in any namespace, in
    // document order; nothing when out is null.
    virtual void getAttributeNodeLocal(ZtName localName, std::vector<ZtPtr<ZtAttr>>* out) const;
    // Adds attr, replacing the attribute of the same node name (answered).
    virtual ZtPtr<ZtAttr> setAttributeNode(ZtAttr* attr);
    // Adds attr, replacing the attribute of the same namespace and local name.
    virtual ZtPtr<ZtAttr> setAttributeNodeNS(ZtAttr* attr);
    // Unlinks oldAttr (common error 3 for null); null when it is not here.
    virtual ZtPtr<ZtAttr> removeAttributeNode(ZtAttr* oldAttr);
    virtual bool hasAttribute(ZtName name) const;
    virtual bool hasAttributeNS(ZtName namespaceUri, ZtName localName) const;
    virtual bool hasAttributeLocal(ZtName localName) const;
    // setAttributeNS with a string value holding a copy of value.
    virtual void setAttributeEx(ZtName namespaceUri, ZtName prefix, ZtName localName,
                                const UnicodeString& value);
    // setAttributeEx for an attribute the caller knows to be absent: the
    // owner document's createAttributeNS, appended at the end without a
    // look-up. The tree builder adds the attributes of a start tag of many
    // this way, having matched their names itself (a look-up per attribute
    // through all before it would make one such tag quadratic). The new
    // attribute (no reference added), or null when the factory refused it.
    ZtAttr* appendAttributeEx(ZtName namespaceUri, ZtName prefix, ZtName localName,
                              const UnicodeString& value);

    // Appends the values of all attributes of that local name, in any
    // namespace, in document order; nothing when out is null.
    void getAttributeLocal(ZtName localName, std::vector<ZtValue>* out) const;

protected:
    // The map, or null while the element has never had one; read through
    // attributeMap(), made through ensureAttributeMap(). Both make the map
    // of the attributes the builder read, when there are such.
    AttrNodeMap* attributeMap() const;
    AttrNodeMap* ensureAttributeMap() const;

    mutable AttrNodeMap* m_attributes;
    // The attributes the builder read, until the map is made from them (kept
    // after: another thread may be reading them at that moment).
    LoadedAttributes* m_loaded;
    int m_sourceLine;
    int m_sourceColumn;

private:
    friend class ZtNode;
    friend class ZtDocument;

    ZtPtr<ZtNode> cloneShallow() const;
    // The builder's attributes, taken over, for an element without any.
    void setLoadedAttributes(LoadedAttributes* attributes);
    // Drops the map and the builder's attributes (an element a document
    // reuses from event to event); the builder's storage is kept for the
    // next ones, which answers.
    LoadedAttributes* clearAttributesForReuse();
    // The builder's attributes while no map is made; null otherwise.
    const LoadedAttributes* loadedAttributes() const;
    // Makes the map of the builder's attributes (or finds the one another
    // thread made).
    AttrNodeMap* makeLoadedMap() const;
};

// An element named as written: its namespace is not stored but resolved
// through the tree from its prefix each time it is asked.
class Element : public ZtElement
{
public:
    static constexpr unsigned TYPE_ID = 0x883D36C4u;

    Element(ZtDocument* ownerDocument, ZtName prefix, ZtName localName);
    ~Element() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtName getLocalName() const override;
    // lookupNamespaceUri(prefix) of this element.
    ZtName getNamespaceUri() const override;
    ZtName getPrefix() const override;
    void setPrefix(ZtName prefix) override;

protected:
    ZtName m_prefix;
    ZtName m_localName;
};

// An element bound to the namespace URI it was made with.
class ElementNS : public Element
{
public:
    static constexpr unsigned TYPE_ID = 0x92C5C0B8u;

    ElementNS(ZtDocument* ownerDocument, ZtName namespaceUri, ZtName prefix, ZtName localName);
    ~ElementNS() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtName getNamespaceUri() const override;

protected:
    ZtName m_namespaceUri;
};

} // namespace ZtCommonNS

#endif
