/*
 * Stores the data and feeds it pair by pair to mpFXY::Plot; m_points here is the PlotPoints
 * member, which hides mpLayer's pixel buffer of that name.
 */
#include "widgets/gui/mpFXYVector.h"

#include <wx/log.h>

mpFXYVector::mpFXYVector(const wxString& name, int labelCorner) : mpFXY(name, labelCorner)
{}

void mpFXYVector::SetData(const std::vector<double>& xs, const std::vector<double>& ys)
{
    if (!m_points.SetData(xs, ys))
        wxLogError("%s", _(PlotPoints::kLengthError));
}

bool mpFXYVector::GetNextXY(double& x, double& y)
{
    // Checking Xs alone is enough because SetData refuses lists of different lengths.
    if (m_index >= m_points.Xs().size())
        return false;
    x = m_points.Xs()[m_index];
    y = m_points.Ys()[m_index];
    ++m_index;
    return true;
}
