#pragma once

#include "widgets/gui/BaseDialog.h"

class wxButton;
class wxTextCtrl;

// "Simple Step Calculator": a corrected resolution from a test move, handed
// back to the axis page that opened it.
class StepCalcDlg : public BaseDialog {
public:
    static constexpr int WindowSlot = 12;

    StepCalcDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The axis page's resolution text goes into the old and the new field as it is.
    void SetResolution(const wxString& text);
    wxString GetNewResolution() const;

    wxTextCtrl* OldResolution() const { return m_oldResolution; }
    wxTextCtrl* CommandedDistance() const { return m_commandedDistance; }
    wxTextCtrl* MeasuredDistance() const { return m_measuredDistance; }
    wxTextCtrl* NewResolution() const { return m_newResolution; }
    wxButton* SaveButton() const { return m_save; }

private:
    void OnDistanceChanged(wxCommandEvent& event);
    void UpdateSave();

    wxTextCtrl* m_oldResolution = nullptr;
    wxTextCtrl* m_commandedDistance = nullptr;
    wxTextCtrl* m_measuredDistance = nullptr;
    wxTextCtrl* m_newResolution = nullptr;
    wxButton* m_save = nullptr;
};
