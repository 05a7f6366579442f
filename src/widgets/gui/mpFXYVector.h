#pragma once

#include "widgets/PlotPoints.h"
#include "widgets/gui/mpFXY.h"

#include <vector>

// Points from two vectors; the bounds come from the data, half a unit wider.
class mpFXYVector : public mpFXY {
public:
    explicit mpFXYVector(const wxString& name = wxEmptyString, int labelCorner = 0);

    // Different lengths log an error and keep the previous data.
    void SetData(const std::vector<double>& xs, const std::vector<double>& ys);

    void Rewind() override { m_index = 0; }
    bool GetNextXY(double& x, double& y) override;
    double GetMinX() override { return m_points.GetMinX(); }
    double GetMaxX() override { return m_points.GetMaxX(); }
    double GetMinY() override { return m_points.GetMinY(); }
    double GetMaxY() override { return m_points.GetMaxY(); }

private:
    PlotPoints m_points;
    size_t m_index = 0;
};
