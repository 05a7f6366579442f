#pragma once

#include "app/RecentFilesList.h"

#include <wx/menu.h>

#include <functional>
#include <string>
#include <vector>

class GuiParameters;
class ParaFile;

// The "Recent files" submenu: the last ten NC files, the newest first, a
// separator and "Clear history". Choosing an entry hands its path to the
// loader, which calls AddFile for every file it loads.
class RecentFilesMenu : public wxMenu {
public:
    using LoadFile = std::function<void(const std::string& path)>;

    // The menu's events are handled on `owner` (the main window).
    RecentFilesMenu(wxEvtHandler& owner, GuiParameters& record, ParaFile& file);
    ~RecentFilesMenu() override;

    void SetLoadCallback(LoadFile load) { m_load = std::move(load); }
    void AddFile(const std::string& path);

    const std::vector<std::string>& Files() const { return m_list.Entries(); }
    // The menu id of the entry at a position (0 the newest), and of "Clear history".
    int EntryId(int position) const { return m_ids[static_cast<size_t>(position)]; }
    int ClearId() const { return m_clearId; }

private:
    void OnSelect(wxCommandEvent& event);
    void Rebuild();

    wxEvtHandler& m_owner;
    RecentFilesList m_list;
    std::vector<int> m_ids;
    int m_clearId;
    LoadFile m_load;
};
