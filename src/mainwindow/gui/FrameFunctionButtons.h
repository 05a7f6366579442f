#pragma once

#include <functional>

class GUI_Handler;
class Hotkeys;
class wxWindow;

// The three user function buttons (a copy on the Program and on the Jog/Setup
// page each) and "Open MDI...". A function button shows and acts as the
// hot-key table binds it: labelled after its action, hidden while it has
// none, and a click runs that action through the table as any key would.
class FrameFunctionButtons {
public:
    static constexpr int Count = 3;
    static constexpr int RightOpenMdi = 13010000;

    FrameFunctionButtons(wxWindow& root, GUI_Handler& handler, Hotkeys& table, std::function<void()> openMdi);

    // After the table changed: at start and after the hot-key dialog.
    void Update();
    // "Open MDI..." follows the user's right.
    void ApplyRights(const std::function<bool(int)>& right);

private:
    void UpdateButton(int button);

    wxWindow& m_root;
    GUI_Handler& m_handler;
    Hotkeys& m_table;
};
