/*
 * Arms and disarms one event in its clock's queue, with the clock's lock held for every change.
 * Start and Stop first take an armed event out of the queue, then signal the clock when its first
 * entry is affected. Stop also waits until a Fire running on the timer thread has ended.
 */
#include "foundation/TimerEvent.h"

#include "foundation/AlarmClock.h"

TimerEvent::TimerEvent(AlarmClock* c) : m_clock(c)
{
    if (m_clock)
        m_clock->Attach(this);
}

TimerEvent::~TimerEvent()
{
    Stop();
    // Stop has released the lock by now, so it can be taken again here.
    if (m_clock) {
        std::lock_guard<InterthreadSignal> g(m_clock->m_signal);
        m_clock->Detach(this);
    }
    m_clock = nullptr;
    m_state.store(Destroyed, std::memory_order_release);
}

void TimerEvent::Start(int micros)
{
    if (!m_clock)
        return;
    std::lock_guard<InterthreadSignal> g(m_clock->m_signal);
    if (m_state.load(std::memory_order_relaxed) == Armed) {
        const bool wasFirst = *m_clock->m_queue.begin() == this;
        m_clock->Remove(this);
        m_state.store(Idle, std::memory_order_release);
        if (micros <= 0 && wasFirst)
            m_clock->m_signal.Signal();
    }
    // An event that was armed has already left the queue and stays Idle, also when the clock is
    // stopping.
    if (micros <= 0 || m_clock->m_stopping)
        return;
    m_due = m_clock->Now() + micros;
    if (m_clock->TimeWentBack())
        m_clock->ShiftDueTimes();
    m_state.store(Armed, std::memory_order_release);
    m_clock->Insert(this);
    if (*m_clock->m_queue.begin() == this)
        m_clock->m_signal.Signal();
}

void TimerEvent::Stop()
{
    if (!m_clock)
        return;
    std::unique_lock<InterthreadSignal> lk(m_clock->m_signal);
    for (;;) {
        if (m_state.load(std::memory_order_relaxed) == Armed) {
            const bool wasFirst = *m_clock->m_queue.begin() == this;
            m_clock->Remove(this);
            m_state.store(Idle, std::memory_order_release);
            if (wasFirst)
                m_clock->m_signal.Signal();
        }
        // A Fire of this event on the timer thread may still use the object
        // (and may re-arm it): wait for it, unless we are that Fire.
        if (m_clock->m_firing == this && !m_clock->OnTimerThread()) {
            ++m_clock->m_fireWaiters;
            m_clock->m_fireDone.wait(lk);
            --m_clock->m_fireWaiters;
            // The wait gave up the lock, so the event may be armed again: check everything afresh.
            continue;
        }
        break;
    }
}
