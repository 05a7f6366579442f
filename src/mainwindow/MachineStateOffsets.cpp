#include "mainwindow/MachineStateOffsets.h"

#include "interpreter/MachineState.h"

MachineStateOffsets::MachineStateOffsets(MachineState& state, std::function<AxisVector()> position,
                                         std::function<bool()> running, std::function<void()> changed)
    : m_state(state), m_position(std::move(position)), m_running(std::move(running)), m_changed(std::move(changed))
{}

int MachineStateOffsets::CurrentOffset()
{
    return m_state.GetCurrTransNum();
}

void MachineStateOffsets::SelectOffset(int offset)
{
    m_state.SetCurrOffsetFromFile(offset);
    // The choice comes back at the next start.
    m_state.StoreStateVars();
}

const Transformation& MachineStateOffsets::CurrentTransformation()
{
    return *m_state.GetActiveTrans();
}

void MachineStateOffsets::ChangeOffsetTo(const AxisVector& offset)
{
    // G53 is the machine's own frame and has no offset to change.
    if (m_state.GetCurrTransNum() == 0)
        return;
    m_state.SetCurrOffsetVec(offset);
    m_state.PutCurrOffsetToFile();
    if (m_changed)
        m_changed();
}
