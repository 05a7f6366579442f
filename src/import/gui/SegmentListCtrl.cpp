/*
 * Displays the rows of a segment model in a report list. The model is held by reference and must
 * outlive the control; it is read only during Fill, so a changed model needs another call.
 */
#include "import/gui/SegmentListCtrl.h"

#include "import/SegmentListModel.h"

#include <wx/intl.h>

SegmentListCtrl::SegmentListCtrl(wxWindow* parent, wxWindowID id, const SegmentListModel& model, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, wxDefaultValidator, name), m_model(model)
{
    Fill();
}

void SegmentListCtrl::Fill()
{
    // Drawing is held back until Thaw, so the emptied and half-filled list does not flicker.
    Freeze();
    ClearAll();
    const auto& headers = m_model.HeaderTexts();
    const auto widths = SegmentListModel::Widths();
    for (int c = 0; c < SegmentListModel::Columns; ++c) {
        InsertColumn(c, wxGetTranslation(wxString::FromUTF8(headers[static_cast<std::size_t>(c)])), wxLIST_FORMAT_LEFT);
        SetColumnWidth(c, FromDIP(widths[static_cast<std::size_t>(c)]));
    }
    long row = 0;
    for (const auto& r : m_model.Rows()) {
        // InsertItem creates the row with its first cell; SetItem can then fill the others, as it
        // needs an existing row.
        InsertItem(row, wxString::FromUTF8(r.texts[0]));
        for (int c = 1; c < SegmentListModel::Columns; ++c)
            SetItem(row, c, wxString::FromUTF8(r.texts[static_cast<std::size_t>(c)]));
        ++row;
    }
    Thaw();
}
