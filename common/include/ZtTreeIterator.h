#ifndef ZTTREEITERATOR_H
#define ZTTREEITERATOR_H

namespace ZtCommonNS {

class ZtNode;

// A walk over the subtree of root that reports nodes on entry, on exit or
// both, in constant memory and without recursion. Users fill the four fields
// (there is no constructor):
//
//     ZtTreeIterator it = {root, nullptr, false, ZtTreeIterator::MODE_BOTH};
//     while (ZtNode* n = it.nextNode())
//         it.leaving ? exit(n) : enter(n);
//
// After a report, leaving tells an entry (false) from an exit (true). In
// mode 3 a leaf element is reported twice (entry and exit) and any other
// leaf once, on entry. Setting leaving after an entry report skips that
// node's subtree: the walk goes on with its next sibling (or climbs) without
// reporting its exit. A walk may also start with current set to root and
// leaving false: it then goes on with root's first child.
//
// previousNode walks the same reports backwards; after a completed forward
// walk it gives them in exactly the reverse order and ends in the start
// state.
//
// The node at current and its path up to root must stay attached while the
// walk goes on; at an exit report a user may empty current of its children.
struct ZtTreeIterator {
    enum Mode {
        MODE_ENTRY = 1, // pre-order
        MODE_EXIT = 2,  // post-order
        MODE_BOTH = 3   // entry and exit
    };

    ZtNode* root;
    ZtNode* current; // node of the last report; null before and after
    bool leaving;    // the walk stands at the exit of current
    int mode;

    ZtNode* nextNode();
    ZtNode* previousNode();
    bool hasNextNode() const;
    bool hasPreviousNode() const;
};

} // namespace ZtCommonNS

#endif
