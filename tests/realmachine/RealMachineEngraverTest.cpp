#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "interpreter/StateCmd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t EngraverPerMm = static_cast<int32_t>(StreamingMachine::CountsPerMm);
// Feed 50 runs at 75 mm/s: 0.375 mm a tick.
constexpr double TickMm = 0.375;

// A laser engraver: S 1000..21000 on duty 10..90 %.
class RealMachineEngraverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        m_context.Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.MachineType = MachineKinds::LaserEngraver;
            g.MinS = 1000;
            g.MaxS = 21000;
            g.MinPwmDuty = 10;
            g.MaxPwmDuty = 90;
            g.DefaultRPM = 10000;
        });
    }
    // The PWM records the controller executed.
    static std::vector<FakeMotionModule::Executed> Pwm(FakeMotionModule& module)
    {
        std::vector<FakeMotionModule::Executed> seen;
        for (const FakeMotionModule::Executed& e : module.GetExecuted())
            if (e.record.rfind("Pwm", 0) == 0)
                seen.push_back(e);
        return seen;
    }
    static bool Stopped(FakeMotionModule& module, int32_t x)
    {
        for (const auto& s : module.GetSent())
            if (s.counts[0] == x)
                return true;
        return false;
    }

    FakeClock m_appClock;
    AppContext m_context{m_appClock};
};

} // namespace

// S words between two cuts do not stop the laser's path: their average goes
// out on the fly just before the first position past where they were
// programmed, with the part of that tick at which the point is passed.
TEST_F(RealMachineEngraverTest, SWordsBetweenCutsGoOutOnTheFlyAtTheirPoint)
{
    struct Case {
        const char* name;
        std::vector<double> words;
        const char* duty; // of the average
    };
    const Case cases[] = {
        {"one word", {6000}, "30"},
        {"three words: their average", {6000, 8000, 10000}, "38"},
        {"the speed in force first: not counted", {11000, 3000}, "18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Run([&](FrontEnd& f) {
            f.AddCmd(S(11000));
            f.AddCmd(StateCmd('M', 3));
            LineTo(f, 5);
            for (const double w : c.words)
                f.AddCmd(S(w));
            LineTo(f, 10);
            LineTo(f, 15);
        });
        ASSERT_EQ(rig.runner.errorCode.load(), 0);
        const auto pwm = Pwm(rig.m_module);
        ASSERT_EQ(pwm.size(), 2u);
        EXPECT_EQ(pwm[0].record, "Pwm 50 0") << "M3 at rest";
        const std::string prefix = std::string("Pwm ") + c.duty + " fly ";
        ASSERT_EQ(pwm[1].record.rfind(prefix, 0), 0u) << pwm[1].record;
        // After the last position before 5 mm, timed to where 5 mm is passed.
        const int32_t before = pwm[1].counts[0];
        EXPECT_LT(before, 5 * EngraverPerMm);
        EXPECT_GT(before, 5 * EngraverPerMm - TickMm * EngraverPerMm);
        const double fraction = std::atof(pwm[1].record.c_str() + prefix.size());
        EXPECT_NEAR(fraction, (5.0 - before / double(EngraverPerMm)) / TickMm, 1e-3);
        EXPECT_FALSE(Stopped(rig.m_module, 5 * EngraverPerMm)) << "the path runs through";
        EXPECT_EQ(rig.m_module.GetUnderruns(), 0);
    }
}

TEST_F(RealMachineEngraverTest, AWordEqualToTheSpeedInForceChangesNothing)
{
    Rig rig;
    rig.Run([](FrontEnd& f) {
        f.AddCmd(S(11000));
        f.AddCmd(StateCmd('M', 3));
        LineTo(f, 5);
        f.AddCmd(S(11000));
        LineTo(f, 10);
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    const auto pwm = Pwm(rig.m_module);
    ASSERT_EQ(pwm.size(), 1u);
    EXPECT_EQ(pwm[0].record, "Pwm 50 0");
}

// A motion that starts from rest (a rapid, or the program's first cut) takes
// the words counted before it at rest, where they were programmed.
TEST_F(RealMachineEngraverTest, WordsBeforeAMotionFromRestApplyAtRest)
{
    Rig rig;
    rig.Run([](FrontEnd& f) {
        f.AddCmd(StateCmd('M', 3));
        LineTo(f, 5);
        f.AddCmd(S(6000));
        f.AddLine(RigPoint(20, 0), -1, true, nullptr, false);
        f.AddCmd(S(16000));
        LineTo(f, 25);
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    const auto pwm = Pwm(rig.m_module);
    ASSERT_EQ(pwm.size(), 3u);
    EXPECT_EQ(pwm[1].record, "Pwm 30 0");
    EXPECT_EQ(pwm[1].counts[0], 5 * EngraverPerMm);
    EXPECT_EQ(pwm[2].record, "Pwm 70 0");
    EXPECT_EQ(pwm[2].counts[0], 20 * EngraverPerMm);
}
