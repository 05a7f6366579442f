#pragma once

#include "import/SegmentEditor.h"

#include <wx/dialog.h>

class BasicDrawPane;
class PostProcessor;
class SegmentListCtrl;
class myTextCtrl;
class wxButton;
class wxCheckBox;
class wxListEvent;
class wxStaticText;

// The segment editor: lists the segments of the imported drawing, draws them,
// and lets the operator switch, edit, move and join them. Every edit goes
// into the post processor's segment records at once; there is no cancel.
class dxfDrawPanel : public wxDialog {
public:
    dxfDrawPanel(wxWindow* parent, PostProcessor& processor, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~dxfDrawPanel() override;

    // Runs the editor modally on processor; the post processor's hook.
    static void Run(void* parent, PostProcessor& processor);

    SegmentEditor& Editor() { return m_editor; }
    BasicDrawPane* Pane() { return m_pane; }
    SegmentListCtrl* List() { return m_segmentList; }
    void ResetPanZoom();

    wxCheckBox* m_enabledCheck = nullptr;
    wxCheckBox* m_ownValuesCheck = nullptr;
    wxCheckBox* m_deactivateRefreshCheck = nullptr;
    wxCheckBox* m_viewDeletedCheck = nullptr;
    wxButton* m_moveToEndButton = nullptr;
    wxButton* m_moveToFirstButton = nullptr;
    wxButton* m_resetPanZoomButton = nullptr;
    wxButton* m_optimizeButton = nullptr;
    wxStaticText* m_powerLabel = nullptr;
    wxStaticText* m_feedLabel = nullptr;
    wxStaticText* m_toolLabel = nullptr;
    myTextCtrl* m_powerText = nullptr;
    myTextCtrl* m_feedText = nullptr;
    myTextCtrl* m_toolText = nullptr;

private:
    void OnSegmentSelected(wxListEvent& event);
    void OnEnabledClick(wxCommandEvent& event);
    void OnMoveToEndClick(wxCommandEvent& event);
    void OnOwnValuesClick(wxCommandEvent& event);
    void OnPowerTextEnter(wxCommandEvent& event);
    void OnFeedTextEnter(wxCommandEvent& event);
    void OnToolTextEnter(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnDeactivateRefreshClick(wxCommandEvent& event);
    void OnViewDeletedClick(wxCommandEvent& event);
    void OnResetPanZoomClick(wxCommandEvent& event);
    void OnOptimizeSegmentsClick(wxCommandEvent& event);
    void EnableValueFields(bool on);
    // The field's number once its check passed; a refusal is told naming it.
    bool Checked(myTextCtrl* field, double* value);

    SegmentEditor m_editor;
    SegmentListCtrl* m_segmentList = nullptr;
    BasicDrawPane* m_pane = nullptr;
    wxBoxSizer* m_paneSizer = nullptr;
};
