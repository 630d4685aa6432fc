#include "ZtTextNode.h"

#include "ZtDocument.h"

#include <cstdint>

namespace ZtCommonNS {

ZtTextNode::ZtTextNode(ZtDocument* ownerDocument, const UnicodeString& text)
    : ZtNode(ownerDocument), m_text(text), m_bidiLevel(-1), m_repeatPeriod(0), m_repeatCount(0)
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
    return ZtValue(getText());
}

void ZtTextNode::setNodeValue(const ZtValue& value)
{
    m_text = value.toString();
    m_repeatPeriod = 0;
    m_repeatCount = 0;
}

ZtNode::ZtNodeType ZtTextNode::getNodeType() const
{
    return TEXT_NODE;
}

ZtPtr<ZtNode> ZtTextNode::cloneNode(bool) const
{
    ZtPtr<ZtNode> clone;
    if (m_ownerDocument)
        clone = m_ownerDocument->createTextNode(getText());
    else
        clone = new ZtTextNode(nullptr, getText());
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
    if (m_repeatCount == 0)
        return m_text;
    UnicodeString text(m_text.length() + m_repeatCount, 0, 0);
    text.append(m_text);
    const int32_t from = m_text.length() - m_repeatPeriod;
    for (int32_t left = m_repeatCount; left > 0;) {
        const int32_t take = left < m_repeatPeriod ? left : m_repeatPeriod;
        text.append(m_text, from, take);
        left -= take;
    }
    return text;
}

void ZtTextNode::setText(const UnicodeString& text)
{
    m_text = text;
    m_repeatPeriod = 0;
    m_repeatCount = 0;
}

void ZtTextNode::setRepeatedTail(int32_t period, int32_t count)
{
    if (period <= 0 || period > m_text.length() || count <= 0 ||
        count > INT32_MAX - m_text.length()) {
        m_repeatPeriod = 0;
        m_repeatCount = 0;
        return;
    }
    m_repeatPeriod = period;
    m_repeatCount = count;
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
    return m_text.length() + m_repeatCount;
}

UnicodeString ZtTextNode::getData() const
{
    return getText();
}

void ZtTextNode::setData(const UnicodeString& data)
{
    setText(data);
}

} // namespace ZtCommonNS
