// The real machine with a network hand-set beside its controller, both played
// by the module emulator: the hand-set's values, LEDs and display through the
// machine, and a hand-wheel jog that follows the hand-set's wheel on the
// emulated controller.

#include "EmulatedMachine.h"

#include "coordinates/Transformation.h"
#include "driver/DoriVozevu.h"
#include "foundation/Matrix3.h"
#include "handwheel/HandsetTestModule.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kStamp = 100000; // 10 ms in the hand-set's 100 ns units

class HandsetNet : public EmulatedMachine {
protected:
    std::vector<std::string> EmulatorOptions() const override { return {"--ext-name", "NetDravel3 Acme"}; }

    void SetUp() override
    {
        EmulatedMachine::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_context.Settings().EditAxisParameters([](AxisParameters& p) {
            p.WheelAccFactor = 100;
            p.WheelFilterTime = 0;
        });
        ConfigureMachine();
        ASSERT_NO_FATAL_FAILURE(Open());
        Machine().SetHandwheelKind(1);
    }

    // Where a test's machine differs, before it opens.
    virtual void ConfigureMachine() {}

    // A sample of the hand-set: wheel count, time of its last change, stamp.
    void Sample(int count, int changed, int stamp, int pot = 0)
    {
        Emulator("values " + std::to_string(count) + " " + std::to_string(changed) + " " + std::to_string(stamp) +
                 " 0 " + std::to_string(pot) + " 0");
    }

    // "outputs", "word" or "display" as the emulated hand-set shows it.
    std::string Shown(const std::string& key)
    {
        const std::string line = m_modules.Handset();
        const size_t at = line.find(key + "=");
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + key.size() + 1;
        return line.substr(start, line.find(' ', start) - start);
    }

    // Polls until pred holds, each poll also after a round trip to the hand-set.
    bool PollHandsetUntil(const std::function<bool()>& pred, int polls = 100)
    {
        return PollUntil(
            [&] {
                m_modules.Sync(m_extHandle());
                return pred();
            },
            polls);
    }

    // Waits until pred holds; the bound only ends a broken run.
    static bool WaitFor(const std::function<bool()>& pred, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield(); // the driver's threads go on
        }
        return true;
    }

    // The controller's axis stays within 2 counts of target for 40 of its
    // ticks (200 ms): the loop has settled rather than passed through.
    bool SettlesAt(int32_t target, int axis = 0)
    {
        long long since = -1;
        return WaitFor([&] {
            const bool near = std::abs(ModuleCounts()[axis] - target) <= 2;
            const long long tick = m_modules.Stat("tick");
            if (!near)
                since = -1;
            else if (since < 0)
                since = tick;
            return since >= 0 && tick - since >= 40;
        });
    }

    // Ten detents of 100 counts, one sample each 10 ms, then the wheel rests
    // while the hand-set's samples go on, so the feed-forward dies away:
    // 10 mm at a step of 0.01.
    void TurnTheWheelTenMillimetres()
    {
        for (int i = 1; i <= 10; ++i) {
            Sample(100 * i, i * kStamp, i * kStamp);
            ASSERT_TRUE(WaitFor([&] { return Machine().GetHandWheelValue(0) == 100 * i; })) << "sample " << i;
        }
        for (int i = 11; i <= 20; ++i) {
            Sample(1000, 10 * kStamp, i * kStamp);
            ASSERT_TRUE(WaitFor([&] { return Machine().GetHandWheelValue(2) == i * kStamp; })) << "sample " << i;
        }
    }

    // Ends the jog and waits until the machine is idle.
    void StopTheJog()
    {
        Machine().StartHandwheelJog(false, 0, 0, 0, false);
        ASSERT_TRUE(WaitFor([this] { return !Machine().IsBusy(); }));
        EXPECT_FALSE(Machine().IsHandwheelJogActive());
    }

    // Jogs channel on the wheel by 10 mm, which the module's motor counts
    // as settled on; the module's counts before and after.
    void WheelTenMillimetres(int channel, int motor, std::array<int32_t, 6>& start, std::array<int32_t, 6>& end)
    {
        Sample(0, 0, 0);
        ASSERT_TRUE(PollHandsetUntil([this] { return Machine().GetHandWheelValue(2) == 0; }));
        start = ModuleCounts();
        Machine().StartHandwheelJog(true, channel, 0.01, 20, false);
        ASSERT_TRUE(Machine().IsHandwheelJogActive());
        ASSERT_NO_FATAL_FAILURE(TurnTheWheelTenMillimetres());
        const int32_t target = start[motor] + static_cast<int32_t>(10 * CountsPerMm);
        EXPECT_TRUE(SettlesAt(target, motor)) << ModuleCounts()[motor] << " for " << target;
        ASSERT_NO_FATAL_FAILURE(StopTheJog());
        end = ModuleCounts();
        EXPECT_NEAR(end[motor], target, 2);
    }

    std::function<uint32_t()> m_extHandle = [this] { return m_map.ModuleAt(1)->m_handle; };
};

// Y driven by two motors, configured axes 1 and 3, the slave's mounted the
// other way round.
class HandsetGantryNet : public HandsetNet {
protected:
    void ConfigureMachine() override
    {
        m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[1].SlaveInverted = true; });
        m_context.Settings().EditAxisMapping([](AxisMapping& m) {
            const int names[AxisMapping::NumSlots] = {1, 2, 3, 2, 0, 0, 0, 0, 0};
            m.Assign(names, 0, *TheAxisParameters());
        });
    }
};

// A second Z head on W (configured axis 3), the Z of tools that name it.
class HandsetAltZNet : public HandsetNet {
protected:
    void ConfigureMachine() override
    {
        m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[8].MaxVelocity = 100; });
        m_context.Settings().EditAxisMapping([](AxisMapping& m) {
            const int names[AxisMapping::NumSlots] = {1, 2, 3, 9, 0, 0, 0, 0, 0};
            m.Assign(names, 0, *TheAxisParameters());
        });
    }
};

// X squared against Y by the axis compensation matrix.
class HandsetMatrixNet : public HandsetNet {
protected:
    void ConfigureMachine() override
    {
        Matrix3 m;
        m.SetEntry(1, 0.002); // symmetric: the same either way round
        m.SetEntry(3, 0.002);
        TheAxisParameters()->GetCompensationNode()->SetMatrix(m);
    }
};

std::string Hex(const uint8_t* bytes, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

TEST_F(HandsetNet, TheMachineServesTheHandSetsValuesLedsAndDisplay)
{
    Sample(5, 11, 22, 44);
    EXPECT_TRUE(PollHandsetUntil([this] { return Machine().GetHandWheelValue(0) == 5; }));
    EXPECT_EQ(Machine().GetHandWheelValue(1), 11);
    EXPECT_EQ(Machine().GetHandWheelValue(2), 22);
    EXPECT_EQ(Machine().GetHandWheelValue(4), 44) << "a potentiometer";

    Machine().SetDisplayWord(32767);
    Machine().SetDisplayText("X:    12.5000 mm");
    uint8_t line[DoriVozevu::kMaxDisplayBytes + 1] = {};
    const int n = DoriVozevu::FormatDisplayLine("X:    12.5000 mm", line);
    EXPECT_TRUE(PollHandsetUntil([&] { return Shown("display") == Hex(line, n); }));
    EXPECT_EQ(Shown("word"), "32767");

    Machine().QueueSetOutput(61, true); // the first axis LED
    EXPECT_TRUE(PollHandsetUntil([&] { return Shown("outputs") == "0002"; })) << Shown("outputs");
    Machine().QueueSetOutput(61, false);
    EXPECT_TRUE(PollHandsetUntil([&] { return Shown("outputs") == "0000"; })) << Shown("outputs");
}

TEST_F(HandsetNet, AWheelTurnOnTheHandSetMovesTheEmulatedAxis)
{
    Sample(0, 0, 0);
    ASSERT_TRUE(PollHandsetUntil([this] { return Machine().GetHandWheelValue(2) == 0; }));
    const std::array<int32_t, 6> start = ModuleCounts();

    Machine().StartHandwheelJog(true, 0, 0.01, 20, false);
    ASSERT_TRUE(Machine().IsHandwheelJogActive());
    ASSERT_NO_FATAL_FAILURE(TurnTheWheelTenMillimetres());
    const int32_t target = start[0] + static_cast<int32_t>(10 * CountsPerMm);
    EXPECT_TRUE(SettlesAt(target)) << ModuleCounts()[0] << " for " << target;

    ASSERT_NO_FATAL_FAILURE(StopTheJog());
    const std::array<int32_t, 6> end = ModuleCounts();
    EXPECT_NEAR(end[0], target, 2);
    EXPECT_EQ(end[1], start[1]) << "only X follows the wheel";
    EXPECT_NEAR(Machine().GetActualPosition()[0], end[0] / CountsPerMm, 0.01);
}

// Both motors of a gantry follow the wheel, each through its own channel
// and direction: the gantry stays square.
TEST_F(HandsetGantryNet, AWheelTurnMovesMasterAndSlaveAlike)
{
    std::array<int32_t, 6> start{}, end{};
    ASSERT_NO_FATAL_FAILURE(WheelTenMillimetres(1, 1, start, end));
    EXPECT_EQ(end[3] - start[3], -(end[1] - start[1])) << "the slave, mounted the other way, ran alongside";
    EXPECT_EQ(end[0], start[0]) << "X stays";
    EXPECT_NEAR(Machine().GetActualPosition()[1], 10.0, 0.01);
}

// With a tool whose Z is the W head, Z on the wheel moves that head, as a
// program's Z does, and the head stops where the wheel says.
TEST_F(HandsetAltZNet, AWheelTurnOnZMovesTheHeadOfTheActiveTool)
{
    ASSERT_EQ(TheAxisMapping()->GetChannelOfAxis(3), TheAxisMapping()->GetChannelOfLetter('W'));
    m_state.SetToolOffset(XyzVector(), 3); // the tool's Z is W
    m_state.EnableToolOffset(true);
    std::array<int32_t, 6> start{}, end{};
    ASSERT_NO_FATAL_FAILURE(WheelTenMillimetres(2, 3, start, end));
    EXPECT_EQ(end[2], start[2]) << "the machine's own Z head stays";
    EXPECT_NEAR(Machine().GetActualPosition()[2], 10.0, 0.01);
}

// The wheel's X reaches the drives through the compensation matrix, as a
// program's X does: Y's motor follows by 0.002 of X and Y stays at 0.
TEST_F(HandsetMatrixNet, AWheelTurnIsSquaredByTheCompensationMatrix)
{
    std::array<int32_t, 6> start{}, end{};
    ASSERT_NO_FATAL_FAILURE(WheelTenMillimetres(0, 0, start, end));
    EXPECT_NEAR(end[1] - start[1], 20, 2) << "0.002 of 10 mm at 1000 counts a millimetre, as X settled";
    // Y's motor holds whole counts wherever the loops settled: Y stays at 0
    // within the counts allowed above.
    EXPECT_NEAR(Machine().GetActualPosition()[1], 0.0, (2.0 + 1e-3) / CountsPerMm);
}

} // namespace

// The hand-set test dialogs' reading is the module's answer of now: a hand-set
// that fell silent gives none, not the values it sent last.
TEST_F(HandsetNet, AHandSetThatFellSilentGivesTheTestDialogsNoReading)
{
    Sample(5, 11, 22, 44);
    const HandsetTestModule module = HandsetTestModule::FromDriver(*m_modules.driver, m_extHandle());
    const HandsetTestModule::Reading live = module.read();
    ASSERT_TRUE(live.inputs.has_value());
    ASSERT_TRUE(live.values.has_value());
    EXPECT_EQ((*live.values)[0], 5);
    Emulator("silent 1");
    const HandsetTestModule::Reading silent = module.read();
    EXPECT_FALSE(silent.inputs.has_value());
    EXPECT_FALSE(silent.values.has_value()) << "the wheel count it sent last: " << (*silent.values)[0];
}
