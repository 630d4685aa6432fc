#ifndef OOXPACKAGEDOCUMENT_H
#define OOXPACKAGEDOCUMENT_H

#include <istream>
#include <memory>

#include "OoxPackageElement.h"
#include "OoxZipFile.h"
#include "ZtDocument.h"
#include "ZtTreeIterator.h"

namespace OoxCommon {

// What the OOXML and the ODF part documents share: a package owned by the
// root document, the part entry read into the tree lazily from a stream of
// the document's own, and the position of the element walk with its
// auto-remove switch. It has no type identity of its own.
//
// Nothing a part names outside the package is read: no DTD, no external
// entity, no XInclude.
class PackageDocument : public ZtCommonNS::ZtDocument
{
public:
    // With auto-remove (the default) the walk drops the elements it has
    // passed.
    void setAutoRemove(bool autoRemove) { m_autoRemove = autoRemove; }
    // Removes node from the tree unless it is null, detached or the walk's
    // current node; whether it did.
    bool removeElement(ZtCommonNS::ZtNode* node);
    // The entry this document holds; null before loading.
    ZtCommonNS::ZtZipFileEntry* getPartEntry() const { return m_partEntry; }
    // A start handler that wrote the text of its element as it read it says
    // so when a break of the part's XML stops it there: the walk that
    // resumes at the break does not give it that element again (others read
    // again what the part holds of theirs).
    void wroteBeforeBreak(const ZtCommonNS::ZtNode* element) { m_wroteBeforeBreak = element; }

    // Notes to the package the part being read when its parser left
    // attributes or names out (see OoxZipFile::noteMarkupCut). A part is
    // noted when it is closed; a driver asks for the one still open
    // before it tells the cuts.
    void noteMarkupCut();

protected:
    PackageDocument();
    // Ends loading, then deletes the package this document owns.
    ~PackageDocument() override;

    // Replaces the package by a new one opened on path, or on in (deleted
    // with the package when own).
    void openPackage(const char* path);
    void openPackage(std::istream* in, bool own);
    // Starts reading entry into the tree (lazily); false, with the tree
    // emptied, when the entry has no data. package: the one entry belongs
    // to (this document's own when null), told of the part when its
    // decode budget cuts it.
    bool loadEntry(ZtCommonNS::ZtZipFileEntry* entry, const OoxZipFile* package = nullptr);
    // Starts reading in (the caller's, kept alive as load() asks) into the
    // tree; the first node is read at once, the rest as the walk goes.
    void beginLoad(std::istream& in);
    // Starts reading entry's part from in, a stream made of its content (a
    // part read in pieces), as loadEntry does: its breaks are noted as the
    // part's. The caller keeps in until the part is closed.
    void loadEntryFrom(ZtCommonNS::ZtZipFileEntry* entry, const OoxZipFile* package,
                       std::istream& in);
    // Drops the part being read: loading ends before its stream goes, and
    // the walk has no root.
    void closePart();
    // The next event of the walk will be element's end (end true) or start.
    // Nothing for the element of an event taken without a node.
    void positionWalk(ZtCommonNS::ZtNode* element, bool end);

    // ---- A break of the part's XML ---------------------------------------------
    //
    // The walk of a part whose XML breaks ends at the break: what the parser
    // built before it is walked to its end, the elements still open closed,
    // as if the part ended there. The package hears where the part broke
    // (notePartDamage) and, once the walk has read on, whether the break
    // may have cost the part text: it did unless nothing after it in the
    // part would have been read as text (see ZtDocument::contentFollowsBreak)
    // where the walk reads, outside an element whose rest the walk was
    // passing over when the break came.

    // Ends the part at its break: loading ends, the start handler the break
    // stopped (m_startRunning) runs again over what was read of its
    // element unless it wrote that already (wroteBeforeBreak), and the walk
    // dispatches the rest of the elements built, closing those still open.
    void resumeWalkAtBreak();
    // The start handler of element, run again by resumeWalkAtBreak.
    virtual void restartHandler(PackageElement* element) = 0;
    // One step of the walk after a break: false at its end or once the
    // document asks the walk to end.
    virtual bool stepAfterBreak() = 0;
    // The element whose start handler is running, innermost; null between
    // handlers. Left set when a handler does not return: a break of the
    // part's XML met while it reads its element.
    PackageElement* m_startRunning = nullptr;
    // Names this document's part to its package as damaged where the parser
    // stopped, when error is the parser's (the part's XML breaks there).
    // Whether the reading of the part may end at the break and the document
    // go on: a break of the part's XML that no decode cut made (the XML a
    // cut ends early is told as the cut).
    bool notePartDamage(const ZtCommonNS::ZtError& error) const;

    // ---- Empty elements taken as events ----------------------------------------
    //
    // A part of millions of empty paragraphs, breaks or tabs would make and
    // drop a node for each. A document class whose handlers of such an
    // empty element read nothing but the element itself (its names, its
    // attributes, its parent's name) turns this on and names those
    // elements: the builder then hands them to their handlers from the
    // parser's start tag while the walk steps (see
    // ZtDocument::takesEmptyElement), in the walk's order, the start event
    // and the end event in turn, each with one element the document reuses
    // (it stands below the node it would have been appended to without
    // being its child). Handlers run nowhere else.
    void setTakesEmptyElements(bool on)
    {
        m_takesEmpty = on;
        setEmptyElementsWaitInEveryStep(on);
    }
    // Turns the builder's taking on for one step of the walk (the walk
    // moving on to its next report; no handler running).
    class WalkStep
    {
    public:
        explicit WalkStep(PackageDocument& document) : m_document(document)
        {
            document.setTakingEmptyElements(document.m_takesEmpty);
        }
        ~WalkStep() { m_document.setTakingEmptyElements(false); }
        WalkStep(const WalkStep&) = delete;
        WalkStep& operator=(const WalkStep&) = delete;

    private:
        PackageDocument& m_document;
    };
    // The element of one event: named, given the parser's attributes and
    // its source position, below parent. As the walk's entry of an element
    // would, the walked children of parent leave the tree first (with
    // auto-remove: all but the walk's place). endEvent unlinks it again.
    PackageElement* beginEvent(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                               ZtCommonNS::ZtNode* parent);
    void endEvent(PackageElement* element) { element->setEventParent(nullptr); }
    bool isEventElement(const ZtCommonNS::ZtNode* node) const
    {
        return node && node == m_eventElement.get();
    }
    // A new element of the document's class for events (null: none).
    virtual ZtCommonNS::ZtPtr<PackageElement> makeEventElement(ZtCommonNS::ZtName namespaceUri,
                                                               ZtCommonNS::ZtName prefix,
                                                               ZtCommonNS::ZtName localName);

    bool m_takesEmpty = false;
    // A handler of an event asked the walk to end (isParseError).
    bool m_walkStopped = false;

    OoxZipFile* m_package;
    ZtCommonNS::ZtZipFileEntry* m_partEntry;
    // The package the part being read belongs to (the root document's).
    const OoxZipFile* m_partPackage;
    const ZtCommonNS::ZtNode* m_wroteBeforeBreak = nullptr;
    ZtCommonNS::ZtTreeIterator m_walk;
    bool m_autoRemove;

private:
    // The part's content, a stream of this document's own: another reader
    // of the same entry cannot rewind it under the lazy parser.
    std::unique_ptr<std::istream> m_partStream;
    ZtCommonNS::ZtPtr<PackageElement> m_eventElement;
    // The part being read, as noteMarkupCut names it, and its package.
    UnicodeString m_readPartName;
    const OoxZipFile* m_readPackage = nullptr;
    // An open element whose rest the walk was passing over (positionWalk to
    // its end) when the part broke: what follows the break inside it is
    // not read anyway.
    const ZtCommonNS::ZtNode* m_skippedAtBreak = nullptr;

    // Tells the package the part's break cost it no text.
    void noteBreakCostsNoText() const;
};

} // namespace OoxCommon

#endif
