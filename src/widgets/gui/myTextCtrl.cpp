/*
 * A text control whose right-press handler marks the event as handled, so neither the base control
 * nor the toolkit acts on it.
 */
#include "widgets/gui/myTextCtrl.h"

myTextCtrl::myTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
    Bind(wxEVT_RIGHT_DOWN, &myTextCtrl::OnRightDown, this, GetId());
}

void myTextCtrl::OnRightDown(wxMouseEvent& event)
{
    event.Skip(false);
}
