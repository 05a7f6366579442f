/*
 * Fills a two-column list from the macro table with list index equal to table row, and remembers
 * the selected row as its owner reports it.
 */
#include "interpreter/gui/MacroListCtrl.h"

#include "interpreter/MacroTable.h"

MacroListCtrl::MacroListCtrl(wxWindow* parent, wxWindowID id, const std::string& folder, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, wxDefaultValidator, name)
{
    Fill(folder);
}

void MacroListCtrl::Fill(const std::string& folder)
{
    // ClearAll removes the columns too, so they are inserted again below.
    ClearAll();
    m_selected = -1;
    InsertColumn(0, _("Name"), wxLIST_FORMAT_LEFT, 75);
    InsertColumn(1, _("Description"), wxLIST_FORMAT_LEFT, 250);
    for (int row = 0; row < MacroTable::Rows; ++row) {
        InsertItem(row, wxString::FromUTF8(MacroTable::Name(row)));
        SetItem(row, 1, wxString::FromUTF8(MacroTable::Description(folder, row)));
    }
}

bool MacroListCtrl::GetSelectedName(std::string& name) const
{
    // Rejects -1 as well as a row past the end.
    if (m_selected < 0 || m_selected >= GetItemCount())
        return false;
    name = GetItemText(m_selected, 0).utf8_string();
    return true;
}
