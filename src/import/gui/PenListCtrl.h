#pragma once

#include <wx/listctrl.h>

#include <vector>

struct HpglPen;

// The plot's pens, one row per pen the plot selected; remembers the row the
// operator last selected. Pens are found again by the number in column 0.
class PenListCtrl : public wxListCtrl {
public:
    PenListCtrl(wxWindow* parent, wxWindowID id);

    // The list shown (not owned); null shows nothing.
    void SetPens(std::vector<HpglPen>* pens);
    void Refill();
    void SetSelectedRow(int row) { m_selectedRow = row; }
    // False without a remembered row inside the table.
    bool GetSelectedPen(int& pen) const;

private:
    std::vector<HpglPen>* m_pens = nullptr;
    int m_selectedRow = -1;
};
