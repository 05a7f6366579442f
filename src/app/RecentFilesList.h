#pragma once

#include <string>
#include <vector>

class GuiParameters;
class ParaFile;

// The last ten NC files loaded, the most recent first, kept in the GUI
// parameters' recent-file slots. Paths compare exactly (case matters).
class RecentFilesList {
public:
    static constexpr int MaxEntries = 10;

    // Reads the stored slots, closing up empty ones.
    RecentFilesList(GuiParameters& record, ParaFile& file);

    const std::vector<std::string>& Entries() const { return m_entries; }

    // Puts the path first (moving it when listed, dropping the oldest when
    // full) and saves.
    void Add(const std::string& path);
    // Removes the path and saves; false when it was not listed.
    bool Remove(const std::string& path);
    // Empties the list without saving: the next Add writes it.
    void Clear();
    // For a chosen entry: true when the file can be read; otherwise the
    // entry leaves the list, which is saved.
    bool Choose(const std::string& path);

    // Writes the entries into the record's slots and the record into its
    // file; false when the file could not be written.
    [[nodiscard]] bool Save();

private:
    // Saves; a failure is told (once per file, see ReportWriteFailure).
    void SaveOrReport();

    GuiParameters& m_record;
    ParaFile& m_file;
    std::vector<std::string> m_entries;
};
