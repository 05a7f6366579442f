#pragma once

#include "foundation/TextMark.h"
#include "mainwindow/MachineFunctions.h"

#include <optional>

class MachineFunctionHost;
class MachineState;
class SettingsStore;
class ToolTable;

// Carries out the machine-function rules on the main window's machine: the
// M3/M4/M7/M8 toggles, the torch height control and the operator's tool
// change. A "change number only" runs "M6" with the changer mode set to
// ignore and finishes on a later Poll once the back-end is idle, so the GUI
// thread never waits for the machine.
class MachineFunctionRunner {
public:
    static constexpr int ChangerKnownVar = 940;

    MachineFunctionRunner(MachineFunctionHost& host, MachineState& state, SettingsStore& settings,
                          const ToolTable& tools);

    void ToggleMFunction(int m);

    void SetThcEnabled(bool on);
    // Inverts what the toggles show.
    void ToggleThc(bool shownOn) { SetThcEnabled(!shownOn); }
    // Refused, with the reason told, while anything moves or works: the
    // machine switches spindle, coolant and drives off to unlock. True when
    // the unlock was asked for.
    bool UnlockDoor();

    struct ToolRequest {
        int tool = 0;
        int place = 0;
        MachineFunctions::ToolChangeMode mode = MachineFunctions::ToolChangeMode::Manual;
        bool measureLength = false;
    };
    enum class ToolChangeResult { Refused, Issued, Pending };
    // The refusals (a change already waiting, homing, an undefined changer)
    // come before anything is set: a refused change leaves the tool alone.
    ToolChangeResult ChangeTool(const ToolRequest& request);
    // The tool in the spindle taken again from the tool table without a
    // change, so that its edited values count from now on; nothing while a
    // change waits or without a machine.
    void ReselectTool();
    // Main-timer tick: finishes a waiting "change number only".
    void Poll();
    bool IsChangingTool() const { return m_pending.has_value(); }

    static constexpr const char* UndefinedChangerText = TextMark(
        "The state of the tool changer is undefined.\nPlease verify that all tools are in their correct\nplace "
        "and the displayed current tool number matches\nthe tool in the spindle. If necessary, perform a\nmanual "
        "toolchange or 'change number only', first.");

private:
    struct Pending {
        ToolRequest request;
        int savedMode = 0;
        bool reselect = false; // the changer's state is as it was
    };
    void RunNumberOnly(const ToolRequest& request, bool reselect);
    void FinishToolChange(const ToolRequest& request, const MachineFunctions::ToolChange& plan);

    MachineFunctionHost& m_host;
    MachineState& m_state;
    SettingsStore& m_settings;
    const ToolTable& m_tools;
    std::optional<Pending> m_pending;
};
