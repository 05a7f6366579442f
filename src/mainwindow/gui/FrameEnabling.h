#pragma once

#include <functional>

class AxisMapping;
class ControlEnabling;
class wxWindow;

// Puts the main window's enabling rules onto its widgets, found by their
// window names below root.
class FrameEnabling {
public:
    // The jog buttons of every axis, the diagonals and the park and zero toggles.
    static void ApplyJogButtons(wxWindow& root, const ControlEnabling& enabling);
    // The jog buttons and letters of Z, A, B, C, U/V and W only for the axes
    // the machine uses; X and Y always.
    static void ShowUsedJogAxes(wxWindow& root, const AxisMapping& mapping);
    // The user-macro list, "Invoke" and "Abort" of the Custom page.
    static void ApplyMacroControls(wxWindow& root, const ControlEnabling& enabling);
    // The override sliders and their reset buttons by the override rights.
    static void ApplyOverrideRights(wxWindow& root, const std::function<bool(int)>& right);
    // The resets of the user time (once the operating hours are counted) and
    // of the part counter by their rights.
    static void ApplyResetRights(wxWindow& root, const std::function<bool(int)>& right, bool hoursCounted);

    static constexpr int RightResetTimer = 13040000;
};
