/*
 * Checks how elements hold their attributes, and also how they are cloned and how their base
 * address is found. Attributes may exist as names and values kept from loading or as nodes in a
 * map that is made on first need; the tests set, read, replace and remove them through the element
 * and through the map and expect the two views to agree. The counter getAttributeMapsMade on the
 * document tells when a map comes into being, so tests that watch it read first, check the counter
 * and then ask for something that needs nodes. The helpers attrs and list give name=value strings
 * for comparing in document order.
 */
#include "ZtNamedNodeMap.h"
#include "ZtProcessingInstruction.h"

#include "DomTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ZtCommonNS;
using namespace domtest;

namespace {

// The attributes of an element as "name=value" in document order.
std::vector<std::string> attrs(const ZtElement* e)
{
    std::vector<std::string> out;
    // This makes the map if the element has none yet, so a call to attrs can raise the document's
    // map counter. A check that expects no map has to come before it.
    ZtNamedNodeMap* map = e->getAttributes();
    for (ZtNode* a = map->getFirstNode(); a; a = map->getNextNode(a))
        out.push_back(nameOf(a) + "=" + utf8(a->getText()));
    return out;
}

std::vector<std::string> list(std::initializer_list<const char*> items)
{
    // The pointers are copied into strings before the call returns, so a caller may pass c_str()
    // of a temporary.
    return std::vector<std::string>(items.begin(), items.end());
}

TEST(ZtElementAttributes, ElementWithoutAttributes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    EXPECT_FALSE(e->hasAttributes());
    ZtNamedNodeMap* map = e->getAttributes();
    // An element without attributes still answers a map, an empty one, and not null. Callers can
    // walk it without a special case.
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(0, map->getCount());
    EXPECT_EQ(nullptr, map->getFirstNode());
    EXPECT_EQ(nullptr, map->getLastNode());
    EXPECT_EQ(nullptr, map->item(0));
    EXPECT_TRUE(e->getAttribute(nm("x")).isNull());
    EXPECT_TRUE(e->getAttributeNS(ZtName(), nm("x")).isNull());
    EXPECT_FALSE(e->hasAttribute(nm("x")));
    // The attribute is new and belongs to no element. Asking to remove it answers null and raises
    // no error.
    EXPECT_EQ(nullptr, e->removeAttributeNode(doc->createAttribute(nm("x")).get()).get());
    // isA accepts the map's own type and the types it derives from. A node list is a different
    // branch, although both can be iterated.
    EXPECT_TRUE(map->isA(AttrNodeMap::TYPE_ID));
    EXPECT_TRUE(map->isA(ZtNamedNodeMap::TYPE_ID));
    EXPECT_TRUE(map->isA(ZtNodeIterable::TYPE_ID));
    EXPECT_FALSE(map->isA(ZtNodeList::TYPE_ID));
    EXPECT_EQ("AttrNodeMap", utf8(map->getTypeName()));
}

TEST(ZtElementAttributes, SettingAgainKeepsThePosition)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    e->setAttribute(nm("a"), ZtValue(u("1")));
    e->setAttribute(nm("b"), ZtValue(u("2")));
    e->setAttribute(nm("c"), ZtValue(u("3")));
    // The name a is already there, so the value changes in its old place at the front. Removing
    // and setting again would have moved it to the end. The next call shows that an empty
    // namespace reaches the same plain attribute b.
    e->setAttribute(nm("a"), ZtValue(10));
    e->setAttributeNS(ZtName(), nm("b"), ZtValue(u("20")));
    EXPECT_EQ(list({"a=10", "b=20", "c=3"}), attrs(e.get()));
    EXPECT_EQ(ZtValue(10), e->getAttribute(nm("a")));

    // The null value is stored, not a removal.
    e->setAttribute(nm("c"), ZtValue::NULL_VALUE);
    EXPECT_TRUE(e->hasAttribute(nm("c")));
    EXPECT_TRUE(e->getAttribute(nm("c")).isNull());

    e->removeAttribute(nm("a"));
    e->removeAttributeNS(ZtName(), nm("c"));
    // Removing a name that is not there changes nothing and raises no error.
    e->removeAttribute(nm("absent"));
    EXPECT_EQ(list({"b=20"}), attrs(e.get()));
    // The ZtPtr keeps the node alive once the element lets go of it. What removeAttributeNode
    // answers is this same node and not a copy.
    ZtPtr<ZtAttr> b(e->getAttributeNode(nm("b")));
    ZtPtr<ZtAttr> removed = e->removeAttributeNode(b.get());
    EXPECT_EQ(b, removed);
    EXPECT_FALSE(e->hasAttributes());
    EXPECT_EQ(nullptr, removed->getOwnerElement());

    // A removed attribute may go on another element of the document.
    ZtPtr<ZtElement> other = doc->createElement(nm("o"));
    // The answer is the attribute that was displaced, and null here because other had none called
    // b.
    EXPECT_EQ(nullptr, other->setAttributeNode(removed.get()).get());
    EXPECT_EQ(other.get(), removed->getOwnerElement());
    e->setAttribute(nm("n"), ZtValue(u("v")));
    EXPECT_TRUE(e->hasAttributes());
    EXPECT_EQ(e.get(), e->getAttributeNode(nm("n"))->getOwnerElement());
    EXPECT_EQ(nullptr, e->removeAttributeNode(removed.get()).get()); // not this element's
}

TEST(ZtElementAttributes, NamespacedSetOnAPlainAttributeKeepsIt)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    e->setAttribute(nm("k"), ZtValue(u("1")));
    ZtAttr* plain = e->getAttributeNode(nm("k"));
    // The search goes by namespace and local name. The namespace is empty, so it finds the plain k
    // and changes its value, and no second attribute p:k is added.
    e->setAttributeNS(ZtName(), nm("p"), nm("k"), ZtValue(u("2")));
    EXPECT_EQ(plain, e->getAttributeNode(nm("k")));
    EXPECT_EQ(1, e->getAttributes()->getCount());
    EXPECT_EQ("2", utf8(plain->getText()));
    EXPECT_TRUE(plain->getPrefix().isEmpty()); // a plain Attr keeps no prefix

    // An AttrNS takes the new prefix in place.
    e->setAttributeNS(nm("urn:x"), nm("x:m"), ZtValue(u("3")));
    ZtAttr* ns = e->getAttributeNodeNS(nm("urn:x"), nm("m"));
    ASSERT_NE(nullptr, ns);
    // The prefix is no part of the key: urn:x and m match the existing attribute, so the node
    // stays and its prefix goes from x to y.
    e->setAttributeNS(nm("urn:x"), nm("y"), nm("m"), ZtValue(u("4")));
    EXPECT_EQ(ns, e->getAttributeNodeNS(nm("urn:x"), nm("m")));
    EXPECT_EQ(nm("y"), ns->getPrefix());
    EXPECT_EQ(nm("urn:x"), ns->getNamespaceUri());
    EXPECT_EQ(list({"k=2", "y:m=4"}), attrs(e.get()));
    // Lookup by qualified name follows the new prefix at once, so y:m finds the node and x:m finds
    // nothing.
    EXPECT_EQ(ns, e->getAttributeNode(nm("y:m")));
    EXPECT_EQ(nullptr, e->getAttributeNode(nm("x:m")));
}

TEST(ZtElementAttributes, QualifiedNameSplit)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    // A name is split at its first colon, so a:b:c gives the prefix a and the local name b:c. A
    // colon at the start or the end gives an empty part and no error.
    const struct {
        const char* qualified;
        const char* prefix;
        const char* local;
    } cases[] = {
        {"a:b:c", "a", "b:c"},
        {":x", "", "x"},
        {"plain", "", "plain"},
        {"p:", "p", ""},
    };
    for (const auto& c : cases) {
        e->setAttributeNS(nm("urn:split"), nm(c.qualified), ZtValue(1));
        ZtAttr* a = e->getAttributeNodeNS(nm("urn:split"), nm(c.local));
        ASSERT_NE(nullptr, a) << c.qualified;
        EXPECT_EQ(nm(c.prefix), a->getPrefix()) << c.qualified;
        EXPECT_EQ(nm(c.local), a->getLocalName()) << c.qualified;
        // Clears the element for the next case, so a lookup cannot find an attribute left from an
        // earlier one.
        e->removeAttributeNS(nm("urn:split"), nm(c.local));
        // The element factory splits the same way.
        ZtPtr<ZtElement> made = doc->createElementNS(ZtName(), nm(c.qualified));
        EXPECT_EQ(nm(c.prefix), made->getPrefix()) << c.qualified;
        EXPECT_EQ(nm(c.local), made->getLocalName()) << c.qualified;
    }
}

TEST(ZtElementAttributes, FactoryNamespaces)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    // The name decides the type: a prefix, or the bare name xmlns, gives an AttrNS, and plain
    // gives a ZtAttr. The prefixes xmlns and xml bring their fixed namespaces with them, without a
    // declaration.
    const struct {
        const char* name;
        ZtName ns;
        const char* prefix;
        const char* local;
        unsigned type;
    } cases[] = {
        {"xmlns:p", ZtName(ZtNAME_NS_XMLNS), "xmlns", "p", AttrNS::TYPE_ID},
        {"xml:lang", ZtName(ZtNAME_NS_XML), "xml", "lang", AttrNS::TYPE_ID},
        {"o:x", ZtName(), "o", "x", AttrNS::TYPE_ID},
        {"xmlns", ZtName(ZtNAME_NS_XMLNS), "", "xmlns", AttrNS::TYPE_ID},
        {"plain", ZtName(), "", "plain", ZtAttr::TYPE_ID},
    };
    for (const auto& c : cases) {
        ZtPtr<ZtAttr> a = doc->createAttribute(nm(c.name));
        EXPECT_EQ(c.type, a->getTypeID()) << c.name;
        EXPECT_EQ(nm(c.prefix), a->getPrefix()) << c.name;
        EXPECT_EQ(nm(c.local), a->getLocalName()) << c.name;
        EXPECT_EQ(c.name, nameOf(a.get()));
        EXPECT_TRUE(a->getValue().isNull());
        EXPECT_EQ(ZtNode::ATTRIBUTE_NODE, a->getNodeType());
        // An empty ns in the table means that the namespace is not checked, not that it is
        // expected to be empty.
        if (!c.ns.isEmpty()) {
            EXPECT_EQ(c.ns, a->getNamespaceUri()) << c.name;
        }
    }
    // In the namespace factory a namespace is enough to get an AttrNS, even for a name without a
    // prefix. With neither namespace nor prefix the result is a plain ZtAttr.
    EXPECT_EQ(ZtAttr::TYPE_ID, doc->createAttributeNS(ZtName(), ZtName(), nm("n"))->getTypeID());
    EXPECT_EQ(AttrNS::TYPE_ID, doc->createAttributeNS(nm("urn:a"), nm("n"))->getTypeID());
    EXPECT_EQ("ZtAttr", utf8(doc->createAttribute(nm("n"))->getTypeName()));
    EXPECT_EQ("AttrNS", utf8(doc->createAttribute(nm("o:n"))->getTypeName()));
    // Naming the class in the call bypasses virtual dispatch, so this checks what ZtDocument
    // itself makes, whatever TestDocument may override.
    EXPECT_EQ(ElementNS::TYPE_ID, doc->ZtDocument::createElementNS(ZtName(), nm("e"))->getTypeID());
}

TEST(ZtElementAttributes, AttributeNodesAreNotTreeNodes)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    e->setAttribute(nm("a"), ZtValue(u("1")));
    e->setAttribute(nm("b"), ZtValue(u("2")));
    ZtAttr* a = e->getAttributeNode(nm("a"));
    // An attribute has an owner element but no parent and no siblings. Its neighbours are reached
    // through the map.
    EXPECT_EQ(nullptr, a->getParentNode());
    EXPECT_EQ(nullptr, a->getNextSibling());
    EXPECT_EQ(nullptr, a->getPreviousSibling());
    EXPECT_EQ(e.get(), a->getOwnerElement());
    // The value carries the name id of its attribute. The fresh value 5 set below was given no
    // name, so setNodeValue has to put the id on again, which the last check of the group
    // confirms.
    EXPECT_EQ(nm("a"), ZtName(a->getValue().getMemberNameID()));
    a->setText(u("t"));
    EXPECT_EQ(ZtValue(u("t")), a->getNodeValue());
    a->setNodeValue(ZtValue(5));
    EXPECT_EQ("5", utf8(a->getText()));
    EXPECT_EQ(nm("a"), ZtName(a->getValue().getMemberNameID()));

    // A prefix without a namespace is resolved through the owner element.
    e->setAttribute(nm("xmlns:q"), ZtValue(u("urn:q")));
    // No namespace is given here. It is found from the declaration xmlns:q on the owner, and after
    // that the lookups by namespace and local name match the attribute too.
    e->setAttribute(nm("q:z"), ZtValue(u("3")));
    ZtAttr* z = e->getAttributeNode(nm("q:z"));
    EXPECT_EQ(nm("urn:q"), z->getNamespaceUri());
    EXPECT_EQ(z, e->getAttributeNodeNS(nm("urn:q"), nm("z")));
    EXPECT_EQ(ZtValue(u("3")), e->getAttributeNS(nm("urn:q"), nm("z")));
    EXPECT_TRUE(e->hasAttributeNS(nm("urn:q"), nm("z")));
}

TEST(ZtElementAttributes, MapNavigation)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    ZtPtr<ZtElement> other = doc->createElement(nm("o"));
    other->setAttribute(nm("x"), ZtValue(1));
    for (const char* n : {"a", "b", "c"})
        e->setAttribute(nm(n), ZtValue(u(n)));
    ZtNamedNodeMap* map = e->getAttributes();
    EXPECT_EQ(3, map->getCount());
    EXPECT_EQ("a", nameOf(map->getFirstNode()));
    EXPECT_EQ("c", nameOf(map->getLastNode()));
    EXPECT_EQ("b", nameOf(map->item(1)));
    // The valid positions are 0 to 2; an index beyond either end answers null.
    EXPECT_EQ(nullptr, map->item(3));
    EXPECT_EQ(nullptr, map->item(-1));
    EXPECT_EQ(nullptr, map->getNextNode(map->getLastNode()));
    EXPECT_EQ(nullptr, map->getNextNode(nullptr));
    EXPECT_EQ("b", nameOf(map->getPreviousNode(map->getLastNode())));
    EXPECT_EQ(nullptr, map->getPreviousNode(map->getFirstNode()));
    // This attribute sits in another element's map. Stepping from it must answer null, or a walk
    // could go on through the attributes of the wrong element.
    ZtNode* foreign = other->getAttributeNode(nm("x"));
    EXPECT_EQ(nullptr, map->getPreviousNode(foreign));
    EXPECT_EQ(nullptr, map->getNextNode(foreign));
    std::vector<std::string> seen;
    for (ZtNodeIterator it = map->getIterator(); it.hasNext();)
        seen.push_back(nameOf(it.next()));
    EXPECT_EQ(list({"a", "b", "c"}), seen);

    // Replacing through the map keeps the place and answers the old node.
    ZtPtr<ZtAttr> b2 = doc->createAttribute(nm("b"));
    // The new value differs from the old one in case, b against B, which lets the list below show
    // which node is in the map.
    b2->setValue(ZtValue(u("B")));
    ZtPtr<ZtAttr> oldB = e->setAttributeNode(b2.get());
    ASSERT_NE(nullptr, oldB.get());
    EXPECT_EQ(nullptr, oldB->getOwnerElement());
    // The reference left is the one held by oldB, so the map has let go of the node it replaced.
    EXPECT_EQ(1, oldB->getRefCount());
    EXPECT_EQ(list({"a=a", "b=B", "c=c"}), attrs(e.get()));
    ZtPtr<ZtAttr> c2 = doc->createAttributeNS(ZtName(), ZtName(), nm("c"));
    EXPECT_NE(nullptr, e->setAttributeNodeNS(c2.get()).get());
    // The replaced node was the last one, so the end of the map has to move to c2. Otherwise d
    // would be appended behind a node that is no longer in the map.
    EXPECT_EQ(c2.get(), map->getLastNode());
    ZtPtr<ZtAttr> d = doc->createAttribute(nm("d"));
    EXPECT_EQ(nullptr, e->setAttributeNode(d.get()).get());
    EXPECT_EQ(d.get(), map->getLastNode());

    // Removing by name keeps the ring closed.
    EXPECT_EQ("a", nameOf(map->removeNamedItem(nm("a")).get()));
    EXPECT_EQ("d", nameOf(map->removeNamedItemNS(ZtName(), nm("d")).get()));
    EXPECT_EQ(nullptr, map->removeNamedItem(nm("a")).get());
    EXPECT_EQ(list({"b=B", "c="}), attrs(e.get()));

    // Only attribute, then replaced in place: a ring of one.
    ZtPtr<ZtElement> single = doc->createElement(nm("s"));
    single->setAttribute(nm("k"), ZtValue(1));
    ZtPtr<ZtAttr> k2 = doc->createAttribute(nm("k"));
    // The displaced node was its own neighbour. The new one must be linked to itself and must not
    // keep a link to the old.
    single->setAttributeNode(k2.get());
    EXPECT_EQ(k2.get(), single->getAttributes()->getFirstNode());
    EXPECT_EQ(1, single->getAttributes()->getCount());
}

TEST(ZtElementAttributes, LocalNameAcrossNamespaces)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElement(nm("e"));
    e->setAttributeNS(nm("urn:1"), nm("a:id"), ZtValue(u("one")));
    e->setAttribute(nm("other"), ZtValue(u("x")));
    e->setAttribute(nm("id"), ZtValue(u("none")));
    e->setAttributeNS(nm("urn:2"), nm("b:id"), ZtValue(u("two")));
    std::vector<ZtPtr<ZtAttr>> nodes;
    // The local name alone counts, in whatever namespace and also without one. The matches are
    // added in document order, and other, which stands between them, is passed over.
    e->getAttributeNodeLocal(nm("id"), &nodes);
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ("a:id", nameOf(nodes[0].get()));
    EXPECT_EQ("id", nameOf(nodes[1].get()));
    EXPECT_EQ("b:id", nameOf(nodes[2].get()));
    std::vector<ZtValue> values;
    e->getAttributeLocal(nm("id"), &values);
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ("two", utf8(values[2].toString()));
    // A null list is accepted by both calls.
    e->getAttributeNodeLocal(nm("id"), nullptr);
    e->getAttributeLocal(nm("id"), nullptr);
    EXPECT_TRUE(e->hasAttributeLocal(nm("id")));
    EXPECT_FALSE(e->hasAttributeLocal(nm("nope")));
    std::vector<ZtPtr<ZtNode>> fromMap;
    // The map gives the same three matches, here as general ZtNode pointers.
    e->getAttributes()->getNamedItemLocal(nm("id"), &fromMap);
    EXPECT_EQ(3u, fromMap.size());
}

TEST(ZtElementAttributes, MapHeldAfterItsElementIsGone)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    // Both pointers are declared outside the block so that the map and the attribute outlive the
    // element they came from.
    ZtPtr<ZtNamedNodeMap> map;
    ZtPtr<ZtAttr> attr;
    {
        ZtPtr<ZtElement> e = doc->createElement(nm("e"));
        e->setAttribute(nm("a"), ZtValue(1));
        map = e->getAttributes();
        attr = e->getAttributeNode(nm("a"));
    }
    // When the element goes, its map is emptied and the attribute loses its owner, so what is
    // still held does not point at an element that no longer exists.
    EXPECT_EQ(0, map->getCount());
    EXPECT_EQ(nullptr, attr->getOwnerElement());
    // A map without its element can take no attributes and answers error 6.
    EXPECT_EQ(6, catchError([&] { map->setNamedItem(attr.get()); }).getErrorCode());
}

// ---- The map is made on first need ---------------------------------------------------------

// A tree of elements without attributes makes no attribute map, loaded at
// once or lazily, nor does an element whose loaded attributes are only
// read; asking for a map makes one, which the element keeps.
TEST(ZtElementAttributeMap, ElementsWithoutAttributesMakeNone)
{
    for (bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "at once");
        ZtPtr<TestDocument> doc(new TestDocument());
        // Two hundred p elements, alternately with text and empty, and one q with an attribute
        // make up the 201 children counted below.
        std::string xml = "<r>";
        for (int i = 0; i < 200; ++i)
            xml += i % 2 ? "<p/>" : "<p>t</p>";
        xml += "<q a='1'/></r>";
        std::istringstream in(xml);
        doc->load(in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        int count = 0;
        for (ZtNode* n = r->getFirstChild(); n; n = n->getNextSibling()) {
            ++count;
            // q is the one child with attributes. Asking the children must not make a map, which
            // the counter confirms after the loop.
            EXPECT_EQ(n->getLocalName() == nm("q"), n->hasAttributes());
        }
        EXPECT_EQ(201, count);
        // The attributes the builder read are kept without a map until one
        // is asked for.
        EXPECT_EQ(0, doc->getAttributeMapsMade());
        EXPECT_FALSE(r->hasAttributes());
        EXPECT_TRUE(r->getAttribute(nm("a")).isNull());
        EXPECT_EQ(0, doc->getAttributeMapsMade());
        // The first request makes the map although r has no attributes. The second answers the
        // same one, so the counter stays at 1.
        ZtNamedNodeMap* map = r->getAttributes();
        EXPECT_EQ(1, doc->getAttributeMapsMade());
        EXPECT_EQ(map, r->getAttributes());
        EXPECT_EQ(1, doc->getAttributeMapsMade());
    }
}

// The attributes the builder reads are kept as their names and values:
// reading them makes no node and no map (and asks nothing of the
// document's factory); the first question for a node, the map or a change
// makes them, in document order, with the same names and values.
TEST(ZtElementAttributeMap, LoadedAttributesAreReadWithoutNodes)
{
    // With its x and y the value of c is 3002 characters long, so a value that is cut short or has
    // its blanks collapsed fails the comparison below.
    const std::string blanks(3000, ' ');
    const std::string xml = "<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\" c=\"x" + blanks +
                            "y\" p:a=\"3\"><p:e/></r>";
    // Each pass loads a new document, because the first question for a node changes for good how
    // the element holds its attributes. The number ask chooses that question.
    for (int ask = 0; ask < 6; ++ask) {
        SCOPED_TRACE(ask);
        ZtPtr<TestDocument> doc(new TestDocument());
        std::istringstream in(xml);
        doc->load(in, nullptr, UnicodeString());
        ZtElement* r = doc->getDocumentElement();
        ASSERT_NE(nullptr, r);
        // Reading answers from what the builder read.
        EXPECT_TRUE(r->hasAttributes());
        EXPECT_EQ("1", utf8(r->getAttribute(nm("a")).toString()));
        EXPECT_EQ("2", utf8(r->getAttribute(nm("p:b")).toString()));
        EXPECT_EQ("3", utf8(r->getAttributeNS(nm("urn:p"), nm("a")).toString()));
        EXPECT_EQ("x" + blanks + "y", utf8(r->getAttributeNS(ZtName(), nm("c")).toString()));
        // A value answered from the loaded data carries the name id of its attribute, as the value
        // of an attribute node does.
        EXPECT_EQ(nm("c").getID(), r->getAttribute(nm("c")).getMemberNameID());
        // The bare name b does not match p:b here, nor in the empty namespace below; the search by
        // local name does find it.
        EXPECT_TRUE(r->getAttribute(nm("b")).isNull());
        EXPECT_TRUE(r->hasAttribute(nm("p:a")));
        EXPECT_FALSE(r->hasAttributeNS(ZtName(), nm("b")));
        EXPECT_TRUE(r->hasAttributeLocal(nm("b")));
        std::vector<ZtValue> values;
        // This finds a and p:a, in document order, and still without making nodes.
        r->getAttributeLocal(nm("a"), &values);
        ASSERT_EQ(2u, values.size());
        EXPECT_EQ("1", utf8(values[0].toString()));
        EXPECT_EQ("3", utf8(values[1].toString()));
        EXPECT_EQ(0, doc->getAttributeMapsMade());
        // Each road to a node makes the nodes, as they were loaded.
        switch (ask) {
        case 0:
            r->getAttributes();
            break;
        case 1:
            EXPECT_EQ("2", utf8(r->getAttributeNode(nm("p:b"))->getValue().toString()));
            break;
        case 2:
            r->setAttribute(nm("d"), ZtValue(4));
            break;
        case 3:
            r->removeAttribute(nm("a"));
            break;
        case 4:
            // Resolving a prefix also makes the nodes, because the declaration of p is itself
            // among the attributes of r.
            EXPECT_EQ(nm("urn:p"), r->lookupNamespaceUri(nm("p")));
            break;
        default:
            // The clone is dropped at once, but the counter does not go down again, so its map is
            // still counted below.
            r->cloneNode(false);
            break;
        }
        // (A clone of the element makes its own.)
        EXPECT_EQ(ask == 5 ? 2 : 1, doc->getAttributeMapsMade());
        // The first list is the attributes as loaded, the second has the d added by pass 2, and
        // the third lacks the a removed by pass 3. The temporary strings behind c_str() last long
        // enough because list copies the text.
        const std::vector<std::string> expected[] = {
            list({"xmlns:p=urn:p", "a=1", "p:b=2", ("c=x" + blanks + "y").c_str(), "p:a=3"}),
            list({"xmlns:p=urn:p", "a=1", "p:b=2", ("c=x" + blanks + "y").c_str(), "p:a=3",
                  "d=4"}),
            list({"xmlns:p=urn:p", "p:b=2", ("c=x" + blanks + "y").c_str(), "p:a=3"}),
        };
        EXPECT_EQ(expected[ask == 2 ? 1 : ask == 3 ? 2 : 0], attrs(r));
        // Nodes made late must be complete: they know their owner, and the prefix p is already
        // bound to its namespace.
        EXPECT_EQ(r, r->getAttributeNode(nm("p:b"))->getOwnerElement());
        EXPECT_EQ(nm("urn:p"), r->getAttributeNodeNS(nm("urn:p"), nm("b"))->getNamespaceUri());
    }
}

// What an element without a map answers, and that answering makes none.
TEST(ZtElementAttributeMap, ReadingWithoutAMapMakesNone)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> e = doc->createElementNS(nm("urn:e"), nm("p"), nm("e"));
    // This attribute is on no element. It must still have no owner at the end, after the attempt
    // to remove it.
    ZtPtr<ZtAttr> free = doc->createAttribute(nm("x"));
    std::vector<ZtPtr<ZtAttr>> nodes;
    std::vector<ZtValue> values;
    EXPECT_FALSE(e->hasAttributes());
    EXPECT_TRUE(e->getAttribute(nm("x")).isNull());
    EXPECT_TRUE(e->getAttributeNS(ZtName(), nm("x")).isNull());
    EXPECT_EQ(nullptr, e->getAttributeNode(nm("x")));
    EXPECT_EQ(nullptr, e->getAttributeNodeNS(ZtName(), nm("x")));
    EXPECT_FALSE(e->hasAttribute(nm("x")));
    EXPECT_FALSE(e->hasAttributeNS(ZtName(), nm("x")));
    EXPECT_FALSE(e->hasAttributeLocal(nm("x")));
    e->getAttributeNodeLocal(nm("x"), &nodes);
    e->getAttributeLocal(nm("x"), &values);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(values.empty());
    e->removeAttribute(nm("x"));
    e->removeAttributeNS(ZtName(), nm("x"));
    EXPECT_EQ(nullptr, e->removeAttributeNode(free.get()).get());
    // A null argument is an error with code 3, whereas an attribute that is not on this element
    // just answers null.
    EXPECT_EQ(3, catchError([&] { e->removeAttributeNode(nullptr); }).getErrorCode());
    // The prefix p is answered from the element's own name and namespace, and q is not known at
    // all. Neither question needs a map.
    EXPECT_EQ(nm("urn:e"), e->lookupNamespaceUri(nm("p")));
    EXPECT_TRUE(e->lookupNamespaceUri(nm("q")).isEmpty());
    // The clone belongs to the same document, so the counter of 0 below speaks for the copy as
    // well as for the source.
    ZtPtr<ZtNode> clone = e->cloneNode(true);
    ASSERT_NE(nullptr, clone.get());
    EXPECT_FALSE(clone->hasAttributes());
    EXPECT_EQ(0, doc->getAttributeMapsMade());
    EXPECT_EQ(nullptr, free->getOwnerElement());
}

// A map asked for before the element had attributes is the one they go
// into, whichever way they are set; removing the last leaves it empty and
// usable.
TEST(ZtElementAttributeMap, TheMapAskedForFirstReceivesTheAttributes)
{
    // Each case puts an attribute a with the value 1 on the element in a different way. The checks
    // in the loop are the same for all of them.
    const struct {
        const char* name;
        std::function<void(ZtDocument*, ZtElement*)> set;
    } cases[] = {
        {"setAttribute", [](ZtDocument*, ZtElement* e) { e->setAttribute(nm("a"), ZtValue(1)); }},
        {"setAttributeNS",
         [](ZtDocument*, ZtElement* e) { e->setAttributeNS(ZtName(), nm("a"), ZtValue(1)); }},
        {"setAttributeEx",
         [](ZtDocument*, ZtElement* e) { e->setAttributeEx(ZtName(), ZtName(), nm("a"), u("1")); }},
        {"appendAttributeEx",
         [](ZtDocument*, ZtElement* e) {
             e->appendAttributeEx(ZtName(), ZtName(), nm("a"), u("1"));
         }},
        {"setAttributeNode",
         [](ZtDocument* d, ZtElement* e) {
             ZtPtr<ZtAttr> a = d->createAttribute(nm("a"));
             a->setValue(ZtValue(1));
             e->setAttributeNode(a.get());
         }},
        {"setAttributeNodeNS",
         [](ZtDocument* d, ZtElement* e) {
             ZtPtr<ZtAttr> a = d->createAttributeNS(ZtName(), nm("a"));
             a->setValue(ZtValue(1));
             e->setAttributeNodeNS(a.get());
         }},
        {"the map's setNamedItem",
         [](ZtDocument* d, ZtElement* e) {
             ZtPtr<ZtAttr> a = d->createAttribute(nm("a"));
             a->setValue(ZtValue(1));
             // This goes straight to the map and past the setters of the element, yet the element
             // must report the attribute just the same.
             e->getAttributes()->setNamedItem(a.get());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZtPtr<TestDocument> doc(new TestDocument());
        ZtPtr<ZtElement> e = doc->createElement(nm("e"));
        // Holding the map keeps its address from being reused, so equal pointers further down do
        // mean the same map.
        ZtPtr<ZtNamedNodeMap> map(e->getAttributes());
        ASSERT_NE(nullptr, map.get());
        EXPECT_EQ(0, map->getCount());
        c.set(doc.get(), e.get());
        EXPECT_EQ(map.get(), e->getAttributes());
        EXPECT_EQ(1, map->getCount());
        EXPECT_TRUE(e->hasAttributes());
        // Some cases set the number 1 and others the text 1; comparing through toString lets one
        // check serve for both.
        EXPECT_EQ("1", utf8(e->getAttribute(nm("a")).toString()));
        EXPECT_EQ(e.get(), e->getAttributeNode(nm("a"))->getOwnerElement());
        EXPECT_EQ(1, doc->getAttributeMapsMade());

        e->removeAttribute(nm("a"));
        EXPECT_FALSE(e->hasAttributes());
        EXPECT_EQ(0, map->getCount());
        EXPECT_EQ(map.get(), e->getAttributes());
        e->setAttribute(nm("b"), ZtValue(2));
        EXPECT_EQ(list({"b=2"}), attrs(e.get()));
        // The count is still 1: neither emptying the map nor filling it again has made another.
        EXPECT_EQ(1, doc->getAttributeMapsMade());
    }
}

// Attributes set on loaded elements, which had none: a namespace
// declaration among them is seen by the lookups, a clone copies them, and
// an element that goes leaves a map held elsewhere without owner.
TEST(ZtElementAttributeMap, AttributesSetAfterTheLoad)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    doc->loadXml(u("<r><e/><f/></r>"), nullptr);
    ZtElement* r = doc->getDocumentElement();
    ASSERT_NE(nullptr, r);
    ZtElement* e = static_cast<ZtElement*>(r->getFirstChild());
    EXPECT_EQ(0, doc->getAttributeMapsMade());
    // The same question is asked before the declaration exists and again after it is set on the
    // parent, so an answer remembered from the first time would be caught.
    EXPECT_TRUE(e->lookupNamespaceUri(nm("p")).isEmpty());

    r->setAttribute(nm("xmlns:p"), ZtValue(u("urn:p")));
    e->setAttribute(nm("a"), ZtValue(u("1")));
    // One map is for r and one for e. The element f was given no attributes and has none.
    EXPECT_EQ(2, doc->getAttributeMapsMade());
    EXPECT_EQ(nm("urn:p"), e->lookupNamespaceUri(nm("p")));
    // The declaration xmlns:p binds a prefix and leaves the default namespace empty, so the empty
    // name still counts as the default.
    EXPECT_TRUE(r->isDefaultNamespace(ZtName()));

    ZtPtr<ZtNode> clone = r->cloneNode(true);
    ASSERT_NE(nullptr, clone.get());
    EXPECT_EQ(list({"xmlns:p=urn:p"}), attrs(static_cast<ZtElement*>(clone.get())));
    ZtElement* e2 = static_cast<ZtElement*>(clone->getFirstChild());
    EXPECT_EQ(list({"a=1"}), attrs(e2));
    EXPECT_FALSE(e2->getNextSibling()->hasAttributes());
    // The clone made maps for the two elements with attributes only.
    EXPECT_EQ(4, doc->getAttributeMapsMade());

    ZtPtr<ZtNamedNodeMap> map(e->getAttributes());
    ZtPtr<ZtAttr> a(e->getAttributeNode(nm("a")));
    // Nothing else holds e, so it ends with this statement and the raw pointer must not be used
    // afterwards. The map and the attribute live on through the two pointers taken above.
    r->removeChild(e);
    EXPECT_EQ(0, map->getCount());
    EXPECT_EQ(nullptr, a->getOwnerElement());
}

// Several threads asking one element for its map at once get the same map.
TEST(ZtElementAttributeMap, OneMapForManyReaders)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    for (int round = 0; round < 50; ++round) {
        ZtPtr<ZtElement> e = doc->createElement(nm("e"));
        // There is one slot for each thread, and the vector has its full size before the first
        // thread starts, so no two threads write to the same slot and no slot moves.
        std::vector<ZtNamedNodeMap*> seen(4, nullptr);
        std::vector<std::thread> threads;
        // The index t is captured by value because the loop goes on changing it while the threads
        // run. The rest is captured by reference, which holds because the threads are joined
        // before e and seen go away.
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = e->getAttributes(); });
        for (std::thread& t : threads)
            t.join();
        for (ZtNamedNodeMap* map : seen)
            EXPECT_EQ(e->getAttributes(), map);
    }
    // Fifty rounds give fifty maps, although four threads ask in each round. A second map made by
    // a thread that came late would show up in this count.
    EXPECT_EQ(50, doc->getAttributeMapsMade());
}

// ---- Cloning -------------------------------------------------------------------------------

TEST(ZtElementClone, ShallowCloneOfAPrefixedElement)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    ZtPtr<ZtElement> root = doc->createElement(nm("root"));
    // The declaration is on the parent, so the prefix in p:e is resolved through root, which is
    // why e has to be appended to it before the clone is made.
    root->setAttribute(nm("xmlns:p"), ZtValue(u("urn:p")));
    ZtPtr<ZtElement> e = doc->createElement(nm("p:e"));
    root->appendChild(e.get());
    e->setAttribute(nm("z"), ZtValue(u("1")));
    e->setAttribute(nm("p:a"), ZtValue(u("2")));
    e->setAttribute(nm("m"), ZtValue(3));
    e->addFlags(ZtNode::FLAG_CLOSED);
    e->setSourceLineNumber(9);
    addText(doc.get(), e.get(), "child");

    ZtPtr<ZtNode> clone = e->cloneNode(false);
    ASSERT_NE(nullptr, clone.get());
    EXPECT_TRUE(clone->isA(ElementNS::TYPE_ID));
    // The clone has no parent through which it could look up p, so it must have been given the
    // namespace itself.
    EXPECT_EQ(nm("urn:p"), clone->getNamespaceUri());
    EXPECT_EQ(nm("p"), clone->getPrefix());
    EXPECT_EQ(nm("e"), clone->getLocalName());
    EXPECT_EQ(list({"z=1", "p:a=2", "m=3"}), attrs(static_cast<ZtElement*>(clone.get())));
    // The attribute in the prefix's namespace is bound to it in the clone.
    EXPECT_EQ(nm("urn:p"), clone->getAttributes()->item(1)->getNamespaceUri());
    EXPECT_FALSE(clone->hasChildNodes());
    EXPECT_EQ(nullptr, clone->getParentNode());
    // The flags are copied, but the line number set to 9 on the source is not: the clone answers
    // -1, as it was not read from a place in a file.
    EXPECT_EQ(unsigned(ZtNode::FLAG_CLOSED), clone->getFlags());
    EXPECT_EQ(-1, clone->getSourceLineNumber());
    EXPECT_EQ(1, clone->getRefCount());
    // Attribute values are copies.
    static_cast<ZtElement*>(clone.get())->setAttribute(nm("z"), ZtValue(u("changed")));
    EXPECT_EQ("1", utf8(e->getAttribute(nm("z")).toString()));
}

TEST(ZtElementClone, DeepCloneCopiesEveryChildIteratively)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* a = addElement(doc.get(), r, "a");
    addText(doc.get(), a, "x");
    a->setAttribute(nm("k"), ZtValue(u("v")));
    a->appendChild(doc->createProcessingInstruction(nm("pi"), u("d")).get());
    TestElement* b = addElement(doc.get(), a, "b");
    addText(doc.get(), b, "y");
    addText(doc.get(), r, "z");

    ZtPtr<ZtNode> clone = r->cloneNode(true);
    ZtPtr<ZtNodeList> all = clone->getDescendantNodes();
    std::vector<std::string> names;
    for (ZtNodeIterator it = all->getIterator(); it.hasNext();) {
        ZtNode* n = it.next();
        // Texts are listed by their content and elements by their name, so one list shows both the
        // order and the depth-first way through the tree.
        names.push_back(n->isText() ? utf8(n->getText()) : nameOf(n));
    }
    // The processing instruction has no clone and is left out.
    EXPECT_EQ(list({"a", "x", "b", "y", "z"}), names);
    // The inner text joins the texts of the whole subtree: x from a, y from b and z from r itself.
    EXPECT_EQ("xyz", utf8(clone->getInnerText()));
    EXPECT_EQ(list({"k=v"}), attrs(static_cast<ZtElement*>(clone->getFirstChild())));
    EXPECT_EQ(2, r->getChildNodeCount()); // the source is untouched

    // A deep chain clones without recursion.
    constexpr int depth = 100000;
    // The chain hangs under b, which is the last child of a, and each new element becomes the last
    // child of the one before it. The loop below can therefore get to the bottom by following last
    // children.
    ZtNode* node = b;
    for (int i = 0; i < depth; ++i)
        node = addElement(doc.get(), node, "d");
    addText(doc.get(), node, "bottom");
    ZtPtr<ZtNode> deep = a->cloneNode(true);
    ZtNode* n = deep.get();
    int levels = 0;
    while (ZtNode* last = n->getLastChild()) {
        n = last;
        ++levels;
    }
    // The count is one step from a to b, 100000 steps down the chain and one more to the text,
    // which makes 100002.
    EXPECT_EQ(depth + 2, levels); // b, the chain and the text
    EXPECT_EQ("bottom", utf8(n->getText()));
}

// ---- XML Base ----------------------------------------------------------------------------------

TEST(ZtElementBase, XmlBaseResolution)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    doc->setBaseUri(u("ftp://example.org/a/doc.xml"));
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* e = addElement(doc.get(), r, "e");
    TestElement* inner = addElement(doc.get(), e, "i");
    const ZtName xmlNs(ZtNAME_NS_XML);
    const ZtName base(ZtNAME_base);

    // Without the attribute: the parent's base, up to the document's.
    EXPECT_EQ("ftp://example.org/a/doc.xml", utf8(inner->getBaseUri()));
    // An empty value counts as absent.
    e->setAttributeNS(xmlNs, nm("xml:base"), ZtValue(u("")));
    EXPECT_EQ("ftp://example.org/a/doc.xml", utf8(e->getBaseUri()));
    // Relative: resolved against the parent's base; nested values stack.
    e->setAttributeNS(xmlNs, nm("xml:base"), ZtValue(u("sub/")));
    // The relative value takes the place of the last segment of the parent's base: doc.xml goes
    // and sub/ comes, which gives a/sub/.
    EXPECT_EQ("ftp://example.org/a/sub/", utf8(e->getBaseUri()));
    inner->setAttributeNS(xmlNs, ZtName(ZtNAME_xml), base, ZtValue(u("../x/y.xml")));
    // Here the two dots lead from a/sub/ up to a/, and x/y.xml is added there.
    EXPECT_EQ("ftp://example.org/a/x/y.xml", utf8(inner->getBaseUri()));
    ZtTextNode* t = addText(doc.get(), inner, "t");
    // A text has no attributes of its own and answers the base of the element it is in.
    EXPECT_EQ("ftp://example.org/a/x/y.xml", utf8(t->getBaseUri()));
    // Absolute: unchanged.
    e->setAttributeNS(xmlNs, nm("xml:base"), ZtValue(u("http://other.org/b/")));
    EXPECT_EQ("http://other.org/b/", utf8(e->getBaseUri()));
    // The value on inner has not changed, but the base of its parent has. The two dots now lead
    // from b/ to the root of other.org, so the base has to follow changes further up the tree.
    EXPECT_EQ("http://other.org/x/y.xml", utf8(inner->getBaseUri()));

    // Without a parent: a relative value is answered unchanged, no value
    // gives the owner document's base.
    ZtPtr<ZtNode> detached = e->getParentNode()->removeChild(e);
    e->setAttributeNS(xmlNs, nm("xml:base"), ZtValue(u("rel/")));
    EXPECT_EQ("rel/", utf8(e->getBaseUri()));
    // Removal by namespace and local name finds the attribute that was set under the qualified
    // name xml:base.
    e->removeAttributeNS(xmlNs, base);
    EXPECT_EQ("ftp://example.org/a/doc.xml", utf8(e->getBaseUri()));
    // inner is still a child of e, which now has the document's base a/doc.xml. The two dots lead
    // from a/ to the root, and x/y.xml follows.
    EXPECT_EQ("ftp://example.org/x/y.xml", utf8(inner->getBaseUri()));
}

} // namespace
