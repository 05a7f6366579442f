#pragma once

#include "hotkeys/HardKeyChange.h"
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/KeyPhase.h"

#include <memory>
#include <string>
#include <vector>

class BackEndSignals;
class HandWheelFactory;
class HandWheelKeys;
class HandsetInputs;
class HotkeyHost;
class HotkeyPrompt;
class JogSettingsSource;
class ParaFile;

// The assignable machine actions and the keys bound to them: keyboard keys,
// hardware inputs, remote-control keys and the main window's function buttons.
// A key triggers at most one action; an action may have any number of keys.
class Hotkeys {
public:
    // The files a full load may read or convert into.
    struct Files {
        ParaFile* hotkeys = nullptr;     // "Hotkeys.txt"
        ParaFile* guiSettings = nullptr; // the oldest layout lives in the GUI parameter file
    };

    Hotkeys(HotkeyPrompt& prompt, const JogSettingsSource& settings);
    virtual ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // --- table ---
    int GetActionCount() const { return static_cast<int>(m_actions.size()); }
    std::string GetActionName(int action) const;
    // The name, or for a user macro the title of that macro.
    std::string GetActionLabel(int action) const;
    int GetActionParam(int action) const;
    bool IsHandwheelAction(int action) const;
    bool IsMovingAction(int action) const;
    bool HasReleaseAction(int action) const;
    bool HasBinding(int action) const;
    int GetBindingCount(int action) const;
    bool GetBinding(int action, int index, HotkeyBinding& out) const;
    bool FindBinding(const HotkeyBinding& key, int& action, int& index) const;
    int FindFunctionButtonAction(int button) const;

    // --- changes ---
    bool AssignKey(int action, const HotkeyBinding& binding);
    void RemoveBinding(int action, int index);
    void ClearAction(int action);
    void ClearAll();
    void RemoveBindingsOfType(HotkeyType type);

    // --- hand-set logic ---
    void SetHandWheelFactory(HandWheelFactory* factory, const HandsetInputs* inputs);
    void CreateHandWheel(int sigNum);
    // For the inputs bound to hand-set actions: they may have come to a
    // hand-set module only after they were bound (the module search runs
    // after the stored bindings are loaded).
    void CreateHandWheelOfBindings();
    HandWheelKeys* GetHandWheel() const { return m_handWheel.get(); }

    void SetFrame(HotkeyHost* host) { m_frame = host; }
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }

    // --- file ---
    // Writes the current layout into `file` and then to disk.
    [[nodiscard]] bool Save(bool clearFirst, ParaFile& file);
    // A settings archive's section, read as an import file (an old layout is
    // version 2 whatever keys it lacks) and stored in files.hotkeys. A
    // version it cannot read is told and changes nothing, in memory or on
    // disk. False only when the file could not be written.
    bool ImportSection(ParaFile& section, const Files& files);
    // Reads the current or an old layout; false when the file was rejected
    // (the bindings are then untouched and nothing is written).
    bool Load(ParaFile& file, bool functionButtonsOnly, const Files& files);

    // --- dispatch ---
    // Escape and F1..F24 reach the hot keys even while a text field has the focus.
    static bool IsTextEntryKey(int code);
    bool DispatchKey(int code, int mod, KeyPhase phase);
    bool DispatchFunctionButton(int button, bool pressed);
    bool DispatchRemoteKey(int key, bool pressed);
    // The hardware inputs that changed since the last poll, in action order.
    std::vector<HardKeyChange> PollHardwareInputs(const BackEndSignals& inputs);
    void DispatchHardKey(const HardKeyChange& change);

private:
    bool ValidAction(int action) const { return action >= 0 && action < GetActionCount(); }
    bool Dispatch(const HotkeyBinding& key, KeyPhase phase);
    void RunAction(int action, KeyPhase phase);
    void LoadCurrent(ParaFile& file, bool functionButtonsOnly);
    void LoadOld(ParaFile& file, bool functionButtonsOnly);

    HotkeyPrompt& m_prompt;
    const JogSettingsSource& m_settings;
    std::vector<HotkeyAction> m_actions;
    std::unique_ptr<HandWheelKeys> m_handWheel;
    HandWheelFactory* m_handWheelFactory = nullptr;
    const HandsetInputs* m_handsetInputs = nullptr;
    HotkeyHost* m_frame = nullptr;
    bool m_enabled = true;
};
