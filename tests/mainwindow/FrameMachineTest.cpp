/*
 * Checks how FrameMachine owns a machine and publishes it to the rest of the program. Tests attach
 * a simulation with UseSimulation, optionally set a runner, start it, and end with Shutdown or a
 * second UseSimulation that replaces the first. Along the way they look at the three ways to reach
 * the machine: the published Active pointer, the signal reader and the leasing handle. The
 * threaded cases pin down the order of stopping: unpublish first, let the run and any lease end,
 * then let the machine go.
 */
#include "mainwindow/FrameMachine.h"

#include "app/AppContext.h"
#include "interpreter/MachineState.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "motion/SignalStates.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// A signal table filled by the test. A number without an entry gives a null pointer, which is how
// an unmapped signal is told apart from one that is off.
class MappedSignals final : public SignalStates {
public:
    const bool* GetInput(int signal) const override
    {
        auto it = inputs.find(signal);
        return it == inputs.end() ? nullptr : &it->second;
    }
    bool* GetOutput(int signal) override
    {
        auto it = outputs.find(signal);
        // The pointer leads into the map itself, so a write through it shows in outputs. Elements
        // of a std::map stay in place when others are added.
        return it == outputs.end() ? nullptr : &it->second;
    }
    std::map<int, bool> inputs;
    std::map<int, bool> outputs;
};

class FrameMachineTest : public ::testing::Test {
protected:
    AppContext m_context;
    SteppingClock m_clock;
    MachineState m_state{"FrameMachineTest"};
    // Declared last and so destroyed first, while the clock and the state it was given still
    // exist.
    FrameMachine m_machine;
};

TEST_F(FrameMachineTest, WithoutAMachineNothingIsPublishedAndEverySignalReadsOff)
{
    EXPECT_FALSE(m_machine.IsAttached());
    EXPECT_EQ(m_machine.Active(), nullptr);
    EXPECT_EQ(m_machine.Sim(), nullptr);
    EXPECT_EQ(m_machine.Real(), nullptr);
    EXPECT_FALSE(m_machine.Start());
    for (bool demo : {false, true})
        EXPECT_EQ(m_machine.Status(demo), 0);
    EXPECT_FALSE(m_machine.Signals().GetInput(3));
    EXPECT_FALSE(m_machine.Signals().GetOutputState(3));
    // Shutting down with nothing attached is allowed and changes nothing.
    m_machine.Shutdown();
    EXPECT_FALSE(m_machine.IsAttached());
}

TEST_F(FrameMachineTest, SimulationIsBackEndAndChainHeadOnTheGivenStateWithDemoStatus)
{
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    ASSERT_TRUE(m_machine.IsAttached());
    ASSERT_NE(m_machine.Sim(), nullptr);
    EXPECT_FALSE(m_machine.IsReal());
    // The casts turn the simulation into the same base type before the addresses are compared,
    // since its two base parts need not share one address.
    EXPECT_EQ(&m_machine.Back(), static_cast<BackEnd*>(m_machine.Sim()));
    EXPECT_EQ(&m_machine.Head(), static_cast<FrontEnd*>(m_machine.Sim()));
    EXPECT_EQ(m_machine.Active(), &m_machine.Back());
    EXPECT_EQ(&m_machine.State(), &m_state);
    // A simulation reports -1 when asked for the demo status and 0 otherwise.
    EXPECT_EQ(m_machine.Status(true), -1);
    EXPECT_EQ(m_machine.Status(false), 0);
}

TEST_F(FrameMachineTest, SignalsReadAndSwitchThroughTheSimulation)
{
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    MappedSignals mapped;
    mapped.inputs = {{7, true}, {8, false}};
    mapped.outputs = {{24, false}};
    m_machine.Sim()->SetSignals(&mapped);
    const BackEndSignals& signals = m_machine.Signals();
    EXPECT_TRUE(signals.GetInput(7));
    EXPECT_FALSE(signals.GetInput(8));
    EXPECT_FALSE(signals.GetInput(9)); // not mapped
    // Signals() hands out a const reference, so switching an output needs the cast. The write must
    // arrive in the test's own table and be readable through the same reader.
    const_cast<BackEndSignals&>(signals).SetOutputUnbuffered(24, true);
    EXPECT_TRUE(mapped.outputs[24]);
    EXPECT_TRUE(signals.GetOutputState(24));
    m_machine.Shutdown();
    // The reader outlives the machine and reads off once it has gone.
    EXPECT_FALSE(signals.GetInput(7));
    EXPECT_FALSE(signals.GetOutputState(24));
}

TEST_F(FrameMachineTest, ASimulationSwitchesTheOutputsOfTheBoundMappingAlsoWhenMadeAgain)
{
    IoMapping mapping;
    ASSERT_TRUE(mapping.AssignOutput(120, IoPin::NetPin(20), "Lamp"));
    ASSERT_TRUE(mapping.AssignInput(150, IoPin::NetPin(21), false, "Door"));
    mapping.Publish();
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    m_machine.BindSignalMapping(&mapping);
    // The second pass runs on the simulation made at the end of the first, without binding again,
    // so it proves that the mapping is carried over.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto& signals = const_cast<BackEndSignals&>(m_machine.Signals());
        signals.SetOutputUnbuffered(120, true);
        // Output 121 was never assigned a pin: switching it has no effect, in contrast to 120.
        signals.SetOutputUnbuffered(121, true);
        EXPECT_TRUE(signals.GetOutputState(120));
        EXPECT_FALSE(signals.GetOutputState(121)) << "no pin, no state";
        EXPECT_FALSE(signals.GetInput(150));
        // The demo machine made again (after a lost connection) keeps the mapping.
        m_machine.UseSimulation(m_clock, m_state, nullptr);
    }
    // Unbound before the local mapping goes out of scope; from here on output 120 reads off
    // although it was switched on.
    m_machine.BindSignalMapping(nullptr);
    EXPECT_FALSE(m_machine.Signals().GetOutputState(120));
}

TEST_F(FrameMachineTest, TheRunnerRunsOnTheHeadWithTheMachinesState)
{
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    ScriptRunner runner;
    // Written by the script on the machine's worker and read by the test thread, hence atomic.
    std::atomic<FrontEnd*> stage{nullptr};
    runner.script = [&](FrontEnd& s) { stage = &s; };
    m_machine.SetRunner(&runner);
    ASSERT_TRUE(m_machine.Start());
    m_machine.Back().RunProgram();
    runner.AwaitFinished();
    EXPECT_EQ(runner.runs.load(), 1);
    EXPECT_EQ(stage.load(), &m_machine.Head());
    // The worker is joined before the runner it calls goes.
    m_machine.Shutdown();
}

TEST_F(FrameMachineTest, ShutdownUnpublishesTheBackEndBeforeItsWorkerStops)
{
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    ScriptRunner runner;
    Gate gate;
    // Starts as true, so the final check can only pass if the script ran and found nothing
    // published.
    std::atomic<bool> publishedDuringStop{true};
    runner.script = [&](FrontEnd&) {
        gate.Hold();
        publishedDuringStop = m_machine.Active() != nullptr;
    };
    m_machine.SetRunner(&runner);
    ASSERT_TRUE(m_machine.Start());
    m_machine.Back().RunProgram();
    // Shutdown may begin only once the script sits in the gate; otherwise there might be no run in
    // progress to observe.
    gate.AwaitHeld();
    std::thread stopper([&] { m_machine.Shutdown(); });
    // Active() turns null while the worker is still held, which shows that unpublishing does not
    // wait for the run. Only then is the gate released, since Shutdown cannot finish before the
    // script returns.
    while (m_machine.Active() != nullptr)
        std::this_thread::yield();
    gate.Release();
    stopper.join();
    // The run in progress finished on a live machine that was no longer published.
    EXPECT_EQ(runner.runs.load(), 1);
    EXPECT_FALSE(publishedDuringStop.load());
    EXPECT_FALSE(m_machine.IsAttached());
    EXPECT_EQ(m_machine.Sim(), nullptr);
}

TEST_F(FrameMachineTest, AnotherSimulationReplacesTheFirstAfterStoppingIt)
{
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    ASSERT_TRUE(m_machine.Start());
    MachineState other{"Other"};
    m_machine.UseSimulation(m_clock, other, nullptr);
    ASSERT_NE(m_machine.Sim(), nullptr);
    // The replacement is attached but not started, even though the first simulation was running;
    // it needs its own Start.
    EXPECT_FALSE(m_machine.Sim()->IsRunning());
    EXPECT_EQ(&m_machine.State(), &other);
    EXPECT_TRUE(m_machine.Start());
}

TEST_F(FrameMachineTest, TheHandwheelKindReachesTheMachineAndOneAttachedLater)
{
    // Set before any machine: the first one gets it.
    m_machine.SetHandwheelKind(BackEnd::UsbHandwheel);
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    EXPECT_EQ(m_machine.Back().GetHandwheelKind(), BackEnd::UsbHandwheel);
    m_machine.SetHandwheelKind(BackEnd::NetworkHandset);
    EXPECT_EQ(m_machine.Back().GetHandwheelKind(), BackEnd::NetworkHandset);
    // A switch keeps it.
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    EXPECT_EQ(m_machine.Back().GetHandwheelKind(), BackEnd::NetworkHandset);
    EXPECT_EQ(m_machine.HandwheelKind(), BackEnd::NetworkHandset);
}

TEST_F(FrameMachineTest, TheHandleLeasesTheAttachedMachineAndASwitchWaitsForTheLease)
{
    // Without a machine the handle gives an empty lease, which tests as false.
    EXPECT_FALSE(m_machine.Handle().Acquire());
    m_machine.UseSimulation(m_clock, m_state, nullptr);
    auto lease = m_machine.Handle().Acquire();
    ASSERT_EQ(lease.Get(), m_machine.Active());
    Simulation* first = m_machine.Sim();
    std::atomic<bool> switched{false};
    // The switch runs on its own thread because it blocks until the lease is returned; on this
    // thread it would wait for itself.
    std::thread switcher([&] {
        m_machine.UseSimulation(m_clock, m_state, nullptr);
        switched = true;
    });
    // Gives the switcher ample chance to get through wrongly. The loop is bounded because in the
    // correct case the flag stays false.
    for (int i = 0; i < 20000 && !switched; ++i)
        std::this_thread::yield();
    // The first simulation lives on while its lease is held.
    EXPECT_FALSE(switched.load());
    EXPECT_FALSE(lease->IsBusy());
    EXPECT_EQ(lease.Get(), static_cast<BackEnd*>(first));
    // Assigning an empty lease returns the machine. It has to happen before the join, or the
    // switcher would never finish.
    lease = {};
    switcher.join();
    // This lease is a temporary that ends with the statement, so the Shutdown that follows has
    // nothing to wait for.
    EXPECT_EQ(m_machine.Handle().Acquire().Get(), static_cast<BackEnd*>(m_machine.Sim()));
    m_machine.Shutdown();
    EXPECT_FALSE(m_machine.Handle().Acquire());
}

} // namespace
