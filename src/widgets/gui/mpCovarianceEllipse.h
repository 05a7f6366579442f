#pragma once

#include "widgets/gui/mpMovableObject.h"

class CovarianceEllipse;

// The confidence ellipse of a 2-D covariance matrix as a movable plot layer.
class mpCovarianceEllipse : public mpMovableObject {
public:
    mpCovarianceEllipse(double c00 = 1, double c11 = 1, double c01 = 0, double quantiles = 2, int segments = 32);

    // Each setter rebuilds the outline; a matrix or scale without an ellipse
    // is logged as an error and keeps the previous outline.
    void SetCovariance(double c00, double c11, double c01);
    void SetQuantiles(double quantiles);
    void SetSegments(int segments);

private:
    CovarianceEllipse& Ellipse();
    void RecalculateShape();
};
