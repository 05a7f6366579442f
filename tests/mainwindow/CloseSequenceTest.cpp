/*
 * Drives the closing of the main window through a host that records the calls it gets and a clock
 * the tests advance by hand. An accepted request ends handwheel mode and starts the shutdown
 * macro; Tick then watches whether the back end is busy and finishes the close when the macro has
 * ended or a time bound has passed. The tests set the host's flags first and then call After,
 * because the sequence sees a change at its next tick.
 */
#include "mainwindow/CloseSequence.h"
#include "foundation/FakeClock.h"
#include "mainwindow/CloseHost.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr int64_t kSecond = 1000000;
using State = CloseSequence::State;

// Records what the close did and answers from the test's settings.
class RecordingHost final : public CloseHost {
public:
    bool powerOffOnly = false;
    bool running = false; // "Machine running"
    bool busy = false;
    std::deque<bool> stopAnswers;
    int handwheelEnds = 0, refusals = 0, macros = 0, questions = 0, stops = 0, finishes = 0;

    bool PowerOffOnly() const override { return powerOffOnly; }
    void EndHandwheelMode() override { ++handwheelEnds; }
    // Counts just the calls that refuse, so refusals stays 0 for a request that is let through.
    bool RefuseWhileBusy() override
    {
        refusals += running ? 1 : 0;
        return running;
    }
    void StartShutdownMacro() override { ++macros; }
    bool IsBackEndBusy() const override { return busy; }
    // Hands out the prepared answers in order. With none left the answer is No, so an unplanned
    // question shows up in the count but does not stop the back end.
    bool AskStopAndClose() override
    {
        ++questions;
        const bool yes = !stopAnswers.empty() && stopAnswers.front();
        if (!stopAnswers.empty())
            stopAnswers.pop_front();
        return yes;
    }
    void StopBackEnd() override { ++stops; }
    void FinishClose() override { ++finishes; }
};

class CloseSequenceTest : public ::testing::Test {
protected:
    // The clock moves first and one tick follows, so the sequence sees even a long wait as a
    // single step.
    void After(int64_t micros)
    {
        m_clock.AdvanceMicros(micros);
        m_close.Tick();
    }
    FakeClock m_clock;
    RecordingHost m_host;
    // Declared last because members are built in order of declaration, and this one is built from
    // the host and the clock.
    CloseSequence m_close{m_host, m_clock};
};

TEST_F(CloseSequenceTest, ABusyMachineRefusesTheCloseAndNothingRuns)
{
    m_host.running = true;
    EXPECT_FALSE(m_close.Request());
    EXPECT_EQ(m_host.refusals, 1);
    EXPECT_EQ(m_host.macros, 0);
    EXPECT_EQ(m_close.GetState(), State::Open);
    // A minute of waiting shows that the refused request left no close pending.
    After(60 * kSecond);
    EXPECT_EQ(m_host.finishes, 0);
    // Once the machine rests, a close goes ahead.
    m_host.running = false;
    EXPECT_TRUE(m_close.Request());
    EXPECT_EQ(m_host.macros, 1);
}

TEST_F(CloseSequenceTest, TheShutdownMacroRunsOnceAndTheWindowGoesWhenItEnds)
{
    ASSERT_TRUE(m_close.Request());
    EXPECT_EQ(m_host.macros, 1);
    EXPECT_EQ(m_host.handwheelEnds, 1);
    EXPECT_FALSE(m_close.Request()) << "a second close while closing is ignored";
    EXPECT_EQ(m_host.macros, 1);
    // The macro has not reached the worker yet: an idle machine is no end.
    After(kSecond / 10);
    EXPECT_EQ(m_host.finishes, 0);
    m_host.busy = true;
    // Once the back end has been seen busy, the macro counts as started, so the idle tick that
    // follows is taken as its end.
    After(5 * kSecond);
    EXPECT_EQ(m_host.finishes, 0);
    m_host.busy = false;
    After(kSecond / 20);
    EXPECT_EQ(m_host.finishes, 1);
    EXPECT_EQ(m_close.GetState(), State::Closed);
    After(kSecond);
    EXPECT_EQ(m_host.finishes, 1) << "finished once";
    EXPECT_EQ(m_host.questions, 0);
}

TEST_F(CloseSequenceTest, AMacroThatNeverStartsDelaysTheCloseOnlyBriefly)
{
    ASSERT_TRUE(m_close.Request());
    // The back end stays idle throughout. One microsecond before the limit nothing happens;
    // exactly on the limit the window goes.
    After(CloseSequence::StartMicros - 1);
    EXPECT_EQ(m_host.finishes, 0);
    After(1);
    EXPECT_EQ(m_host.finishes, 1);
}

TEST_F(CloseSequenceTest, AStuckMacroIsOfferedAStopAndTheCloseEndsWithinTheBound)
{
    // The first question is answered No, the second Yes. After the No another full patience period
    // passes before the test expects the second question.
    m_host.stopAnswers = {false, true};
    ASSERT_TRUE(m_close.Request());
    m_host.busy = true;
    After(CloseSequence::PatienceMicros - 1);
    EXPECT_EQ(m_host.questions, 0);
    After(1);
    EXPECT_EQ(m_host.questions, 1);
    EXPECT_EQ(m_host.stops, 0) << "the operator chose to wait";
    After(CloseSequence::PatienceMicros);
    EXPECT_EQ(m_host.questions, 2);
    EXPECT_EQ(m_host.stops, 1);
    // Even a machine that does not come to rest lets the window go.
    After(CloseSequence::GraceMicros);
    // The back end is still busy here, so the grace period that began with the stop ends the
    // close, without a third question.
    EXPECT_EQ(m_host.finishes, 1);
    EXPECT_EQ(m_host.questions, 2);
}

TEST_F(CloseSequenceTest, WithThePowerOffOptionOnlyThePowerOffButtonCloses)
{
    m_host.powerOffOnly = true;
    EXPECT_FALSE(m_close.Request());
    EXPECT_EQ(m_close.GetState(), State::Open);
    // The button ran the macro; its end closes without running it again.
    m_close.PowerOffStarted();
    // The same request that was refused above is accepted once PowerOffStarted has been noted.
    EXPECT_TRUE(m_close.Request());
    EXPECT_EQ(m_host.macros, 0);
    After(CloseSequence::StartMicros);
    EXPECT_EQ(m_host.finishes, 1);
}

// A termination signal (the desktop logs out) is no operator's close: it
// runs the shutdown macro the button would have run, and closes.
TEST_F(CloseSequenceTest, ATerminationSignalClosesAlsoUnderThePowerOffOption)
{
    // Each round has its own host and sequence but shares the fixture's clock. The second round
    // therefore starts at a later time, and the waiting has to count from the request.
    for (const bool buttonPressed : {false, true}) {
        SCOPED_TRACE(buttonPressed ? "after the power-off button" : "power-off button not pressed");
        RecordingHost host;
        host.powerOffOnly = true;
        CloseSequence close(host, m_clock);
        if (buttonPressed)
            close.PowerOffStarted();
        EXPECT_TRUE(close.Request(CloseSequence::Origin::Signal));
        EXPECT_EQ(host.macros, buttonPressed ? 0 : 1);
        EXPECT_FALSE(close.Request(CloseSequence::Origin::Signal)) << "asked again while closing";
        EXPECT_EQ(host.macros, buttonPressed ? 0 : 1);
        m_clock.AdvanceMicros(CloseSequence::StartMicros);
        close.Tick();
        EXPECT_EQ(host.finishes, 1);
    }
}

} // namespace
