/*
 * Checks the timer thread of AlarmClock with its events, and the signal and stopwatch classes that
 * also take their time from a clock object. A FakeClock stands still until a test moves it, so due
 * times are exact and no test sleeps. The usual order is to start an event, wait until the timer
 * thread is waiting for the expected deadline, advance the clock, and then wait for the handler's
 * entry in a log. Those waits have no time limit, so a lost wake-up shows as a hang and not as a
 * failed comparison.
 */
#include "foundation/AlarmClock.h"
#include "foundation/FakeClock.h"
#include "foundation/InterthreadSignal.h"
#include "foundation/Log_Client.h"
#include "foundation/Stopwatch.h"
#include "foundation/TimeoutEvent.h"
#include "foundation/TimerEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records which events fired, in order, and lets the test wait for a count.
class FireLog {
public:
    // Called from handlers on the timer thread while the test thread waits or reads, hence the
    // lock.
    void Add(int id)
    {
        std::lock_guard<std::mutex> g(m_);
        m_order.push_back(id);
        m_cv.notify_all();
    }
    void AwaitCount(size_t n)
    {
        std::unique_lock<std::mutex> g(m_);
        m_cv.wait(g, [&] { return m_order.size() >= n; });
    }
    // Returns a copy made under the lock, so a comparison is not disturbed by an event that fires
    // meanwhile.
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> g(m_);
        return m_order;
    }

private:
    std::mutex m_;
    std::condition_variable m_cv;
    std::vector<int> m_order;
};

class TimerTest : public ::testing::Test {
protected:
    TimerTest() : m_alarm(m_clock) {}

    // Lets the timer thread settle into its wait for deadline (or any wait).
    void AwaitTimerIdle(int64_t deadline = INT64_MAX) { m_clock.AwaitWaiters(1, deadline); }

    std::unique_ptr<TimeoutEvent> Make(int id)
    {
        auto ev = std::make_unique<TimeoutEvent>(&m_alarm);
        ev->SetHandler([this, id] { m_log.Add(id); });
        return ev;
    }

    // The order of these members matters: the alarm clock comes last, so it is destroyed first,
    // while the clock and the log that its thread uses still exist.
    FakeClock m_clock{1000000};
    FireLog m_log;
    AlarmClock m_alarm;
};

TEST_F(TimerTest, FiresInDueOrderAndEqualDueByAddress)
{
    auto a = Make(1);
    auto b = Make(2);
    auto c = Make(3);
    auto d = Make(4);
    a->Start(5000);
    b->Start(1000);
    c->Start(3000);
    d->Start(3000);
    // c and d are due at the same moment, and the one with the lower address goes first. The
    // allocator decides which that is, so the expected order is worked out here; 7 minus one id
    // gives the other, as 3 + 4 = 7.
    const int firstEqual = std::less<TimerEvent*>()(c.get(), d.get()) ? 3 : 4;
    EXPECT_EQ(m_alarm.QueuedEvents(), 4);
    EXPECT_EQ(a->GetState(), TimerEvent::Armed);
    m_clock.AdvanceMicros(10000);
    m_log.AwaitCount(4);
    EXPECT_EQ(m_log.Order(), (std::vector<int>{2, firstEqual, 7 - firstEqual, 1}));
    EXPECT_EQ(a->GetState(), TimerEvent::Fired);
    EXPECT_EQ(m_alarm.QueuedEvents(), 0);
}

TEST_F(TimerTest, DoesNotFireBeforeItsDueTime)
{
    auto a = Make(1);
    // The clock stands still between this line and Start, so the sum is exactly the due time of
    // the event.
    const int64_t due = m_clock.NowMicros() + 5000;
    a->Start(5000);
    AwaitTimerIdle(due);
    m_clock.AdvanceMicros(4999);
    AwaitTimerIdle(due); // woke, found it not due, waits again
    EXPECT_TRUE(m_log.Order().empty());
    EXPECT_EQ(a->GetState(), TimerEvent::Armed);
    m_clock.AdvanceMicros(1);
    m_log.AwaitCount(1);
}

TEST_F(TimerTest, NewEarliestEventWakesTheTimerThread)
{
    auto late = Make(1);
    auto early = Make(2);
    const int64_t now = m_clock.NowMicros();
    late->Start(10000);
    AwaitTimerIdle(now + 10000);
    early->Start(2000);
    AwaitTimerIdle(now + 2000); // hangs unless the new first event woke the thread
    EXPECT_EQ(m_clock.EarliestDeadline(), now + 2000);
}

TEST_F(TimerTest, StopZeroStartAndRearm)
{
    auto a = Make(1);
    auto b = Make(2);
    a->Start(1000);
    a->Stop();
    EXPECT_EQ(a->GetState(), TimerEvent::Idle);
    b->Start(1000);
    b->Start(0); // disarms, arms nothing
    EXPECT_EQ(b->GetState(), TimerEvent::Idle);
    b->Start(-5);
    EXPECT_EQ(m_alarm.QueuedEvents(), 0);

    a->Start(3000);
    a->Start(8000); // re-arm moves the due time
    EXPECT_EQ(m_alarm.QueuedEvents(), 1);
    // The second Start counts from now and replaces the first: 8000, not 3000 or 11000. The 5000
    // below passes the old due time without an entry, and the further 3000 reaches the new one.
    EXPECT_EQ(a->GetDue(), m_clock.NowMicros() + 8000);
    m_clock.AdvanceMicros(5000);
    AwaitTimerIdle();
    EXPECT_TRUE(m_log.Order().empty());
    m_clock.AdvanceMicros(3000);
    m_log.AwaitCount(1);
    // A fired event can be started again.
    a->Start(100);
    m_clock.AdvanceMicros(100);
    m_log.AwaitCount(2);
    EXPECT_EQ(m_log.Order(), (std::vector<int>{1, 1}));
}

TEST_F(TimerTest, CallbackMayStopOthersAndRearmItself)
{
    TimeoutEvent victim(&m_alarm);
    victim.SetHandler([this] { m_log.Add(99); });
    TimeoutEvent periodic(&m_alarm);
    int runs = 0;
    periodic.SetHandler([&] {
        m_log.Add(++runs);
        // The first run comes at 1000 and the victim is due at 1500, so it must be out of the
        // queue in time.
        victim.Stop();
        periodic.Stop(); // stopping itself from inside its Fire must not wait
        if (runs < 3)
            periodic.Start(1000);
    });
    periodic.Start(1000);
    victim.Start(1500);
    for (int i = 1; i <= 3; ++i) {
        // Advancing before the handler has re-armed would make the next due time count from the
        // later moment; the single step of 1000 would then be used up and AwaitCount would hang.
        AwaitTimerIdle(m_clock.NowMicros() + 1000); // the re-armed event is queued
        m_clock.AdvanceMicros(1000);
        m_log.AwaitCount(static_cast<size_t>(i));
    }
    m_clock.AdvanceMicros(5000);
    AwaitTimerIdle();
    EXPECT_EQ(m_log.Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(victim.GetState(), TimerEvent::Idle);
}

TEST_F(TimerTest, DestroyWaitsForRunningFire)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> destroyed{false};
    // Starts as true, so the check at the end fails unless the handler has run through and written
    // false.
    std::atomic<bool> destroyedDuringFire{true};
    auto ev = std::make_unique<TimeoutEvent>(&m_alarm);
    ev->SetHandler([&] {
        entered.set_value();
        release.get_future().wait();
        destroyedDuringFire = destroyed.load();
    });
    ev->Start(10);
    m_clock.AdvanceMicros(10);
    entered.get_future().wait();
    std::thread destroyer([&] {
        ev.reset();
        // Set only once reset has returned. If the handler still reads false after its release,
        // the destructor was waiting for it.
        destroyed = true;
    });
    // Wait (without sleeping) until the destroyer blocks on the running Fire.
    while (m_alarm.FireWaiters() == 0)
        std::this_thread::yield();
    release.set_value();
    destroyer.join();
    EXPECT_FALSE(destroyedDuringFire.load());
    EXPECT_TRUE(destroyed.load());
}

TEST_F(TimerTest, ClockSetBackFiresFirstAndKeepsDistances)
{
    auto a = Make(1);
    auto b = Make(2);
    const int64_t start = m_clock.NowMicros();
    a->Start(1000);
    b->Start(3000);
    AwaitTimerIdle(start + 1000);
    // One hour back. The first event fires at once although its due time now lies far ahead, and
    // the second keeps its distance to the first: 3000 - 1000 = 2000 from the new time.
    m_clock.SetMicros(start - 3600LL * 1000000);
    m_log.AwaitCount(1);
    EXPECT_EQ(m_log.Order(), std::vector<int>{1});
    EXPECT_EQ(b->GetDue() - m_clock.NowMicros(), 2000);
    AwaitTimerIdle(m_clock.NowMicros() + 2000);
    m_clock.AdvanceMicros(2000);
    m_log.AwaitCount(2);
    // With the queue empty a start after a jump arms normally.
    m_clock.SetMicros(start - 7200LL * 1000000);
    auto c = Make(3);
    c->Start(500);
    EXPECT_EQ(c->GetDue(), m_clock.NowMicros() + 500);
}

TEST(AlarmClockTest, ShutdownWithQueuedOrIdleEventsDoesNotHang)
{
    FakeClock clock;
    std::unique_ptr<TimeoutEvent> survivor;
    {
        AlarmClock idle(clock);
        // Makes sure that the thread is already waiting on an empty queue when the destructor has
        // to wake it.
        clock.AwaitWaiters(1);
    }
    {
        AlarmClock busy(clock);
        // The event outlives its alarm clock on purpose. The clock's destructor has to disarm it
        // and clear its pointer, or the later calls would reach a destroyed object.
        survivor = std::make_unique<TimeoutEvent>(&busy);
        survivor->SetHandler([] { FAIL() << "fired after shutdown"; });
        survivor->Start(100000);
    }
    EXPECT_EQ(survivor->GetState(), TimerEvent::Idle);
    EXPECT_EQ(survivor->GetClock(), nullptr);
    survivor->Start(10); // inert without a clock
    EXPECT_EQ(survivor->GetState(), TimerEvent::Idle);
}

TEST(AlarmClockTest, StatusCountersAndDiffClamped)
{
    FakeClock clock;
    // Declared outside the scope, so the counters can still be read after the alarm clock has
    // gone.
    int32_t block[AlarmClock::StatusWords] = {};
    {
        AlarmClock alarm(clock, block);
        clock.AwaitWaiters(1);
        EXPECT_GE(alarm.LoopPasses(), 1);
        EXPECT_EQ(alarm.CallbacksRunning(), 0);
    }
    EXPECT_GE(block[AlarmClock::LoopPassesWord], 1);

    // Without a block of its own the clock counts in the log client's.
    Log_Client client("dz_timers_test_no_such_section", clock);
    Log_Client* previous = GetLogClient();
    SetLogClient(&client);
    {
        AlarmClock alarm(clock);
        TimeoutEvent ev(&alarm);
        // Carries the counter out of the handler: it must be 1 while the callback runs and 0 again
        // afterwards.
        std::promise<int> during;
        ev.SetHandler([&] { during.set_value(client.StatusGet(Log_Client::kStatusTimerCallbacks)); });
        ev.Start(10);
        clock.AdvanceMicros(10);
        EXPECT_EQ(during.get_future().get(), 1);
    }
    // The client is a local object, so the global pointer must let go of it before the test ends.
    SetLogClient(previous);
    EXPECT_GE(client.StatusGet(Log_Client::kStatusTimerLoops), 1);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusTimerCallbacks), 0);
    EXPECT_EQ(AlarmClock::DiffClamped(1LL << 40, 0), 2147483647);
    // The lower limit is -2147483647 and not the smallest int, so a clamped difference can be
    // negated without overflow.
    EXPECT_EQ(AlarmClock::DiffClamped(0, 1LL << 40), -2147483647);
    EXPECT_EQ(AlarmClock::DiffClamped(5, 7), -2);
    EXPECT_EQ(AlarmClock::AddMicros(1LL << 40, -1), (1LL << 40) - 1);
}

TEST(InterthreadSignalTest, SignalWithoutWaiterIsLostAndWaitTimesOut)
{
    FakeClock clock(100);
    InterthreadSignal sig(clock);
    // Signal and WaitUntil are called between Enter and Leave. WaitUntil gives the lock up while
    // it waits; otherwise the signaller further down could not get in.
    sig.Enter();
    sig.Signal();                     // nobody waits: lost
    EXPECT_FALSE(sig.WaitUntil(100)); // deadline reached: returns at once
    std::thread advancer([&] {
        clock.AwaitWaiters(1);
        // The clock goes from 100 to 1100, exactly the deadline of the wait below.
        clock.AdvanceMicros(1000);
    });
    EXPECT_FALSE(sig.WaitUntil(1100));
    EXPECT_EQ(sig.Waiters(), 0);
    sig.Leave();
    advancer.join();

    std::thread signaller([&] {
        clock.AwaitWaiters(1);
        std::lock_guard<InterthreadSignal> g(sig);
        sig.Signal();
    });
    sig.Enter();
    // Nobody moves the clock this time, so the wait can only end through the signal.
    EXPECT_TRUE(sig.WaitUntil(1000000));
    sig.Leave();
    signaller.join();
}

TEST(StopwatchTest, RunningGrowsStoppedStaysFixed)
{
    FakeClock clock;
    Stopwatch sw(clock);
    sw.Start();
    clock.AdvanceMicros(1500);
    EXPECT_DOUBLE_EQ(sw.ElapsedMicroseconds(), 1500.0);
    clock.AdvanceMicros(500);
    EXPECT_DOUBLE_EQ(sw.ElapsedMilliseconds(), 2.0);
    sw.Stop();
    clock.AdvanceMicros(5000);
    // 1500 + 500 were counted before Stop; the 5000 after it must not appear.
    EXPECT_DOUBLE_EQ(sw.ElapsedMicroseconds(), 2000.0);
    EXPECT_TRUE(sw.IsStopped());
}

} // namespace
