#pragma once

#include <wx/listctrl.h>

class SegmentListModel;

// The segment editor's list: one row per segment of every enabled layer.
class SegmentListCtrl : public wxListCtrl {
public:
    SegmentListCtrl(wxWindow* parent, wxWindowID id, const SegmentListModel& model,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxLC_REPORT, const wxString& name = "ID_LISTCTRL1");

    // Shows the model's present rows; no row is selected afterwards.
    void Fill();

private:
    const SegmentListModel& m_model;
};
