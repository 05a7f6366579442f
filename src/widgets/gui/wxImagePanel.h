#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

// A panel that paints one bitmap, at its size in the upper left corner or
// stretched (not in proportion) over the whole panel.
class wxImagePanel : public wxPanel {
public:
    wxImagePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);

    void SetBitmap(const wxBitmap& bitmap);
    void SetStretch(bool stretch);

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_bitmap;
    bool m_stretch = false;
};
