// The vsdx reader: the drawing's header and footer from the document part,
// the masters, pages and comments through their list parts, every shape
// of every page and master as a record; then the pages are written one by
// one, background pages after the foreground ones that follow them.
#include "vsdx_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace Vyr_Txvsdx {

using namespace OoxCommon;
using OoxOdfUtil::OoxOdfError;
using OoxOdfUtil::writeText;
using ZtCommonNS::ZtName;
using ZtCommonNS::ZtNode;
using ZtCommonNS::ZtValue;

namespace {

// Groups nest at most this deep; deeper shapes are left out.
constexpr int kMaxDepth = 64;

// VsdxDocument::parse appends a short list name to this, so "masters" completes the relationship
// type that finds the masters list.
const UnicodeString kRelBase(u"http://schemas.microsoft.com/visio/2010/relationships/");

ZtName nameOf(OXNameEnum id)
{
    return static_cast<ZtName>(OXName(id));
}

// A missing attribute and one with an empty value both come back as an empty string, so callers
// test isEmpty and cannot tell the two apart.
UnicodeString attr(OoxElement* e, const char16_t* name)
{
    ZtValue v = e->getAttribute(ZtName(UnicodeString(name)));
    return v.isNull() ? UnicodeString() : v.toString();
}

// Leading digits count, the rest is ignored; no digits give 0.
int32_t toInt(const UnicodeString& text)
{
    std::string s;
    text.toUTF8String(s);
    // atoi also takes a sign and leading blanks: "12abc" gives 12, "-3" gives -3.
    return static_cast<int32_t>(std::atoi(s.c_str()));
}

// The type test comes first, so getLocalName is asked of elements only and not of text between
// them. Only local names are compared here; the namespace plays no part, unlike in the handler
// tables.
bool isNamed(ZtNode* n, OXNameEnum local)
{
    return n->isA(OoxElement::TYPE_ID) && OXName(n->getLocalName()) == OXName(local);
}

// The id is resolved through the relationships of doc, so doc must be the reader of the part that
// holds rel. A missing id gives an empty target, which callers skip.
UnicodeString relTarget(OoxDocument* doc, OoxElement* rel)
{
    ZtValue id = rel->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
    return id.isNull() ? UnicodeString() : doc->getRelationshipFromId(id.toString());
}

// Ends the text with a line break. Shape text goes through writeText directly instead and gets no
// break of its own.
void line(std::ostream& out, const UnicodeString& text)
{
    writeText(out, text);
    writeText(out, UnicodeString(u'\n'));
}

} // namespace

// ---- page and master reader ------------------------------------------------------------

const OOX_HANDLERENTRY vyr_txvsdxPage::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_Shape, vyr_txvsdxPage::ShapeHandler),
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_ForeignData, vyr_txvsdxPage::ForeignDataOLEHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP vyr_txvsdxPage::handlerMap = {&OoxDocument::handlerMap,
                                                   vyr_txvsdxPage::handlerEntries};

vyr_txvsdxPage::vyr_txvsdxPage(OoxDocument* parent, const UnicodeString& part, unsigned opt,
                               unsigned opt1)
    : VYR_DrawingML::OoxDrawingML(parent), partName(part), option(opt), option1(opt1)
{}

void vyr_txvsdxPage::parse()
{
    if (partName.isEmpty())
        throw OoxOdfError(QF_ERR_OPEN_INPUT); // an entry whose part is not named
    if (m_parsed)
        return;
    // Set before the reading starts, so a later call returns at once even if this read ended in an
    // exception.
    m_parsed = true;
    setAutoRemove(true);
    // The relationships come before the content, because collectForeignData resolves Rel ids while
    // the shapes are being read.
    loadRelationship(partName);
    parseDocument();
    // The records are all the page needs from here on; the part's stream
    // and parser go now, not when every page has been read (every page is
    // held to the end, and a parser costs more than a small page's
    // records).
    closePart();
    setParser(nullptr);
}

void vyr_txvsdxPage::ShapeHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    // The shape reads its subtree itself.
    setNextElement(e, true);
    // Only shapes handed over by the parser enter the top-level list. Nested ones are read by the
    // recursion below and are reached through subShapes or shapeMap.
    shapes.push_back(readShape(e, shapeMap, 0));
}

// Reads one shape and, by recursion, its sub-shapes, and returns its index in all. Sub-shapes are
// stored before their parent: in an empty table, a group of two plain shapes gives indexes 0 and 1
// to the shapes and 2 to the group. The record is built in a local and not in all, since the
// recursion grows that vector and would invalidate a reference into it.
size_t vyr_txvsdxPage::readShape(OoxElement* e, std::map<int32_t, size_t>& map, int depth)
{
    ShapeTD s;
    UnicodeString v = attr(e, u"ID");
    if (!v.isEmpty())
        s.id = toInt(v);
    v = attr(e, u"MasterShape");
    if (!v.isEmpty())
        s.masterShape = toInt(v);
    v = attr(e, u"Master");
    if (!v.isEmpty())
        s.master = toInt(v);
    v = attr(e, u"Type");
    // A missing or different Type leaves -1. The output methods test for 1 and 0 only, so such a
    // shape is not written and its sub-shapes are not visited, though lookupShape and masterText
    // can still find it.
    if (v == UnicodeString(u"Group"))
        s.type = 1;
    else if (v == UnicodeString(u"Shape") || v == UnicodeString(u"Foreign"))
        s.type = 0;
    for (ZtNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (!c->isA(OoxElement::TYPE_ID))
            continue;
        OoxElement* child = static_cast<OoxElement*>(c);
        const OXName local(child->getLocalName());
        if (local == OXName(OX_Shapes)) {
            // Top-level shapes have depth 0, so depths 0 to 63 are kept: a group at depth 63 gets
            // no sub-shapes, which also bounds the recursion.
            if (depth + 1 >= kMaxDepth)
                continue;
            for (ZtNode* g = child->getFirstChild(); g; g = g->getNextSibling()) {
                if (isNamed(g, OX_Shape))
                    s.subShapes.push_back(readShape(static_cast<OoxElement*>(g), map, depth + 1));
            }
        } else if (local == OXName(OX_Text)) {
            s.text = child->getInnerText();
            // Set even when the text is empty. An empty Text element counts as the shape's own
            // text and keeps the master's text from being written in its place.
            s.hasText = 1;
        } else if (local == OXName(OX_ForeignData)) {
            // The shape walks its own subtree, so the refusal check and the collecting that
            // ForeignDataOLEHandler does are repeated here.
            checkEmbedding();
            collectForeignData(child);
        } else if (local == OXName(OX_Section)) {
            ReadSection(child, s);
        } else if (local == OXName(OX_Cell)) {
            const UnicodeString n = attr(child, u"N");
            if (n == UnicodeString(u"Comment")) {
                const UnicodeString value = attr(child, u"V");
                if (!value.isEmpty())
                    s.cellComment.push_back(value);
            } else if (n == UnicodeString(u"HideText") &&
                       attr(child, u"V") == UnicodeString(u"1")) {
                // Only the exact value "1" hides the text; a cell with "0" or no value leaves the
                // shape visible.
                s.hideText = 1;
            }
        }
    }
    // Taken after the loop, because the sub-shapes have been appended by then and this is the
    // position the shape itself gets.
    const size_t index = all.size();
    const int32_t key = s.id;
    all.push_back(std::move(s));
    // emplace keeps the first shape stored under an ID. A later duplicate stays in all and is
    // still written, but lookupShape does not find it. As sub-shapes are stored first, a nested
    // shape wins over a group with the same ID.
    map.emplace(key, index);
    return index;
}

// Rows of all named sections go into shape.hyperlink, field rows and link rows alike, and a row
// without a known cell adds an empty record. A filled vector therefore does not mean there is a
// link, and the writers test each string before using it.
void vyr_txvsdxPage::ReadSection(OoxElement* e, ShapeTD& shape)
{
    const UnicodeString section = attr(e, u"N");
    if (section.isEmpty())
        return;
    for (ZtNode* r = e->getFirstChild(); r; r = r->getNextSibling()) {
        if (!isNamed(r, OX_Row))
            continue;
        RowTD row;
        for (ZtNode* c = r->getFirstChild(); c; c = c->getNextSibling()) {
            if (!isNamed(c, OX_Cell))
                continue;
            OoxElement* cell = static_cast<OoxElement*>(c);
            const UnicodeString n = attr(cell, u"N");
            const UnicodeString v = attr(cell, u"V");
            // A field value is kept only if its unit is STR; a Value cell with another unit leaves
            // fieldValue empty, and nothing is written for it.
            if (section == UnicodeString(u"Field") && n == UnicodeString(u"Value") &&
                attr(cell, u"U") == UnicodeString(u"STR"))
                row.fieldValue = v;
            if (n == UnicodeString(u"Description"))
                row.description = v;
            else if (n == UnicodeString(u"Address"))
                row.address = v;
            else if (n == UnicodeString(u"SubAddress"))
                row.subAddress = v;
            else if (n == UnicodeString(u"ExtraInfo"))
                row.extraInfo = v;
        }
        shape.hyperlink.push_back(row);
    }
}

// Throws only if refusal is set and embedding is not. With both options set embedding wins; with
// neither, collectForeignData just returns without listing anything.
void vyr_txvsdxPage::checkEmbedding() const
{
    if (!(option & QF_OPT_EMBED) && (option & QF_OPT_REFUSE_EMBED))
        throw OoxOdfError(QF_ERR_EMBED_REFUSED);
}

// Serves ForeignData elements that the parser hands over itself; those under a shape are handled
// in readShape.
void vyr_txvsdxPage::ForeignDataOLEHandler(OoxElement* e, bool end)
{
    checkEmbedding();
    if (end)
        return;
    setNextElement(e, true);
    collectForeignData(e);
}

void vyr_txvsdxPage::collectForeignData(OoxElement* e)
{
    if (!(option & QF_OPT_EMBED))
        return;
    for (ZtNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (!isNamed(c, OX_Rel))
            continue;
        const UnicodeString target = relTarget(this, static_cast<OoxElement*>(c));
        if (target.isEmpty())
            continue;
        // Keeps a target from being listed twice, so outputText extracts an object once for the
        // page even if several shapes refer to it.
        for (const UnicodeString& known : embeddedParts)
            if (known == target)
                return;
        embeddedParts.push_back(target);
    }
}

const UnicodeString* vyr_txvsdxPage::masterText() const
{
    if (shapeMap.empty())
        return nullptr;
    // The map is ordered by ID, so its first entry is the lowest one: with shapes 7, 5 and 6 this
    // is the text of 5. Nested shapes are in the map too. The result may point to an empty string,
    // so callers test for null and for empty.
    return &all[shapeMap.begin()->second].text;
}

// The pointer goes into all and holds only while no shape is added, which is the case once parse
// is done. A shape without MasterShape asks for -1 and normally gets null.
const ShapeTD* vyr_txvsdxPage::lookupShape(int32_t shapeId) const
{
    auto it = shapeMap.find(shapeId);
    return it == shapeMap.end() ? nullptr : &all[it->second];
}

// ---- page output ----------------------------------------------------------------------

void vyr_txvsdxPage::outputHyperLink(std::ostream& out, const std::vector<RowTD>& rows)
{
    // The order is address, description, extra info, sub-address, one line for each that is
    // filled. Field values are not written here, so a row that holds only a field value adds
    // nothing.
    for (const RowTD& r : rows) {
        for (const UnicodeString* t : {&r.address, &r.description, &r.extraInfo, &r.subAddress})
            if (!t->isEmpty())
                line(out, *t);
    }
}

void vyr_txvsdxPage::outputComment(std::ostream& out, const CommentEntryTD& entry) const
{
    for (const UnicodeString* t : {&entry.text, &entry.date, &entry.editDate})
        if (!t->isEmpty())
            line(out, *t);
}

// Writes the top-level shapes in document order and descends into groups. A group that names a
// master passes that master down to outputShapeGroupText; a group without one passes the whole map
// to outputShapeGroupText2, as groups inside it may name their own. The masters must all have been
// read before this runs.
void vyr_txvsdxPage::OutputPageText(std::ostream& out, const MasterMap& masters) const
{
    for (size_t index : shapes) {
        const ShapeTD& s = all[index];
        if (s.type == 1) {
            // For a top-level group, field values are written only if there is no Text element.
            if (s.hasText == 0)
                for (const RowTD& r : s.hyperlink)
                    if (!r.fieldValue.isEmpty())
                        line(out, r.fieldValue);
            for (const UnicodeString& c : s.cellComment)
                line(out, c);
            if (!s.text.isEmpty())
                writeText(out, s.text);
            if (s.master == -1) {
                outputShapeGroupText2(out, s.subShapes, masters, 0);
            } else {
                auto m = masters.find(s.master);
                // With a Master ID that is not in the map, the group ends here: its own text and
                // comments are already out, and its sub-shapes are left out.
                if (m == masters.end())
                    continue;
                const UnicodeString* t = m->second->masterText();
                if (t && !t->isEmpty() && s.hasText == 0)
                    writeText(out, *t);
                outputShapeGroupText(out, s.subShapes, *m->second, 0);
            }
        } else if (s.type == 0 && s.hideText == 0) {
            // A hidden shape does not get here, so its comments and links are left out with its
            // text; groups are written whatever their HideText cell says. Text precedes the
            // comments here, while a group writes its comments first.
            if (!s.text.isEmpty())
                writeText(out, s.text);
            for (const UnicodeString& c : s.cellComment)
                line(out, c);
            if (s.hasText == 0)
                for (const RowTD& r : s.hyperlink)
                    if (!r.fieldValue.isEmpty())
                        line(out, r.fieldValue);
            // A top-level shape without a Text element borrows the text of its master's lowest-ID
            // shape. If it names master 4, whose shapes are 5 "Start" and 6 "End", "Start" is
            // written.
            if (s.master != -1 && s.hasText == 0) {
                auto m = masters.find(s.master);
                const UnicodeString* t = m == masters.end() ? nullptr : m->second->masterText();
                if (t && !t->isEmpty())
                    writeText(out, *t);
            }
            if (!s.hyperlink.empty())
                outputHyperLink(out, s.hyperlink);
        }
    }
    out.flush();
}

// Writes the sub-shapes of a group whose master is known. A sub-shape without a Text element takes
// the text of the master shape its MasterShape names: MasterShape 6 takes the text of shape 6 in
// that master. Nested groups keep the same master, and a Master attribute of their own is not
// looked at.
void vyr_txvsdxPage::outputShapeGroupText(std::ostream& out, const std::vector<size_t>& list,
                                          const vyr_txvsdxPage& master, int depth) const
{
    // The deepest shapes that readShape keeps, at its depth 63, are met here at depth 62, so this
    // limit cuts nothing that was read.
    if (depth >= kMaxDepth)
        return;
    for (size_t index : list) {
        const ShapeTD& s = all[index];
        const ShapeTD* inMaster = master.lookupShape(s.masterShape);
        if (s.type == 1) {
            // The comparison keeps a field value from appearing twice when the group's text
            // consists of just that value.
            for (const RowTD& r : s.hyperlink)
                if (!r.fieldValue.isEmpty() && r.fieldValue != s.text)
                    line(out, r.fieldValue);
            if (s.hasText == 1) {
                if (!s.text.isEmpty())
                    writeText(out, s.text);
            } else if (inMaster && !inMaster->text.isEmpty()) {
                writeText(out, inMaster->text);
            }
            if (!s.subShapes.empty())
                outputShapeGroupText(out, s.subShapes, master, depth + 1);
        } else if (s.type == 0 && s.hideText == 0) {
            if (s.hasText == 0)
                for (const RowTD& r : s.hyperlink)
                    if (!r.fieldValue.isEmpty() && r.fieldValue != s.text)
                        line(out, r.fieldValue);
            if (s.hasText == 1) {
                if (!s.text.isEmpty())
                    writeText(out, s.text);
                if (!s.hyperlink.empty())
                    outputHyperLink(out, s.hyperlink);
            } else if (inMaster && !inMaster->text.isEmpty() && inMaster->hideText == 0) {
                // Borrowed text also obeys the HideText cell of the master shape it comes from.
                writeText(out, inMaster->text);
            }
        }
    }
}

// Writes the sub-shapes of a group that names no master. Plain shapes here write only what they
// hold themselves; no master text is borrowed until a nested group names a master and
// outputShapeGroupText takes over.
void vyr_txvsdxPage::outputShapeGroupText2(std::ostream& out, const std::vector<size_t>& list,
                                           const MasterMap& masters, int depth) const
{
    if (depth >= kMaxDepth)
        return;
    for (size_t index : list) {
        const ShapeTD& s = all[index];
        if (s.type == 1) {
            // Text or cell comments of its own decide how a nested group is written; only a group
            // with neither is descended into.
            if (!s.text.isEmpty() || !s.cellComment.empty()) {
                writeText(out, s.text);
                for (const UnicodeString& c : s.cellComment)
                    if (c != s.text)
                        line(out, c);
            } else if (s.master == -1) {
                outputShapeGroupText2(out, s.subShapes, masters, depth + 1);
            } else {
                auto m = masters.find(s.master);
                if (m != masters.end())
                    outputShapeGroupText(out, s.subShapes, *m->second, depth + 1);
            }
        } else if (s.type == 0 && s.hideText == 0) {
            if (!s.text.isEmpty())
                writeText(out, s.text);
            for (const UnicodeString& c : s.cellComment)
                if (c != s.text)
                    line(out, c);
            if (!s.hyperlink.empty())
                outputHyperLink(out, s.hyperlink);
        }
    }
}

// ---- list reader ----------------------------------------------------------------------

const OOX_HANDLERENTRY vyr_txvsdxPagesMastersComment::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_Master, vyr_txvsdxPagesMastersComment::MasterPageList),
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_Page, vyr_txvsdxPagesMastersComment::MasterPageList),
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_AuthorList,
                    vyr_txvsdxPagesMastersComment::AuthorListHandle),
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_CommentList,
                    vyr_txvsdxPagesMastersComment::CommentListHandle),
    OOX_HANDLER_END};
const OOX_HANDLERMAP vyr_txvsdxPagesMastersComment::handlerMap = {
    &OoxDocument::handlerMap, vyr_txvsdxPagesMastersComment::handlerEntries};

vyr_txvsdxPagesMastersComment::vyr_txvsdxPagesMastersComment(VsdxDocument* parent,
                                                             const UnicodeString& partName,
                                                             Kind kind)
    : VYR_DrawingML::OoxDrawingML(parent), m_doc(parent), m_partName(partName), m_kind(kind),
      m_count(0)
{}

// Works in two steps: parsing the list part fills the document's masters or pages through the
// handlers, then the loop reads the part behind each entry. Handlers must not touch
// PageEntry::reader, which is null until the second step.
void vyr_txvsdxPagesMastersComment::parse()
{
    if (m_partName.isEmpty())
        throw OoxOdfError(QF_ERR_OPEN_INPUT); // an entry whose part is not named
    setAutoRemove(true);
    loadRelationship(m_partName);
    parseDocument();
    // Authors and comments go straight into the document's maps and name no parts to read.
    if (m_kind == COMMENTS)
        return;
    // A reader is made when its part is read, and lets its parser go when
    // done, so a long list holds one parser at a time.
    for (PageEntry& entry : m_kind == MASTERS ? m_doc->masters : m_doc->pages) {
        // One reader per part for both lists: a page whose part is also a
        // master is read once, yet it is a page of its own list.
        PagePtr& reader = m_doc->partReaders[entry.part];
        if (!reader)
            reader = new vyr_txvsdxPage(m_doc, entry.part, m_doc->option, m_doc->option1);
        // Returns at once for a shared reader that has already read its part.
        reader->parse();
        // Repeated entries get the reader as well: outputText dereferences it without a test, and
        // placeComments matches entries by this pointer.
        entry.reader = reader;
        // The first master with an ID is kept. The map holds plain pointers, which stay valid
        // because partReaders owns the readers.
        if (m_kind == MASTERS)
            m_doc->masterShapes.emplace(entry.id, reader.get());
    }
}

// Serves Master and Page elements alike; the kind of list being read, not the element, decides
// where the entry goes.
void vyr_txvsdxPagesMastersComment::MasterPageList(OoxElement* e, bool end)
{
    if (end || m_kind == COMMENTS)
        return;
    // Stops once enough foreground pages are listed. With page 2 wanted and a list of background
    // B, then F1, F2, F3, the entries kept are B, F1 and F2; sortPage makes them F1, F2, B, and
    // page 2 is F2 just as in a full run. Background pages are not counted, since leading ones
    // move to the end.
    if (m_kind == PAGES && m_doc->pageWanted >= 1 && m_count >= m_doc->pageWanted)
        return;
    const UnicodeString idText = attr(e, u"ID");
    const UnicodeString name = attr(e, u"Name");
    const UnicodeString background = attr(e, u"Background");
    setNextElement(e, true);
    UnicodeString target;
    for (ZtNode* c = e->getFirstChild(); c && target.isEmpty(); c = c->getNextSibling()) {
        if (isNamed(c, OX_Rel))
            target = relTarget(this, static_cast<OoxElement*>(c));
    }
    // An entry without a part is dropped before it is counted, so it takes no page number and the
    // page reader is not given an empty part name.
    if (target.isEmpty())
        return;
    PageEntry entry;
    entry.part = target;
    // insert reports false for a part already seen: parts p1, p2, p1 give false, false, true. The
    // set belongs to this list, so a page sharing a part with a master is not marked.
    entry.repeated = !m_listed.insert(target).second;
    entry.id = toInt(idText);
    if (m_kind == PAGES) {
        entry.name = name;
        // A missing value and "0" both mean a foreground page.
        entry.isBackground = !background.isEmpty() && toInt(background) != 0;
        if (!entry.isBackground)
            ++m_count;
        m_doc->pages.push_back(std::move(entry));
    } else {
        m_doc->masters.push_back(std::move(entry));
    }
}

void vyr_txvsdxPagesMastersComment::AuthorListHandle(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    for (ZtNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (!isNamed(c, OX_AuthorEntry))
            continue;
        OoxElement* a = static_cast<OoxElement*>(c);
        AuthorEntryTD entry;
        entry.name = attr(a, u"Name");
        entry.initials = attr(a, u"Initials");
        entry.resolutionId = attr(a, u"ResolutionID");
        entry.id = toInt(attr(a, u"ID"));
        // The first author with an ID is kept; comments find their author by this key.
        m_doc->authors.emplace(entry.id, entry);
    }
}

void vyr_txvsdxPagesMastersComment::CommentListHandle(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    for (ZtNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (!isNamed(c, OX_CommentEntry))
            continue;
        OoxElement* ce = static_cast<OoxElement*>(c);
        CommentEntryTD entry;
        entry.date = attr(ce, u"Date");
        entry.editDate = attr(ce, u"EditDate");
        entry.text = ce->getInnerText();
        entry.author = toInt(attr(ce, u"AuthorID"));
        entry.autoCommentType = toInt(attr(ce, u"AutoCommentType"));
        entry.pageId = toInt(attr(ce, u"PageID"));
        entry.commentId = toInt(attr(ce, u"CommentID"));
        entry.shapeId = toInt(attr(ce, u"ShapeID"));
        // Keying by comment ID means comments are later written in ascending ID order and not in
        // file order. Of entries with the same ID, the first stays; entries without one all read
        // as 0 and share that key.
        m_doc->comments.emplace(entry.commentId, entry);
    }
}

// ---- drawing document -----------------------------------------------------------------

const OOX_HANDLERENTRY VsdxDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_VISIO_2012, OX_HeaderFooter, VsdxDocument::HeaderFooterHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP VsdxDocument::handlerMap = {&OoxDocument::handlerMap,
                                                 VsdxDocument::handlerEntries};

VsdxDocument::VsdxDocument() : pageWanted(0), pageCount(0), objectCount(0)
{
    header.mode = 1;
    footer.mode = 1;
}

void VsdxDocument::setOption(TEXTINFO_V5& ti, int page)
{
    option = ti.Option;
    option1 = ti.Option1;
    // Page 0 asks for the whole drawing. The value -1 fails the later tests for a page of 1 or
    // more, and it cannot exceed the page count either, so an empty drawing raises no error in
    // outputText.
    pageWanted = page == 0 ? -1 : page;
}

// Left, center and right pieces are gathered in document order into one list for the header and
// one for the footer, which outputText writes on each page it puts out.
void VsdxDocument::HeaderFooterHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    for (ZtNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (!c->isA(OoxElement::TYPE_ID))
            continue;
        OoxElement* child = static_cast<OoxElement*>(c);
        const OXName local(child->getLocalName());
        if (local == OXName(OX_HeaderLeft) || local == OXName(OX_HeaderCenter) ||
            local == OXName(OX_HeaderRight))
            header.push_backText(child, false);
        else if (local == OXName(OX_FooterLeft) || local == OXName(OX_FooterCenter) ||
                 local == OXName(OX_FooterRight))
            footer.push_backText(child, false);
    }
}

// Only gathers data. Master and comment references are resolved in outputText, so all three lists
// must have been read before it runs.
void VsdxDocument::parse()
{
    parseDocument();
    static const struct {
        const char16_t* type;
        vyr_txvsdxPagesMastersComment::Kind kind;
    } lists[] = {{u"masters", vyr_txvsdxPagesMastersComment::MASTERS},
                 {u"pages", vyr_txvsdxPagesMastersComment::PAGES},
                 {u"comments", vyr_txvsdxPagesMastersComment::COMMENTS}};
    for (const auto& l : lists) {
        const UnicodeString target = getRelationshipFromType(kRelBase + UnicodeString(l.type));
        // A drawing without one of the lists, such as one with no comments, is read without it.
        if (target.isEmpty())
            continue;
        ZtCommonNS::ZtPtr<vyr_txvsdxPagesMastersComment> reader(
            new vyr_txvsdxPagesMastersComment(this, target, l.kind));
        reader->parse();
    }
}

void VsdxDocument::sortPage()
{
    // Background pages that open the list go to its end; a list of
    // background pages only keeps its order.
    const size_t n = pages.size();
    if (n < 2)
        return;
    size_t lead = 0;
    while (lead < n && pages[lead].isBackground)
        ++lead;
    if (lead == n || lead == 0)
        return;
    // Rotation keeps the order within both runs: B1, B2, F1, F2 becomes F1, F2, B1, B2. Background
    // pages after the first foreground page stay where they are, so F1, B1, F2 is unchanged.
    std::rotate(pages.begin(), pages.begin() + static_cast<long>(lead), pages.end());
}

void VsdxDocument::writeLines(const vyr_txvsdxText& c)
{
    for (const UnicodeString& item : c.items)
        line(*out, item);
}

void VsdxDocument::getOLEtext(const UnicodeString& target)
{
    if (!(option & QF_OPT_EMBED)) {
        if (option & QF_OPT_REFUSE_EMBED)
            throw OoxOdfError(QF_ERR_EMBED_REFUSED);
        return;
    }
    const int r = OoxOdfUtil::getOleText(this, docName, target, &textInfo, objectCount, *out, fen,
                                         errCallback, option, option1, "vsdx", false, nullptr);
    // A failed object is passed to objectFailed with the document's status instead of being thrown
    // from here.
    if (r != 0)
        OoxOdfUtil::objectFailed(r, *this, target, "vsdx", status);
}

// Returns one list per page, indexed like pages. It must run after sortPage, as positions refer to
// the sorted order, and after the check of pageWanted against the page count, which keeps the
// index below in range. The pointers go into the comments map, so that map must not change while
// they are in use.
std::vector<std::vector<const CommentEntryTD*>> VsdxDocument::placeComments()
{
    // The page each comment is written with, by position in the output
    // order: the first written page that carries the comment's page ID. A
    // page written alone carries its own ID. In the full output a page
    // also carries the IDs of the entries that name its part again (they
    // write nothing themselves), and a page ID that several pages carry
    // takes its comments to the first of them: each comment is written
    // once, and one pass over the comments places them all.
    std::unordered_map<int32_t, size_t> home;
    if (pageWanted >= 1) {
        const size_t at = static_cast<size_t>(pageWanted - 1);
        home.emplace(pages[at].id, at);
    } else {
        // Entries that name one part share a reader, so the reader's address identifies the part
        // and leads from a repeated entry to the page that is written.
        std::unordered_map<const vyr_txvsdxPage*, size_t> writtenAt;
        for (size_t at = 0; at < pages.size(); ++at) {
            if (!pages[at].repeated)
                writtenAt.emplace(pages[at].reader.get(), at);
        }
        for (const PageEntry& entry : pages) {
            auto w = writtenAt.find(entry.reader.get());
            if (w == writtenAt.end())
                continue;
            // If the ID is already known, the earlier position wins. With pages (7, p2), (5, p1)
            // and (5, p1 again), IDs 7 and 5 map to 0 and 1. If the last entry had ID 7, its
            // position 1 would not replace 0.
            auto h = home.emplace(entry.id, w->second);
            if (!h.second && w->second < h.first->second)
                h.first->second = w->second;
        }
    }
    std::vector<std::vector<const CommentEntryTD*>> placed(pages.size());
    for (const auto& comment : comments) {
        ++commentVisits;
        auto h = home.find(comment.second.pageId);
        // A comment whose page ID is not in the table is left out, for instance one of another
        // page when a single page is wanted.
        if (h != home.end())
            placed[h->second].push_back(&comment.second);
    }
    return placed;
}

void VsdxDocument::writeComment(const vyr_txvsdxPage& page, const CommentEntryTD& comment)
{
    const UnicodeString lf(u'\n');
    page.outputComment(*out, comment);
    // Separates the comment's text and dates from the author by an empty line. Both breaks are
    // written even without a known author, so the layout stays the same.
    writeText(*out, lf);
    auto a = authors.find(comment.author);
    // An author missing from the list gives empty initials and name.
    if (a != authors.end())
        writeText(*out, a->second.initials);
    writeText(*out, lf);
    if (a != authors.end())
        writeText(*out, a->second.name);
}

void VsdxDocument::outputText()
{
    // Must come first: page numbers, the wanted page and the comment positions all refer to the
    // sorted order.
    sortPage();
    // Set before the exits below, so getPageCount has its value even when the wanted page does not
    // exist or there is no output stream.
    pageCount = static_cast<int32_t>(pages.size());
    if (pageWanted > pageCount)
        throw OoxOdfError(QF_ERR_NO_TEXT);
    if (!out)
        return;
    const std::vector<std::vector<const CommentEntryTD*>> placed = placeComments();
    const UnicodeString lf(u'\n');
    // A page is written as name, header, empty line, shapes, embedded objects, comments, footer
    // and a line break.
    for (int32_t n = 1; n <= pageCount; ++n) {
        if (pageWanted >= 1 && pageWanted != n)
            continue;
        const PageEntry& entry = pages[static_cast<size_t>(n - 1)];
        // A page whose part an earlier entry named is written there; it
        // still has its number for a call that asks for it alone.
        if (pageWanted < 1 && entry.repeated)
            continue;
        const vyr_txvsdxPage& page = *entry.reader;
        line(*out, entry.name);
        writeLines(header);
        writeText(*out, lf);
        page.OutputPageText(*out, masterShapes);
        for (const UnicodeString& part : page.embeddedParts)
            getOLEtext(part);
        for (const CommentEntryTD* comment : placed[static_cast<size_t>(n - 1)]) {
            ++commentVisits;
            writeComment(page, *comment);
        }
        writeLines(footer);
        writeText(*out, lf);
    }
}

// ---- driver ---------------------------------------------------------------------------

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password)
{
    // A new document for each call, so pages, comments and counters start empty; the pointer keeps
    // it for the length of the call.
    ZtCommonNS::ZtPtr<VsdxDocument> doc(new VsdxDocument());
    return doc->getTextContent("vsdx", "vyr_txvsd2013", inPath, inStream, outPath, pOutStream,
                               fpText, ti, page, fen, cb, password);
}

} // namespace Vyr_Txvsdx
