#include "mainwindow/gui/MessageListMenu.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <algorithm>

MessageListMenu::MessageListMenu(std::vector<wxListCtrl*> lists)
    : m_lists(std::move(lists)), m_clearId(wxWindow::NewControlId())
{
    for (wxListCtrl* list : m_lists) {
        list->Bind(wxEVT_RIGHT_DOWN, [this, list](wxMouseEvent& event) { OnRightClick(*list, event); });
        list->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ClearAll(); }, m_clearId);
        list->Bind(wxEVT_SIZE, [list](wxSizeEvent& event) {
            event.Skip();
            FitColumn(*list);
        });
        list->Bind(wxEVT_MOTION, [list](wxMouseEvent& event) {
            event.Skip();
            ShowTipAt(*list, event.GetPosition());
        });
    }
}

void MessageListMenu::FitColumn(wxListCtrl& list)
{
    if (list.GetColumnCount() < 1)
        return;
    // As wide as the list, wider for a longer message: the list then scrolls
    // sideways instead of cutting the text.
    int width = list.GetClientSize().GetWidth();
    for (long row = 0; row < list.GetItemCount(); ++row)
        width = std::max(width, list.GetTextExtent(list.GetItemText(row)).GetWidth() + 16);
    if (list.GetColumnWidth(0) != width)
        list.SetColumnWidth(0, width);
}

void MessageListMenu::ShowTipAt(wxListCtrl& list, const wxPoint& point)
{
    int flags = 0;
    const long row = list.HitTest(point, flags);
    const wxString text = row >= 0 ? list.GetItemText(row) : wxString();
    if (list.GetToolTipText() != text)
        list.SetToolTip(text.empty() ? _("Click right to clear") : text);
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
