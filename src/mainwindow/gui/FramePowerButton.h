#pragma once

#include <functional>

class CloseSequence;
class MainMenuBar;
class wxWindow;

// The power-off option: with it the Program page shows the shut-down button,
// "Quit" and the close box do nothing, and the button runs the shutdown macro
// and closes the window once the machine has come to rest.
class FramePowerButton {
public:
    struct Host {
        // Shows "Machine running" and returns true while the machine is busy.
        std::function<bool()> refuseWhileBusy;
        std::function<void()> startShutdownMacro;
        std::function<bool()> isBackEndBusy;
    };

    FramePowerButton(wxWindow& root, MainMenuBar& menus, CloseSequence& closing, Host host);

    // The option as the GUI settings hold it.
    static bool OptionOn();
    // After the GUI settings changed: the button and "Quit" follow the option.
    void ApplyOption();
    // Main timer: the macro has ended, the window closes.
    void Tick();

private:
    void OnPress();

    wxWindow& m_root;
    MainMenuBar& m_menus;
    CloseSequence& m_closing;
    Host m_host;
};
