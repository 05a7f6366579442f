#pragma once

#include "widgets/gui/mpLayer.h"

// The vertical axis: line, ticks or dotted grid, labels and name.
// Alignment: 0 right, 1 through x = 0, 2 left, 4 left border, 5 right border.
class mpScaleY : public mpLayer {
public:
    explicit mpScaleY(const wxString& name = "Y", int alignment = 1, bool ticks = true);

    bool HasBoundingBox() override { return false; }
    void Plot(wxDC& dc, mpWindow& window) override;

private:
    int m_alignment;
    bool m_ticks;
};
