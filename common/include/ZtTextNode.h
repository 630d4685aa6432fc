#ifndef ZTTEXTNODE_H
#define ZTTEXTNODE_H

#include <vector>

#include "ZtNode.h"

namespace ZtCommonNS {

// A stretch of a text held compactly: the characters of head, then count
// more, each the one period places before it (count 0: head alone). A long
// run of white space that repeats a pattern is held so, however long it is.
struct ZtTextRun {
    UnicodeString head;
    int32_t period = 0;
    int32_t count = 0;

    // The stretches one after the other, in full: their length (at most
    // INT32_MAX, which ends the text) and their text appended to out.
    static int32_t lengthOf(const std::vector<ZtTextRun>& runs);
    static void appendAll(const std::vector<ZtTextRun>& runs, UnicodeString& out);
};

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

    // The text becomes these stretches one after the other: how the tree
    // builder keeps long runs of white space that repeat a pattern (a
    // package can inflate to hundreds of megabytes of them) without holding
    // them. getText and the other readers answer the whole text; setting a
    // text ends the stretches.
    void setTextRuns(std::vector<ZtTextRun> runs);

protected:
    UnicodeString m_text;
    int m_bidiLevel; // -1 until bidiDone records one

private:
    std::vector<ZtTextRun> m_runs; // empty: m_text is the whole text
};

} // namespace ZtCommonNS

#endif
