#pragma once

#include "foundation/LinkedNode.h"

// Intrusive list between two sentinel nodes; no count, no ownership.
class LinkedList {
public:
    LinkedList()
    {
        m_head.next = &m_tail;
        m_tail.prev = &m_head;
    }
    // Unlinks every remaining node and calls its Release.
    virtual ~LinkedList();
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    LinkedNode* First() const { return m_head.next != &m_tail ? m_head.next : nullptr; }
    void AddTail(LinkedNode* node) { node->AddBefore(&m_tail); }
    LinkedNode* RemoveFirst();
    bool IsEmpty() const { return m_head.next == &m_tail; }

private:
    LinkedNode m_head;
    LinkedNode m_tail;
};
