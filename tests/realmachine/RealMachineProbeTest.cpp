#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "interpreter/Condition.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int ProbeInput = 15;
constexpr int32_t ProbeCountsPerMm = 1000;

class RealMachineProbeTest : public ::testing::Test {
protected:
    // Probes along X to 50 until the probe input reads `state`, then goes to X 5.
    void ProbeAndReturn(int state)
    {
        Condition until;
        until.AddSignalTerm(0, ProbeInput, state);
        rig.Run([&](FrontEnd& f) {
            f.AddLine(RigPoint(50, 0), 10, false, &until, false);
            m_afterProbe = rig.X();
            f.AddLine(RigPoint(5, 0), 10, false, nullptr, false);
        });
    }

    // The probe touches once X has reached probeAt.
    void SetUp() override
    {
        rig.io.switches = [this](int signal) {
            return signal == ProbeInput && rig.m_module.GetCounts()[0] >= m_probeAt.load();
        };
    }

    AppContext m_context;
    std::atomic<int32_t> m_probeAt{INT32_MAX};
    bool m_configured = (StreamingMachine::Configure(m_context, -1000, 1000, false, false), true);
    Rig rig;
    int32_t m_afterProbe = 0;
};

} // namespace

TEST_F(RealMachineProbeTest, ATouchEndsTheMoveWhereItHappenedAndTheProgramGoesOnFromThere)
{
    m_probeAt = 20 * ProbeCountsPerMm;
    ProbeAndReturn(1);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    // Stopped at the first check after the touch: at most one poll of positions on.
    EXPECT_GE(m_afterProbe, 20 * ProbeCountsPerMm);
    EXPECT_LT(m_afterProbe, 21 * ProbeCountsPerMm);
    EXPECT_EQ(rig.X(), 5 * ProbeCountsPerMm);
    // The probe condition for the move, the standard one right after it and
    // again once the stopped module's queue (and its masks) were cleared.
    EXPECT_EQ(rig.io.Arms(), (std::vector<std::string>{"limits 15 on", "standard", "standard"}));
    EXPECT_TRUE(rig.machine.GetState() & BackEnd::StateEndedOk);
}

TEST_F(RealMachineProbeTest, NeverTouchedEndsAtTheTargetWithTheStandardConditionBack)
{
    ProbeAndReturn(1);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(m_afterProbe, 50 * ProbeCountsPerMm);
    EXPECT_EQ(rig.X(), 5 * ProbeCountsPerMm);
    EXPECT_EQ(rig.io.Arms(), (std::vector<std::string>{"limits 15 on", "standard"}));
}

TEST_F(RealMachineProbeTest, AlreadyTouchingMovesNothingAndIsNoError)
{
    m_probeAt = 0;
    ProbeAndReturn(1);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(m_afterProbe, 0);
    EXPECT_TRUE(rig.io.Arms().empty());
    // Probing until the input goes off, which it is already: stays at X 5.
    m_probeAt = INT32_MAX;
    ProbeAndReturn(0);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(m_afterProbe, 5 * ProbeCountsPerMm);
    EXPECT_TRUE(rig.io.Arms().empty());
}

TEST_F(RealMachineProbeTest, AnotherStopDuringTheProbeIsRaisedWithTheStandardConditionBack)
{
    rig.io.stop = ErrorCode::AlarmInput1;
    rig.io.stopAfterPolls = rig.io.polls.load() + 8;
    ProbeAndReturn(1);
    EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::AlarmInput1));
    EXPECT_LT(rig.X(), 50 * ProbeCountsPerMm);
    EXPECT_EQ(rig.io.Arms(), (std::vector<std::string>{"limits 15 on", "standard", "standard"}));
}
