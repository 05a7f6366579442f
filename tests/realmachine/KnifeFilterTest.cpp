#include "realmachine/KnifeFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Knife = 5;
constexpr uint32_t XyzC = 0b100111;

struct Lengths {
    int t1;
    int t2;
};

class KnifeFilterTest : public ::testing::TestWithParam<Lengths> {};

} // namespace

// X moves on steadily while the knife turns 9000 counts at once: the turn
// comes out as a ramp no steeper than the step over the longer average, X
// comes out unchanged but later by the filter's delay, and once drained the
// filter has let go of exactly what went in.
TEST_P(KnifeFilterTest, AKnifeStepBecomesARampAndTheOtherAxesWaitForIt)
{
    const Lengths l = GetParam();
    KnifeFilter filter;
    filter.Setup(Knife, XyzC, l.t1, l.t2);
    const int delay = (l.t1 + l.t2) / 2;
    EXPECT_EQ(filter.GetDelay(), delay);
    AxisCounts at;
    at[0] = 500;
    at[Knife] = 1000;
    filter.Reset(at);

    std::vector<AxisCounts> inputs;
    std::vector<AxisCounts> outputs;
    AxisCounts in = at;
    in[Knife] += 9000;
    for (int tick = 0; tick < 30; ++tick) {
        in[0] += 10;
        inputs.push_back(in);
        outputs.push_back(filter.Step(in, 10.0, true));
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        // X: the input of delay ticks before.
        const int32_t expected = k >= static_cast<size_t>(delay) ? inputs[k - delay][0] : at[0];
        EXPECT_EQ(outputs[k][0], expected) << k;
        const int32_t before = k == 0 ? at[Knife] : outputs[k - 1][Knife];
        const int32_t turn = outputs[k][Knife] - before;
        EXPECT_GE(turn, 0) << k;
        EXPECT_LE(turn, 9000 / std::max({l.t1, l.t2, 1}) + 1) << k;
    }
    for (int guard = 0; !filter.IsSettled() && guard < 100; ++guard)
        filter.Drain(10.0);
    EXPECT_TRUE(filter.IsSettled());
    EXPECT_EQ(filter.GetOutput(), in);
}

INSTANTIATE_TEST_SUITE_P(Lengths, KnifeFilterTest,
                         ::testing::Values(Lengths{4, 8}, Lengths{6, 0}, Lengths{3, 3}, Lengths{1, 17}));

TEST(KnifeFilter, PassesIncrementsOnAtOnceWhenNotFiltering)
{
    KnifeFilter filter;
    filter.Setup(Knife, XyzC, 4, 8);
    filter.Reset(AxisCounts());
    AxisCounts in;
    in[1] = 250;
    in[Knife] = 4000;
    EXPECT_EQ(filter.Step(in, 5.0, false), in);
    EXPECT_FALSE(filter.LastTickStill());
    EXPECT_EQ(filter.Step(in, 5.0, false), in);
    EXPECT_TRUE(filter.LastTickStill());
}

TEST(KnifeFilter, CountsTheFillingTicksOfEachMotionAndResetDropsWhatItHeld)
{
    KnifeFilter filter;
    filter.Setup(Knife, XyzC, 4, 8);
    AxisCounts in;
    filter.Reset(in);
    int filling = 0;
    while (filter.CountStartTick())
        ++filling;
    EXPECT_EQ(filling, 6);

    in[Knife] = 3000;
    filter.Step(in, 1.0, true);
    EXPECT_FALSE(filter.IsSettled());
    while (!filter.IsSettled())
        filter.Drain(1.0);
    // Drained at rest: the next motion fills the filter again.
    EXPECT_TRUE(filter.CountStartTick());

    // A stop that dropped the queue: the filter starts over where the axes are.
    in[Knife] = 9000;
    filter.Step(in, 1.0, true);
    AxisCounts stopped;
    stopped[0] = 77;
    stopped[Knife] = 4500;
    filter.Reset(stopped);
    EXPECT_TRUE(filter.IsSettled());
    EXPECT_EQ(filter.GetOutput(), stopped);
    AxisCounts next = stopped;
    next[0] += 5;
    filter.Step(next, 1.0, false);
    EXPECT_EQ(filter.GetOutput(), next);
}

TEST(KnifeFilter, WithoutAKnifeAxisItStaysOff)
{
    KnifeFilter filter;
    filter.Setup(-1, XyzC, 4, 8);
    EXPECT_FALSE(filter.IsActive());
    filter.Setup(Knife, XyzC, 0, 0);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_EQ(filter.GetDelay(), 0);
    filter.Reset(AxisCounts());
    AxisCounts in;
    in[Knife] = 123;
    EXPECT_EQ(filter.Step(in, 1.0, true), in) << "no stages: nothing to smooth";
}
