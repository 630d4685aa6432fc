#include "ZtDocument.h"

#include "ZtAttr.h"
#include "ZtDocumentFragment.h"
#include "ZtDomInternal.h"
#include "ZtElement.h"
#include "ZtNameTable.h"
#include "ZtProcessingInstruction.h"
#include "ZtTextNode.h"
#include "ZtUri.h"

namespace ZtCommonNS {

// The document owns itself, so that lazy loading in the document node finds
// the builder like any other node.
ZtDocument::ZtDocument() : ZtNode(this), m_nameTable(ZtNameTable::addRefSharedNameTable()) {}

ZtDocument::~ZtDocument()
{
    ZtNameTable::releaseSharedNameTable();
}

unsigned ZtDocument::getTypeID() const
{
    return TYPE_ID;
}

bool ZtDocument::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtDocument::getTypeName() const
{
    return UnicodeString(u"ZtDocument");
}

ZtName ZtDocument::getLocalName() const
{
    return ZtName(ZtNAME_HASH_document);
}

ZtNode::ZtNodeType ZtDocument::getNodeType() const
{
    return DOCUMENT_NODE;
}

ZtDocument* ZtDocument::getOwnerDocument() const
{
    return nullptr;
}

UnicodeString ZtDocument::getBaseUri() const
{
    return m_baseUri.isEmpty() ? m_documentUri : m_baseUri;
}

UnicodeString ZtDocument::getDocumentUri() const
{
    return m_documentUri.isEmpty() ? m_baseUri : m_documentUri;
}

void ZtDocument::setBaseUri(const UnicodeString& text)
{
    ZtUri uri(text, ZtUri::URISTR_AUTO);
    uri.checkRedirection();
    m_baseUri = uri.m_uri;
}

ZtNode* ZtDocument::loadNextNode()
{
    return nullptr;
}

ZtElement* ZtDocument::getDocumentElement() const
{
    for (ZtNode* n = getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() == ELEMENT_NODE && n->isA(ZtElement::TYPE_ID))
            return static_cast<ZtElement*>(n);
    }
    return nullptr;
}

ZtPtr<ZtElement> ZtDocument::createElement(ZtName name)
{
    ZtName prefix, localName;
    splitQualifiedName(name, prefix, localName);
    return ZtPtr<ZtElement>(new Element(this, prefix, localName));
}

ZtPtr<ZtElement> ZtDocument::createElementNS(ZtName namespaceUri, ZtName qualifiedName)
{
    ZtName prefix, localName;
    splitQualifiedName(qualifiedName, prefix, localName);
    return createElementNS(namespaceUri, prefix, localName);
}

ZtPtr<ZtElement> ZtDocument::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    return ZtPtr<ZtElement>(new ElementNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtTextNode> ZtDocument::createTextNode(const UnicodeString& text)
{
    return ZtPtr<ZtTextNode>(new ZtTextNode(this, text));
}

ZtPtr<ZtProcessingInstruction> ZtDocument::createProcessingInstruction(ZtName target,
                                                                       const UnicodeString& data)
{
    return ZtPtr<ZtProcessingInstruction>(new ZtProcessingInstruction(this, target, data));
}

ZtPtr<ZtDocumentFragment> ZtDocument::createDocumentFragment()
{
    return ZtPtr<ZtDocumentFragment>(new ZtDocumentFragment(this));
}

ZtPtr<ZtAttr> ZtDocument::createAttribute(ZtName name)
{
    if (name == ZtName(ZtNAME_xmlns))
        return ZtPtr<ZtAttr>(new AttrNS(this, ZtName(ZtNAME_NS_XMLNS), ZtName(), name));
    ZtName prefix, localName;
    splitQualifiedName(name, prefix, localName);
    if (prefix.isEmpty())
        return ZtPtr<ZtAttr>(new Attr(this, localName));
    ZtName namespaceUri;
    if (prefix == ZtName(ZtNAME_xmlns))
        namespaceUri = ZtName(ZtNAME_NS_XMLNS);
    else if (prefix == ZtName(ZtNAME_xml))
        namespaceUri = ZtName(ZtNAME_NS_XML);
    return ZtPtr<ZtAttr>(new AttrNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtAttr> ZtDocument::createAttributeNS(ZtName namespaceUri, ZtName qualifiedName)
{
    ZtName prefix, localName;
    splitQualifiedName(qualifiedName, prefix, localName);
    return createAttributeNS(namespaceUri, prefix, localName);
}

ZtPtr<ZtAttr> ZtDocument::createAttributeNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    if (namespaceUri.isEmpty() && prefix.isEmpty())
        return ZtPtr<ZtAttr>(new Attr(this, localName));
    return ZtPtr<ZtAttr>(new AttrNS(this, namespaceUri, prefix, localName));
}

ZtPtr<ZtNode> ZtDocument::createTextNodeElement(const UnicodeString& text, ZtNode*)
{
    return ZtPtr<ZtNode>(createTextNode(text));
}

} // namespace ZtCommonNS
