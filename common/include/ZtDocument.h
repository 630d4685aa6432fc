#ifndef ZTDOCUMENT_H
#define ZTDOCUMENT_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ZtMutex.h"
#include "ZtNode.h"
#include "ZtXmlParser.h"
#include "ZtXmlSerializer.h"

namespace ZtCommonNS {

class ZtAttr;
class ZtDocumentFragment;
class ZtElement;
struct LoadedAttributes;
class ZtNameTable;
class ZtProcessingInstruction;
class ZtTextNode;
class ZtUri;

// The document node and the factory of every node of its tree. Format
// libraries override the create operations to make their own node classes
// (the three-name createElementNS above all). Every created node is
// detached, owned by this document, has no flags, and is answered holding
// the only reference.
//
// It is also the tree builder: load and loadXml read a document through the
// document's pull parser, either at once or, with lazy loading (a subclass
// choice), one node at a time whenever navigation reaches a node flagged
// FLAG_LOADING. Elements of the XInclude namespace are resolved while
// loading unless the XInclude switch is off (package readers turn it off:
// a document must not make the library read files or URLs it names).
//
// Its ownerDocument link points to itself (getOwnerDocument() answers
// null), and it holds a reference on the shared name table for its life.
class ZtDocument : public ZtNode
{
public:
    static constexpr unsigned TYPE_ID = 0x2A780AB6u;

    ZtDocument();
    ~ZtDocument() override;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // "#document".
    ZtName getLocalName() const override;
    ZtNodeType getNodeType() const override;
    ZtDocument* getOwnerDocument() const override;
    // The base URI set with setBaseUri, else the document URI.
    UnicodeString getBaseUri() const override;

    // The first child element (loading as needed), or null.
    virtual ZtElement* getDocumentElement() const;
    // A plain Element with the prefix and local name split from name.
    virtual ZtPtr<ZtElement> createElement(ZtName name);
    // Splits qualifiedName, then the three-name form.
    virtual ZtPtr<ZtElement> createElementNS(ZtName namespaceUri, ZtName qualifiedName);
    // An ElementNS with the three names.
    virtual ZtPtr<ZtElement> createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName);
    virtual ZtPtr<ZtTextNode> createTextNode(const UnicodeString& text);
    virtual ZtPtr<ZtProcessingInstruction> createProcessingInstruction(ZtName target,
                                                                       const UnicodeString& data);
    virtual ZtPtr<ZtDocumentFragment> createDocumentFragment();
    // "xmlns" and names with the prefix "xmlns" or "xml" get their fixed
    // namespace; other prefixed names no namespace; unprefixed names make a
    // plain Attr. The value is null.
    virtual ZtPtr<ZtAttr> createAttribute(ZtName name);
    virtual ZtPtr<ZtAttr> createAttributeNS(ZtName namespaceUri, ZtName qualifiedName);
    // An AttrNS when the namespace or the prefix is given, else a plain Attr.
    virtual ZtPtr<ZtAttr> createAttributeNS(ZtName namespaceUri, ZtName prefix, ZtName localName);
    // The text node the tree builder appends to parent: createTextNode(text)
    // here; subclasses may make another node, or none (null drops the text).
    virtual ZtPtr<ZtNode> createTextNodeElement(const UnicodeString& text, ZtNode* parent);

    // ---- Saving -------------------------------------------------------------
    //
    // The tree, or the subtree of node (the document when null), written as
    // XML through the document's writer. Writer errors propagate; a node
    // that is neither element, text, processing instruction, document nor
    // fragment raises common error 18, and the output ends where the walk
    // stopped.

    // To the file at path: declaration, tree, end of document.
    void save(const UnicodeString& path, ZtNode* node, const UnicodeString& encoding,
              const UnicodeString& standalone);
    void save(std::ostream& out, ZtNode* node, const UnicodeString& encoding,
              const UnicodeString& standalone);
    // With a comment and a document type declaration (each written when not
    // empty) between the XML declaration and the tree.
    void save(const UnicodeString& comment, const UnicodeString& docdecl, std::ostream& out,
              ZtNode* node, const UnicodeString& encoding, const UnicodeString& standalone);
    // The XML of node as text; the XML declaration only for the whole
    // document.
    UnicodeString saveXml(ZtNode* node);
    // Incremental writing: the document element's start tag with its
    // attributes, then saveChildElement for each subtree to stand inside
    // it, then closeDocumentElement. The output stays open in between (a
    // stream must stay alive until closeDocumentElement).
    void saveDocumentElement(const UnicodeString& path);
    void saveDocumentElement(std::ostream& out);
    void saveChildElement(ZtNode* node);
    void closeDocumentElement();
    // The save walk onto the writer's current output.
    void doSave(ZtNode* node);
    void doSave(ZtNode* node, bool startTagOnly);
    // The attributes of one element, compounds as one attribute per member.
    void saveAttributes(ZtNode* element);
    // The document's writer, created on first use; the document keeps it.
    ZtXmlSerializer* getSerializer();
    // Replaces the writer (null allowed).
    void setSerializer(ZtXmlSerializer* serializer);

    // The document URI, else the base URI.
    UnicodeString getDocumentUri() const;
    // Stores text as the base URI, after an http URI has followed its known
    // or live redirection.
    void setBaseUri(const UnicodeString& text);

    // ---- Loading ------------------------------------------------------------
    //
    // Each form replaces the children of its target (parent, or the document
    // when parent is null) with what it reads; loading the document itself
    // also sets the document URI. A load in progress is abandoned first.
    // Parser errors propagate to the caller of the load or of the navigation
    // that triggered a lazy step; the nodes added before stay.

    // Reads the resource uri names.
    void load(ZtUri& uri, ZtNode* parent);
    // The same with a path or URI text.
    void load(const UnicodeString& uri, ZtNode* parent);
    // Reads in, which stays the caller's and must stay alive and unmoved
    // while loading may continue (with lazy loading, until the tree has been
    // read, abort has been called or the document is gone).
    void load(std::istream& in, ZtNode* parent, const UnicodeString& documentUri);
    // Loads the document from the input the parser was given beforehand.
    void load();
    // Reads the text completely, whatever the lazy-loading choice. Loading
    // ends with the call, also when it fails.
    void loadXml(const UnicodeString& xml, ZtNode* parent);
    // Starts loading into parent (the document when null) from the parser's
    // current input: the whole input at once, or only on demand when lazy.
    void doLoad(ZtNode* parent, bool lazy);

    // Adds the next node of the input to the tree and answers it; null when
    // nothing more is to be added. The lazy navigation of ZtNode calls it
    // for nodes flagged FLAG_LOADING. Each step holds the document's loading
    // lock (abort takes it too); a step or abort from inside a step of the
    // same thread passes.
    ZtNode* loadNextNode();
    // Ends any loading: later navigation answers what has been read.
    void abort();
    // The number of attribute maps the elements of this document have made
    // (a cost count: elements without attributes make none).
    long getAttributeMapsMade() const
    {
        return __atomic_load_n(&m_attributeMapsMade, __ATOMIC_RELAXED);
    }

    // The document's parser, created on first need; the document keeps it.
    ZtXmlParser* getParser();
    // Replaces the parser (null allowed) and empties the document URI.
    void setParser(ZtXmlParser* parser);

    // Whether XInclude elements are resolved while loading (the default).
    // Off, they are ordinary elements and nothing they name is read.
    void setXIncludeEnabled(bool enabled);
    bool isXIncludeEnabled() const { return m_xincludeEnabled; }

protected:
    // Whether the builder makes a node of an element below the document
    // element (always, unless a subclass decides otherwise). An element
    // left out costs no node and no attributes: its content is added to
    // the nearest element kept, in document order, so that the text below
    // every element kept reads the same. parent: the element's parent when
    // that is in the tree, null when it was left out.
    virtual bool keepsElement(ZtName namespaceUri, ZtName localName, const ZtNode* parent);

    // ---- Empty elements taken as events ---------------------------------------
    //
    // A document whose walk hands elements to handlers can take an empty
    // element (a start tag closing itself) as an event of its own, without
    // a node: its handler runs from the parser's start tag, and the tree
    // never holds the element. Everything before it must have been walked
    // by then, so the builder asks only while the document allows it (from
    // a step of its walk, which stands where the tree ends) and before the
    // step closed an element of the tree, which the walk has yet to leave.
    // One met after such a close waits: the step ends there and the next
    // one starts with it.

    // Whether the document took the empty element the parser stands on
    // (its start tag); its end tag then closes nothing. parent: the node it
    // would have been appended to. False here.
    virtual bool takesEmptyElement(ZtName namespaceUri, ZtName localName, ZtNode* parent);
    // Whether a step of the walk would take such an empty element (asked
    // where it waits for one). False here.
    virtual bool takesEmptyElementLater(ZtName namespaceUri, ZtName localName);
    void setTakingEmptyElements(bool on) { m_takingEmpty = on; }
    // A document that takes empty elements has them wait after a close in
    // every step of loading, not only the walk's: a load a handler makes
    // (reading its element's text) leaves those after the element's end to
    // the walk.
    void setEmptyElementsWaitInEveryStep(bool on) { m_emptyElementsWaitInEveryStep = on; }

public:
    // A reader walking the tree as it loads (the text of one paragraph, say)
    // may take empty elements it reads for what they stand for (a blank, a
    // tab) the same way, while it is set here: the builder offers it each
    // empty element met before the step closes an element of the tree,
    // after what the reader has already seen. The reader answers whether it
    // took the element (then no node is made), reading only the names, the
    // parent the element would have had and the parser's attributes; it may
    // not load. An element it reads (readsEmptyElement) met after a close
    // waits for the next step.
    class EmptyElementReader
    {
    public:
        virtual bool takeEmptyElement(ZtName namespaceUri, ZtName localName, ZtNode* parent,
                                      ZtXmlParser& parser) = 0;
        virtual bool readsEmptyElement(ZtName namespaceUri, ZtName localName) const = 0;

    protected:
        ~EmptyElementReader() = default;
    };
    // Sets the reader (null: none); answers the one it replaces.
    EmptyElementReader* setEmptyElementReader(EmptyElementReader* reader)
    {
        EmptyElementReader* before = m_emptyElementReader;
        m_emptyElementReader = reader;
        return before;
    }

protected:
    // ---- A break of the input ---------------------------------------------------
    //
    // After a step of loading threw the parser's error: whether the input
    // after the break holds anything a reader of the tree may take as text
    // (text, or an element mayGiveText accepts) inside the document
    // element, where a reader looks: not inside skipped, an element of the
    // tree still open whose rest nobody reads (null: none). Reads the rest
    // of the input: loading is over after it.
    bool contentFollowsBreak(const ZtNode* skipped);
    // Whether an element of these names may give a reader text, asked of
    // the elements that follow a break. True here.
    virtual bool mayGiveText(ZtName namespaceUri, ZtName localName);
    // Whether the reader passes over an element that follows a break, with
    // all it holds, reading nothing of it; asked before mayGiveText.
    // attribute answers the start tag's attributes as written (a bogus
    // string for one it lacks, or one not read). False here.
    virtual bool
    passedOverAfterBreak(ZtName namespaceUri, ZtName localName,
                         const std::function<UnicodeString(ZtName ns, ZtName local)>& attribute);
    // Throws the break of the input that the last step of loading met
    // after it closed an element (it waits for the next step); nothing when
    // there is none. A walk that ends where the document element ends asks
    // for no further step.
    void throwWaitingBreak();

    // Unlinks and releases the children of parent but keep (the place a
    // walk stands on), loading nothing.
    void dropLoadedChildren(ZtNode* parent, const ZtNode* keep);
    // Gives element the attributes of the parser's start tag in place of
    // whatever it held: an element a document reuses from event to event.
    static void loadEventAttributes(ZtElement& element, ZtXmlParser& parser);

    ZtNameTable* m_nameTable;
    ZtPtr<ZtXmlParser> m_parser;
    UnicodeString m_baseUri;
    UnicodeString m_documentUri;
    ZtPtr<ZtXmlSerializer> m_serializer;
    // A place of the builder: a node of the tree counted, so that a
    // subtree removed while loading cannot leave the builder on a freed
    // node; the document itself not (it would keep itself, its parser and
    // its input alive after the caller's last release).
    class LoadPosition
    {
    public:
        explicit LoadPosition(ZtNode* document) : m_document(document) {}
        LoadPosition& operator=(ZtNode* node)
        {
            m_atDocument = node != nullptr && node == m_document;
            m_node = m_atDocument ? nullptr : node;
            return *this;
        }
        ZtNode* get() const { return m_atDocument ? m_document : m_node.get(); }
        explicit operator bool() const { return get() != nullptr; }

    private:
        ZtNode* const m_document;
        ZtPtr<ZtNode> m_node;
        bool m_atDocument = false;
    };
    // The last node the builder added (the load target before the first,
    // the document when it closed the document node); null when no loading
    // is in progress.
    LoadPosition m_loadPosition;
    // Parser depth of an element whose content is being skipped; 0 if none.
    int32_t m_skipDepth;
    // Parser depths of the open elements left out of the tree, innermost
    // last: their end tags close nothing.
    std::vector<int32_t> m_passedDepths;
    // Load on demand; subclasses choose it in their constructors.
    bool m_lazyLoad;
    // An XInclude include element has been processed.
    bool m_xincludeSeen;
    bool m_xincludeEnabled;

private:
    friend class ZtElement;
    class LoadingGuard;

    long m_attributeMapsMade = 0;
    bool m_takingEmpty = false;
    bool m_emptyElementsWaitInEveryStep = false;
    // The parser stands on a start tag the next step begins with.
    bool m_startTagWaits = false;
    EmptyElementReader* m_emptyElementReader = nullptr;
    // The loading lock: 0 free, 1 held, 2 held with a thread waiting for
    // it. The usual step (one thread reading its own document) costs a
    // compare-exchange and an exchange, where a mutex took a hundred
    // instructions a node.
    std::atomic<int> m_loadingState{0};
    // The holding thread (a default id when free): only that thread can
    // find its own id here.
    std::atomic<std::thread::id> m_loadingOwner{};
    std::mutex m_loadingWaitMutex;
    std::condition_variable m_loadingWait;

public:
    // The tree builder's: hands element the attributes it read (see
    // ZtElement), taken over.
    static void keepLoadedAttributes(ZtElement& element, LoadedAttributes* attributes);

private:
    // Handles a start tag in the XInclude namespace. Answers true when the
    // input ended inside it.
    bool processXInclude(ZtElement* element);
    // The step of loadNextNode, under the lock, and its pieces.
    ZtNode* buildNextNode();
    // The next event of the step: the start tag that waits for it, or the
    // parser's next. A break of the input that comes after the step closed
    // an element waits for the next step (false).
    bool nextLoadEvent(ZtXmlParser::EventType& event, bool closedInStep);
    // Inside the content of a refused element: whether the event belongs
    // to it (and is passed over).
    bool passesRefusedContent(ZtXmlParser::EventType event);
    // The parser's text appended to parent; null when the factory made no
    // node of it.
    ZtNode* appendLoadedText(ZtNode* parent);
    // What became of an empty element offered to the walk's taker or the
    // reader (see takesEmptyElement).
    enum EmptyElementAnswer { EMPTY_ELEMENT_LEFT, EMPTY_ELEMENT_TAKEN, EMPTY_ELEMENT_WAITS };
    EmptyElementAnswer offerEmptyElement(ZtName ns, ZtName name, ZtNode* parent, bool closedInStep);
    // The element of the parser's start tag appended to parent, with its
    // attributes; null when the factory made none or parent refused it (its
    // content is then passed over), and for an XInclude element, which is
    // resolved instead (inputEnded: the input ended inside it).
    ZtElement* appendLoadedElement(ZtName ns, ZtName name, ZtNode* parent, bool xinclude,
                                   bool& inputEnded);
    // A break of the input met after a step closed an element: the next
    // step throws it.
    std::unique_ptr<ZtError> m_breakAfterClose;
};

} // namespace ZtCommonNS

#endif
