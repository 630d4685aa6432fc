// The pptx reader: slides, notes and comments are read while the
// presentation part is walked; everything is written afterwards, masters'
// headers and footers first, then the master bodies, then slide by slide,
// then all notes, then all comments. A part is read once, at its first
// reference; its reader goes as soon as its texts are taken.
#include "pptx_internal.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace Vyr_Txpptx {

using namespace OoxCommon;
using OoxOdfUtil::OoxOdfError;
using ZtCommonNS::ZtName;
using ZtCommonNS::ZtValue;

namespace {

// Turns a name id into the ZtName that attribute lookups take, by way of OXName, so that callers
// can pass the enum value itself.
ZtName nameOf(OXNameEnum id)
{
    return static_cast<ZtName>(OXName(id));
}

// Resolves the r:id of e against the relationships of doc, so doc has to be the reader of the part
// that holds e. The result is empty when the attribute is missing. Callers differ on that: the OLE
// handler skips the object, while a part reader given an empty name throws in parse().
UnicodeString relationshipTarget(OoxDocument* doc, OoxElement* e)
{
    ZtValue id = e->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
    return id.isNull() ? UnicodeString() : doc->getRelationshipFromId(id.toString());
}

} // namespace

// ---- slide reader ---------------------------------------------------------------------

const OOX_HANDLERENTRY vyr_txpptxSlide::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_p, VYR_DrawingML::OoxDrawingML::DrawingMLParaHandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_sp, vyr_txpptxSlide::slideSPhandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_ph, vyr_txpptxSlide::slidePHhandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_text, vyr_txpptxSlide::slideTextHandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_oleObj, vyr_txpptxSlide::slidePresentationOLEHandler),
    OOX_HANDLER_ROW(OXNS_DML_DIAGRAM, OX_relIds, VYR_DrawingML::OoxDrawingML::diagramHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice,
                    VYR_DrawingML::OoxDrawingML::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback,
                    VYR_DrawingML::OoxDrawingML::fallbackHandler),
    OOX_HANDLER_END};
// The map is linked to OoxDocument's and not to OoxDrawingML's, which is why the drawing handlers
// a slide needs (paragraph, diagram, choice, fallback) have rows of their own above.
const OOX_HANDLERMAP vyr_txpptxSlide::handlerMap = {&OoxDocument::handlerMap,
                                                    vyr_txpptxSlide::handlerEntries};

// keep decides what becomes of title and body placeholders: readPart() is given 1 for slides,
// notes and comments and 0 for masters. The options are copies, taken from the presentation when
// the reader is made.
vyr_txpptxSlide::vyr_txpptxSlide(OoxDocument* parent, const UnicodeString& part, unsigned opt,
                                 unsigned opt1, int keep)
    : VYR_DrawingML::OoxDrawingML(parent), partName(part), option(opt), option1(opt1),
      keepTitleBody(keep)
{
    // The handlers read their own elements (attributes, the text below
    // them) and what the paragraph walk keeps: the parts are read without
    // the names, geometry and properties of every shape, paragraph and run.
    setSparseTree(true);
    // No collector is chosen before parse() points textList at the body, and there is no output
    // stream: a reader just collects, and PptxDocument writes the texts later.
    textList = nullptr;
    out = nullptr;
}

ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement>
vyr_txpptxSlide::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    // readPart() adds this count to the document's slideElementsBuilt once the part is parsed.
    ++elementsBuilt;
    return OoxDocument::createElementNS(namespaceUri, prefix, localName);
}

// Reads the whole part into the three collectors. The relationships must be loaded before the
// walk, because handlers resolve r:id values during it, and the notes and comments names are
// looked up in them afterwards.
void vyr_txpptxSlide::parse()
{
    if (partName.isEmpty())
        throw OoxOdfError(QF_ERR_OPEN_INPUT); // an entry whose part is not named
    paraBreak = true;
    textList = &bodyText.items;
    setAutoRemove(true);
    loadRelationship(partName);
    parseDocument();
}

// Needs the relationships that parse() loads, so call it after parse(). The caller takes an empty
// result as a slide without notes.
UnicodeString vyr_txpptxSlide::getSlideNoteFilename() const
{
    return getRelationshipFromName(UnicodeString(u"notesSlide"));
}

UnicodeString vyr_txpptxSlide::getCommentFilename() const
{
    return getRelationshipFromName(UnicodeString(u"comments"));
}

// Works at the end of a shape and undoes what its placeholder chose. Without this, a plain shape
// after a footer shape would have its text collected as footer text, since it has no ph element to
// set the list again.
void vyr_txpptxSlide::slideSPhandler(OoxElement*, bool end)
{
    if (!end)
        return;
    textList = &bodyText.items;
    paraBreak = true;
}

// Picks the collector for the current shape. The ph element stands in the shape's properties,
// ahead of its text body, so the choice is made before the first paragraph of the shape arrives.
void vyr_txpptxSlide::slidePHhandler(OoxElement* e, bool end)
{
    if (end)
        return;
    // A placeholder without a type gets an empty phType, matches none of the names below and ends
    // in the last branch, as body text.
    ZtValue t = e->getAttribute(nameOf(OX_type));
    phType = t.isNull() ? UnicodeString() : t.toString();
    paraBreak = true;
    if (phType == UnicodeString(u"ftr")) {
        textList = &footerText.items;
        // With 0x40000 writeCollector() closes the text with ">" and a line end of its own, so the
        // paragraph must not add a break: the result is "<SlideFooter:Footer>" on one line.
        // Headers follow the same rule.
        paraBreak = !(option & 0x40000);
    } else if (phType == UnicodeString(u"hdr")) {
        textList = &headerText.items;
        paraBreak = !(option & 0x40000);
    } else if (phType == UnicodeString(u"sldNum")) {
        // With no list to go to, the paragraphs of a slide number are dropped until the end of the
        // shape restores the body list.
        textList = nullptr;
    } else if (phType == UnicodeString(u"title") || phType == UnicodeString(u"body")) {
        // Masters come with 0 here, so their title and body placeholders are left out while their
        // other shapes still reach bodyText.
        textList = keepTitleBody == 1 ? &bodyText.items : nullptr;
    } else {
        textList = &bodyText.items;
    }
}

// Takes the text of a PML text element, as comments parts have it, in one piece and not through
// the paragraph handler. In a comments part no placeholder sets phType, so the text goes to
// bodyText.
void vyr_txpptxSlide::slideTextHandler(OoxElement* e, bool end)
{
    if (end) {
        phType.remove();
        return;
    }
    if (phType == UnicodeString(u"ftr"))
        footerText.push_backText(e, false);
    else if (phType == UnicodeString(u"hdr"))
        headerText.push_backText(e, false);
    else if (phType == UnicodeString(u"sldNum") || phType == UnicodeString(u"title") ||
             phType == UnicodeString(u"body"))
        return;
    else
        bodyText.push_backText(e, false);
}

// Notes just the part name; the object is opened in outputTextSub(), after the body of its slide.
// The id has to be resolved now, because this reader and its relationships are gone by then. An
// object whose id leads to no part is passed over.
void vyr_txpptxSlide::slidePresentationOLEHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    const UnicodeString part = relationshipTarget(this, e);
    if (!part.isEmpty())
        oleParts.push_back(part);
}

// Moves the collectors out of the reader, so this has to be the last use of its texts. Anything
// that inspects or clears oleParts must come before it.
SlideTexts::SlideTexts(vyr_txpptxSlide& reader)
    : bodyText(std::move(reader.bodyText)), headerText(std::move(reader.headerText)),
      footerText(std::move(reader.footerText)), oleParts(std::move(reader.oleParts))
{}

// ---- presentation ---------------------------------------------------------------------

const OOX_HANDLERENTRY PptxDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_PML, OX_sldIdLst, PptxDocument::sldIdLstHandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_handoutMasterIdLst, PptxDocument::handoutMasterIdLstHandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_notesMasterIdLst, PptxDocument::noteMasterIdLstHandler),
    OOX_HANDLER_ROW(OXNS_PML, OX_sldMasterIdLst, PptxDocument::slideMasterIdLstHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice, PptxDocument::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback, PptxDocument::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP PptxDocument::handlerMap = {&OoxDocument::handlerMap,
                                                 PptxDocument::handlerEntries};

PptxDocument::PptxDocument()
{
    Init();
}

// A pageWanted of 0 stands for the whole presentation; slides are otherwise numbered from 1.
// slideCount stays 0 until the slide list is met.
void PptxDocument::Init()
{
    pageWanted = 0;
    slidePos = 0;
    slideCount = 0;
}

// Must run before the parts are read: readPart() hands the options to each reader, and the
// handlers test pageWanted while the presentation part is walked.
void PptxDocument::setOption(TEXTINFO_V5& ti, int page)
{
    option = ti.Option;
    option1 = ti.Option1;
    pageWanted = page;
}

void PptxDocument::choiceHandler(OoxElement* e, bool end)
{
    if (!end)
        setNextElement(e, true);
}

void PptxDocument::fallbackHandler(OoxElement*, bool) {}

// Makes a reader for target, parses it and leaves it in reader for the caller to take texts and
// relationships from. On false the reader is not touched, so callers must not use it then. Errors
// thrown by parse() pass through to the caller.
bool PptxDocument::readPart(OoxDocument* parent, const UnicodeString& target, int keepTitleBody,
                            SlidePtr& reader)
{
    // A part named again (a slide list naming one slide many times) adds
    // nothing: its text is in the output once. A name that resolves to
    // nothing still fails in parse().
    if (!partsRead.first(*this, target))
        return false;
    reader = new vyr_txpptxSlide(parent, target, option, option1, keepTitleBody);
    // Shared so that parts named from inside this one, such as diagram data, are checked against
    // the same record. It must be set before parse(), which is when those references are met.
    reader->partsRead = &partsRead;
    reader->parse();
    slideElementsBuilt += reader->elementsBuilt;
    return true;
}

// Reads the slides in list order, each followed at once by its notes and comments, whose names
// come from the slide's own relationships. The entries are already in the tree when the start of
// the list is handled.
void PptxDocument::sldIdLstHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    // Only the slide entries count: whitespace and comment nodes between
    // them are no slides.
    slideCount = 0;
    // Counted in a pass of its own because the reading loop may stop early: with four entries and
    // page 2 wanted, that loop ends at the third, yet the count must be 4.
    for (ZtCommonNS::ZtNode* n = e->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->isA(OoxElement::TYPE_ID) && OXName(n->getLocalName()) == OXName(OX_sldId))
            ++slideCount;
    }
    slidePos = 0;
    for (ZtCommonNS::ZtNode* n = e->getFirstChild(); n; n = n->getNextSibling()) {
        if (!n->isA(OoxElement::TYPE_ID) || OXName(n->getLocalName()) != OXName(OX_sldId))
            continue;
        // Every entry keeps its number, a repeated one too, so that page N
        // is the N-th entry as the count says.
        const int32_t pos = slidePos++;
        if (pageWanted != 0) {
            // With pageWanted 3, positions 0 and 1 are skipped unread, position 2 is read and
            // position 3 ends the loop. Skipped entries do not enter partsRead, so page 3 is read
            // even if it repeats the part of page 1.
            if (pos + 1 < pageWanted)
                continue;
            if (pos + 1 > pageWanted)
                break;
        }
        OoxElement* id = static_cast<OoxElement*>(n);
        SlidePtr slide;
        // A repeated slide adds no entry to slides, so the output has no page marker for it
        // either.
        if (!readPart(this, relationshipTarget(this, id), 1, slide))
            continue;
        // Concerns slides that hold objects. Unless embedding is asked for, the refuse option ends
        // the whole conversion with an error; without that option the names are cleared, so that
        // outputTextSub() finds nothing to open.
        if (!slide->oleParts.empty() && !(option & QF_OPT_EMBED)) {
            if (option & QF_OPT_REFUSE_EMBED)
                throw OoxOdfError(QF_ERR_EMBED_REFUSED);
            slide->oleParts.clear();
        }
        SlidePtr reader;
        const UnicodeString notes = slide->getSlideNoteFilename();
        // The slide is passed as parent, and notes shared by several slides are kept at the first
        // slide that names them.
        if (!notes.isEmpty() && readPart(slide.get(), notes, 1, reader))
            notesSlides.emplace_back(*reader);
        const UnicodeString comments = slide->getCommentFilename();
        if (!comments.isEmpty() && readPart(slide.get(), comments, 1, reader))
            slideComments.emplace_back(*reader);
        // The slide's texts move into the list here, after its objects were checked and its notes
        // and comments were read.
        slides.emplace_back(*slide);
    }
}

// Shared by the three master lists; the caller chooses the vector. Masters belong to the whole
// presentation, so a call for a single page skips them. The 0 given to readPart() drops their
// title and body placeholders.
void PptxDocument::MasterIdLst(OoxElement* e, bool end, std::vector<SlideTexts>& list)
{
    if (end || pageWanted != 0)
        return;
    setNextElement(e, true);
    for (ZtCommonNS::ZtNode* n = e->getFirstChild(); n; n = n->getNextSibling()) {
        if (!n->isA(OoxElement::TYPE_ID))
            continue;
        // Any of the three entry names is accepted in any of the lists; other elements are passed
        // over.
        const OXName local(n->getLocalName());
        if (local != OXName(OX_sldMasterId) && local != OXName(OX_notesMasterId) &&
            local != OXName(OX_handoutMasterId))
            continue;
        SlidePtr master;
        if (readPart(this, relationshipTarget(this, static_cast<OoxElement*>(n)), 0, master))
            list.emplace_back(*master);
    }
}

void PptxDocument::handoutMasterIdLstHandler(OoxElement* e, bool end)
{
    MasterIdLst(e, end, handoutMasters);
}

void PptxDocument::noteMasterIdLstHandler(OoxElement* e, bool end)
{
    MasterIdLst(e, end, notesMasters);
}

void PptxDocument::slideMasterIdLstHandler(OoxElement* e, bool end)
{
    MasterIdLst(e, end, slideMasters);
}

// ---- output ---------------------------------------------------------------------------

void PptxDocument::outputSpecifyStr(const UnicodeString& s)
{
    if (out)
        OoxOdfUtil::writeText(*out, s);
}

// Writes one header or footer. An empty collector gives nothing at all, not even its markers, and
// before and after are used only with 0x40000.
void PptxDocument::writeCollector(vyr_txpptxText& c, const char16_t* before, const char16_t* after)
{
    if (c.empty() || !out)
        return;
    c.mode = (option & 0x4000000) ? 2 : 1;
    if (option & 0x40000) {
        c.mode = 0;
        c.outputTextStream(*out, UnicodeString(before), UnicodeString(after));
    } else {
        c.outputTextStream(*out);
    }
    out->flush();
}

// Writes everything collected, so it must come after parse(). The order is fixed by the loops
// below and does not depend on where the lists stand in the presentation part.
void PptxDocument::outputTextSub()
{
    if (!out)
        return;
    // 0x80000 leaves out the headers and footers of masters and notes; those of the slides are
    // written further down regardless. Notes headers and footers come here, ahead of all slides
    // and apart from the notes bodies.
    if (!(option & 0x80000)) {
        struct {
            std::vector<SlideTexts>* list;
            bool header;
            const char16_t* marker;
        } const rows[] = {
            {&slideMasters, true, u"<SlideMasterHeader:"},
            {&slideMasters, false, u"<SlideMasterFooter:"},
            {&notesMasters, true, u"<NotesMasterHeader:"},
            {&notesMasters, false, u"<NotesMasterFooter:"},
            {&handoutMasters, true, u"<HandoutMasterHeader:"},
            {&handoutMasters, false, u"<HandoutMasterFooter:"},
            {&notesSlides, true, u"<NotesHeader:"},
            {&notesSlides, false, u"<NotesFooter:"},
        };
        for (const auto& row : rows) {
            for (SlideTexts& s : *row.list)
                writeCollector(row.header ? s.headerText : s.footerText, row.marker, u">\n");
        }
    }
    const int32_t mode = (option & 0x4000000) ? 2 : 1;
    // Slide masters are the one kind of master whose body is written; notes and handout masters
    // give their headers and footers alone.
    for (SlideTexts& s : slideMasters) {
        if (s.bodyText.empty())
            continue;
        s.bodyText.mode = mode;
        s.bodyText.outputTextStream(*out);
        out->flush();
    }
    // Declared outside the loop, so the count is one for the whole document and does not start
    // again with each slide.
    int objectCount = 0;
    for (SlideTexts& s : slides) {
        writeCollector(s.headerText, u"<SlideHeader:", u">\n");
        if (!s.bodyText.empty()) {
            s.bodyText.mode = mode;
            // 0x2 puts the body between slide tags. A slide with an empty body gets no tags,
            // though with 0x40000 it still gets its page marker.
            if (option & 0x2)
                s.bodyText.outputTextStream(*out, UnicodeString(u"<slide>\n"),
                                            UnicodeString(u"</slide>\n"));
            else
                s.bodyText.outputTextStream(*out);
            out->flush();
        }
        // Objects stand between the body and the footer of their slide. The list is empty here
        // unless QF_OPT_EMBED was set; a nonzero result goes to objectFailed() together with the
        // part's name.
        for (const UnicodeString& part : s.oleParts) {
            const int r =
                OoxOdfUtil::getOleText(this, docName, part, &textInfo, objectCount, *out, fen,
                                       errCallback, option, option1, "pptx", false, nullptr);
            if (r != 0)
                OoxOdfUtil::objectFailed(r, *this, part, "pptx", status);
        }
        writeCollector(s.footerText, u"<SlideFooter:", u">\n");
        if (option & 0x40000)
            outputSpecifyStr(UnicodeString(u"<page>\n"));
    }
    for (SlideTexts& s : notesSlides) {
        if (s.bodyText.empty())
            continue;
        s.bodyText.mode = mode;
        if (option & 0x2)
            s.bodyText.outputTextStream(*out, UnicodeString(u"<note>\n"),
                                        UnicodeString(u"</note>\n"));
        else
            s.bodyText.outputTextStream(*out);
        out->flush();
    }
    // Comments end the output and get no tags, whatever 0x2 says for slides and notes.
    for (SlideTexts& s : slideComments) {
        s.bodyText.mode = mode;
        s.bodyText.outputTextStream(*out);
    }
}

// ---- driver ---------------------------------------------------------------------------

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password)
{
    // A new document for each call: its lists and partsRead start empty, so a call for one page
    // does not know what an earlier call read.
    ZtCommonNS::ZtPtr<PptxDocument> doc(new PptxDocument());
    return doc->getTextContent("ptx", "vyr_txpptx", inPath, inStream, outPath, pOutStream, fpText,
                               ti, page, fen, cb, password);
}

} // namespace Vyr_Txpptx
