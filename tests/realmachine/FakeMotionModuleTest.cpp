/*
 * Checks the fake motion controller on a clock that the test moves by hand, so what has been
 * executed depends only on the ticks asked for. Each test gets a fresh module with room for eight
 * positions, queues some, advances the clock and reads back the level, counts, reference or
 * counters. Positions sent stay queued until Ticks lets time pass.
 */
#include "realmachine/FakeMotionModule.h"

#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

namespace {

class FakeModule : public ::testing::Test {
protected:
    void Send(int32_t x, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            const int32_t counts[4] = {x, 0, 0, 0};
            ASSERT_TRUE(m_module.SetPosition(counts, 4, nullptr, nullptr));
        }
    }
    void Ticks(int n) { m_clock.AdvanceMicros(n * FakeMotionModule::TickMicros); }

    FakeClock m_clock{0};
    // Declared after the clock it refers to, so that the clock is built first and destroyed last.
    // Starting at 0xFFFE makes the third position the one whose reference wraps.
    FakeMotionModule m_module{m_clock, 8, 0xFFFE};
};

TEST_F(FakeModule, ExecutesOnePositionPerTickAndReportsTheReference)
{
    uint16_t ref = 0;
    int level = -1;
    const int32_t counts[4] = {10, 20, 30, 40};
    ASSERT_TRUE(m_module.SetPosition(counts, 4, &ref, &level));
    EXPECT_EQ(ref, 0xFFFE);
    EXPECT_EQ(level, 0); // the level before the command
    Send(11, 2);
    EXPECT_EQ(m_module.GetLevel(), 3);
    EXPECT_EQ(m_module.GetSent().back().reference, 0x0000); // wraps at 16 bits

    Ticks(2);
    int32_t got[4] = {};
    ASSERT_TRUE(m_module.GetPosition(got, 4, &ref));
    EXPECT_EQ(ref, 0xFFFF);
    EXPECT_EQ(got[0], 11);
    EXPECT_EQ(m_module.GetLevel(), 1);
}

TEST_F(FakeModule, OverrideSetsTheRateAndZeroHolds)
{
    Send(1, 8);
    ASSERT_TRUE(m_module.SetFeedOverride(50));
    // Four ticks at 50 % execute 4 × 0.5 = 2 of the eight positions.
    Ticks(4);
    EXPECT_EQ(m_module.GetLevel(), 6);
    ASSERT_TRUE(m_module.SetFeedOverride(0));
    Ticks(10);
    EXPECT_EQ(m_module.GetLevel(), 6);
    EXPECT_EQ(m_module.GetUnderruns(), 0);
    ASSERT_TRUE(m_module.SetFeedOverride(200));
    // At 200 % a single tick takes two positions, from 6 down to 4.
    Ticks(1);
    EXPECT_EQ(m_module.GetLevel(), 4);
    EXPECT_EQ(m_module.GetCommands(), (std::vector<std::string>{"Feed 50", "Feed 0", "Feed 200"}));
}

TEST_F(FakeModule, CountsUnderrunsOverflowsAndClears)
{
    ASSERT_TRUE(m_module.SetVelocity(10.0));
    for (int x = 1; x <= 9; ++x)
        Send(x);
    EXPECT_EQ(m_module.GetOverflows(), 1);
    // Eight ticks drain the full queue; the ninth finds it empty with the velocity still at 10.
    Ticks(9);
    EXPECT_EQ(m_module.GetUnderruns(), 1); // ran dry while still moving
    Ticks(5);
    EXPECT_EQ(m_module.GetUnderruns(), 1); // standing still is no underrun
    Send(9);
    ASSERT_TRUE(m_module.SetVelocity(0.0));
    Ticks(3);
    EXPECT_EQ(m_module.GetUnderruns(), 1); // the motion was ended

    // No tick passes before the clear, so the axis stays at 9 and never sets out for 20.
    Send(20, 3);
    ASSERT_TRUE(m_module.ClearBuffer());
    EXPECT_EQ(m_module.GetLevel(), 0);
    EXPECT_EQ(m_module.GetCounts()[0], 9);
}

TEST_F(FakeModule, ALostLinkRefusesEveryCall)
{
    m_module.SetLinkUp(false);
    const int32_t counts[4] = {};
    int level = 0;
    EXPECT_FALSE(m_module.SetPosition(counts, 4, nullptr, nullptr));
    EXPECT_FALSE(m_module.PollStatus(&level, nullptr));
    EXPECT_FALSE(m_module.ClearBuffer());
    EXPECT_TRUE(m_module.IsConnectionBad());
    EXPECT_TRUE(m_module.GetSent().empty());
    m_module.SetLinkUp(true);
    EXPECT_TRUE(m_module.SendNop());
}

} // namespace
