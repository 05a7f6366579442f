#pragma once

#include <wx/textctrl.h>

// The text field of every dialog: a plain text control that consumes the
// right-button press, so the toolkit shows no context menu on it (other
// parts of the GUI put their own menus there).
class myTextCtrl : public wxTextCtrl {
public:
    myTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);

private:
    void OnRightDown(wxMouseEvent& event);
};
