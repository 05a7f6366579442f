/*
 * Works on a list in memory and copies it into the record's slots at each save. Add and Remove
 * save at once, and Choose drops an unreadable file by way of Remove. Clear touches the memory
 * only, so the slots and the file keep the old entries until a later save.
 */
#include "app/RecentFilesList.h"

#include "foundation/TextMark.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterMessageBox.h"

#include <algorithm>
#include <unistd.h>

RecentFilesList::RecentFilesList(GuiParameters& record, ParaFile& file) : m_record(record), m_file(file)
{
    for (const std::string& slot : m_record.recentFiles)
        if (!slot.empty())
            m_entries.push_back(slot);
}

void RecentFilesList::Add(const std::string& path)
{
    // The old place is given up before the new one is made: adding C to A, B, C gives C, A, B.
    auto it = std::find(m_entries.begin(), m_entries.end(), path);
    if (it != m_entries.end())
        m_entries.erase(it);
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > MaxEntries)
        m_entries.resize(MaxEntries);
    SaveOrReport();
}

bool RecentFilesList::Remove(const std::string& path)
{
    auto it = std::find(m_entries.begin(), m_entries.end(), path);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    SaveOrReport();
    return true;
}

void RecentFilesList::Clear()
{
    m_entries.clear();
}

bool RecentFilesList::Choose(const std::string& path)
{
    if (::access(path.c_str(), R_OK) == 0)
        return true;
    Remove(path);
    return false;
}

bool RecentFilesList::Save()
{
    // Every slot is written, those past the end of the list as empty; otherwise removed entries
    // would return at the next start.
    for (int i = 0; i < GuiParameters::NumRecentFiles; ++i)
        m_record.recentFiles[i] = static_cast<size_t>(i) < m_entries.size() ? m_entries[static_cast<size_t>(i)] : "";
    return m_record.Save(m_file);
}

void RecentFilesList::SaveOrReport()
{
    if (!Save())
        ReportWriteFailure(m_file.GetName(), TextMark("The list of recent files holds until the program ends."));
}
