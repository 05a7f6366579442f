/*
 * Keeps frames in a first-in, first-out list and hands them to their channels on one send thread.
 * The links and the queued flag live in SendBuffer itself, so adding allocates nothing, and a
 * buffer must stay alive while it is queued or being sent. AddNewJob wakes SendThread, which calls
 * RunOnce; WaitUntilSent is woken once a buffer has been handed over or removed.
 */
#include "driver/JobList.h"

#include "driver/LinkLog.h"
#include "driver/NetworkBuffer.h"
#include "driver/SendBuffer.h"

#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

JobList::~JobList()
{
    StopSendThread();
}

bool JobList::StartSendThread()
{
    if (m_thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An earlier stop leaves the flag set, and a restarted thread would end as soon as the
        // queue was empty.
        m_cancel = false;
    }
    try {
        m_thread = std::thread([this] { SendThread(); });
    } catch (...) {
        return false;
    }
    LinkLog(LINK_INFO, "SendThread started");
    return true;
}

void JobList::StopSendThread()
{
    if (!m_thread.joinable())
        return;
    LinkLog(LINK_INFO, "cancel SendThread...");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock so that the thread cannot miss the signal between testing its
        // condition and going to sleep.
        m_cancel = true;
    }
    m_signal.notify_all();
    LinkLog(LINK_INFO, "join SendThread...");
    // The thread sends what is still queued before it ends, so the channels must live until the
    // join returns. Calling this from the send thread would make it wait for itself.
    m_thread.join();
    LinkLog(LINK_INFO, "JobList destructor ok");
}

void JobList::AddNewJob(SendBuffer* b)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A buffer already waiting keeps its place in the queue.
        if (b->queued) {
            LinkLog(LINK_DETAIL, "AddNewJob already added buf=%08X",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)));
        } else {
            b->queued = true;
            b->queueNext = nullptr;
            b->queuePrev = m_tail;
            if (m_tail)
                m_tail->queueNext = b;
            else
                m_head = b;
            m_tail = b;
            ++m_size;
            LinkLog(LINK_DETAIL, "AddNewJob AddTail buf=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)));
        }
    }
    m_signal.notify_one();
}

void JobList::RemoveJob(SendBuffer* b)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A buffer that RunOnce has already taken is no longer queued: this returns at once and does
    // not stop or await its sending.
    if (!b->queued)
        return;
    if (b->queuePrev)
        b->queuePrev->queueNext = b->queueNext;
    else
        m_head = b->queueNext;
    if (b->queueNext)
        b->queueNext->queuePrev = b->queuePrev;
    else
        m_tail = b->queuePrev;
    b->queueNext = b->queuePrev = nullptr;
    b->queued = false;
    --m_size;
    m_taken.notify_all();
}

// The caller holds m_lock.
SendBuffer* JobList::TakeFirstLocked()
{
    SendBuffer* b = m_head;
    if (!b)
        return nullptr;
    m_head = b->queueNext;
    if (m_head)
        m_head->queuePrev = nullptr;
    else
        m_tail = nullptr;
    b->queueNext = b->queuePrev = nullptr;
    b->queued = false;
    --m_size;
    return b;
}

size_t JobList::Size()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_size;
}

bool JobList::RunOnce()
{
    SendBuffer* b;
    uint16_t sn;
    NetworkBuffer* owner;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        b = TakeFirstLocked();
        if (!b)
            return false;
        // Read under the queue lock: the channel changes a buffer's number
        // only while it is out of the queue.
        sn = b->Sn();
        owner = b->owner;
        // Set in the same locked section that takes the buffer; otherwise WaitUntilSent could see
        // it neither queued nor in flight before it was sent.
        m_inFlight = b;
    }
    // Called without the queue lock, since a channel's lock must be taken before the queue's, not
    // after.
    if (owner)
        owner->SendPacket(sn);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_inFlight = nullptr;
    }
    m_taken.notify_all();
    return true;
}

bool JobList::WaitUntilSent(SendBuffer* b, int timeoutMs)
{
    // Leaving the queue is not enough: a caller that resets the channel right
    // after (closing a module) would make the send thread drop the frame.
    std::unique_lock<std::mutex> lock(m_lock);
    // Returns true at once for a buffer that was never queued, and false when the time runs out
    // first.
    return m_taken.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this, b] { return !b->queued && m_inFlight != b; });
}

void JobList::SendThread()
{
    LinkLog(LINK_INFO, "SendThread self=%04X thread=%d",
            static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xFFFF),
            static_cast<int>(syscall(SYS_gettid)));
    for (;;) {
        LinkCounters::Set(CNT_SEND_STEP, 1);
        {
            std::unique_lock<std::mutex> lock(m_lock);
            LinkCounters::Set(CNT_SEND_STEP, 3);
            m_signal.wait(lock, [this] { return m_head != nullptr || m_cancel; });
            LinkCounters::Set(CNT_SEND_STEP, 4);
            // Cancelling ends the loop only with an empty queue.
            if (!m_head && m_cancel)
                return;
        }
        LinkCounters::Set(CNT_SEND_STEP, 7);
        RunOnce();
    }
}
