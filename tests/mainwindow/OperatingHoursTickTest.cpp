/*
 * Checks the once-a-second tick that feeds operating hours and travel into MachineTimer and shows
 * the times in two text fields. A tick measures the time since the last counted one on a fake
 * clock, reads the machine's busy state, writes the fields whose text changed and takes the
 * travelled distance, which may trigger a lubrication pulse. The tests move the clock by hand and
 * call Tick, so seconds, gaps and early ticks are exact and need no waiting.
 */
#include "mainwindow/OperatingHoursTick.h"
#include "foundation/FakeClock.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A machine that is busy or not, has travelled a set distance since the last
// question and counts its lubrication pulses.
class StatisticsBackEnd final : public BackEnd {
public:
    int GetState() const override { return busy ? static_cast<int>(StateBusy) : 0; }
    double GetSpindleOverride() const override { return 100.0; }
    void SetHomedMask(int) override {}
    AxisVector GetActualPosition() const override { return {}; }
    // Reading empties the sum, so travel is handed over once; travelTaken counts the calls, even
    // those that return 0.
    double TakeTravelDistance() override
    {
        ++travelTaken;
        const double d = travel;
        travel = 0;
        return d;
    }
    void TriggerPulseOutput() override { ++pulses; }

    bool busy = false;
    double travel = 0;
    int travelTaken = 0;
    int pulses = 0;
};

// The operating-hours timer on a private storage file whose calendar is a
// fake clock; each Second() is one tick of the statistics timer.
class OperatingHoursTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("dz_hours_"));
        m_storage.Load(m_folder.Path() + "/storage.txt");
        // The calendar runs on the same fake clock, offset to a fixed start, so dates and tick
        // intervals advance together.
        m_timer = std::make_unique<MachineTimer>(
            m_storage, m_settings, [this] { return 1765000000 + m_clock.NowMicros() / 1000000; },
            m_folder.Path() + "/operating-hours.txt");
        m_tick = std::make_unique<OperatingHoursTick>(
            *m_timer, m_clock,
            OperatingHoursTick::Fields{[this](const std::string& t) { m_user.push_back(t); },
                                       [this](const std::string& t) { m_total.push_back(t); }});
    }
    void Second()
    {
        // The clock must move first: a tick less than half a second after the last counted one is
        // ignored.
        m_clock.AdvanceMicros(1000000);
        m_tick->Tick(m_machine);
    }

    TempFolder m_folder;
    ParaFile m_storage{ParaFile::WholeFile};
    FakeClock m_clock{0};
    GeneralSettings m_settings;
    StatisticsBackEnd m_machine;
    std::unique_ptr<MachineTimer> m_timer;
    std::unique_ptr<OperatingHoursTick> m_tick;
    std::vector<std::string> m_user;
    std::vector<std::string> m_total;
};

TEST_F(OperatingHoursTickTest, BusySecondsCountAndOnlyChangedTextsAreWritten)
{
    Second();
    ASSERT_EQ(m_user, std::vector<std::string>{"000-00:00:00  "}) << "the first tick shows both fields";
    ASSERT_EQ(m_total.size(), 1u);
    for (int s = 0; s < 5; ++s)
        Second();
    EXPECT_EQ(m_user.size(), 1u) << "an idle machine's seconds change no field";
    EXPECT_EQ(m_tick->Writes(), 2);

    m_machine.busy = true;
    for (int s = 0; s < 4; ++s)
        Second();
    // The first busy second has no busy predecessor.
    EXPECT_EQ(m_user,
              (std::vector<std::string>{"000-00:00:00  ", "000-00:00:01  ", "000-00:00:02  ", "000-00:00:03  "}));
    EXPECT_EQ(m_total.back(), "000-00:00:03  ");
    m_machine.busy = false;
    // The change back to idle adds nothing either: a second counts only when the machine is busy
    // at both of its ends.
    Second();
    Second();
    EXPECT_EQ(m_user.size(), 4u);
    // Four texts for each of the two fields.
    EXPECT_EQ(m_tick->Writes(), 8);
}

TEST_F(OperatingHoursTickTest, ResetClearsTheUserTimeAndKeepsTheTotal)
{
    m_machine.busy = true;
    for (int s = 0; s < 11; ++s)
        Second();
    ASSERT_EQ(m_user.back(), "000-00:00:10  ");
    const size_t totals = m_total.size();
    m_tick->ResetUserTime();
    EXPECT_EQ(m_user.back(), "000-00:00:00  ");
    EXPECT_EQ(m_total.size(), totals) << "the total did not change: not written";
    // The reset does not forget that the machine was busy, so the very next tick counts: user time
    // goes from 0 to 1, the total from 10 to 11.
    Second();
    EXPECT_EQ(m_user.back(), "000-00:00:01  ");
    EXPECT_EQ(m_total.back(), "000-00:00:11  ");
}

TEST_F(OperatingHoursTickTest, TravelIsTakenEachSecondAndTriggersTheLubricationPulse)
{
    m_settings.LubeDistM = 0.01; // a pulse after more than 10 mm
    const struct {
        double travel;
        int pulses;
    } seconds[] = {{4, 0}, {4, 0}, {2, 0}, {0.5, 1}, {9.5, 1}, {1, 2}, {0, 2}};
    // The sum runs 4, 8, 10 without a pulse, since 10 is not more than 10; 10.5 triggers the first
    // and clears the sum. Then 9.5 is too little and 10.5 triggers the second. The pulses column
    // is the running count.
    for (const auto& s : seconds) {
        m_machine.travel = s.travel;
        Second();
        EXPECT_EQ(m_machine.travel, 0) << "taken from the machine";
        EXPECT_EQ(m_machine.pulses, s.pulses) << "after " << s.travel;
    }
    EXPECT_EQ(m_timer->GetTravelDistance(), 0) << "the last pulse cleared the sum";
}

TEST_F(OperatingHoursTickTest, ATickArrivingWhileOneRunsTakesNothing)
{
    Second();
    m_machine.busy = true;
    m_machine.travel = 3;
    int nested = 0;
    // A field write that lets the timer fire again (a nested event loop).
    m_tick = std::make_unique<OperatingHoursTick>(*m_timer, m_clock,
                                                  OperatingHoursTick::Fields{[&](const std::string&) {
                                                                                 ++nested;
                                                                                 // The field is written before the travel is taken,
                                                                                 // so the outer tick finds this 7 in place of the 3.
                                                                                 // The nested Tick returns without writing or taking,
                                                                                 // which also keeps this callback from recursing.
                                                                                 m_machine.travel = 7;
                                                                                 m_tick->Tick(m_machine);
                                                                             },
                                                                             {}});
    Second();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(m_machine.travelTaken, 2) << "one per full tick";
    EXPECT_EQ(m_timer->GetTravelDistance(), 7) << "the outer tick took what the machine had then";
    EXPECT_EQ(m_timer->GetRunTime(), 0) << "the first busy second has no busy predecessor; the nested one added none";
}

TEST_F(OperatingHoursTickTest, ATickSoonAfterTheLastCountsNothing)
{
    m_machine.busy = true;
    Second();
    Second();
    ASSERT_EQ(m_timer->GetRunTime(), 1);
    // Half a period since the last counted tick counts; a long gap counts one second.
    const struct {
        int64_t afterMicros;
        bool counts;
        double runTime;
    } ticks[] = {{0, false, 1},      {499999, false, 1}, {1, true, 2},
                 {400000, false, 2}, {100000, true, 3},  {2000000, true, 4}};
    // The time adds up over ignored ticks: 0 and 499999 are too little, one microsecond more makes
    // half a second and counts. 400000 and 100000 do the same again, and the two-second gap still
    // adds only one.
    for (const auto& t : ticks) {
        m_machine.travel = 1;
        m_clock.AdvanceMicros(t.afterMicros);
        const int taken = m_machine.travelTaken;
        m_tick->Tick(m_machine);
        EXPECT_EQ(m_timer->GetRunTime(), t.runTime) << "after " << t.afterMicros;
        // An ignored tick leaves the travel with the machine as well as the run time unchanged.
        EXPECT_EQ(m_machine.travelTaken - taken, t.counts ? 1 : 0) << "after " << t.afterMicros;
    }
}

} // namespace
