#pragma once

#include "widgets/gui/mpLayer.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

// A box the user drags over the plot with the left button. Its corner
// follows the window's size in proportion; its size stays. Subclasses show
// information about the pointer through UpdateInfo.
class mpInfoLayer : public mpLayer {
public:
    mpInfoLayer();
    mpInfoLayer(const wxRect& rect, const wxBrush& brush = *wxTRANSPARENT_BRUSH);

    bool HasBoundingBox() override { return false; }
    bool IsInfoLayer() override { return true; }
    void Plot(wxDC& dc, mpWindow& window) override;

    // The pointer moved with no button held; the base shows nothing.
    virtual void UpdateInfo(mpWindow& window, wxEvent& event);
    bool Contains(const wxPoint& point) const { return m_box.Contains(point); }
    // delta: the pointer's whole travel since the drag began.
    void MoveBy(const wxPoint& delta);
    void StoreReference() { m_reference = m_box.GetPosition(); }
    const wxRect& GetRectangle() const { return m_box; }
    void SetBrush(const wxBrush& brush) { m_brush = brush; }

protected:
    wxRect m_box;
    wxPoint m_reference;
    wxBrush m_brush;
    int m_winX = 1, m_winY = 1; // window size at the last draw
};
