#pragma once

class GUI_Handler;
class MachineState;
class OffsetDisplayView;

// The work offset, the transformation and the tool length compensation as
// the main window shows them, and the G43/G49 toggles that switch the
// compensation. The toggles' state lives in the handler (key 11).
class OffsetDisplay {
public:
    OffsetDisplay(OffsetDisplayView& view, GUI_Handler& handler) : m_view(view), m_handler(handler) {}

    // Redraws when forced or when the offset, the transformation or the
    // compensation changed since the last call; true when it redrew.
    bool Update(MachineState& state, bool force);
    // A click on a G43/G49 toggle: flips the compensation unless a program
    // runs; the display follows the machine state in every case.
    void OnToggle(MachineState& state, bool programRunning);
    // Mode bit 6 as the toggles show it; the offset is applied again with or
    // without the tool length.
    void ApplyToggle(MachineState& state);

private:
    OffsetDisplayView& m_view;
    GUI_Handler& m_handler;
    int m_shownOffset = 0;
    bool m_shownTransform = false;
};
