/*
 * Compares the machine state with what was last shown and redraws the view on a difference. Offset
 * and transformation are remembered in members, while the compensation is compared with the toggle
 * state in the handler. A click takes the other direction: the toggle flips, ApplyToggle carries
 * it into the machine state, and a forced Update draws the result.
 */
#include "mainwindow/OffsetDisplay.h"

#include "coordinates/Transformation.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineLayout.h"
#include "mainwindow/OffsetDisplayView.h"

namespace {
constexpr int LogOffsetChange = LogOffsets | LogMessageLevel;
}

bool OffsetDisplay::Update(MachineState& state, bool force)
{
    const int n = state.GetCurrTransNum();
    const bool transform = state.GetPublishedTrans().IsActive();
    const bool g43 = state.GetModeBit(MsbToolLengthComp);
    // The offset values themselves show nowhere here; the state's changed
    // flag is never cleared and would redraw on every tick.
    const bool changed = n != m_shownOffset || transform != m_shownTransform;
    const bool lengthChanged = m_handler.GetControlState(GUI_Handler::KeyToolLength) != g43;
    // Logs one cause per call, the offset first. The number is the G-code: n = 0 logs G53, n = 2
    // logs G55.
    if (n != m_shownOffset)
        LogMessage(LogOffsetChange, "UpdateOffset() offset change G%d", n + 53);
    else if (transform != m_shownTransform)
        LogMessage(LogOffsetChange, "UpdateOffset() Trans changed %d", transform ? 1 : 0);
    else if (lengthChanged)
        LogMessage(LogOffsetChange, "UpdateOffset() LenComp G43 %d", g43 ? 1 : 0);
    m_shownOffset = n;
    m_shownTransform = transform;
    // The remembered values start at offset 0 without transformation, so a first call in exactly
    // that state draws nothing unless forced.
    if (!force && !changed && !lengthChanged)
        return false;
    m_view.SelectOffsetRow(n);
    m_view.SetOffsetState(MachineLayout::OffsetState(n, transform));
    m_handler.SetControlState(GUI_Handler::KeyToolLength, g43);
    return true;
}

void OffsetDisplay::OnToggle(MachineState& state, bool programRunning)
{
    // While a program runs neither the toggle state nor the mode bit changes; the forced update
    // below still redraws, so the clicked control shows the real state again.
    if (!programRunning) {
        const bool on = m_handler.ToggleControl(GUI_Handler::KeyToolLength);
        LogMessage(19, "UserAction: LenComp %d", on ? 1 : 0);
        ApplyToggle(state);
    }
    Update(state, true);
}

void OffsetDisplay::ApplyToggle(MachineState& state)
{
    // The bit must be set before UpdateOffset, which applies the offset again for the new setting.
    state.SetModeBit(MsbToolLengthComp, m_handler.GetControlState(GUI_Handler::KeyToolLength));
    state.UpdateOffset();
}
