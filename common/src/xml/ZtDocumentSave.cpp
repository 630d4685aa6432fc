// The document written back as XML: the save walk over a tree or subtree,
// the attributes with their typed values, and incremental writing.
#include "ZtDocument.h"

#include <sstream>

#include "ZtAttr.h"
#include "ZtColor.h"
#include "ZtCommonError.h"
#include "ZtElement.h"
#include "ZtNamedNodeMap.h"
#include "ZtTreeIterator.h"
#include "ZtValue.h"
#include "ZtXmlSerializerImpl.h"
#include "ZtXmlUtil.h"

namespace ZtCommonNS {

namespace {

// Lets go of the writer's output when an error leaves a save, while the
// stream is still alive (a string stream of saveXml dies with the call; a
// caller's stream may die before the document).
class OutputGuard
{
public:
    explicit OutputGuard(ZtXmlSerializer* writer) : m_writer(writer), m_done(false) {}
    // Runs on each way out of a save. The type check comes before the cast because setSerializer
    // can install another kind of writer, which is left as it is.
    ~OutputGuard()
    {
        if (!m_done && m_writer && m_writer->isA(ZtXmlSerializerImpl::TYPE_ID))
            static_cast<ZtXmlSerializerImpl*>(m_writer)->closeStream();
    }
    // A copy would close the same writer's stream a second time.
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

    // Call this after the last write; from then on the destructor leaves the output alone.
    void done() { m_done = true; }

private:
    ZtXmlSerializer* m_writer;
    bool m_done;
};

} // namespace

// Creates the default writer on first use and keeps it, so the calls of an incremental save all
// reach the same writer and its open output.
ZtXmlSerializer* ZtDocument::getSerializer()
{
    if (!m_serializer)
        m_serializer = ZtXmlUtil::createXmlSerializer();
    return m_serializer.get();
}

// Passing null drops the current writer, and the next getSerializer creates a default one.
// Changing the writer between saveDocumentElement and closeDocumentElement would lose the output
// set on the old one.
void ZtDocument::setSerializer(ZtXmlSerializer* serializer)
{
    m_serializer = serializer;
}

// ---- Whole documents ------------------------------------------------------------------

void ZtDocument::save(const UnicodeString& path, ZtNode* node, const UnicodeString& encoding,
                      const UnicodeString& standalone)
{
    ZtXmlSerializer* writer = getSerializer();
    // The guard stands before setOutput so that an error while opening the output is covered too.
    OutputGuard guard(writer);
    writer->setOutput(path, encoding, standalone);
    writer->startDocument(UnicodeString(), UnicodeString());
    // A null node means the whole document.
    doSave(node ? node : this);
    writer->endDocument();
    guard.done();
}

void ZtDocument::save(std::ostream& out, ZtNode* node, const UnicodeString& encoding,
                      const UnicodeString& standalone)
{
    save(UnicodeString(), UnicodeString(), out, node, encoding, standalone);
}

void ZtDocument::save(const UnicodeString& comment, const UnicodeString& docdecl, std::ostream& out,
                      ZtNode* node, const UnicodeString& encoding, const UnicodeString& standalone)
{
    ZtXmlSerializer* writer = getSerializer();
    OutputGuard guard(writer);
    writer->setOutput(out, encoding, standalone);
    writer->startDocument(UnicodeString(), UnicodeString());
    // Both go between the start of the document and its first node, the comment ahead of the
    // docdecl; an empty string writes nothing.
    if (!comment.isEmpty())
        writer->comment(comment);
    if (!docdecl.isEmpty())
        writer->docdecl(docdecl);
    doSave(node ? node : this);
    writer->endDocument();
    guard.done();
}

UnicodeString ZtDocument::saveXml(ZtNode* node)
{
    // Declared outside the block so that the stream outlives the guard, which may still close the
    // writer on it.
    std::ostringstream out;
    {
        ZtXmlSerializer* writer = getSerializer();
        OutputGuard guard(writer);
        writer->setOutput(out, UnicodeString(u"UTF-8"), UnicodeString());
        // startDocument is called only for the whole document; a subtree goes straight to its
        // nodes, though endDocument still ends both.
        if (!node || node == this)
            writer->startDocument(UnicodeString(), UnicodeString());
        doSave(node ? node : this);
        writer->endDocument();
        guard.done();
    }
    const std::string bytes = out.str();
    // The bytes are decoded as UTF-8 because that is the encoding given to setOutput above; the
    // two must change together.
    return UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// ---- Incremental writing --------------------------------------------------------------

// An error ends incremental writing: the output is let go of.
void ZtDocument::saveDocumentElement(const UnicodeString& path)
{
    ZtXmlSerializer* writer = getSerializer();
    OutputGuard guard(writer);
    writer->setOutput(path, UnicodeString(), UnicodeString());
    writer->startDocument(UnicodeString(), UnicodeString());
    // Writes only the root's start tag. endDocument is not called, so the output stays open for
    // saveChildElement and then closeDocumentElement.
    doSave(getDocumentElement(), true);
    guard.done();
}

// The caller's stream must stay alive until closeDocumentElement, since the writer goes on using
// it after this call returns.
void ZtDocument::saveDocumentElement(std::ostream& out)
{
    ZtXmlSerializer* writer = getSerializer();
    OutputGuard guard(writer);
    writer->setOutput(out, UnicodeString(), UnicodeString());
    writer->startDocument(UnicodeString(), UnicodeString());
    doSave(getDocumentElement(), true);
    guard.done();
}

// Writes one complete subtree at the writer's current position. It sets no output, so
// saveDocumentElement has to come first.
void ZtDocument::saveChildElement(ZtNode* node)
{
    OutputGuard guard(getSerializer());
    doSave(node);
    guard.done();
}

void ZtDocument::closeDocumentElement()
{
    ZtXmlSerializer* writer = getSerializer();
    OutputGuard guard(writer);
    // The end tag's name is read from the root at this point, so the root must still have the name
    // and namespace its start tag was written with.
    ZtElement* root = getDocumentElement();
    if (!root)
        throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtDocument_doSave,
                         UnicodeString(u"documentElement"));
    writer->endTag(root->getNamespaceUri(), root->getLocalName());
    writer->endDocument();
    guard.done();
}

// ---- The walk -------------------------------------------------------------------------

void ZtDocument::doSave(ZtNode* node)
{
    doSave(node, false);
}

void ZtDocument::doSave(ZtNode* node, bool startTagOnly)
{
    if (!node) {
        // Incremental writing needs the document element it names.
        if (startTagOnly)
            throwCommonError(ZtCOMMON_ERR_NULL_ARGUMENT, ZtSRC_ZtDocument_doSave,
                             UnicodeString(u"documentElement"));
        node = this;
    }
    // Writing a MathML element brings its entities into the document's
    // parser, which may still be loading this document; what it knew before
    // comes back afterwards, also when the save fails.
    ZtXmlParser* parser = getParser();
    // The maps are saved as keeper is initialised and restored by its destructor, which also
    // covers the early return after a lone start tag.
    struct EntityMapsKeeper {
        ZtXmlParser* parser;
        const void* saved;
        ~EntityMapsKeeper() { parser->recoverEntityMaps(saved); }
    } keeper{parser, parser->saveEntityMaps()};
    // The test looks at the node the walk starts from, not at the elements below it.
    if (node->getNodeType() == ELEMENT_NODE && node->getLocalName().getID() == ZtNAME_math)
        parser->addMathMLEntities();
    ZtXmlSerializer* writer = getSerializer();
    // Each ordinary element comes up twice, on entering and on leaving: for a holding b, the
    // writer gets start a, start b, end b, end a.
    ZtTreeIterator it = {node, node, false, ZtTreeIterator::MODE_BOTH};
    for (ZtNode* n = node; n; n = it.nextNode()) {
        switch (n->getNodeType()) {
        case ELEMENT_NODE:
            // The leaving case must be tested first, or an element would get a second start tag in
            // place of its end tag.
            if (it.leaving) {
                writer->endTag(n->getNamespaceUri(), n->getLocalName());
            } else if (n->isText() && n->getLocalName().getID() == ZtNAME_HASH_text) {
                // A text element: its text, in a "text" element when it
                // asks for one; its children are not written.
                if (n->saveTextTag()) {
                    // Kept in a variable so that the start and end tags use the same namespace.
                    ZtName ns = writer->getDefaultNamespace();
                    writer->startTag(ns, ZtName(ZtNAME_text));
                    saveAttributes(n);
                    writer->text(n->getText());
                    writer->endTag(ns, ZtName(ZtNAME_text));
                } else {
                    writer->text(n->getText());
                }
                // Marks the element as already left, so the iterator moves on past its children
                // and no end tag is written for it.
                it.leaving = true;
            } else {
                writer->startTag(n->getNamespaceUri(), n->getPrefix(), n->getLocalName());
                saveAttributes(n);
                // The element stays open here; closeDocumentElement writes its end tag.
                if (startTagOnly)
                    return;
            }
            break;
        case TEXT_NODE:
            writer->text(n->getText());
            break;
        case PROCESSING_INSTRUCTION_NODE:
            writer->processingInstruction(n->getLocalName(), n->getText());
            break;
        case DOCUMENT_NODE:
        // These nodes write nothing themselves; the walk simply goes on to their children.
        case DOCUMENT_FRAGMENT_NODE:
            break;
        default:
            // A node of another type stops the save, and the caller's guard then closes the
            // output.
            throwCommonError(ZtCOMMON_ERR_UNSUPPORTED_NODE, ZtSRC_ZtDocument_doSave);
        }
    }
}

void ZtDocument::saveAttributes(ZtNode* element)
{
    // Must come before the map is fetched, so that the loop sees the finished attributes.
    element->finishAttributes();
    ZtPtr<ZtNamedNodeMap> map(element->getAttributes());
    if (!map)
        return;
    ZtXmlSerializer* writer = getSerializer();
    for (ZtNode* attr = map->getFirstNode(); attr; attr = map->getNextNode(attr)) {
        const ZtValue value = attr->getNodeValue();
        const ZtName ns = attr->getNamespaceUri();
        const ZtName prefix = attr->getPrefix();
        const ZtName name = attr->getLocalName();
        const bool colour = value.getUnit() == ZtUNIT_COLOR;
        // Nulls, objects and arrays with at least one item are not written as attributes.
        if (value.isNull() || value.isObject() || (value.isArray() && value.getArrayCount() > 0))
            continue;
        // Colours are handled before other compounds; otherwise a compound colour would be split
        // into one attribute per member.
        if ((value.isInteger() || value.isCompound()) && colour) {
            ZtElement* root = getDocumentElement();
            // The colour's text form depends on the document's root being in the SVG namespace,
            // not on the element being saved.
            bool svg = root && root->getNamespaceUri().getID() == ZtNAME_NS_SVG;
            writer->attribute(ns, prefix, name, value.getColorValue().toString(svg));
        } else if (value.isCompound()) {
            // One attribute per member: the name, "." and the member's name.
            const ZtNamedValueMap* members = value.getNamedValueMap();
            for (int i = 0; members && i < members->getCount(); ++i) {
                ZtNamedValue member = members->item(i);
                UnicodeString memberName(name.toString());
                // A compound attribute "font" with a member "size" is written as "font.size"; a
                // member without a name is written as plain "font".
                if (!member.getName().isEmpty()) {
                    memberName.append(static_cast<UChar>(u'.'));
                    memberName.append(member.getName().toString());
                }
                writer->attribute(ns, prefix, ZtName(memberName), member.toValueText());
            }
        } else {
            writer->attribute(ns, prefix, name, value.toValueText());
        }
    }
}

} // namespace ZtCommonNS
