/*
 * Keeps an active flag that turns on only when armed and with both the request and the arc-ok mode
 * bits set; the request bit outlasts a refused RequestOn, so a later SetArcOk(true) can still
 * activate.
 */
#include "interpreter/ThcState.h"

#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"

ThcState::~ThcState()
{
    m_machineState = nullptr;
}

// Without a machine state each bit reads as off, so RequestOn cannot activate.
bool ThcState::ModeBit(int n) const
{
    return m_machineState != nullptr && m_machineState->GetModeBit(n);
}

void ThcState::SetModeBit(int n, bool on)
{
    if (m_machineState != nullptr)
        m_machineState->SetModeBit(n, on);
}

bool ThcState::RequestOn()
{
    SetModeBit(MsbThcRequested, true);
    if (!m_armed || !ModeBit(MsbArcOk))
        return false;
    const bool wasActive = m_active.load();
    m_arcOk = true;
    m_active = true;
    m_activated = true;
    return !wasActive;
}

void ThcState::RequestOff()
{
    SetModeBit(MsbThcRequested, false);
    if (m_armed)
        m_arcOk = false;
    m_active = false;
}

// True means the active flag flipped; repeating the same value returns false.
bool ThcState::SetArcOk(bool on)
{
    SetModeBit(MsbArcOk, on);
    m_arcOk = on;
    if (!m_armed)
        return false;
    if (on && ModeBit(MsbThcRequested) && !m_active) {
        m_active = true;
        return true;
    }
    if (!on && m_active) {
        m_active = false;
        return true;
    }
    return false;
}

void ThcState::Arm()
{
    m_armed = true;
    m_arcOk = false;
}

void ThcState::Disarm()
{
    m_armed = false;
    m_active = false;
    m_arcOk = ModeBit(MsbArcOk);
}

// Reading also clears, so an activation by RequestOn is reported at most once.
bool ThcState::TakeActivated()
{
    return m_activated.exchange(false);
}
