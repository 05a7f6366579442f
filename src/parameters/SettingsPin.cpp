#include "parameters/SettingsPin.h"

#include "parameters/SettingsStore.h"

namespace {

thread_local SettingsPin* t_pin = nullptr;

} // namespace

SettingsPin::SettingsPin(const SettingsStore& store)
    : m_snapshot(t_pin != nullptr ? t_pin->m_snapshot : store.Current()), m_outer(t_pin)
{
    t_pin = this;
}

SettingsPin::~SettingsPin()
{
    // A nested pin hands its worker's own changes back to the outer one.
    if (m_outer != nullptr)
        m_outer->m_snapshot = m_snapshot;
    t_pin = m_outer;
}

SettingsPin* SettingsPin::Current()
{
    return t_pin;
}
