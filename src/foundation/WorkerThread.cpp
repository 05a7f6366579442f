/*
 * Runs WorkerMain on a thread of its own and exchanges messages with it through two mailboxes.
 * Start blocks until Entry has created the worker's box and sent the start message. Execute then
 * sends one command at a time and blocks until that same message returns or the exit notice
 * arrives.
 */
#include "foundation/WorkerThread.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

WorkerThread::WorkerThread() : callerBox(new MailBox) {}

WorkerThread::~WorkerThread()
{
    Shutdown();
    delete callerBox;
    callerBox = nullptr;
    // Shutdown has joined the thread, so nobody waits on this box any more.
    delete workerBox.exchange(nullptr);
}

bool WorkerThread::Start()
{
    // The thread stays joinable until Shutdown, so a worker whose main loop has ended is not
    // started again: the result is false.
    if (thread_.joinable())
        return IsRunning();
    WorkCmd start(WorkCmd::StartCode);
    startMessage = &start;
    running_ = true;
    try {
        thread_ = std::thread(&WorkerThread::Entry, this);
    } catch (const std::system_error& e) {
        running_ = false;
        startMessage = nullptr;
        LogMessage(LogAlways | LogError, "WorkerThread: thread not started (%s)", e.what());
        return false;
    }
    while (callerBox->WaitForMessage() != &start) {
    }
    startMessage = nullptr;
    return IsRunning();
}

// A priority of 90 gives -(90 - 50) * 20 / 50 = -16.
void WorkerThread::RaisePriority()
{
    // Map 0..100 (normal 50) onto nice values; raising needs privileges,
    // without them the worker runs at normal priority.
    const int nice = -(WorkerPriority - 50) * 20 / 50;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) != 0) {
        // Saved first, since logging may change errno.
        const int err = errno;
        LogMessage(LogAlways | LogWarning, "WorkerThread: priority %d refused (%s), running at normal priority",
                   WorkerPriority, std::strerror(err));
    }
}

void WorkerThread::Entry()
{
    RaisePriority();
    MailBox* box = new MailBox;  // belongs to the worker thread
    // Stored before the start message goes out, because Execute needs the box as soon as Start
    // returns.
    workerBox.store(box, std::memory_order_release);
    startMessage->Send(box, callerBox);
    WorkerMain();
    // Cleared before the notice, so a caller woken by it already sees the worker as not running.
    running_ = false;
    exitNotice_.Send(box, callerBox);
}

void WorkerThread::Execute(WorkCmd* cmd)
{
    MailBox* box = workerBox.load(std::memory_order_acquire);
    if (box == nullptr || !IsRunning())
        return;
    cmd->Send(callerBox, box);
    for (;;) {
        Message* msg = callerBox->WaitForMessage();
        if (msg == cmd)
            return;
        if (msg == &exitNotice_) {
            // The main loop ended without answering: take the command back so
            // that no dangling node stays queued.
            box->Withdraw(cmd);
            return;
        }
    }
}

WorkCmd* WorkerThread::GetCommand()
{
    return dynamic_cast<WorkCmd*>(workerBox.load(std::memory_order_acquire)->WaitForMessage());
}

bool WorkerThread::HasCommand()
{
    return !workerBox.load(std::memory_order_acquire)->IsEmpty();
}

void WorkerThread::Shutdown()
{
    if (!thread_.joinable())
        return;
    if (IsRunning()) {
        // May live on the stack: Execute returns only when the command is answered or withdrawn,
        // or was never sent.
        WorkCmd terminate(WorkCmd::TerminateCode);
        Execute(terminate);
    }
    thread_.join();
}
