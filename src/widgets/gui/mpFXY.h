#pragma once

#include "widgets/gui/mpLayer.h"

// A sequence of points, drawn as dots or, continuous, as a polyline clipped
// to the plot area.
class mpFXY : public mpLayer {
public:
    // Corner of the name by its two low bits: 0 below right, 1 below left,
    // 2 above left, 3 above right of the drawn points.
    explicit mpFXY(const wxString& name = wxEmptyString, int labelCorner = 0);

    virtual void Rewind() = 0;
    virtual bool GetNextXY(double& x, double& y) = 0;
    void Plot(wxDC& dc, mpWindow& window) override;

protected:
    void ExtendLabelBox(int x, int y);

    int m_labelCorner;
    int m_maxDrawX = 0, m_minDrawX = 0, m_maxDrawY = 0, m_minDrawY = 0;
};
