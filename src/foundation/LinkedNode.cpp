/*
 * Splices a node in and out through its neighbours' pointers; both neighbours must exist, which a
 * list's two sentinels ensure.
 */
#include "foundation/LinkedNode.h"

#include "foundation/Assert.h"

void LinkedNode::AddBefore(LinkedNode* other)
{
    Assert(next == nullptr, "AddBefore: node already linked");
    next = other;
    prev = other->prev;
    other->prev->next = this;
    other->prev = this;
}

void LinkedNode::Remove()
{
    Assert(next != nullptr, "Remove: node is not linked");
    next->prev = prev;
    prev->next = next;
    next = nullptr;
    prev = nullptr;
}
