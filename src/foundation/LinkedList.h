#pragma once

#include "foundation/LinkedNode.h"

// Intrusive list between two sentinel nodes; no count, no ownership.
class LinkedList {
public:
    LinkedList()
    {
        head.next = &tail;
        tail.prev = &head;
    }
    // Unlinks every remaining node and calls its Release.
    virtual ~LinkedList();
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    LinkedNode* First() const { return head.next != &tail ? head.next : nullptr; }
    void AddTail(LinkedNode* node) { node->AddBefore(&tail); }
    LinkedNode* RemoveFirst();
    bool IsEmpty() const { return head.next == &tail; }

private:
    LinkedNode head;
    LinkedNode tail;
};
