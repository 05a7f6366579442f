#pragma once

class GUI_Handler;
class ThcState;

// The "THC" toggles show the torch's arc-OK state, and while a program runs
// the "Auto volt" box follows the stage's automatic mode. Each is written
// only when it changes.
class ThcControlsDisplay {
public:
    explicit ThcControlsDisplay(GUI_Handler& handler) : m_handler(handler) {}

    // thc: the active machine's stage; none before a machine is attached.
    void Update(const ThcState* thc, bool programRunning);

private:
    GUI_Handler& m_handler;
    bool m_shownArcOk = false;
    int m_shownAutoMode = -1;
};
