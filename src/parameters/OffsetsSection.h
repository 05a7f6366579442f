#pragma once

#include "parameters/ArchiveSection.h"

class SettingsStore;

// "Offsets": work offsets, their comments and frames, park positions and the
// safe Z level, read against the current axis mapping.
class OffsetsSection : public ArchiveSection {
public:
    OffsetsSection(SettingsStore& store, ParaFile& table) : m_store(store), m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    SettingsStore& m_store;
    ParaFile& m_table;
};
