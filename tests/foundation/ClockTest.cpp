/*
 * Tests the hand-driven FakeClock and, briefly, the system clock. In the FakeClock tests a second
 * thread usually blocks in a wait or sleep while the test thread first uses AwaitWaiters to see it
 * blocked and then moves the time. Results the threads write without a lock are read after the
 * join.
 */
#include "foundation/Clock.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(FakeClockTest, AdvanceWakesTimedWaiterOnlyAtDeadline)
{
    FakeClock clock(1000);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int wakeups = 0;
    std::thread t([&] {
        std::unique_lock<std::mutex> lk(m);
        // The wait can return before its deadline, so the time is checked again on each pass.
        while (clock.NowMicros() < 6000) {
            clock.WaitUntil(lk, cv, 6000);
            ++wakeups;
        }
        done = true;
    });
    // Without this the time could move before the thread first waits, and it would then wake fewer
    // than twice.
    clock.AwaitWaiters(1);
    EXPECT_EQ(clock.EarliestDeadline(), 6000);
    clock.AdvanceMicros(4000); // 5000: wakes, still early, waits again
    clock.AwaitWaiters(1);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_FALSE(done);
    }
    clock.AdvanceMicros(1000);
    t.join();
    EXPECT_TRUE(done);
    EXPECT_GE(wakeups, 2);
    EXPECT_EQ(clock.Waiters(), 0);
}

TEST(FakeClockTest, PastDeadlineReturnsAtOnceAndSleepers)
{
    FakeClock clock(500);
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lk(m);
    // A deadline equal to the present time counts as passed.
    EXPECT_FALSE(clock.WaitUntil(lk, cv, 500));
    lk.unlock();

    std::thread sleeper([&] { clock.SleepFor(250); });
    clock.AwaitWaiters(1, 750);
    EXPECT_EQ(clock.EarliestDeadline(), 750);
    // The time may jump past the deadline of 750; it stays at 800 and is not pulled back.
    clock.SetMicros(800);
    sleeper.join();
    EXPECT_EQ(clock.NowMicros(), 800);
}

TEST(FakeClockTest, RunUntilStopsAtEveryDeadlineAWaiterSets)
{
    FakeClock clock(1000);
    std::atomic<bool> done{false};
    std::vector<int64_t> woke;
    std::thread t([&] {
        for (int64_t step : {30, 50, 20}) {
            clock.SleepFor(step);
            woke.push_back(clock.NowMicros());
        }
        done = true;
    });
    clock.RunUntil([&] { return done.load(); });
    t.join();
    // Each sleep counts from the time the last one ended: 1000 + 30, then + 50, then + 20. A clock
    // that skipped a deadline would record later times.
    EXPECT_EQ(woke, (std::vector<int64_t>{1030, 1080, 1100}));
    EXPECT_EQ(clock.NowMicros(), 1100);
}

// Once free, a sleeper nobody woke ends at its deadline, and later waits and
// sleeps end at once, the time moving on to each deadline.
TEST(FakeClockTest, RunFreeEndsSleepsAndWaitsNobodyEnds)
{
    FakeClock clock(1000);
    std::mutex m;
    std::condition_variable cv;
    std::thread sleeper([&] { clock.SleepFor(5000); });
    bool waitEnded = false;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lk(m);
        // True means woken before the deadline, so the loop ends only once 9000 is reached.
        while (clock.WaitUntil(lk, cv, 9000)) {}
        waitEnded = true;
    });
    clock.AwaitWaiters(2);
    clock.RunFree();
    sleeper.join();
    waiter.join();
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(clock.NowMicros(), 9000);
    clock.SleepUntil(12000);
    EXPECT_EQ(clock.NowMicros(), 12000);
    std::unique_lock<std::mutex> lk(m);
    EXPECT_FALSE(clock.WaitUntil(lk, cv, 11000)) << "a deadline passed";
    EXPECT_EQ(clock.NowMicros(), 12000) << "time never goes back";
    // The next thread needs this mutex before it can wait, so holding it would leave AwaitWaiters
    // stuck.
    lk.unlock();

    // A wait without a deadline goes on until it is notified.
    bool notified = false;
    std::thread forever([&] {
        std::unique_lock<std::mutex> l(m);
        while (!notified)
            clock.WaitUntil(l, cv, INT64_MAX);
    });
    clock.AwaitWaiters(1);
    // The free clock must not run on to INT64_MAX for this waiter.
    EXPECT_EQ(clock.NowMicros(), 12000);
    {
        // The waiter checks the flag under the same mutex, so the change cannot slip in between
        // its check and its wait and be missed.
        std::lock_guard<std::mutex> g(m);
        notified = true;
    }
    cv.notify_all();
    forever.join();
    EXPECT_EQ(clock.Waiters(), 0);
}

TEST(SystemClockTest, MonotonicAndPastDeadline)
{
    Clock& c = Clock::System();
    const int64_t a = c.NowNanos();
    const int64_t b = c.NowNanos();
    EXPECT_LE(a, b);
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lk(m);
    EXPECT_FALSE(c.WaitUntil(lk, cv, c.NowMicros() - 10));
    // The bound is 1600000000 seconds in microseconds; a wall time returned in seconds or
    // milliseconds would fall far below it.
    EXPECT_GT(Clock::WallMicros(), 1600000000LL * 1000000);
}

} // namespace
