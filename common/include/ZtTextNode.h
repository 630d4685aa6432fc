#ifndef ZTTEXTNODE_H
#define ZTTEXTNODE_H

#include "ZtNode.h"

namespace ZtCommonNS {

// Character data: every run of text the parser reports becomes one. Made by
// ZtDocument::createTextNode.
class ZtTextNode : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0xD8444919u;

    ZtTextNode(ZtDocument* ownerDocument, const UnicodeString& text);
    ~ZtTextNode() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // "#text".
    ZtName getLocalName() const override;
    // A string value holding a copy of the text.
    ZtValue getNodeValue() const override;
    // The text becomes the value's text form.
    void setNodeValue(const ZtValue& value) override;
    ZtNodeType getNodeType() const override;
    // A new text node of the owner document with the same text, level and
    // flags; deep plays no part.
    ZtPtr<ZtNode> cloneNode(bool deep) const override;
    void cloneMembers(ZtNode* target) const override;
    bool isText() const override;
    UnicodeString getText() const override;
    void setText(const UnicodeString& text) override;
    bool isBidiDone() const override;
    void bidiDone(int level) override;

    // Number of UTF-16 code units.
    virtual int getLength() const;
    virtual UnicodeString getData() const;
    virtual void setData(const UnicodeString& data);

protected:
    UnicodeString m_text;
    int m_bidiLevel; // -1 until bidiDone records one
};

} // namespace ZtCommonNS

#endif
