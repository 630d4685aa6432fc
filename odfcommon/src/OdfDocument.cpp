/*
 * Loads one XML part of an OpenDocument package and walks its tree, handing the start and the end
 * of an element to the member function its namespace id and local name id lead to.
 * loadRelationship loads the part and, if that works, setParse points m_walk at the root;
 * parseDocument and nextElement then both draw their events from dispatchNext. An empty element
 * may bypass that route: takesEmptyElement runs its handlers itself, and m_walkStopped carries a
 * stop asked for there back to dispatchNext. A document with a parent finds the package by
 * following the parents up to the root document.
 */
#include "OdfDocument.h"

#include "ZtString.h"

namespace OdfCommon {

using namespace ZtCommonNS;
using OoxCommon::OoxZipFile;

namespace {

const UnicodeString kContentPart(u"content.xml");

} // namespace

// ---- Elements ---------------------------------------------------------------------------

OdfElement::OdfElement(OdfDocument* ownerDocument, ZtName namespaceUri, ZtName prefix,
                       ZtName localName)
    : PackageElement(ownerDocument, namespaceUri, prefix, localName)
{}

OdfElement::~OdfElement() {}

unsigned OdfElement::getTypeID() const
{
    return TYPE_ID;
}

bool OdfElement::isA(unsigned id) const
{
    return id == TYPE_ID || ZtElement::isA(id);
}

UnicodeString OdfElement::getTypeName() const
{
    return UnicodeString(u"OdfElement");
}

// ---- Construction -----------------------------------------------------------------------

const ODF_HANDLERENTRY OdfDocument::handlerEntries[] = {ODF_HANDLER_END};
// No parent and no rows: with this map no element finds a handler, so a walk runs through the tree
// without dispatching. A derived class supplies its rows by overriding getHandlerMap.
const ODF_HANDLERMAP OdfDocument::handlerMap = {nullptr, OdfDocument::handlerEntries};

OdfDocument::OdfDocument() : m_parent(nullptr), m_handlersMap(nullptr), m_propertiesRead(false) {}

OdfDocument::OdfDocument(OdfDocument* parent) : OdfDocument()
{
    m_parent = parent;
}

OdfDocument::~OdfDocument() {}

unsigned OdfDocument::getTypeID() const
{
    return TYPE_ID;
}

bool OdfDocument::isA(unsigned id) const
{
    return id == TYPE_ID || ZtDocument::isA(id);
}

UnicodeString OdfDocument::getTypeName() const
{
    return UnicodeString(u"OdfDocument");
}

// The range check matters because the table holds local names as well: a namespace whose text is
// "text" would get id 34, not 0, and must still become a plain element.
ZtPtr<ZtElement> OdfDocument::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    ODFNameEnum ns = ODFName(namespaceUri).getID();
    if (ns >= ODFNS_OFFICE && ns <= ODFNS_ANIMATION)
        return ZtPtr<ZtElement>(new OdfElement(this, namespaceUri, prefix, localName));
    return ZtDocument::createElementNS(namespaceUri, prefix, localName);
}

bool OdfDocument::isParseError()
{
    return false;
}

const ODF_HANDLERMAP* OdfDocument::getHandlerMap() const
{
    return &handlerMap;
}

// ---- Package and parts ------------------------------------------------------------------

void OdfDocument::open(const char* path)
{
    openPackage(path);
    loadDocument();
}

void OdfDocument::open(std::istream* in, bool own)
{
    openPackage(in, own);
    loadDocument();
}

void OdfDocument::loadDocument()
{
    loadRelationship(kContentPart);
}

// m_partEntry is set before the load and stays set if the load fails; the relationship lookups
// below use it as their source part. Without the entry it becomes null, and as setParse is not
// reached either, m_walk keeps its earlier state.
void OdfDocument::loadRelationship(const UnicodeString& partName)
{
    const OoxZipFile* package = getPackage();
    m_partEntry = package ? package->getFileEntry(partName) : nullptr;
    if (m_partEntry && loadEntry(m_partEntry))
        setParse();
}

OdfDocument* OdfDocument::getPackageDocument() const
{
    // The bound only keeps a mistaken cycle of parents from looping.
    const OdfDocument* document = this;
    for (int depth = 0; document->m_parent && depth < 4096; ++depth)
        document = document->m_parent;
    return const_cast<OdfDocument*>(document);
}

const OoxZipFile* OdfDocument::getPackage() const
{
    return getPackageDocument()->m_package;
}

// The isA test guards the cast: createElementNS makes a plain element for a root outside the
// table's namespaces, and the answer is then null, as it is without a root.
OdfElement* OdfDocument::getOdfDocumentElement() const
{
    ZtElement* root = getDocumentElement();
    return root && root->isA(OdfElement::TYPE_ID) ? static_cast<OdfElement*>(root) : nullptr;
}

const UnicodeString& OdfDocument::getRelationshipFromId(const UnicodeString& id) const
{
    const OoxZipFile* package = getPackage();
    return package ? package->getRelationshipTargetFromId(id, m_partEntry, false)
                   : ZtEmptyString::EMPTY_VALUE;
}

const UnicodeString& OdfDocument::getRelationshipFromType(const UnicodeString& type) const
{
    const OoxZipFile* package = getPackage();
    return package ? package->getRelationshipTargetFromType(type, m_partEntry, false)
                   : ZtEmptyString::EMPTY_VALUE;
}

ODFName OdfDocument::getRelationshipMode(const UnicodeString& target) const
{
    const OoxZipFile* package = getPackage();
    return package ? ODFName(package->getRelationshipTargetMode(target, m_partEntry, false))
                   : ODFName();
}

std::istream* OdfDocument::getRelationshipStream(const UnicodeString& partName) const
{
    const OoxZipFile* package = getPackage();
    ZtZipFileEntry* entry = package ? package->getFileEntry(partName) : nullptr;
    return entry ? entry->getUncompressedStream(false) : nullptr;
}

ZtZipFileEntry* OdfDocument::getOfficeDocument() const
{
    const OoxZipFile* package = getPackage();
    return package ? package->getOfficeDocument(nullptr) : nullptr;
}

// ---- The walk -----------------------------------------------------------------------------

void OdfDocument::setParse()
{
    m_walk = ZtTreeIterator{getOdfDocumentElement(), nullptr, false, ZtTreeIterator::MODE_BOTH};
    m_walkStopped = false;
}

// isParseError is asked after each dispatched event, so the handler that raises it still runs to
// its end. An error that notePartDamage does not accept as damage to the part is passed on to the
// caller; otherwise the walk goes on from the break.
void OdfDocument::parseDocument()
{
    try {
        while (dispatchNext() && !isParseError()) {
        }
        // A break met after the part's last element closed.
        if (!isParseError())
            throwWaitingBreak();
    } catch (const ZtError& e) {
        if (!notePartDamage(e))
            throw;
        resumeWalkAtBreak();
    }
}

// Calls the start handler only. The cast relies on the element being an OdfElement, as the ones
// dispatchNext and makeEventElement supply are.
void OdfDocument::restartHandler(OoxCommon::PackageElement* broken)
{
    OdfElement* element = static_cast<OdfElement*>(broken);
    if (ODF_HANDLER handler =
            findHandler(ODFName(element->getNamespaceUri()), ODFName(element->getLocalName())))
        (this->*handler)(element, false);
}

bool OdfDocument::stepAfterBreak()
{
    return !isParseError() && dispatchNext();
}

bool OdfDocument::mayGiveText(ZtName namespaceUri, ZtName localName)
{
    const ODFNameEnum ns = ODFName(namespaceUri).getID();
    const ODFName local(localName);
    return ns >= ODFNS_OFFICE && ns <= ODFNS_ANIMATION && !local.isEmpty() &&
           findHandler(ODFName(ns), local) != nullptr;
}

// The index is built on first use and again whenever getHandlerMap returns another address, so a
// class may switch between maps during a walk. Rows changed in place under the same address would
// go unnoticed.
ODF_HANDLER OdfDocument::findHandler(ODFName ns, ODFName local)
{
    const ODF_HANDLERMAP* map = getHandlerMap();
    if (map != m_handlersMap) {
        // ODF namespaces are compared as they are.
        m_handlers.build(map, ODF_NAME_COUNT, [](int32_t rowNs) { return rowNs; });
        m_handlersMap = map;
    }
    return m_handlers.find(ns.getID(), local.getID());
}

bool OdfDocument::takesAsEvent(ODF_HANDLER) const
{
    return false;
}

ZtPtr<OoxCommon::PackageElement> OdfDocument::makeEventElement(ZtName namespaceUri, ZtName prefix,
                                                               ZtName localName)
{
    return ZtPtr<OoxCommon::PackageElement>(
        new OdfElement(this, namespaceUri, prefix, localName));
}

// Must agree with dispatchNext on which elements reach a handler, and adds the consent of
// takesAsEvent. Once m_walkStopped is set it answers null, so no further element is taken as an
// event.
ODF_HANDLER OdfDocument::eventHandlerOf(ZtName namespaceUri, ZtName localName)
{
    if (!m_takesEmpty || m_walkStopped)
        return nullptr;
    // Only what the walk would hand to a handler: an OdfElement of a name.
    const ODFNameEnum ns = ODFName(namespaceUri).getID();
    const ODFName local(localName);
    if (ns < ODFNS_OFFICE || ns > ODFNS_ANIMATION || local.isEmpty())
        return nullptr;
    const ODF_HANDLER handler = findHandler(ODFName(ns), local);
    return handler && takesAsEvent(handler) ? handler : nullptr;
}

bool OdfDocument::takesEmptyElementLater(ZtName namespaceUri, ZtName localName)
{
    return eventHandlerOf(namespaceUri, localName) != nullptr;
}

bool OdfDocument::takesEmptyElement(ZtName namespaceUri, ZtName localName, ZtNode* parent)
{
    const ODF_HANDLER start = eventHandlerOf(namespaceUri, localName);
    if (!start)
        return false;
    const ODFNameEnum ns = ODFName(namespaceUri).getID();
    const ODFName local(localName);
    OoxCommon::PackageElement* event = beginEvent(namespaceUri, localName, parent);
    if (!event)
        return false;
    // Calls endEvent on every way out of the function, including an exception thrown by a handler.
    struct Unlink {
        OdfDocument* document;
        OoxCommon::PackageElement* element;
        ~Unlink() { document->endEvent(element); }
    } unlink{this, event};
    OdfElement* element = static_cast<OdfElement*>(event);
    // The two events the walk would dispatch, and no further once the
    // document asks the walk to end.
    (this->*start)(element, false);
    // The element counts as taken although its end handler is skipped: its start has already been
    // dispatched, and answering false would disown it.
    if (isParseError()) {
        m_walkStopped = true;
        return true;
    }
    // Looked up afresh instead of reusing start, so if the start handler switched the handler map,
    // the end goes to the new map's row, as it would in dispatchNext.
    if (ODF_HANDLER end = findHandler(ODFName(ns), local))
        (this->*end)(element, true);
    m_walkStopped = isParseError();
    return true;
}

bool OdfDocument::nextElement()
{
    try {
        return dispatchNext();
    } catch (const ZtError& e) {
        // The walk of the handler that asked ends here; the document's own
        // walk ends the part at the break.
        notePartDamage(e);
        throw;
    }
}

// Steps over nodes until one has a handler, runs that handler once and returns true; elements
// without a row are passed silently. Handlers may call nextElement and so re-enter this function,
// which is why the state it changes is saved in a local.
bool OdfDocument::dispatchNext()
{
    bool end = false;
    for (;;) {
        ZtNode* node;
        {
            // The inner block ends the step before the handler is called, so the handler, which
            // may start steps of its own, does not run inside this one.
            WalkStep step(*this);
            node = OoxCommon::nextWalkNode(m_walk, OdfElement::TYPE_ID, nullptr, m_autoRemove, end);
        }
        // An event taken on the way asked the walk to end.
        if (!node || m_walkStopped)
            return false;
        OdfElement* element = static_cast<OdfElement*>(node);
        ODFName local(element->getLocalName());
        // Id 0 marks the end of a handler table, so a local name outside the name table cannot
        // have a row.
        if (local.isEmpty())
            continue;
        if (ODF_HANDLER handler = findHandler(ODFName(element->getNamespaceUri()), local)) {
            // m_startRunning names the innermost element whose start handler is running. Nested
            // calls put the outer value back on return; if the handler throws, the restoring line
            // is skipped and the element stays noted.
            OoxCommon::PackageElement* const outer = m_startRunning;
            if (!end)
                m_startRunning = element;
            (this->*handler)(element, end);
            m_startRunning = outer;
            return true;
        }
    }
}

void OdfDocument::setNextElement(OdfElement* element, bool end)
{
    positionWalk(element, end);
}

} // namespace OdfCommon
