#pragma once

#include "widgets/PlotScale.h"
#include "widgets/gui/mpLayer.h"

// The horizontal axis: line, ticks or dotted grid, labels and name.
// Alignment: 0 top, 1 through y = 0, 2 bottom, 4 bottom border, 5 top border.
class mpScaleX : public mpLayer {
public:
    explicit mpScaleX(const wxString& name = "X", int alignment = 1, bool ticks = true,
                      PlotScale::LabelType labelType = PlotScale::LabelType::Number);

    bool HasBoundingBox() override { return false; }
    void Plot(wxDC& dc, mpWindow& window) override;

private:
    int m_alignment;
    bool m_ticks;
    PlotScale::LabelType m_labelType;
};
