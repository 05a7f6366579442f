#pragma once

#include "mainwindow/FrameActivity.h"

#include <string>

class MachineState;
class OperatorCommandHost;
class SettingsStore;
class WorkOffsetTarget;

// The main window's homing, user macros and work-offset choice, as buttons
// and hot keys reach them.
class OperatorCommands {
public:
    static constexpr int HomingByMacro = 6;

    OperatorCommands(OperatorCommandHost& host, WorkOffsetTarget& offsets, MachineState& state,
                     const SettingsStore& settings, FrameActivity& activity);

    // n 1 to 20: CALL "User<nn>.txt" as an MDI command, only while idle.
    void InvokeUserMacro(int n);
    static std::string UserMacroLine(int n);

    // axis 0..9, negative for all. A second call while homing runs stops it.
    void Homing(int axis);
    // Main timer: a homing run that the back-end finished ends the activity.
    // True when it just ended.
    bool PollHoming();

    // n 0 (G53) to 6 (G59); the read-outs follow in every case.
    void SelectCoordSystem(int n);

private:
    OperatorCommandHost& m_host;
    WorkOffsetTarget& m_offsets;
    MachineState& m_state;
    const SettingsStore& m_settings;
    FrameActivity& m_activity;
};
