#pragma once

#include "widgets/gui/BaseDialog.h"

class myTextCtrl;
class wxPanel;

// A block of free text with Save and Quit; resizable.
class TextEditor : public BaseDialog {
public:
    TextEditor(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // wxID_OK when Save ended the dialog, wxID_CANCEL in every other case.
    int ShowModal() override;
    // What the caller's Cancel gives up, e.g. a request.
    void SetCancelLabel(const wxString& label);

    wxPanel* m_panel;
    myTextCtrl* m_text;
};
