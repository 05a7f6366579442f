/*
 * Checks how a start-up sequence is built by name and then run. Each test adds recording steps or
 * empty slots, runs the sequence and compares the names collected in the fixture with the expected
 * order. The fixture's sink captures the log, which is where a skipped slot shows up.
 */
#include "app/StartupSequence.h"

#include "foundation/LogSink.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = LogSink::Install(&sink); }
    void TearDown() override { LogSink::Install(m_previous); }

    // Nothing is recorded here: the name is stored when the sequence calls the returned action.
    // The action holds the fixture pointer, so it must not outlive the test.
    StartupSequence::Action Record(const std::string& name, bool result = true)
    {
        return [this, name, result] {
            ran.push_back(name);
            return result;
        };
    }

    MemorySink sink;
    std::vector<std::string> ran;

private:
    LogSink* m_previous = nullptr;
};

TEST_F(StartupSequenceTest, RunsStepsInOrderAndPlacesInsertedStepsAtTheirAnchor)
{
    StartupSequence seq;
    seq.Add("log file", Record("log file"));
    seq.AddSlot("first start");
    seq.Add("main window", Record("main window"));
    EXPECT_TRUE(seq.InsertBefore("main window", "users", Record("users")));
    EXPECT_TRUE(seq.InsertAfter("log file", "parameters", Record("parameters")));
    // Filling a slot keeps its place: it was added between the log file and the main window, and
    // the two later insertions land on either side of it.
    EXPECT_TRUE(seq.Provide("first start", Record("first start")));

    EXPECT_EQ(seq.StepNames(),
              (std::vector<std::string>{"log file", "parameters", "first start", "users", "main window"}));
    EXPECT_TRUE(seq.Run());
    EXPECT_EQ(ran, seq.StepNames());
    EXPECT_TRUE(seq.OpenSlots().empty());
}

TEST_F(StartupSequenceTest, OpenSlotIsLoggedAsSkippedAndTheStartGoesOn)
{
    StartupSequence seq;
    seq.Add("a", Record("a"));
    seq.AddSlot("InitMachine");
    seq.Add("b", Record("b"));
    EXPECT_EQ(seq.OpenSlots(), std::vector<std::string>{"InitMachine"});
    EXPECT_FALSE(seq.IsProvided("InitMachine"));

    EXPECT_TRUE(seq.Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(sink.Contains("skipped, not provided: InitMachine"));
}

TEST_F(StartupSequenceTest, FailingStepEndsTheStartAndNamesItself)
{
    StartupSequence seq;
    seq.Add("instance check", Record("instance check", false));
    seq.Add("main window", Record("main window"));
    EXPECT_FALSE(seq.Run());
    // A step that returns false stops the run, so the main window never gets its turn.
    EXPECT_EQ(ran, std::vector<std::string>{"instance check"});
    EXPECT_EQ(seq.StoppedAt(), "instance check");
}

TEST_F(StartupSequenceTest, RejectsUnknownAnchorsAndTakenNames)
{
    StartupSequence seq;
    seq.Add("a", Record("a"));
    EXPECT_FALSE(seq.InsertAfter("nowhere", "x", Record("x")));
    // Here the anchor exists, but the new name is already taken.
    EXPECT_FALSE(seq.InsertBefore("a", "a", Record("a")));
    EXPECT_FALSE(seq.Provide("nowhere", Record("x")));
    // A taken name makes Add throw, while the insert calls report it by returning false.
    EXPECT_THROW(seq.Add("a", Record("a")), std::logic_error);
    EXPECT_EQ(seq.StepNames(), std::vector<std::string>{"a"});
}

TEST_F(StartupSequenceTest, StepMayAddALaterStepWhileTheStartRuns)
{
    StartupSequence seq;
    seq.Add("first", [&] {
        ran.push_back("first");
        // The insertion's result is also the step's own result, so a refused insertion would end
        // the start. The new step goes in right behind the running one and must still be reached
        // before "last".
        return seq.InsertAfter("first", "added", Record("added"));
    });
    seq.Add("last", Record("last"));
    EXPECT_TRUE(seq.Run());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "added", "last"}));
}

} // namespace
