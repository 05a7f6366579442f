/*
 * Copies a table file line by line into an archive and back, under the table's guard. An import
 * first offers the body to the take handler. Only without an answer from it are the table's lines
 * replaced and written, and the reload run.
 */
#include "parameters/TableCopySection.h"

#include "parameters/ParaFile.h"

#include <mutex>
#include <string>
#include <vector>

bool TableCopySection::Kept(std::string_view line, bool withModules) const
{
    return withModules || !m_isModuleKey || !m_isModuleKey(ParaFile::KeyOf(line));
}

void TableCopySection::Export(ParaFile& archive, bool withModules)
{
    std::lock_guard<std::mutex> lock(m_table.Guard());
    for (std::size_t i = 0; i < m_table.GetLineCount(); ++i)
        if (!m_table.GetLine(i).empty() && Kept(m_table.GetLine(i), withModules))
            archive.AddLine(m_table.GetLine(i));
}

bool TableCopySection::Import(ParaFile& body, bool withModules)
{
    if (m_take)
        if (const std::optional<bool> taken = m_take(body))
            return *taken;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(m_table.Guard());
        // Without the module addresses the table's own stay.
        std::vector<std::string> own;
        // Collected before Clear, which would drop them.
        for (std::size_t i = 0; i < m_table.GetLineCount(); ++i)
            if (!Kept(m_table.GetLine(i), withModules))
                own.push_back(m_table.GetLine(i));
        m_table.Clear();
        for (std::size_t i = 0; i < body.GetLineCount(); ++i)
            if (Kept(body.GetLine(i), withModules))
                m_table.AddLine(body.GetLine(i));
        for (const std::string& line : own)
            m_table.AddLine(line);
        written = m_table.Write();
    }
    // Runs once the guard is released, so a reload may lock it again, and runs even when the write
    // failed.
    if (m_reload)
        m_reload();
    return written;
}
