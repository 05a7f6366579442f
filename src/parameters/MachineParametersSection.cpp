/*
 * Carries the machine's general settings, axis mapping and axis parameters between the store and a
 * parameter file. Both directions work on copies of the current records, and an import loads all
 * three before it applies any.
 */
#include "parameters/MachineParametersSection.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

void MachineParametersSection::Export(ParaFile& archive, bool withModules)
{
    const auto current = m_store.Current();
    GeneralSettings general = *current->general;
    general.Save(archive, withModules);
    current->mapping->WriteToFile(archive);
    AxisParameters axes;
    axes.CopyValuesFrom(*current->axes);
    axes.Save(archive);
}

bool MachineParametersSection::Import(ParaFile& body, bool withModules)
{
    const auto current = m_store.Current();
    AxisMapping mapping = *current->mapping;
    mapping.ReadFromFile(body);
    AxisParameters axes;
    axes.CopyValuesFrom(*current->axes);
    axes.Load(body);
    GeneralSettings general = *current->general;
    general.Load(body, withModules);
    bool written = m_store.ApplyAxisMapping(mapping, m_table);
    // ApplySettings stands first in the condition so that it runs even when the mapping could not
    // be written.
    written = m_store.ApplySettings(general, axes, m_table) && written;
    return written;
}
