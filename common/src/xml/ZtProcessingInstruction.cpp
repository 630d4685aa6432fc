/*
 * Keeps a processing instruction as two values: a target, which also serves as the node's local
 * name, and its data, which is the node's text.
 */
#include "ZtProcessingInstruction.h"

namespace ZtCommonNS {

ZtProcessingInstruction::ZtProcessingInstruction(ZtDocument* ownerDocument, ZtName target,
                                                 const UnicodeString& data)
    : ZtNode(ownerDocument), m_target(target), m_data(data)
{}

ZtProcessingInstruction::~ZtProcessingInstruction() {}

unsigned ZtProcessingInstruction::getTypeID() const
{
    return TYPE_ID;
}

bool ZtProcessingInstruction::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtProcessingInstruction::getTypeName() const
{
    return UnicodeString(u"ZtProcessingInstruction");
}

ZtName ZtProcessingInstruction::getLocalName() const
{
    return m_target;
}

ZtNode::ZtNodeType ZtProcessingInstruction::getNodeType() const
{
    return PROCESSING_INSTRUCTION_NODE;
}

bool ZtProcessingInstruction::isProcessingInstruction() const
{
    return true;
}

UnicodeString ZtProcessingInstruction::getText() const
{
    return m_data;
}

void ZtProcessingInstruction::setText(const UnicodeString& text)
{
    // Replaces the data alone; the target, and with it the local name, stays as it was
    // constructed.
    m_data = text;
}

} // namespace ZtCommonNS
