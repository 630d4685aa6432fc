#include "OoxPartWalk.h"

namespace OoxCommon {

using namespace ZtCommonNS;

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
