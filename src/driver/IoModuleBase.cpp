#include "driver/IoModuleBase.h"

#include "driver/DoriVozevu.h"
#include "driver/ModuleKind.h"

IoModuleBase::~IoModuleBase()
{
    if (m_handle != 0 && m_driver != nullptr)
        m_driver->CloseModule(m_handle);
}

int IoModuleBase::InputBitOfPin(int) const
{
    return -1;
}

int IoModuleBase::OutputBitOfPin(int) const
{
    return -1;
}

bool IoModuleBase::HasThc() const
{
    return false;
}

bool IoModuleBase::IsAxisControllerKind(const ModuleInfoRecord& record)
{
    switch (GetModuleKind(record)) {
    case MODULE_MOTION_CONTROLLER:
    case MODULE_BREAKOUT:
    case MODULE_HALVORN:
    case MODULE_BREAKOUT_2:
    case MODULE_SMALL_CONTROLLER:
        return true;
    default:
        return false;
    }
}
