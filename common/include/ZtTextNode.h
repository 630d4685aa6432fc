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

    // The text goes on for count more characters, each the one period
    // places before it: how the tree builder keeps a long run of white
    // space that repeats a pattern (a package can inflate to hundreds of
    // megabytes of it) without holding it. getText and the other readers
    // answer the whole text; setting a text ends the repetition.
    void setRepeatedTail(int32_t period, int32_t count);

protected:
    UnicodeString m_text;
    int m_bidiLevel; // -1 until bidiDone records one

private:
    int32_t m_repeatPeriod; // 0: m_text is the whole text
    int32_t m_repeatCount;
};

} // namespace ZtCommonNS

#endif
