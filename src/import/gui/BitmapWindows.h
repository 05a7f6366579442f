#pragma once

#include "import/BitmapPick.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include <functional>

// The picture preview of the bitmap import: paints the shown (scaled) copy
// and picks a rectangle or a point with the mouse. It knows nothing of the
// dialog; the dialog arms it and is told when the button is released.
class BitmapWindows : public wxScrolledWindow {
public:
    BitmapWindows(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL,
                  const wxString& name = wxASCII_STR(wxPanelNameStr));

    void SetImage(const wxImage& image);
    const wxImage& ShownImage() const { return m_shown; }
    // Colour of the shown picture at the last release; black outside it.
    void GetClickColour(unsigned char& red, unsigned char& green, unsigned char& blue) const;
    // The picked rectangle in image pixels for a preview scale.
    void GetSelection(int& x0, int& y0, int& x1, int& y1, double scale) const;

    // Clears the done flag; with rectangle the next drag draws an outline.
    void StartPicking(bool rectangle) { m_pick.Arm(rectangle); }
    bool IsDone() const { return m_pick.Done(); }
    const BitmapPick& Pick() const { return m_pick; }
    // Called after every left-button release, once the pick is recorded.
    void SetReleaseHandler(std::function<void()> handler) { m_onRelease = std::move(handler); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);

    wxImage m_shown;
    wxBitmap m_bitmap; // m_shown ready for painting
    BitmapPick m_pick;
    std::function<void()> m_onRelease;
};
