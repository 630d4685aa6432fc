// The docx reader: the body written in document order while the main part
// is walked, everything else (objects, notes, headers, footers, comments,
// text boxes, diagrams) afterwards in a fixed order.
#include "docx_internal.h"

#include "OoxOdfUtil.h"
#include "ZtTextNode.h"

#include <cstdio>
#include <cstring>

namespace Vyr_Txdocx {

using namespace OoxCommon;
using OoxOdfUtil::writeText;
using ZtCommonNS::ZtName;
using ZtCommonNS::ZtValue;

namespace {

ZtName nameOf(OXNameEnum id)
{
    return static_cast<ZtName>(OXName(id));
}

// The text of an attribute; empty when it is absent.
UnicodeString attributeText(OoxElement* e, OXNameEnum ns, OXNameEnum local)
{
    // An absent attribute and an empty one look the same to the caller; skipUnreferenced has to
    // tell them apart and so asks for the value itself.
    ZtValue v = e->getAttributeNS(ns, nameOf(local));
    return v.isNull() ? UnicodeString() : v.toString();
}

} // namespace

// WordprocessingML and DrawingML text and paragraphs share the same two handlers, and a break is
// handled like a paragraph. objHandler and fallbackHandler do nothing themselves, so the walk goes
// on into the children of their elements. OOX_HANDLER_END closes the list and has to stay last.
const OOX_HANDLERENTRY WordprocessingML::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_WML, OX_t, WordprocessingML::textHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_tab, WordprocessingML::tabHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_noBreakHyphen, WordprocessingML::specTextHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_softHyphen, WordprocessingML::specTextHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_delText, WordprocessingML::delTextHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_p, WordprocessingML::paraHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_br, WordprocessingML::paraHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_instrText, WordprocessingML::instrTextHandler),
    OOX_HANDLER_ROW(OXNS_VML, OX_textpath, WordprocessingML::textpathHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_headerReference, WordprocessingML::headerHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_footerReference, WordprocessingML::footerHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_fldChar, WordprocessingML::fldCharHandler),
    OOX_HANDLER_ROW(OXNS_VML_OFFICE, OX_OLEObject, WordprocessingML::oleObjHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_object, WordprocessingML::objHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_pict, WordprocessingML::pictHandler),
    OOX_HANDLER_ROW(OXNS_DML_DIAGRAM, OX_relIds, WordprocessingML::diagramHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_footnoteReference, WordprocessingML::footnoteReferenceHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_endnoteReference, WordprocessingML::endnoteReferenceHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_commentReference, WordprocessingML::commentReferenceHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_footnote, WordprocessingML::footnoteHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_endnote, WordprocessingML::endnoteHandler),
    OOX_HANDLER_ROW(OXNS_WML, OX_comment, WordprocessingML::commentHandler),
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_t, WordprocessingML::textHandler),
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_p, WordprocessingML::paraHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice, WordprocessingML::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback, WordprocessingML::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP WordprocessingML::handlerMap = {&OoxDocument::handlerMap,
                                                     WordprocessingML::handlerEntries};

// The handlers read nothing of a part but their own elements and the
// parent of a tab: the parts are read as sparse trees, without the many
// property elements of every paragraph and run.
WordprocessingML::WordprocessingML() : inPicture(0), objectCount(0), inEqField(0)
{
    setSparseTree(true);
    setTakesEmptyElements(true);
}

WordprocessingML::WordprocessingML(WordprocessingML* parent)
    : OoxUtil::OoxUtilDoc(parent), inPicture(0), objectCount(0), inEqField(0)
{
    setSparseTree(true);
    setTakesEmptyElements(true);
    // The init() of this class is not called here: the keyword set comes from the parent through
    // copyFromParent. The base functions are named in full because a plain copyFromParent means
    // this class's own, which hides the base's.
    OoxUtil::OoxUtilDoc::init(parent->out);
    OoxUtil::OoxUtilDoc::copyFromParent(parent);
    copyFromParent(parent);
}

// Removes the object files still listed, which are those outputOLEText has not taken over, for
// example because an exception ended the reading first.
WordprocessingML::~WordprocessingML()
{
    for (const ZtCommonNS::ZtCStr& f : objectFiles) {
        std::string name;
        f.toUTF8String(name);
        OoxOdfUtil::myRemoveFile(name.c_str());
    }
}

// Local names are compared whatever their namespace, exactly as tabHandler does; the two tests
// have to change together.
bool WordprocessingML::keepsWithoutHandler(OXName, OXName local,
                                           const ZtCommonNS::ZtNode* parent) const
{
    // The tab handler tells a tab stop by its parent's name: an element of
    // that name keeps its place, and so does each element directly inside
    // one, for a tab below it to find its own parent.
    return local == OXName(OX_tabs) ||
           (parent && OXName(parent->getLocalName()) == OXName(OX_tabs));
}

bool WordprocessingML::takesAsEvent(OOX_HANDLER handler) const
{
    // Empty paragraph and run marks need no node: these handlers read
    // their element's names and attributes, its (absent) text and at most
    // its parent's name.
    static const OOX_HANDLER kEvents[] = {
        static_cast<OOX_HANDLER>(&WordprocessingML::paraHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::tabHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::textHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::delTextHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::specTextHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::fldCharHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::footnoteReferenceHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::endnoteReferenceHandler),
        static_cast<OOX_HANDLER>(&WordprocessingML::commentReferenceHandler),
    };
    // The handler is compared, not the element, so one entry covers every element mapped to it:
    // paraHandler stands for paragraphs and breaks alike.
    for (OOX_HANDLER h : kEvents) {
        if (h == handler)
            return true;
    }
    return false;
}

// The reference sets are left out; readSubPart hands over those the part needs. objectCount starts
// from the parent's number, and readSubPart brings the new one back.
void WordprocessingML::copyFromParent(WordprocessingML* parent)
{
    if (!parent)
        return;
    fieldKeywords = parent->fieldKeywords;
    inPicture = parent->inPicture;
    objectCount = parent->objectCount;
}

void WordprocessingML::setOption(TEXTINFO_V5& ti, int)
{
    option = ti.Option;
    option1 = ti.Option1;
}

void WordprocessingML::parse()
{
    parseDocument();
}

void WordprocessingML::outputText()
{
    put_SubText();
}

// Text inside a picture is kept in pictureTexts until outputTextStream writes it; other text goes
// straight to the sink, and without a sink it is dropped. The line-feed test comes first because
// kept texts are later written as they are and would miss their marks.
void WordprocessingML::outputText(const UnicodeString& text)
{
    if ((option & 0x4000000) && text.indexOf(u'\n') >= 0) {
        outputMarkedText(text);
        return;
    }
    if (inPicture) {
        pictureTexts.push_back(text);
        return;
    }
    if (out)
        writeText(*out, text);
}

void WordprocessingML::outputMarkedText(const UnicodeString& text)
{
    // A line feed inside a text item: the sink writes the pair as a NUL and
    // the line end.
    UnicodeString marked;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (text.charAt(i) == u'\n')
            marked.append(static_cast<UChar>(0));
        marked.append(text.charAt(i));
    }
    // The choice between picture list and sink is repeated here: handing the marked text back to
    // outputText would find the line feed again and never end.
    if (inPicture) {
        pictureTexts.push_back(marked);
        return;
    }
    if (out)
        writeText(*out, marked);
}

// ---- body handlers ----------------------------------------------------------------------

void WordprocessingML::outputInnerText(const OoxElement* e)
{
    // Piece by piece: a text of hundreds of megabytes of white space is
    // kept packed by the parser and never built whole here.
    try {
        ZtCommonNS::ZtTextNode::forEachInnerTextPiece(
            e, [this](const UnicodeString& piece) { outputText(piece); });
    } catch (const ZtCommonNS::ZtError&) {
        // The pieces before the error are already out, so the base class is told before the error
        // goes on.
        wroteBeforeBreak(e);
        throw;
    }
}

void WordprocessingML::textHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    outputInnerText(e);
    // The inner text has covered everything below the element, so the walk moves on past it.
    setNextElement(e, true);
}

void WordprocessingML::tabHandler(OoxElement* e, bool end)
{
    if (!end)
        return;
    // A tab stop of the paragraph properties is no character.
    ZtCommonNS::ZtNode* parent = e->getParentNode();
    if (parent && OXName(parent->getLocalName()) == OXName(OX_tabs))
        return;
    outputText(UnicodeString(u"\t"));
    // A tab ends the equation state, as a paragraph end does: while the flag is set,
    // fldCharHandler evaluates no instruction.
    inEqField = 0;
}

void WordprocessingML::specTextHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    outputText(UnicodeString(u"-"));
    setNextElement(e, true);
}

// Deleted text is written in its place like any other unless Option1 has 0x2000.
void WordprocessingML::delTextHandler(OoxElement* e, bool end)
{
    if (end || (option1 & 0x2000))
        return;
    outputInnerText(e);
    setNextElement(e, true);
}

// Written on the end call, so that the line end follows the paragraph's text. With option
// 0x4000000 outputText marks it like any other line feed.
void WordprocessingML::paraHandler(OoxElement*, bool end)
{
    if (!end)
        return;
    // One text for every paragraph: a part of empty paragraphs comes here
    // millions of times.
    static const UnicodeString lineEnd(true, u"\n", 1);
    outputText(lineEnd);
    inEqField = 0;
}

// The relationship id is resolved at once, but the part is read only in put_SubText, after the
// body. A part named by several sections is listed several times, and put_SubText writes the first
// only.
void WordprocessingML::headerHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    UnicodeString id = attributeText(e, OXNS_RELATIONSHIPS, OX_id);
    if (!id.isEmpty())
        headerParts.push_back(ZtCommonNS::ZtCStr(getRelationshipFromId(id)));
}

void WordprocessingML::footerHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    UnicodeString id = attributeText(e, OXNS_RELATIONSHIPS, OX_id);
    if (!id.isEmpty())
        footerParts.push_back(ZtCommonNS::ZtCStr(getRelationshipFromId(id)));
}

void WordprocessingML::footnoteReferenceHandler(OoxElement* e, bool end)
{
    // The end call yields an empty id and adds nothing. The ids gathered during the walk of the
    // body select the notes put_SubText reads later; a repeated reference counts once.
    UnicodeString id = end ? UnicodeString() : attributeText(e, OXNS_WML, OX_id);
    if (!id.isEmpty())
        footnoteRefs.insert(id);
}

void WordprocessingML::endnoteReferenceHandler(OoxElement* e, bool end)
{
    UnicodeString id = end ? UnicodeString() : attributeText(e, OXNS_WML, OX_id);
    if (!id.isEmpty())
        endnoteRefs.insert(id);
}

void WordprocessingML::commentReferenceHandler(OoxElement* e, bool end)
{
    UnicodeString id = end ? UnicodeString() : attributeText(e, OXNS_WML, OX_id);
    if (!id.isEmpty())
        commentRefs.insert(id);
}

// Passes over a note or comment whose id is not in refs; one without an id is kept. Word stores
// its separator notes in the same part under ids the body does not name: with refs holding "2",
// notes "-1" and "0" are skipped and "2" is read. Ids are compared as text.
void WordprocessingML::skipUnreferenced(OoxElement* e, const std::set<UnicodeString>& refs)
{
    ZtValue id = e->getAttributeNS(OXNS_WML, nameOf(OX_id));
    if (!id.isNull() && !refs.count(id.toString()))
        setNextElement(e, true);
}

const std::set<UnicodeString>* WordprocessingML::referencesOf(OOX_HANDLER handler) const
{
    if (handler == static_cast<OOX_HANDLER>(&WordprocessingML::footnoteHandler))
        return &footnoteRefs;
    if (handler == static_cast<OOX_HANDLER>(&WordprocessingML::endnoteHandler))
        return &endnoteRefs;
    if (handler == static_cast<OOX_HANDLER>(&WordprocessingML::commentHandler))
        return &commentRefs;
    return nullptr;
}

bool WordprocessingML::passedOverAfterBreak(
    ZtName namespaceUri, ZtName localName,
    const std::function<UnicodeString(ZtName, ZtName)>& attribute)
{
    // As skipUnreferenced decides when the walk meets the element.
    const std::set<UnicodeString>* refs = referencesOf(handlerOf(namespaceUri, localName));
    if (!refs)
        return false;
    const UnicodeString id =
        attribute(static_cast<ZtName>(getStrictNS(OXName(OXNS_WML))), nameOf(OX_id));
    // A bogus string stands for an absent attribute, as isNull does in skipUnreferenced, so an
    // element without an id is not passed over. Both places have to give the same answer.
    return !id.isBogus() && !refs->count(id);
}

void WordprocessingML::footnoteHandler(OoxElement* e, bool end)
{
    if (!end)
        skipUnreferenced(e, footnoteRefs);
}

void WordprocessingML::endnoteHandler(OoxElement* e, bool end)
{
    if (!end)
        skipUnreferenced(e, endnoteRefs);
}

void WordprocessingML::commentHandler(OoxElement* e, bool end)
{
    if (!end)
        skipUnreferenced(e, commentRefs);
}

// A Choice is skipped and the Fallback walked, since the two are alternative forms of one content
// and would otherwise be written twice. A Choice with no Fallback beside it adds nothing.
void WordprocessingML::choiceHandler(OoxElement* e, bool end)
{
    if (!end)
        setNextElement(e, true);
}

void WordprocessingML::fallbackHandler(OoxElement*, bool) {}

// ---- pictures, WordArt, objects and diagrams ------------------------------------------

void WordprocessingML::pictHandler(OoxElement*, bool end)
{
    // All that outputText gets between the two calls, paragraph ends included, goes to
    // pictureTexts.
    inPicture = end ? 0 : 1;
}

void WordprocessingML::textpathHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    // The text of WordArt sits in this attribute, which has no namespace, and not in the element's
    // content.
    ZtValue s = e->getAttribute(nameOf(OX_string));
    outputText(s.isNull() ? UnicodeString() : s.toString());
    setNextElement(e, true);
}

void WordprocessingML::objHandler(OoxElement*, bool) {}

void WordprocessingML::diagramHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    UnicodeString id = attributeText(e, OXNS_RELATIONSHIPS, OX_dm);
    if (!id.isEmpty())
        diagramParts.push_back(ZtCommonNS::ZtCStr(getRelationshipFromId(id)));
}

void WordprocessingML::oleObjHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    // Done before the options are looked at, so the walk passes the object on each early return
    // below.
    setNextElement(e, true);
    // QF_OPT_EMBED wins over QF_OPT_REFUSE_EMBED, which is tested only without it. With neither
    // set the object is passed over silently.
    if (!(option & QF_OPT_EMBED)) {
        if (option & QF_OPT_REFUSE_EMBED)
            throw OoxOdfUtil::OoxOdfError(QF_ERR_EMBED_REFUSED);
        return;
    }
    ZtValue id = e->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
    if (id.isNull() || !out)
        return;
    const UnicodeString target = getRelationshipFromId(id.toString());
    // objectFiles collects the files whose text outputOLEText writes once the part's own text is
    // done.
    int r = OoxOdfUtil::getOleText(this, docName, target, &textInfo, objectCount, *out, fen,
                                   errCallback, option, option1, "docx", true, &objectFiles);
    if (r != 0)
        OoxOdfUtil::objectFailed(r, *this, target, "docx", status);
}

// ---- output after the body ------------------------------------------------------------

void WordprocessingML::outputOLEText(OoxOdfUtil::withConvertStream& to)
{
    // The list is emptied before anything is written, so a second call writes nothing and the
    // destructor finds none of these entries.
    std::vector<ZtCommonNS::ZtCStr> files;
    files.swap(objectFiles);
    for (const ZtCommonNS::ZtCStr& f : files) {
        std::string name;
        f.toUTF8String(name);
        OoxOdfUtil::outputOleText(to, name.c_str(), option);
    }
}

void WordprocessingML::outputTextStream(OoxOdfUtil::withConvertStream& to)
{
    // Goes to writeText directly: outputText has already marked the line feeds of these texts.
    for (const UnicodeString& t : pictureTexts)
        writeText(to, t);
    if (!pictureTexts.empty())
        log.print("Get TextBox Text completed\r\n");
}

// Reads one part with a reader of its own that writes to the same sink. Relationships are loaded
// before parsing because handlers resolve ids during the walk. The reader's outputText() without
// arguments is not called, so headers, notes or diagrams that the part itself names are not
// followed. An empty part name parses nothing.
void WordprocessingML::readSubPart(const UnicodeString& part,
                                   const std::set<UnicodeString>* footnotes,
                                   const std::set<UnicodeString>* endnotes,
                                   const std::set<UnicodeString>* comments)
{
    ZtCommonNS::ZtPtr<WordprocessingML> sub(new WordprocessingML(this));
    if (footnotes)
        sub->footnoteRefs = *footnotes;
    if (endnotes)
        sub->endnoteRefs = *endnotes;
    if (comments)
        sub->commentRefs = *comments;
    if (!part.isEmpty()) {
        sub->loadRelationship(part);
        sub->parseDocument();
    }
    // Carried back so that the objects of the next part go on counting from here.
    objectCount = sub->objectCount;
    // What the part holds besides its paragraphs follows its text: the
    // texts of its embedded objects, then those of its pictures and text
    // boxes.
    if (out) {
        sub->outputOLEText(*out);
        sub->outputTextStream(*out);
    }
}

// Needs the body walked to its end, since the part lists and reference sets are filled there. The
// output order is fixed: objects, footnotes, headers, footers, comments, endnotes, picture texts,
// diagrams. One partsRead serves all the lists, so a part reached by two ways is written at the
// first.
void WordprocessingML::put_SubText()
{
    if (!out)
        return;
    outputOLEText(*out);
    // The body is written: a header or note reference naming its part
    // reads nothing.
    partsRead.first(getPartEntry());

    const UnicodeString footnotes = getRelationshipFromName(UnicodeString(u"footnotes"));
    // The part is read even when the body holds no reference; each note with an id is then passed
    // over.
    if (!footnotes.isEmpty() && partsRead.first(*this, footnotes))
        readSubPart(footnotes, &footnoteRefs, nullptr, nullptr);
    if (!footnoteRefs.empty())
        log.print("Get FootNote Text completed\r\n");

    if (!(option & 0x80000)) {
        // Sections may share a header or footer: each part is written
        // once, where it is first named, with its tags.
        const bool tags = (option & 0x40000) != 0;
        for (const ZtCommonNS::ZtCStr& part : headerParts) {
            // Tested before the tag is written, so a repeated part leaves no empty pair of tags.
            if (!partsRead.first(*this, part))
                continue;
            // A header of one paragraph "Top" comes out as "<Header:Top", a line end, ">" and a
            // line end. Objects and picture texts of the part fall inside the tags.
            if (tags)
                writeText(*out, UnicodeString(u"<Header:"));
            readSubPart(part, nullptr, nullptr, nullptr);
            if (tags)
                writeText(*out, UnicodeString(u">\n"));
        }
        if (!headerParts.empty())
            log.print("Get Header Text completed\r\n");
        for (const ZtCommonNS::ZtCStr& part : footerParts) {
            if (!partsRead.first(*this, part))
                continue;
            if (tags)
                writeText(*out, UnicodeString(u"<Footer:"));
            readSubPart(part, nullptr, nullptr, nullptr);
            if (tags)
                writeText(*out, UnicodeString(u">\n"));
        }
        if (!footerParts.empty())
            log.print("Get Footer Text completed\r\n");
    }

    const UnicodeString comments = getRelationshipFromName(UnicodeString(u"comments"));
    if (!comments.isEmpty() && partsRead.first(*this, comments))
        readSubPart(comments, nullptr, nullptr, &commentRefs);

    const UnicodeString endnotes = getRelationshipFromName(UnicodeString(u"endnotes"));
    if (!endnotes.isEmpty() && partsRead.first(*this, endnotes))
        readSubPart(endnotes, nullptr, &endnoteRefs, nullptr);
    if (!endnoteRefs.empty())
        log.print("Get EndNote Text completed\r\n");

    // The picture texts of the body wait until here, while those of a header or note part follow
    // that part's own text.
    outputTextStream(*out);

    for (const ZtCommonNS::ZtCStr& part : diagramParts) {
        if (partsRead.first(*this, part))
            readSubPart(part, nullptr, nullptr, nullptr);
    }
    if (!diagramParts.empty())
        log.print("Get Diagram Text completed\r\n");
}

// ---- driver ---------------------------------------------------------------------------

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password)
{
    ZtCommonNS::ZtPtr<WordprocessingML> doc(new WordprocessingML());
    // Fills the keyword set and has to run before any part is read: the sub-part readers copy this
    // set and build none of their own.
    doc->init();
    return doc->getTextContent("dcx", "vyr_txdocx", inPath, inStream, outPath, pOutStream, fpText,
                               ti, page, fen, cb, password);
}

} // namespace Vyr_Txdocx
