#ifndef OOXPACKAGEELEMENT_H
#define OOXPACKAGEELEMENT_H

#include "ZtElement.h"
#include "ZtValue.h"

namespace OoxCommon {

// What the elements of the OOXML and the ODF part documents share: the three
// names given at creation. It has no type identity of its own; OoxElement
// and OdfElement answer theirs.
class PackageElement : public ZtCommonNS::ZtElement
{
public:
    ZtCommonNS::ZtName getLocalName() const override { return m_localName; }
    ZtCommonNS::ZtName getNamespaceUri() const override { return m_namespaceUri; }
    ZtCommonNS::ZtName getPrefix() const override { return m_prefix; }
    ZtCommonNS::ZtValue getAttribute(ZtCommonNS::ZtName name) const override
    {
        return ZtElement::getAttribute(name);
    }
    ZtCommonNS::ZtValue getAttributeNS(ZtCommonNS::ZtName namespaceUri,
                                       ZtCommonNS::ZtName localName) const override
    {
        return ZtElement::getAttributeNS(namespaceUri, localName);
    }

    // For the element a part document reuses for the events of empty
    // elements (see PackageDocument): the names of the next one, and the
    // parent it stands below without being one of its children (null after
    // the event).
    void setEventNames(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName prefix,
                       ZtCommonNS::ZtName localName)
    {
        m_namespaceUri = namespaceUri;
        m_prefix = prefix;
        m_localName = localName;
    }
    void setEventParent(ZtCommonNS::ZtNode* parent) { m_parent = parent; }

protected:
    PackageElement(ZtCommonNS::ZtDocument* ownerDocument, ZtCommonNS::ZtName namespaceUri,
                   ZtCommonNS::ZtName prefix, ZtCommonNS::ZtName localName)
        : ZtElement(ownerDocument), m_namespaceUri(namespaceUri), m_prefix(prefix),
          m_localName(localName)
    {}

    ZtCommonNS::ZtName m_namespaceUri;
    ZtCommonNS::ZtName m_prefix;
    ZtCommonNS::ZtName m_localName;
};

} // namespace OoxCommon

#endif
