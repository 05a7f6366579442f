/*
 * Runs one thread that sleeps until the earliest due time in an ordered queue, takes that event
 * off and calls its Fire with the lock released. The queue, the set of bound events and the record
 * of the firing event are shared under m_signal, which is also what the thread waits on. Each pass
 * of the loop looks at the queue afresh, so a wait that ends early does no harm. The destructor
 * marks the stop and empties the queue under the lock, then joins the thread without it.
 */
#include "foundation/AlarmClock.h"

#include "foundation/LogMessage.h"
#include "foundation/Log_Client.h"
#include "foundation/TimerEvent.h"

#include <atomic>
#include <functional>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

// Equal due times are told apart by address; without that the set would take two events due in the
// same microsecond for one and drop the second.
bool AlarmClock::DueOrder::operator()(const TimerEvent* a, const TimerEvent* b) const
{
    if (a->m_due != b->m_due)
        return a->m_due < b->m_due;
    // std::less orders unrelated pointers totally, which the built-in < does not promise.
    return std::less<const TimerEvent*>()(a, b);
}

AlarmClock::AlarmClock(Clock& clock, int32_t* statusBlock) : m_clock(clock), m_signal(clock), m_status(statusBlock)
{
    if (!m_status) {
        Log_Client* client = GetLogClient();
        m_status = client ? client->GetStatusBlock() : m_ownStatus;
    }
    // Both times start from one reading, so the first backward test has a valid value to compare
    // with.
    m_lastSeen = m_clock.NowMicros();
    m_lastChecked = m_lastSeen;
    // The thread id must be known before any event can be started from it.
    std::lock_guard<InterthreadSignal> g(m_signal);
    m_thread = std::thread(&AlarmClock::TimerThreadMain, this);
    m_timerThreadId = m_thread.get_id();
}

AlarmClock::~AlarmClock()
{
    // A thread that has not reached ClockLoop yet sets this back to true there; m_stopping, tested
    // under the lock, then ends the loop.
    m_running = false;
    {
        std::lock_guard<InterthreadSignal> g(m_signal);
        m_stopping = true;
        for (TimerEvent* ev : m_queue)
            ev->m_state.store(TimerEvent::Idle, std::memory_order_release);
        m_queue.clear();
        // Events that outlive the clock become inert instead of dangling.
        for (TimerEvent* ev : m_members)
            ev->m_clock = nullptr;
        m_members.clear();
        m_signal.Signal();
    }
    // Joined after the lock is released, because the thread needs the lock to see m_stopping and
    // leave.
    if (m_thread.joinable())
        m_thread.join();
}

int64_t AlarmClock::Now()
{
    const int64_t now = m_clock.NowMicros();
    m_lastSeen.store(now, std::memory_order_relaxed);
    return now;
}

// The difference is taken in 64 bits and then limited: 3000000000 - 0 gives 2147483647. The lower
// limit is -2147483647, so a result can be negated without overflow.
int AlarmClock::DiffClamped(int64_t a, int64_t b)
{
    const int64_t d = a - b;
    if (d > 2147483647)
        return 2147483647;
    if (d < -2147483647)
        return -2147483647;
    return static_cast<int>(d);
}

int AlarmClock::QueuedEvents()
{
    std::lock_guard<InterthreadSignal> g(m_signal);
    return static_cast<int>(m_queue.size());
}

int AlarmClock::FireWaiters()
{
    std::lock_guard<InterthreadSignal> g(m_signal);
    return m_fireWaiters;
}

void AlarmClock::Count(int word, int delta)
{
    // The status words are plain integers that others may read meanwhile, hence the atomic_ref.
    // Relaxed order is enough for a counter that publishes no other data.
    std::atomic_ref<int32_t>(m_status[word]).fetch_add(delta, std::memory_order_relaxed);
}

int32_t AlarmClock::LoopPasses() const
{
    return std::atomic_ref<int32_t>(m_status[LoopPassesWord]).load(std::memory_order_relaxed);
}

int32_t AlarmClock::CallbacksRunning() const
{
    return std::atomic_ref<int32_t>(m_status[CallbacksRunningWord]).load(std::memory_order_relaxed);
}

void AlarmClock::TimerThreadMain()
{
    {
        // Wait until the constructor has recorded the thread id.
        std::lock_guard<InterthreadSignal> g(m_signal);
    }
    LogPrintf(LogNetworkDriver | LogVerbose, "TimerThread self=%04lX thread=%ld",
              static_cast<unsigned long>(pthread_self()), static_cast<long>(syscall(SYS_gettid)));
    ClockLoop();
}

// Compares the latest Now() reading with the one at the previous call and then replaces it, so one
// backward jump is reported once.
bool AlarmClock::TimeWentBack()
{
    const int64_t seen = m_lastSeen.load(std::memory_order_relaxed);
    const bool back = seen < m_lastChecked;
    m_lastChecked = seen;
    return back;
}

// With due times 5000 and 8000 and the time now 1000, delta is 4000 and they become 1000 and 4000:
// the first is due at once and the spacing stays. Nothing moves if the first is due already.
void AlarmClock::ShiftDueTimes()
{
    const int64_t now = Now();
    if (m_queue.empty())
        return;
    const int64_t delta = (*m_queue.begin())->m_due - now;
    if (delta <= 0)
        return;
    // The same shift for every event keeps the queue order intact.
    for (TimerEvent* ev : m_queue)
        ev->m_due -= delta;
}

void AlarmClock::Attach(TimerEvent* ev)
{
    std::lock_guard<InterthreadSignal> g(m_signal);
    if (!m_members.insert(ev).second)
        return;
    // A queue node for every event, made now: an event is queued at most
    // once, so arming one later never has to allocate.
    if (m_spareNodes.capacity() < m_members.size())
        m_spareNodes.reserve(2 * m_members.size());
    // A throwaway set allocates the node, which is then extracted and kept as a spare.
    Queue one;
    one.insert(ev);
    KeepNode(one.extract(one.begin()));
}

// Gives up one spare node with the event, so the spares do not outgrow the members. An event that
// was not bound changes nothing.
void AlarmClock::Detach(TimerEvent* ev)
{
    if (m_members.erase(ev) != 0 && !m_spareNodes.empty())
        m_spareNodes.pop_back();
}

// The event's m_due must be set before this call, since it decides the place in the queue.
void AlarmClock::Insert(TimerEvent* ev)
{
    if (m_spareNodes.empty()) {
        m_queue.insert(ev);
        return;
    }
    Queue::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.value() = ev;
    m_queue.insert(std::move(node));
}

// The event is looked up by its due time, so m_due must still hold the value it was queued with.
// An event not on the queue gives an empty node, which KeepNode ignores.
void AlarmClock::Remove(TimerEvent* ev)
{
    KeepNode(m_queue.extract(ev));
}

void AlarmClock::KeepNode(Queue::node_type node)
{
    if (!node.empty())
        m_spareNodes.push_back(std::move(node));
}

void AlarmClock::ClockLoop()
{
    // A second entry while the loop runs returns at once.
    if (m_running.exchange(true))
        return;
    while (m_running.load()) {
        Count(LoopPassesWord, 1);
        TimerEvent* toFire = nullptr;
        m_signal.Enter();
        if (m_stopping) {
            m_signal.Leave();
            break;
        }
        if (m_queue.empty()) {
            m_signal.Wait();
        } else {
            TimerEvent* first = *m_queue.begin();
            // IsDue also stores the time it read, which is the reading TimeWentBack tests in the
            // next branch.
            if (IsDue(first->m_due)) {
                KeepNode(m_queue.extract(m_queue.begin()));
                first->m_state.store(TimerEvent::Fired, std::memory_order_release);
                // Set under the same lock that took the event off the queue, so no other lock
                // holder finds it neither queued nor firing.
                m_firing = first;
                toFire = first;
            } else if (TimeWentBack()) {
                // No wait follows: the next pass finds the first event due and fires it.
                ShiftDueTimes();
            } else {
                // Waits to the exact microsecond: no spinning on a remainder.
                m_signal.WaitUntil(first->m_due);
            }
        }
        // Released before Fire, so other threads can use the clock however long the callback
        // takes.
        m_signal.Leave();

        if (toFire) {
            Count(CallbacksRunningWord, 1);
            toFire->Fire();
            Count(CallbacksRunningWord, -1);
            // m_firing is cleared under the lock before the wake-up, so a woken waiter sees that
            // the callback has ended.
            std::lock_guard<InterthreadSignal> g(m_signal);
            m_firing = nullptr;
            m_fireDone.notify_all();
        }
    }
}
