#pragma once

#include "foundation/LinkedNode.h"

#include <atomic>

class MailBox;

// An object handed between threads through mailboxes.
// States: new (0) -> Send -> posted (1) -> taken by the receiver (2) -> Reply/Send -> posted ...
class Message : public LinkedNode {
public:
    enum State : int { New = 0, Posted = 1, Taken = 2 };

    Message() = default;
    Message(const Message& o) : LinkedNode(o) {} // a copy is a new message
    Message& operator=(const Message&) { return *this; }

    // Queues the message in to's mailbox; it must not be posted already.
    void Send(MailBox* from, MailBox* to);
    // Sends a taken message back to the mailbox it came from.
    void Reply();

    MailBox* GetSender() const { return m_sender; }
    MailBox* GetReceiver() const { return m_receiver; }
    int GetState() const { return m_state.load(std::memory_order_acquire); }

private:
    friend class MailBox;

    MailBox* m_sender = nullptr;
    MailBox* m_receiver = nullptr;
    std::atomic<int> m_state{New};
};
