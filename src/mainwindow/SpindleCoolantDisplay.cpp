/*
 * Compares the mode bits with the values last shown, writes the toggles that differ and keeps the
 * new values for the next call. The coolant part also yields the output state, on for mist or
 * flood.
 */
#include "mainwindow/SpindleCoolantDisplay.h"

#include "mainwindow/GUI_Handler.h"

std::optional<bool> SpindleCoolantDisplay::Update(const std::function<bool(int bit)>& modeBit, bool displayM4,
                                                  bool displayM7)
{
    bool cw = modeBit(0);
    const bool ccw = modeBit(1);
    // Only cw takes in the other bit; ccw is still tracked and written by itself.
    if (!displayM4)
        cw = cw || ccw;
    if (cw != m_cw) {
        m_cw = cw;
        m_gui.SetControlState(GUI_Handler::KeySpindleCw, cw);
        m_gui.SetControlState(GUI_Handler::KeyTorch, cw);
    }
    if (ccw != m_ccw) {
        m_ccw = ccw;
        m_gui.SetControlState(GUI_Handler::KeySpindleCcw, ccw);
    }
    const bool mist = modeBit(2);
    bool flood = modeBit(3);
    if (!displayM7)
        flood = flood || mist;
    // Taken before the members are updated below, or it would always be false.
    const bool changed = mist != m_mist || flood != m_flood;
    if (mist != m_mist) {
        m_mist = mist;
        m_gui.SetControlState(GUI_Handler::KeyMist, mist);
    }
    if (flood != m_flood) {
        m_flood = flood;
        m_gui.SetControlState(GUI_Handler::KeyFlood, flood);
    }
    if (!changed)
        return std::nullopt;
    return mist || flood;
}
