#include "foundation/FakeClock.h"

#include <algorithm>
#include <thread>

FakeClock::FakeClock(int64_t startMicros) : nowNanos_(startMicros * 1000) {}

int64_t FakeClock::NowNanos() const
{
    std::lock_guard<std::mutex> g(m_);
    return nowNanos_;
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          int64_t deadlineMicros)
{
    Waiter self{lock.mutex(), &cv, deadlineMicros};
    {
        std::lock_guard<std::mutex> g(m_);
        if (nowNanos_ / 1000 >= deadlineMicros)
            return false;
        waiters_.push_back(&self);
        changed_.notify_all();
    }
    // Between registering and waiting the caller still holds its lock, so an
    // AdvanceMicros in that window keeps retrying until the wait has begun.
    cv.wait(lock);
    std::lock_guard<std::mutex> g(m_);
    auto it = std::find(waiters_.begin(), waiters_.end(), &self);
    if (it != waiters_.end())
        waiters_.erase(it);
    changed_.notify_all();
    return nowNanos_ / 1000 < deadlineMicros;
}

void FakeClock::SleepUntil(int64_t deadlineMicros)
{
    std::unique_lock<std::mutex> g(m_);
    if (nowNanos_ / 1000 >= deadlineMicros)
        return;
    ++sleepers_;
    sleeperDeadlines_.push_back(deadlineMicros);
    changed_.notify_all();
    changed_.wait(g, [&] { return nowNanos_ / 1000 >= deadlineMicros; });
    --sleepers_;
    sleeperDeadlines_.erase(std::find(sleeperDeadlines_.begin(), sleeperDeadlines_.end(), deadlineMicros));
    changed_.notify_all();
}

void FakeClock::AdvanceMicros(int64_t micros)
{
    {
        std::lock_guard<std::mutex> g(m_);
        nowNanos_ += micros * 1000;
        changed_.notify_all();
    }
    WakeAll();
}

void FakeClock::SetMicros(int64_t micros)
{
    {
        std::lock_guard<std::mutex> g(m_);
        nowNanos_ = micros * 1000;
        changed_.notify_all();
    }
    WakeAll();
}

void FakeClock::WakeAll()
{
    // Notify every waiter while holding its own mutex, so the wake-up cannot
    // fall between its registration and its wait. A waiter's entry stays
    // valid while m_ is held, because it deregisters under m_.
    for (;;) {
        bool pending = false;
        {
            std::lock_guard<std::mutex> g(m_);
            for (auto it = waiters_.begin(); it != waiters_.end();) {
                Waiter* w = *it;
                if (w->mutex->try_lock()) {
                    w->cv->notify_all();
                    w->mutex->unlock();
                    it = waiters_.erase(it);
                } else {
                    pending = true;
                    ++it;
                }
            }
            if (pending == false)
                return;
        }
        std::this_thread::yield();
    }
}

int FakeClock::Waiters() const
{
    std::lock_guard<std::mutex> g(m_);
    return static_cast<int>(waiters_.size()) + sleepers_;
}

void FakeClock::AwaitWaiters(int n, int64_t maxDeadlineMicros) const
{
    std::unique_lock<std::mutex> g(m_);
    changed_.wait(g, [&] {
        int count = 0;
        for (const Waiter* w : waiters_)
            count += w->deadline <= maxDeadlineMicros;
        for (int64_t d : sleeperDeadlines_)
            count += d <= maxDeadlineMicros;
        return count >= n;
    });
}

int64_t FakeClock::EarliestDeadline() const
{
    std::lock_guard<std::mutex> g(m_);
    int64_t best = INT64_MAX;
    for (const Waiter* w : waiters_)
        best = std::min(best, w->deadline);
    for (int64_t d : sleeperDeadlines_)
        best = std::min(best, d);
    return best;
}
