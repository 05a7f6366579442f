/*
 * Checks who may use the parser, one job at a time, and what is remembered for later. Begin takes
 * the parser and End gives it back together with the requests noted meanwhile. RequestLoad and
 * RequestRebuild return true when the caller may go ahead at once and false when a job is in the
 * way.
 */
#include "mainwindow/ParserOwner.h"

#include <gtest/gtest.h>

namespace {

using Job = ParserOwner::Job;

TEST(ParserOwnerTest, OneJobAtATime)
{
    ParserOwner owner;
    EXPECT_FALSE(owner.IsBusy());
    ASSERT_TRUE(owner.Begin(Job::Load));
    EXPECT_EQ(owner.Owner(), Job::Load);
    for (Job other : {Job::Load, Job::Rebuild, Job::FastForward})
        EXPECT_FALSE(owner.Begin(other));
    EXPECT_EQ(owner.Owner(), Job::Load);
    owner.End();
    EXPECT_FALSE(owner.IsBusy());
    EXPECT_TRUE(owner.Begin(Job::FastForward));
    EXPECT_FALSE(owner.Begin(Job::None));
}

TEST(ParserOwnerTest, IdleRequestsRunAtOnceAndLeaveNothingBehind)
{
    ParserOwner owner;
    EXPECT_TRUE(owner.RequestLoad("a.nc"));
    EXPECT_TRUE(owner.RequestRebuild());
    ASSERT_TRUE(owner.Begin(Job::Rebuild));
    // Requests granted at once are not noted, so the End of a later job has nothing to hand over.
    auto next = owner.End();
    EXPECT_FALSE(next.load);
    EXPECT_FALSE(next.rebuild);
}

// During a load another one is refused outright: the operator waits for the
// first or aborts it.
TEST(ParserOwnerTest, ALoadDuringALoadIsRefusedAndNotRemembered)
{
    ParserOwner owner;
    ASSERT_TRUE(owner.Begin(Job::Load));
    EXPECT_TRUE(owner.RefusesLoad());
    EXPECT_FALSE(owner.RequestLoad("second.nc"));
    EXPECT_FALSE(owner.PendingLoad());
    EXPECT_FALSE(owner.End().load);
    EXPECT_FALSE(owner.RefusesLoad());
    for (Job job : {Job::Rebuild, Job::FastForward}) {
        ASSERT_TRUE(owner.Begin(job));
        EXPECT_FALSE(owner.RefusesLoad());
        owner.End();
    }
}

TEST(ParserOwnerTest, LastLoadAskedForDuringAJobWins)
{
    ParserOwner owner;
    ASSERT_TRUE(owner.Begin(Job::Rebuild));
    // False here means noted, not lost: the load waits in PendingLoad until End, and a later
    // request replaces it.
    EXPECT_FALSE(owner.RequestLoad("first.nc"));
    ASSERT_TRUE(owner.PendingLoad());
    EXPECT_EQ(*owner.PendingLoad(), "first.nc");
    EXPECT_FALSE(owner.RequestRebuild());
    EXPECT_FALSE(owner.RequestLoad("second.nc"));
    auto next = owner.End();
    ASSERT_TRUE(next.load);
    EXPECT_EQ(*next.load, "second.nc");
    EXPECT_FALSE(next.rebuild) << "the load rebuilds the preview itself";
    // Handed over once only.
    ASSERT_TRUE(owner.Begin(Job::Load));
    // The first End emptied the notes, otherwise this load would start second.nc once more.
    next = owner.End();
    EXPECT_FALSE(next.load);
}

TEST(ParserOwnerTest, RebuildRequestsDuringARebuildCoalesce)
{
    ParserOwner owner;
    ASSERT_TRUE(owner.Begin(Job::Rebuild));
    // Five requests leave one flag, so the rebuild that follows starts with nothing pending and
    // ends the chain.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(owner.RequestRebuild());
    auto next = owner.End();
    EXPECT_TRUE(next.rebuild);
    EXPECT_FALSE(next.load);
    ASSERT_TRUE(owner.Begin(Job::Rebuild));
    EXPECT_FALSE(owner.End().rebuild) << "one pass covers all requests";
}

TEST(ParserOwnerTest, EveryJobHasARefusalText)
{
    for (Job job : {Job::Load, Job::Rebuild, Job::FastForward})
        EXPECT_FALSE(ParserOwner::RefusalText(job).empty());
    EXPECT_TRUE(ParserOwner::RefusalText(Job::None).empty());
}

} // namespace
