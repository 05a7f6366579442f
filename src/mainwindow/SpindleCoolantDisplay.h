#pragma once

#include <functional>
#include <optional>

class GUI_Handler;

// The spindle, torch and coolant toggles follow the machine state's mode
// bits (0 M3, 1 M4, 2 M7, 3 M8). Without separate counter-clockwise or mist
// buttons the single button shows either. Only changes are written.
class SpindleCoolantDisplay {
public:
    explicit SpindleCoolantDisplay(GUI_Handler& gui) : m_gui(gui) {}

    // The state the coolant output (signal 71) must take when either coolant
    // toggle changed, else none.
    std::optional<bool> Update(const std::function<bool(int bit)>& modeBit, bool displayM4, bool displayM7);

private:
    GUI_Handler& m_gui;
    bool m_cw = false;
    bool m_ccw = false;
    bool m_mist = false;
    bool m_flood = false;
};
