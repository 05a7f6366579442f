#pragma once

#include "coordinates/PitchCompensationSection.h"
#include "parameters/GuiParametersSection.h"
#include "parameters/ParameterArchive.h"
#include "parameters/StandardArchiveSections.h"

class MachineState;

// A parameter archive with every group this program carries registered: the
// tables, the GUI record and the pitch compensation. Program paths an
// archive brings are taken only when the operator agrees.
class ArchiveOwners {
public:
    explicit ArchiveOwners(MachineState& variables);
    ParameterArchive& Archive() { return m_archive; }

private:
    StandardArchiveSections m_standard;
    GuiParametersSection m_gui;
    PitchCompensationSection m_pitch;
    ParameterArchive m_archive;
};
