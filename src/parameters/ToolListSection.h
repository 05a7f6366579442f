/*
 * Carries the tool table through an archive by handing the whole job to ToolTable; an import also
 * saves the table file.
 */
#pragma once

#include "parameters/ArchiveSection.h"

class ToolTable;

// "ToolList": every tool record.
class ToolListSection : public ArchiveSection {
public:
    ToolListSection(ToolTable& tools, ParaFile& table) : m_tools(tools), m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    ToolTable& m_tools;
    ParaFile& m_table;
};
