/*
 * Checks two duties of the guard: refusing a tick that starts while another is running, and
 * telling when idle processing has gone without a turn for too long. Scope objects mark the ticks,
 * so their lifetimes set the nesting.
 */
#include "mainwindow/TimerTickGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TimerTickGuardTest, ATickInsideATickIsNotEntered)
{
    TimerTickGuard guard;
    {
        const TimerTickGuard::Scope outer(guard);
        EXPECT_TRUE(outer.Entered());
        {
            const TimerTickGuard::Scope nested(guard);
            EXPECT_FALSE(nested.Entered());
            // Opened while the refused scope is still alive, so it counts as a second nested tick.
            const TimerTickGuard::Scope deeper(guard);
            EXPECT_FALSE(deeper.Entered());
        }
        EXPECT_TRUE(guard.IsInTick()) << "the outer tick still runs";
    }
    EXPECT_FALSE(guard.IsInTick());
    EXPECT_EQ(guard.NestedTicks(), 2);
    const TimerTickGuard::Scope next(guard);
    EXPECT_TRUE(next.Entered()) << "the depth came back to zero";
}

// t: a full tick, i: the idle processing ran. W marks a tick that wakes it.
TEST(TimerTickGuardTest, IdleIsWokenAfterTwoTicksWithoutIt)
{
    const struct {
        const char* events;
        const char* wakes;
    } cases[] = {
        {"t", "."},        {"tt", ".W"},      {"tttt", ".W.W"}, {"titi", ".."},
        {"ttitt", ".W.W"}, {"tittt", "..W."}, {"ttit", ".W."},
    };
    // Only ticks add a character: "ttitt" gives '.', 'W', then after the reset '.', 'W' again. In
    // "tttt" the wake itself restarts the count.
    for (const auto& c : cases) {
        TimerTickGuard guard;
        std::string wakes;
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'i')
                guard.ResetIdleTicks();
            else
                wakes += guard.IdleWakeDue() ? 'W' : '.';
        }
        EXPECT_EQ(wakes, c.wakes) << c.events;
    }
}

} // namespace
