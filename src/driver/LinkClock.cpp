/*
 * Keeps armed events in a queue sorted by due time and fires them, either from a thread that waits
 * for the earliest one or from the caller that advances a manual time. Start and Stop change the
 * queue under m_lock and call Wake when its head is affected. Both clocks take due events through
 * TakeDue and call Fire after releasing the lock, so a callback can arm or stop events again.
 */
#include "driver/LinkClock.h"

#include "driver/TimeoutEvent.h"

#include <chrono>

void LinkClock::Start(TimeoutEvent& event, int64_t micros)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Read before the erase below, which invalidates m_pos; the iterator has a meaning only while
    // the state is ARMED.
    bool wasHead = event.m_state == TimeoutEvent::ARMED && event.m_pos == m_queue.begin();
    if (event.m_state == TimeoutEvent::ARMED) {
        m_queue.erase(event.m_pos);
        event.m_state = TimeoutEvent::IDLE;
    }
    if (micros <= 0) {
        if (wasHead) Wake();
        return;
    }
    event.m_due = Now() + static_cast<uint64_t>(micros);
    event.m_pos = m_queue.emplace(event.m_due, &event);
    event.m_state = TimeoutEvent::ARMED;
    if (wasHead || event.m_pos == m_queue.begin()) Wake();
}

void LinkClock::Stop(TimeoutEvent& event)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An event already taken by TakeDue is FIRED, so Stop changes nothing and does not wait for
    // its callback.
    if (event.m_state != TimeoutEvent::ARMED) return;
    bool wasHead = event.m_pos == m_queue.begin();
    m_queue.erase(event.m_pos);
    event.m_state = TimeoutEvent::IDLE;
    if (wasHead) Wake();
}

void LinkClock::ClearQueueLocked()
{
    for (auto& entry : m_queue) entry.second->m_state = TimeoutEvent::IDLE;
    m_queue.clear();
}

size_t LinkClock::ArmedCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

// The caller holds m_lock, as both the queue and the event state change here.
TimeoutEvent* LinkClock::TakeDue(uint64_t now, uint64_t* nextDue)
{
    *nextDue = 0;
    if (m_queue.empty()) return nullptr;
    auto it = m_queue.begin();
    if (it->first > now) {
        *nextDue = it->first;
        return nullptr;
    }
    TimeoutEvent* e = it->second;
    m_queue.erase(it);
    e->m_state = TimeoutEvent::FIRED;
    return e;
}

// m_thread is the last member, so the condition and the stop flag exist before Run starts.
ThreadLinkClock::ThreadLinkClock() : m_thread([this] { Run(); }) {}

ThreadLinkClock::~ThreadLinkClock()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        ClearQueueLocked();
    }
    m_cond.notify_all();
    m_thread.join();
}

uint64_t ThreadLinkClock::Now() const
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void ThreadLinkClock::Sleep(uint64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }

void ThreadLinkClock::Wake() { m_cond.notify_all(); }

void ThreadLinkClock::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        uint64_t next = 0;
        TimeoutEvent* e = TakeDue(Now(), &next);
        if (e) {
            // Fired outside the lock so that a callback may start or stop timers.
            lock.unlock();
            e->Fire();
            lock.lock();
            continue;
        }
        if (next == 0)
            m_cond.wait(lock);
        else
        {
            // Time may have passed next since TakeDue looked; the unsigned difference would then
            // wrap into a huge wait.
            const uint64_t now = Now();
            m_cond.wait_for(lock, std::chrono::microseconds(next > now ? next - now : 0));
        }
    }
}

void ManualLinkClock::Advance(uint64_t micros)
{
    const uint64_t target = m_now.load() + micros;
    for (;;) {
        TimeoutEvent* e = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            uint64_t next = 0;
            e = TakeDue(target, &next);
            // Each callback sees its event's due time as Now, and an event it re-arms can fire
            // again in this call: advancing 1000 from 1000000 with a 400 timer that re-arms itself
            // fires at 1000400 and 1000800.
            if (e && e->Due() > m_now.load()) m_now = e->Due();
        }
        if (!e) break;
        e->Fire();
    }
    m_now = target;
}

uint64_t ManualLinkClock::NextDue()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.empty() ? 0 : m_queue.begin()->first;
}
