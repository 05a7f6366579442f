/*
 * Checks the arithmetic behind direct moves and work offsets, without a machine. A move plan takes
 * start, target and mode and yields the goal, the heights to travel at and whether a keep-out zone
 * is hit. The offset functions work in steps: a machine position is read in work coordinates, the
 * wanted reading is put in, and OffsetFor finds the offset that makes the position read so. They
 * return new values and leave the transformation alone, so the tests set the offset themselves
 * before reading the position again.
 */
#include "mainwindow/DirectMovePlan.h"
#include "mainwindow/WorkOffsets.h"

#include "coordinates/Transformation.h"
#include "foundation/XyzVector.h"
#include "parameters/AxisMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Fills channels 0 to 3 and 8; the order of the arguments is X, Y, Z, A, W.
AxisVector MoveVec(double x, double y, double z, double a = 0, double w = 0)
{
    AxisVector v;
    v[0] = x, v[1] = y, v[2] = z, v[3] = a, v[8] = w;
    return v;
}

// The channel that MoveVec gives to W. Passing -1 instead means that no W follows Z.
constexpr int WChannel = 8;

// Sets neither callback, so Make also has to work without clipping and without a keep-out check.
DirectMovePlan::Limits NoLimits()
{
    return {};
}

// Travel height is the higher of start and goal. For the low target in Z that is max(50, 40) = 50,
// for the high one max(50, 60) = 60, and W follows the same rule with 40 and 60. In the mode that
// does not go down, A still turns to 90 while Z and W stay up.
TEST(DirectMovePlanTest, ZModes)
{
    const AxisVector p = MoveVec(0, 0, 50, 0, 40);
    const AxisVector low = MoveVec(100, 200, 40, 90, 30);  // target 10 below in Z
    const AxisVector high = MoveVec(100, 200, 60, 90, 60); // target above
    struct Case {
        int mode;
        AxisVector target;
        AxisVector goal;
        double travelZ, travelW;
    };
    const Case cases[] = {
        {DirectMovePlan::AllAxes, low, low, 50, 40},
        {DirectMovePlan::XyOnly, low, MoveVec(100, 200, 50, 0, 40), 50, 40},
        {DirectMovePlan::ZNotDown, low, MoveVec(100, 200, 50, 90, 40), 50, 40},
        {DirectMovePlan::ZNotDown, high, high, 60, 60},
        {DirectMovePlan::ZOnly, low, MoveVec(0, 0, 40, 0, 30), 50, 40},
    };
    for (const Case& c : cases) {
        const DirectMovePlan plan = DirectMovePlan::Make(p, c.target, c.mode, WChannel, 0, NoLimits());
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " target z " << c.target[2]);
        // Compares all channels, so an axis that the mode should leave alone is noticed when it
        // moves.
        for (int i = 0; i < AxisVector::Size; ++i)
            EXPECT_DOUBLE_EQ(plan.goal[i], c.goal[i]) << "axis " << i;
        EXPECT_DOUBLE_EQ(plan.travelZ, c.travelZ);
        EXPECT_DOUBLE_EQ(plan.travelW, c.travelW);
        EXPECT_FALSE(plan.collision);
    }
    // Without a W that follows Z, W moves like any other axis in "Z only": not at all.
    const DirectMovePlan noW = DirectMovePlan::Make(p, low, DirectMovePlan::ZOnly, -1, 0, NoLimits());
    EXPECT_DOUBLE_EQ(noW.goal[WChannel], 40);
}

TEST(DirectMovePlanTest, ExcludedAxesStayAndGoalsAreClipped)
{
    DirectMovePlan::Limits limits;
    // Changes the value in place; axes without a limit pass through, which is why Y still reaches
    // 200.
    limits.clip = [](int axis, double& v) {
        if (axis == 0)
            v = std::clamp(v, -10.0, 80.0);
        if (axis == 2)
            v = std::clamp(v, -100.0, 45.0);
    };
    // The last but one argument is a bit mask by channel, so 1u << 3 excludes A. Z starts at 30
    // and wants 50, which would also be the travel height; both come out as 45 after clipping.
    const DirectMovePlan plan = DirectMovePlan::Make(MoveVec(5, 6, 30, 7), MoveVec(100, 200, 50, 90),
                                                     DirectMovePlan::AllAxes, -1, 1u << 3, limits);
    EXPECT_DOUBLE_EQ(plan.goal[0], 80);
    EXPECT_DOUBLE_EQ(plan.goal[1], 200);
    EXPECT_DOUBLE_EQ(plan.goal[2], 45);
    EXPECT_DOUBLE_EQ(plan.goal[3], 7) << "excluded axis keeps its position";
    EXPECT_DOUBLE_EQ(plan.travelZ, 45) << "the travel height is clipped too";
}

TEST(DirectMovePlanTest, KeepOutChecksOnlyTheSegmentsThatMove)
{
    std::vector<std::pair<XyzVector, XyzVector>> checked;
    bool hitTravel = false;
    DirectMovePlan::Limits limits;
    // Records each segment it is asked about. It reports a hit only for a level segment that moves
    // in X, so a lift or a lowering cannot cause the collision. Both variables are captured by
    // reference, and the test changes them between plans.
    limits.hitsKeepOut = [&](const XyzVector& from, const XyzVector& to) {
        checked.emplace_back(from, to);
        return hitTravel && from.z == to.z && from.x != to.x;
    };
    // Same Z: only the travel segment is checked.
    DirectMovePlan plan =
        DirectMovePlan::Make(MoveVec(0, 0, 10), MoveVec(50, 0, 10), DirectMovePlan::AllAxes, -1, 0, limits);
    EXPECT_EQ(checked.size(), 1u);
    EXPECT_FALSE(plan.collision);
    // Lower goal: travel at the start's Z, then the lowering segment.
    checked.clear();
    plan = DirectMovePlan::Make(MoveVec(0, 0, 10), MoveVec(50, 0, 0), DirectMovePlan::AllAxes, -1, 0, limits);
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_DOUBLE_EQ(checked[1].first.z, 10);
    EXPECT_DOUBLE_EQ(checked[1].second.z, 0);
    // Higher goal: the lift, then travel at the goal's Z.
    checked.clear();
    hitTravel = true;
    plan = DirectMovePlan::Make(MoveVec(0, 0, 0), MoveVec(50, 0, 10), DirectMovePlan::AllAxes, -1, 0, limits);
    // The lift comes first, from Z 0 to 10, and the level move at 10 is second. Checking the
    // travel at the start height would miss obstacles at the height really used.
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_DOUBLE_EQ(checked[0].second.z, 10);
    EXPECT_TRUE(plan.collision);
}

// The machine stands at 130 under an offset of 100, so X reads 30. For it to read 0 the offset
// must become 130; Y keeps its offset of 0 and goes on reading 20.
TEST(WorkOffsetsTest, ZeroingUnderAnOffsetMovesTheOffsetToThePosition)
{
    Transformation g55;
    g55.SetOffset(MoveVec(100, 0, 0));
    const AxisVector machine = MoveVec(130, 20, 5);
    const AxisVector work = g55.MachineToWork(machine);
    ASSERT_DOUBLE_EQ(work[0], 30);
    const auto zeroed = WorkOffsets::Zeroed(work, 0);
    ASSERT_TRUE(zeroed);
    const AxisVector offset = WorkOffsets::OffsetFor(g55, machine, *zeroed);
    EXPECT_DOUBLE_EQ(offset[0], 130);
    EXPECT_DOUBLE_EQ(offset[1], 0);
    g55.SetOffset(offset);
    EXPECT_NEAR(g55.MachineToWork(machine)[0], 0, 1e-12);
    EXPECT_DOUBLE_EQ(g55.MachineToWork(machine)[1], 20);

    // Channel 9 does not exist and gives no result, while -1 means all axes.
    EXPECT_FALSE(WorkOffsets::Zeroed(work, 9));
    const auto all = WorkOffsets::Zeroed(work, -1);
    ASSERT_TRUE(all);
    EXPECT_DOUBLE_EQ((*all)[1], 0);
}

// Under a rotation the work axes are not parallel to the machine axes, so zeroing X may need a
// shift in both X and Y of the offset. Changing only the X offset could alter the Y reading, which
// the checks after SetOffset would show.
TEST(WorkOffsetsTest, ZeroingUnderARotationKeepsTheOtherAxesReading)
{
    Transformation t;
    t.SetOffset(MoveVec(10, 10, 0));
    ASSERT_TRUE(t.SetRotation(2, 30, XyzVector(0, 0, 0)));
    const AxisVector machine = MoveVec(40, 25, 3);
    const AxisVector before = t.MachineToWork(machine);
    const AxisVector offset = WorkOffsets::OffsetFor(t, machine, *WorkOffsets::Zeroed(before, 0));
    t.SetOffset(offset);
    const AxisVector after = t.MachineToWork(machine);
    EXPECT_NEAR(after[0], 0, 1e-9);
    EXPECT_NEAR(after[1], before[1], 1e-9);
    EXPECT_NEAR(after[2], before[2], 1e-9);
}

// A relative entry is added to the reading, 5 + 10 = 15, and an inch entry is converted, 1 * 25.4.
// Text that is no number counts as 0, so Y goes from 6 to 0 and does not keep its value.
TEST(WorkOffsetsTest, TypedCoordinatesInchRelativeAndNoNumber)
{
    const AxisVector work = MoveVec(5, 6, 7);
    EXPECT_DOUBLE_EQ(WorkOffsets::Typed(work, 0, "10", false, true)[0], 15);
    EXPECT_DOUBLE_EQ(WorkOffsets::Typed(work, 0, "10", false, false)[0], 10);
    EXPECT_DOUBLE_EQ(WorkOffsets::Typed(work, 0, "1", true, false)[0], 25.4);
    EXPECT_DOUBLE_EQ(WorkOffsets::Typed(work, 1, "abc", false, false)[1], 0);
    EXPECT_DOUBLE_EQ(WorkOffsets::Typed(work, 9, "3", false, false)[0], 5) << "no such axis: unchanged";
}

// A lift follows when all axes, Z or a W that follows Z are zeroed, but not for X. The safe height
// is a lower bound: Z at 0 rises to 5 and Z at 9 stays. W is raised the same way only when the
// last argument is true.
TEST(WorkOffsetsTest, LiftAfterZeroing)
{
    EXPECT_TRUE(WorkOffsets::ZeroingLifts(-1, -1));
    EXPECT_TRUE(WorkOffsets::ZeroingLifts(2, -1));
    EXPECT_TRUE(WorkOffsets::ZeroingLifts(8, 8));
    EXPECT_FALSE(WorkOffsets::ZeroingLifts(0, 8));
    const AxisVector lifted = WorkOffsets::LiftedToSafeZ(MoveVec(1, 2, 0, 0, -3), 5, WChannel, true);
    EXPECT_DOUBLE_EQ(lifted[2], 5);
    EXPECT_DOUBLE_EQ(lifted[WChannel], 5);
    EXPECT_DOUBLE_EQ(WorkOffsets::LiftedToSafeZ(MoveVec(1, 2, 0, 0, -3), 5, WChannel, false)[WChannel], -3);
    EXPECT_DOUBLE_EQ(WorkOffsets::LiftedToSafeZ(MoveVec(1, 2, 9), 5, -1, true)[2], 9) << "never lowers";
}

// G68 turns the coordinate system in the plane chosen by G17, and G69 cancels it. Angles up to
// 0.01 either way count as no rotation: -0.01 still cancels, -0.02 is sent.
TEST(WorkOffsetsTest, RotationCommand)
{
    EXPECT_EQ(WorkOffsets::RotationCommand(0.005), "G69");
    EXPECT_EQ(WorkOffsets::RotationCommand(-0.01), "G69");
    EXPECT_EQ(WorkOffsets::RotationCommand(12.5), "G17 G68 R12.5");
    EXPECT_EQ(WorkOffsets::RotationCommand(-0.02), "G17 G68 R-0.02");
}

TEST(WorkOffsetsTest, RotaryGoalTurnsTheEnteredAxesToTheirWorkAngles)
{
    // A and C (on their channels 3 and 5); no B.
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 6, 0, 0, 0, 0};
    AxisMapping mapping;
    mapping.Assign(names);
    // Name 6 is at index 4 of the table but its channel is 5, so the channel has to come from the
    // mapping and not from the position in the table.
    const int c = mapping.GetChannelOfName(6);
    ASSERT_EQ(c, 5);
    AxisVector machine = MoveVec(5, 6, 7, 40);
    machine[c] = 20;
    AxisVector offset;
    offset[3] = 10; // the A axis reads 10 less than its machine angle
    Transformation t;
    t.SetOffset(offset);
    using Entries = std::map<int, double>;
    // An axis missing from the entries gives nullopt, which is different from an entered 0: A is
    // left alone in the first case and turned to 0 in the second.
    auto goal = [&](const Entries& entries, const Transformation* trans) {
        return WorkOffsets::RotaryGoal(machine, trans, mapping, [&](int name) -> std::optional<double> {
            auto it = entries.find(name);
            return it == entries.end() ? std::nullopt : std::optional<double>(it->second);
        });
    };
    EXPECT_FALSE(goal({}, &t)) << "nothing entered";
    EXPECT_FALSE(goal({{5, 90}}, &t)) << "B is not on this machine";

    // The entry is a work angle, so the offset of 10 is added: 90 becomes machine angle 100.
    const auto a = goal({{4, 90}}, &t);
    ASSERT_TRUE(a);
    EXPECT_NEAR((*a)[3], 100, 1e-9) << "A reads 90 in work coordinates";
    EXPECT_DOUBLE_EQ((*a)[c], 20) << "C stays";
    for (int linear : {0, 1, 2})
        EXPECT_NEAR((*a)[linear], machine[linear], 1e-9) << "linear axes stay, channel " << linear;

    const auto both = goal({{4, 0}, {6, 180}}, nullptr);
    ASSERT_TRUE(both);
    EXPECT_DOUBLE_EQ((*both)[3], 0) << "without a transformation work is machine";
    EXPECT_DOUBLE_EQ((*both)[c], 180);
}

} // namespace
