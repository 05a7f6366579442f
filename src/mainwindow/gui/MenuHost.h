#pragma once

#include <string>

class Clock;
class GCodeGrafic;
class OperatorInputGate;
class WorkOffsetTarget;
class MachineState;
class wxWindow;

// What the menu handlers need of the main window.
class MenuHost {
public:
    virtual ~MenuHost() = default;
    virtual wxWindow& Window() = 0;
    // Shows "Machine running" when the machine is busy, or says why while a
    // job (a load, say) holds the program; true then.
    virtual bool RefuseWhenBusy() = 0;
    // The machine runs (no message).
    virtual bool IsMachineBusy() = 0;
    // A load, rebuild or run-from scan holds the program (no message).
    virtual bool IsProgramBusy() = 0;
    virtual OperatorInputGate& Inputs() = 0;
    // Loads a program as File > Open does; source names the drawing it was made from.
    virtual void LoadProgram(const std::string& path, const std::string& source) = 0;
    // The loaded program's path; empty without one.
    virtual std::string CurrentProgram() = 0;
    virtual void RebuildPreview() = 0;
    // The machine configuration was saved or imported; modulesChanged: the
    // module addresses are others now, so the modules are searched again.
    virtual void MachineConfigChanged(bool modulesChanged) = 0;
    // After a saved machine configuration: the start-up macro runs once
    // more on a ready machine when it runs at every release of the stop.
    virtual void RunStartupMacroAgain() = 0;
    // The soft limits on or off (as far as the settings and rights allow).
    virtual void SetSoftLimits(bool on) = 0;
    // The live jog speed and step into the GUI settings (when they are kept).
    virtual void StoreJogSettings() = 0;
    // The hot-key table was reloaded: the function buttons follow it.
    virtual void UpdateFunctionButtons() = 0;
    // The work offsets or their comments were edited or imported.
    virtual void OffsetsChanged() = 0;
    // The macro folder's files changed: the user-macro list follows.
    virtual void UserMacrosChanged() = 0;
    // The active machine state: its variables, tool and offset.
    virtual MachineState& State() = 0;
    // Tool tips and the layout follow the GUI settings.
    virtual void GuiSettingsChanged() = 0;
    // Drops the loaded program; false when it could not be dropped now.
    virtual bool CloseProgram() = 0;
    // The silent check of a user right.
    virtual bool HasRight(int right) = 0;
    // The running machine as the offset dialogs see it.
    virtual WorkOffsetTarget& Offsets() = 0;
    // The clock the window's workers run on.
    virtual Clock& TimeSource() = 0;
    // The tool-path view; null before the machine is attached.
    virtual GCodeGrafic* ToolPathView() = 0;
    // A hole job was imported: the window switches to its hole-job display.
    virtual void EnterHoleJobMode() = 0;
    // The tool in the spindle taken again from the tool table, without a change.
    virtual void ReselectTool() = 0;
    // A line in the window's message list.
    virtual void Print(const std::string& text) = 0;
};
