#ifndef OOXDOCUMENT_H
#define OOXDOCUMENT_H

#include <istream>
#include <memory>
#include <vector>

#include "OoxName.h"
#include "OoxPackageDocument.h"
#include "OoxPackageElement.h"
#include "OoxPartWalk.h"
#include "OoxZipFile.h"
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtTreeIterator.h"
#include "ZtValue.h"

namespace OoxCommon {

using icu::UnicodeString;

class OoxDocument;
class OoxElement;

// A handler of an element event: called at the element's start (end false)
// and at its end (end true). Handlers are member functions of a document
// class derived from OoxDocument, written into the table as
// OOX_HANDLER_ROW(ns, local, Class::member).
typedef void (OoxDocument::*OOX_HANDLER)(OoxElement* element, bool end);

// One row of a handler table. ns is written with the transitional
// namespace id; in a Strict package it is compared in its Strict form.
struct OOX_HANDLERENTRY {
    int32_t ns;        // OXNameEnum of the element's namespace
    int32_t localName; // OXNameEnum of its local name; 0 ends the table
    OOX_HANDLER handler;
};

// The handler table of one document class and the table of the class it
// inherits handlers from.
struct OOX_HANDLERMAP {
    const OOX_HANDLERMAP* parent;
    const OOX_HANDLERENTRY* entries;
};

#define OOX_HANDLER_ROW(ns, local, member)                                                         \
    {                                                                                              \
        (ns), (local), static_cast<OoxCommon::OOX_HANDLER>(&member)                                \
    }
#define OOX_HANDLER_END                                                                            \
    {                                                                                              \
        0, 0, nullptr                                                                              \
    }

// An element of an OOXML namespace, as the part documents make them.
class OoxElement : public PackageElement
{
public:
    static constexpr unsigned TYPE_ID = 0xE9252A77u;

    OoxElement(OoxDocument* ownerDocument, ZtCommonNS::ZtName namespaceUri,
               ZtCommonNS::ZtName prefix, ZtCommonNS::ZtName localName);
    ~OoxElement() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    using PackageElement::getAttributeNS;
    // The attribute in namespace ns, which is written with its transitional
    // id and read in the Strict twin in a Strict package; null when absent.
    ZtCommonNS::ZtValue getAttributeNS(OXName ns, ZtCommonNS::ZtName localName) const;
    // The same for an enumerator (which would otherwise also convert to a
    // shared name id).
    ZtCommonNS::ZtValue getAttributeNS(OXNameEnum ns, ZtCommonNS::ZtName localName) const
    {
        return getAttributeNS(OXName(ns), localName);
    }
};

// One part of an OOXML package as a lazily loaded document tree, walked
// element by element: each OoxElement is handed, at its start and at its
// end, to the first matching row of the document class's handler tables.
// With auto-remove (the default) the elements already walked leave the
// tree, so a part of any size is read with bounded memory.
//
// The root document opens the package and owns it; the documents of parts
// reached through relationships are made with the root (or another part
// document) as parent, share its package, and must die before it. Nothing
// a part names outside the package is read: no DTD, no external entity, no
// XInclude.
//
// Errors of the archive and of the parser (ZtError) reach the caller, from
// open or from inside the walk, where the tree is loaded.
class OoxDocument : public PackageDocument
{
public:
    static constexpr unsigned TYPE_ID = 0x5FB3D666u;

    OoxDocument();
    explicit OoxDocument(OoxDocument* parent);
    ~OoxDocument() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    using ZtDocument::createElementNS;
    // An OoxElement for the OOXML namespaces, a plain element otherwise.
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement> createElementNS(ZtCommonNS::ZtName namespaceUri,
                                                             ZtCommonNS::ZtName prefix,
                                                             ZtCommonNS::ZtName localName) override;

    // True ends parseDocument after the current handler.
    virtual bool isParseError();
    // With a sparse tree the parts are read without the elements that no
    // handler takes (see keepsElement): for document classes whose handlers
    // read only their own element (its attributes, the text below it, its
    // handled descendants) and the elements keepsWithoutHandler names.
    // Off by default; set before a part is loaded.
    void setSparseTree(bool sparse) { m_sparseTree = sparse; }
    bool isSparseTree() const { return m_sparseTree; }
    virtual const OOX_HANDLERMAP* getHandlerMap() const;

    // ---- Package and parts --------------------------------------------------------

    // Opens the package and loads its main part; the base URI becomes path.
    void open(const char* path);
    // The same on a stream (deleted with the package when own).
    void open(std::istream* in, bool own);
    // Loads the package's main part and prepares the walk; nothing when the
    // package has none.
    void loadDocument();
    // Loads the part named exactly target (from a relationship query) and
    // prepares the walk; nothing, and no part, when there is none.
    void loadRelationship(const UnicodeString& target);

    // ---- The walk ----------------------------------------------------------------------

    // Starts the walk at the document element.
    void setParse();
    // Dispatches until the walk ends or isParseError answers true. A part
    // whose XML breaks ends at the break (the package notes where): what
    // was read of it is walked to its end, the elements still open closed,
    // as if the part ended there, and the document goes on with its other
    // parts.
    void parseDocument();
    // Advances to the next dispatched element event and dispatches it;
    // false at the end of the walk or on reaching stop's end (a nested walk
    // from stop's start event).
    bool nextElement(OoxElement* stop);
    // The next event will be element's end (end true: a handler that read
    // the subtree itself) or its start.
    void setNextElement(OoxElement* element, bool end);
    // The walk stands on element's end or start; the next event follows it.
    void setCurrentElement(OoxElement* element, bool end);
    // The element of the next event without moving the walk; null at the
    // end.
    OoxElement* getNextElement(bool& end) const;
    void saveIterator();
    // Back to the last saved walk; nothing when none is saved.
    void restoreIterator();
    OoxElement* getOoxDocumentElement() const;

    // ---- Strict packages ------------------------------------------------------------

    bool isStrict() const { return m_strict; }
    // The Strict twin of a transitional namespace in a Strict package; ns
    // otherwise.
    OXName getStrictNS(OXName ns) const;
    // The same for relationship types.
    OXName getStrictRelationshipNS(OXName type) const;

    // ---- Relationships of this part (of the package without a part) -------------

    const UnicodeString& getRelationshipFromId(const UnicodeString& id) const;
    const UnicodeString& getRelationshipFromType(const UnicodeString& type) const;
    const UnicodeString& getRelationshipFromType(OXName type) const;
    // The type "…/relationships/" + name of the package's flavour.
    const UnicodeString& getRelationshipFromName(const UnicodeString& name) const;
    void getRelationshipListFromType(OXName type, std::vector<UnicodeString>& out) const;
    // OX_Internal, OX_External, or 0 for another mode text.
    OXName getRelationshipMode(const UnicodeString& target) const;
    // The content of the entry named target (owned by the entry and rewound
    // by each call), or null.
    std::istream* getRelationshipStream(const UnicodeString& target) const;
    const UnicodeString& getRelationshipContentType(const UnicodeString& target) const;
    ZtCommonNS::ZtZipFileEntry* getOfficeDocument() const;

    OoxDocument* getPackageDocument() const;
    bool isPackageDocument() const { return !m_parent; }
    const OoxZipFile* getPackage() const;

    // ---- Document properties ------------------------------------------------------------

    // The core and extended properties of the package (kept in the root
    // document): members by local name ("title", "Company"), and per
    // namespace URI a compound of that namespace's members. Null when the
    // part is missing or holds none.
    const ZtCommonNS::ZtValue& getCoreProperties() const;
    const ZtCommonNS::ZtValue& getAppProperties() const;
    // The entries the package relationships name for them, or null.
    ZtCommonNS::ZtZipFileEntry* getCoreDocument() const;
    ZtCommonNS::ZtZipFileEntry* getAppDocument() const;
    // Reads one property part into out.
    void loadProperty(ZtCommonNS::ZtZipFileEntry* entry, ZtCommonNS::ZtValue& out) const;

    static const OOX_HANDLERENTRY handlerEntries[];
    static const OOX_HANDLERMAP handlerMap;

protected:
    // Reads entry into the tree lazily and starts the walk; false when the
    // entry has no data.
    bool loadPart(ZtCommonNS::ZtZipFileEntry* entry);
    // With a sparse tree: only the elements of the OOXML namespaces that a
    // handler takes or keepsWithoutHandler names.
    bool keepsElement(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                      const ZtCommonNS::ZtNode* parent) override;
    // An element a handler looks at without taking it (a parent it checks),
    // whatever its namespace; parent as for keepsElement.
    virtual bool keepsWithoutHandler(OXName ns, OXName local,
                                     const ZtCommonNS::ZtNode* parent) const;

    // Whether an empty element whose handler is handler is taken as an
    // event, without a node (see PackageDocument::setTakesEmptyElements):
    // for handlers that read nothing of the tree but their element (no
    // children, no siblings, at most the parent's names). False here.
    virtual bool takesAsEvent(OOX_HANDLER handler) const;
    bool takesEmptyElement(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                           ZtCommonNS::ZtNode* parent) override;
    bool takesEmptyElementLater(ZtCommonNS::ZtName namespaceUri,
                                ZtCommonNS::ZtName localName) override;
    ZtCommonNS::ZtPtr<PackageElement> makeEventElement(ZtCommonNS::ZtName namespaceUri,
                                                       ZtCommonNS::ZtName prefix,
                                                       ZtCommonNS::ZtName localName) override;

    ZtCommonNS::ZtNPtr<OoxDocument> m_parent;
    std::vector<ZtCommonNS::ZtTreeIterator> m_savedWalks;
    mutable ZtCommonNS::ZtValue m_coreProperties;
    mutable ZtCommonNS::ZtValue m_appProperties;
    bool m_strict;

    // The elements a handler takes (see ZtDocument::mayGiveText).
    bool mayGiveText(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName) override;
    // The handler of the elements of these names; null when none.
    OOX_HANDLER handlerOf(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName);
    void restartHandler(PackageElement* element) override;
    bool stepAfterBreak() override;

private:
    OOX_HANDLER findHandler(OXName ns, OXName local);
    // nextElement, inline for parseDocument.
    bool dispatchNext(OoxElement* stop);

    HandlerIndex<OOX_HANDLER> m_handlers;
    const OOX_HANDLERMAP* m_handlersMap;
    bool m_handlersStrict;
    mutable bool m_corePropertiesRead;
    mutable bool m_appPropertiesRead;
    bool m_sparseTree;
    // The names of the elements met last, their handler and whether the
    // sparse tree keeps them for it, by the shared ids of their names: a
    // part repeats a few names, and each element is looked up when it is
    // built and at both of its events.
    struct NameSlot {
        uint64_t key;
        OOX_HANDLER handler;
        OXName ns, local;
        bool handled;
        bool asEvent; // taken as an event when empty (takesAsEvent)
    };
    // Empties the slots when the handler table or the Strict flag changed
    // since they were filled.
    void checkNameSlots();
    void clearNameSlots(const OOX_HANDLERMAP* map);
    const NameSlot& nameSlot(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName);
    void fillNameSlot(NameSlot& slot, uint64_t key, ZtCommonNS::ZtName namespaceUri,
                      ZtCommonNS::ZtName localName);

    NameSlot m_nameSlots[64];
    const OOX_HANDLERMAP* m_nameSlotsMap;
    bool m_nameSlotsStrict;
};

} // namespace OoxCommon

#endif
