#include "ZtNodeList.h"
#include "ZtProcessingInstruction.h"
#include "ZtTreeIterator.h"

#include "DomTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZtCommonNS;
using namespace domtest;

namespace {

// R{A{t}, B}
struct SmallTree {
    ZtPtr<TestDocument> doc{new TestDocument()};
    TestElement* r = addElement(doc.get(), doc.get(), "R");
    TestElement* a = addElement(doc.get(), r, "A");
    ZtTextNode* t = addText(doc.get(), a, "t");
    TestElement* b = addElement(doc.get(), r, "B");
};

std::string label(const ZtNode* n)
{
    return n->isText() ? utf8(n->getText()) : nameOf(n);
}

// The reports of a forward walk, each as its label, "+" for an entry and
// "-" for an exit.
std::vector<std::string> forward(ZtTreeIterator& it)
{
    std::vector<std::string> out;
    while (ZtNode* n = it.nextNode())
        out.push_back(label(n) + (it.leaving ? "-" : "+"));
    return out;
}

std::vector<std::string> backward(ZtTreeIterator& it)
{
    std::vector<std::string> out;
    while (ZtNode* n = it.previousNode())
        out.push_back(label(n) + (it.leaving ? "-" : "+"));
    return out;
}

std::vector<std::string> labels(std::initializer_list<const char*> items)
{
    return std::vector<std::string>(items.begin(), items.end());
}

TEST(ZtTreeIterator, ModesOverASmallTreeAndBack)
{
    SmallTree tree;
    const struct {
        int mode;
        std::vector<std::string> reports;
    } cases[] = {
        {1, labels({"R+", "A+", "t+", "B+"})},
        {2, labels({"t-", "A-", "B-", "R-"})},
        {3, labels({"R+", "A+", "t+", "A-", "B+", "B-", "R-"})},
    };
    for (const auto& c : cases) {
        ZtTreeIterator it = {tree.r, nullptr, false, c.mode};
        EXPECT_TRUE(it.hasNextNode());
        EXPECT_FALSE(it.hasPreviousNode());
        EXPECT_EQ(c.reports, forward(it)) << c.mode;
        EXPECT_EQ(nullptr, it.current);
        EXPECT_TRUE(it.leaving);
        EXPECT_FALSE(it.hasNextNode());
        EXPECT_TRUE(it.hasPreviousNode());

        // Backwards the same reports come in the reverse order, with the
        // same leaving flags; only in mode 3 the leaf reported once (the
        // text) is met from its exit side.
        std::vector<std::string> expected(c.reports.rbegin(), c.reports.rend());
        for (std::string& s : expected) {
            if (c.mode == 3 && s == "t+")
                s = "t-";
        }
        EXPECT_EQ(expected, backward(it)) << c.mode;
        // Back in the start state: the walk starts over.
        EXPECT_EQ(nullptr, it.current);
        EXPECT_FALSE(it.leaving);
        EXPECT_EQ(nullptr, it.previousNode());
        EXPECT_EQ(c.reports, forward(it)) << c.mode;
    }
}

TEST(ZtTreeIterator, LeafRoots)
{
    SmallTree tree;
    // A leaf element in mode 3: entry and exit; hasNextNode asks the root
    // only whether it has children.
    ZtTreeIterator it = {tree.b, nullptr, false, ZtTreeIterator::MODE_BOTH};
    EXPECT_EQ(tree.b, it.nextNode());
    EXPECT_FALSE(it.leaving);
    EXPECT_FALSE(it.hasNextNode());
    EXPECT_EQ(tree.b, it.nextNode());
    EXPECT_TRUE(it.leaving);
    EXPECT_EQ(nullptr, it.nextNode());
    EXPECT_EQ(nullptr, it.nextNode());

    // A text root: one report.
    ZtTreeIterator text = {tree.t, nullptr, false, ZtTreeIterator::MODE_BOTH};
    EXPECT_EQ(labels({"t+"}), forward(text));
    EXPECT_EQ(labels({"t-"}), backward(text));

    // No root: nothing in either direction.
    ZtTreeIterator none = {nullptr, nullptr, false, ZtTreeIterator::MODE_BOTH};
    EXPECT_EQ(nullptr, none.nextNode());
    EXPECT_FALSE(none.hasNextNode());
    EXPECT_FALSE(none.hasPreviousNode());
}

TEST(ZtTreeIterator, LeavingAtAnEntrySkipsTheSubtree)
{
    SmallTree tree;
    for (int mode : {1, 3}) {
        ZtTreeIterator it = {tree.r, nullptr, false, mode};
        std::vector<std::string> seen;
        while (ZtNode* n = it.nextNode()) {
            seen.push_back(label(n) + (it.leaving ? "-" : "+"));
            if (n == tree.a && !it.leaving)
                it.leaving = true;
        }
        EXPECT_EQ(mode == 1 ? labels({"R+", "A+", "B+"}) : labels({"R+", "A+", "B+", "B-", "R-"}),
                  seen)
            << mode;
    }
    // Skipping the last child climbs to the parent's exit.
    ZtTreeIterator it = {tree.r, nullptr, false, ZtTreeIterator::MODE_BOTH};
    std::vector<std::string> seen;
    while (ZtNode* n = it.nextNode()) {
        seen.push_back(label(n) + (it.leaving ? "-" : "+"));
        if (n == tree.b && !it.leaving)
            it.leaving = true;
    }
    EXPECT_EQ(labels({"R+", "A+", "t+", "A-", "B+", "R-"}), seen);
}

TEST(ZtTreeIterator, StartingOnTheRootAndRepositioning)
{
    SmallTree tree;
    // current = root, leaving false: the walk goes on with the first child.
    ZtTreeIterator it = {tree.r, tree.r, false, ZtTreeIterator::MODE_BOTH};
    EXPECT_EQ(labels({"A+", "t+", "A-", "B+", "B-", "R-"}), forward(it));

    // Placed at A's exit, previousNode walks back into A.
    ZtTreeIterator placed = {tree.r, tree.a, true, ZtTreeIterator::MODE_BOTH};
    EXPECT_EQ(tree.t, placed.previousNode());
    EXPECT_EQ(tree.a, placed.previousNode());
    EXPECT_FALSE(placed.leaving);
    EXPECT_EQ(tree.r, placed.previousNode());
    EXPECT_EQ(nullptr, placed.previousNode());

    // hasNextNode in mode 1 looks for a following sibling on the way up.
    ZtTreeIterator pre = {tree.r, tree.t, false, ZtTreeIterator::MODE_ENTRY};
    EXPECT_TRUE(pre.hasNextNode());
    pre.current = tree.b;
    EXPECT_FALSE(pre.hasNextNode());
    EXPECT_TRUE(pre.hasPreviousNode());
    ZtTreeIterator post = {tree.r, tree.a, false, ZtTreeIterator::MODE_EXIT};
    EXPECT_FALSE(post.hasPreviousNode());
    post.leaving = true;
    EXPECT_TRUE(post.hasPreviousNode());
}

TEST(ZtTreeIterator, EmptyingNodesAtTheirExitIsAllowed)
{
    SmallTree tree;
    ZtTreeIterator it = {tree.r, nullptr, false, ZtTreeIterator::MODE_BOTH};
    int exits = 0;
    while (ZtNode* n = it.nextNode()) {
        if (it.leaving) {
            n->removeAllChildNodes();
            ++exits;
        }
    }
    EXPECT_EQ(3, exits);
    EXPECT_FALSE(tree.r->hasChildNodes());
}

// ---- Node lists -----------------------------------------------------------------------

std::vector<std::string> walk(const ZtNodeList* list)
{
    std::vector<std::string> out;
    for (ZtNodeIterator it = list->getIterator(); it.hasNext();)
        out.push_back(label(it.next()));
    return out;
}

std::vector<std::string> walkBack(const ZtNodeList* list)
{
    std::vector<std::string> out;
    for (ZtNode* n = list->getLastNode(); n; n = list->getPreviousNode(n))
        out.push_back(label(n));
    return out;
}

TEST(ZtNodeLists, DescendantsByNameAndNamespace)
{
    ZtPtr<TestDocument> doc(new TestDocument());
    // r{ x{ "t1" p:x{ ?pi } } y{ x "t2" } }
    TestElement* r = addElement(doc.get(), doc.get(), "r");
    TestElement* x = addElement(doc.get(), r, "x");
    addText(doc.get(), x, "t1");
    ZtPtr<ZtElement> px = doc->createElementNS(nm("urn:p"), nm("p:x"));
    x->appendChild(px.get());
    px->appendChild(doc->createProcessingInstruction(nm("pi"), u("")).get());
    TestElement* y = addElement(doc.get(), r, "y");
    addElement(doc.get(), y, "x");
    addText(doc.get(), y, "t2");

    ZtPtr<ZtNodeList> all = r->getDescendantNodes();
    EXPECT_EQ(labels({"x", "t1", "p:x", "pi", "y", "x", "t2"}), walk(all.get()));
    EXPECT_EQ(labels({"t2", "x", "y", "pi", "p:x", "t1", "x"}), walkBack(all.get()));
    EXPECT_EQ(7, all->getCount());
    EXPECT_TRUE(all->isA(TreeNodeList::TYPE_ID));
    EXPECT_TRUE(all->isA(ZtNodeList::TYPE_ID));
    EXPECT_TRUE(all->isA(ZtNodeIterable::TYPE_ID));
    EXPECT_EQ("TreeNodeList", utf8(all->getTypeName()));

    ZtPtr<ZtNodeList> star = r->getElementsByTagName(nm("*"));
    EXPECT_EQ(labels({"x", "p:x", "y", "x"}), walk(star.get()));
    // The last descendant is a text node: the last element before it.
    EXPECT_EQ("x", label(star->getLastNode()));
    EXPECT_EQ(labels({"x", "y", "p:x", "x"}), walkBack(star.get()));

    // Local names: "p:x" is found as "x", never as "p:x".
    EXPECT_EQ(3, r->getElementsByTagName(nm("x"))->getCount());
    EXPECT_EQ(0, r->getElementsByTagName(nm("p:x"))->getCount());
    EXPECT_EQ(labels({"p:x"}), walk(r->getElementsByTagNameNS(nm("urn:p"), nm("x")).get()));
    EXPECT_EQ(2, r->getElementsByTagNameNS(ZtName(), nm("x"))->getCount());
    EXPECT_EQ(1, r->getElementsByTagNameNS(nm("urn:p"), nm("*"))->getCount());
    EXPECT_EQ(3, r->getElementsByTagNameNS(nm("*"), nm("x"))->getCount());

    // Index access, out of range included.
    EXPECT_EQ("y", label(star->item(2)));
    EXPECT_EQ(nullptr, star->item(-1));
    EXPECT_EQ(nullptr, star->item(star->getCount()));

    // Live: edits show at once.
    ZtPtr<ZtNode> gone = r->removeChild(y);
    EXPECT_EQ(labels({"x", "p:x"}), walk(star.get()));
    EXPECT_EQ(nullptr, y->getDescendantNodes()->getPreviousNode(y));

    // A node's own iterator runs over its descendants, from after a start.
    std::vector<std::string> fromIterator;
    for (ZtNodeIterator it(r, x); it.hasNext();)
        fromIterator.push_back(label(it.next()));
    EXPECT_EQ(labels({"t1", "p:x", "pi"}), fromIterator);
    EXPECT_EQ("x", label(r->getIterator().getNode()));
}

TEST(ZtNodeLists, Children)
{
    SmallTree tree;
    ZtPtr<ZtNodeList> children = tree.r->getChildNodes();
    EXPECT_TRUE(children->isA(ChildNodeList::TYPE_ID));
    EXPECT_EQ("ChildNodeList", utf8(children->getTypeName()));
    EXPECT_EQ(labels({"A", "B"}), walk(children.get()));
    EXPECT_EQ(labels({"B", "A"}), walkBack(children.get()));
    EXPECT_EQ(2, children->getCount());
    EXPECT_EQ(tree.b, children->item(1));
    EXPECT_EQ(nullptr, children->item(2));
    EXPECT_EQ(nullptr, children->item(-1));
    addElement(tree.doc.get(), tree.r, "C");
    EXPECT_EQ(3, children->getCount());
    EXPECT_EQ(0, tree.b->getChildNodes()->getCount());
    EXPECT_EQ(nullptr, tree.b->getChildNodes()->getFirstNode());
}

} // namespace
