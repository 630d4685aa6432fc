#ifndef ZTDOCUMENTFRAGMENT_H
#define ZTDOCUMENTFRAGMENT_H

#include "ZtNode.h"

namespace ZtCommonNS {

// A plain container node. Inserting a fragment inserts the fragment node
// itself; its children stay below it.
class ZtDocumentFragment : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0xB7475C6Fu;

    explicit ZtDocumentFragment(ZtDocument* ownerDocument);
    ~ZtDocumentFragment() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // "#document-fragment".
    ZtName getLocalName() const override;
    ZtNodeType getNodeType() const override;
};

} // namespace ZtCommonNS

#endif
