// DrawingML text: paragraphs, runs, breaks and the data parts of diagrams.
#include "OoxDrawingML.h"

#include "OoxOdfUtil.h"
#include "ZtPtr.h"

namespace VYR_DrawingML {

using namespace OoxCommon;

namespace {

// A diagram data part may name another; the chain is followed this far.
constexpr int kMaxDiagramDepth = 8;

} // namespace

// Runs, breaks and end-of-paragraph properties have no row here because DrawingMLParaHandler walks
// a paragraph's children itself.
const OOX_HANDLERENTRY OoxDrawingML::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_p, OoxDrawingML::DrawingMLParaHandler),
    OOX_HANDLER_ROW(OXNS_DML_DIAGRAM, OX_relIds, OoxDrawingML::diagramHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice, OoxDrawingML::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback, OoxDrawingML::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP OoxDrawingML::handlerMap = {&OoxDocument::handlerMap,
                                                 OoxDrawingML::handlerEntries};

// Both outputs start null, so text is dropped by writeString until the owner sets out or textList.
OoxDrawingML::OoxDrawingML(OoxDocument* parent)
    : OoxDocument(parent), textWritten(false), paraBreak(true), quoteText(false),
      spaceSeparated(false), paraHasText(false), quoteState(0), emptyParagraph(false),
      separateEmptyParagraphs(false), readDiagrams(true), textList(nullptr), out(nullptr)
{}

OoxDrawingML::~OoxDrawingML() = default;

// The stream wins when both outputs are set. In the list each call adds an entry of its own, so a
// paragraph of three runs gives at least three entries, not one.
void OoxDrawingML::writeString(const UnicodeString& text)
{
    if (out)
        OoxOdfUtil::writeText(*out, text);
    else if (textList)
        textList->push_back(text);
}

void OoxDrawingML::putDoubleQuote()
{
    writeString(UnicodeString(u"\""));
}

void OoxDrawingML::DrawingMLBR()
{
    writeString(UnicodeString(u"\n"));
}

bool OoxDrawingML::keepsWithoutHandler(OXName, OXName, const ZtCommonNS::ZtNode* parent) const
{
    // An element left out gives its children the nearest element kept as
    // their parent: kept, each child of a paragraph or run is one, and an
    // element deeper down never becomes one.
    if (!parent)
        return false;
    // Only local names are compared; the namespace of the parent plays no part.
    const OXName p(parent->getLocalName());
    return p == OXName(OX_p) || p == OXName(OX_r);
}

// The start call writes the paragraph's content and the end call closes it, with textWritten
// carrying the result from one to the other.
void OoxDrawingML::DrawingMLParaHandler(OoxElement* element, bool end)
{
    if (end) {
        // No break follows a paragraph without text elements or one that ends in a line break: "a"
        // then br gives "a\n", not "a\n\n".
        if (textWritten && paraBreak)
            DrawingMLBR();
        return;
    }
    setNextElement(element, true);
    textWritten = false;
    paraHasText = false;
    for (ZtCommonNS::ZtNode* child = element->getFirstChild(); child;
         child = child->getNextSibling()) {
        // The type test must come before the cast, since a child need not be an element.
        if (!child->isA(OoxElement::TYPE_ID))
            continue;
        OoxElement* e = static_cast<OoxElement*>(child);
        const OXName local(e->getLocalName());
        if (local == OXName(OX_r)) {
            DrawingMLRunTextTag(e);
        } else if (local == OXName(OX_br)) {
            DrawingMLBRTag(e);
            textWritten = false;
        } else if (local == OXName(OX_endParaRPr)) {
            DrawingMLendParaRPrTag(e);
        }
    }
}

void OoxDrawingML::DrawingMLRunTextTag(OoxElement* run)
{
    // State 1 means an opening quote is owed. Moving to 2 keeps later runs from writing it again.
    if (quoteState == 1) {
        putDoubleQuote();
        quoteState = 2;
    }
    for (ZtCommonNS::ZtNode* child = run->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->isA(OoxElement::TYPE_ID) &&
            OXName(static_cast<OoxElement*>(child)->getLocalName()) == OXName(OX_t))
            DrawingMLtextTag(static_cast<OoxElement*>(child));
    }
}

void OoxDrawingML::DrawingMLtextTag(OoxElement* text)
{
    UnicodeString t = text->getInnerText();
    // Only quotes inside the text are escaped, a"b becoming a\"b; the enclosing quote goes through
    // putDoubleQuote and stays bare.
    if (quoteText)
        t.findAndReplace(UnicodeString(u"\""), UnicodeString(u"\\\""));
    writeString(t);
    // An empty text element leaves these two flags alone but still sets textWritten, so its
    // paragraph gets a line break.
    if (!t.isEmpty()) {
        emptyParagraph = false;
        paraHasText = true;
    }
    textWritten = true;
}

void OoxDrawingML::DrawingMLBRTag(OoxElement*)
{
    writeString(UnicodeString(spaceSeparated ? u" " : u"\n"));
}

void OoxDrawingML::DrawingMLendParaRPrTag(OoxElement*)
{
    // A paragraph without text writes nothing here and is only flagged, unless empty paragraphs
    // are to be separated too.
    if (!paraHasText && !separateEmptyParagraphs) {
        emptyParagraph = true;
        return;
    }
    if (!spaceSeparated)
        return;
    if (quoteState == 1) {
        putDoubleQuote();
        quoteState = 2;
    }
    // The space stands between paragraphs: with paraBreak off, "a" and "b" come out as "a b " when
    // both have end properties.
    writeString(UnicodeString(u" "));
    paraHasText = true;
}

void OoxDrawingML::choiceHandler(OoxElement* element, bool end)
{
    if (!end)
        setNextElement(element, true);
}

// Choice and Fallback hold alternative forms of the same content, so taking this one as well would
// write its text twice.
void OoxDrawingML::fallbackHandler(OoxElement*, bool) {}

void OoxDrawingML::diagramHandler(OoxElement* element, bool end)
{
    if (end)
        return;
    ZtCommonNS::ZtValue dm =
        element->getAttributeNS(OXNS_RELATIONSHIPS, static_cast<ZtCommonNS::ZtName>(OXName(OX_dm)));
    // Clearing the target keeps that of an earlier diagram from being taken for this one's.
    if (dm.isNull()) {
        diagramTarget.remove();
        return;
    }
    diagramTarget = getRelationshipFromId(dm.toString());
    if (partsRead && !partsRead->first(*this, diagramTarget))
        diagramTarget.remove();
    // A target that was accepted stays in diagramTarget even when it is not read here. A parser at
    // depth 7 still makes a child at depth 8, which opens no further part.
    if (!readDiagrams || diagramTarget.isEmpty() || m_diagramDepth >= kMaxDiagramDepth)
        return;
    ZtCommonNS::ZtPtr<OoxDrawingML> child(new OoxDrawingML(this));
    // The child starts from the constructor's defaults, so each setting has to be handed over;
    // without out or textList its text would be lost.
    child->paraBreak = paraBreak;
    child->quoteText = quoteText;
    child->spaceSeparated = spaceSeparated;
    child->paraHasText = paraHasText;
    child->quoteState = quoteState;
    child->emptyParagraph = emptyParagraph;
    child->separateEmptyParagraphs = separateEmptyParagraphs;
    child->readDiagrams = readDiagrams;
    child->textList = textList;
    child->out = out;
    child->partsRead = partsRead;
    child->m_diagramDepth = m_diagramDepth + 1;
    child->loadRelationship(diagramTarget);
    child->parseDocument();
}

} // namespace VYR_DrawingML
