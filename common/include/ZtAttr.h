#ifndef ZTATTR_H
#define ZTATTR_H

#include <memory>
#include <vector>

#include "ZtNode.h"
#include "ZtTextNode.h"

namespace ZtCommonNS {

class ZtElement;

// An attribute. It is never a child of any node: while it belongs to an
// element its parent link holds that element and its nextSibling links the
// element's attributes into a ring in document order. Free attributes (no
// owner) may be set on any element of the same document.
class ZtAttr : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0x507DD55Fu;

    explicit ZtAttr(ZtDocument* ownerDocument);
    ~ZtAttr() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // Every attribute class answers ATTRIBUTE_NODE: the tree tells
    // attributes from other nodes by the node type first, the class second.
    ZtNodeType getNodeType() const final;

    // The value's text form.
    UnicodeString getText() const override;
    // Stores a string value holding a copy of text.
    void setText(const UnicodeString& text) override;

    virtual ZtValue getValue() const = 0;
    virtual void setValue(const ZtValue& value) = 0;
    virtual ZtElement* getOwnerElement() const = 0;
};

// An attribute without namespace or prefix (its class answers the type
// number and name of ZtAttr).
class Attr : public ZtAttr
{
public:
    Attr(ZtDocument* ownerDocument, ZtName localName);
    ~Attr() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtName getNodeName() const override;
    ZtName getLocalName() const override;
    ZtValue getNodeValue() const override;
    void setNodeValue(const ZtValue& value) override;
    // An attribute has no parent and no siblings in the tree.
    ZtNode* getParentNode() const override;
    ZtNode* getPreviousSibling() const override;
    ZtNode* getNextSibling() const override;

    // A copy of the value.
    ZtValue getValue() const override;
    // Takes the payload, kind and unit of value; the attribute keeps its
    // name.
    void setValue(const ZtValue& value) override;
    ZtElement* getOwnerElement() const override;
    // A string value given as stretches (the parser's form of a value
    // holding a long run of white space): held so until it is asked for.
    void setValueRuns(std::vector<ZtTextRun> runs);

protected:
    // A named value: its member name is the local name.
    ZtValue m_value;
    // When set, the value is the text of these stretches (m_value empty).
    std::unique_ptr<std::vector<ZtTextRun>> m_runs;
    // The local name in full (the value's member-name field holds 23 bits).
    ZtName m_localName;
};

// An attribute with a prefix and a namespace URI. When only the prefix was
// given, the namespace is resolved through the owner element each time.
class AttrNS : public Attr
{
public:
    static constexpr unsigned TYPE_ID = 0xF2136280u;

    AttrNS(ZtDocument* ownerDocument, ZtName namespaceUri, ZtName prefix, ZtName localName);
    ~AttrNS() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // "prefix:localName" interned, or the local name without prefix.
    ZtName getNodeName() const override;
    ZtName getNamespaceUri() const override;
    ZtName getPrefix() const override;
    // Stores the prefix; the URI stays.
    void setPrefix(ZtName prefix) override;

protected:
    ZtName m_namespaceUri;
    ZtName m_prefix;
};

} // namespace ZtCommonNS

#endif
