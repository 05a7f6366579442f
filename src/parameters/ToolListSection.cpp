#include "parameters/ToolListSection.h"

#include "parameters/ParaFile.h"
#include "parameters/ToolTable.h"

#include <mutex>

void ToolListSection::Export(ParaFile& archive, bool /*withModules*/)
{
    // The export writes the archive whole at its end and tells a failure there.
    static_cast<void>(m_tools.Save(archive));
}

bool ToolListSection::Import(ParaFile& body, bool /*withModules*/)
{
    m_tools.Load(body);
    std::lock_guard<std::mutex> lock(m_table.Guard());
    return m_tools.Save(m_table);
}
