#include "OoxPartWalk.h"

namespace OoxCommon {

using namespace ZtCommonNS;

ZtNode* nextWalkNode(ZtTreeIterator& walk, unsigned typeId, const ZtNode* stop, bool autoRemove,
                     bool& end)
{
    while (ZtNode* node = walk.nextNode()) {
        if (!node->isA(typeId))
            continue;
        if (node == stop)
            return nullptr;
        end = walk.leaving;
        if (autoRemove && !end) {
            while (removeWalkedNode(walk, node->getPreviousSibling())) {
            }
        }
        return node;
    }
    return nullptr;
}

bool removeWalkedNode(const ZtTreeIterator& walk, ZtNode* node)
{
    if (!node || node == walk.current)
        return false;
    ZtNode* parent = node->getParentNode();
    if (!parent)
        return false;
    // The reference the removal hands back is dropped here, which frees the
    // node and its subtree unless someone else holds it.
    parent->removeChild(node);
    return true;
}

} // namespace OoxCommon
