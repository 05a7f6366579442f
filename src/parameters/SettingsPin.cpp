#include "parameters/SettingsPin.h"

#include "parameters/SettingsStore.h"

SettingsPin::SettingsPin(const SettingsStore& store)
    : m_snapshot(s_current != nullptr ? s_current->m_snapshot : store.Current()), m_outer(s_current)
{
    s_current = this;
}

SettingsPin::~SettingsPin()
{
    // A nested pin hands its worker's own changes back to the outer one.
    if (m_outer != nullptr)
        m_outer->m_snapshot = m_snapshot;
    s_current = m_outer;
}
