#pragma once

#include "widgets/gui/BaseDialog.h"

class wxCheckBox;
class wxPanel;
class wxStaticText;

// A hint with the tick box "Don't display this message again".
class DontAnoyMsgBox : public BaseDialog {
public:
    DontAnoyMsgBox(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    wxPanel* m_panel;
    wxStaticText* m_message;
    wxCheckBox* m_dontShow;
};

// Shows the message unless its "don't show again" flag (id 0 to 7) is set,
// in which case it returns wxID_OK at once without a window. OK always,
// Cancel too when flags has wxCANCEL. A ticked box sets the flag (saved in
// the GUI settings file at once) whichever button ended the dialog.
int ShowDontAnoyMsgBox(const wxString& text, const wxString& caption, int id, long flags, wxWindow* parent);
