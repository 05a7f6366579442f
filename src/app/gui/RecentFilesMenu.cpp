/*
 * Keeps a submenu in step with the recent files list and turns a click into a path for the loader.
 * A fixed block of ids is bound to the owner once, and list position i is shown under m_ids[i], so
 * the items can be rebuilt at will without binding again. The owner must outlive the menu, which
 * unbinds from it at the end.
 */
#include "app/gui/RecentFilesMenu.h"

#include <wx/msgdlg.h>
#include <wx/window.h>

RecentFilesMenu::RecentFilesMenu(wxEvtHandler& owner, GuiParameters& record, ParaFile& file)
    : m_owner(owner), m_list(record, file)
{
    for (int i = 0; i < RecentFilesList::MaxEntries; ++i)
        m_ids.push_back(wxWindow::NewControlId());
    m_clearId = wxWindow::NewControlId();
    for (int id : m_ids)
        m_owner.Bind(wxEVT_MENU, &RecentFilesMenu::OnSelect, this, id);
    m_owner.Bind(wxEVT_MENU, &RecentFilesMenu::OnSelect, this, m_clearId);
    Rebuild();
}

RecentFilesMenu::~RecentFilesMenu()
{
    for (int id : m_ids) {
        // Unbound before the id is released, so an id handed out again cannot reach OnSelect.
        m_owner.Unbind(wxEVT_MENU, &RecentFilesMenu::OnSelect, this, id);
        wxWindow::UnreserveControlId(id);
    }
    m_owner.Unbind(wxEVT_MENU, &RecentFilesMenu::OnSelect, this, m_clearId);
    wxWindow::UnreserveControlId(m_clearId);
}

void RecentFilesMenu::Rebuild()
{
    // Takes the first item each time, as the rest move up.
    while (GetMenuItemCount() > 0)
        Destroy(FindItemByPosition(0));
    const std::vector<std::string>& files = m_list.Entries();
    for (size_t i = 0; i < files.size(); ++i)
        Append(m_ids[i], wxString::FromUTF8(files[i]));
    AppendSeparator();
    Append(m_clearId, _("Clear history"));
}

void RecentFilesMenu::AddFile(const std::string& path)
{
    m_list.Add(path);
    Rebuild();
}

void RecentFilesMenu::OnSelect(wxCommandEvent& event)
{
    if (event.GetId() == m_clearId) {
        // Written by the next file loaded: a run without one keeps the old list.
        m_list.Clear();
        Rebuild();
        return;
    }
    const std::vector<std::string>& files = m_list.Entries();
    size_t position = 0;
    // A click on m_ids[2] stops at position 2, the third file; an id with no entry behind it runs
    // to the end and is ignored.
    while (position < files.size() && m_ids[position] != event.GetId())
        ++position;
    if (position == files.size())
        return;
    // Copied, so the path stays valid whatever Choose does to the list.
    const std::string path = files[position];
    if (m_list.Choose(path)) {
        if (m_load)
            m_load(path);
        return;
    }
    wxMessageBox(_("File does not exist or access denied:\n") + wxString::FromUTF8(path), _("Error loading file"),
                 wxOK | wxCENTRE);
    Rebuild();
}
