#pragma once

// A node of an intrusive doubly linked list, embedded as a base class in the
// queued object. Linked exactly when next is not null. The list never frees
// its nodes; a node is removed from its list before it is destroyed.
class LinkedNode {
public:
    LinkedNode() = default;
    // A copy is a new, unlinked node; assignment keeps the target's links.
    LinkedNode(const LinkedNode&) {}
    LinkedNode& operator=(const LinkedNode&) { return *this; }
    virtual ~LinkedNode()
    {
        next = nullptr;
        prev = nullptr;
    }

    // Called by a list destroyed while the node is in it; frees nothing here.
    virtual void Release() {}

    // Links this node in front of other; this node must not be linked.
    void AddBefore(LinkedNode* other);
    // Unlinks this node; it must be linked.
    void Remove();
    // The following node, or null at the end of the list.
    LinkedNode* Next() const { return next && next->next ? next : nullptr; }
    bool IsLinked() const { return next != nullptr; }

    LinkedNode* next = nullptr;
    LinkedNode* prev = nullptr;
};
