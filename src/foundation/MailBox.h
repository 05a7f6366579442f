#pragma once

#include "foundation/LinkedList.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class Message;

// A thread's queue of messages, oldest first. Waited on by its owner only.
class MailBox {
public:
    MailBox();
    ~MailBox() = default; // queued messages are unlinked, not freed
    MailBox(const MailBox&) = delete;
    MailBox& operator=(const MailBox&) = delete;

    // Blocks until a message is queued, takes it (state taken) and returns it.
    Message* WaitForMessage();
    bool IsEmpty();
    // Takes msg out of the queue if it is still there; true when it was.
    bool Withdraw(Message* msg);

    std::thread::id GetOwner() const { return m_owner; }

private:
    friend class Message;
    void Post(Message* msg);

    std::thread::id m_owner;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    LinkedList m_list;
    // Set by every post, cleared (under the lock) when the list is found
    // empty: false means nothing was posted since.
    std::atomic<bool> m_maybeMail{false};
};
