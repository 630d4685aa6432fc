#ifndef ODFDOCUMENT_H
#define ODFDOCUMENT_H

#include <istream>
#include <memory>

#include "OdfName.h"
#include "OoxPackageDocument.h"
#include "OoxPackageElement.h"
#include "OoxPartWalk.h"
#include "OoxZipFile.h"
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtTreeIterator.h"
#include "ZtValue.h"

namespace OdfCommon {

using icu::UnicodeString;

class OdfDocument;
class OdfElement;

// A handler of an element event (end false at the start, true at the end),
// a member function of a document class derived from OdfDocument, written
// into the table as ODF_HANDLER_ROW(ns, local, Class::member).
typedef void (OdfDocument::*ODF_HANDLER)(OdfElement* element, bool end);

struct ODF_HANDLERENTRY {
    int32_t ns;        // ODFNameEnum of the element's namespace
    int32_t localName; // ODFNameEnum of its local name; 0 ends the table
    ODF_HANDLER handler;
};

struct ODF_HANDLERMAP {
    const ODF_HANDLERMAP* parent;
    const ODF_HANDLERENTRY* entries;
};

#define ODF_HANDLER_ROW(ns, local, member)                                                         \
    {                                                                                              \
        (ns), (local), static_cast<OdfCommon::ODF_HANDLER>(&member)                                \
    }
#define ODF_HANDLER_END                                                                            \
    {                                                                                              \
        0, 0, nullptr                                                                              \
    }

// An element of a namespace of the ODF name table.
class OdfElement : public OoxCommon::PackageElement
{
public:
    static constexpr unsigned TYPE_ID = 0x4758B24Du;

    OdfElement(OdfDocument* ownerDocument, ZtCommonNS::ZtName namespaceUri,
               ZtCommonNS::ZtName prefix, ZtCommonNS::ZtName localName);
    ~OdfElement() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;
};

// One XML part of an OpenDocument package ("content.xml" for the root
// document) as a lazily loaded tree, walked element by element: each
// OdfElement is handed, at its start and at its end, to the first matching
// row of the class's handler tables. With auto-remove (the default) the
// elements already walked leave the tree.
//
// The root document opens the package and owns it; documents made with a
// parent share it and must die first. Nothing a part names outside the
// package is read: no DTD, no external entity, no XInclude.
class OdfDocument : public OoxCommon::PackageDocument
{
public:
    // The same number as the OOXML part document answers.
    static constexpr unsigned TYPE_ID = 0x5FB3D666u;

    // The kind of package, by its "mimetype" entry.
    enum ODFDOCUMENT_TYPE {
        ODF_UNKNOWN = 0,
        ODF_TEXT = 1,
        ODF_SPREADSHEET = 2,
        ODF_PRESENTATION = 3,
        ODF_GRAPHICS = 4,
        ODF_BASE = 5,
        ODF_FORMULA = 6
    };

    OdfDocument();
    explicit OdfDocument(OdfDocument* parent);
    ~OdfDocument() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    using ZtDocument::createElementNS;
    // An OdfElement for the table's namespaces, a plain element otherwise.
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement> createElementNS(ZtCommonNS::ZtName namespaceUri,
                                                             ZtCommonNS::ZtName prefix,
                                                             ZtCommonNS::ZtName localName) override;

    // True ends parseDocument after the current handler.
    virtual bool isParseError();
    virtual const ODF_HANDLERMAP* getHandlerMap() const;

    // ---- Package and parts ------------------------------------------------------------

    void open(const char* path);
    void open(std::istream* in, bool own);
    // Loads "content.xml" and prepares the walk; nothing without it.
    void loadDocument();
    // Loads the entry partName of the package and prepares the walk.
    void loadRelationship(const UnicodeString& partName);
    OdfDocument* getPackageDocument() const;
    const OoxCommon::OoxZipFile* getPackage() const;
    OdfElement* getOdfDocumentElement() const;

    const UnicodeString& getRelationshipFromId(const UnicodeString& id) const;
    const UnicodeString& getRelationshipFromType(const UnicodeString& type) const;
    // The mode texts are not in the ODF table: always 0.
    ODFName getRelationshipMode(const UnicodeString& target) const;
    // The content of the entry (owned by it, rewound by each call), or null.
    std::istream* getRelationshipStream(const UnicodeString& partName) const;
    ZtCommonNS::ZtZipFileEntry* getOfficeDocument() const;

    // ---- The walk ------------------------------------------------------------------------

    void setParse();
    // Dispatches until the walk ends or isParseError answers true. A part
    // whose XML breaks ends at the break (the package notes where): what
    // was read of it is walked to its end, the elements still open closed,
    // as if the part ended there.
    void parseDocument();
    // Dispatches the next element event that has a handler; false at the end.
    bool nextElement();
    void setNextElement(OdfElement* element, bool end);

    // ---- Kind and properties -----------------------------------------------------------

    static ODFDOCUMENT_TYPE detectOdfDocument(OoxCommon::OoxZipFile* package);
    // The stream stays the caller's; its position is restored.
    static ODFDOCUMENT_TYPE detectOdfDocument(std::istream* in);
    static ODFDOCUMENT_TYPE detectOdfDocument(const char* path);
    // Reads nothing: 0.
    static ODFDOCUMENT_TYPE detectOdfDocument(const UnicodeString& path);
    // Whether the package's manifest gives the entry named part (a full
    // path, "content.xml") encryption data: its bytes are readable only
    // with the document's password.
    static bool isEncryptedEntry(const OoxCommon::OoxZipFile* package, const UnicodeString& part);

    // The properties of "meta.xml", read once: "title", "creator",
    // "subject", "description", "date", "initial-creator", "creation-date",
    // "print-date", "editing-cycles", "editing-duration" and "keyword" (all
    // keywords, parted by ", ") as strings, and per namespace URI a
    // compound of that namespace's ones. Null when there are none.
    const ZtCommonNS::ZtValue& getOdfProperties() const;
    void loadProperty(ZtCommonNS::ZtZipFileEntry* entry, ZtCommonNS::ZtValue& out) const;

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;

protected:
    // Whether an empty element whose handler is handler is taken as an
    // event, without a node (see PackageDocument::setTakesEmptyElements):
    // for handlers that read nothing of the tree but their element. False
    // here.
    virtual bool takesAsEvent(ODF_HANDLER handler) const;
    // The handler of an empty element of these names a step of the walk
    // takes as an event, or null.
    ODF_HANDLER eventHandlerOf(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName);
    bool takesEmptyElement(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                           ZtCommonNS::ZtNode* parent) override;
    bool takesEmptyElementLater(ZtCommonNS::ZtName namespaceUri,
                                ZtCommonNS::ZtName localName) override;
    ZtCommonNS::ZtPtr<OoxCommon::PackageElement>
    makeEventElement(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName prefix,
                     ZtCommonNS::ZtName localName) override;

    // The elements a handler takes (see ZtDocument::mayGiveText).
    bool mayGiveText(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName) override;
    void restartHandler(OoxCommon::PackageElement* element) override;
    bool stepAfterBreak() override;

    OdfDocument* m_parent;
    mutable ZtCommonNS::ZtValue m_properties;

private:
    ODF_HANDLER findHandler(ODFName ns, ODFName local);
    // nextElement without its note of a damaged part.
    bool dispatchNext();

    OoxCommon::HandlerIndex<ODF_HANDLER> m_handlers;
    const ODF_HANDLERMAP* m_handlersMap;
    mutable bool m_propertiesRead;
};

} // namespace OdfCommon

#endif
