/*
 * Implements attribute nodes: ZtAttr reads and writes the value as text, Attr stores name and
 * value, and AttrNS adds prefix and namespace. Attr keeps its value either in m_value or, for long
 * repetitive text, as runs in m_runs, which take precedence while they exist. Every value handed
 * out carries the attribute's local name as its member name.
 */
#include "ZtAttr.h"

#include "ZtElement.h"

namespace ZtCommonNS {

// ---- ZtAttr -----------------------------------------------------------------------

ZtAttr::ZtAttr(ZtDocument* ownerDocument) : ZtNode(ownerDocument) {}

ZtAttr::~ZtAttr() {}

unsigned ZtAttr::getTypeID() const
{
    return TYPE_ID;
}

bool ZtAttr::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtAttr::getTypeName() const
{
    return UnicodeString(u"ZtAttr");
}

UnicodeString ZtAttr::getText() const
{
    return getValue().toString();
}

void ZtAttr::setText(const UnicodeString& text)
{
    setValue(ZtValue(text));
}

// ---- Attr ---------------------------------------------------------------------------

Attr::Attr(ZtDocument* ownerDocument, ZtName localName)
    : ZtAttr(ownerDocument), m_localName(localName)
{
    m_value.setMemberNameID(localName.getID());
}

Attr::~Attr() {}

// Reports the base class's ID, so type IDs can't tell an Attr from another ZtAttr; that takes a
// dynamic_cast.
unsigned Attr::getTypeID() const
{
    return ZtAttr::TYPE_ID;
}

bool Attr::isA(unsigned id) const
{
    return ZtAttr::isA(id);
}

UnicodeString Attr::getTypeName() const
{
    return ZtAttr::getTypeName();
}

ZtName Attr::getNodeName() const
{
    return m_localName;
}

ZtName Attr::getLocalName() const
{
    return m_localName;
}

ZtValue Attr::getNodeValue() const
{
    return getValue();
}

void Attr::setNodeValue(const ZtValue& value)
{
    setValue(value);
}

ZtNode::ZtNodeType ZtAttr::getNodeType() const
{
    return ATTRIBUTE_NODE;
}

// An attribute is no child of its element, so parent and siblings are null even when m_parent is
// set; getOwnerElement gives the element.
ZtNode* Attr::getParentNode() const
{
    return nullptr;
}

ZtNode* Attr::getPreviousSibling() const
{
    return nullptr;
}

ZtNode* Attr::getNextSibling() const
{
    return nullptr;
}

ZtValue Attr::getValue() const
{
    if (!m_runs)
        return m_value;
    // Reserves the full length up front. The text is built anew on each call and not kept, so
    // repeated reads of a long value are costly.
    UnicodeString text(ZtTextRun::lengthOf(*m_runs), 0, 0);
    ZtTextRun::appendAll(*m_runs, text);
    ZtValue value(text);
    value.setMemberNameID(m_localName.getID());
    return value;
}

void Attr::setValueRuns(std::vector<ZtTextRun> runs)
{
    // Must come first, since setValue drops the runs.
    setValue(ZtValue(UnicodeString()));
    m_runs.reset(new std::vector<ZtTextRun>(std::move(runs)));
}

void Attr::setValue(const ZtValue& value)
{
    // Runs left in place would hide the new value from getValue.
    m_runs.reset();
    m_value = value;
    // The assignment may have brought in another member name.
    m_value.setMemberNameID(m_localName.getID());
}

ZtElement* Attr::getOwnerElement() const
{
    // Only an element's attribute map links an attribute to a parent.
    return static_cast<ZtElement*>(m_parent);
}

// ---- AttrNS ---------------------------------------------------------------------------

AttrNS::AttrNS(ZtDocument* ownerDocument, ZtName namespaceUri, ZtName prefix, ZtName localName)
    : Attr(ownerDocument, localName), m_namespaceUri(namespaceUri), m_prefix(prefix)
{}

AttrNS::~AttrNS() {}

unsigned AttrNS::getTypeID() const
{
    return TYPE_ID;
}

bool AttrNS::isA(unsigned id) const
{
    return id == TYPE_ID || Attr::isA(id);
}

UnicodeString AttrNS::getTypeName() const
{
    return UnicodeString(u"AttrNS");
}

// Skips Attr's version, which would give the local name without the prefix.
ZtName AttrNS::getNodeName() const
{
    return ZtNode::getNodeName();
}

ZtName AttrNS::getNamespaceUri() const
{
    // Looked up on each call and not stored, so the answer follows the attribute's surroundings
    // and any setPrefix.
    if (m_namespaceUri.isEmpty() && !m_prefix.isEmpty())
        return lookupNamespaceUri(m_prefix);
    return m_namespaceUri;
}

ZtName AttrNS::getPrefix() const
{
    return m_prefix;
}

void AttrNS::setPrefix(ZtName prefix)
{
    m_prefix = prefix;
}

} // namespace ZtCommonNS
