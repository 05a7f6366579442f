/*
 * Checks the timing rules for waiting on a busy machine, with the time and the busy flag passed in
 * by hand. Begin starts the wait, AskStop is answered with StopChosen or KeepWaiting, and Proceed
 * or ForceProceed ends it.
 */
#include "mainwindow/CloseWait.h"

#include <gtest/gtest.h>

namespace {

using A = CloseWait::Action;
constexpr int64_t Second = 1000000;

TEST(CloseWaitTest, IdleAtOnceProceeds)
{
    CloseWait wait(10 * Second, 3 * Second);
    EXPECT_EQ(wait.Tick(0, false), A::Wait) << "not begun";
    wait.Begin(0);
    EXPECT_EQ(wait.Tick(0, false), A::Proceed);
    EXPECT_FALSE(wait.IsActive());
}

TEST(CloseWaitTest, AStuckMacroIsOfferedAStopOnceAndThenClosesWithinTheGrace)
{
    // The question comes after 10 s. The grace of 3 s counts from the answer at 12 s, so 14 s
    // still waits and 15 s forces the close.
    CloseWait wait(10 * Second, 3 * Second);
    wait.Begin(0);
    EXPECT_EQ(wait.Tick(9 * Second, true), A::Wait);
    EXPECT_EQ(wait.Tick(10 * Second, true), A::AskStop);
    EXPECT_EQ(wait.Tick(11 * Second, true), A::Wait) << "the question is open: never asked twice";
    wait.StopChosen(12 * Second);
    EXPECT_EQ(wait.Tick(14 * Second, true), A::Wait);
    EXPECT_EQ(wait.Tick(15 * Second, true), A::ForceProceed);
    EXPECT_FALSE(wait.IsActive());
}

TEST(CloseWaitTest, KeepWaitingAsksAgainAfterAnotherPeriodAndAStoppedMachineProceedsWhenIdle)
{
    CloseWait wait(10 * Second, 3 * Second);
    wait.Begin(0);
    EXPECT_EQ(wait.Tick(10 * Second, true), A::AskStop);
    // The new period counts from this answer: 10 + 10 = 20 s.
    wait.KeepWaiting(10 * Second);
    EXPECT_EQ(wait.Tick(19 * Second, true), A::Wait);
    EXPECT_EQ(wait.Tick(20 * Second, true), A::AskStop);
    wait.StopChosen(20 * Second);
    EXPECT_EQ(wait.Tick(21 * Second, false), A::Proceed);
}

} // namespace
