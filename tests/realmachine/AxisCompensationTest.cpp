#include "realmachine/AxisCompensation.h"
#include "coordinates/Transformation.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisParameters.h"

#include "NineAxisMachine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// X, Y, Z, C and a second Y drive (configured axis 4) on a gantry; counts per
// unit differ per axis and the slave runs mirrored.
class Compensation : public NineAxisMachine {
protected:
    void SetUp() override
    {
        NineAxisMachine::SetUp();
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 6, 2, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        ASSERT_EQ(TheAxisMapping()->GetChannelOfAxis(4), 1);
        ASSERT_EQ(TheAxisMapping()->GetMasterAxis(1), 1);
        AxisVector cpu;
        cpu[0] = 1000;
        cpu[1] = 800;
        cpu[2] = -400;
        cpu[3] = 100;
        cpu[4] = -800;
        m_comp.Setup(TheAxisMapping(), cpu, 5);
    }

    // What the module would run: the conversion plus the direction offset.
    AxisCounts Stream(const AxisVector& p, const MachineState* state = nullptr)
    {
        AxisCounts counts = m_comp.MachineToCounts(p, state, AxisCounts());
        uint32_t signs = m_comp.GetBacklashSigns();
        if (m_comp.IsBacklashOn())
            signs = m_comp.UpdateBacklashSigns();
        return counts + m_comp.DirectionOffset(signs);
    }

    static void ExpectNear(const AxisVector& a, const AxisVector& b, double tol)
    {
        for (int i = 0; i < AxisVector::Size; ++i)
            EXPECT_NEAR(a[i], b[i], tol) << "channel " << i;
    }

    AxisCompensation m_comp;
};

TEST_F(Compensation, GantrySlaveFollowsItsChannelAndTheReadBackTakesTheMaster)
{
    const AxisVector p = Move({{0, 12.3456}, {1, -7.25}, {2, -3.1}, {5, 90}});
    const AxisCounts counts = m_comp.MachineToCounts(p, nullptr, AxisCounts());
    EXPECT_EQ(counts[0], 12346); // half up
    EXPECT_EQ(counts[1], -5800);
    EXPECT_EQ(counts[4], 5800);
    EXPECT_EQ(counts[2], 1240);
    EXPECT_EQ(counts[3], 9000);
    // Unused configured axes keep what they had.
    AxisCounts previous;
    previous[6] = 77;
    EXPECT_EQ(m_comp.MachineToCounts(p, nullptr, previous)[6], 77);
    // A slave that lags does not move the read-back.
    AxisCounts lagging = counts;
    lagging[4] += 40;
    ExpectNear(m_comp.ActPosFromCounts(lagging, 0, nullptr), p, 0.5 / 400);
}

TEST_F(Compensation, TransformationAndToolOffsetAreUndoneByTheReadBack)
{
    Transformation machine;
    ASSERT_TRUE(machine.SetRotation(2, 30, XyzVector(5, 5, 0)));
    m_comp.SetMachineTransformation(&machine);
    MachineState state("Real");
    state.SetToolOffset(XyzVector(1.5, -2, 10), 0);
    state.EnableToolOffset(true);
    const AxisVector p = Move({{0, 20}, {1, 10}, {2, -5}});
    const AxisCounts counts = m_comp.MachineToCounts(p, &state, AxisCounts());
    // The tool offset is taken off before the transformation.
    AxisVector bare = p;
    state.SubtractToolOffset(bare);
    EXPECT_EQ(counts, m_comp.MachineToCounts(bare, nullptr, AxisCounts()));
    EXPECT_NE(counts, m_comp.MachineToCounts(p, nullptr, AxisCounts()));
    ExpectNear(m_comp.ActPosFromCounts(counts, 0, &state), p, 0.5 / 400);
}

TEST_F(Compensation, BacklashOfFiftyCountsFlipsOnReversalAndIsRemovedByTheReadBack)
{
    // 0.1 units of backlash on X at 1000 counts per unit: +-50 counts.
    AxisCounts half;
    half[0] = 50;
    m_comp.SetBacklashCounts(half);
    ASSERT_TRUE(m_comp.IsBacklashOn());
    struct Step {
        double x;
        int counts;
        bool negative;
    } steps[] = {
        {1.0, 1050, false},  {0.9994, 1049, false}, // back by less than one count: no reversal yet
        {0.998, 948, true},                         // the reversal moves the offset to -50
        {0.9986, 949, true},                        // forward by less than one count: no reversal
        {1.5, 1550, false},
    };
    for (const Step& s : steps) {
        const AxisCounts counts = Stream(Move({{0, s.x}}));
        EXPECT_EQ(counts[0], s.counts) << s.x;
        EXPECT_EQ((m_comp.GetBacklashSigns() & 1u) != 0, s.negative) << s.x;
        EXPECT_NEAR(m_comp.ActPosFromCounts(counts, m_comp.GetBacklashSigns(), nullptr)[0], s.x, 0.0005 + 1e-12);
    }
    // Read back with directions the module has not reached yet, the result
    // is off by the whole backlash: the signs must come from the trace.
    const AxisCounts counts = Stream(Move({{0, 1.0}}));
    ASSERT_TRUE(m_comp.GetBacklashSigns() & 1u);
    EXPECT_NEAR(m_comp.ActPosFromCounts(counts, 0, nullptr)[0], 0.9, 1e-9);
}

TEST_F(Compensation, HalfTheBacklashOfEachChannelInCountsOfEachDrive)
{
    AxisParameters params = *TheAxisParameters();
    params.Axis[0].Backlash = 0.1;  // 1000 counts per unit: 50
    params.Axis[1].Backlash = 0.1;  // master 800, mirrored slave -800: 40 and -40
    params.Axis[2].Backlash = 0.01; // -400: -2
    struct Case {
        int mode;
        bool on, zLevel;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        params.BacklashEna = c.mode;
        m_comp.InitFromParameters(params);
        EXPECT_EQ(m_comp.IsBacklashOn(), c.on) << c.mode;
        const AxisCounts& b = m_comp.GetBacklashCounts();
        if (c.on) {
            EXPECT_EQ(b[0], 50);
            EXPECT_EQ(b[1], 40);
            EXPECT_EQ(b[4], -40);
            EXPECT_EQ(b[2], -2);
        }
        EXPECT_EQ(b[3], 0);
        // The slave's offset keeps the read-back of its channel the master's.
        const AxisVector p = Move({{0, 3}, {1, 4}, {2, -1}});
        const AxisCounts counts = Stream(p);
        EXPECT_EQ(counts[4], -counts[1]) << c.mode;
        ExpectNear(m_comp.ActPosFromCounts(counts, m_comp.GetBacklashSigns(), nullptr), p, 1e-9);
    }
    // Mode 2: a Z that stays level counts as moving up.
    Stream(Move({{2, -2}}));
    ASSERT_TRUE(m_comp.GetBacklashSigns() & 4u);
    Stream(Move({{2, -2}}));
    EXPECT_FALSE(m_comp.GetBacklashSigns() & 4u);
}

TEST_F(Compensation, LevelZCountsAsPositiveOnlyWhenAsked)
{
    AxisCounts half;
    half[2] = 20;
    m_comp.SetBacklashCounts(half);
    for (const bool levelPositive : {false, true}) {
        m_comp.SetZLevelPositive(levelPositive);
        Stream(Move({{2, -1}}));
        Stream(Move({{2, -2}}));
        ASSERT_TRUE(m_comp.GetBacklashSigns() & 4u);
        Stream(Move({{2, -2}}));
        EXPECT_EQ((m_comp.GetBacklashSigns() & 4u) == 0, levelPositive);
        Stream(Move({{2, 0}}));
    }
}

TEST_F(Compensation, KnifeCountsFoldByAtMostOneTurnPerReadBack)
{
    m_comp.SetKnifeAxis(3); // 100 counts per degree: 36000 a turn
    struct Fold {
        int in, out, offset;
    } folds[] = {
        {35999, 35999, 0},
        {36000, 0, 36000},
        {36000 + 9000, 9000, 36000},
        {-1000, -1000, 0},
        {-36000, 0, -36000},                   // back below the offset: one turn down
        {3 * 36000 + 5, 2 * 36000 + 5, 36000}, // far above: still only one turn
    };
    m_comp.SetKnifeAxis(3);
    int32_t offset = 0;
    for (const Fold& f : folds) {
        // Each row starts from the offset the previous one left.
        const int32_t out = m_comp.FoldKnifeCount(f.in + offset);
        EXPECT_EQ(out, f.out) << f.in;
        EXPECT_EQ(m_comp.GetKnifeTurnOffset() - offset, f.offset) << f.in;
        offset = m_comp.GetKnifeTurnOffset();
    }
    // A knife turned 370 degrees reads back at 10 within the turn.
    m_comp.SetKnifeAxis(3);
    AxisCounts counts = m_comp.MachineToCounts(Move({{5, 370}}), nullptr, AxisCounts());
    counts[3] = m_comp.FoldKnifeCount(counts[3]);
    EXPECT_NEAR(m_comp.ActPosFromCounts(counts, 0, nullptr)[5], 10, 1e-9);
}

} // namespace
