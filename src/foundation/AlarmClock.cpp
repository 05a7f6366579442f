#include "foundation/AlarmClock.h"

#include "foundation/LogMessage.h"
#include "foundation/Log_Client.h"
#include "foundation/TimerEvent.h"

#include <atomic>
#include <functional>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

bool AlarmClock::DueOrder::operator()(const TimerEvent* a, const TimerEvent* b) const
{
    if (a->due != b->due)
        return a->due < b->due;
    return std::less<const TimerEvent*>()(a, b);
}

AlarmClock::AlarmClock(Clock& clock, int32_t* statusBlock)
    : clock_(clock), signal_(clock), status_(statusBlock)
{
    if (!status_) {
        Log_Client* client = GetLogClient();
        status_ = client ? client->GetStatusBlock() : ownStatus_;
    }
    lastSeen_ = clock_.NowMicros();
    lastChecked_ = lastSeen_;
    // The thread id must be known before any event can be started from it.
    std::lock_guard<InterthreadSignal> g(signal_);
    thread_ = std::thread(&AlarmClock::TimerThreadMain, this);
    timerThreadId_ = thread_.get_id();
}

AlarmClock::~AlarmClock()
{
    running_ = false;
    {
        std::lock_guard<InterthreadSignal> g(signal_);
        stopping_ = true;
        for (TimerEvent* ev : queue_)
            ev->state.store(TimerEvent::Idle, std::memory_order_release);
        queue_.clear();
        // Events that outlive the clock become inert instead of dangling.
        for (TimerEvent* ev : members_)
            ev->clock = nullptr;
        members_.clear();
        signal_.Signal();
    }
    if (thread_.joinable())
        thread_.join();
}

int64_t AlarmClock::Now()
{
    const int64_t now = clock_.NowMicros();
    lastSeen_.store(now, std::memory_order_relaxed);
    return now;
}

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
    std::lock_guard<InterthreadSignal> g(signal_);
    return static_cast<int>(queue_.size());
}

int AlarmClock::FireWaiters()
{
    std::lock_guard<InterthreadSignal> g(signal_);
    return fireWaiters_;
}

void AlarmClock::Count(int word, int delta)
{
    std::atomic_ref<int32_t>(status_[word]).fetch_add(delta, std::memory_order_relaxed);
}

int32_t AlarmClock::LoopPasses() const
{
    return std::atomic_ref<int32_t>(status_[LoopPassesWord]).load(std::memory_order_relaxed);
}

int32_t AlarmClock::CallbacksRunning() const
{
    return std::atomic_ref<int32_t>(status_[CallbacksRunningWord]).load(std::memory_order_relaxed);
}

void AlarmClock::TimerThreadMain()
{
    {
        // Wait until the constructor has recorded the thread id.
        std::lock_guard<InterthreadSignal> g(signal_);
    }
    LogPrintf(LogNetworkDriver | LogVerbose, "TimerThread self=%04lX thread=%ld",
              static_cast<unsigned long>(pthread_self()), static_cast<long>(syscall(SYS_gettid)));
    ClockLoop();
}

bool AlarmClock::TimeWentBack()
{
    const int64_t seen = lastSeen_.load(std::memory_order_relaxed);
    const bool back = seen < lastChecked_;
    lastChecked_ = seen;
    return back;
}

void AlarmClock::ShiftDueTimes()
{
    const int64_t now = Now();
    if (queue_.empty())
        return;
    const int64_t delta = (*queue_.begin())->due - now;
    if (delta <= 0)
        return;
    // The same shift for every event keeps the queue order intact.
    for (TimerEvent* ev : queue_)
        ev->due -= delta;
}

void AlarmClock::Attach(TimerEvent* ev)
{
    std::lock_guard<InterthreadSignal> g(signal_);
    members_.insert(ev);
}

void AlarmClock::Detach(TimerEvent* ev)
{
    members_.erase(ev);
}

void AlarmClock::Insert(TimerEvent* ev)
{
    queue_.insert(ev);
}

void AlarmClock::Remove(TimerEvent* ev)
{
    queue_.erase(ev);
}

void AlarmClock::ClockLoop()
{
    if (running_.exchange(true))
        return;
    while (running_.load()) {
        Count(LoopPassesWord, 1);
        TimerEvent* toFire = nullptr;
        signal_.Enter();
        if (stopping_) {
            signal_.Leave();
            break;
        }
        if (queue_.empty()) {
            signal_.Wait();
        } else {
            TimerEvent* first = *queue_.begin();
            if (IsDue(first->due)) {
                queue_.erase(queue_.begin());
                first->state.store(TimerEvent::Fired, std::memory_order_release);
                firing_ = first;
                toFire = first;
            } else if (TimeWentBack()) {
                ShiftDueTimes();
            } else {
                // Waits to the exact microsecond: no spinning on a remainder.
                signal_.WaitUntil(first->due);
            }
        }
        signal_.Leave();

        if (toFire) {
            Count(CallbacksRunningWord, 1);
            toFire->Fire();
            Count(CallbacksRunningWord, -1);
            std::lock_guard<InterthreadSignal> g(signal_);
            firing_ = nullptr;
            fireDone_.notify_all();
        }
    }
}
