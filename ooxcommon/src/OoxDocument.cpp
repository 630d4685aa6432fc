/*
 * Walks the element tree of a package part and calls a handler at the start and at the end of
 * elements that have one. Opening a package loads its main part, and loading a part sets the walk
 * to its root; parseDocument and nextElement then move it on. Handlers are found through a small
 * cache of name pairs, which is emptied whenever the handler map or the strict flag changes. In a
 * strict package the namespaces and relationship types asked for are first mapped to their strict
 * forms. Relationship queries use the package of the topmost parent document, but the part this
 * document has open.
 */
#include "OoxDocument.h"

#include "ZtString.h"

namespace OoxCommon {

using namespace ZtCommonNS;

namespace {

// Whether a namespace is one whose elements the walk dispatches.
bool isOoxNamespace(OXNameEnum ns)
{
    // These are positions in OXNameEnum, so renumbering the enum means changing the ranges here as
    // well.
    return (ns >= 1 && ns <= 32) || (ns >= 37 && ns <= 39) || (ns >= 42 && ns <= 47) ||
           (ns >= 50 && ns <= 56) || ns == OXNS_PACKAGE_RELATIONSHIPS || ns == OXNS_RELATIONSHIPS;
}

// A namespace without an entry comes back unchanged, so the mapping can be applied to any id.
OXNameEnum strictNamespace(OXNameEnum ns)
{
    switch (ns) {
    case OXNS_RELATIONSHIPS:
        return OXNS_STRICT_RELATIONSHIPS;
    case OXNS_PML:
        return OXNS_STRICT_PML;
    case OXNS_DML_MAIN:
        return OXNS_STRICT_DML_MAIN;
    case OXNS_DML_PICTURE:
        return OXNS_STRICT_DML_PICTURE;
    case OXNS_DML_CHART:
        return OXNS_STRICT_DML_CHART;
    case OXNS_DML_DIAGRAM:
        return OXNS_STRICT_DML_DIAGRAM;
    case OXNS_SML:
        return OXNS_STRICT_SML;
    case OXNS_DML_SPREADSHEET_DRAWING:
        return OXNS_STRICT_DML_SPREADSHEET_DRAWING;
    case OXNS_WML:
        return OXNS_STRICT_WML;
    case OXNS_DML_WORDPROCESSING_DRAWING:
        return OXNS_STRICT_DML_WORDPROCESSING_DRAWING;
    default:
        return ns;
    }
}

// Unlisted types come back unchanged. OXREL_PREFIX is the stem to which getRelationshipFromName
// appends a name, so such types can still be reached in strict form by name.
OXNameEnum strictRelationship(OXNameEnum type)
{
    switch (type) {
    case OXREL_PREFIX:
        return OXREL_STRICT_PREFIX;
    case OXREL_EXTENDED_PROPERTIES:
        return OXREL_STRICT_EXTENDED_PROPERTIES;
    case OXREL_SLIDE_LAYOUT:
        return OXREL_STRICT_SLIDE_LAYOUT;
    case OXREL_SLIDE_MASTER:
        return OXREL_STRICT_SLIDE_MASTER;
    case OXREL_THEME:
        return OXREL_STRICT_THEME;
    case OXREL_THEME_OVERRIDE:
        return OXREL_STRICT_THEME_OVERRIDE;
    case OXREL_STYLES:
        return OXREL_STRICT_STYLES;
    case OXREL_SHARED_STRINGS:
        return OXREL_STRICT_SHARED_STRINGS;
    case OXREL_PIVOT_TABLE:
        return OXREL_STRICT_PIVOT_TABLE;
    case OXREL_FONT_TABLE:
        return OXREL_STRICT_FONT_TABLE;
    default:
        return type;
    }
}

} // namespace

// ---- Elements ---------------------------------------------------------------------------

OoxElement::OoxElement(OoxDocument* ownerDocument, ZtName namespaceUri, ZtName prefix,
                       ZtName localName)
    : PackageElement(ownerDocument, namespaceUri, prefix, localName)
{}

OoxElement::~OoxElement() {}

unsigned OoxElement::getTypeID() const
{
    return TYPE_ID;
}

// The walk selects its nodes by this id, and the casts to OoxElement in this code rely on the
// answer.
bool OoxElement::isA(unsigned id) const
{
    return id == TYPE_ID || ZtElement::isA(id);
}

UnicodeString OoxElement::getTypeName() const
{
    return UnicodeString(u"OoxElement");
}

ZtValue OoxElement::getAttributeNS(OXName ns, ZtName localName) const
{
    // The owner is always the OoxDocument that made the element.
    const OoxDocument* owner = static_cast<const OoxDocument*>(getOwnerDocument());
    // A caller may ask with the ordinary namespace; in a strict package it is replaced by the
    // strict one before the lookup.
    OXName mapped = owner ? owner->getStrictNS(ns) : ns;
    return ZtElement::getAttributeNS(static_cast<ZtName>(mapped), localName);
}

// ---- Construction -----------------------------------------------------------------------

const OOX_HANDLERENTRY OoxDocument::handlerEntries[] = {OOX_HANDLER_END};
// This table has no entries, so a document that is to handle anything must return another map from
// getHandlerMap.
const OOX_HANDLERMAP OoxDocument::handlerMap = {nullptr, OoxDocument::handlerEntries};

// The null map pointers differ from what getHandlerMap returns here, so the first lookup builds
// the handler table and resets the slots.
OoxDocument::OoxDocument()
    : m_strict(false), m_handlersMap(nullptr), m_handlersStrict(false), m_corePropertiesRead(false),
      m_appPropertiesRead(false), m_sparseTree(false), m_nameSlots(), m_nameSlotsMap(nullptr),
      m_nameSlotsStrict(false)
{}

// Strictness and base URI are copied once and do not follow later changes of the parent. The
// package is not copied: getPackage looks it up through m_parent each time.
OoxDocument::OoxDocument(OoxDocument* parent) : OoxDocument()
{
    m_parent = parent;
    if (parent) {
        m_strict = parent->m_strict;
        setBaseUri(parent->getBaseUri());
    }
}

OoxDocument::~OoxDocument()
{
    m_parent = nullptr;
}

unsigned OoxDocument::getTypeID() const
{
    return TYPE_ID;
}

bool OoxDocument::isA(unsigned id) const
{
    return id == TYPE_ID || ZtDocument::isA(id);
}

UnicodeString OoxDocument::getTypeName() const
{
    return UnicodeString(u"OoxDocument");
}

// Only elements of the dispatched namespaces become OoxElements, the type the walk stops at.
// Others stay ordinary elements, which it passes over.
ZtPtr<ZtElement> OoxDocument::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    if (isOoxNamespace(OXName(namespaceUri).getID()))
        return ZtPtr<ZtElement>(new OoxElement(this, namespaceUri, prefix, localName));
    return ZtDocument::createElementNS(namespaceUri, prefix, localName);
}

// Needed before a slot is used wherever a handler may have run in between, since a handler can
// switch the map or the strict flag.
inline void OoxDocument::checkNameSlots()
{
    const OOX_HANDLERMAP* map = getHandlerMap();
    if (map != m_nameSlotsMap || m_strict != m_nameSlotsStrict)
        clearNameSlots(map);
}

void OoxDocument::clearNameSlots(const OOX_HANDLERMAP* map)
{
    // Key 0 marks an empty slot; the remaining fields are overwritten when it is filled again.
    for (NameSlot& slot : m_nameSlots)
        slot.key = 0;
    m_nameSlotsMap = map;
    m_nameSlotsStrict = m_strict;
}

// Each name pair has one possible slot, and a pair that collides simply replaces the other. The
// returned reference therefore holds only until the next lookup.
inline const OoxDocument::NameSlot& OoxDocument::nameSlot(ZtName namespaceUri, ZtName localName)
{
    // Shared ids are positive, so no key of a name pair is 0.
    const uint64_t key =
        (static_cast<uint64_t>(static_cast<uint32_t>(namespaceUri.getID())) << 32) |
        static_cast<uint32_t>(localName.getID());
    // The shift mixes the namespace into the low bits; without it the name alone would choose the
    // slot. Namespace 2 with name 5 gives 5 ^ 16 = 21.
    NameSlot& slot = m_nameSlots[(key ^ (key >> 29)) % 64];
    // A key of 0 would match an emptied slot, so it is always filled anew.
    if (slot.key != key || key == 0)
        fillNameSlot(slot, key, namespaceUri, localName);
    return slot;
}

void OoxDocument::fillNameSlot(NameSlot& slot, uint64_t key, ZtName namespaceUri, ZtName localName)
{
    slot.key = key;
    slot.ns = OXName(namespaceUri);
    slot.local = OXName(localName);
    // A nameless element has no handler whatever the tables say.
    slot.handler = slot.local.isEmpty() ? OOX_HANDLER() : findHandler(slot.ns, slot.local);
    // What the walk passes over without a call: elements of other
    // namespaces (not OoxElements), nameless ones and those of no handler.
    slot.handled = isOoxNamespace(slot.ns.getID()) && slot.handler != nullptr;
    // The answer of takesAsEvent is stored with the slot, so it has to stay the same for a handler
    // until the slots are cleared.
    slot.asEvent = slot.handled && m_takesEmpty && takesAsEvent(slot.handler);
}

// By default no element is taken as an event, which keeps takesEmptyElement from consuming
// anything.
bool OoxDocument::takesAsEvent(OOX_HANDLER) const
{
    return false;
}

// The result must be an OoxElement, because takesEmptyElement casts to that type before calling
// the handler.
ZtPtr<PackageElement> OoxDocument::makeEventElement(ZtName namespaceUri, ZtName prefix,
                                                    ZtName localName)
{
    return ZtPtr<PackageElement>(new OoxElement(this, namespaceUri, prefix, localName));
}

// Tells whether a name qualifies for takesEmptyElement without running a handler. It checks the
// slots itself and so can be asked at any moment.
bool OoxDocument::takesEmptyElementLater(ZtName namespaceUri, ZtName localName)
{
    if (!m_takesEmpty || m_walkStopped)
        return false;
    checkNameSlots();
    return nameSlot(namespaceUri, localName).asEvent;
}

// Calls the start and the end handler of an empty element right away, on an element supplied by
// beginEvent. False means that no handler was called; true means that the element has been dealt
// with, even if the walk was stopped after its start.
bool OoxDocument::takesEmptyElement(ZtName namespaceUri, ZtName localName, ZtNode* parent)
{
    if (m_walkStopped)
        return false;
    // The slots are checked before each step of the walk and after each
    // event: no handler ran since.
    const NameSlot& slot = nameSlot(namespaceUri, localName);
    if (!slot.asEvent)
        return false;
    // Copied, because the slot may be refilled by another lookup.
    const OOX_HANDLER start = slot.handler;
    PackageElement* event = beginEvent(namespaceUri, localName, parent);
    if (!event)
        return false;
    // The destructor ends the event on every way out, including an exception thrown by a handler.
    struct Unlink {
        OoxDocument* document;
        PackageElement* element;
        ~Unlink() { document->endEvent(element); }
    } unlink{this, event};
    OoxElement* element = static_cast<OoxElement*>(event);
    // The two events the walk would dispatch, each after the tables are
    // checked again, and no further once the document asks the walk to end.
    (this->*start)(element, false);
    checkNameSlots();
    if (isParseError()) {
        m_walkStopped = true;
        return true;
    }
    // Looked up afresh, since the start handler may have changed the map: the end goes to the
    // handler now in force, or to none.
    if (OOX_HANDLER end = nameSlot(namespaceUri, localName).handler)
        (this->*end)(element, true);
    checkNameSlots();
    m_walkStopped = isParseError();
    return true;
}

// A full tree keeps everything. A sparse one keeps the elements that have a handler and those
// keepsWithoutHandler asks for, which is none by default.
bool OoxDocument::keepsElement(ZtName namespaceUri, ZtName localName, const ZtNode* parent)
{
    if (!m_sparseTree)
        return true;
    checkNameSlots();
    const NameSlot& slot = nameSlot(namespaceUri, localName);
    return slot.handled || keepsWithoutHandler(slot.ns, slot.local, parent);
}

bool OoxDocument::keepsWithoutHandler(OXName, OXName, const ZtNode*) const
{
    return false;
}

// parseDocument asks this after each dispatched event, and true ends the walk.
bool OoxDocument::isParseError()
{
    return false;
}

const OOX_HANDLERMAP* OoxDocument::getHandlerMap() const
{
    return &handlerMap;
}

// ---- Package and parts ------------------------------------------------------------------

void OoxDocument::open(const char* path)
{
    m_savedWalks.clear();
    openPackage(path);
    loadDocument();
    setBaseUri(UnicodeString::fromUTF8(path ? path : ""));
}

void OoxDocument::open(std::istream* in, bool own)
{
    m_savedWalks.clear();
    openPackage(in, own);
    loadDocument();
}

bool OoxDocument::loadPart(ZtZipFileEntry* entry)
{
    // Saved walks point into the tree that goes.
    m_savedWalks.clear();
    // The walk is set up only after a successful load, because setParse starts from the new root.
    if (!loadEntry(entry, getPackage()))
        return false;
    setParse();
    return true;
}

void OoxDocument::loadDocument()
{
    if (!m_package)
        return;
    // m_strict is passed by address so that the flag is settled before the part is loaded; the
    // lookups made for its elements depend on it.
    m_partEntry = m_package->getOfficeDocument(&m_strict);
    if (m_partEntry)
        loadPart(m_partEntry);
}

void OoxDocument::loadRelationship(const UnicodeString& target)
{
    const OoxZipFile* package = getPackage();
    // Set before loading, so relationship queries refer to the new part. If the target is not in
    // the package it becomes null and the present tree stays.
    m_partEntry = package ? package->getFileEntry(target) : nullptr;
    if (m_partEntry)
        loadPart(m_partEntry);
}

// ---- The walk -----------------------------------------------------------------------------

void OoxDocument::setParse()
{
    // MODE_BOTH makes the walk report an element on entering and on leaving. The start is null
    // when the root is not an OoxElement.
    m_walk = ZtTreeIterator{getOoxDocumentElement(), nullptr, false, ZtTreeIterator::MODE_BOTH};
    m_walkStopped = false;
}

// Rebuilds the table only when the map or the strict flag has changed. The namespaces of the rows
// are made strict during the build, so one set of handler entries serves both kinds of package and
// the lookup itself translates nothing.
OOX_HANDLER OoxDocument::findHandler(OXName ns, OXName local)
{
    const OOX_HANDLERMAP* map = getHandlerMap();
    if (map != m_handlersMap || m_strict != m_handlersStrict) {
        m_handlers.build(map, OX_NAME_COUNT, [this](int32_t rowNs) {
            return getStrictNS(OXName(static_cast<OXNameEnum>(rowNs))).getID();
        });
        m_handlersMap = map;
        m_handlersStrict = m_strict;
    }
    return m_handlers.find(ns.getID(), local.getID());
}

// Moves to the next element that has a handler and calls it once, for its start or its end;
// elements without one are skipped inside the loop. False means that the walk gave no further node
// or was stopped by an event on the way.
inline bool OoxDocument::dispatchNext(OoxElement* stop)
{
    bool end = false;
    for (;;) {
        // The handler of the last event may have changed the tables.
        checkNameSlots();
        ZtNode* node;
        {
            // The step object lives only during the move. It is gone before the handler runs, and
            // the handler may step the walk itself.
            WalkStep step(*this);
            node = nextWalkNode(m_walk, OoxElement::TYPE_ID, stop, m_autoRemove, end);
        }
        // An event taken on the way asked the walk to end.
        if (!node || m_walkStopped)
            return false;
        OoxElement* element = static_cast<OoxElement*>(node);
        const NameSlot& slot = nameSlot(element->getNamespaceUri(), element->getLocalName());
        if (OOX_HANDLER handler = slot.handler) {
            // Start handlers nest when one of them calls nextElement, so the outer element is put
            // back once the inner handler returns. End events leave the field as it is.
            PackageElement* const outer = m_startRunning;
            if (!end)
                m_startRunning = element;
            (this->*handler)(element, end);
            m_startRunning = outer;
            return true;
        }
    }
}

// Lets a handler work through further elements itself, with stop passed on as the limit of the
// step.
bool OoxDocument::nextElement(OoxElement* stop)
{
    try {
        return dispatchNext(stop);
    } catch (const ZtError& e) {
        // The walk of the handler that asked ends here; the document's own
        // walk ends the part at the break.
        notePartDamage(e);
        throw;
    }
}

void OoxDocument::parseDocument()
{
    // The step inline: a part of a million elements comes here for each of
    // their two events.
    try {
        // The body is empty because dispatchNext does the work in the condition.
        while (dispatchNext(nullptr) && !isParseError()) {
        }
        // A break met after the part's last element closed.
        if (!isParseError())
            throwWaitingBreak();
    } catch (const ZtError& e) {
        // Damage that is not accepted goes on to the caller; otherwise the walk resumes behind the
        // break.
        if (!notePartDamage(e))
            throw;
        resumeWalkAtBreak();
    }
}

// Calls the start handler a second time for an element whose handling was broken off. The cast is
// unchecked, so the argument must be an OoxElement.
void OoxDocument::restartHandler(PackageElement* broken)
{
    OoxElement* element = static_cast<OoxElement*>(broken);
    checkNameSlots();
    if (OOX_HANDLER handler = nameSlot(element->getNamespaceUri(), element->getLocalName()).handler)
        (this->*handler)(element, false);
}

// Tests for a requested end before the step, so no handler runs once the document has asked to
// stop.
bool OoxDocument::stepAfterBreak()
{
    return !isParseError() && dispatchNext(nullptr);
}

bool OoxDocument::mayGiveText(ZtName namespaceUri, ZtName localName)
{
    checkNameSlots();
    return nameSlot(namespaceUri, localName).handled;
}

OOX_HANDLER OoxDocument::handlerOf(ZtName namespaceUri, ZtName localName)
{
    checkNameSlots();
    return nameSlot(namespaceUri, localName).handler;
}

void OoxDocument::setNextElement(OoxElement* element, bool end)
{
    positionWalk(element, end);
}

void OoxDocument::setCurrentElement(OoxElement* element, bool end)
{
    // An event element is finished by endEvent and is no position to continue from, so the walk
    // stays where it is.
    if (isEventElement(element))
        return;
    m_walk.current = element;
    m_walk.leaving = end;
}

// Looks ahead on a copy, so the real walk does not move. It filters by type only: unlike
// dispatchNext it may return an element without a handler. end is set only if an element is found.
OoxElement* OoxDocument::getNextElement(bool& end) const
{
    ZtTreeIterator walk = m_walk;
    while (ZtNode* node = walk.nextNode()) {
        if (node->isA(OoxElement::TYPE_ID)) {
            end = walk.leaving;
            return static_cast<OoxElement*>(node);
        }
    }
    return nullptr;
}

// Saved positions form a stack, so nested saves are restored in reverse order. Loading a part
// empties it, and a restore with nothing saved leaves the walk alone.
void OoxDocument::saveIterator()
{
    m_savedWalks.push_back(m_walk);
}

void OoxDocument::restoreIterator()
{
    if (m_savedWalks.empty())
        return;
    m_walk = m_savedWalks.back();
    m_savedWalks.pop_back();
}

OoxElement* OoxDocument::getOoxDocumentElement() const
{
    ZtElement* root = getDocumentElement();
    return root && root->isA(OoxElement::TYPE_ID) ? static_cast<OoxElement*>(root) : nullptr;
}

// ---- Strict packages ------------------------------------------------------------------------

OXName OoxDocument::getStrictNS(OXName ns) const
{
    return m_strict ? OXName(strictNamespace(ns.getID())) : ns;
}

OXName OoxDocument::getStrictRelationshipNS(OXName type) const
{
    return m_strict ? OXName(strictRelationship(type.getID())) : type;
}

// ---- Relationships ------------------------------------------------------------------------------

const UnicodeString& OoxDocument::getRelationshipFromId(const UnicodeString& id) const
{
    const OoxZipFile* package = getPackage();
    // The result is a reference, so the fallback has to be the shared empty string and not a
    // temporary.
    return package ? package->getRelationshipTargetFromId(id, m_partEntry, true)
                   : ZtEmptyString::EMPTY_VALUE;
}

const UnicodeString& OoxDocument::getRelationshipFromType(const UnicodeString& type) const
{
    const OoxZipFile* package = getPackage();
    return package ? package->getRelationshipTargetFromType(type, m_partEntry, true)
                   : ZtEmptyString::EMPTY_VALUE;
}

const UnicodeString& OoxDocument::getRelationshipFromType(OXName type) const
{
    // The enum form is mapped to the strict type first; the text form above is looked up as given.
    return getRelationshipFromType(getStrictRelationshipNS(type).toString());
}

const UnicodeString& OoxDocument::getRelationshipFromName(const UnicodeString& name) const
{
    // A local copy, because append changes it in place. The name follows directly, so the prefix
    // must bring its own separator.
    UnicodeString type(getStrictRelationshipNS(OXName(OXREL_PREFIX)).toString());
    return getRelationshipFromType(type.append(name));
}

// Without a package out is left untouched.
void OoxDocument::getRelationshipListFromType(OXName type, std::vector<UnicodeString>& out) const
{
    if (const OoxZipFile* package = getPackage())
        package->getRelationshipListTargetFromType(getStrictRelationshipNS(type).toString(),
                                                   m_partEntry, out);
}

OXName OoxDocument::getRelationshipMode(const UnicodeString& target) const
{
    const OoxZipFile* package = getPackage();
    // With no package to ask, a target counts as internal.
    if (!package)
        return OXName(OX_Internal);
    return OXName(package->getRelationshipTargetMode(target, m_partEntry, false));
}

std::istream* OoxDocument::getRelationshipStream(const UnicodeString& target) const
{
    const OoxZipFile* package = getPackage();
    ZtZipFileEntry* entry = package ? package->getFileEntry(target) : nullptr;
    return entry ? entry->getUncompressedStream(false) : nullptr;
}

const UnicodeString& OoxDocument::getRelationshipContentType(const UnicodeString& target) const
{
    const OoxZipFile* package = getPackage();
    return package ? package->getContentType(package->getFileEntry(target))
                   : ZtEmptyString::EMPTY_VALUE;
}

ZtZipFileEntry* OoxDocument::getOfficeDocument() const
{
    const OoxZipFile* package = getPackage();
    // Passes null where loadDocument passes m_strict, so this query cannot change the strict flag.
    return package ? package->getOfficeDocument(nullptr) : nullptr;
}

OoxDocument* OoxDocument::getPackageDocument() const
{
    // Parents are documents the caller keeps alive; the bound only keeps a
    // mistaken cycle of parents from looping.
    const OoxDocument* document = this;
    for (int depth = 0; document->m_parent && depth < 4096; ++depth)
        document = document->m_parent.get();
    // The result may be this document itself, which is const here, hence the cast.
    return const_cast<OoxDocument*>(document);
}

const OoxZipFile* OoxDocument::getPackage() const
{
    // Only the topmost document's package counts; one held by a document further down the chain is
    // not consulted.
    return getPackageDocument()->m_package;
}

} // namespace OoxCommon
