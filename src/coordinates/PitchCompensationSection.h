#pragma once

#include "parameters/ArchiveSection.h"

// "PitchCompensation": the pitch and backlash tables of the nine axis slots.
// The table file also holds the surface map, whose keys an import keeps.
class PitchCompensationSection : public ArchiveSection {
public:
    explicit PitchCompensationSection(ParaFile& table) : m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    ParaFile& m_table;
};
