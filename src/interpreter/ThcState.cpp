#include "interpreter/ThcState.h"

#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"

ThcState::~ThcState() { machineState = nullptr; }

bool ThcState::ModeBit(int n) const { return machineState != nullptr && machineState->GetModeBit(n); }

void ThcState::SetModeBit(int n, bool on)
{
    if (machineState != nullptr)
        machineState->SetModeBit(n, on);
}

bool ThcState::RequestOn()
{
    SetModeBit(MsbThcRequested, true);
    if (!armed || !ModeBit(MsbArcOk))
        return false;
    const bool wasActive = active.load();
    arcOk = true;
    active = true;
    activated = true;
    return !wasActive;
}

void ThcState::RequestOff()
{
    SetModeBit(MsbThcRequested, false);
    if (armed)
        arcOk = false;
    active = false;
}

bool ThcState::SetArcOk(bool on)
{
    SetModeBit(MsbArcOk, on);
    arcOk = on;
    if (!armed)
        return false;
    if (on && ModeBit(MsbThcRequested) && !active) {
        active = true;
        return true;
    }
    if (!on && active) {
        active = false;
        return true;
    }
    return false;
}

void ThcState::Arm()
{
    armed = true;
    arcOk = false;
}

void ThcState::Disarm()
{
    armed = false;
    active = false;
    arcOk = ModeBit(MsbArcOk);
}

bool ThcState::TakeActivated()
{
    return activated.exchange(false);
}
