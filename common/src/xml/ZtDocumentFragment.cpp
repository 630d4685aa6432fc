/*
 * Gives the document fragment node its type id, type name, local name and node type, and hands the
 * owner document to ZtNode.
 */
#include "ZtDocumentFragment.h"

namespace ZtCommonNS {

ZtDocumentFragment::ZtDocumentFragment(ZtDocument* ownerDocument) : ZtNode(ownerDocument) {}

ZtDocumentFragment::~ZtDocumentFragment() {}

unsigned ZtDocumentFragment::getTypeID() const
{
    return TYPE_ID;
}

// Falls back to ZtNode, so a fragment also answers to the ids its base accepts.
bool ZtDocumentFragment::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtDocumentFragment::getTypeName() const
{
    return UnicodeString(u"ZtDocumentFragment");
}

ZtName ZtDocumentFragment::getLocalName() const
{
    return ZtName(ZtNAME_HASH_document_fragment);
}

ZtNode::ZtNodeType ZtDocumentFragment::getNodeType() const
{
    return DOCUMENT_FRAGMENT_NODE;
}

} // namespace ZtCommonNS
