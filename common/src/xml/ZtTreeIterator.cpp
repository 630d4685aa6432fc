/*
 * Walks a subtree step by step in either direction, with no stack: the position is the current
 * node plus the flag leaving, which tells its entry side from its exit side. The mode chooses
 * which sides are reported. With no current node, leaving false means before the start and leaving
 * true means past the end, so a walk that ran out at one end can be taken back from there with the
 * opposite call.
 */
#include "ZtTreeIterator.h"

#include "ZtNode.h"

namespace ZtCommonNS {

namespace {

bool reportsEntry(int mode)
{
    return mode == ZtTreeIterator::MODE_ENTRY || mode == ZtTreeIterator::MODE_BOTH;
}

bool reportsExit(int mode)
{
    return mode == ZtTreeIterator::MODE_EXIT || mode == ZtTreeIterator::MODE_BOTH;
}

// Whether a node reached on one side reports its other side at once: a leaf
// is reported on entry and exit in mode 2 or 1 respectively (the only
// report), and a second time in mode 3 only when it is an element.
bool reportsLeafTurn(int mode, int onlyMode, const ZtNode* node)
{
    return mode == onlyMode || (mode == ZtTreeIterator::MODE_BOTH && node->isElementNode());
}

} // namespace

ZtNode* ZtTreeIterator::nextNode()
{
    if (current && mode == MODE_BOTH) {
        // The walk of the part documents, every node on entry and every
        // element on exit too: the loop below without its mode tests.
        for (;;) {
            // For a root element a holding an element b with one text t, this mode reports a, b,
            // t, b, a. The text has no second report; b and a come again when the climb reaches
            // them from below.
            if (leaving) {
                if (current == root)
                    break;
                if (ZtNode* sibling = current->getNextSibling()) {
                    // The sibling is met on its entry side; were the flag left set, its children
                    // would be skipped.
                    leaving = false;
                    current = sibling;
                    return sibling;
                }
                current = current->getParentNode();
                if (!current)
                    break;
                return current;
            }
            if (ZtNode* child = current->getFirstChild()) {
                current = child;
                return child;
            }
            leaving = true;
            if (current->isElementNode())
                return current;
        }
        current = nullptr;
        leaving = true;
        return nullptr;
    }
    // Only a walk that has not begun may start at the root; one past its end stays there. When
    // entries are not reported, the loop goes on from the root to the first exit.
    if (!current) {
        if (!root || leaving)
            return nullptr;
        current = root;
        if (reportsEntry(mode))
            return root;
    }
    for (;;) {
        if (leaving) {
            // Tested before the sibling, so the walk never passes into the nodes that follow the
            // root.
            if (current == root)
                break;
            if (ZtNode* sibling = current->getNextSibling()) {
                leaving = false;
                current = sibling;
                if (reportsEntry(mode))
                    return sibling;
                continue;
            }
            // A node that lost its parent during the walk ends it.
            current = current->getParentNode();
            if (!current)
                break;
            if (reportsExit(mode))
                return current;
        } else {
            if (ZtNode* child = current->getFirstChild()) {
                current = child;
                if (reportsEntry(mode))
                    return child;
                continue;
            }
            leaving = true;
            if (reportsLeafTurn(mode, MODE_EXIT, current))
                return current;
        }
    }
    current = nullptr;
    leaving = true;
    return nullptr;
}

// The mirror of nextNode: a node is met on its exit side first, then its children from last to
// first, then its entry side. Moving to a previous sibling therefore sets leaving, where the
// forward walk clears it.
ZtNode* ZtTreeIterator::previousNode()
{
    if (!current) {
        if (!root || !leaving)
            return nullptr;
        current = root;
        if (reportsExit(mode))
            return root;
    }
    for (;;) {
        if (leaving) {
            if (ZtNode* child = current->getLastChild()) {
                current = child;
                if (reportsExit(mode))
                    return child;
                continue;
            }
            // A node without children turns to its entry side here. In exit mode it was reported
            // on arrival, so it is passed silently; in entry mode this is its only report.
            leaving = false;
            if (reportsLeafTurn(mode, MODE_ENTRY, current))
                return current;
        } else {
            if (current == root)
                break;
            if (ZtNode* sibling = current->getPreviousSibling()) {
                leaving = true;
                current = sibling;
                if (reportsExit(mode))
                    return sibling;
                continue;
            }
            current = current->getParentNode();
            if (!current)
                break;
            if (reportsEntry(mode))
                return current;
        }
    }
    current = nullptr;
    leaving = false;
    return nullptr;
}

bool ZtTreeIterator::hasNextNode() const
{
    if (!root)
        return false;
    if (!current)
        return !leaving;
    if (current == root)
        return !leaving && root->hasChildNodes();
    // Below the root, the exit of an ancestor is still to come at the latest, so no search is
    // needed.
    if (reportsExit(mode))
        return true;
    if (!leaving && current->hasChildNodes())
        return true;
    // With entries alone, something is left only if this node or an ancestor below the root has a
    // later sibling. The root's own siblings lie outside the walk and are not asked for.
    for (const ZtNode* n = current; n && n != root; n = n->getParentNode()) {
        if (n->getNextSibling())
            return true;
    }
    return false;
}

bool ZtTreeIterator::hasPreviousNode() const
{
    if (!root)
        return false;
    if (!current)
        return leaving;
    if (current == root)
        return leaving && root->hasChildNodes();
    // Going backwards, the entry of an ancestor is still ahead of any node below the root, which
    // settles these modes without a search.
    if (reportsEntry(mode))
        return true;
    if (leaving && current->hasChildNodes())
        return true;
    for (const ZtNode* n = current; n && n != root; n = n->getParentNode()) {
        if (n->getPreviousSibling())
            return true;
    }
    return false;
}

} // namespace ZtCommonNS
