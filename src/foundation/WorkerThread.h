#pragma once

#include "foundation/MailBox.h"
#include "foundation/Message.h"
#include "foundation/WorkCmd.h"

#include <atomic>
#include <thread>

// A thread with a mailbox each for its caller and itself. The caller drives
// it with synchronous Execute calls; the derived class implements the main
// loop, which takes each command with GetCommand and Replies to it exactly
// once, and returns on WorkCmd::TerminateCode.
//
// A derived class must call Shutdown() in its own destructor, so that the
// main loop has ended before the derived members are destroyed.
class WorkerThread {
public:
    static constexpr int WorkerPriority = 90; // 0..100, normal 50

    WorkerThread();
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread and waits until its main loop is about to run.
    bool Start();
    // Sends cmd to the worker and blocks until the worker replies. Returns at
    // once, with the command not carried out, when the worker is not running
    // or its main loop has ended. Called from the constructing thread.
    void Execute(WorkCmd* cmd);
    void Execute(WorkCmd& cmd) { Execute(&cmd); }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

    // Ends the main loop with the terminate command and joins the thread.
    void Shutdown();

protected:
    // Worker side: waits for the next command (null for another message kind).
    WorkCmd* GetCommand();
    // Worker side: whether a command waits, without taking it.
    bool HasCommand();

    virtual void WorkerMain() = 0;

private:
    void Entry();
    void RaisePriority();

    std::atomic<MailBox*> m_workerBox{nullptr};
    MailBox* m_callerBox = nullptr;
    WorkCmd* m_startMessage = nullptr;
    Message m_exitNotice; // posted to the caller when the main loop has returned
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
