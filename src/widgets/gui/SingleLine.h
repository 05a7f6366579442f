#pragma once

#include "widgets/gui/BaseDialog.h"

class myTextCtrl;
class wxPanel;
class wxStaticText;

// One line of text under a prompt; Enter in the field is OK.
class SingleLine : public BaseDialog {
public:
    SingleLine(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    wxPanel* m_panel;
    wxStaticText* m_prompt;
    myTextCtrl* m_text;

private:
    void OnTextEnter(wxCommandEvent& event);
};
