/*
 * Checks how zeroing an axis, or taking the camera crosshair as the origin, moves the work offset
 * in use. The cases let AxisZeroing act on an OffsetMachine and then read the position back
 * through the machine's frame, so they compare the coordinates an operator would see and not just
 * the offset handed over. A refused call shows as an unset changedTo and an X that still reads 30.
 */
#include "mainwindow/AxisZeroing.h"

#include "coordinates/FakeMachine.h"

#include <gtest/gtest.h>

namespace {

AxisVector Vec(double x, double y, double z)
{
    AxisVector v;
    v[0] = x, v[1] = y, v[2] = z;
    return v;
}

// A machine whose offset change takes effect, as the machine state's does.
class OffsetMachine : public FakeMachine {
public:
    // Machine (130, 70, -15) less the offset (100, 50, -20) gives work (30, 20, 5). No axis starts
    // at 0, so a zeroed axis cannot be mistaken for an untouched one.
    OffsetMachine()
    {
        current = 2;
        frame.SetOffset(Vec(100, 50, -20));
        position = Vec(130, 70, -15);
    }
    void ChangeOffsetTo(const AxisVector& offset) override
    {
        // The base class still gets the call; the frame moves afterwards so that Work() shows the
        // new offset.
        FakeMachine::ChangeOffsetTo(offset);
        frame.SetOffset(offset);
    }
    AxisVector Work() { return frame.MachineToWork(position); }
};

TEST(AxisZeroingTest, OneAxisOrAllReadZeroWhereTheMachineStands)
{
    struct Case {
        // -1 means all axes. Zeroing X brings its offset from 100 to 130, so X reads 130 - 130 = 0
        // while Y and Z keep 20 and 5.
        int axis;
        double x, y, z;
    } cases[] = {{0, 0, 20, 5}, {1, 30, 0, 5}, {2, 30, 20, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        OffsetMachine machine;
        ASSERT_DOUBLE_EQ(machine.Work()[0], 30);
        const AxisZeroing::Result result = AxisZeroing::Zero(machine, c.axis, {});
        EXPECT_TRUE(result.changed) << c.axis;
        EXPECT_FALSE(result.liftTo) << "no lift unless asked for";
        EXPECT_NEAR(machine.Work()[0], c.x, 1e-9) << c.axis;
        EXPECT_NEAR(machine.Work()[1], c.y, 1e-9) << c.axis;
        EXPECT_NEAR(machine.Work()[2], c.z, 1e-9) << c.axis;
    }
}

TEST(AxisZeroingTest, RefusedWhileRunningUnderG53OrForAnUnknownAxis)
{
    OffsetMachine running;
    running.running = true;
    OffsetMachine g53;
    g53.current = 0;
    OffsetMachine beyond;
    // Axis 9 is tried on a resting machine with an offset selected, so the axis number alone must
    // cause that refusal; the other two pass the valid axis 0.
    for (auto [machine, axis] : {std::pair{&running, 0}, std::pair{&g53, 0}, std::pair{&beyond, 9}}) {
        EXPECT_FALSE(AxisZeroing::Zero(*machine, axis, {}).changed) << axis;
        EXPECT_FALSE(machine->changedTo);
        EXPECT_DOUBLE_EQ(machine->Work()[0], 30);
    }
}

TEST(AxisZeroingTest, ZeroingZOrAllLiftsToTheSafeLevelInMachineCoordinates)
{
    AxisZeroing::Lift lift;
    lift.afterZeroing = true;
    lift.safeZ = 10;
    OffsetMachine z;
    const AxisZeroing::Result zResult = AxisZeroing::Zero(z, 2, lift);
    ASSERT_TRUE(zResult.liftTo);
    // Z now reads 0 at machine -15; the safe level 10 lies at machine -5.
    EXPECT_NEAR((*zResult.liftTo)[2], -5, 1e-9);
    EXPECT_NEAR((*zResult.liftTo)[0], 130, 1e-9) << "X stays where it is";

    OffsetMachine x;
    EXPECT_FALSE(AxisZeroing::Zero(x, 0, lift).liftTo) << "zeroing X never lifts";
    OffsetMachine all;
    const AxisZeroing::Result allResult = AxisZeroing::Zero(all, -1, lift);
    ASSERT_TRUE(allResult.liftTo);
    EXPECT_NEAR((*allResult.liftTo)[2], -5, 1e-9);
}

TEST(AxisZeroingTest, TheCrosshairBecomesTheOriginOnlyWhenOffsetsMayChange)
{
    OffsetMachine machine;
    // The camera offset is added to the tool position: 130 + 12.5 = 142.5 and 70 - 4 = 66.
    ASSERT_TRUE(AxisZeroing::OriginToCamera(machine, 12.5, -4));
    // The crosshair stands at machine (142.5, 66): that is X0 Y0 now; Z reads 0 where the tool is.
    machine.position = Vec(142.5, 66, -15);
    EXPECT_NEAR(machine.Work()[0], 0, 1e-9);
    EXPECT_NEAR(machine.Work()[1], 0, 1e-9);
    EXPECT_NEAR(machine.Work()[2], 0, 1e-9);

    OffsetMachine running;
    running.running = true;
    OffsetMachine g53;
    g53.current = 0;
    for (OffsetMachine* refused : {&running, &g53}) {
        EXPECT_FALSE(AxisZeroing::OriginToCamera(*refused, 12.5, -4));
        EXPECT_FALSE(refused->changedTo);
        EXPECT_DOUBLE_EQ(refused->Work()[0], 30);
    }
}

} // namespace
