#include "mainwindow/gui/MessageListMenu.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

MessageListMenu::MessageListMenu(std::vector<wxListCtrl*> lists)
    : m_lists(std::move(lists)), m_clearId(wxWindow::NewControlId())
{
    for (wxListCtrl* list : m_lists) {
        list->Bind(wxEVT_RIGHT_DOWN, [this, list](wxMouseEvent& event) { OnRightClick(*list, event); });
        list->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ClearAll(); }, m_clearId);
    }
}

void MessageListMenu::ClearAll()
{
    for (wxListCtrl* list : m_lists)
        list->DeleteAllItems();
}

void MessageListMenu::OnRightClick(wxListCtrl& list, wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(m_clearId, _("Clear"));
    list.PopupMenu(&menu, event.GetPosition());
}
