#ifndef ZTTEXTNODE_H
#define ZTTEXTNODE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZtNode.h"

namespace ZtCommonNS {

// Bytes of packed white space, held in blocks: a run of hundreds of
// megabytes grows without being copied to a buffer twice its size, and
// holds at most one block's room beyond what it packs (none once trimmed).
class ZtPackedBlanks
{
public:
    static constexpr size_t BLOCK = size_t(1) << 18;

    size_t size() const { return m_size; }
    void push_back(char byte)
    {
        if (m_size == m_capacity)
            grow();
        m_blocks.back()[m_size & (BLOCK - 1)] = byte;
        ++m_size;
    }
    // The last byte (there must be one).
    char& back() { return m_blocks.back()[(m_size - 1) & (BLOCK - 1)]; }
    char operator[](size_t i) const { return m_blocks[i / BLOCK][i & (BLOCK - 1)]; }
    // The bytes held beyond those packed.
    size_t unused() const { return m_capacity - m_size; }
    // The last block keeps only what it packs (until more is pushed).
    void trim();

private:
    // Room for one byte more: a new block, or the trimmed last one whole
    // again.
    void grow();

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A stretch of a text held compactly: the characters of head, then count
// more, each the one period places before it (count 0: head alone), then
// blankCount characters of white space packed four to a byte. A long run of
// white space that repeats a pattern is held so, however long it is; one
// that repeats none takes a quarter of a byte per character.
struct ZtTextRun {
    UnicodeString head;
    int32_t period = 0;
    int32_t count = 0;
    // Two bits per character (see blankCode), the first character in the
    // lowest bits of the first byte; copies of a stretch share them.
    std::shared_ptr<ZtPackedBlanks> blanks;
    int32_t blankCount = 0;

    // The code of a white-space character (0 to 3), or -1 for any other.
    static int blankCode(int c)
    {
        return c == 0x20 ? 0 : c == 0x09 ? 1 : c == 0x0A ? 2 : c == 0x0D ? 3 : -1;
    }
    static UChar blankChar(int code) { return u" \t\n\r"[code & 3]; }
    // Appends the white-space character of code to blanks.
    void appendBlank(int code)
    {
        if (!blanks)
            blanks = std::make_shared<ZtPackedBlanks>();
        const int shift = (blankCount & 3) * 2;
        if (shift == 0)
            blanks->push_back('\0');
        char& last = blanks->back();
        last = static_cast<char>(static_cast<unsigned char>(last) | (code << shift));
        ++blankCount;
    }
    // The packed characters take no more room than they need.
    void trimBlanks()
    {
        if (blanks)
            blanks->trim();
    }

    // The stretches one after the other, in full: their length (at most
    // INT32_MAX, which ends the text) and their text appended to out.
    static int32_t lengthOf(const std::vector<ZtTextRun>& runs);
    static void appendAll(const std::vector<ZtTextRun>& runs, UnicodeString& out);
    // The same text handed to sink in order, in pieces of at most 65,536
    // characters, so that a reader can pass on a long text without holding
    // it whole.
    static void forEachPiece(const std::vector<ZtTextRun>& runs,
                             const std::function<void(const UnicodeString&)>& sink);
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
    // The text handed to sink in order, in pieces of at most 65,536
    // characters: a long text kept as stretches is never built whole.
    void forEachTextPiece(const std::function<void(const UnicodeString&)>& sink) const;
    // What node.getInnerText() answers, handed to sink in order in pieces
    // of at most 65,536 characters, each text node's apart: a reader that
    // passes an element's text on holds no more of it than a piece.
    static void forEachInnerTextPiece(const ZtNode* node,
                                      const std::function<void(const UnicodeString&)>& sink);

protected:
    UnicodeString m_text;
    int m_bidiLevel; // -1 until bidiDone records one

private:
    std::vector<ZtTextRun> m_runs; // empty: m_text is the whole text
};

} // namespace ZtCommonNS

#endif
