#include "foundation/WorkerThread.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

WorkerThread::WorkerThread() : m_callerBox(new MailBox)
{}

WorkerThread::~WorkerThread()
{
    Shutdown();
    delete m_callerBox;
    m_callerBox = nullptr;
    delete m_workerBox.exchange(nullptr);
}

bool WorkerThread::Start()
{
    if (m_thread.joinable())
        return IsRunning();
    WorkCmd start(WorkCmd::StartCode);
    m_startMessage = &start;
    m_running = true;
    try {
        m_thread = std::thread(&WorkerThread::Entry, this);
    } catch (const std::system_error& e) {
        m_running = false;
        m_startMessage = nullptr;
        LogMessage(LogAlways | LogError, "WorkerThread: thread not started (%s)", e.what());
        return false;
    }
    while (m_callerBox->WaitForMessage() != &start) {}
    m_startMessage = nullptr;
    return IsRunning();
}

void WorkerThread::RaisePriority()
{
    // Map 0..100 (normal 50) onto nice values; raising needs privileges,
    // without them the worker runs at normal priority.
    const int nice = -(WorkerPriority - 50) * 20 / 50;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) != 0) {
        const int err = errno;
        LogMessage(LogAlways | LogWarning, "WorkerThread: priority %d refused (%s), running at normal priority",
                   WorkerPriority, std::strerror(err));
    }
}

void WorkerThread::Entry()
{
    RaisePriority();
    MailBox* box = new MailBox; // belongs to the worker thread
    m_workerBox.store(box, std::memory_order_release);
    m_startMessage->Send(box, m_callerBox);
    WorkerMain();
    m_running = false;
    m_exitNotice.Send(box, m_callerBox);
}

void WorkerThread::Execute(WorkCmd* cmd)
{
    MailBox* box = m_workerBox.load(std::memory_order_acquire);
    if (box == nullptr || !IsRunning())
        return;
    cmd->Send(m_callerBox, box);
    for (;;) {
        Message* msg = m_callerBox->WaitForMessage();
        if (msg == cmd)
            return;
        if (msg == &m_exitNotice) {
            // The main loop ended without answering: take the command back so
            // that no dangling node stays queued.
            box->Withdraw(cmd);
            return;
        }
    }
}

WorkCmd* WorkerThread::GetCommand()
{
    return dynamic_cast<WorkCmd*>(m_workerBox.load(std::memory_order_acquire)->WaitForMessage());
}

bool WorkerThread::HasCommand()
{
    return !m_workerBox.load(std::memory_order_acquire)->IsEmpty();
}

void WorkerThread::Shutdown()
{
    if (!m_thread.joinable())
        return;
    if (IsRunning()) {
        WorkCmd terminate(WorkCmd::TerminateCode);
        Execute(terminate);
    }
    m_thread.join();
}
