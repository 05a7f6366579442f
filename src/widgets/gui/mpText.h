#pragma once

#include "widgets/gui/mpLayer.h"

// A caption placed by whole percentages of the plot area's width and height.
class mpText : public mpLayer {
public:
    // A percentage outside 0..100 becomes 5 for x and 50 for y.
    explicit mpText(const wxString& name = "Title", int xPercent = 5, int yPercent = 50);

    bool HasBoundingBox() override { return false; }
    void Plot(wxDC& dc, mpWindow& window) override;

    int GetXPercent() const { return m_x; }
    int GetYPercent() const { return m_y; }

private:
    int m_x, m_y;
};
