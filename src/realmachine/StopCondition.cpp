/*
 * Collects input signals into bit masks per module and tells when one reaches its trigger level.
 * The four lists run in parallel: one index stands for one module with its stop mask, E-stop mask
 * and trigger levels. The controller module gets its masks through the driver, while a condition
 * on other modules is registered so that Check can be used on it.
 */
#include "realmachine/StopCondition.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModuleBase.h"
#include "foundation/LogMessage.h"
#include "io/MappingSnapshot.h"
#include "realmachine/RegisteredStopCondition.h"

namespace {

constexpr int kLogStopMasks = 130;
constexpr int kLogStopHit = 132;

} // namespace

StopCondition::StopCondition(std::shared_ptr<const MappingSnapshot> mapping) : m_mapping(std::move(mapping))
{
    Reset();
}

StopCondition::StopCondition(std::shared_ptr<const MappingSnapshot> mapping, int signal, bool estop, bool whenInactive)
    : StopCondition(std::move(mapping))
{
    AddSignal(signal, estop, whenInactive);
}

StopCondition::StopCondition(std::shared_ptr<const MappingSnapshot> mapping, int signal1, int signal2, bool estop,
                             bool whenInactive1, bool whenInactive2)
    : StopCondition(std::move(mapping))
{
    AddSignal(signal1, estop, whenInactive1);
    AddSignal(signal2, estop, whenInactive2);
}

IoModuleBase* StopCondition::Controller() const
{
    // Null without a mapping, or when the first module is not of this type.
    return m_mapping ? dynamic_cast<IoModuleBase*>(m_mapping->FirstModule()) : nullptr;
}

void StopCondition::Reset()
{
    m_sel.clear();
    m_esel.clear();
    m_st.clear();
    m_modules.clear();
    // Puts the controller, if there is one, at index 0, where SetStopCondition looks for it.
    AddModule(Controller());
}

int StopCondition::AddModule(IoModuleBase* module)
{
    if (module == nullptr)
        return -1;
    // All four lists must grow together, or the shared index would no longer fit.
    m_modules.push_back(module);
    m_sel.push_back(0);
    m_esel.push_back(0);
    m_st.push_back(0);
    return EntryCount() - 1;
}

int StopCondition::FindModule(const IoModuleBase* module) const
{
    for (int i = 0; i < EntryCount(); ++i)
        if (m_modules[static_cast<size_t>(i)] == module)
            return i;
    return -1;
}

bool StopCondition::Locate(int signal, IoModuleBase*& module, uint32_t& bit, bool& inverted) const
{
    // Fails for a signal without an assigned module pin. Adding or removing such a signal then
    // does nothing, with no message.
    const InputSignal* in = m_mapping ? m_mapping->GetInput(signal) : nullptr;
    if (in == nullptr || in->m_module == nullptr || !in->m_pin.IsModulePin() || !in->m_pin.IsAssigned())
        return false;
    // The module gets the pin counted from its own base pin. The result must fit a 32-bit mask; a
    // shift by 32 or more would be undefined.
    const int index = in->m_module->InputBitOfPin(in->m_pin.GetPin() - in->m_module->GetBasePin());
    if (index < 0 || index >= 32)
        return false;
    module = in->m_module;
    bit = 1u << index;
    inverted = in->m_invert;
    return true;
}

void StopCondition::AddSignal(int signal, bool estop, bool whenInactive)
{
    IoModuleBase* module = nullptr;
    uint32_t bit = 0;
    bool inverted = false;
    if (!Locate(signal, module, bit, inverted))
        return;
    int index = FindModule(module);
    if (index < 0)
        index = AddModule(module);
    const size_t i = static_cast<size_t>(index);
    // A signal sits in one of the two masks, not in both; adding it again with the other kind
    // moves it.
    if (estop) {
        m_sel[i] &= ~bit;
        m_esel[i] |= bit;
    } else {
        m_sel[i] |= bit;
        m_esel[i] &= ~bit;
    }
    // The level is that of the raw input. A signal that triggers when active but is inverted stops
    // at 0; if it triggers when inactive and is inverted, the two cancel out and it stops at 1.
    if (whenInactive != inverted) // trigger level 0
        m_st[i] &= ~bit;
    else
        m_st[i] |= bit;
}

void StopCondition::RemoveSignal(int signal)
{
    IoModuleBase* module = nullptr;
    uint32_t bit = 0;
    bool inverted = false;
    if (!Locate(signal, module, bit, inverted))
        return;
    const int index = FindModule(module);
    if (index < 0)
        return;
    const size_t i = static_cast<size_t>(index);
    // The module's entry stays in the lists even with empty masks, so the indexes of the others do
    // not shift.
    m_sel[i] &= ~bit;
    m_esel[i] &= ~bit;
    m_st[i] &= ~bit;
}

bool StopCondition::SetStopCondition(DoriVozevu* driver, RegisteredStopCondition& registered) const
{
    IoModuleBase* controller = Controller();
    // Stays true when there is no driver or no open handle; false means that the driver call
    // failed.
    bool ok = true;
    // AddModule takes no null module, so a match also proves that the controller exists.
    if (EntryCount() > 0 && m_modules[0] == controller) {
        LogMessage(kLogStopMasks, "SetStopCondition sel=%6x st=%6x esel=%6x", m_sel[0], m_st[0], m_esel[0]);
        if (driver != nullptr && controller->m_handle != 0)
            ok = driver->SendStopMasks(controller->m_handle, m_sel[0], m_st[0], m_esel[0]);
    }
    // Any module besides the controller needs the registered check. Otherwise an earlier
    // registration is removed so that it cannot go on stopping.
    if (EntryCount() > 1 || (EntryCount() == 1 && m_modules[0] != controller))
        registered.Register(*this);
    else
        registered.Unregister();
    return ok;
}

bool StopCondition::ClearStopCondition(const MappingSnapshot& mapping, DoriVozevu* driver,
                                       RegisteredStopCondition& registered)
{
    LogMessage(kLogStopMasks, "ClearStopCondition");
    bool ok = true;
    auto* controller = dynamic_cast<IoModuleBase*>(mapping.FirstModule());
    // Zero masks select no input, so nothing triggers any more. The registration is dropped even
    // if sending fails.
    if (controller != nullptr && driver != nullptr && controller->m_handle != 0)
        ok = driver->SendStopMasks(controller->m_handle, 0, 0, 0);
    registered.Unregister();
    return ok;
}

int StopCondition::Check(DoriVozevu* driver, bool readInputs) const
{
    IoModuleBase* controller = Controller();
    for (int index = 0; index < EntryCount(); ++index) {
        const size_t i = static_cast<size_t>(index);
        IoModuleBase* module = m_modules[i];
        // With readInputs the other modules are read afresh and the controller is skipped. Without
        // it, the stored words are checked, the controller's included. A failed read leaves the
        // previous word in use.
        if (readInputs) {
            if (module == controller)
                continue;
            uint32_t word = 0;
            if (driver != nullptr && module->m_handle != 0 && driver->GetInputs(module->m_handle, &word))
                module->m_inputWord.store(word, std::memory_order_release);
        }
        const uint32_t inputs = module->m_inputWord.load(std::memory_order_acquire);
        // A bit is 1 where the input equals its trigger level. With mask 0x3 and levels 0x1,
        // inputs 0x2 give no hit and inputs 0x3 hit on bit 0.
        const uint32_t hit = ~(inputs ^ m_st[i]);
        const bool stopHit = (m_sel[i] & hit) != 0;
        const bool estopHit = (m_esel[i] & hit) != 0;
        if (stopHit || estopHit) {
            LogMessage(kLogStopHit, "Inputs=%04x mask=%4x state=%4x estop=%d", inputs, m_sel[i], m_st[i],
                       estopHit ? 1 : 0);
            // The first module with a hit ends the search; within it, an E-stop (2) goes before a
            // plain stop (1).
            return estopHit ? 2 : 1;
        }
    }
    return 0;
}
