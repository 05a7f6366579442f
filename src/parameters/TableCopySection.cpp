#include "parameters/TableCopySection.h"

#include "parameters/ParaFile.h"

#include <mutex>

void TableCopySection::Export(ParaFile& archive, bool /*withModules*/)
{
    std::lock_guard<std::mutex> lock(m_table.Guard());
    for (std::size_t i = 0; i < m_table.GetLineCount(); ++i)
        if (!m_table.GetLine(i).empty())
            archive.AddLine(m_table.GetLine(i));
}

bool TableCopySection::Import(ParaFile& body, bool /*withModules*/)
{
    std::lock_guard<std::mutex> lock(m_table.Guard());
    m_table.Clear();
    for (std::size_t i = 0; i < body.GetLineCount(); ++i)
        m_table.AddLine(body.GetLine(i));
    return m_table.Write();
}
