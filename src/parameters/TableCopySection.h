#pragma once

#include "parameters/ArchiveSection.h"

// A group whose owner keeps its whole table file as lines: exported and
// imported line for line. Stands in for owners that read their files
// themselves at start.
class TableCopySection : public ArchiveSection {
public:
    explicit TableCopySection(ParaFile& table) : m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    ParaFile& m_table;
};
