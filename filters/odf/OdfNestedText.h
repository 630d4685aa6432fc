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
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtNode.h"
#include "ZtXmlParser.h"

#include <algorithm>
#include <ostream>

namespace OdfFilter {

using icu::UnicodeString;

// Enough to keep whole what real documents nest: a comment on a cell of a
// table in a frame, in a cell of a table in a frame, in a paragraph.
constexpr int kNestedLineLevels = 3;

// The names the text readers compare, interned once: a node's names are
// then compared as numbers (a reader meets every node of a paragraph, and a
// paragraph may hold millions of space elements).
struct TextNames {
    ZtCommonNS::ZtName text, office, drawing, dc;
    ZtCommonNS::ZtName p, h, s, tab, lineBreak, noteBody, annotation, textBox, creator, date, c;

    static const TextNames& get()
    {
        static const TextNames names;
        return names;
    }

private:
    TextNames()
        : text(OdfCommon::ODFName(OdfCommon::ODFNS_TEXT)),
          office(OdfCommon::ODFName(OdfCommon::ODFNS_OFFICE)),
          drawing(OdfCommon::ODFName(OdfCommon::ODFNS_DRAWING)),
          dc(OdfCommon::ODFName(OdfCommon::ODFNS_DC)), p(OdfCommon::ODFName(OdfCommon::ODF_p)),
          h(OdfCommon::ODFName(OdfCommon::ODF_h)), s(name(u"s")), tab(name(u"tab")),
          lineBreak(name(u"line-break")), noteBody(name(u"note-body")),
          annotation(name(u"annotation")), textBox(OdfCommon::ODFName(OdfCommon::ODF_text_box)),
          creator(OdfCommon::ODFName(OdfCommon::ODF_creator)), date(name(u"date")), c(name(u"c"))
    {}
    static ZtCommonNS::ZtName name(const char16_t* text)
    {
        return ZtCommonNS::ZtName(UnicodeString(text));
    }
};

// An element of the text namespace with the given local name.
inline bool isTextElement(const ZtCommonNS::ZtNode* node, ZtCommonNS::ZtName local)
{
    return node->isElementNode() && node->getNamespaceUri() == TextNames::get().text &&
           node->getLocalName() == local;
}

// The paragraphs of spreadsheets and presentations, each of which makes
// a line (or joins its row) of its own.
inline bool isParagraph(const ZtCommonNS::ZtNode* node)
{
    return isTextElement(node, TextNames::get().p);
}

// A run of blanks is one element with a count: more than this many in one
// element no real document writes, and a small package of such elements
// must not make gigabytes of blanks.
constexpr int32_t kMaxBlanksPerElement = 1024;

// The blanks a space element's count attribute asks for (present: the
// element has one): 1 when that is absent or holds no number.
inline int32_t blankCountOfValue(bool present, const UnicodeString& text)
{
    if (!present)
        return 1;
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

// The blanks of a space element: its count attribute, 1 when that is absent
// or holds no number.
inline int32_t blankCountOf(const ZtCommonNS::ZtNode* node)
{
    const TextNames& names = TextNames::get();
    const ZtCommonNS::ZtValue v =
        static_cast<const ZtCommonNS::ZtElement*>(node)->getAttributeNS(names.text, names.c);
    return v.isNull() ? 1 : blankCountOfValue(true, v.toString());
}

// The same of the space element the parser stands on (its start tag). A
// count given twice counts as an element keeps it: the last one.
inline int32_t blankCountOf(const ZtCommonNS::ZtXmlParser& parser)
{
    const TextNames& names = TextNames::get();
    int found = -1;
    for (int i = 0; i < parser.getAttributeCount(); ++i) {
        if (parser.getAttributeName(i) == names.c && parser.getAttributeNamespace(i) == names.text)
            found = i;
    }
    return found < 0 ? 1 : blankCountOfValue(true, parser.getAttributeValue(found));
}

// What an element of a paragraph stands for: a line break, a tab, a space
// element, or none of these.
enum class BreakKind { None, LineBreak, Tab, Space };

inline BreakKind breakKindOf(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName local)
{
    const TextNames& names = TextNames::get();
    if (namespaceUri != names.text)
        return BreakKind::None;
    return local == names.s           ? BreakKind::Space
           : local == names.tab       ? BreakKind::Tab
           : local == names.lineBreak ? BreakKind::LineBreak
                                      : BreakKind::None;
}

inline BreakKind breakKindOf(const ZtCommonNS::ZtNode* node)
{
    if (!node->isElementNode())
        return BreakKind::None;
    return breakKindOf(node->getNamespaceUri(), node->getLocalName());
}

// The elements of a paragraph that stand for characters: a line break, a
// tab and a space element.
inline bool isBreakElement(const ZtCommonNS::ZtNode* node)
{
    return breakKindOf(node) != BreakKind::None;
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
inline UnicodeString breakTextOf(BreakKind kind, int32_t blankCount, OdfUtil::BlankBudget& blanks,
                                 bool afterBlank)
{
    // The blanks of a space element alias these (read-only, no copy): a
    // paragraph may hold millions of space elements.
    static const struct Blanks {
        UChar units[kMaxBlanksPerElement];
        Blanks() { std::fill(units, units + kMaxBlanksPerElement, u' '); }
    } kBlanks;
    switch (kind) {
    case BreakKind::LineBreak:
        return UnicodeString(u'\n');
    case BreakKind::Tab:
        return UnicodeString(u'\t');
    case BreakKind::Space: {
        const int32_t n = std::min(blanks.take(blankCount, afterBlank), kMaxBlanksPerElement);
        return UnicodeString(false, kBlanks.units, n);
    }
    default:
        return UnicodeString();
    }
}

// Walks the nodes below top in document order, with no stack so that deep
// trees cost no recursion: visit.text(text) for each text node and for the
// text of each line break, tab and space element (breakTextOf), and
// visit.edge(node) where each other node but those three starts and where
// it ends. An
// element for which ownsLine(element) holds, met below kNestedLineLevels
// others of its kind, is passed over with everything below it (its edges
// are still visited). ownsLine never holds for a line break, a tab or a
// space element, and is not asked of them.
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
    // The text of a line break, tab or space element.
    auto visitBreak = [&](BreakKind kind, int32_t blankCount) {
        const UnicodeString text = breakTextOf(kind, blankCount, blanks, afterBlank);
        if (!text.isEmpty()) {
            visit.text(text);
            afterBlank = isBlankUnit(text.charAt(text.length() - 1));
        }
    };
    // Empty break elements of top's own line that are still to be loaded
    // are read from the parser as the walk asks for the nodes around them,
    // and never become nodes: a paragraph may hold millions. container is
    // the node whose children the walk asks for, null where those belong
    // to a nested line (they stay in the tree for its own walk).
    struct Breaks final : ZtCommonNS::ZtDocument::EmptyElementReader {
        const ZtCommonNS::ZtNode* container = nullptr;
        const decltype(visitBreak)& take;
        explicit Breaks(const decltype(visitBreak)& v) : take(v) {}
        bool takeEmptyElement(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                              ZtCommonNS::ZtNode* parent,
                              ZtCommonNS::ZtXmlParser& parser) override
        {
            if (!container || parent != container)
                return false;
            const BreakKind kind = breakKindOf(namespaceUri, localName);
            if (kind == BreakKind::None)
                return false;
            take(kind, kind == BreakKind::Space ? blankCountOf(parser) : 0);
            return true;
        }
        bool readsEmptyElement(ZtCommonNS::ZtName namespaceUri,
                               ZtCommonNS::ZtName localName) const override
        {
            return container && breakKindOf(namespaceUri, localName) != BreakKind::None;
        }
    } breaks(visitBreak);
    struct Reading {
        ZtCommonNS::ZtDocument* document;
        ZtCommonNS::ZtDocument::EmptyElementReader* before;
        ~Reading()
        {
            if (document)
                document->setEmptyElementReader(before);
        }
    } reading{top->getOwnerDocument(), nullptr};
    if (reading.document)
        reading.before = reading.document->setEmptyElementReader(&breaks);

    breaks.container = top;
    ZtCommonNS::ZtNode* node = top->getFirstChild();
    while (node) {
        if (node->isText()) {
            const UnicodeString& text = node->getText();
            visit.text(text);
            if (!text.isEmpty())
                afterBlank = isBlankUnit(text.charAt(text.length() - 1));
        } else {
            const BreakKind kind = breakKindOf(node);
            if (kind == BreakKind::None) {
                visit.edge(node);
            } else {
                visitBreak(kind, kind == BreakKind::Space ? blankCountOf(node) : 0);
            }
            const bool owns = kind == BreakKind::None && ownsLine(node);
            if (!owns || levels < kNestedLineLevels) {
                breaks.container = levels == 0 && !owns ? node : nullptr;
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
            const bool text = node->isText();
            const bool breakElement = !text && isBreakElement(node);
            if (!text && !breakElement)
                visit.edge(node);
            ZtCommonNS::ZtNode* parent = node->getParentNode();
            breaks.container = levels == 0 ? parent : nullptr;
            ZtCommonNS::ZtNode* next = node->getNextSibling();
            if (leaf && levels == 0 && parent && (breakElement || !node->isElementNode()))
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
// a paragraph of any length takes no more memory than one piece. A text is
// never parted between two pieces (a surrogate pair stays whole).
class TextSink
{
public:
    explicit TextSink(std::ostream& out) : m_out(out) {}
    TextSink(TextSink&& other) noexcept
        : m_out(other.m_out), m_length(other.m_length), m_units(other.m_units)
    {
        std::copy(other.m_buffer, other.m_buffer + other.m_length, m_buffer);
    }
    void put(const UnicodeString& text)
    {
        const int32_t n = text.length();
        m_units += n;
        if (m_length + n > kPieceUnits)
            flush();
        if (n >= kPieceUnits) {
            OoxOdfUtil::writeText(m_out, text);
            return;
        }
        std::copy(text.getBuffer(), text.getBuffer() + n, m_buffer + m_length);
        m_length += n;
    }
    void put(UChar c)
    {
        ++m_units;
        if (m_length == kPieceUnits)
            flush();
        m_buffer[m_length++] = c;
    }
    void flush()
    {
        if (m_length == 0)
            return;
        OoxOdfUtil::writeText(m_out, m_buffer, m_length);
        m_length = 0;
    }
    // The 16-bit units put so far.
    int64_t units() const { return m_units; }

private:
    static constexpr int32_t kPieceUnits = 16384;
    std::ostream& m_out;
    UChar m_buffer[kPieceUnits];
    int32_t m_length = 0;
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
