#pragma once

#include "parameters/ArchiveSection.h"

// "Importfilter": the DXF import settings with their layer records. They
// share the GUI settings file, so an import sets their keys and keeps the
// rest; a running import reads the file when it next opens.
class ImportFilterSection : public ArchiveSection {
public:
    explicit ImportFilterSection(ParaFile& table) : m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    ParaFile& m_table;
};
