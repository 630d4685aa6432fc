#ifndef ZTNAMEDNODEMAP_H
#define ZTNAMEDNODEMAP_H

#include <vector>

#include "ZtNodeList.h"

namespace ZtCommonNS {

class ZtAttr;
class ZtElement;

// A collection of nodes addressed by name.
class ZtNamedNodeMap : public ZtNodeIterable
{
public:
    static constexpr unsigned TYPE_ID = 0xDE19E4A4u;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // The first node whose node name is name, or null.
    virtual ZtNode* getNamedItem(ZtName name) const = 0;
    virtual ZtNode* getNamedItemNS(ZtName namespaceUri, ZtName localName) const = 0;
    // Appends every node of that local name in order; nothing when out is
    // null.
    virtual void getNamedItemLocal(ZtName localName, std::vector<ZtPtr<ZtNode>>* out) const = 0;
    virtual ZtPtr<ZtNode> setNamedItem(ZtNode* node) = 0;
    virtual ZtPtr<ZtNode> setNamedItemNS(ZtNode* node) = 0;
    virtual ZtPtr<ZtNode> removeNamedItem(ZtName name) = 0;
    virtual ZtPtr<ZtNode> removeNamedItemNS(ZtName namespaceUri, ZtName localName) = 0;
};

// The attributes of one element in document order, linked into a ring
// through their nextSibling. The map holds one reference on each attribute;
// the element holds one on the map. Lookups are linear walks comparing
// interned names and allocate nothing.
class AttrNodeMap : public ZtNamedNodeMap
{
public:
    static constexpr unsigned TYPE_ID = 0x95F69A2Cu;

    explicit AttrNodeMap(ZtElement* owner);
    ~AttrNodeMap() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtNode* getFirstNode() const override;
    ZtNode* getLastNode() const override;
    ZtNode* getNextNode(const ZtNode* node) const override;
    ZtNode* getPreviousNode(const ZtNode* node) const override;

    ZtNode* getNamedItem(ZtName name) const override;
    ZtNode* getNamedItemNS(ZtName namespaceUri, ZtName localName) const override;
    void getNamedItemLocal(ZtName localName, std::vector<ZtPtr<ZtNode>>* out) const override;
    // Adds an attribute of the owner's document that belongs to no element,
    // replacing in place the first attribute of the same node name, which is
    // answered (null when none). Common errors 3 (null), 6 (other
    // document), 7 (no attribute) and 8 (already owned) change nothing.
    ZtPtr<ZtNode> setNamedItem(ZtNode* node) override;
    // The same, matching namespace URI and local name.
    ZtPtr<ZtNode> setNamedItemNS(ZtNode* node) override;
    ZtPtr<ZtNode> removeNamedItem(ZtName name) override;
    ZtPtr<ZtNode> removeNamedItemNS(ZtName namespaceUri, ZtName localName) override;

    // Unlinks attr itself; null when it is not in this map.
    ZtPtr<ZtAttr> removeAttrNode(ZtAttr* attr);

    ZtElement* getOwnerElement() const { return m_owner; }
    bool isEmpty() const { return m_last == nullptr; }

private:
    friend class ZtElement;

    // Links a free attribute in at the end and takes a reference on it.
    void append(ZtNode* attr);
    ZtPtr<ZtNode> setItem(ZtNode* node, bool byNamespace);
    // Unlinks the first attribute for which match is true.
    template <class Match> ZtNode* unlinkFirst(Match match);
    // Unlinks and releases every attribute and forgets the owner; the
    // element calls it when it goes, so that a map held elsewhere never
    // points to it.
    void detachOwner();

    ZtElement* m_owner;
    ZtNode* m_last; // last attribute; null while the map is empty
};

} // namespace ZtCommonNS

#endif
