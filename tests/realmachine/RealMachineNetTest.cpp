// Programs run by the real-machine back-end on the module emulator (a motion
// controller and an I/O extension) across a veth pair between two network
// namespaces, with the module I/O as the machine's I/O.

#include "EmulatedMachine.h"

#include "coordinates/Transformation.h"
#include "driver/CorvaneModule.h"
#include "driver/IoExtModule.h"
#include "foundation/Matrix3.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineStateBit.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using RealMachineNet = EmulatedMachine;
using emulated::Point;
using emulated::SegmentDistance;
constexpr double CountsPerMm = StreamingMachine::CountsPerMm;

} // namespace

TEST_F(RealMachineNet, AProgramRunsToItsEndOnTheProgrammedPath)
{
    Open();
    Run("%\nG90 G61 G1 X20 F3000\nG1 Y20\nG1 X0\nG1 X5 Y5\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_TRUE(Machine().GetState() & BackEnd::StateEndedOk);
    const std::array<int32_t, 6> end = {5000, 5000, 0, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), end) << "the module ends on the programmed end";
    const std::vector<std::string> velocities = Executed(m_modules.controllerMac, 4);
    EXPECT_TRUE(std::any_of(velocities.begin(), velocities.end(), [](const std::string& v) { return v != "0000"; }))
        << "the module knew it was moving";
    EXPECT_EQ(m_modules.Stat("underruns"), 0) << "the queue never ran dry while moving";
    const AxisVector at = Machine().GetActualPosition();
    EXPECT_NEAR(at[0], 5.0, 1e-9);
    EXPECT_NEAR(at[1], 5.0, 1e-9);

    const std::vector<Point> path = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}};
    const std::vector<Point> sent = ExecutedXY();
    ASSERT_GT(sent.size(), 100u) << "about 0.25 mm a tick over 85 mm";
    double worst = 0.0;
    for (const Point& p : sent) {
        double d = 1e9;
        for (size_t i = 1; i < path.size(); ++i)
            d = std::min(d, SegmentDistance(p, path[i - 1], path[i]));
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1.0 / CountsPerMm) << "every target within a count of the G61 path";
    EXPECT_NEAR(sent.back().x, 5.0, 1e-9);
    EXPECT_NEAR(sent.back().y, 5.0, 1e-9);
}

// The module counts four edges a step: a move's counts are four times the
// axis's steps, against the drive's direction when it is inverted.
TEST_F(RealMachineNet, AMoveCountsFourEdgesOfEveryStepOfItsAxis)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.Axis[0].Resolution = 200;
        p.Axis[1].Resolution = 320;
        p.Axis[1].DirInverted = true;
    });
    Open();
    Run("%\nG90 G61 G1 X10 Y5 F3000\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    const AxisParameters& axes = *TheAxisParameters();
    const struct {
        int axis;
        double mm;
        int32_t counts;
    } cases[] = {{0, 10, 8000}, {1, 5, -6400}};
    for (const auto& c : cases) {
        const double perMm = 4 * axes.Axis[c.axis].Resolution * (axes.Axis[c.axis].DirInverted ? -1 : 1);
        EXPECT_EQ(perMm * c.mm, c.counts) << "axis " << c.axis << " as configured";
        EXPECT_EQ(ModuleCounts()[c.axis], c.counts) << "axis " << c.axis;
        EXPECT_NEAR(Machine().GetActualPosition()[c.axis], c.mm, 1e-9) << "read back, axis " << c.axis;
    }
}

// The axis compensation matrix, as its dialog stores it into the live
// parameters, squares the drives: the module's counts follow the corrected
// geometry while the read-out keeps the programmed position.
TEST_F(RealMachineNet, TheCompensationMatrixCorrectsTheDrivesButNotTheReadOut)
{
    Transformation* node = TheAxisParameters()->GetCompensationNode();
    ASSERT_NE(node, nullptr);
    Matrix3 m;
    m.SetEntry(0, 1.005);
    m.SetEntry(1, 0.002); // symmetric: the same either way round
    m.SetEntry(3, 0.002);
    node->SetMatrix(m);
    Open();
    Run("%\nG90 G61 G1 X10 F3000\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    const std::array<int32_t, 6> end = {10050, 20, 0, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), end) << "X stretched by 0.5 %, Y squared by 0.002 of X";
    const AxisVector at = Machine().GetActualPosition();
    EXPECT_NEAR(at[0], 10.0, 1e-6);
    EXPECT_NEAR(at[1], 0.0, 1e-6);
}

// A home position loaded under the matrix is where the drives stand for it:
// the read-out shows it and the next move starts from there without a jump.
TEST_F(RealMachineNet, AHomePositionIsLoadedThroughTheCompensationMatrix)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (int c = 0; c < 3; ++c)
            p.Axis[c].HomeSwitchMode = 0; // no switch: the home position is set
        p.Axis[0].HomePosition = 100;
    });
    Matrix3 m;
    m.SetEntry(0, 1.005);
    TheAxisParameters()->GetCompensationNode()->SetMatrix(m);
    Open();
    Machine().Home(1);
    WaitForEnd();
    EXPECT_EQ(ModuleCounts()[0], 100500);
    EXPECT_NEAR(Machine().GetActualPosition()[0], 100.0, 1e-6);

    Run("%\nG90 G61 G1 X101 F600\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(ModuleCounts()[0], 101505);
    const std::vector<emulated::Target> targets = Targets();
    ASSERT_FALSE(targets.empty());
    int32_t before = 100500, jump = 0;
    for (const emulated::Target& t : targets) {
        if (t.counts[0] < 50000)
            continue; // before the counter was loaded
        jump = std::max(jump, std::abs(t.counts[0] - before));
        before = t.counts[0];
    }
    EXPECT_LE(jump, 200) << "a tick or two of travel, not the half millimetre the matrix adds at X100";
}

TEST_F(RealMachineNet, ALimitSwitchHaltsTheRunAndItsTextNamesTheSwitch)
{
    ASSERT_TRUE(m_map.AssignInputPin(20, 22, false, "")); // limit- of X
    Open();
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    RunAlongXPast(5.0);
    Emulator("input 0 " + std::to_string(controller->InputBitOfPin(22)) + " 1");
    const int32_t halted = ExpectHaltedMidMove(ErrorCode::EmergencyStop)[0];
    const std::string text = "limit or home switch triggered: limit- axis X";
    EXPECT_EQ(m_runner.GetMessageText().substr(0, text.size()), text) << "followed by where the run was";
    Machine().PollIo();
    EXPECT_EQ(ModuleCounts()[0], halted) << "and it stays there";
    EXPECT_NEAR(Machine().GetActualPosition()[0], halted / CountsPerMm, 1e-9);
}

TEST_F(RealMachineNet, AnInputDrivesAnOutputThroughALogicLineWithinTwoPolls)
{
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(extension, nullptr);
    const int inPin = extension->NextFreeInputPin(0);
    const int outPin = extension->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignInputPin(150, 40 + inPin, false, "button"));
    ASSERT_TRUE(m_map.AssignOutputPin(160, 40 + outPin, "lamp"));
    m_logic.ReadFromText("AND,#O160,#I150\nAND,#N7,#I150");
    Open();
    Machine().PollIo();
    EXPECT_FALSE(m_connection->PublishedSignals().GetOutputState(160));
    const std::function<bool(int)> nets = m_connection->NetReader();
    EXPECT_FALSE(nets(7));

    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Emulator("input 1 " + std::to_string(extension->InputBitOfPin(inPin)) + (on ? " 1" : " 0"));
        ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle)); // the module has reported the input
        Machine().PollIo();
        Machine().PollIo();
        ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle));
        const std::vector<std::string> outputs = Executed(m_modules.extMac, 17);
        ASSERT_FALSE(outputs.empty());
        char expected[5];
        std::snprintf(expected, sizeof expected, "%02x%02x", extension->OutputBitOfPin(outPin), on ? 1 : 0);
        EXPECT_EQ(outputs.back(), expected);
        EXPECT_EQ(m_connection->PublishedSignals().GetOutputState(160), on);
        EXPECT_EQ(m_connection->PublishedSignals().GetInput(150), on);
        EXPECT_EQ(Machine().GetInput(150), on) << "what the machine's program conditions read";
        EXPECT_EQ(Machine().GetOutputState(160), on);
        EXPECT_EQ(nets(7), on) << "the net a program condition reads";
    }
}

TEST_F(RealMachineNet, MappingEditsWhileTheWorkerPollsTakeEffectOnTheNextPoll)
{
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(extension, nullptr);
    const int inPin = extension->NextFreeInputPin(0);
    const int outPin = extension->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignOutputPin(160, 40 + outPin, "lamp"));
    m_logic.ReadFromText("AND,#O160,#I150");
    Open();
    ASSERT_NO_FATAL_FAILURE(Emulator("input 1 " + std::to_string(extension->InputBitOfPin(inPin)) + " 1"));
    ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle));

    // Idle polls on the worker while the GUI side edits and publishes; the
    // input ends unassigned, so the output stays off whatever poll saw what.
    ReadersAtWork poller(1, [&](int) { Machine().PollIo(); });
    for (int i = 0; i < 40; ++i) {
        poller.AwaitEachRead();
        if (i % 2 == 0)
            m_map.AssignInputPin(150, 40 + inPin, false, "button");
        else
            m_map.RemoveInput(150);
        m_map.Publish();
    }
    poller.Stop();
    Machine().PollIo();
    Machine().PollIo();
    EXPECT_FALSE(m_connection->PublishedSignals().GetInput(150));
    EXPECT_FALSE(m_connection->PublishedSignals().GetOutputState(160)) << "the last mapping rules";

    ASSERT_TRUE(m_map.AssignInputPin(150, 40 + inPin, false, "button"));
    m_map.Publish();
    Machine().PollIo();
    Machine().PollIo();
    EXPECT_TRUE(m_connection->PublishedSignals().GetOutputState(160)) << "the new pin on the next polls";
}

TEST_F(RealMachineNet, AStopMidRunClearsTheModuleQueueAndReportsWhereItHalted)
{
    Open();
    RunAlongXPast(5.0);
    Machine().Stop();
    const std::array<int32_t, 6> counts = ExpectHaltedMidMove(ErrorCode::UserBreak);
    Machine().PollIo();
    EXPECT_EQ(Machine().GetBufferLevel(), 0) << "nothing left queued";
    EXPECT_EQ(ModuleCounts(), counts) << "and it stays there";
    EXPECT_NEAR(Machine().GetActualPosition()[0], counts[0] / CountsPerMm, 1e-9)
        << "the position shown is the module's";
}

namespace {

// A plasma cutter whose controller has torch-height control.
class RealMachineNetPlasma : public EmulatedMachine {
protected:
    std::vector<std::string> EmulatorOptions() const override { return {"--name", "Corvane+THC Acme"}; }
};

} // namespace

// A run that ends with the torch-height control still on (no M47, or a stop
// mid-cut) leaves it off for the next run, whose M46 switches it on again.
TEST_F(RealMachineNetPlasma, TheNextRunsM46SwitchesTorchHeightControlOnAfterARunLeftItOn)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::PlasmaCutter;
        g.ThcDivider = 50;
    });
    Open();
    m_state.SetModeBit(MsbArcOk, true); // the arc burns
    Run("%\nG90 G1 X2 F1200\nM46 V120\nG1 X5 F600\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_FALSE(Machine().Thc().IsActive()) << "control ends with its run";
    constexpr int ThcRecord = 20;
    const std::vector<std::string> first = Executed(m_modules.controllerMac, ThcRecord);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().substr(6, 2), "00") << "and the controller is told so";
    Run("%\nG90 G1 X7 F1200\nM46 V120\nG1 X9 F600\nM47\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    int switchedOn = 0;
    for (const std::string& data : Executed(m_modules.controllerMac, ThcRecord))
        switchedOn += data.size() >= 8 && data.substr(6, 2) == "03";
    EXPECT_EQ(switchedOn, 2) << "one set-up with control on per run";
}

// G4 ... UNTIL ends the dwell when its condition holds, read from the module's
// inputs; a condition that does not hold lets the dwell run its full time.
TEST_F(RealMachineNet, ADwellWithUntilEndsWhenItsConditionHolds)
{
    const int bit = WireInput(5, 22);
    Open();
    Emulator("input 0 " + std::to_string(bit) + " 1");
    ASSERT_TRUE(PollUntil([&] { return Machine().GetInput(5); }, 50)) << "the input reaches the machine";
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {{"#I5=1", true}, {"#I6=0", true}, {"#I5=0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const int64_t before = m_clock.NowMicros();
        Run(std::string("%\nG4 P20 UNTIL ") + c.condition + "\nM30\n");
        WaitForEnd();
        ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        const int64_t dwelt = m_clock.NowMicros() - before;
        if (c.holds)
            EXPECT_LT(dwelt, 2'000'000) << "the condition holds from the start";
        else
            EXPECT_GE(dwelt, 20'000'000) << "the dwell runs its time";
    }
}
