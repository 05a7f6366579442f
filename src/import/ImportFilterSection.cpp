/*
 * Carries the DXF import settings between the shared table and an archive through a local
 * DXF_Settings, holding the table's lock only while the table is read, or changed and written.
 */
#include "import/ImportFilterSection.h"

#include "import/DXF_Settings.h"
#include "parameters/ParaFile.h"

#include <mutex>

void ImportFilterSection::Export(ParaFile& archive, bool /*withModules*/)
{
    DXF_Settings settings;
    {
        std::lock_guard<std::mutex> lock(m_table.Guard());
        settings.Load(m_table);
    }
    settings.Store(archive);
}

bool ImportFilterSection::Import(ParaFile& body, bool /*withModules*/)
{
    DXF_Settings settings;
    settings.Load(body);
    std::lock_guard<std::mutex> lock(m_table.Guard());
    settings.Store(m_table);
    return m_table.Write();
}
