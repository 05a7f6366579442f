#pragma once

#include <memory>

class BackEndSignals;
class HardKeyEvent;
class HotkeyHost;
class HotkeyPrompt;
class Hotkeys;
class IoMapping;
class JogSettingsSource;
class ParaFile;
class USB_HandWheel;
class wxWindow;

// The main window's hot-key table with what it needs: the message boxes over
// the window, the jog settings it reads at each press and the window's
// operations its actions call.
class FrameHotkeys {
public:
    FrameHotkeys(wxWindow* parent, std::unique_ptr<HotkeyHost> host);
    ~FrameHotkeys();
    FrameHotkeys(const FrameHotkeys&) = delete;
    FrameHotkeys& operator=(const FrameHotkeys&) = delete;

    Hotkeys& Table() { return *m_table; }
    void SetEnabled(bool on);
    // The hot-key dialog with the keys switched off meanwhile: "Save" writes
    // the table into file, anything else reloads it from there. device: the
    // USB remote device whose keys the dialog may teach, null for none;
    // inputs: the mapped inputs it offers and names, null before the
    // hardware is known.
    void OpenDialog(wxWindow* parent, ParaFile& file, ParaFile& guiSettings, USB_HandWheel* device = nullptr,
                    const IoMapping* inputs = nullptr);
    // Main timer: the changes of the inputs bound as hot keys are queued to
    // the window and run from its event loop.
    void PollHardwareInputs(const BackEndSignals& inputs);

private:
    void OnHardKey(HardKeyEvent& event);

    wxWindow* m_window;
    std::unique_ptr<HotkeyPrompt> m_prompt;
    std::unique_ptr<JogSettingsSource> m_jogSettings;
    std::unique_ptr<HotkeyHost> m_host;
    std::unique_ptr<Hotkeys> m_table;
};
