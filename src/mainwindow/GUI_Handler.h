#pragma once

#include "mainwindow/GuiWidgets.h"

#include <functional>
#include <string>
#include <vector>

// Addresses every copy of a main-window control by its role key: enabling
// (gated by user rights), two-state values and lamps, labels, displays,
// the status pictures and the start toggle. Keeps the last state given
// to each control, because the widgets are never read back.
class GUI_Handler {
public:
    enum class ControlKind { Plain = 0, TwoState = 1, BitmapButton = 2 };
    using DisplayKind = GuiWidgets::DisplayKind;

    // Control keys.
    enum Key : int {
        KeyStart = 1,
        KeyEditProgram = 5,
        KeyRewind = 6,
        KeySpindleCw = 7,
        KeySpindleCcw = 8,
        KeyMist = 9,
        KeyFlood = 10,
        KeyToolLength = 11,
        KeyToolChange = 13,
        KeyFeedReset = 18,
        KeySpindleReset = 19,
        KeyZeroAll = 22,
        KeyHomeAll = 40,
        KeyThc = 41,
        KeyAutoVolt = 42,
        KeyTorch = 43,
        KeyThcReset = 44,
        KeyMaintenance = 47,
        KeyFunction1 = 48,
        KeyFunction2 = 49,
        KeyFunction3 = 50,
        KeySingleStep = 52,
        // Display keys.
        KeyStatusPicture = 10001,
        KeyFeedOverride = 10002,
        KeySpindleOverride = 10003,
        KeyJogSpeed = 10004,
        KeySoftLimits = 10005,
        KeyThcOverride = 10006,
        KeyAlarm1 = 10007,
        KeyAlarm2 = 10008,
        KeyTool = 10009,
    };

    enum StartButtonMode : int {
        StartModeNone = 0,
        StartModeStart = 1,
        StartModeStop = 2,
        StartModeRunFrom = 3,
        StartModeResume = 4
    };

    // rights: silent check of a right id; machineStatus: the active back-end's
    // status code (above 0 is a fault, door, maintenance or disconnection).
    GUI_Handler(GuiWidgets& widgets, std::function<bool(int rightId)> rights, std::function<int()> machineStatus);
    virtual ~GUI_Handler() = default;

    // lampId 0: no lamp.
    bool AddControl(ControlKind kind, int key, int windowId, int lampId = 0);
    bool AddDisplay(DisplayKind kind, int key, int windowId);
    void SetSpecialGuiMode(int mode) { m_specialGuiMode = mode; }
    // userLevel 1 and 2 (Superuser, Administrator) read a special mode as 1.
    int GetSpecialGuiMode(int userLevel) const;

    bool GetControlState(int key) const;
    bool IsControlEnabled(int key) const;
    int GetStartButtonMode() const { return m_startButtonMode; }
    // Key of the control, else of the display, with the window id; 0 when none.
    int GetKeyOfEvent(int windowId) const;
    int GetControlKeyOfEvent(int windowId) const;
    // Window id of the first control with the key, 0 when none.
    int GetEventIdOfKey(int key) const;
    int FindNextControl(int key, int after) const;
    int FindNextDisplay(int key, int after) const;

    void EnableControls(int key, bool enable);
    void SetControlState(int key, bool state);
    bool ToggleControl(int key);
    void ShowControls(int key, bool show, const std::string& label);
    void SetControlLabel(int key, const std::string& label);
    void SetToolTip(int key, const std::string& text);
    void SetControlsMinSize(int key, int width, int height);
    void ShowDisplays(int key, bool show);
    void SetDisplayText(int key, const std::string& text);
    void SetDisplayValue(int key, double value);
    // usbHandwheel picks the hand-wheel tool tip of status 7.
    void ShowMachineStatus(int status, bool usbHandwheel = false);
    void SetStartButtonMode(int mode, bool enable);
    // Start waits while the window is busy with a jog, an MDI command, homing
    // or the hand-wheel; "Stop" stays. Applies the machine status anew too.
    void HoldStart(bool hold);

    // The right id guarding a control key, 0 when the key has none.
    static int RightOfKey(int key);
    static GuiWidgets::Picture PictureOfStatus(int status);
    static std::string ToolTipOfStatus(int status, bool usbHandwheel);
    static std::string StartButtonLabel(int mode);

private:
    struct ControlEntry {
        ControlKind kind;
        int key;
        int windowId;
        int lampId;
        bool state;
        bool enabled;
    };
    struct DisplayEntry {
        DisplayKind kind;
        int key;
        int windowId;
        double value;
    };

    void SetSliderDisplays(int key, double value);

    GuiWidgets& m_widgets;
    std::function<bool(int)> m_rights;
    std::function<int()> m_machineStatus;
    int m_specialGuiMode = 0;
    std::vector<ControlEntry> m_controls;
    std::vector<DisplayEntry> m_displays;
    int m_startButtonMode = StartModeNone;
    bool m_startRequested = false; // as the execution state asked
    bool m_startHeld = false;
};
