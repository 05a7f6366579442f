/*
 * Lists the pens of a plot from a vector that belongs to the caller. The list keeps only a
 * pointer, so the vector must outlive it or be replaced through SetPens, and changed pens show up
 * after Refill.
 */
#include "import/gui/PenListCtrl.h"

#include "foundation/NumberText.h"
#include "import/HpglPenTable.h"

#include <wx/intl.h>

PenListCtrl::PenListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "ID_LISTCTRL1")
{}

void PenListCtrl::SetPens(std::vector<HpglPen>* pens)
{
    m_pens = pens;
    Refill();
}

void PenListCtrl::Refill()
{
    // Clearing comes before the null check, so that a null list empties the table.
    ClearAll();
    if (m_pens == nullptr)
        return;
    int column = 0;
    for (const char* heading : HpglPenTable::Headings()) {
        const wxString text = wxGetTranslation(heading);
        InsertColumn(column, text, wxLIST_FORMAT_LEFT);
        SetColumnWidth(column++, GetTextExtent(text).x + FromDIP(10));
    }
    long row = 0;
    // ListedPens yields indexes into the vector, and pens can be skipped: with indexes 1 and 4,
    // row 1 shows the pen at index 4. That is why GetSelectedPen reads column 0 instead of using
    // the row.
    for (int index : HpglPenTable::ListedPens(*m_pens)) {
        const auto cells = HpglPenTable::Cells((*m_pens)[static_cast<std::size_t>(index)]);
        InsertItem(row, wxString::FromUTF8(cells[0]));
        for (int c = 1; c < HpglPenTable::Columns; ++c)
            SetItem(row, c, wxString::FromUTF8(cells[static_cast<std::size_t>(c)]));
        ++row;
    }
}

bool PenListCtrl::GetSelectedPen(int& pen) const
{
    if (m_selectedRow < 0 || m_selectedRow >= GetItemCount())
        return false;
    pen = Utils::TextToInt(GetItemText(m_selectedRow, 0).utf8_string());
    return true;
}
