#pragma once

#include "foundation/MailBox.h"
#include "foundation/Message.h"

#include <atomic>
#include <thread>

// The thread and the two mailboxes of a WorkerThread, apart from the type of
// its commands: the start handshake, the synchronous hand-over of one message
// and the join.
class WorkerThreadBase {
public:
    static constexpr int WorkerPriority = 90; // 0..100, normal 50

    WorkerThreadBase();
    virtual ~WorkerThreadBase();
    WorkerThreadBase(const WorkerThreadBase&) = delete;
    WorkerThreadBase& operator=(const WorkerThreadBase&) = delete;

    // Starts the thread and waits until its main loop is about to run.
    bool Start();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

protected:
    // Sends msg to the worker and blocks until the worker replies. Returns at
    // once, with the message not taken, when the worker is not running or its
    // main loop has ended. Called from the constructing thread.
    void ExecuteMessage(Message* msg);
    // Worker side: waits for the next message and takes it.
    Message* WaitForMessage();
    // Worker side: whether a command waits, without taking it.
    bool HasCommand();
    bool IsJoinable() const { return m_thread.joinable(); }
    // Joins the thread; its main loop must have ended or be about to.
    void Join();

    virtual void WorkerMain() = 0;

private:
    void Entry();
    void RaisePriority();

    std::atomic<MailBox*> m_workerBox{nullptr};
    MailBox* m_callerBox = nullptr;
    Message* m_startMessage = nullptr;
    Message m_exitNotice; // posted to the caller when the main loop has returned
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
