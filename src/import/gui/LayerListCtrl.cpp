/*
 * Shows the layer table of a post-processor as a report list. Fill rebuilds columns and rows from
 * LayerTable, so it has to be called again after layer values change. The remembered row is a
 * public field set from outside, and a layer is identified by the name shown in that row.
 */
#include "import/gui/LayerListCtrl.h"

#include "import/LayerTable.h"

#include <wx/intl.h>

LayerListCtrl::LayerListCtrl(wxWindow* parent, wxWindowID id, PostProcessor& pp, const wxPoint& pos, const wxSize& size,
                             long style, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, wxDefaultValidator, name), m_pp(pp)
{
    Fill();
}

void LayerListCtrl::AddColumn(int index, const wxString& heading, int widthDialogUnits)
{
    InsertColumn(index, heading, wxLIST_FORMAT_LEFT);
    int width = 0;
    if (widthDialogUnits > 0) {
        width = ConvertDialogToPixels(wxSize(widthDialogUnits, 0)).x;
    } else {
        // A width of 0 means as wide as the translated heading plus 10 dialog units, so a longer
        // translation is not cut off.
        width = GetTextExtent(heading).x + ConvertDialogToPixels(wxSize(10, 0)).x;
    }
    SetColumnWidth(index, width);
}

void LayerListCtrl::Fill()
{
    Freeze();
    ClearAll();
    const auto& headings = LayerTable::Headings();
    for (int c = 0; c < LayerTable::Columns; ++c)
        AddColumn(c, wxGetTranslation(wxString::FromUTF8(headings[static_cast<std::size_t>(c)])),
                  c == LayerTable::NameColumn ? 80 : 0);
    long row = 0;
    for (const auto& cells : LayerTable::Rows(m_pp)) {
        InsertItem(row, wxString::FromUTF8(cells[0]));
        for (int c = 1; c < LayerTable::Columns; ++c)
            SetItem(row, c, wxString::FromUTF8(cells[static_cast<std::size_t>(c)]));
        ++row;
    }
    Thaw();
}

// Leaves name untouched on failure. The upper bound matters because Fill keeps the remembered row,
// which may lie past the end of a table that became shorter.
bool LayerListCtrl::GetSelectedLayerName(wxString& name) const
{
    if (m_selectedRow < 0 || m_selectedRow >= GetItemCount())
        return false;
    name = GetItemText(m_selectedRow, LayerTable::NameColumn);
    return true;
}
