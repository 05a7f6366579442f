/*
 * Claims the window's shared activity for the hand-wheel and gives it back: it can begin only from
 * idle, and leaving ends no activity but its own.
 */
#include "mainwindow/HandwheelModeSwitch.h"

#include "foundation/LogMessage.h"

bool HandwheelModeSwitch::Set(bool on)
{
    LogMessage(18, "HandwheelMode on=%d action=%d", on ? 1 : 0, static_cast<int>(m_activity));
    if (on && m_activity == FrameActivity::Idle) {
        if (!m_checkHoming())
            return false;
        LogMessage(18, "HandwheelMode CheckHoming ok");
        // The homing question runs a nested loop: another activity may have begun.
        if (m_activity != FrameActivity::Idle)
            return false;
        m_activity = FrameActivity::Handwheel;
        m_markMoved();
        LogMessage(18, "HandwheelMode action=jogWheel");
        return true;
    }
    if (!on && m_activity == FrameActivity::Handwheel) {
        m_activity = FrameActivity::Idle;
        return true;
    }
    // Switching on twice, or off while something else is active, changes nothing.
    return false;
}
