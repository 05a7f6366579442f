/*
 * Steps a SafetyCircuitTest against a simulated two-channel wiring and checks its order of states,
 * its error numbers and the outputs it writes. Each round of Run first works out the inputs from
 * the outputs held in the fake io and then calls Step, so an output switched in one step reaches
 * the inputs in the next. Arm builds on Run and needs a circuit at the beginning of its sequence
 * with start released. The tests change the wiring between runs to play the operator or a fault,
 * and the step counts they use depend on the lengths pinned down in the first test.
 */
#include "realmachine/SafetyCircuitTest.h"

#include "FakeSafetyIo.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using S = SafetyCircuitTest;

// A two-channel circuit: loop 1 closes when its test output is on and the
// operator presses start, loop 2 when its test output is on behind loop 1;
// the emergency-stop input stays on until both loops hold. Each fault knob
// breaks one part of the wiring.
struct Wiring {
    // Acts as a held contact: loop 1 opens again once this goes false, unless it is stuck on.
    bool start = false;
    bool pressed = false; // emergency-stop button
    bool loop1StuckOn = false;
    bool loop2StuckOn = false;
    bool loop2StuckOff = false;
    bool estopStuckOn = false;
    bool cross = false; // loop 2 wired to loop 1

    void Apply(FakeSafetyIo& io) const
    {
        const bool l1 = loop1StuckOn || (io.GetOutputState(S::Loop1Output) && start && !pressed);
        // A crossed loop 2 follows loop 1 without looking at output 2, so it closes too early.
        // Otherwise it needs its own output, a closed loop 1 and a released button.
        bool l2 = cross ? l1 : io.GetOutputState(S::Loop2Output) && l1 && !pressed;
        // Stuck on wins over stuck off when both are set.
        l2 = loop2StuckOn || (l2 && !loop2StuckOff);
        io.inputs[S::Loop1Input] = l1;
        io.inputs[S::Loop2Input] = l2;
        // The input is on in the stopped condition. With loop 1 closed and loop 2 still open it
        // reads on; it drops when both are closed, unless the fault knob holds it.
        io.inputs[S::EstopInput] = estopStuckOn || pressed || !(l1 && l2);
    }
};

class SafetyCircuitTestTest : public ::testing::Test {
protected:
    // Steps n times; returns the states seen after each step.
    std::vector<int> Run(int n, bool redundant = true)
    {
        std::vector<int> seen;
        for (int i = 0; i < n; ++i) {
            wiring.Apply(io);
            circuit->Step(io, redundant);
            seen.push_back(circuit->GetState());
        }
        return seen;
    }
    // The start-up sequence with the operator pressing start once output 1 is on.
    void Arm()
    {
        // Twelve steps are six in each of the first two states. The asserts in this helper end the
        // helper alone, not the test that called it.
        Run(12);
        ASSERT_EQ(circuit->GetState(), S::WaitLoop1);
        wiring.start = true;
        // Arming takes nine steps from the press: one to see loop 1 closed, six up to output 2,
        // then one each for BothClosed and Armed. Twelve leaves three to spare.
        Run(12);
        ASSERT_TRUE(circuit->IsOk());
    }

    FakeSafetyIo io;
    Wiring wiring;
    // Held in an optional so that a test can replace the circuit with a new one and drop a latched
    // error.
    std::optional<SafetyCircuitTest> circuit{std::in_place};
};

} // namespace

TEST_F(SafetyCircuitTestTest, RunsThroughTheStartUpSequenceInOrderAndLocksTheDoorOnLoop1)
{
    std::vector<int> seen = Run(12);
    // Six steps in each of the first two states.
    EXPECT_EQ(seen[4], S::BothOpen);
    // The sixth step is the one that changes state, hence index 5 here and index 11 for the next
    // change.
    EXPECT_EQ(seen[5], S::Output1On);
    EXPECT_EQ(seen[10], S::Output1On);
    EXPECT_EQ(seen[11], S::WaitLoop1);
    const FakeSafetyIo::Write* w = io.LastWrite(S::Loop1Output);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->on);
    EXPECT_TRUE(w->immediate);
    EXPECT_EQ(io.LastWrite(S::UnlockDoorOutput), nullptr);

    // Waits for loop 1 without limit.
    Run(500);
    EXPECT_EQ(circuit->GetState(), S::WaitLoop1);

    wiring.start = true;
    seen = Run(1);
    EXPECT_EQ(seen[0], S::Loop1Closed);
    w = io.LastWrite(S::UnlockDoorOutput);
    ASSERT_NE(w, nullptr);
    // Switching the unlock output off is what locks the door.
    EXPECT_FALSE(w->on);
    EXPECT_TRUE(w->immediate);

    seen = Run(9);
    EXPECT_EQ(seen[4], S::Loop1Closed);
    // One step was spent in the run before, so index 5 is the seventh step after the press. Loop 2
    // closes in the wiring one step later.
    EXPECT_EQ(seen[5], S::Output2On);
    EXPECT_TRUE(io.GetOutputState(S::Loop2Output));
    EXPECT_EQ(seen[6], S::BothClosed);
    EXPECT_EQ(seen[7], S::Armed);
    EXPECT_TRUE(circuit->IsOk());
    EXPECT_EQ(circuit->GetError(), 0);
    EXPECT_TRUE(io.GetOutputState(S::Loop1Output));
}

TEST_F(SafetyCircuitTestTest, EachWiringFaultLatchesItsErrorAndSwitchesTheTestOutputsOff)
{
    struct Case {
        const char* name;
        bool afterArming;
        void (*fault)(Wiring&);
        int error;
    };
    // The rows with a pressed button need an armed circuit: the press should open both loops, and
    // the stuck knob keeps one of them closed.
    const Case cases[] = {
        {"relay stuck on", false, [](Wiring& w) { w.loop1StuckOn = true; }, 1},
        {"start button stuck on", false, [](Wiring& w) { w.start = true; }, 2},
        {"loop 2 stuck off", false, [](Wiring& w) { w.loop2StuckOff = true; }, 3},
        {"loop 1 stays closed when opened", true,
         [](Wiring& w) {
             w.pressed = true;
             w.loop1StuckOn = true;
         },
         4},
        {"loop 2 closed while waiting", false, [](Wiring& w) { w.loop2StuckOn = true; }, 5},
        {"loop 2 stays closed when opened", true,
         [](Wiring& w) {
             w.pressed = true;
             w.loop2StuckOn = true;
         },
         5},
        {"cross connection", false, [](Wiring& w) { w.cross = true; }, 6},
        {"emergency stop stuck on", false, [](Wiring& w) { w.estopStuckOn = true; }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io = FakeSafetyIo();
        wiring = Wiring();
        circuit.emplace();
        if (c.afterArming)
            Arm();
        c.fault(wiring);
        Run(12);
        // Loop 2 stuck off, the cross connection and the stuck emergency stop look healthy while
        // loop 1 is open, so they show up after the operator presses start.
        if (circuit->GetState() == S::WaitLoop1)
            wiring.start = true;
        Run(40);
        EXPECT_EQ(circuit->GetState(), S::Failed);
        EXPECT_EQ(circuit->GetError(), c.error);
        EXPECT_FALSE(circuit->IsOk());
        // A relay stuck on fails before output 1 was ever switched on, yet a last write is
        // expected for both loops. Failing therefore has to write both outputs off even if they
        // are off already.
        EXPECT_FALSE(io.GetOutputState(S::Loop1Output));
        EXPECT_FALSE(io.GetOutputState(S::Loop2Output));
        // The loops open at once, never behind queued motion.
        for (const int loop : {S::Loop1Output, S::Loop2Output})
            EXPECT_TRUE(io.LastWrite(loop)->immediate) << loop;
        // Latched: the outputs stay off whatever the loops do.
        wiring = Wiring();
        // Comparing the number of writes also catches a repeated switching off, which the output
        // state would not show.
        const size_t writes = io.writes.size();
        Run(30);
        EXPECT_EQ(circuit->GetError(), c.error);
        EXPECT_EQ(io.writes.size(), writes);
    }
}

TEST_F(SafetyCircuitTestTest, StuckLoopsFailAtTheFirstStep)
{
    wiring.loop1StuckOn = true;
    wiring.loop2StuckOn = true; // loop 1 is checked first
    Run(1);
    EXPECT_EQ(circuit->GetError(), 1);
}

TEST_F(SafetyCircuitTestTest, EmergencyStopOpensTheArmedCircuitAndTheTestStartsAgain)
{
    Arm();
    wiring.pressed = true;
    std::vector<int> seen = Run(2);
    EXPECT_EQ(seen[0], S::Opening);
    EXPECT_EQ(seen[1], S::BothOpen);
    EXPECT_EQ(circuit->GetError(), 0);
    EXPECT_FALSE(io.GetOutputState(S::Loop1Output));
    EXPECT_FALSE(io.GetOutputState(S::Loop2Output));
    wiring.pressed = false;
    // Start has to be released before arming again; held down, it would close loop 1 as soon as
    // output 1 comes on and give error 2.
    wiring.start = false;
    Arm();
}

TEST_F(SafetyCircuitTestTest, Loop1OpeningBeforeLoop2ClosesIsNoError)
{
    Run(12);
    wiring.start = true;
    // One step to see loop 1 closed and six more bring output 2 on, while the inputs still show
    // loop 2 open.
    Run(7);
    ASSERT_EQ(circuit->GetState(), S::Output2On);
    wiring.loop2StuckOff = true;
    wiring.start = false;
    Run(1);
    EXPECT_EQ(circuit->GetState(), S::Opening);
    EXPECT_EQ(circuit->GetError(), 0);
    Run(1);
    EXPECT_EQ(circuit->GetState(), S::BothOpen);
}

TEST_F(SafetyCircuitTestTest, WithoutARedundantCircuitTheStateFollowsTheEmergencyStopSilently)
{
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);
    const int mask = LogFilter::GetMask();
    LogFilter::SetMask(0xFFF0);
    for (bool pressed : {true, false, true, false}) {
        // The input is set by hand and Step called directly, because Run would overwrite it from
        // the wiring.
        io.inputs[S::EstopInput] = pressed;
        circuit->Step(io, false);
        EXPECT_EQ(circuit->GetState(), pressed ? S::BothOpen : S::Armed);
        EXPECT_EQ(circuit->IsOk(), !pressed);
    }
    // Mask and sink are put back before the checks, and the checks in the loop do not end the
    // test, so a failure there leaves no local sink installed for later tests.
    LogFilter::SetMask(mask);
    LogSink::Install(previous);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(io.writes.empty());

    // A latched fault is left behind when the circuit is configured away.
    circuit.emplace();
    wiring.loop1StuckOn = true;
    Run(1);
    ASSERT_EQ(circuit->GetState(), S::Failed);
    // Loop 1 still reads closed here, since the wiring is not applied again; without the redundant
    // circuit that no longer matters.
    io.inputs[S::EstopInput] = false;
    circuit->Step(io, false);
    EXPECT_TRUE(circuit->IsOk());
}
