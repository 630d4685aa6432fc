// libvyr_txodt: the paragraphs and headings of an OpenDocument text, one
// line each, in document order.
#include "OdfDriver.h"
#include "OdfNestedText.h"
#include "OoxOdfEntries.h"

namespace Vyr_Txodt {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

namespace {

// The elements below a paragraph whose text is not the paragraph's own run
// of words: a note's body, a comment, a frame's text box, and the
// paragraphs, headings, author and date inside them. Their text is part of
// the paragraph's line, parted from the words around it.
bool standsApart(const ZtCommonNS::ZtNode* node)
{
    if (!node->isElementNode())
        return false;
    const OdfFilter::TextNames& names = OdfFilter::TextNames::get();
    const ZtCommonNS::ZtName ns = node->getNamespaceUri();
    const ZtCommonNS::ZtName local = node->getLocalName();
    if (ns == names.text)
        return local == names.noteBody || local == names.p || local == names.h;
    if (ns == names.office)
        return local == names.annotation;
    if (ns == names.drawing)
        return local == names.textBox;
    if (ns == names.dc)
        return local == names.creator || local == names.date;
    return false;
}

// A line of texts with one blank where a part that stands apart begins or
// ends, unless white space or the line's edge is there already, written
// out as it is made: the blank depends only on the last character so far.
class PartedLine
{
public:
    explicit PartedLine(std::ostream& out) : sink(out) {}
    void append(const UnicodeString& text)
    {
        if (text.isEmpty())
            return;
        if (parted && !empty && !OdfFilter::isBlankUnit(last) &&
            !OdfFilter::isBlankUnit(text.charAt(0)))
            sink.put(u' ');
        parted = false;
        sink.put(text);
        last = text.charAt(text.length() - 1);
        empty = false;
    }
    void part() { parted = true; }
    void finish() { sink.flush(); }
    int64_t units() const { return sink.units(); }

private:
    OdfFilter::TextSink sink;
    UChar last = 0;
    bool empty = true;
    bool parted = false;
};

// Paragraphs and headings make lines of their own, except those that sit
// directly in a note body or a text box: their text is already part of the
// paragraph that anchors the note or the frame.
bool ownsLine(const ZtCommonNS::ZtNode* node)
{
    const OdfFilter::TextNames& names = OdfFilter::TextNames::get();
    if (!OdfFilter::isTextElement(node, names.p) && !OdfFilter::isTextElement(node, names.h))
        return false;
    const ZtCommonNS::ZtNode* parent = node->getParentNode();
    if (!parent)
        return true;
    const ZtCommonNS::ZtName local = parent->getLocalName();
    return local != names.noteBody && local != names.textBox;
}

// Writes the text below a paragraph or heading in document order, with the
// parts that stand apart parted; the units written.
int64_t writeParagraphText(const ZtCommonNS::ZtNode* paragraph, OdfUtil::BlankBudget& blanks,
                           std::ostream& out)
{
    struct Parted {
        PartedLine line;
        void text(const UnicodeString& t) { line.append(t); }
        void edge(const ZtCommonNS::ZtNode* node)
        {
            if (standsApart(node))
                line.part();
        }
    } parted{PartedLine(out)};
    try {
        OdfFilter::walkNestedText(paragraph, ownsLine, parted, blanks);
    } catch (const ZtCommonNS::ZtError&) {
        // The part's XML breaks inside the paragraph: what was read before
        // the break goes out, and the document keeps it.
        parted.line.finish();
        throw;
    }
    parted.line.finish();
    return parted.line.units();
}

} // namespace

class OdtDocument : public OdfUtil::OdfReaderDoc
{
public:
    explicit OdtDocument(OoxOdfUtil::withConvertStream* s) : OdfReaderDoc(s)
    {
        setTakesEmptyElements(true);
    }

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    // An empty paragraph or heading needs no node: its handler reads its
    // names, its parent's name and its (absent) children.
    bool takesAsEvent(ODF_HANDLER handler) const override
    {
        return handler == static_cast<ODF_HANDLER>(&OdtDocument::textHandler);
    }

    void textHandler(OdfElement* e, bool end)
    {
        if (end)
            return;
        if (!ownsLine(e))
            return;
        const OdfUtil::BlankBudget::Mark start = blanks.mark();
        int64_t units;
        try {
            units = writeParagraphText(e, blanks, *out);
        } catch (const ZtCommonNS::ZtError&) {
            wroteBeforeBreak(e);
            throw;
        }
        if (blanks.endsLine(start, units))
            writeText(*out, crlf);
    }
    void pageHandler(OdfElement*, bool) {}

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;
};

const ODF_HANDLERENTRY OdtDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, OdtDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_h, OdtDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_DRAWING, ODF_page, OdtDocument::pageHandler), ODF_HANDLER_END};
const ODF_HANDLERMAP OdtDocument::handlerMap = {&OdfDocument::handlerMap,
                                                OdtDocument::handlerEntries};

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page, OleErrCallback cb)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txodt", "odt"};
    return OdfUtil::runOdfDriver<OdtDocument>(names, inPath, outPath, os, ti, page, cb);
}

const OoxOdfEntries::XmlFilter kFilter = {"odt", nullptr, GetTextContent, false};

} // namespace Vyr_Txodt

QF_XML_FILTER_EXPORTS(Vyr_Txodt::kFilter)
