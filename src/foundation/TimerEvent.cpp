#include "foundation/TimerEvent.h"

#include "foundation/AlarmClock.h"

TimerEvent::TimerEvent(AlarmClock* c) : clock(c)
{
    if (clock)
        clock->Attach(this);
}

TimerEvent::~TimerEvent()
{
    Stop();
    if (clock) {
        std::lock_guard<InterthreadSignal> g(clock->signal_);
        clock->Detach(this);
    }
    clock = nullptr;
    state.store(Destroyed, std::memory_order_release);
}

void TimerEvent::Start(int micros)
{
    if (!clock)
        return;
    std::lock_guard<InterthreadSignal> g(clock->signal_);
    if (state.load(std::memory_order_relaxed) == Armed) {
        const bool wasFirst = *clock->queue_.begin() == this;
        clock->Remove(this);
        state.store(Idle, std::memory_order_release);
        if (micros <= 0 && wasFirst)
            clock->signal_.Signal();
    }
    if (micros <= 0 || clock->stopping_)
        return;
    due = clock->Now() + micros;
    if (clock->TimeWentBack())
        clock->ShiftDueTimes();
    state.store(Armed, std::memory_order_release);
    clock->Insert(this);
    if (*clock->queue_.begin() == this)
        clock->signal_.Signal();
}

void TimerEvent::Stop()
{
    if (!clock)
        return;
    std::unique_lock<InterthreadSignal> lk(clock->signal_);
    for (;;) {
        if (state.load(std::memory_order_relaxed) == Armed) {
            const bool wasFirst = *clock->queue_.begin() == this;
            clock->Remove(this);
            state.store(Idle, std::memory_order_release);
            if (wasFirst)
                clock->signal_.Signal();
        }
        // A Fire of this event on the timer thread may still use the object
        // (and may re-arm it): wait for it, unless we are that Fire.
        if (clock->firing_ == this && !clock->OnTimerThread()) {
            ++clock->fireWaiters_;
            clock->fireDone_.wait(lk);
            --clock->fireWaiters_;
            continue;
        }
        break;
    }
}
