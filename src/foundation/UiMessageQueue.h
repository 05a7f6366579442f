#pragma once

#include "foundation/UiMessage.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// The one way up from the core to the GUI: any thread posts messages, the GUI
// thread drains them in order in one place. The core never
// calls a GUI object; it holds a pointer to this queue, handed to it when it
// is bound, and posts.
// The only other way up is polling: read-outs that change continuously
// (positions, feeds, overrides, the back-end's state word and cursor line)
// are read by the GUI's timer through the BackEnd getters, which any thread
// may call.
class UiMessageQueue {
public:
    using Handler = std::function<void(UiMessage& message)>;
    using Wake = std::function<void()>;

    UiMessageQueue() = default;
    UiMessageQueue(const UiMessageQueue&) = delete;
    UiMessageQueue& operator=(const UiMessageQueue&) = delete;

    // Any thread; never blocks on the GUI.
    void Post(UiMessage message);

    // Called, under the queue's lock, by the post that finds the queue empty
    // (and at once when messages wait already), so that the GUI thread drains
    // when there is something to drain instead of polling. It must only
    // schedule the drain, from any thread, and never wait. Empty: no wake;
    // once cleared it is called no more.
    void SetWake(Wake wake);

    // The draining thread: hands every message posted before the call to
    // handler, oldest first, and returns how many. The lock is not held while
    // handler runs, so it may post; what it posts waits for the next drain.
    size_t Drain(const Handler& handler);

    size_t Pending() const;

private:
    mutable std::mutex m_lock;
    std::deque<UiMessage> m_messages;
    Wake m_wake;
};
