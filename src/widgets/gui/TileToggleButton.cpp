/*
 * Turns button clicks into a kept on/off state: OnClick flips it through SetValue, which also sets
 * the look, and then sends the toggle event with m_inEvent raised.
 */
#include "widgets/gui/TileToggleButton.h"

#include <wx/tglbtn.h>

const wxColour TileToggleButton::PressedBackground(160, 160, 255);
const wxColour TileToggleButton::ReleasedBackground(220, 220, 220);

TileToggleButton::TileToggleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                   const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxButton(parent, id, label, pos, size, style, validator, name)
{
    Bind(wxEVT_BUTTON, &TileToggleButton::OnClick, this);
}

void TileToggleButton::SetValue(bool pressed)
{
    m_value = pressed;
    if (m_inEvent)
        return;
    // This call replaces the window's whole style, so the repaint flag has to be given again with
    // each border.
    if (m_borderWindow)
        m_borderWindow->SetWindowStyleFlag((pressed ? wxBORDER_SUNKEN : wxBORDER_RAISED) | wxFULL_REPAINT_ON_RESIZE);
    SetForegroundColour(pressed ? *wxRED : *wxBLACK);
    SetBackgroundColour(pressed ? PressedBackground : ReleasedBackground);
    if (m_borderWindow)
        m_borderWindow->Layout();
    else
        Refresh(true);
}

void TileToggleButton::OnClick(wxCommandEvent&)
{
    if (!IsEnabled())
        return;
    // State and look change before the event goes out, so a handler already reads the new value.
    // The click itself is not skipped, so it goes no further.
    SetValue(!m_value);
    m_inEvent = true;
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, GetId());
    toggle.SetEventObject(this);
    toggle.SetInt(m_value ? 1 : 0);
    ProcessWindowEvent(toggle);
    m_inEvent = false;
}
