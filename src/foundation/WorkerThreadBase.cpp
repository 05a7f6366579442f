#include "foundation/WorkerThreadBase.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

WorkerThreadBase::WorkerThreadBase() : m_callerBox(new MailBox)
{}

// WorkerThread's destructor has ended the main loop and joined the thread.
WorkerThreadBase::~WorkerThreadBase()
{
    delete m_callerBox;
    m_callerBox = nullptr;
    delete m_workerBox.exchange(nullptr);
}

bool WorkerThreadBase::Start()
{
    if (m_thread.joinable())
        return IsRunning();
    Message start;
    m_startMessage = &start;
    m_running = true;
    try {
        m_thread = std::thread(&WorkerThreadBase::Entry, this);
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

void WorkerThreadBase::RaisePriority()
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

void WorkerThreadBase::Entry()
{
    RaisePriority();
    MailBox* box = new MailBox; // belongs to the worker thread
    m_workerBox.store(box, std::memory_order_release);
    m_startMessage->Send(box, m_callerBox);
    WorkerMain();
    m_running = false;
    m_exitNotice.Send(box, m_callerBox);
}

void WorkerThreadBase::ExecuteMessage(Message* msg)
{
    MailBox* box = m_workerBox.load(std::memory_order_acquire);
    if (box == nullptr || !IsRunning())
        return;
    msg->Send(m_callerBox, box);
    for (;;) {
        Message* answer = m_callerBox->WaitForMessage();
        if (answer == msg)
            return;
        if (answer == &m_exitNotice) {
            // The main loop ended without answering: take the command back so
            // that no dangling node stays queued.
            box->Withdraw(msg);
            return;
        }
    }
}

Message* WorkerThreadBase::WaitForMessage()
{
    return m_workerBox.load(std::memory_order_acquire)->WaitForMessage();
}

bool WorkerThreadBase::HasCommand()
{
    return !m_workerBox.load(std::memory_order_acquire)->IsEmpty();
}

void WorkerThreadBase::Join()
{
    m_thread.join();
}
