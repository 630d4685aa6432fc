/*
 * Keeps the text of a node in one of two forms: a plain string, or a vector of runs that is
 * expanded only when the text is wanted. The runs count whenever there are any, so storing a
 * string must also clear them. Long text can be read in pieces, from one node or a whole subtree,
 * without building it in full. ZtPackedBlanks manages the blocks that hold a run's blanks, four to
 * a byte, which forEachPiece unpacks.
 */
#include "ZtTextNode.h"

#include <cstring>

#include "ZtDocument.h"
#include "ZtNodeList.h"

#include <algorithm>
#include <cstdint>

namespace ZtCommonNS {

ZtTextNode::ZtTextNode(ZtDocument* ownerDocument, const UnicodeString& text)
    : ZtNode(ownerDocument), m_text(text), m_bidiLevel(-1)
{}

ZtTextNode::~ZtTextNode() {}

unsigned ZtTextNode::getTypeID() const
{
    return TYPE_ID;
}

bool ZtTextNode::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtTextNode::getTypeName() const
{
    return UnicodeString(u"ZtTextNode");
}

ZtName ZtTextNode::getLocalName() const
{
    return ZtName(ZtNAME_HASH_text);
}

ZtValue ZtTextNode::getNodeValue() const
{
    return ZtValue(getText());
}

void ZtTextNode::setNodeValue(const ZtValue& value)
{
    m_text = value.toString();
    // Without this, getText would go on answering the old runs instead of the new string.
    m_runs.clear();
}

ZtNode::ZtNodeType ZtTextNode::getNodeType() const
{
    return TEXT_NODE;
}

// The clone receives the expanded text as a plain string, even when this node holds runs. The
// argument is ignored.
ZtPtr<ZtNode> ZtTextNode::cloneNode(bool) const
{
    ZtPtr<ZtNode> clone;
    if (m_ownerDocument)
        clone = m_ownerDocument->createTextNode(getText());
    else
        clone = new ZtTextNode(nullptr, getText());
    cloneMembers(clone.get());
    return clone;
}

void ZtTextNode::cloneMembers(ZtNode* target) const
{
    ZtNode::cloneMembers(target);
    // A factory of a subclassed document may answer another class.
    if (target && target->isA(TYPE_ID))
        static_cast<ZtTextNode*>(target)->m_bidiLevel = m_bidiLevel;
}

bool ZtTextNode::isText() const
{
    return true;
}

UnicodeString ZtTextNode::getText() const
{
    if (m_runs.empty())
        return m_text;
    // Reserves room for the whole text while leaving the string empty, so that the appends need
    // not enlarge it again and again.
    UnicodeString text(ZtTextRun::lengthOf(m_runs), 0, 0);
    ZtTextRun::appendAll(m_runs, text);
    return text;
}

void ZtTextNode::setText(const UnicodeString& text)
{
    m_text = text;
    m_runs.clear();
}

void ZtTextNode::setTextRuns(std::vector<ZtTextRun> runs)
{
    m_text.remove();
    m_runs = std::move(runs);
    for (ZtTextRun& run : m_runs) {
        // A run's period is the length of the tail of its head that repeats, and its count is in
        // characters, not repetitions: head "abab", period 2 and count 5 add "ababa". A period
        // that does not fit the head drops the repetition and keeps the head.
        if (run.period <= 0 || run.period > run.head.length() || run.count < 0) {
            run.period = 0;
            run.count = 0;
        }
        // Three packed bytes hold at most 12 blanks, so a blankCount of 20, or a negative one,
        // becomes 12. This keeps lengthOf, which adds up blankCount unchecked, in step with what
        // forEachPiece puts out.
        const size_t packed = run.blanks ? run.blanks->size() : 0;
        if (run.blankCount < 0 || static_cast<size_t>(run.blankCount) > packed * 4)
            run.blankCount = static_cast<int32_t>(std::min<size_t>(packed * 4, INT32_MAX));
    }
}

void ZtTextNode::forEachTextPiece(const std::function<void(const UnicodeString&)>& sink) const
{
    if (m_runs.empty()) {
        if (m_text.length() <= 65536) {
            if (!m_text.isEmpty())
                sink(m_text);
            return;
        }
        // Each piece is a view into the buffer of m_text, so the sink must not change this node's
        // text meanwhile. A text of 150000 units goes out as 65536, 65536 and 18928.
        for (int32_t at = 0; at < m_text.length(); at += 65536)
            sink(m_text.tempSubString(at, 65536));
        return;
    }
    ZtTextRun::forEachPiece(m_runs, sink);
}

void ZtTextNode::forEachInnerTextPiece(const ZtNode* node,
                                       const std::function<void(const UnicodeString&)>& sink)
{
    if (!node)
        return;
    auto textOf = [&sink](const ZtNode* n) {
        if (n->isA(TYPE_ID))
            static_cast<const ZtTextNode*>(n)->forEachTextPiece(sink);
        else {
            const UnicodeString text = n->getText();
            if (!text.isEmpty())
                sink(text);
        }
    };
    // A text node or other non-element gives its own text. For an element only the text nodes
    // below it count, so the content of comments and processing instructions inside it is left
    // out.
    if (node->isText() || !node->isElementNode()) {
        textOf(node);
        return;
    }
    for (const ZtNode* n = TreeNodeList::nextInSubtree(node, node); n;
         n = TreeNodeList::nextInSubtree(node, n))
        if (n->isText())
            textOf(n);
}

// Makes room once the blocks are full. A remainder in the last block means that trim cut it to its
// used bytes, so it is replaced by a whole block with those bytes copied; otherwise a new block is
// added. The mask works as a remainder only while BLOCK is a power of two.
void ZtPackedBlanks::grow()
{
    const size_t used = m_size & (BLOCK - 1);
    if (used == 0) {
        m_blocks.emplace_back(new char[BLOCK]);
    } else {
        std::unique_ptr<char[]> whole(new char[BLOCK]);
        std::memcpy(whole.get(), m_blocks.back().get(), used);
        m_blocks.back() = std::move(whole);
    }
    m_capacity = m_blocks.size() * BLOCK;
}

// Gives back the unused end of the last block. Capacity then equals size, so grow has to run
// before another byte is written.
void ZtPackedBlanks::trim()
{
    const size_t used = m_size & (BLOCK - 1);
    if (m_capacity == m_size || used == 0)
        return;
    std::unique_ptr<char[]> last(new char[used]);
    std::memcpy(last.get(), m_blocks.back().get(), used);
    m_blocks.back() = std::move(last);
    m_capacity = m_size;
}

int32_t ZtTextRun::lengthOf(const std::vector<ZtTextRun>& runs)
{
    // Summed in 64 bits, since the lengths of several runs can exceed 32; the result stops at
    // INT32_MAX, where forEachPiece also ends the text.
    int64_t length = 0;
    for (const ZtTextRun& run : runs)
        length += int64_t(run.head.length()) + (run.period > 0 ? run.count : 0) + run.blankCount;
    return length < INT32_MAX ? static_cast<int32_t>(length) : INT32_MAX;
}

void ZtTextRun::appendAll(const std::vector<ZtTextRun>& runs, UnicodeString& out)
{
    forEachPiece(runs, [&out](const UnicodeString& piece) {
        const int32_t room = INT32_MAX - out.length();
        out.append(piece, 0, std::min(room, piece.length()));
    });
}

// Every piece but the last has exactly kPiece characters, whatever the bounds of the runs. The
// same string is emptied and filled again after each call, so a sink that needs the text later
// must copy it.
void ZtTextRun::forEachPiece(const std::vector<ZtTextRun>& runs,
                             const std::function<void(const UnicodeString&)>& sink)
{
    constexpr int32_t kPiece = 65536;
    UnicodeString piece;
    // Pieces go out when full; the text ends at INT32_MAX characters.
    int64_t left = INT32_MAX;
    auto add = [&](const UnicodeString& from, int32_t start, int32_t length) {
        while (length > 0 && left > 0) {
            const int32_t take =
                static_cast<int32_t>(std::min<int64_t>({length, kPiece - piece.length(), left}));
            piece.append(from, start, take);
            start += take;
            length -= take;
            left -= take;
            if (piece.length() == kPiece) {
                sink(piece);
                piece.remove();
            }
        }
    };
    for (const ZtTextRun& run : runs) {
        add(run.head, 0, run.head.length());
        if (run.period > 0 && run.period <= run.head.length()) {
            // The pattern repeated into a block of a few thousand
            // characters, which the count takes whole.
            const UnicodeString pattern = run.head.tempSubString(run.head.length() - run.period);
            UnicodeString unit = pattern;
            // The unit holds whole patterns only: a period of 3 gives 4098 characters. Each full
            // unit therefore ends where the pattern begins anew, and the next one continues it
            // without a break.
            while (unit.length() < 4096)
                unit.append(pattern);
            for (int32_t rest = run.count; rest > 0 && left > 0;) {
                const int32_t take = std::min(rest, unit.length());
                add(unit, 0, take);
                rest -= take;
            }
        }
        UChar block[1024];
        int32_t filled = 0;
        const int32_t blanks = run.blanks ? static_cast<int32_t>(std::min<int64_t>(
                                                run.blankCount, int64_t(run.blanks->size()) * 4))
                                          : 0;
        for (int32_t i = 0; i < blanks && left > 0; ++i) {
            // The lowest two bits of a byte hold its first blank. Blank 5 lies in byte 1, shifted
            // right by 2.
            const unsigned byte =
                static_cast<unsigned char>((*run.blanks)[static_cast<size_t>(i) >> 2]);
            block[filled++] = blankChar(static_cast<int>(byte >> ((i & 3) * 2)));
            if (filled == 1024 || i + 1 == blanks) {
                // The string only borrows the block; add copies the characters out before the
                // block is filled again.
                add(UnicodeString(false, block, filled), 0, filled);
                filled = 0;
            }
        }
    }
    if (!piece.isEmpty())
        sink(piece);
}

bool ZtTextNode::isBidiDone() const
{
    return m_bidiLevel >= 0;
}

void ZtTextNode::bidiDone(int level)
{
    m_bidiLevel = level;
}

int ZtTextNode::getLength() const
{
    return m_runs.empty() ? m_text.length() : ZtTextRun::lengthOf(m_runs);
}

UnicodeString ZtTextNode::getData() const
{
    return getText();
}

void ZtTextNode::setData(const UnicodeString& data)
{
    setText(data);
}

} // namespace ZtCommonNS
