#ifndef ZTDOCUMENT_H
#define ZTDOCUMENT_H

#include <iosfwd>

#include "ZtNode.h"
#include "ZtXmlSerializer.h"

namespace ZtCommonNS {

class ZtAttr;
class ZtDocumentFragment;
class ZtElement;
class ZtNameTable;
class ZtProcessingInstruction;
class ZtTextNode;

// The document node and the factory of every node of its tree. Format
// libraries override the create operations to make their own node classes
// (the three-name createElementNS above all). Every created node is
// detached, owned by this document, has no flags, and is answered holding
// the only reference.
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

    // Adds the next node of the input to the tree and answers it; null when
    // nothing more is to be added. The lazy navigation of ZtNode calls it
    // for nodes flagged FLAG_LOADING. While no input is being loaded it
    // answers null.
    ZtNode* loadNextNode();

protected:
    ZtNameTable* m_nameTable;
    UnicodeString m_baseUri;
    UnicodeString m_documentUri;
    ZtPtr<ZtXmlSerializer> m_serializer;
};

} // namespace ZtCommonNS

#endif
