#pragma once

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"
#include "interpreter/FrontEnd.h"
#include "motion/BackEnd.h"
#include "motion/ProgramRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A clock whose sleeps end at once by moving the time on, so a simulated run
// takes no real time. An optional hook sees every sleep (on the sleeping
// thread) and may hold it there until the test releases it.
class SteppingClock final : public Clock {
public:
    int64_t NowNanos() const override { return now.load() * 1000; }
    bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t deadline) override
    {
        Advance(deadline);
        return false;
    }
    void SleepUntil(int64_t deadline) override
    {
        Advance(deadline);
        ++sleeps;
        if (hook)
            hook(sleeps.load());
    }
    // As a virtual clock says it is (one that nothing can act between two sleeps of).
    bool IsVirtual() const override { return isVirtual; }
    void Advance(int64_t deadline)
    {
        int64_t n = now.load();
        while (deadline > n && !now.compare_exchange_weak(n, deadline)) {}
    }

    std::atomic<int64_t> now{1000000};
    std::atomic<int> sleeps{0};
    std::function<void(int sleep)> hook;
    bool isVirtual = false;
};

// Holds a worker thread at a chosen point until the test lets it go on.
class Gate {
public:
    // Worker side: blocks until Release.
    void Hold()
    {
        std::unique_lock<std::mutex> lk(m_m);
        m_held = true;
        m_cv.notify_all();
        m_cv.wait(lk, [this] { return m_released; });
        m_held = false;
        m_released = false;
    }
    // Test side.
    void AwaitHeld()
    {
        std::unique_lock<std::mutex> lk(m_m);
        m_cv.wait(lk, [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lk(m_m);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_released = false;
};

// Sends a stop from another thread while the worker is held at the gate, and
// lets the worker go on once the stop waits in its mailbox.
template <class Machine> void StopWhileHeld(Machine& sim, Gate& gate)
{
    gate.AwaitHeld();
    std::thread stopper([&] { sim.Stop(); });
    while (!sim.CommandWaiting())
        std::this_thread::yield();
    gate.Release();
    stopper.join();
}

// For a fixture's TearDown, while the machine's program and runner are still
// there: a machine left running (or paused) at the end of a test fails it,
// and is stopped with the clock running free. Otherwise its thread would
// sleep on a time nobody moves any more, and the machine's destructor would
// wait for it for good.
inline void FailIfLeftRunning(BackEnd& machine, FakeClock& clock)
{
    const auto running = [&] { return (machine.GetState() & (BackEnd::StateBusy | BackEnd::StatePaused)) != 0; };
    if (!running())
        return;
    ADD_FAILURE() << "The machine still runs at the end of the test (state word " << machine.GetState() << ")";
    clock.RunFree();
    machine.Stop();
    while (running())
        std::this_thread::yield();
}

// Stands in for the interpreter: runs a script of chain calls, catches its
// errors as the interpreter's run handler does and tells the test when done.
class ScriptRunner final : public ProgramRunner {
public:
    std::function<void(FrontEnd&)> script;
    std::function<void(FrontEnd&, const std::string&)> mdiScript;

    bool Run(FrontEnd& stage, MachineState&, const std::string* mdiText) override
    {
        ++runs;
        bool ok = true;
        try {
            if (mdiText != nullptr && mdiScript)
                mdiScript(stage, *mdiText);
            else if (mdiText == nullptr && script)
                script(stage);
        } catch (const Error_t& e) {
            errorCode = e.GetCode();
            ok = false;
        } catch (...) {
            Finished();
            throw; // what the interpreter would not catch either
        }
        Finished();
        return ok;
    }
    [[noreturn]] void ThrowError(ErrorCode code) override { throw Error_t(code); }

    void AwaitFinished()
    {
        std::unique_lock<std::mutex> lk(m_m);
        m_cv.wait(lk, [this] { return m_finished; });
        m_finished = false;
    }

    std::atomic<int> runs{0};
    std::atomic<int> errorCode{0};

private:
    void Finished()
    {
        // Notified under the lock: the waiter may destroy this runner as soon
        // as it sees the flag.
        std::lock_guard<std::mutex> lk(m_m);
        m_finished = true;
        m_cv.notify_all();
    }

    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_finished = false;
};
