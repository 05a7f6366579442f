#pragma once

#include "widgets/MovableShape.h"

#include <string>

// The confidence ellipse of a 2-D covariance matrix as a movable shape: the
// outline lies at `quantiles` standard deviations along each principal axis.
class CovarianceEllipse : public MovableShape {
public:
    void SetCovariance(double c00, double c11, double c01)
    {
        m_c00 = c00;
        m_c11 = c11;
        m_c01 = c01;
    }
    void SetQuantiles(double q) { m_quantiles = q; }
    void SetSegments(int n) { m_segments = n; }

    // Rebuilds the local shape and the outline; returns the error text of a
    // matrix or scale that has no ellipse (the outline then stays as it was).
    std::string RecalculateShape();

private:
    double m_c00 = 0, m_c11 = 0, m_c01 = 0;
    double m_quantiles = 2;
    int m_segments = 32;
};
