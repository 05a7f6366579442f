#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/window.h>

#include <map>

// A 17 x 17 lamp in its on, off or disabled colour, painted from the XPM
// lamp picture. The lamp's own enabled state (Enable/Disable) picks the
// disabled colour; it leaves the window's enabled state alone, so IsEnabled
// stays true. Pictures are built once per colour and kept. GUI thread only.
class wxLed : public wxWindow {
public:
    wxLed(wxWindow* parent, wxWindowID id, const wxColour& disabledColour, const wxColour& onColour,
          const wxColour& offColour, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The lamp's enabled state (Disable() calls Enable(false)).
    bool Enable(bool enable = true) override;
    bool IsLampEnabled() const { return m_ledEnabled; }

    // Only while the lamp is enabled.
    void SwitchOn();
    void SwitchOff();
    // Records the state in any case; shows it while enabled.
    void SetOn(bool on);
    bool IsOn() const { return m_on; }

    // Shows the picture in the colour (HTML text, first 8 characters used).
    virtual void SetBitmapColour(const wxString& colour);
    const wxBitmap& GetPicture() const { return m_picture; }
    // Number of pictures built so far.
    int PicturesBuilt() const { return m_built; }

private:
    void ShowState();
    void OnPaint(wxPaintEvent& event);

    wxColour m_colourOn;
    wxColour m_colourOff;
    wxColour m_colourDisabled;
    wxBitmap m_picture;
    std::map<wxString, wxBitmap> m_pictures;
    int m_built = 0;
    bool m_ledEnabled = true;
    bool m_on = false;
};

// Switches the lamp only when the state really changes.
void SetLedState(wxLed* led, bool on);
