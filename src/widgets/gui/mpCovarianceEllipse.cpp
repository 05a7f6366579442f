/*
 * Hands covariance, quantiles and segment count to the CovarianceEllipse kept in the base's
 * m_shape and has it rebuild the outline that mpMovableObject::Plot draws.
 */
#include "widgets/gui/mpCovarianceEllipse.h"

#include "widgets/CovarianceEllipse.h"

#include <wx/log.h>

mpCovarianceEllipse::mpCovarianceEllipse(double c00, double c11, double c01, double quantiles, int segments)
    : mpMovableObject(std::make_unique<CovarianceEllipse>())
{
    Ellipse().SetCovariance(c00, c11, c01);
    Ellipse().SetQuantiles(quantiles);
    Ellipse().SetSegments(segments);
    // One rebuild after all three values are in, so a bad set logs one error.
    RecalculateShape();
}

CovarianceEllipse& mpCovarianceEllipse::Ellipse()
{
    // The cast holds because the constructor gives the base a CovarianceEllipse; putting another
    // shape type into m_shape would break it.
    return static_cast<CovarianceEllipse&>(*m_shape);
}

void mpCovarianceEllipse::RecalculateShape()
{
    const std::string error = Ellipse().RecalculateShape();
    if (!error.empty())
        wxLogError("%s", wxString(error));
}

void mpCovarianceEllipse::SetCovariance(double c00, double c11, double c01)
{
    Ellipse().SetCovariance(c00, c11, c01);
    RecalculateShape();
}

void mpCovarianceEllipse::SetQuantiles(double quantiles)
{
    Ellipse().SetQuantiles(quantiles);
    RecalculateShape();
}

void mpCovarianceEllipse::SetSegments(int segments)
{
    Ellipse().SetSegments(segments);
    RecalculateShape();
}
