#pragma once

#include <wx/button.h>

// A push button that works as an on/off tile: pressed light blue with red
// text, released light grey with black text; optionally the border of
// another window follows it (sunken while pressed). A click flips the state
// and sends one toggle-button event (value 1 or 0) instead of the click.
class TileToggleButton : public wxButton {
public:
    static const wxColour PressedBackground;
    static const wxColour ReleasedBackground;

    TileToggleButton(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                     const wxValidator& validator = wxDefaultValidator, const wxString& name = wxButtonNameStr);

    void SetBorderWindow(wxWindow* window) { m_borderWindow = window; }
    // Never sends an event. Called from a handler of the tile's own toggle
    // event it stores the state and leaves the look as the click made it.
    virtual void SetValue(bool pressed);
    virtual bool GetValue() const { return m_value; }

private:
    void OnClick(wxCommandEvent& event);

    bool m_value = false;
    bool m_inEvent = false;
    wxWindow* m_borderWindow = nullptr;
};
