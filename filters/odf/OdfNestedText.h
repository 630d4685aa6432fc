// The text below a paragraph, as the three OpenDocument readers take it.
// A paragraph's text takes in what is nested in it (notes, comments, a
// frame's text box), paragraphs included, and most of those paragraphs
// make lines of their own as well. Were every such paragraph collected
// again into each paragraph around it, comments nested in comments or
// frames nested in frames would write their text once per level above
// them: output growing with the square of the depth. So a paragraph takes
// in nested paragraphs that have lines of their own only down to a few
// levels of them; deeper ones appear in their own lines and in those of
// their nearer ancestors. However deep a document nests, each text is
// written at most kNestedLineLevels + 1 times, and the walks below the
// paragraphs visit each node at most as often.
#ifndef ODFNESTEDTEXT_H
#define ODFNESTEDTEXT_H

#include "OdfDriver.h"
#include "OdfName.h"
#include "ZtElement.h"
#include "ZtNode.h"

#include <algorithm>
#include <ostream>

namespace OdfFilter {

using icu::UnicodeString;

// Enough to keep whole what real documents nest: a comment on a cell of a
// table in a frame, in a cell of a table in a frame, in a paragraph.
constexpr int kNestedLineLevels = 3;

// An element of the text namespace with the given local name.
inline bool isTextElement(const ZtCommonNS::ZtNode* node, OdfCommon::ODFNameEnum local)
{
    return node->isElementNode() &&
           OdfCommon::ODFName(node->getNamespaceUri()).getID() == OdfCommon::ODFNS_TEXT &&
           OdfCommon::ODFName(node->getLocalName()).getID() == local;
}

// The paragraphs of spreadsheets and presentations, each of which makes
// a line (or joins its row) of its own.
inline bool isParagraph(const ZtCommonNS::ZtNode* node)
{
    return isTextElement(node, OdfCommon::ODF_p);
}

// A run of blanks is one element with a count: more than this many in one
// element no real document writes, and a small package of such elements
// must not make gigabytes of blanks.
constexpr int32_t kMaxBlanksPerElement = 1024;

// The blanks of a space element: its count attribute, 1 when that is absent
// or holds no number.
inline int32_t blankCountOf(const ZtCommonNS::ZtNode* node)
{
    const ZtCommonNS::ZtValue v = static_cast<const ZtCommonNS::ZtElement*>(node)->getAttributeNS(
        static_cast<ZtCommonNS::ZtName>(OdfCommon::ODFName(OdfCommon::ODFNS_TEXT)),
        ZtCommonNS::ZtName(UnicodeString(u"c")));
    if (v.isNull())
        return 1;
    const UnicodeString text = v.toString();
    int32_t i = 0;
    while (i < text.length() && (text.charAt(i) == u' ' || text.charAt(i) == u'\t' ||
                                 text.charAt(i) == u'\n' || text.charAt(i) == u'\r'))
        ++i;
    if (i < text.length() && text.charAt(i) == u'+')
        ++i;
    int32_t count = 0;
    bool digits = false;
    for (; i < text.length() && text.charAt(i) >= u'0' && text.charAt(i) <= u'9'; ++i) {
        digits = true;
        count = std::min(count * 10 + (text.charAt(i) - u'0'), kMaxBlanksPerElement);
    }
    return digits ? count : 1;
}

// The elements of a paragraph that stand for characters: a line break, a
// tab and a space element.
inline bool isBreakElement(const ZtCommonNS::ZtNode* node)
{
    if (!node->isElementNode() ||
        OdfCommon::ODFName(node->getNamespaceUri()).getID() != OdfCommon::ODFNS_TEXT)
        return false;
    const UnicodeString& local = node->getLocalName().toString();
    return local == u"line-break" || local == u"tab" || local == u"s";
}

// White space of a line's text.
inline bool isBlankUnit(UChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x3000;
}

// The text a line break, a tab or a space element of a paragraph stands
// for, empty for any other node. A line break is a line feed of the text,
// which each reader writes as its lines or its quoted cells take a line
// feed. A space element gives its blanks wherever it stands: after a
// field, a link or a span as much as between two words; blanks pays for
// them (afterBlank: the text so far is empty or ends in white space).
inline UnicodeString breakTextOf(const ZtCommonNS::ZtNode* node, OdfUtil::BlankBudget& blanks,
                                 bool afterBlank)
{
    if (!isBreakElement(node))
        return UnicodeString();
    const UnicodeString& local = node->getLocalName().toString();
    if (local == u"line-break")
        return UnicodeString(u'\n');
    if (local == u"tab")
        return UnicodeString(u'\t');
    const int32_t n = blanks.take(blankCountOf(node), afterBlank);
    return UnicodeString(n, UChar32(u' '), n);
}

// Walks the nodes below top in document order, with no stack so that deep
// trees cost no recursion: visit.text(text) for each text node and for the
// text of each line break, tab and space element (breakTextOf), and
// visit.edge(node) where each other node starts and where it ends. An
// element for which ownsLine(element) holds, met below kNestedLineLevels
// others of its kind, is passed over with everything below it (its edges
// are still visited).
//
// The texts and break elements that belong to top's own line and to no
// nested one leave the tree once visited: nothing reads them again (the
// walk of the part hands no such node to a reader), and a paragraph of a
// million elements then holds no more of them than the part's reader has
// loaded ahead. Those of nested lines stay for the walks of their own
// paragraphs.
template <class OwnsLine, class Visit>
void walkNestedText(const ZtCommonNS::ZtNode* top, const OwnsLine& ownsLine, Visit& visit,
                    OdfUtil::BlankBudget& blanks)
{
    int levels = 0;
    // Whether the text visited so far is empty or ends in white space.
    bool afterBlank = true;
    ZtCommonNS::ZtNode* node = top->getFirstChild();
    while (node) {
        if (node->isText()) {
            const UnicodeString& text = node->getText();
            visit.text(text);
            if (!text.isEmpty())
                afterBlank = isBlankUnit(text.charAt(text.length() - 1));
        } else {
            visit.edge(node);
            const UnicodeString breakText = breakTextOf(node, blanks, afterBlank);
            if (!breakText.isEmpty()) {
                visit.text(breakText);
                afterBlank = isBlankUnit(breakText.charAt(breakText.length() - 1));
            }
            const bool owns = ownsLine(node);
            if (!owns || levels < kNestedLineLevels) {
                if (ZtCommonNS::ZtNode* child = node->getFirstChild()) {
                    levels += owns;
                    node = child;
                    continue;
                }
            }
        }
        // Leave the node and every ancestor whose last child it was. The
        // next sibling is asked for first: it completes the node, which can
        // then go.
        bool leaf = true;
        for (;;) {
            if (!node->isText())
                visit.edge(node);
            ZtCommonNS::ZtNode* next = node->getNextSibling();
            ZtCommonNS::ZtNode* parent = node->getParentNode();
            if (leaf && levels == 0 && parent && (!node->isElementNode() || isBreakElement(node)))
                parent->removeChild(node);
            leaf = false;
            if (next) {
                node = next;
                break;
            }
            node = parent;
            if (!node || node == top) {
                node = nullptr;
                break;
            }
            levels -= ownsLine(node);
        }
    }
}

// Text written out in pieces of a few thousand units as it comes, so that
// a paragraph of any length takes no more memory than one piece.
class TextSink
{
public:
    explicit TextSink(std::ostream& out) : m_out(out) {}
    void put(const UnicodeString& text)
    {
        m_units += text.length();
        m_buffer.append(text);
        if (m_buffer.length() >= kPieceUnits)
            flush();
    }
    void put(UChar c)
    {
        ++m_units;
        m_buffer.append(c);
        if (m_buffer.length() >= kPieceUnits)
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        OoxOdfUtil::writeText(m_out, m_buffer);
        m_buffer.truncate(0);
    }
    // The 16-bit units put so far.
    int64_t units() const { return m_units; }

private:
    static constexpr int32_t kPieceUnits = 16384;
    std::ostream& m_out;
    UnicodeString m_buffer;
    int64_t m_units = 0;
};

// The text below top in document order, as ZtNode::getInnerText gives it,
// but with line breaks, tabs and blanks as their characters and taking in
// nested paragraphs only as walkNestedText does.
template <class OwnsLine>
UnicodeString nestedInnerText(const ZtCommonNS::ZtNode* top, const OwnsLine& ownsLine,
                              OdfUtil::BlankBudget& blanks)
{
    struct Collect {
        UnicodeString all;
        void text(const UnicodeString& t) { all.append(t); }
        void edge(const ZtCommonNS::ZtNode*) {}
    } collect;
    walkNestedText(top, ownsLine, collect, blanks);
    return collect.all;
}

// The same text written to out as it is read; the units written.
template <class OwnsLine>
int64_t writeNestedText(const ZtCommonNS::ZtNode* top, const OwnsLine& ownsLine,
                        OdfUtil::BlankBudget& blanks, std::ostream& out)
{
    struct Write {
        TextSink sink;
        void text(const UnicodeString& t) { sink.put(t); }
        void edge(const ZtCommonNS::ZtNode*) {}
    } write{TextSink(out)};
    try {
        walkNestedText(top, ownsLine, write, blanks);
    } catch (const ZtCommonNS::ZtError&) {
        // The part's XML breaks inside top: what was read before the break
        // goes out, and the document keeps it.
        write.sink.flush();
        throw;
    }
    write.sink.flush();
    return write.sink.units();
}

} // namespace OdfFilter

#endif
