#pragma once

#include "mainwindow/ActionRights.h"
#include "mainwindow/FrameActivity.h"

#include <array>
#include <functional>

// Which operating controls of the main window may be used, from the machine
// status, what the window is busy with and the user's rights. Recomputed on
// every change of one of them; keeps no state.
class ControlEnabling {
public:
    static constexpr int NumJogAxes = 9; // X Y Z A B C U V W

    struct Inputs {
        int machineStatus = 0; // 0 without an active back-end
        FrameActivity activity = FrameActivity::Idle;
        bool programRunning = false;
        int safetyDoorMode = 0;
        std::function<bool(int rightId)> right;
        // Whether an axis name (1 X .. 9 W) is in use on this machine.
        std::function<bool(int axisName)> axisNameUsed;
        bool estopSharedWithServoReady = false;
        bool macroRowSelected = false;
    };

    bool ena = false;
    std::array<bool, NumJogAxes> jog{}; // buttons of each axis, X first
    bool jogDiagonal = false;
    bool cameraJogXY = false, cameraJogZ = false;
    bool park = false, zero = false;
    bool homing = false;
    bool zeroing = false; // the zero buttons, which shift the work offset
    bool toolChange = false;
    bool spindleCw = false, spindleCcw = false, flood = false, mist = false;
    bool outputList = false;
    bool maintenance = false;
    bool macroList = false, macroInvoke = false, macroAbort = false;

    static ControlEnabling Compute(const Inputs& in);

    // Right ids of what is enabled here: those the actions themselves ask for.
    static constexpr int RightJogX = ActionRights::JogX; // the other axes follow by 100
    static constexpr int RightHoming = ActionRights::Homing;
    static constexpr int RightSpindleCw = ActionRights::SpindleCw;
    static constexpr int RightSpindleCcw = ActionRights::SpindleCcw;
    static constexpr int RightFlood = ActionRights::Flood;
    static constexpr int RightMist = ActionRights::Mist;
    static constexpr int RightChangeOutputs = ActionRights::ChangeOutputs;
    static constexpr int RightToolChange = ActionRights::ToolChange;
    static constexpr int RightMoveToPark = ActionRights::MoveToPark;
    static constexpr int RightMoveToZero = ActionRights::MoveToZero;
    static constexpr int RightChangeOffsets = ActionRights::ChangeOffsets;
    static constexpr int RightStartMacros = ActionRights::StartMacros;
};
