/*
 * Takes nodes off the front, each already unlinked when the destructor calls its Release.
 */
#include "foundation/LinkedList.h"

LinkedList::~LinkedList()
{
    while (LinkedNode* node = RemoveFirst())
        node->Release();
    m_head.next = nullptr;
    m_tail.prev = nullptr;
}

LinkedNode* LinkedList::RemoveFirst()
{
    LinkedNode* first = First();
    if (first)
        first->Remove();
    return first;
}
