/*
 * Compares the torch stage's two flags with the values last shown and writes a control only on a
 * difference.
 */
#include "mainwindow/ThcControlsDisplay.h"

#include "interpreter/ThcState.h"
#include "mainwindow/GUI_Handler.h"

void ThcControlsDisplay::Update(const ThcState* thc, bool programRunning)
{
    if (!thc)
        return;
    const bool arcOk = thc->GetArcOk();
    if (arcOk != m_shownArcOk) {
        m_handler.SetControlState(GUI_Handler::KeyThc, arcOk);
        m_shownArcOk = arcOk;
    }
    if (!programRunning)
        return;
    const int autoMode = thc->GetAutoMode() ? 1 : 0;
    // The initial -1 equals neither 0 nor 1, so the first update during a program writes the box.
    if (autoMode != m_shownAutoMode) {
        m_handler.SetControlState(GUI_Handler::KeyAutoVolt, autoMode != 0);
        m_shownAutoMode = autoMode;
    }
}
