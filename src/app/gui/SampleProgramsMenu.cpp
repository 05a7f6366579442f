/*
 * Scans the folder once, at construction, then gives each file a reserved control id and binds
 * that id on the owner. m_ids and m_files run in parallel, so a selection is mapped back to its
 * path by position. The owner must outlive the menu, because the destructor unbinds from it.
 */
#include "app/gui/SampleProgramsMenu.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"

#include <wx/intl.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

SampleProgramsMenu::SampleProgramsMenu(wxEvtHandler& owner, const std::string& folder, LoadFile load)
    : m_owner(owner), m_files(Scan(folder)), m_load(std::move(load))
{
    for (const std::string& file : m_files) {
        const int id = wxWindow::NewControlId();
        m_ids.push_back(id);
        Append(id, wxString::FromUTF8(fs::path(file).filename().string()));
        m_owner.Bind(wxEVT_MENU, &SampleProgramsMenu::OnSelect, this, id);
    }
    // The placeholder's id stays out of m_ids, which keeps both lists equally long.
    if (m_files.empty())
        Append(wxID_ANY, _("(no sample programs installed)"))->Enable(false);
}

SampleProgramsMenu::~SampleProgramsMenu()
{
    for (int id : m_ids) {
        // Unbound before the id is given back, so a later control that receives the same id cannot
        // reach this menu.
        m_owner.Unbind(wxEVT_MENU, &SampleProgramsMenu::OnSelect, this, id);
        wxWindow::UnreserveControlId(id);
    }
}

std::vector<std::string> SampleProgramsMenu::Scan(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads do not throw: a missing or unreadable folder yields an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_regular_file(ec) && Utils::MatchFileNameNoCase(name, "*.nc"))
            files.push_back(it->path().string());
    }
    // Plain byte order, so "B.nc" comes before "a.nc".
    std::sort(files.begin(), files.end());
    return files;
}

void SampleProgramsMenu::OnSelect(wxCommandEvent& event)
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), event.GetId());
    if (it == m_ids.end()) {
        event.Skip();
        return;
    }
    const std::string& path = m_files[static_cast<size_t>(it - m_ids.begin())];
    LogMessage(19, "UserAction: SampleProgram %s", path.c_str());
    if (m_load)
        m_load(path);
}
