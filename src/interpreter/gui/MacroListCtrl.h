#pragma once

#include <wx/listctrl.h>

#include <string>

// The 56 macros in two columns, "Name" and "Description"; row index equals
// the macro table's row.
class MacroListCtrl : public wxListCtrl {
public:
    MacroListCtrl(wxWindow* parent, wxWindowID id, const std::string& folder, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                  const wxString& name = "ID_LISTCTRL1");

    // Rebuilds columns and rows with the descriptions of the folder's files.
    void Fill(const std::string& folder);
    // Column 0 of the selected row; false without a selection.
    bool GetSelectedName(std::string& name) const;
    int SelectedRow() const { return m_selected; }
    void SetSelectedRow(int row) { m_selected = row; }

private:
    int m_selected = -1;
};
