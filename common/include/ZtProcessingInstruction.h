#ifndef ZTPROCESSINGINSTRUCTION_H
#define ZTPROCESSINGINSTRUCTION_H

#include "ZtNode.h"

namespace ZtCommonNS {

// A processing instruction: its target (also its local and node name) and
// everything after the target as its text. Its node value cannot be set.
class ZtProcessingInstruction : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0x78626383u;

    ZtProcessingInstruction(ZtDocument* ownerDocument, ZtName target, const UnicodeString& data);
    ~ZtProcessingInstruction() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    ZtName getLocalName() const override;
    ZtNodeType getNodeType() const override;
    bool isProcessingInstruction() const override;
    UnicodeString getText() const override;
    void setText(const UnicodeString& text) override;

    ZtName getTarget() const { return m_target; }

protected:
    ZtName m_target;
    UnicodeString m_data;
};

} // namespace ZtCommonNS

#endif
