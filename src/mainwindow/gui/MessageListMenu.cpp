/*
 * Hooks the same three handlers to each list: right press, menu command and pointer movement. The
 * command is bound on the list because the pop-up runs there, and clearing goes to the shared
 * store, not to the list's rows.
 */
#include "mainwindow/gui/MessageListMenu.h"

#include "foundation/MessageListStore.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

MessageListMenu::MessageListMenu(std::vector<wxListCtrl*> lists, MessageListStore& store)
    : m_lists(std::move(lists)), m_store(store), m_clearId(wxWindow::NewControlId())
{
    for (wxListCtrl* list : m_lists) {
        list->Bind(wxEVT_RIGHT_DOWN, [this, list](wxMouseEvent& event) { OnRightClick(*list, event); });
        list->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ClearAll(); }, m_clearId);
        list->Bind(wxEVT_MOTION, [list](wxMouseEvent& event) {
            // Skipped so that the list's own movement handling still runs.
            event.Skip();
            ShowTipAt(*list, event.GetPosition());
        });
    }
}

void MessageListMenu::ShowTipAt(wxListCtrl& list, const wxPoint& point)
{
    int flags = 0;
    const long row = list.HitTest(point, flags);
    const wxString text = row >= 0 ? list.GetItemText(row) : wxString();
    // Sets the tip only when the text differs, not at every movement; off the rows HitTest gives a
    // negative index and the hint takes over.
    if (list.GetToolTipText() != text)
        list.SetToolTip(text.empty() ? _("Click right to clear") : text);
}

void MessageListMenu::ClearAll()
{
    m_store.Clear();
}

void MessageListMenu::OnRightClick(wxListCtrl& list, wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(m_clearId, _("Clear"));
    if (m_popup)
        m_popup(list, menu, event.GetPosition());
    else
        list.PopupMenu(&menu, event.GetPosition());
}
