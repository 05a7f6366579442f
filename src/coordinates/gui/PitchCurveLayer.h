#pragma once

#include "widgets/gui/mpFX.h"

class SpindleMapping;

// The deviation of a resampled pitch table over the nominal position, for
// one direction of approach; the zero line while no table is attached.
class PitchCurveLayer : public mpFX {
public:
    PitchCurveLayer() : mpFX(wxEmptyString, 0) {}
    void SetData(const SpindleMapping* table, bool forward)
    {
        m_table = table;
        m_forward = forward;
    }
    double GetMinX() override;
    double GetMaxX() override;
    double GetMinY() override;
    double GetMaxY() override;
    double GetY(double x) override;

private:
    const SpindleMapping* m_table = nullptr;
    bool m_forward = false;
};
