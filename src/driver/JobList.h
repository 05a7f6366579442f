#pragma once
// Queue of frames waiting for the send thread. Lock order: a channel's lock
// may be held when the queue's lock is taken, never the other way round.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class SendBuffer;

class JobList {
public:
    JobList() = default;
    ~JobList();
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    bool StartSendThread();
    void StopSendThread();
    bool IsRunning() const { return m_thread.joinable(); }

    // Appends a buffer unless it already waits in the queue.
    void AddNewJob(SendBuffer* buffer);
    void RemoveJob(SendBuffer* buffer);
    // Hands the first queued frame to its channel; false when none waits.
    // The send thread loops over it; tests and tools may call it directly.
    bool RunOnce();
    size_t Size();
    // Waits until the buffer has left the queue and its channel has put it on
    // the wire (or found it obsolete), at most the given time.
    bool WaitUntilSent(SendBuffer* buffer, int timeoutMs);

private:
    void SendThread();
    SendBuffer* TakeFirstLocked();

    std::mutex m_lock;
    std::condition_variable m_signal;
    std::condition_variable m_taken;
    SendBuffer* m_head = nullptr;
    SendBuffer* m_tail = nullptr;
    size_t m_size = 0;
    SendBuffer* m_inFlight = nullptr; // taken from the queue, not yet handed over
    bool m_cancel = false;
    std::thread m_thread;
};
