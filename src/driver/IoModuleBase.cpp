/*
 * Supplies the defaults of the pin model and the single-bit access to the input and output words
 * that derived module kinds share.
 */
#include "driver/IoModuleBase.h"

#include "driver/DoriVozevu.h"
#include "driver/ModuleKind.h"

// The driver is not owned and must outlive the module, because an open handle is closed through it
// here.
IoModuleBase::~IoModuleBase()
{
    if (m_handle != 0 && m_driver != nullptr)
        m_driver->CloseModule(m_handle);
}

// The bit functions below ignore -1 or read it as off, so a pin without a bit needs no check
// before them.
int IoModuleBase::InputBitOfPin(int) const
{
    return -1;
}

int IoModuleBase::OutputBitOfPin(int) const
{
    return -1;
}

void IoModuleBase::SetOutputBit(int bit, bool on)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, hence the range
    // check first.
    if (bit < 0 || bit >= 32)
        return;
    const uint32_t mask = 1u << bit;
    if (on)
        m_outputWord.fetch_or(mask, std::memory_order_acq_rel);
    else
        m_outputWord.fetch_and(~mask, std::memory_order_acq_rel);
}

bool IoModuleBase::IsOutputBitSet(int bit) const
{
    return bit >= 0 && bit < 32 && (m_outputWord.load(std::memory_order_acquire) & (1u << bit)) != 0;
}

bool IoModuleBase::IsInputBitSet(int bit) const
{
    return bit >= 0 && bit < 32 && (m_inputWord.load(std::memory_order_acquire) & (1u << bit)) != 0;
}

bool IoModuleBase::HasThc() const
{
    return false;
}

bool IoModuleBase::IsAxisControllerKind(const ModuleInfoRecord& record)
{
    return IsAxisControllerKind(GetModuleKind(record));
}

bool IoModuleBase::IsAxisControllerKind(int kind)
{
    switch (kind) {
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
