#ifndef OOXZIPFILE_H
#define OOXZIPFILE_H

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ZtCommon.h"
#include "ZtPtr.h"
#include "ZtXmlParser.h"
#include "ZtZipFile.h"

namespace ZtCommonNS {
class ZtValue;
}

namespace OoxCommon {

using icu::UnicodeString;

// The relationships whose source is one part (or the package), read once
// from the part's relationship part. A relationship part that is missing,
// empty or unusable is remembered as read, so no query reads it again.
struct OoxRelationships {
    // Id to target, Type to target (the first of a type), target to
    // TargetMode (only relationships that give one). Targets are rewritten:
    // internal ones resolved against the source part, without a leading "/".
    std::map<UnicodeString, UnicodeString> byId;
    std::map<UnicodeString, UnicodeString> byType;
    std::map<UnicodeString, UnicodeString> modeByTarget;
    // Every relationship in document order: type and target as written.
    std::vector<std::pair<UnicodeString, UnicodeString>> all;
    bool read = false;

    void clear();
};

// A member of an OOXML (or ODF) package: an archive entry that also knows
// its content type and its relationships.
class OoxZipFileEntry : public ZtCommonNS::ZtZipFileEntry
{
public:
    static constexpr unsigned TYPE_ID = 0x0F2BCACDu;

    explicit OoxZipFileEntry(std::istream& archive);
    ~OoxZipFileEntry() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // Empty until [Content_Types].xml has been read (and after it when the
    // part has none).
    UnicodeString m_contentType;
    // Made on the first question about the part's relationships: most
    // members of a package are never asked, and a package may have very
    // many.
    std::unique_ptr<OoxRelationships> m_relationships;
};

// An OOXML package: a ZIP archive whose content types and relationships are
// read lazily, on the first question that needs them, and cached in the
// package and its entries. A package and its entries serve one thread at a
// time; the caches are not locked.
//
// Every part is read by a parser that fetches nothing outside the package
// (no DTD, no external entity), and a part that breaks the expected shape
// ends its reading quietly, keeping what was stored before. Errors of the
// archive reader and malformed XML (ZtError) reach the caller.
class OoxZipFile : public ZtCommonNS::ZtZipFile
{
public:
    // The kind of package, by the content type of its main part.
    enum OOXDOCUMENT_TYPE {
        OOX_UNKNOWN = 0,
        OOX_WORD_DOCUMENT = 1,
        OOX_WORD_DOCUMENT_MACRO = 2,
        OOX_WORD_TEMPLATE = 3,
        OOX_WORD_TEMPLATE_MACRO = 4,
        OOX_WORKBOOK = 5,
        OOX_WORKBOOK_MACRO = 6,
        OOX_WORKBOOK_TEMPLATE = 7,
        OOX_WORKBOOK_TEMPLATE_MACRO = 8,
        OOX_WORKBOOK_BINARY = 9,
        OOX_PRESENTATION = 10,
        OOX_PRESENTATION_MACRO = 11,
        OOX_SLIDESHOW = 12,
        OOX_SLIDESHOW_MACRO = 13,
        OOX_PRESENTATION_TEMPLATE = 14,
        OOX_PRESENTATION_TEMPLATE_MACRO = 15,
        OOX_THEME = 16,
        OOX_DRAWING = 17,
        OOX_DRAWING_MACRO = 18,
        OOX_STENCIL = 19,
        OOX_STENCIL_MACRO = 20,
        OOX_DRAWING_TEMPLATE = 21,
        OOX_DRAWING_TEMPLATE_MACRO = 22
    };

    OoxZipFile();
    ~OoxZipFile() override;

    // Forgets the package relationships and content types, then reads the
    // directory again (the entries are replaced).
    void init() override;
    // Every entry is an OoxZipFileEntry.
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtZipFileEntry> createZipFileEntry() override;

    // ---- Content types --------------------------------------------------------

    // The content type of entry; empty for null, a foreign entry, or a
    // package without [Content_Types].xml. That part is read once.
    const UnicodeString& getContentType(ZtCommonNS::ZtZipFileEntry* entry) const;
    // Reads [Content_Types].xml and gives the entries their content types.
    void setContentType() const;

    // ---- Relationships ---------------------------------------------------------
    //
    // source is the part whose relationships are asked for; null or an entry
    // that is no OoxZipFileEntry means the package itself. noCharCheck skips
    // the check of character validity (parser feature 7) on the first read.

    void makeRelationships(ZtCommonNS::ZtZipFileEntry* source, bool noCharCheck) const;
    // The target of the relationship with that Id; empty when none.
    const UnicodeString& getRelationshipTargetFromId(const UnicodeString& id,
                                                     ZtCommonNS::ZtZipFileEntry* source,
                                                     bool noCharCheck) const;
    // The target of the first relationship of that Type; empty when none.
    const UnicodeString& getRelationshipTargetFromType(const UnicodeString& type,
                                                       ZtCommonNS::ZtZipFileEntry* source,
                                                       bool noCharCheck) const;
    // The TargetMode given for the (rewritten) target, else "Internal".
    const UnicodeString& getRelationshipTargetMode(const UnicodeString& target,
                                                   ZtCommonNS::ZtZipFileEntry* source,
                                                   bool noCharCheck) const;
    // Appends the targets of all relationships of that Type in document
    // order, as written (never resolved, no "/" removed).
    void getRelationshipListTargetFromType(const UnicodeString& type,
                                           ZtCommonNS::ZtZipFileEntry* source,
                                           std::vector<UnicodeString>& out) const;
    // The first part that a relationship of source (of any type) names and
    // whose content type is contentType; null when none. For writers that
    // relate a known part under a type of their own making.
    ZtCommonNS::ZtZipFileEntry*
    getRelatedPartOfContentType(const UnicodeString& contentType,
                                ZtCommonNS::ZtZipFileEntry* source) const;
    // The main part: the target of the officeDocument relationship
    // (transitional, then Strict, then the drawing document relationship)
    // that names an entry; *strict tells which flavour it was. Null (and
    // *strict unchanged) when none does; strict may be null.
    ZtCommonNS::ZtZipFileEntry* getOfficeDocument(bool* strict) const;

    // ---- Kind and application ---------------------------------------------------

    OOXDOCUMENT_TYPE detectOOXDocument() const;
    // Classifies the package at path (opened and closed here).
    static OOXDOCUMENT_TYPE detectOOXDocument(const char* path);
    // Classifies the package on in, which stays the caller's; its position
    // is restored on every way out.
    static OOXDOCUMENT_TYPE detectOOXDocument(std::istream* in);
    // The text of AppVersion in docProps/app.xml, or the empty string.
    UnicodeString getAppVersion() const;

    // The name of the relationship part of a part (of the package for an
    // empty name): word/document.xml gives word/_rels/document.xml.rels.
    static UnicodeString getRelationshipPartName(const UnicodeString& partName);
    // An internal relationship target resolved against the name of its
    // source part as a URI reference (media/a.png from word/document.xml is
    // /word/media/a.png, ../x.xml is /x.xml). Only text is involved: no
    // escaping changes and no file system lookup; a target with a scheme
    // stays as it is.
    static UnicodeString resolvePartTarget(const UnicodeString& sourcePart,
                                           const UnicodeString& target);

    // ---- Parts cut for decoding to too much ---------------------------------------
    //
    // The archive tells only that some member was cut or refused
    // (isDecodeCut); its readers name the parts they saw cut here, so that
    // the loss can be told apart: an embedded object cut fails only that
    // object, one of the document's own parts cut loses the text after the
    // cut.

    struct CutPart {
        UnicodeString name;
        bool embedded; // the part of an embedded object
    };
    // Notes that the part named name was cut or refused; each name once.
    void noteCutPart(const UnicodeString& name, bool embedded) const;
    const std::vector<CutPart>& getCutParts() const { return m_cutParts; }
    // Whether the document's own parts lost something to the budget: a part
    // noted as its own, or a cut that no embedded object's part accounts for
    // (a part read where nobody watched, such as a relationship part).
    bool isOwnPartCut() const;

    // ---- A part whose XML breaks ---------------------------------------------------
    //
    // A writer that closes an element with another's tag leaves the rest
    // of its part unreadable, not the text before it. The reader that met
    // the break names the part and where in it the parser stopped, so that
    // the document can keep what it read and tell where the damage is.

    struct DamagedPart {
        UnicodeString name; // the part's name in the package
        int line = -1;      // where the parser stopped, counted from 1
        int column = -1;
        UnicodeString reason; // the parser's message, without position
        // Whether the break may have cost the part text: nothing told the
        // package otherwise (noteDamageCostsNoText).
        bool costsText = true;
    };
    // Notes the break; the first one noted stays (the walk of a part
    // started from another part's handler notes it before the outer one),
    // unless it cost no text: a later break takes its place.
    void noteDamagedPart(const UnicodeString& name, int line, int column,
                         const UnicodeString& reason) const;
    // The reader of the part named name read on past its break and found
    // nothing there it would have taken as text (or it was passing over
    // what follows): the break noted for that part cost no text.
    void noteDamageCostsNoText(const UnicodeString& name) const;
    // Notes the break the parser reading part met (error, as it threw it);
    // whether error is the parser's, a break of the part's XML (a stream
    // that failed under the parser is not).
    bool noteDamagedPart(const ZtCommonNS::ZtZipFileEntry* part,
                         const ZtCommonNS::ZtXmlParser* parser,
                         const ZtCommonNS::ZtError& error) const;
    bool isDamaged() const { return m_damaged; }
    const DamagedPart& getDamagedPart() const { return m_damagedPart; }

    // ---- Parts whose markup was cut ---------------------------------------------------
    //
    // A part's parser left attributes or names out past its budgets
    // (ZtXmlUtil::isMarkupCut): the part's text was read, what those
    // attributes said was not. Its readers note the part here, each name
    // once, and the filters tell the cut.
    void noteMarkupCut(const UnicodeString& name) const;
    const std::vector<UnicodeString>& getMarkupCutParts() const { return m_markupCutParts; }

    // ---- Entity expansion ---------------------------------------------------------------
    //
    // The parsers of the package's parts expand entities within one budget
    // together (ZtXmlExpansionAccount): a package of many parts, each
    // naming an entity that expands to megabytes, gets no budget per part.
    void shareExpansionBudget(ZtCommonNS::ZtXmlParser* parser) const;

private:
    // Inside a catch of error: notes the break of part and throws it again,
    // as the package's own error when it is the parser's.
    [[noreturn]] void throwPartDamage(const ZtCommonNS::ZtZipFileEntry* part,
                                      const ZtCommonNS::ZtXmlParser* parser,
                                      const ZtCommonNS::ZtError& error) const;
    OoxRelationships& relationshipsOf(ZtCommonNS::ZtZipFileEntry* source) const;
    OoxZipFileEntry* lookupOoxEntry(const UnicodeString& name) const;

    mutable OoxRelationships m_relationships;
    mutable bool m_contentTypesRead;
    mutable std::vector<CutPart> m_cutParts;
    // The names of m_cutParts: once the budget is spent every part read
    // after is cut, and a package may hold many thousands.
    mutable std::set<UnicodeString> m_cutNames;
    mutable bool m_damaged = false;
    mutable DamagedPart m_damagedPart;
    mutable std::vector<UnicodeString> m_markupCutParts;
    mutable std::set<UnicodeString> m_markupCutNames;
    mutable std::shared_ptr<ZtCommonNS::ZtXmlExpansionAccount> m_expansionAccount;
};

// Tells whether one read from a part's stream was cut by the package's
// decode budget (or refused, or ended at the part's declared size). Made
// just before the read; nothing else may read from the package in between.
// Each cut of the archive is counted, so a read is told apart from every
// cut before it, whatever caused that one.
class PartCutWatch
{
public:
    explicit PartCutWatch(const ZtCommonNS::ZtZipFile* package)
        : m_package(package), m_cutsBefore(package ? package->getDecodeCuts() : 0)
    {}
    // After the read (or the refused opening of the stream): whether the
    // part lost bytes in it.
    bool cut() const;

private:
    const ZtCommonNS::ZtZipFile* m_package;
    uint64_t m_cutsBefore;
};

// Puts a stream back where it stood when the keeper was made, whatever way
// the scope ends (the static classifiers borrow the caller's stream).
class StreamPositionKeeper
{
public:
    explicit StreamPositionKeeper(std::istream* in) : m_in(in), m_position(in->tellg()) {}
    ~StreamPositionKeeper()
    {
        m_in->clear();
        if (m_position != std::streampos(-1))
            m_in->seekg(m_position);
    }
    StreamPositionKeeper(const StreamPositionKeeper&) = delete;
    StreamPositionKeeper& operator=(const StreamPositionKeeper&) = delete;

private:
    std::istream* m_in;
    std::streampos m_position;
};

// Set-up of every parser that reads a package part: no DTD and no external
// entity is fetched, and with noCharCheck the characters are not checked.
void setPackageParserFeatures(ZtCommonNS::ZtXmlParser* parser, bool noCharCheck);
// A new parser so set up over entry's own uncompressed stream; null when
// the entry is null, its data cannot be read or it holds no byte.
ZtCommonNS::ZtPtr<ZtCommonNS::ZtXmlParser> openPartParser(ZtCommonNS::ZtZipFileEntry* entry,
                                                          bool noCharCheck);

// Reads the document properties of a property part (docProps/core.xml,
// meta.xml): the elements at depth, each with its text (deeper text
// included). makeValue answers the value of an element with a non-empty
// text, null for one that is no property, and may replace the two names by
// those the member is kept under. Each value is stored twice: as out's
// member named by the local name, and in out's compound member named by
// the namespace, under the local name; a later element replaces an earlier
// one. Nothing happens without an entry or data.
typedef std::function<ZtCommonNS::ZtValue(ZtCommonNS::ZtName& ns, ZtCommonNS::ZtName& local,
                                          const UnicodeString& text)>
    PropertyMaker;
void loadPropertyPart(ZtCommonNS::ZtZipFileEntry* entry, int32_t depth, ZtCommonNS::ZtValue& out,
                      const PropertyMaker& makeValue);

} // namespace OoxCommon

#endif
