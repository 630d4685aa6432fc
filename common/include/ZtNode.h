#ifndef ZTNODE_H
#define ZTNODE_H

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtNodeList.h"
#include "ZtPtr.h"
#include "ZtValue.h"

namespace ZtCommonNS {

class ZtDocument;
class ZtNamedNodeMap;

// Base of every node of the document tree.
//
// The children of a node form a ring through nextSibling: the last child's
// nextSibling is the first child, so the first child is one step from the
// parent (lastChild->nextSibling) and a single child points to itself.
// previousSibling is linear (null for the first child). Forward walks must
// therefore stop at the parent's lastChild; getNextSibling() answers null
// there. A detached node has null parent and sibling links.
//
// A parent holds one counted reference on each child; the parent, sibling
// and owner-document links are not counted. The owner document must outlive
// the nodes it made.
//
// A node flagged FLAG_LOADING is still being filled by the document's tree
// builder: the navigation operations (getFirstChild, getLastChild,
// hasChildNodes, getNextSibling) pull more nodes through
// ZtDocument::loadNextNode before they answer. getPreviousSibling and
// getParentNode never load.
//
// Destroying a node never recurses over its subtree, whatever its depth; a
// descendant still held by someone else survives with its own subtree.
class ZtNode : public ZtRCObject
{
public:
    static constexpr unsigned TYPE_ID = 0xFF72074Au;

    // The W3C DOM node types.
    enum ZtNodeType {
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE = 2,
        TEXT_NODE = 3,
        CDATA_SECTION_NODE = 4,
        ENTITY_REFERENCE_NODE = 5,
        ENTITY_NODE = 6,
        PROCESSING_INSTRUCTION_NODE = 7,
        COMMENT_NODE = 8,
        DOCUMENT_NODE = 9,
        DOCUMENT_TYPE_NODE = 10,
        DOCUMENT_FRAGMENT_NODE = 11,
        NOTATION_NODE = 12
    };

    enum {
        // The children are still being read from the parser.
        FLAG_LOADING = 0x1,
        // The content has been read completely.
        FLAG_CLOSED = 0x2,
        // For subclasses: the tree builder never continues inside a node
        // carrying it when an end tag closes one of its children.
        FLAG_COMPLEMENTAL = 0x4
    };

    explicit ZtNode(ZtDocument* ownerDocument)
        : m_flags(0), m_parent(nullptr), m_nextSibling(nullptr), m_previousSibling(nullptr),
          m_lastChild(nullptr), m_ownerDocument(ownerDocument)
    {}
    ~ZtNode() override;

    ZtNode(const ZtNode&) = delete;
    ZtNode& operator=(const ZtNode&) = delete;

    unsigned getTypeID() const override;
    bool isA(unsigned id) const override;
    UnicodeString getTypeName() const override;

    // ---- Names and values ---------------------------------------------------

    // "prefix:localName" interned, or the local name without prefix.
    virtual ZtName getNodeName() const;
    virtual ZtName getLocalName() const = 0;
    virtual ZtName getFOName() const;
    virtual ZtName getNamespaceUri() const;
    virtual ZtName getPrefix() const;
    virtual void setPrefix(ZtName prefix);
    virtual ZtValue getNodeValue() const;
    // Throws common error 11 naming the node's class unless overridden.
    virtual void setNodeValue(const ZtValue& value);
    virtual ZtNodeType getNodeType() const = 0;

    // ---- Navigation -----------------------------------------------------------

    virtual ZtNode* getParentNode() const;
    virtual bool hasChildNodes() const;
    // A live list of the children.
    virtual ZtPtr<ZtNodeList> getChildNodes() const;
    virtual ZtNode* getFirstChild() const;
    virtual ZtNode* getLastChild() const;
    virtual ZtNode* getPreviousSibling() const;
    virtual ZtNode* getNextSibling() const;
    // Null for the document itself.
    virtual ZtDocument* getOwnerDocument() const;

    // ---- Edits ----------------------------------------------------------------
    //
    // The edits check their arguments before they change anything: a null
    // node (common error 3), a reference or old child that is not a child of
    // this node (9), a new child made by another document (6), and a new
    // child that is an attribute, this node or one of its ancestors (10: it
    // would make a cycle). A new child that already has a parent is taken
    // from it first.

    virtual ZtNode* insertBefore(ZtNode* newChild, ZtNode* refChild);
    // Answers the old child, which keeps the reference this node held.
    virtual ZtPtr<ZtNode> replaceChild(ZtNode* newChild, ZtNode* oldChild);
    // Answers the child, which keeps the reference this node held, its own
    // children and its flags.
    virtual ZtPtr<ZtNode> removeChild(ZtNode* oldChild);
    virtual ZtNode* appendChild(ZtNode* newChild);

    // ---- Attributes and cloning -----------------------------------------------

    virtual ZtNamedNodeMap* getAttributes() const;
    virtual bool hasAttributes() const;
    virtual ZtPtr<ZtNode> cloneNode(bool deep) const;
    // Copies what a clone takes over from this node (the flags) to target.
    virtual void cloneMembers(ZtNode* target) const;

    // ---- Namespace lookups (W3C DOM Level 3, Appendix B) ----------------------

    virtual ZtName lookupPrefix(ZtName namespaceUri) const;
    virtual bool isDefaultNamespace(ZtName namespaceUri) const;
    virtual ZtName lookupNamespaceUri(ZtName prefix) const;

    // ---- Hooks and predicates for subclasses -----------------------------------

    // Called before the attributes are written.
    virtual void finishAttributes();
    virtual bool isElementNode() const;
    virtual bool isProcessingInstruction() const;
    virtual bool isText() const;
    virtual bool saveTextTag() const;
    virtual bool isFO() const;
    virtual bool isZtXFO() const;
    virtual bool isArea() const;
    virtual bool isCSS() const;
    virtual bool isHTML() const;
    virtual bool isXML() const;
    virtual bool isHTMLSyntax() const;
    virtual bool isXHTMLSyntax() const;
    virtual bool isBlock() const;
    virtual bool isInline() const;
    virtual bool isNeutral() const;
    virtual bool isInlineBlock() const;
    virtual bool isOutOfLine() const;

    // The node's own text (text, processing-instruction data, attribute
    // value); empty for other nodes.
    virtual UnicodeString getText() const;
    virtual void setText(const UnicodeString& text);

    // ---- Live lists -------------------------------------------------------------

    // Descendant elements by local name ("*" matches every element).
    virtual ZtPtr<ZtNodeList> getElementsByTagName(ZtName name) const;
    virtual ZtPtr<ZtNodeList> getElementsByTagNameNS(ZtName namespaceUri, ZtName localName) const;
    // Every descendant in document order.
    virtual ZtPtr<ZtNodeList> getDescendantNodes() const;
    // An iterator over getDescendantNodes() on the first descendant.
    virtual ZtNodeIterator getIterator() const;

    // The tree builder appends elements and text through these two.
    virtual ZtNode* appendChildEx(ZtNode* child);
    // Appends the owner document's createTextNodeElement(text, this); null
    // (and nothing appended) when the document makes no node.
    virtual ZtNode* appendChildText(const UnicodeString& text);

    // The base URI: the parent's, else the owner document's (elements apply
    // their xml:base attribute).
    virtual UnicodeString getBaseUri() const;
    // The source position of the nearest element before this node (a
    // previous sibling or, failing that, the parent); -1 when unknown.
    virtual int getSourceLineNumber() const;
    virtual void setSourceLineNumber(int line);
    virtual int getSourceColumnNumber() const;
    virtual void setSourceColumnNumber(int column);

    virtual bool isBidiOverride() const;
    virtual bool isBlockOrBdo(bool flag);
    virtual bool isBidiDone() const;
    virtual void bidiDone(int level);

    // ---- Tree helpers ---------------------------------------------------------------

    // Unlinks every child and drops this node's reference on each; their
    // own subtrees stay with them.
    void removeAllChildNodes();
    // Tears the whole subtree down (without recursion) and answers the number
    // of nodes unlinked; a descendant held elsewhere survives, childless.
    long deleteAllChildNodes();
    // deleteAllChildNodes of node and each of its previous siblings.
    static long deleteAllChildNodes(ZtNode* node);

    // This node or the first following sibling that is not a text node of
    // white space only; null when the siblings run out.
    ZtNode* getNextSiblingOrSelfIgnoreEmptyOrWhitespace() const;
    // Inserts a text node holding one line feed before refChild.
    ZtNode* insertBeforeTextLF(ZtNode* refChild);
    // Moves first and its following siblings up to (not including) stop to
    // the end of this node's children, in order.
    void appendChildren(ZtNode* first, ZtNode* stop);
    ZtNode* appendChildTextLF();

    bool isDescendantOf(const ZtNode* other) const;
    bool isDescendantOrSelfOf(const ZtNode* other) const;
    // After other in document order and not inside it.
    bool isFollowingOf(const ZtNode* other) const;
    // Before other in document order and not one of its ancestors.
    bool isPrecedingOf(const ZtNode* other) const;
    int countPrecedingSiblings() const;
    int countFollowingSiblings() const;

    ZtNode* getChildNodeByName(ZtName localName) const;
    ZtNode* getChildNodeByName(ZtName localName, const ZtNode* after) const;
    ZtNode* getChildNodeByNameNS(ZtName namespaceUri, ZtName localName) const;
    ZtNode* getChildNodeByNameNS(ZtName namespaceUri, ZtName localName, const ZtNode* after) const;
    ZtNode* getChildNodeByTypeID(unsigned typeId) const;
    ZtNode* getAncestorByName(ZtName localName) const;
    ZtNode* getAncestorOrSelfByName(ZtName localName) const;
    ZtNode* getAncestorByNameNS(ZtName namespaceUri, ZtName localName) const;
    ZtNode* getAncestorByTypeID(unsigned typeId) const;
    ZtNode* getAncestorOrSelfByTypeID(unsigned typeId) const;
    ZtNode* getCommonAncestorOrSelf(const ZtNode* other) const;
    ZtNode* getCommonAncestor(const ZtNode* other) const;

    // The text of a text node; for an element the texts of all text nodes
    // below it in document order; otherwise getText().
    UnicodeString getInnerText() const;
    // Parent steps before the document (or nothing) is reached: 0 for the
    // document element and the document.
    int getNodeDepth() const;
    int getChildNodeCount() const;
    // 1 plus the number of node's previous siblings; 0 for null.
    int getPreviousOrSelfNodeCount(const ZtNode* node) const;
    // The nearest ancestor without FLAG_COMPLEMENTAL.
    ZtNode* getParentNodeUncomplemental() const;

    // ---- State flags -------------------------------------------------------------

    unsigned getFlags() const { return m_flags; }
    void addFlags(unsigned flags) { m_flags |= flags; }
    void clearFlags(unsigned flags) { m_flags &= ~flags; }

protected:
    // Throws the edit errors for a node about to become a child of this one.
    void checkNewChild(ZtNode* newChild, int source) const;
    // Whether node is linked in as a child of this node (attributes never
    // are).
    bool isChild(const ZtNode* node) const;
    // Takes node from its present parent, if any.
    static void detachFromParent(ZtNode* node);
    // Asks the owner document for one more node; false when nothing was
    // added.
    bool loadNext() const;
    // Releases the whole subtree as the destructor does (without recursion;
    // a descendant held elsewhere keeps its own subtree). The document runs
    // it before its own members die, since the teardown may still reach
    // the tree builder.
    void tearDown();
    // The base URI of node by the xml:base rule, walking up iteratively.
    static UnicodeString computeBaseUri(const ZtNode* node);
    // The recorded source line (or column) of the nearest element at or
    // before node; -1 when there is none.
    static int sourcePosition(const ZtNode* node, bool column);

    unsigned m_flags;
    ZtNode* m_parent;
    ZtNode* m_nextSibling;
    ZtNode* m_previousSibling;
    ZtNode* m_lastChild;
    ZtDocument* m_ownerDocument;

private:
    friend class AttrNodeMap;
    friend class ZtDocument;

    // Links a checked, detached node in as the last child and takes a
    // reference on it.
    ZtNode* linkLastChild(ZtNode* newChild);
};

} // namespace ZtCommonNS

#endif
