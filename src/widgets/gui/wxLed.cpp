/*
 * Turns two flags, enabled and on, into one of three colours and shows the bitmap for it.
 * ShowState picks the colour and hands it to SetBitmapColour, which takes the bitmap from a map
 * keyed by colour or builds it, fits the window to it and asks for a repaint. OnPaint then draws
 * whichever bitmap was chosen last.
 */
#include "widgets/gui/wxLed.h"

#include "widgets/LedPicture.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <vector>

wxLed::wxLed(wxWindow* parent, wxWindowID id, const wxColour& disabledColour, const wxColour& onColour,
             const wxColour& offColour, const wxPoint&, const wxSize&)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_colourOn(onColour),
      m_colourOff(offColour), m_colourDisabled(disabledColour)
{
    Bind(wxEVT_PAINT, &wxLed::OnPaint, this);
    Enable();
}

bool wxLed::Enable(bool enable)
{
    // m_on stays as it is, so enabling the lamp again brings back its on or off colour, also one
    // that SetOn recorded meanwhile.
    m_ledEnabled = enable;
    ShowState();
    return true;
}

void wxLed::ShowState()
{
    const wxColour& c = !m_ledEnabled ? m_colourDisabled : (m_on ? m_colourOn : m_colourOff);
    SetBitmapColour(c.GetAsString(wxC2S_HTML_SYNTAX));
}

void wxLed::SwitchOn()
{
    if (!m_ledEnabled)
        return;
    m_on = true;
    ShowState();
}

void wxLed::SwitchOff()
{
    if (!m_ledEnabled)
        return;
    m_on = false;
    ShowState();
}

void wxLed::SetOn(bool on)
{
    m_on = on;
    if (m_ledEnabled)
        ShowState();
}

void wxLed::SetBitmapColour(const wxString& colour)
{
    const wxString key = colour.Left(8);
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) {
        const wxString background = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU).GetAsString(wxC2S_HTML_SYNTAX);
        const std::vector<std::string> lines = LedPicture::Lines(background.utf8_string(), key.utf8_string());
        // These pointers point into the strings of lines, which must stay unchanged until the
        // bitmap is built.
        std::vector<const char*> xpm;
        for (const std::string& l : lines)
            xpm.push_back(l.c_str());
        it = m_pictures.emplace(key, wxBitmap(xpm.data())).first;
        ++m_built;
    }
    m_picture = it->second;
    SetSize(m_picture.GetWidth(), m_picture.GetHeight());
    SetMinSize(m_picture.GetSize());
    Refresh(true);
}

void wxLed::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, 0, 0, true);
}

void SetLedState(wxLed* led, bool on)
{
    if (on && !led->IsOn())
        led->SwitchOn();
    else if (!on && led->IsOn())
        led->SwitchOff();
}
