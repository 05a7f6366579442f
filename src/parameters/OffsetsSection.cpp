/*
 * Carries the work offsets between the live axis parameters and an archive; an import also copies
 * them from the edited parameters into the parameter table and writes it.
 */
#include "parameters/OffsetsSection.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include <mutex>

void OffsetsSection::Export(ParaFile& archive, bool /*withModules*/)
{
    m_store.Current()->axes->SaveOffsets(archive);
}

bool OffsetsSection::Import(ParaFile& body, bool /*withModules*/)
{
    const auto mapping = m_store.Current()->mapping;
    m_store.EditAxisParameters([&](AxisParameters& axes) { axes.LoadOffsets(body, *mapping); });
    // Other writers share the table, so filling and writing it happen under one hold of its guard.
    std::lock_guard<std::mutex> lock(m_table.Guard());
    m_store.Current()->axes->SaveOffsets(m_table);
    return m_table.Write();
}
