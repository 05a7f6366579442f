#pragma once

#include "foundation/XyzVector.h"

// Rotation of the rotary display: about X (axis 0, by minus the angle) or
// about Y (axis 1, by plus the angle).
class TurnMatrix {
public:
    TurnMatrix() { SetAxis(0); }
    virtual ~TurnMatrix() = default;

    // Selects the axis and resets the matrix to the bare axis row.
    void SetAxis(int axis);
    void SetAngle(double degrees);
    XyzVector Apply(const XyzVector& v) const;
    int GetAxis() const { return m_axis; }
    double At(int row, int col) const { return m_m[row][col]; }

private:
    double m_m[3][3] = {};
    int m_axis = 0;
};
