/*
 * Tests the filter that sends axis positions and one auxiliary value through chains of delay and
 * averaging stages. Stages are added per axis or for the auxiliary value, each DoFilter call
 * advances one step, and IsSettled tells whether the axis stages have come to rest. Flush feeds
 * one input repeatedly until that happens or a step limit is reached. Stages are handed over with
 * new and not deleted by the tests. The last part checks the lengths computed for two averages
 * from step, velocity, acceleration and tick.
 */
#include "motion/VectorFilter.h"

#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

AxisCounts Uniform(int value)
{
    AxisCounts c;
    for (int i = 0; i < AxisCounts::Size; ++i)
        c[i] = value;
    return c;
}

// The other axes keep the default of AxisCounts, which the tests rely on being zero.
AxisCounts OnAxis(int axis, int value)
{
    AxisCounts c;
    c[axis] = value;
    return c;
}

} // namespace

TEST(VectorFilter, WithoutStagesPassesEverythingThroughAndIsSettled)
{
    VectorFilter f;
    AxisCounts in;
    // A different value on each axis, such as -3993 on axis 0 and 7 on axis 4, so swapped axes
    // would be noticed.
    for (int i = 0; i < AxisCounts::Size; ++i)
        in[i] = (i - 4) * 1000 + 7;
    EXPECT_EQ(f.DoFilter(in, 2.5), in);
    EXPECT_TRUE(f.IsSettled());
    double aux = 0;
    // True because 2.5 differs from the initial 0; an unchanged value is not reported.
    EXPECT_TRUE(f.GetAuxOutput(aux));
    EXPECT_DOUBLE_EQ(aux, 2.5);
}

// With a length of 3 the step given at call 0 comes out at call 3, and the three zeros before it
// are the buffer's starting content.
TEST(VectorFilter, RingBufferDelaysByItsLengthAndSettlesAfterAQuietWindow)
{
    VectorFilter f;
    ASSERT_TRUE(f.AddAxisStage(1, new RingBuffer(3, false)));
    const AxisCounts step = OnAxis(1, 100);
    std::vector<int> out;
    std::vector<bool> settled;
    for (int k = 0; k < 8; ++k) {
        out.push_back(f.DoFilter(step, 0)[1]);
        settled.push_back(f.IsSettled());
    }
    EXPECT_EQ(out, (std::vector<int>{0, 0, 0, 100, 100, 100, 100, 100}));
    // The change arrives at step 0; three further unchanged samples settle it.
    EXPECT_EQ(settled, (std::vector<bool>{false, false, false, true, true, true, true, true}));
    // Other axes are untouched by the stage of axis 1.
    EXPECT_EQ(f.DoFilter(OnAxis(4, 9), 0)[4], 9);
}

TEST(VectorFilter, MovingAverageRampsAStepAndConservesTheSum)
{
    VectorFilter f;
    f.AddAxisStage(0, new MovingAvg(4, false));
    f.AddAxisStage(0, new MovingAvg(3, false));
    long sumIn = 0;
    long sumOut = 0;
    int previous = 0;
    for (int k = 0; k < 40; ++k) {
        // Five zeros, fifteen tens, ten threes and ten zeros, a sum of 150 + 30 = 180. The closing
        // zeros outlast both windows together (4 + 3 = 7), which the comparison of the sums needs.
        const int in = k < 5 ? 0 : (k < 20 ? 10 : (k < 30 ? 3 : 0));
        const int out = f.DoFilter(OnAxis(0, in), 0)[0];
        sumIn += in;
        sumOut += out;
        if (k >= 5 && k < 20) {
            // Integer division with a carried remainder must neither let the output dip during the
            // ramp nor lift it above the input of 10.
            EXPECT_GE(out, previous) << "ramp up at step " << k;
            EXPECT_LE(out, 10);
        }
        previous = out;
    }
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(f.IsSettled());
    // Everything the averages held back has come out: once the input is back
    // at its start and both windows have passed, the sums agree.
    EXPECT_EQ(sumOut, sumIn);
}

TEST(VectorFilter, SingleAverageGivesTheIntegerRampWithCarriedRemainder)
{
    VectorFilter f;
    f.AddAxisStage(2, new MovingAvg(3, false));
    std::vector<int> out;
    for (int k = 0; k < 5; ++k)
        out.push_back(f.DoFilter(OnAxis(2, 10), 0)[2]);
    // 10/3 = 3 r1; (20+1)/3 = 7 r0; 30/3 = 10; then steady.
    EXPECT_EQ(out, (std::vector<int>{3, 7, 10, 10, 10}));
}

TEST(VectorFilter, AuxiliaryValueIsDelayedWithThePositionsAndReportedOnceWhenChanged)
{
    VectorFilter f;
    f.AddAxisStage(0, new RingBuffer(2, false));
    f.AddAuxStage(new RingBuffer(2, false));
    // Starts at a value the filter never gives, to show that aux is written even when the call
    // returns false.
    double aux = -1;
    f.DoFilter(Uniform(0), 12.75);
    EXPECT_FALSE(f.GetAuxOutput(aux)); // still the initial 0
    EXPECT_EQ(aux, 0.0);
    f.DoFilter(Uniform(0), 12.75);
    EXPECT_FALSE(f.GetAuxOutput(aux));
    f.DoFilter(Uniform(0), 12.75);
    EXPECT_TRUE(f.GetAuxOutput(aux));
    EXPECT_DOUBLE_EQ(aux, 12.75);
    // The change was already reported by the call before, so asking again in the same step gives
    // false.
    EXPECT_FALSE(f.GetAuxOutput(aux));
    f.DoFilter(Uniform(0), -3.5);
    f.DoFilter(Uniform(0), -3.5);
    // The two -3.5 samples are still in the buffer, so the output is the 12.75 already reported.
    EXPECT_FALSE(f.GetAuxOutput(aux));
    f.DoFilter(Uniform(0), -3.5);
    EXPECT_TRUE(f.GetAuxOutput(aux));
    EXPECT_DOUBLE_EQ(aux, -3.5);
}

// The auxiliary buffer still waits for 50 samples here, yet only axis stages count for IsSettled.
TEST(VectorFilter, AuxiliaryStagesDoNotKeepThePositionsUnsettled)
{
    VectorFilter f;
    f.AddAuxStage(new RingBuffer(50, false));
    f.DoFilter(Uniform(5), 1.0);
    EXPECT_TRUE(f.IsSettled());
}

TEST(VectorFilter, FlushWithZerosEndsWhenEveryStageSawItsWindow)
{
    VectorFilter f;
    // The stages are in zero mode, where steady input other than zero does not settle them. That
    // is why 20 equal samples leave the filter unsettled and it takes the flush with zeros to end
    // it.
    f.AddAxisStage(5, new MovingAvg(6, true));
    f.AddAxisStage(5, new MovingAvg(4, true));
    f.AddAxisStage(0, new RingBuffer(5, true));
    for (int k = 0; k < 20; ++k)
        f.DoFilter(OnAxis(5, 900) + OnAxis(0, 3), 0);
    EXPECT_FALSE(f.IsSettled());
    EXPECT_TRUE(f.Flush(AxisCounts{}));
    EXPECT_TRUE(f.IsSettled());
    // Cleared and settled: zeros come straight out.
    EXPECT_EQ(f.DoFilter(AxisCounts{}, 0), AxisCounts{});
}

TEST(VectorFilter, FlushGivesUpOnAnInputThatCanNeverSettle)
{
    VectorFilter f;
    f.AddAxisStage(3, new RingBuffer(4, true)); // zero mode: only zeros settle
    // The axis is fed 1 and never reaches rest, so only the step limit, 9 for this single stage of
    // length 4, lets Flush return false instead of looping on.
    EXPECT_FALSE(f.Flush(OnAxis(3, 1)));
    EXPECT_FALSE(f.IsSettled());
    EXPECT_EQ(f.FlushStepLimit(), 9);
}

TEST(VectorFilter, ClearDeletesTheStagesAndRejectsBadAxes)
{
    VectorFilter f;
    // An axis index must lie between 0 and 8; the values just outside at both ends are refused.
    EXPECT_FALSE(f.AddAxisStage(9, new RingBuffer(3, false)));
    EXPECT_FALSE(f.AddAxisStage(-1, new RingBuffer(3, false)));
    f.AddAxisStage(0, new RingBuffer(3, false));
    f.DoFilter(OnAxis(0, 5), 0);
    f.Clear();
    EXPECT_TRUE(f.IsSettled());
    // The 5 comes out in the same step, where a remaining buffer of length 3 would still give 0.
    EXPECT_EQ(f.DoFilter(OnAxis(0, 5), 0), OnAxis(0, 5));
}

// Step s, velocity v, acceleration a and tick dt, followed by the two lengths expected in ticks.
struct LengthCase {
    double s, v, a, dt;
    int t1, t2;
};

class CalcFilterLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CalcFilterLengths, GivesTheTwoAverageLengths)
{
    const LengthCase c = GetParam();
    // Started at -1 so that an expected 0 shows the function wrote the result and did not merely
    // return early.
    int t1 = -1;
    int t2 = -1;
    VectorFilter::CalcFilterLengths(c.s, c.v, c.a, c.dt, t1, t2);
    EXPECT_EQ(t1, c.t1);
    EXPECT_EQ(t2, c.t2);
}

// The triangular row gives sqrt(1 / 100) = 0.1 s, or 20 ticks of 0.005 s, for both averages. In
// the trapezoidal row the velocity limits: 10 / 100 = 0.1 s gives 20 ticks and 10 / 10 = 1 s gives
// 200. NaN has a row of its own because comparisons such as s <= 0 are false for it.
INSTANTIATE_TEST_SUITE_P(Profiles, CalcFilterLengths,
                         ::testing::Values(LengthCase{1, 100, 100, 0.005, 20, 20},  // triangular
                                           LengthCase{10, 10, 100, 0.005, 20, 200}, // trapezoidal
                                           LengthCase{4, 20, 5, 0.005, 179, 179},   // r*a == v exactly: triangular
                                           LengthCase{0, 10, 100, 0.005, 0, 0},     // no step, no filter
                                           LengthCase{1, 0, 100, 0.005, 0, 0},      // no velocity limit known
                                           LengthCase{1, 10, -5, 0.005, 0, 0},      // nonsense acceleration
                                           LengthCase{1, 10, 100, 0.0, 0, 0},       // no tick length
                                           LengthCase{std::numeric_limits<double>::quiet_NaN(), 10, 100, 0.005, 0, 0}));
