#include "ZtTextNode.h"

#include "ZtDocument.h"

namespace ZtCommonNS {

ZtTextNode::ZtTextNode(ZtDocument* ownerDocument, const UnicodeString& text)
    : ZtNode(ownerDocument), m_text(text), m_bidiLevel(-1)
{}

ZtTextNode::~ZtTextNode() {}

unsigned ZtTextNode::getTypeID() const
{
    return TYPE_ID;
}

bool ZtTextNode::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtTextNode::getTypeName() const
{
    return UnicodeString(u"ZtTextNode");
}

ZtName ZtTextNode::getLocalName() const
{
    return ZtName(ZtNAME_HASH_text);
}

ZtValue ZtTextNode::getNodeValue() const
{
    return ZtValue(m_text);
}

void ZtTextNode::setNodeValue(const ZtValue& value)
{
    m_text = value.toString();
}

ZtNode::ZtNodeType ZtTextNode::getNodeType() const
{
    return TEXT_NODE;
}

ZtPtr<ZtNode> ZtTextNode::cloneNode(bool) const
{
    ZtPtr<ZtNode> clone;
    if (m_ownerDocument)
        clone = m_ownerDocument->createTextNode(m_text);
    else
        clone = new ZtTextNode(nullptr, m_text);
    cloneMembers(clone.get());
    return clone;
}

void ZtTextNode::cloneMembers(ZtNode* target) const
{
    ZtNode::cloneMembers(target);
    // A factory of a subclassed document may answer another class.
    if (target && target->isA(TYPE_ID))
        static_cast<ZtTextNode*>(target)->m_bidiLevel = m_bidiLevel;
}

bool ZtTextNode::isText() const
{
    return true;
}

UnicodeString ZtTextNode::getText() const
{
    return m_text;
}

void ZtTextNode::setText(const UnicodeString& text)
{
    m_text = text;
}

bool ZtTextNode::isBidiDone() const
{
    return m_bidiLevel >= 0;
}

void ZtTextNode::bidiDone(int level)
{
    m_bidiLevel = level;
}

int ZtTextNode::getLength() const
{
    return m_text.length();
}

UnicodeString ZtTextNode::getData() const
{
    return m_text;
}

void ZtTextNode::setData(const UnicodeString& data)
{
    m_text = data;
}

} // namespace ZtCommonNS
