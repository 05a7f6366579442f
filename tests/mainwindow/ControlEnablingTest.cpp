/*
 * Checks which controls of the main window are enabled for a given machine state. Each test starts
 * from the inputs of an idle window with every right, changes a few of them and compares the flags
 * that Compute returns. Compute takes all it needs from the inputs, including two callbacks for
 * user rights and axes in use, so no window or machine is needed. Its result is a snapshot: after
 * a change to the inputs it has to be called again.
 */
#include "mainwindow/ControlEnabling.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Inputs = ControlEnabling::Inputs;

// Activity and the running flag keep their defaults, which the tests rely on as the idle state.
// Axis names count from 1 while jog indexes count from 0, so name 3 belongs to jog[2].
Inputs Idle(int status, int doorMode = 0)
{
    Inputs in;
    in.machineStatus = status;
    in.safetyDoorMode = doorMode;
    in.right = [](int) { return true; };
    in.axisNameUsed = [](int name) { return name <= 3; }; // X Y Z only
    return in;
}

// The overview by machine status for an idle window and a user with every right.
TEST(ControlEnablingTest, ByMachineStatus)
{
    struct Row {
        // The door mode decides in status 5: with mode 3 jogging stays enabled, with mode 1 it
        // does not, and spindle and coolant are off in both.
        int status, doorMode;
        bool jog, spindle, coolant, outputs, maintenance, macros;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, true, true, true, true, false, true},
        {-1, 0, true, true, true, true, false, true},
        {6, 0, true, true, true, true, true, true},
        {5, 3, true, false, false, false, true, true},
        {5, 1, false, false, false, false, true, true},
        {3, 0, false, false, false, true, true, false},
        {1, 0, false, false, false, false, false, false},
        {2, 0, false, false, false, false, false, false},
        {4, 0, false, false, false, false, false, false},
        {8, 0, false, false, false, false, false, false},
    };
    // clang-format on
    for (const Row& row : rows) {
        const ControlEnabling e = ControlEnabling::Compute(Idle(row.status, row.doorMode));
        SCOPED_TRACE(testing::Message() << "status " << row.status << " door mode " << row.doorMode);
        EXPECT_EQ(e.jog[0], row.jog);
        EXPECT_EQ(e.jogDiagonal, row.jog);
        EXPECT_EQ(e.park, row.jog);
        EXPECT_EQ(e.zero, row.jog);
        EXPECT_EQ(e.toolChange, row.jog);
        EXPECT_EQ(e.homing, row.jog);
        EXPECT_EQ(e.spindleCw, row.spindle);
        EXPECT_EQ(e.spindleCcw, row.spindle);
        EXPECT_EQ(e.flood, row.coolant);
        EXPECT_EQ(e.mist, row.coolant);
        EXPECT_EQ(e.outputList, row.outputs);
        EXPECT_EQ(e.maintenance, row.maintenance);
        EXPECT_EQ(e.macroList, row.macros);
    }
}

// Status 0 alone would enable all the controls checked here, as the table above shows for an idle
// window. The running flag takes away jogging, spindle, tool change and macros and leaves flood
// and mist.
TEST(ControlEnablingTest, ARunningProgramKeepsCoolant)
{
    Inputs in = Idle(0);
    in.programRunning = true;
    const ControlEnabling e = ControlEnabling::Compute(in);
    // Only X, Y and Z are in use here, so the higher indexes would be off even without a program.
    for (int axis = 0; axis < ControlEnabling::NumJogAxes; ++axis)
        EXPECT_FALSE(e.jog[axis]) << axis;
    EXPECT_FALSE(e.spindleCw);
    EXPECT_FALSE(e.toolChange);
    EXPECT_TRUE(e.flood);
    EXPECT_TRUE(e.mist);
    EXPECT_FALSE(e.macroList);
}

TEST(ControlEnablingTest, AxesNotInUseAndMissingRightsStayDisabled)
{
    Inputs in = Idle(0);
    // The jog rights of Z and A lie 200 and 300 above that of X. The right for Y is left out on
    // purpose.
    const std::set<int> granted{ControlEnabling::RightJogX, ControlEnabling::RightJogX + 200,
                                ControlEnabling::RightJogX + 300};
    in.right = [&granted](int id) { return granted.count(id) != 0; };
    in.axisNameUsed = [](int name) { return name <= 4; }; // X Y Z A
    const ControlEnabling e = ControlEnabling::Compute(in);
    EXPECT_TRUE(e.jog[0]);
    EXPECT_FALSE(e.jog[1]) << "no Y right";
    EXPECT_TRUE(e.jog[2]);
    EXPECT_TRUE(e.jog[3]);
    EXPECT_FALSE(e.jog[4]) << "B is not in use";
    // Controls that move X and Y together are off although X alone may jog; the camera's Z jog
    // needs no Y and stays on.
    EXPECT_FALSE(e.jogDiagonal);
    EXPECT_FALSE(e.cameraJogXY);
    EXPECT_TRUE(e.cameraJogZ);
    EXPECT_FALSE(e.homing);
    EXPECT_FALSE(e.spindleCw);
}

// The steps build on the same inputs, so each call differs from the one before in a single point.
// In the last one the homing right is still denied, and the running homing alone enables the
// control.
TEST(ControlEnablingTest, HomingInEstopOnlyWhenTheStopSharesThePinWithServoReady)
{
    Inputs in = Idle(1);
    EXPECT_FALSE(ControlEnabling::Compute(in).homing);
    in.estopSharedWithServoReady = true;
    EXPECT_TRUE(ControlEnabling::Compute(in).homing);
    in.right = [](int id) { return id != ControlEnabling::RightHoming; };
    EXPECT_FALSE(ControlEnabling::Compute(in).homing);
    in.activity = FrameActivity::Homing; // a running homing can always be seen through
    EXPECT_TRUE(ControlEnabling::Compute(in).homing);

    // The shared pin is no way to home during a program or a command.
    struct Row {
        FrameActivity activity;
        bool running;
    };
    for (const Row& row : {Row{FrameActivity::Idle, true}, Row{FrameActivity::Mdi, false}}) {
        // Full rights and the shared pin are given again, so only the activity or the running
        // program can keep homing off.
        Inputs busy = Idle(1);
        busy.estopSharedWithServoReady = true;
        busy.activity = row.activity;
        busy.programRunning = row.running;
        EXPECT_FALSE(ControlEnabling::Compute(busy).homing)
            << static_cast<int>(row.activity) << " running " << row.running;
    }
}

// Starting a macro needs both an idle window and a selected row. No row is selected in the MDI
// part, so the last two checks go back to idle and test the row by itself.
TEST(ControlEnablingTest, MacrosDuringMdi)
{
    Inputs in = Idle(0);
    in.activity = FrameActivity::Mdi;
    ControlEnabling e = ControlEnabling::Compute(in);
    EXPECT_FALSE(e.macroList);
    EXPECT_FALSE(e.macroInvoke);
    EXPECT_TRUE(e.macroAbort);
    EXPECT_TRUE(e.flood) << "coolant may be switched during an MDI command";
    EXPECT_FALSE(e.spindleCw);

    in.activity = FrameActivity::Idle;
    EXPECT_FALSE(ControlEnabling::Compute(in).macroInvoke) << "no row selected";
    in.macroRowSelected = true;
    EXPECT_TRUE(ControlEnabling::Compute(in).macroInvoke);
}

} // namespace
