#pragma once

#include "widgets/gui/mpLayer.h"

// A function y = f(x), evaluated once per pixel column of the plot area.
class mpFX : public mpLayer {
public:
    // Alignment of the name: 0 right, 1 centred, 2 or 3 left.
    explicit mpFX(const wxString& name = wxEmptyString, int alignment = 0);

    virtual double GetY(double x) = 0;
    void Plot(wxDC& dc, mpWindow& window) override;

protected:
    int m_alignment;
};
