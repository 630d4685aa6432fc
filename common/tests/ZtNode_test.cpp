/*
 * Drives a DOM tree through edits, searches, lookups and teardown. A parent owns its children by
 * reference count and links them in a ring: the last child's raw next pointer leads back to the
 * first, while the public sibling calls end with null. addElement returns a plain pointer that is
 * valid as long as the tree or a ZtPtr holds the node; nodes from the document's create calls
 * start loose in a ZtPtr and join the tree through an edit. The destruction tests compare
 * TestElement::live() before and after to find nodes freed too early or not at all.
 */
#include "ZtCommonError.h"
#include "ZtDocumentFragment.h"
#include "ZtNamedNodeMap.h"
#include "ZtNode.h"
#include "ZtProcessingInstruction.h"

#include "DomTestUtil.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ZtCommonNS;
using namespace domtest;

namespace {

// ---- The child ring ---------------------------------------------------------------

TEST(ZtNodeRing, SingleChildIsItsOwnRingSuccessor)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    // The link that closes the ring points at the node itself here. Backward links do not wrap:
    // the raw previous of the first child is null.
    EXPECT_EQ(a, a->rawNext());
    EXPECT_EQ(nullptr, a->rawPrevious());
    EXPECT_EQ(nullptr, a->getNextSibling());
    EXPECT_EQ(a, r->getFirstChild());
    EXPECT_EQ(a, r->getLastChild());
    EXPECT_EQ(r, a->getParentNode());
    EXPECT_TRUE(r->hasChildNodes());
    EXPECT_FALSE(a->hasChildNodes());
}

TEST(ZtNodeRing, AppendingTheFirstChildMovesItToTheEndWithItsCountUnchanged)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* b = addElement(doc.get(), r, "b");
    TestElement* c = addElement(doc.get(), r, "c");
    // If the move dropped the parent's reference before taking a new one, a node held only by its
    // parent would be destroyed halfway. The unchanged count shows that the reference is neither
    // lost nor doubled.
    int count = a->getRefCount();
    EXPECT_EQ(a, r->appendChild(a));
    EXPECT_EQ(count, a->getRefCount());
    EXPECT_EQ(b, r->getFirstChild());
    EXPECT_EQ(a, r->getLastChild());
    EXPECT_EQ(b, a->rawNext()); // the ring closes on the new first child
    EXPECT_EQ(c, a->getPreviousSibling());
    EXPECT_EQ(nullptr, b->getPreviousSibling());
    EXPECT_EQ(a, c->getNextSibling());
    EXPECT_EQ(nullptr, a->getNextSibling());
    EXPECT_EQ(3, r->getChildNodeCount());
}

TEST(ZtNodeRing, RemovalsKeepTheRingClosed)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* b = addElement(doc.get(), r, "b");
    TestElement* c = addElement(doc.get(), r, "c");

    ZtPtr<ZtNode> first = r->removeChild(a);
    EXPECT_EQ(1, first->getRefCount()); // the parent's reference moved over
    // Taking out the first child means that the last child's link must be redirected from a to b.
    EXPECT_EQ(b, c->rawNext());
    EXPECT_EQ(nullptr, b->getPreviousSibling());
    EXPECT_EQ(nullptr, a->getParentNode());
    // A detached node has no ring link at all, rather than one to itself, which tells it apart
    // from an only child.
    EXPECT_EQ(nullptr, a->rawNext());

    ZtPtr<ZtNode> last = r->removeChild(c);
    EXPECT_EQ(b, r->getLastChild());
    EXPECT_EQ(b, b->rawNext());

    // Removing the only child must clear the parent's last-child pointer; otherwise it would still
    // lead to a node the parent no longer owns.
    ZtPtr<ZtNode> only = r->removeChild(b);
    EXPECT_EQ(nullptr, r->rawLast());
    EXPECT_EQ(nullptr, r->getFirstChild());
    EXPECT_FALSE(r->hasChildNodes());
}

TEST(ZtNodeRing, RemovedNodeKeepsItsChildrenAndFlags)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    addText(doc.get(), a, "t");
    a->addFlags(ZtNode::FLAG_CLOSED);
    // held takes over the parent's reference. If the result were ignored, the subtree would be
    // destroyed at the end of this statement and the checks below would read freed nodes.
    ZtPtr<ZtNode> held = r->removeChild(a);
    EXPECT_EQ(1, held->getChildNodeCount());
    EXPECT_EQ(unsigned(ZtNode::FLAG_CLOSED), held->getFlags());
}

TEST(ZtNodeEdits, InsertBefore)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* b = addElement(doc.get(), r, "b");
    ZtPtr<ZtElement> a = doc->createElementNS(ZtName(), nm("a"));
    EXPECT_EQ(a.get(), r->insertBefore(a.get(), b));
    EXPECT_EQ(a.get(), r->getFirstChild());
    // A new first child also changes the ring link of the last child b, which pointed at itself
    // until now.
    EXPECT_EQ(a.get(), asTest(r->getLastChild())->rawNext());
    EXPECT_EQ(a.get(), b->getPreviousSibling());
    EXPECT_EQ(2, a->getRefCount());

    // A null reference child appends.
    ZtPtr<ZtElement> c = doc->createElementNS(ZtName(), nm("c"));
    EXPECT_EQ(c.get(), r->insertBefore(c.get(), nullptr));
    EXPECT_EQ(c.get(), r->getLastChild());

    // Inserting a child before itself changes nothing.
    int count = b->getRefCount();
    // Detaching the child first would take away the very reference node that the insertion needs,
    // so this case has to be recognised beforehand.
    EXPECT_EQ(b, r->insertBefore(b, b));
    EXPECT_EQ(count, b->getRefCount());
    EXPECT_EQ(a.get(), b->getPreviousSibling());

    // Moving the last child before the first.
    r->insertBefore(c.get(), a.get());
    // The children were a, b, c and are now c, a, b, so first child, last child and ring link all
    // change in one move.
    EXPECT_EQ(c.get(), r->getFirstChild());
    EXPECT_EQ(b, r->getLastChild());
    EXPECT_EQ(c.get(), b->rawNext());
    EXPECT_EQ(2, c->getRefCount());
}

TEST(ZtNodeEdits, ReplaceChild)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");

    // Replacing a child by itself answers it with one more reference.
    int count = a->getRefCount();
    {
        ZtPtr<ZtNode> same = r->replaceChild(a, a);
        EXPECT_EQ(a, same.get());
        // The extra reference is the one in the returned pointer, and it is given back when same
        // goes out of scope.
        EXPECT_EQ(count + 1, a->getRefCount());
    }
    // An only child replaced leaves a ring of one.
    ZtPtr<ZtElement> x = doc->createElementNS(ZtName(), nm("x"));
    ZtPtr<ZtNode> old = r->replaceChild(x.get(), a);
    EXPECT_EQ(a, old.get());
    EXPECT_EQ(1, a->getRefCount());
    EXPECT_EQ(nullptr, a->getParentNode());
    EXPECT_EQ(x.get(), r->getFirstChild());
    EXPECT_EQ(x.get(), asTest(x.get())->rawNext());

    // Replacing by a following sibling: the sibling takes the place.
    TestElement* y = addElement(doc.get(), r, "y");
    TestElement* z = addElement(doc.get(), r, "z");
    // z is already a child, so it must leave its old place before it takes that of x: x, y, z
    // becomes z, y. The ring then closes from y to z, although z used to be the last child itself.
    ZtPtr<ZtNode> gone = r->replaceChild(z, x.get());
    EXPECT_EQ(z, r->getFirstChild());
    EXPECT_EQ(y, r->getLastChild());
    EXPECT_EQ(z, y->rawNext());
    EXPECT_EQ(y, z->getNextSibling());
    EXPECT_EQ(2, r->getChildNodeCount());
}

TEST(ZtNodeEdits, MoveBetweenParentsAndDocuments)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<TestDocument> other(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* p = addElement(doc.get(), r, "p");
    TestElement* q = addElement(doc.get(), r, "q");
    TestElement* a = addElement(doc.get(), p, "a");
    // No removeChild is needed first: appending takes the node out of p. The count stays at 1, as
    // ownership passes from one parent to the other.
    q->appendChild(a);
    EXPECT_EQ(q, a->getParentNode());
    EXPECT_FALSE(p->hasChildNodes());
    EXPECT_EQ(1, a->getRefCount());

    // A node made by another document is refused; one of this document may
    // go under the document node itself.
    ZtPtr<ZtElement> foreign = other->createElementNS(ZtName(), nm("f"));
    ZtError e = catchError([&] { r->appendChild(foreign.get()); });
    EXPECT_EQ(6, e.getErrorCode());
    EXPECT_EQ("SYSTEM ERROR: newChild is created from a different document.", utf8(e.getMessage()));
    EXPECT_EQ(nullptr, foreign->getParentNode());
    ZtPtr<ZtNode> pi = doc->createProcessingInstruction(nm("pi"), u("d"));
    EXPECT_EQ(pi.get(), doc->appendChild(pi.get()));
}

// ---- Errors -------------------------------------------------------------------------

TEST(ZtNodeErrors, Table)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<TestDocument> other(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    // A grandchild of r. It is used where a direct child is required, which r must refuse, and as
    // the lower end of the chain in the cycle cases.
    TestElement* elsewhere = addElement(doc.get(), a, "e");
    ZtPtr<ZtElement> loose = doc->createElementNS(ZtName(), nm("l"));
    ZtPtr<ZtElement> foreign = other->createElementNS(ZtName(), nm("f"));
    ZtPtr<ZtNode> pi = doc->createProcessingInstruction(nm("pi"), u("d"));
    ZtPtr<ZtAttr> attr = doc->createAttribute(nm("k"));
    ZtPtr<ZtAttr> owned = doc->createAttribute(nm("o"));
    // Makes r the owner of this attribute. The table expects a to refuse it, and r as well when it
    // is set there a second time. removeChild refuses it too, because owning an attribute is not
    // the same as being its parent.
    r->setAttributeNode(owned.get());

    // Codes as the rows use them: 3 null argument, 6 node of another document, 7 not an attribute,
    // 8 attribute already in use, 9 not a child, 10 node that cannot go there, 11 node type
    // without a settable value. source names the method that raised the error: setAttributeNode
    // reports AttrNodeMap::setNamedItem, because the element passes the work on to its attribute
    // map.
    const struct {
        std::function<void()> call;
        int code;
        const char* message;
        const char* source;
    } cases[] = {
        {[&] { r->removeChild(nullptr); }, 3, "SYSTEM ERROR: oldChild is null.",
         "ZtCommonNS::ZtNode::removeChild"},
        {[&] { r->removeChild(elsewhere); }, 9,
         "SYSTEM ERROR: oldChild is not a child of this node.", "ZtCommonNS::ZtNode::removeChild"},
        {[&] { r->removeChild(owned.get()); }, 9,
         "SYSTEM ERROR: oldChild is not a child of this node.", "ZtCommonNS::ZtNode::removeChild"},
        {[&] { r->appendChild(nullptr); }, 3, "SYSTEM ERROR: newChild is null.",
         "ZtCommonNS::ZtNode::appendChild"},
        {[&] { r->appendChild(foreign.get()); }, 6,
         "SYSTEM ERROR: newChild is created from a different document.",
         "ZtCommonNS::ZtNode::appendChild"},
        {[&] { r->insertBefore(nullptr, a); }, 3, "SYSTEM ERROR: newChild is null.",
         "ZtCommonNS::ZtNode::insertBefore"},
        {[&] { r->insertBefore(loose.get(), elsewhere); }, 9,
         "SYSTEM ERROR: refChild is not a child of this node.", "ZtCommonNS::ZtNode::insertBefore"},
        {[&] { r->insertBefore(foreign.get(), a); }, 6,
         "SYSTEM ERROR: newChild is created from a different document.",
         "ZtCommonNS::ZtNode::insertBefore"},
        {[&] { r->replaceChild(nullptr, a); }, 3, "SYSTEM ERROR: newChild is null.",
         "ZtCommonNS::ZtNode::replaceChild"},
        {[&] { r->replaceChild(loose.get(), nullptr); }, 3, "SYSTEM ERROR: oldChild is null.",
         "ZtCommonNS::ZtNode::replaceChild"},
        {[&] { r->replaceChild(loose.get(), elsewhere); }, 9,
         "SYSTEM ERROR: oldChild is not a child of this node.", "ZtCommonNS::ZtNode::replaceChild"},
        {[&] { r->replaceChild(foreign.get(), a); }, 6,
         "SYSTEM ERROR: newChild is created from a different document.",
         "ZtCommonNS::ZtNode::replaceChild"},
        // Cycles and attributes as children.
        {[&] { a->appendChild(r); }, 10, "SYSTEM ERROR: newChild cannot be a child of this node.",
         "ZtCommonNS::ZtNode::appendChild"},
        {[&] { elsewhere->appendChild(elsewhere); }, 10,
         "SYSTEM ERROR: newChild cannot be a child of this node.",
         "ZtCommonNS::ZtNode::appendChild"},
        {[&] { a->insertBefore(r, elsewhere); }, 10,
         "SYSTEM ERROR: newChild cannot be a child of this node.",
         "ZtCommonNS::ZtNode::insertBefore"},
        {[&] { a->replaceChild(doc.get(), elsewhere); }, 10,
         "SYSTEM ERROR: newChild cannot be a child of this node.",
         "ZtCommonNS::ZtNode::replaceChild"},
        {[&] { r->appendChild(attr.get()); }, 10,
         "SYSTEM ERROR: newChild cannot be a child of this node.",
         "ZtCommonNS::ZtNode::appendChild"},
        {[&] { pi->setNodeValue(ZtValue(1)); }, 11,
         "SYSTEM ERROR: Cannot set a value on node type: ZtProcessingInstruction",
         "ZtCommonNS::ZtNode::setNodeValue"},
        {[&] { r->removeAttributeNode(nullptr); }, 3, "SYSTEM ERROR: oldAttr is null.",
         "ZtCommonNS::ZtElement::removeAttributeNode"},
        {[&] { r->setAttributeNode(nullptr); }, 3, "SYSTEM ERROR: arg is null.",
         "ZtCommonNS::AttrNodeMap::setNamedItem"},
        {[&] { a->setAttributeNode(owned.get()); }, 8,
         "SYSTEM ERROR: arg is an ZtAttr that is already an attribute of another ZtElement object.",
         "ZtCommonNS::AttrNodeMap::setNamedItem"},
        {[&] { r->setAttributeNodeNS(owned.get()); }, 8,
         "SYSTEM ERROR: arg is an ZtAttr that is already an attribute of another ZtElement object.",
         "ZtCommonNS::AttrNodeMap::setNamedItemNS"},
        {[&] { r->getAttributes()->setNamedItem(loose.get()); }, 7,
         "SYSTEM ERROR: arg is not an ZtAttr object.", "ZtCommonNS::AttrNodeMap::setNamedItem"},
        {[&] { r->setAttributeNodeNS(other->createAttribute(nm("x")).get()); }, 6,
         "SYSTEM ERROR: arg is created from a different document.",
         "ZtCommonNS::AttrNodeMap::setNamedItemNS"},
    };
    for (const auto& c : cases) {
        ZtError e = catchError(c.call);
        EXPECT_EQ(c.code, e.getErrorCode()) << c.message;
        EXPECT_EQ(c.message, utf8(e.getMessage()));
        EXPECT_EQ(c.source, utf8(e.getSource())) << c.message;
        // Errors raised by these calls carry no source position: line and column are -1 and the
        // URI is empty.
        EXPECT_EQ(-1, e.getLineNumber());
        EXPECT_EQ(-1, e.getColumnNumber());
        EXPECT_TRUE(e.getUri().isEmpty());
    }
    // Nothing changed on the way.
    EXPECT_EQ(doc.get(), r->getParentNode());
    EXPECT_EQ(a, r->getFirstChild());
    EXPECT_EQ(a, r->getLastChild());
    EXPECT_EQ(elsewhere, a->getFirstChild());
    EXPECT_EQ(a, elsewhere->getParentNode());
    EXPECT_EQ(nullptr, loose->getParentNode());
    EXPECT_EQ(nullptr, attr->getOwnerElement());
    EXPECT_EQ(r, owned->getOwnerElement());
    // owned is the single attribute on r, so none of the refused calls stored its argument.
    EXPECT_EQ(1, r->getAttributes()->getCount());
}

TEST(ZtNodeErrors, ForeignReferenceIsRefusedBeforeAnythingIsDetached)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* p = addElement(doc.get(), r, "p");
    TestElement* x = addElement(doc.get(), p, "x");
    TestElement* y = addElement(doc.get(), doc.get(), "y");
    TestElement* foreignRef = addElement(doc.get(), y, "f");
    // x sits under p and foreignRef under y, so the reference node is not a child of r. If x were
    // detached before that check, the failure would leave it without a parent.
    ZtError e = catchError([&] { r->insertBefore(x, foreignRef); });
    EXPECT_EQ(9, e.getErrorCode());
    EXPECT_EQ(p, x->getParentNode());
    EXPECT_EQ(x, p->getFirstChild());
}

// ---- Names, text, depth ---------------------------------------------------------------

TEST(ZtNodeNames, NodeNamesAndTypes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    EXPECT_EQ("#document", nameOf(doc.get()));
    EXPECT_EQ(ZtNode::DOCUMENT_NODE, doc->getNodeType());
    EXPECT_EQ(nullptr, doc->getOwnerDocument());
    // createElement takes a qualified name and splits it at the colon: xml:lang gives the prefix
    // xml and the local name lang.
    ZtPtr<ZtElement> lang = doc->createElement(nm("xml:lang"));
    EXPECT_EQ("xml:lang", nameOf(lang.get()));
    EXPECT_EQ(nm("lang"), lang->getLocalName());
    EXPECT_EQ(ZtName(ZtNAME_xml), lang->getPrefix());
    EXPECT_EQ(doc.get(), lang->getOwnerDocument());
    EXPECT_EQ(nm("lang"), lang->getFOName());
    EXPECT_TRUE(lang->getNodeValue().isNull());

    const struct {
        unsigned id;
        const char* name;
    } types[] = {{ZtNode::TYPE_ID, "ZtNode"},
                 {ZtElement::TYPE_ID, "ZtElement"},
                 {Element::TYPE_ID, "Element"},
                 {ZtRCObject::TYPE_ID, nullptr},
                 {ZtObjectBase::TYPE_ID, nullptr}};
    for (const auto& t : types)
        EXPECT_TRUE(lang->isA(t.id)) << std::hex << t.id;
    // createElement yields the plain Element type, which finds its namespace through the tree;
    // ElementNS is the type that carries one of its own.
    EXPECT_FALSE(lang->isA(ElementNS::TYPE_ID));
    EXPECT_EQ(Element::TYPE_ID, lang->getTypeID());
    EXPECT_EQ("Element", utf8(lang->getTypeName()));
    EXPECT_TRUE(doc->isA(ZtDocument::TYPE_ID));
    EXPECT_TRUE(doc->isA(ZtNode::TYPE_ID));
    EXPECT_EQ("ZtDocument", utf8(doc->getTypeName()));
}

TEST(ZtNodeText, InnerTextAndWhitespaceSkipping)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    ZtTextNode* ws = addText(doc.get(), r, " \t\r\n");
    addText(doc.get(), r, "x");
    TestElement* e = addElement(doc.get(), r, "e");
    addText(doc.get(), e, "y");
    r->appendChild(doc->createProcessingInstruction(nm("pi"), u("no")).get());
    addText(doc.get(), r, "z");
    // The text of nested elements is included in document order, so y comes between x and z; the
    // data of the processing instruction is left out.
    EXPECT_EQ(" \t\r\nxyz", utf8(r->getInnerText()));
    EXPECT_EQ("y", utf8(e->getInnerText()));
    EXPECT_EQ(" \t\r\n", utf8(ws->getInnerText()));
    // The document node answers with an empty text although its tree contains some, so callers
    // have to ask the document element.
    EXPECT_TRUE(doc->getInnerText().isEmpty());

    // Starting from blank text, the call moves along the siblings to x; a node that is not blank
    // text, like e below, answers itself.
    EXPECT_EQ("x", utf8(ws->getNextSiblingOrSelfIgnoreEmptyOrWhitespace()->getText()));
    EXPECT_EQ(e, e->getNextSiblingOrSelfIgnoreEmptyOrWhitespace());
    TestElement* empty = addElement(doc.get(), r, "empty");
    addText(doc.get(), empty, "");
    // Empty text is skipped as well, and with no sibling after it the search ends with null.
    EXPECT_EQ(nullptr, empty->getFirstChild()->getNextSiblingOrSelfIgnoreEmptyOrWhitespace());
}

TEST(ZtNodeText, LineFeedHelpersAndAppendChildren)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* b = addElement(doc.get(), r, "b");
    TestElement* c = addElement(doc.get(), r, "c");
    ZtNode* lf = r->insertBeforeTextLF(b);
    EXPECT_EQ("\n", utf8(lf->getText()));
    EXPECT_EQ(a, lf->getPreviousSibling());
    EXPECT_EQ("\n", utf8(r->appendChildTextLF()->getText()));

    TestElement* target = addElement(doc.get(), doc.get(), "t");
    target->appendChildren(lf, c); // moves lf and b, stops before c
    ASSERT_EQ(2, target->getChildNodeCount());
    EXPECT_EQ(lf, target->getFirstChild());
    EXPECT_EQ(b, target->getLastChild());
    EXPECT_EQ(c, a->getNextSibling());
    // A null start and an empty range, where start and end are the same node, both move nothing.
    target->appendChildren(nullptr, nullptr);
    target->appendChildren(c, c);
    EXPECT_EQ(2, target->getChildNodeCount());
}

// ---- Search operations ---------------------------------------------------------------------

TEST(ZtNodeSearch, OrderAncestorsAndCounts)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    // r{ a{ a1, a2{ deep } }, b, c{ c1 } }
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* a1 = addElement(doc.get(), a, "a1");
    TestElement* a2 = addElement(doc.get(), a, "a2");
    TestElement* deep = addElement(doc.get(), a2, "deep");
    TestElement* b = addElement(doc.get(), r, "b");
    TestElement* c = addElement(doc.get(), r, "c");
    TestElement* c1 = addElement(doc.get(), c, "c1");

    EXPECT_TRUE(deep->isDescendantOf(r));
    EXPECT_FALSE(deep->isDescendantOf(deep));
    EXPECT_TRUE(deep->isDescendantOrSelfOf(deep));
    EXPECT_FALSE(r->isDescendantOf(deep));

    EXPECT_TRUE(b->isFollowingOf(a));
    // Following means later in document order and not inside the node. deep and b are at different
    // depths, so what counts is the order of their branches under r: a comes before b, and deep
    // with it.
    EXPECT_TRUE(b->isFollowingOf(deep));
    EXPECT_TRUE(c1->isFollowingOf(a1));
    EXPECT_FALSE(deep->isFollowingOf(a)); // inside it
    EXPECT_FALSE(a->isFollowingOf(b));
    EXPECT_TRUE(a1->isPrecedingOf(c1));
    EXPECT_TRUE(deep->isPrecedingOf(b));
    EXPECT_FALSE(a->isPrecedingOf(deep)); // its ancestor
    EXPECT_FALSE(c->isPrecedingOf(b));
    EXPECT_FALSE(a->isPrecedingOf(nullptr));

    EXPECT_EQ(2, c->countPrecedingSiblings());
    EXPECT_EQ(2, a->countFollowingSiblings());
    EXPECT_EQ(3, r->getChildNodeCount());
    // Counts c itself, so the answer is its position starting at 1, one more than
    // countPrecedingSiblings gives above.
    EXPECT_EQ(3, r->getPreviousOrSelfNodeCount(c));
    EXPECT_EQ(0, r->getPreviousOrSelfNodeCount(nullptr));

    EXPECT_EQ(b, r->getChildNodeByName(nm("b")));
    // The second argument is the node after which the search starts. Only c follows b, so b is not
    // found again; passing the last hit steps on to the next child with the same name.
    EXPECT_EQ(nullptr, r->getChildNodeByName(nm("b"), b));
    EXPECT_EQ(c, r->getChildNodeByName(nm("c"), a));
    EXPECT_EQ(b, r->getChildNodeByNameNS(ZtName(), nm("b")));
    EXPECT_EQ(nullptr, r->getChildNodeByNameNS(nm("urn:x"), nm("b")));
    EXPECT_EQ(a, r->getChildNodeByTypeID(ZtElement::TYPE_ID));
    EXPECT_EQ(nullptr, r->getChildNodeByTypeID(ZtTextNode::TYPE_ID));

    EXPECT_EQ(a, deep->getAncestorByName(nm("a")));
    EXPECT_EQ(nullptr, a->getAncestorByName(nm("a")));
    EXPECT_EQ(a, a->getAncestorOrSelfByName(nm("a")));
    EXPECT_EQ(r, deep->getAncestorByNameNS(ZtName(), nm("r")));
    EXPECT_EQ(doc.get(), deep->getAncestorByTypeID(ZtDocument::TYPE_ID));
    EXPECT_EQ(deep, deep->getAncestorOrSelfByTypeID(ZtElement::TYPE_ID));

    EXPECT_EQ(r, deep->getCommonAncestorOrSelf(c1));
    // In the self form, a node that contains the other is itself the answer. The strict form below
    // climbs above both, so a with itself gives r.
    EXPECT_EQ(a, deep->getCommonAncestorOrSelf(a));
    EXPECT_EQ(a, a1->getCommonAncestor(deep));
    EXPECT_EQ(r, a->getCommonAncestor(a));
    EXPECT_EQ(nullptr, a->getCommonAncestor(nullptr));
    EXPECT_EQ(nullptr, a->getCommonAncestorOrSelf(nullptr));

    EXPECT_EQ(0, doc->getNodeDepth());
    // The document is not counted as a level, so the document element has depth 0 as well. deep
    // has a2, a and r above it, which makes 3.
    EXPECT_EQ(0, r->getNodeDepth());
    EXPECT_EQ(1, a->getNodeDepth());
    EXPECT_EQ(3, deep->getNodeDepth());
    ZtPtr<ZtNode> detached = r->removeChild(a);
    EXPECT_EQ(2, deep->getNodeDepth()); // every ancestor of a detached subtree counts
}

TEST(ZtNodeSearch, UncomplementalParent)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* b = addElement(doc.get(), a, "b");
    a->addFlags(ZtNode::FLAG_COMPLEMENTAL);
    // The flagged parent a is stepped over and its own parent r returned; once the flag is
    // cleared, a is the answer again.
    EXPECT_EQ(r, b->getParentNodeUncomplemental());
    a->clearFlags(ZtNode::FLAG_COMPLEMENTAL);
    EXPECT_EQ(a, b->getParentNodeUncomplemental());
}

// ---- Namespace lookups --------------------------------------------------------------------

TEST(ZtNodeNamespaces, LookupsThroughDeclarationsAndNames)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    EXPECT_TRUE(doc->lookupNamespaceUri(nm("p")).isEmpty()); // no document element
    // Without a document element there is nothing to ask, so even the empty namespace is not
    // reported as the default.
    EXPECT_FALSE(doc->isDefaultNamespace(ZtName()));

    ZtPtr<ZtElement> root = doc->createElement(nm("root"));
    doc->appendChild(root.get());
    // Builds the declaration of prefix p: the attribute's own prefix is xmlns, and its local name
    // p is the prefix being declared.
    ZtPtr<ZtAttr> decl =
        doc->createAttributeNS(ZtName(ZtNAME_NS_XMLNS), ZtName(ZtNAME_xmlns), nm("p"));
    decl->setValue(ZtValue(u("u")));
    root->setAttributeNode(decl.get());
    // Declares the default namespace, found below under the empty prefix. The attribute is created
    // without a namespace URI, so its name alone must mark it as a declaration.
    ZtPtr<ZtAttr> def = doc->createAttribute(ZtName(ZtNAME_xmlns));
    def->setValue(ZtValue(u("d")));
    root->setAttributeNode(def.get());

    EXPECT_EQ(nm("u"), root->lookupNamespaceUri(nm("p")));
    EXPECT_EQ(nm("d"), root->lookupNamespaceUri(ZtName()));
    EXPECT_TRUE(root->lookupNamespaceUri(nm("q")).isEmpty());
    // The document passes the question to its document element, and in the next check the
    // attribute passes it to its owner element.
    EXPECT_EQ(nm("u"), doc->lookupNamespaceUri(nm("p")));
    EXPECT_EQ(nm("u"), decl->lookupNamespaceUri(nm("p")));
    // A plain Element resolves its own namespace through the tree.
    EXPECT_EQ(nm("d"), root->getNamespaceUri());

    ZtPtr<ZtElement> child = doc->createElement(nm("p:child"));
    root->appendChild(child.get());
    ZtTextNode* text = addText(doc.get(), child.get(), "t");
    EXPECT_EQ(nm("u"), child->getNamespaceUri());
    EXPECT_EQ(nm("u"), text->lookupNamespaceUri(nm("p")));
    EXPECT_EQ(nm("p"), child->lookupPrefix(nm("u")));
    EXPECT_EQ(nm("p"), text->lookupPrefix(nm("u")));
    EXPECT_TRUE(child->lookupPrefix(nm("d")).isEmpty()); // a default has no prefix
    EXPECT_TRUE(child->isDefaultNamespace(nm("d")));     // prefixed: asks the parent
    EXPECT_FALSE(child->isDefaultNamespace(nm("u")));

    // An element with a namespace of its own answers for its prefix.
    ZtPtr<ZtElement> ns = doc->createElementNS(nm("urn:n"), nm("n:e"));
    child->appendChild(ns.get());
    EXPECT_EQ(nm("urn:n"), ns->lookupNamespaceUri(nm("n")));
    // The name of ns binds only n; for p the search goes on through child up to the declaration on
    // root.
    EXPECT_EQ(nm("u"), ns->lookupNamespaceUri(nm("p")));
    // Its own name binds the prefix even without a declaration.
    EXPECT_EQ(nm("n"), ns->lookupPrefix(nm("urn:n")));
    ZtPtr<ZtElement> unprefixed = doc->createElementNS(nm("urn:v"), nm("v"));
    child->appendChild(unprefixed.get());
    EXPECT_TRUE(unprefixed->isDefaultNamespace(nm("urn:v")));
    // An unprefixed element with a namespace sets the default for itself, which hides the d
    // declared on root.
    EXPECT_FALSE(unprefixed->isDefaultNamespace(nm("d")));

    // Fragments have no namespace context.
    ZtPtr<ZtDocumentFragment> frag = doc->createDocumentFragment();
    EXPECT_TRUE(frag->lookupNamespaceUri(nm("p")).isEmpty());
    EXPECT_TRUE(frag->lookupPrefix(nm("u")).isEmpty());
}

TEST(ZtNodeNamespaces, LaterDeclarationsChangeAPlainElementsNamespace)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> root = doc->createElement(nm("root"));
    ZtPtr<ZtElement> child = doc->createElement(nm("p:c"));
    root->appendChild(child.get());
    // Neither node has been put into the document, so the lookup depends on parent links alone.
    // With no declaration yet, the prefix leads to an empty answer rather than an error.
    EXPECT_TRUE(child->getNamespaceUri().isEmpty());
    root->setAttribute(nm("xmlns:p"), ZtValue(u("urn:one")));
    EXPECT_EQ(nm("urn:one"), child->getNamespaceUri());
    // A declaration on the element itself applies to its own prefix and wins over the one on its
    // parent.
    child->setAttribute(nm("xmlns:p"), ZtValue(u("urn:two")));
    EXPECT_EQ(nm("urn:two"), child->getNamespaceUri());
    // The clone is an ElementNS bound to what the prefix resolves to now.
    ZtPtr<ZtNode> clone = child->cloneNode(false);
    EXPECT_EQ(ElementNS::TYPE_ID, clone->getTypeID());
    // The clone has no parent through which the prefix could be looked up, so the URI must be
    // fixed at the time of cloning.
    EXPECT_EQ(nm("urn:two"), clone->getNamespaceUri());
}

// ---- Base URI and source positions ---------------------------------------------------------

TEST(ZtNodeBase, BaseUriFollowsTheParentAndTheDocument)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    doc->setBaseUri(u("ftp://example.org/docs/main.xml"));
    EXPECT_EQ("ftp://example.org/docs/main.xml", utf8(doc->getBaseUri()));
    EXPECT_EQ("ftp://example.org/docs/main.xml", utf8(doc->getDocumentUri()));
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    ZtTextNode* t = addText(doc.get(), r, "t");
    EXPECT_EQ("ftp://example.org/docs/main.xml", utf8(t->getBaseUri()));
    // An element without a parent falls back on its owner document, so the base is known before
    // the node is inserted.
    ZtPtr<ZtElement> loose = doc->createElementNS(ZtName(), nm("l"));
    EXPECT_EQ("ftp://example.org/docs/main.xml", utf8(loose->getBaseUri()));
    ZtPtr<ZtDocumentFragment> frag = doc->createDocumentFragment();
    EXPECT_EQ("ftp://example.org/docs/main.xml", utf8(frag->getBaseUri()));
}

TEST(ZtNodeBase, SourcePositionOfProgramBuiltNodes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    r->setSourceLineNumber(3);
    r->setSourceColumnNumber(7);
    ZtTextNode* t = addText(doc.get(), r, "t");
    EXPECT_EQ(3, t->getSourceLineNumber()); // the parent's
    EXPECT_EQ(7, t->getSourceColumnNumber());
    TestElement* parsed = addElement(doc.get(), r, "p");
    parsed->setSourceLineNumber(5);
    parsed->setSourceColumnNumber(2);
    TestElement* built = addElement(doc.get(), r, "b");
    EXPECT_EQ(5, built->getSourceLineNumber()); // the previous sibling's
    EXPECT_EQ(2, built->getSourceColumnNumber());
    ZtTextNode* after = addText(doc.get(), r, "after");
    // The previous sibling b has no position of its own, so the answer comes from p before it: 5,
    // and not the parent's 3.
    EXPECT_EQ(5, after->getSourceLineNumber());
    EXPECT_EQ(-1, doc->getSourceLineNumber());
    ZtPtr<ZtElement> loose = doc->createElementNS(ZtName(), nm("l"));
    // There is no parent or sibling to borrow a position from, so the unknown value -1 remains.
    EXPECT_EQ(-1, loose->getSourceLineNumber());
    // Attributes report their element's position.
    r->setAttribute(nm("k"), ZtValue(1));
    EXPECT_EQ(3, r->getAttributeNode(nm("k"))->getSourceLineNumber());
}

// ---- Lazy-loading flags without a load in progress ------------------------------------------

TEST(ZtNodeLoading, FlaggedNodesAnswerWhatIsLoadedWithoutBlocking)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    TestElement* empty = addElement(doc.get(), r, "e");
    // The flags are set by hand and no loader is running. A call that waited for more children
    // would hang the test, so the answers below must come from the children already linked.
    r->addFlags(ZtNode::FLAG_LOADING);
    a->addFlags(ZtNode::FLAG_LOADING);
    empty->addFlags(ZtNode::FLAG_LOADING);
    EXPECT_EQ(empty, r->getLastChild());
    EXPECT_EQ(a, r->getFirstChild());
    EXPECT_EQ(empty, a->getNextSibling());
    // The parent is flagged as still loading, yet the last linked child answers null and does not
    // follow the ring back to a.
    EXPECT_EQ(nullptr, empty->getNextSibling());
    EXPECT_EQ(nullptr, empty->getFirstChild());
    EXPECT_FALSE(empty->hasChildNodes());
    EXPECT_EQ(nullptr, empty->getLastChild());
    EXPECT_EQ(2, r->getChildNodeCount());
    EXPECT_EQ(r, doc->getDocumentElement());
}

// ---- Destruction ------------------------------------------------------------------------------

TEST(ZtNodeDestruction, MillionDeepTreeWithAHeldSubtree)
{
    constexpr int depth = 1000000;
    // Later checks compare with this number, so elements already alive elsewhere do not disturb
    // them.
    long before = TestElement::live();
    ZtPtr<ZtNode> held;
    TestElement* heldChild = nullptr;
    {
        ZtPtr<TestDocument> doc(new TestDocument());
        ZtNode* node = doc.get();
        for (int i = 0; i < depth; ++i) {
            node = addElement(doc.get(), node, "e");
            // i counts from 0, so at 500000 the new node has 500000 elements above it and heads a
            // chain of 500000, itself included. The loop goes on from held, which makes the next
            // chain element its second child after kept. Once the document is gone, 500001
            // elements therefore remain: that chain plus kept.
            if (i == depth / 2) {
                held = node;
                // A second child beside the deep chain.
                heldChild = addElement(doc.get(), node, "kept");
            }
        }
        addText(doc.get(), node, "bottom");
        EXPECT_EQ(depth + before, TestElement::live() - 1);

        // The walks that climb the whole tree do not recurse either.
        EXPECT_EQ(depth - 1, node->getNodeDepth());
        EXPECT_TRUE(node->getParentNode()->lookupNamespaceUri(nm("p")).isEmpty());
        EXPECT_TRUE(node->getBaseUri().isEmpty());
        EXPECT_EQ(-1, node->getSourceLineNumber());
        // Puts an absolute base at the very top and a relative one at the very bottom. The bottom
        // node's base URI is right only if the walk climbs the whole chain and resolves the
        // relative part against the outer base.
        doc->getDocumentElement()->setAttributeNS(ZtName(ZtNAME_NS_XML), nm("xml:base"),
                                                  ZtValue(u("http://h/d/")));
        asTest(node)->setAttributeNS(ZtName(ZtNAME_NS_XML), nm("xml:base"), ZtValue(u("x.xml")));
        EXPECT_EQ("http://h/d/x.xml", utf8(node->getBaseUri()));
        EXPECT_EQ("bottom", utf8(doc->getDocumentElement()->getInnerText()));

        // The subtree under the held node stays for its holder.
        EXPECT_EQ(2, held->getChildNodeCount());
    }
    // The depth / 2 elements above the held one are gone; the held subtree
    // keeps the rest.
    EXPECT_EQ(before + depth - depth / 2 + 1, TestElement::live());
    // The parent died with the document, so this link must have been cleared; otherwise held would
    // point at freed memory.
    EXPECT_EQ(nullptr, held->getParentNode());
    EXPECT_EQ(1, held->getRefCount());
    EXPECT_EQ(heldChild, held->getFirstChild());
    EXPECT_EQ("bottom", utf8(held->getInnerText()));
    // Drops the last reference to a subtree half a million levels deep. One nested destructor call
    // per level could exhaust the stack, so the teardown has to work through the nodes without
    // recursion.
    held = nullptr;
    EXPECT_EQ(before, TestElement::live());
}

TEST(ZtNodeDestruction, RemoveAndDeleteAllChildNodes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    long before = TestElement::live();
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    addElement(doc.get(), a, "a1");
    TestElement* b = addElement(doc.get(), r, "b");
    TestElement* b1 = addElement(doc.get(), b, "b1");
    addText(doc.get(), b1, "t");

    // removeAllChildNodes drops the children; a held one keeps its subtree.
    ZtPtr<ZtNode> keepB(b);
    // Releases the direct children and leaves their subtrees to the reference counts: a goes
    // together with a1, while b survives through keepB with b1 still below it.
    r->removeAllChildNodes();
    EXPECT_FALSE(r->hasChildNodes());
    EXPECT_EQ(nullptr, b->getParentNode());
    EXPECT_EQ(b1, b->getFirstChild());
    EXPECT_EQ(before + 3, TestElement::live()); // r, b, b1

    // deleteAllChildNodes tears the whole subtree down and counts it; a node
    // held elsewhere survives without children.
    ZtPtr<ZtNode> keepB1(b1);
    // Unlike the call above, this takes the deeper levels apart too, so b1 loses its text although
    // keepB1 holds it. The result counts b1 even though it is not destroyed.
    EXPECT_EQ(2, b->deleteAllChildNodes()); // b1 and its text
    EXPECT_EQ(nullptr, b1->getFirstChild());
    EXPECT_EQ(nullptr, b1->getParentNode());
    EXPECT_FALSE(b->hasChildNodes());

    TestElement* x = addElement(doc.get(), r, "x");
    addElement(doc.get(), x, "x1");
    TestElement* y = addElement(doc.get(), r, "y");
    addElement(doc.get(), y, "y1");
    addElement(doc.get(), y, "y2");
    // The static form: y and its previous siblings.
    EXPECT_EQ(3, ZtNode::deleteAllChildNodes(y));
    EXPECT_EQ(0, ZtNode::deleteAllChildNodes(nullptr));
    EXPECT_EQ(2, r->getChildNodeCount());
    EXPECT_EQ(2, r->deleteAllChildNodes());
    // b and b1 are no longer in the tree and live on through keepB and keepB1 alone.
    EXPECT_EQ(before + 3, TestElement::live()); // r, b, b1
}

TEST(ZtNodeDestruction, LoadingFlagsAreClearedByTheTeardown)
{
    long before = TestElement::live();
    {
        ZtPtr<TestDocument> doc(new TestDocument());
        TestElement* r = addElement(doc.get(), doc.get(), "r");
        TestElement* a = addElement(doc.get(), r, "a");
        addElement(doc.get(), a, "b");
        // No loader will clear these flags, so they are still set when doc goes out of scope. A
        // teardown that waited on them, or passed over flagged nodes, would hang or leave elements
        // alive.
        doc->addFlags(ZtNode::FLAG_LOADING);
        r->addFlags(ZtNode::FLAG_LOADING);
        a->addFlags(ZtNode::FLAG_LOADING);
    }
    EXPECT_EQ(before, TestElement::live());
}

// ---- Reference counts across threads
// -------------------------------------------------------------

TEST(ZtNodeCounts, CopiesFromManyThreadsBalance)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    int start = r->getRefCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captures just the plain pointer, without a reference of its own; r stays valid because
        // doc outlives the joined threads.
        threads.emplace_back([r] {
            for (int i = 0; i < 20000; ++i) {
                // Each round takes two references and returns them, 160000 of each over the four
                // threads. A lost update would leave the final count wrong or destroy r early, so
                // the counting must be atomic.
                ZtPtr<ZtNode> a(r);
                ZtPtr<ZtNode> b(a);
                // Read-only navigation from several threads at once.
                ASSERT_EQ(nullptr, b->getFirstChild());
            }
        });
    }
    // The threads must have finished before the count is read, since a copy still alive in one of
    // them would add to it.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(start, r->getRefCount());
}

} // namespace
