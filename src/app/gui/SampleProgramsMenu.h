#pragma once

#include <wx/menu.h>

#include <functional>
#include <string>
#include <vector>

// The "Sample programs" submenu: one entry per NC program in the folder of
// samples shipped with the program, in name order. Choosing one hands its
// path to the loader, as File > Open would.
class SampleProgramsMenu : public wxMenu {
public:
    using LoadFile = std::function<void(const std::string& path)>;

    // The menu's events are handled on `owner` (the main window).
    SampleProgramsMenu(wxEvtHandler& owner, const std::string& folder, LoadFile load);
    ~SampleProgramsMenu() override;

    const std::vector<std::string>& Files() const { return m_files; }
    int EntryId(size_t position) const { return m_ids[position]; }

    // The NC programs of a folder, full paths in name order.
    static std::vector<std::string> Scan(const std::string& folder);

private:
    void OnSelect(wxCommandEvent& event);

    wxEvtHandler& m_owner;
    std::vector<std::string> m_files;
    std::vector<int> m_ids;
    LoadFile m_load;
};
